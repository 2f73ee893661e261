#pragma once

#include <QEventLoop>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>
#include <type_traits>

// Runs a coroutine task to its end from synchronous code, spinning a local event loop, and
// hands back its value or rethrows its exception. QCoro::waitFor never returns when the task
// throws, so every synchronous wait in this program goes through here.
namespace TaskWaiter {

namespace detail {
template <typename T>
QCoro::Task<> drive(QCoro::Task<T> task, std::optional<T>& value, std::exception_ptr& error, bool& finished,
                    QEventLoop& loop)
{
    try {
        value.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    finished = true;
    loop.quit();
}

inline QCoro::Task<> driveVoid(QCoro::Task<> task, std::exception_ptr& error, bool& finished, QEventLoop& loop)
{
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    finished = true;
    loop.quit();
}
}

template <typename T>
T wait(QCoro::Task<T>&& task)
{
    QEventLoop loop;
    std::exception_ptr error;
    bool finished = false;
    if constexpr (std::is_void_v<T>) {
        auto driver = detail::driveVoid(std::move(task), error, finished, loop);
        if (!finished)
            loop.exec();
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> value;
        auto driver = detail::drive<T>(std::move(task), value, error, finished, loop);
        if (!finished)
            loop.exec();
        if (error)
            std::rethrow_exception(error);
        return std::move(*value);
    }
}

}
