#pragma once
// Makes sure a feedback record reaches the feedback service even when the first upload fails:
// the one persistent retry queue of the program, with feedback records as its operations and
// FeedbackService::send as its executor. Records left over from earlier runs go out after the
// next start.
//
// Store file: "<application support>/feedback_retry_queue.json"; backoff 1, 5, 30, 120, 600 and
// 3600 seconds; 12 attempts. An answer that sending again cannot mend (HTTP 4xx other than 408
// and 429) gives the record up at once instead of holding back every record behind it.
#include "feedback/FeedbackService.h"
#include "feedback/PersistentRetryQueue.h"

#include <functional>
#include <optional>

class FeedbackRetryQueue {
public:
    using Sender = std::function<QCoro::Task<QString>(FeedbackService::Payload)>;

    static FeedbackRetryQueue& shared();

    // storePath: the store file, or the default. sender and sleep replace the upload and the wait
    // (tests); without them FeedbackService::shared().send and the queue's own wait are used.
    explicit FeedbackRetryQueue(std::optional<QString> storePath = std::nullopt, Sender sender = {},
                                PersistentRetryQueue<FeedbackService::Payload>::Sleep sleep = {});

    static QString defaultStorePath();
    static const QList<double>& backoffTable();
    static constexpr int kMaxAttempts = 12;

    // The first call installs the executor, which starts draining; later calls do nothing. When
    // the real sender has no feedback address configured, nothing is installed: records wait in
    // the file.
    void start();
    // Appends a record; it is in the store file when the call returns.
    void enqueue(const FeedbackService::Payload& payload);

    bool isStarted() const { return m_started; }
    const PersistentRetryQueue<FeedbackService::Payload>& queue() const { return m_queue; }

private:
    PersistentRetryQueue<FeedbackService::Payload> m_queue;
    Sender m_sender;
    bool m_started = false;
};
