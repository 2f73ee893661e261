/*
 * Provides the free helpers behind PersistentRetryQueue: the default sleep on the event loop, and
 * reading and writing the queue's file as one JSON array, in which a single bad element empties
 * the whole load.
 */
#include "feedback/PersistentRetryQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <chrono>
#include <qcoro/qcorotimer.h>

namespace retryqueue {

QCoro::Task<void> defaultSleep(double seconds)
{
    // Negative seconds are clamped to zero, and the duration is cut down to whole milliseconds, so
    // 0.0015 s sleeps 1 ms.
    const auto duration = std::chrono::nanoseconds(static_cast<qint64>(std::max(0.0, seconds) * 1e9));
    co_await QCoro::sleepFor(std::chrono::duration_cast<std::chrono::milliseconds>(duration));
}

QList<RetryQueueEntry> load(const QString& path, const std::function<bool(const QJsonValue&)>& decodes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // A parse error or a top-level value that is not an array yields an empty queue rather than a
    // partial one.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    QList<RetryQueueEntry> entries;
    try {
        for (const QJsonValue& element : document.array()) {
            RetryQueueEntry entry = RetryQueueEntry::fromJson(element);
            // A single entry whose operation fails to decode discards every entry in the file, not
            // just that one.
            if (!decodes(entry.operation))
                return {};
            entries.append(std::move(entry));
        }
    } catch (const std::exception&) {
        return {};
    }
    return entries;
}

void persist(const QString& path, const QList<RetryQueueEntry>& entries)
{
    QJsonArray array;
    for (const RetryQueueEntry& entry : entries)
        array.append(entry.toJson());
    // The parent directory is created first; if that fails, nothing is written.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(array).toJson(QJsonDocument::Compact));
    // QSaveFile writes to a temporary file and replaces the target only on commit, so an
    // interrupted write leaves the previous file intact.
    file.commit();
}

}
