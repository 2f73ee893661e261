#pragma once
// The object through which a worker thread's result is handed back to the main thread: the
// application, which outlives every model object. A continuation whose context is the receiver
// itself would be posted to a destroyed object when the receiver goes while the work runs; with
// this context the continuation runs and a guarded pointer to the receiver drops the late result.
#include <QCoreApplication>
#include <QObject>

inline QObject* mainThreadContext(QObject* fallback)
{
    QObject* application = QCoreApplication::instance();
    return application ? application : fallback;
}
