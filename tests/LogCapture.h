/*
 * Redirects the process-wide Qt message handler into an in-memory list for the lifetime of one
 * object, so tests can check what was logged. A single static pointer tells the static handler
 * which capture receives the lines, and a mutex guards the list against logging from several
 * threads.
 */
#pragma once
// A test helper that collects every Qt log line written while it is alive.
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects every log line while alive (and still passes them on).
class LogCapture {
public:
    LogCapture()
    {
        // The pointer is set before the handler is installed, so the first message routed to the
        // handler already finds a target.
        instance() = this;
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture()
    {
        // Restores the handler that was active at construction.
        qInstallMessageHandler(m_previous);
        instance() = nullptr;
    }

    QStringList lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    bool contains(const QString& fragment) const { return count(fragment) > 0; }
    int count(const QString& fragment) const
    {
        int n = 0;
        // Takes a locked copy and scans it outside the lock.
        for (const QString& line : lines())
            n += line.contains(fragment) ? 1 : 0;
        return n;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_lines.clear();
    }

private:
    static LogCapture*& instance()
    {
        static LogCapture* current = nullptr;
        return current;
    }
    static void handler(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        // Message type and context are ignored; only the text is kept. Once instance() is null,
        // messages are dropped.
        if (LogCapture* capture = instance()) {
            QMutexLocker lock(&capture->m_mutex);
            capture->m_lines.append(message);
        }
    }

    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};
