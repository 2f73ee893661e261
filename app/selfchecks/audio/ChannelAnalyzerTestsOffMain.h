#pragma once
// The template behind ChannelAnalyzerTests::offMainThread (included by its header).
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <qcoro/qcorofuture.h>

// The compiler in use (GCC 12) destroys temporaries of non-trivial types that appear in a
// co_await expression twice. Every coroutine here therefore names its closures, futures and
// argument values before awaiting them; the work is taken by reference and copied into the
// worker before the first suspension.
template <typename Function>
auto ChannelAnalyzerTests::offMainThread(const Function& work) -> QCoro::Task<decltype(work())>
{
    using Value = decltype(work());
    struct Outcome {
        std::optional<Value> value;
        std::exception_ptr error;
    };
    auto job = [work]() mutable {
        Outcome o;
        try {
            o.value.emplace(work());
        } catch (...) {
            o.error = std::current_exception();
        }
        return o;
    };
    QFuture<Outcome> future = QtConcurrent::run(job);
    Outcome outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}
