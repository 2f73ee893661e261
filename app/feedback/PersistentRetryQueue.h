#pragma once
// A queue of operations that must eventually reach an outside service. Every pending entry is
// kept in a JSON file; one drain loop hands the entries, oldest first, to an executor that its
// owner installs, waits a growing delay after each failure and gives an entry up after a
// maximum number of attempts. The queue knows nothing of what an operation means: the executor
// does the work and signals failure by throwing.
//
// The queue lives on the thread that created it (normally the main thread); every call and the
// drain loop run there, so its state needs no lock. The drain loop gives the thread up while it
// waits for the executor and while it sleeps.
//
// Operation: a value with `QJsonValue toJson() const` and `static Operation fromJson(const
// QJsonValue&)`, which throws on a value it cannot decode.
#include "feedback/RetryQueueEntry.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

// An executor failure of this type ends the retries of its entry at once.
class PermanentRetryFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace retryqueue {
// Waits the given number of seconds on the event loop.
QCoro::Task<void> defaultSleep(double seconds);
// The file's entries, or an empty list when the file is missing, unreadable or of another shape.
QList<RetryQueueEntry> load(const QString& path, const std::function<bool(const QJsonValue&)>& decodes);
// Writes the entries (compact JSON array) atomically; failures are ignored.
void persist(const QString& path, const QList<RetryQueueEntry>& entries);
}

template <typename Operation>
class PersistentRetryQueue {
public:
    using Executor = std::function<QCoro::Task<void>(Operation)>;
    using Sleep = std::function<QCoro::Task<void>(double)>;

    PersistentRetryQueue(std::optional<QString> storePath, QList<double> backoff, int maxAttempts,
                         Sleep sleep = {})
        : m_state(std::make_shared<State>())
    {
        m_state->storePath = std::move(storePath);
        m_state->backoff = backoff.isEmpty() ? QList<double> { 1.0 } : std::move(backoff);
        m_state->maxAttempts = std::max(1, maxAttempts);
        m_state->sleep = sleep ? std::move(sleep) : Sleep(&retryqueue::defaultSleep);
        if (m_state->storePath) {
            m_state->entries = retryqueue::load(*m_state->storePath, [](const QJsonValue& value) {
                try {
                    (void)Operation::fromJson(value);
                    return true;
                } catch (...) {
                    return false;
                }
            });
        }
    }

    PersistentRetryQueue(const PersistentRetryQueue&) = delete;
    PersistentRetryQueue& operator=(const PersistentRetryQueue&) = delete;

    // Installs the executor (replacing an earlier one) and resumes draining.
    void setExecutor(Executor executor)
    {
        m_state->executor = std::move(executor);
        resume();
    }

    // Starts a drain loop when there is an executor, at least one entry and no loop yet.
    void resume()
    {
        if (!m_state->executor || m_state->entries.isEmpty() || m_state->drainRunning)
            return;
        m_state->drainRunning = true;
        drain(std::weak_ptr<State>(m_state));  // runs on; the loop ends itself
    }

    // Appends a new entry, writes the file and resumes draining.
    void enqueue(const Operation& operation, std::optional<QString> dedupKey = std::nullopt)
    {
        m_state->entries.append(RetryQueueEntry { QUuid::createUuid(), operation.toJson(), std::move(dedupKey), 0 });
        m_state->persist();
        resume();
    }

    const QList<RetryQueueEntry>& entries() const { return m_state->entries; }
    const QList<RetryQueueEntry>& deadLetter() const { return m_state->deadLetter; }
    const QList<double>& backoff() const { return m_state->backoff; }
    int maxAttempts() const { return m_state->maxAttempts; }
    bool isDraining() const { return m_state->isDraining; }
    bool hasDrainTask() const { return m_state->drainRunning; }

private:
    struct State {
        QList<RetryQueueEntry> entries;
        std::optional<QString> storePath;
        QList<double> backoff;
        int maxAttempts = 1;
        QList<RetryQueueEntry> deadLetter;
        Executor executor;
        Sleep sleep;
        bool drainRunning = false;  // a drain task exists
        bool isDraining = false;    // its loop is running

        void persist() const
        {
            if (storePath)
                retryqueue::persist(*storePath, entries);
        }
        qsizetype indexOf(const QUuid& id) const
        {
            for (qsizetype i = 0; i < entries.size(); ++i) {
                if (entries.at(i).id == id)
                    return i;
            }
            return -1;
        }
        void finish()
        {
            isDraining = false;
            drainRunning = false;
        }
    };

    // The single consumer. Holds the queue only weakly: a queue destroyed while the loop waits
    // ends the loop at its next step.
    static QCoro::Task<void> drain(std::weak_ptr<State> weak)
    {
        {
            const std::shared_ptr<State> state = weak.lock();
            if (!state || state->isDraining)
                co_return;
            state->isDraining = true;
        }
        for (;;) {
            std::shared_ptr<State> state = weak.lock();
            if (!state)
                co_return;
            if (state->entries.isEmpty() || !state->executor) {
                state->finish();
                co_return;
            }
            const RetryQueueEntry entry = state->entries.first();
            const Executor executor = state->executor;
            state.reset();

            bool failed = false;
            bool permanent = false;
            try {
                co_await executor(Operation::fromJson(entry.operation));
            } catch (const PermanentRetryFailure&) {
                failed = permanent = true;
            } catch (...) {
                failed = true;
            }

            state = weak.lock();
            if (!state)
                co_return;
            if (!failed) {
                if (!state->entries.isEmpty() && state->entries.first().id == entry.id) {
                    state->entries.removeFirst();
                    state->persist();
                }
                continue;
            }
            const qsizetype index = state->indexOf(entry.id);
            if (index < 0)
                continue;
            RetryQueueEntry& failedEntry = state->entries[index];
            failedEntry.attempts += 1;
            if (permanent || failedEntry.attempts >= state->maxAttempts) {
                state->deadLetter.append(state->entries.takeAt(index));
                state->persist();
                continue;
            }
            state->persist();
            const qsizetype slot = std::min<qsizetype>(state->backoff.size(), failedEntry.attempts);
            const double delay = state->backoff.at(slot - 1);
            const Sleep sleep = state->sleep;
            state.reset();
            co_await sleep(delay);
        }
    }

    std::shared_ptr<State> m_state;
};
