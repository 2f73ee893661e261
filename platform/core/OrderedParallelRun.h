#pragma once
// Runs independent pieces of work side by side and hands their results back in order.
//
// orderedParallelRun(count, jobs, cancel, work, apply) calls work(i) for every i in [0, count)
// on up to `jobs` threads at once (the workers of one process-wide pool sized to the machine's
// cores) and apply(i, result) on the calling thread in index order: piece i is applied as soon
// as it and every piece before it are done, so results and log lines can be applied while later
// pieces are still being worked on. With one job (or one piece) everything runs on the calling
// thread, one piece after the other.
//
// Cancellation is checked between pieces: once *cancel is true no further piece starts and no
// further result is applied; pieces already started finish and their results are dropped. The
// call returns only when no worker holds on to its arguments any more, with the number of
// pieces applied (count unless cancelled). An exception thrown by work(i) is thrown again from
// the call when piece i is due to be applied (no later piece starts then).
//
// Called from work that itself runs on the pool, it runs on the calling thread (a worker never
// waits for the pool it belongs to).
#include <QThreadPool>

#include <atomic>
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

namespace OrderedParallelRun {

// The process-wide pool: one thread per core (QThread::idealThreadCount()).
QThreadPool& pool();
// The job count that `jobs` stands for: values below 1 mean one job per core.
int effectiveJobs(int jobs);
// True on a thread while it works on a piece for the pool.
bool isPoolWorker();
// Marks the calling thread as a pool worker while it lives.
class WorkerScope {
public:
    WorkerScope();
    ~WorkerScope();
    WorkerScope(const WorkerScope&) = delete;
    WorkerScope& operator=(const WorkerScope&) = delete;

private:
    bool m_outer;
};

}

template<typename Work, typename Apply>
int orderedParallelRun(int count, int jobs, const std::atomic<bool>* cancel, Work&& work, Apply&& apply)
{
    using Result = std::invoke_result_t<Work&, int>;
    const auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_acquire); };
    jobs = std::min(OrderedParallelRun::effectiveJobs(jobs), count);
    if (jobs <= 1 || OrderedParallelRun::isPoolWorker()) {
        int applied = 0;
        for (int i = 0; i < count && !cancelled(); ++i, ++applied) {
            Result result = work(i);
            if (cancelled())
                break;
            apply(i, std::move(result));
        }
        return applied;
    }

    struct Slot {
        std::optional<Result> result;
        std::exception_ptr error;
        bool done = false;
    };
    // Owned jointly by the caller and the workers: the last one out frees it.
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<Slot> pieces;
        std::atomic<int> next { 0 };
        int activeWorkers = 0;
    };
    const auto shared = std::make_shared<Shared>();
    shared->pieces.resize(size_t(count));
    shared->activeWorkers = jobs;

    // `work` stays valid: the call does not return while a worker is active.
    auto* const workFunction = &work;
    for (int j = 0; j < jobs; ++j) {
        OrderedParallelRun::pool().start([shared, workFunction, cancelled, count] {
            const OrderedParallelRun::WorkerScope scope;
            for (;;) {
                if (cancelled())
                    break;
                const int i = shared->next.fetch_add(1, std::memory_order_relaxed);
                if (i >= count)
                    break;
                std::optional<Result> result;
                std::exception_ptr error;
                try {
                    result.emplace((*workFunction)(i));
                } catch (...) {
                    error = std::current_exception();
                }
                std::lock_guard lock(shared->mutex);
                Slot& slot = shared->pieces[size_t(i)];
                slot.result = std::move(result);
                slot.error = error;
                slot.done = true;
                shared->changed.notify_all();
            }
            std::lock_guard lock(shared->mutex);
            --shared->activeWorkers;
            shared->changed.notify_all();
        });
    }

    int applied = 0;
    std::exception_ptr failure;
    for (int i = 0; i < count; ++i) {
        std::unique_lock lock(shared->mutex);
        Slot& slot = shared->pieces[size_t(i)];
        shared->changed.wait(lock, [&] { return slot.done || shared->activeWorkers == 0; });
        if (!slot.done)
            break;   // cancelled before piece i started
        std::optional<Result> result = std::move(slot.result);
        const std::exception_ptr error = slot.error;
        lock.unlock();
        if (error) {
            failure = error;
            shared->next.store(count, std::memory_order_relaxed);   // no further piece starts
            break;
        }
        if (cancelled())
            break;
        apply(i, std::move(*result));
        ++applied;
    }
    std::unique_lock lock(shared->mutex);
    shared->changed.wait(lock, [&] { return shared->activeWorkers == 0; });
    if (failure)
        std::rethrow_exception(failure);
    return applied;
}
