/*
 * Wraps the program's one persistent retry queue of feedback records. The constructor hands the
 * store path, backoff table, attempt limit and sleep function to PersistentRetryQueue. start then
 * installs the executor that calls the sender. The executor turns a permanent FeedbackError into
 * PermanentRetryFailure and lets any other FeedbackError propagate unchanged. enqueue only
 * forwards to the queue.
 */
#include "feedback/FeedbackRetryQueue.h"

#include "core/AppPaths.h"
#include "core/Log.h"

#include <QDir>

namespace {
const QString kComponent = QStringLiteral("FeedbackRetryQueue");
}

FeedbackRetryQueue& FeedbackRetryQueue::shared()
{
    static FeedbackRetryQueue queue;
    return queue;
}

const QList<double>& FeedbackRetryQueue::backoffTable()
{
    static const QList<double> table { 1, 5, 30, 120, 600, 3600 };
    return table;
}

QString FeedbackRetryQueue::defaultStorePath()
{
    return QDir(AppPaths::dataFolder()).filePath(QStringLiteral("feedback_retry_queue.json"));
}

FeedbackRetryQueue::FeedbackRetryQueue(std::optional<QString> storePath, Sender sender,
                                       PersistentRetryQueue<FeedbackService::Payload>::Sleep sleep)
    : m_queue(storePath ? *storePath : defaultStorePath(), backoffTable(), kMaxAttempts, std::move(sleep))
    , m_sender(std::move(sender))
{
}

void FeedbackRetryQueue::start()
{
    if (m_started)
        return;
    // The flag is set before the address check, so a start that installs nothing still counts as
    // the one start.
    m_started = true;
    // A local copy, so the executor lambda captures a sender of its own.
    Sender sender = m_sender;
    if (!sender) {
        if (!FeedbackService::shared().endpoint()) {
            // The log line appears only when records are waiting.
            if (!m_queue.entries().isEmpty())
                klog(kComponent, QStringLiteral("No feedback address configured; %1 pending record(s) stay queued")
                                     .arg(m_queue.entries().size()));
            return;
        }
        sender = [](FeedbackService::Payload payload) { return FeedbackService::shared().send(std::move(payload)); };
    }
    // The record id that the sender returns is awaited and then dropped.
    m_queue.setExecutor([sender](FeedbackService::Payload payload) -> QCoro::Task<void> {
        try {
            co_await sender(std::move(payload));
        } catch (const FeedbackError& error) {
            // Keeps the error's message; exceptions of other types are not caught here and leave
            // the lambda as they are.
            if (error.isPermanent())
                throw PermanentRetryFailure(error.what());
            throw;
        }
    });
}

void FeedbackRetryQueue::enqueue(const FeedbackService::Payload& payload)
{
    m_queue.enqueue(payload);
}
