#pragma once
// Thrown by a long-running request whose caller asked it to stop (the optional
// `const std::atomic_bool* cancel` flag of the engines and services). Callers tell it apart
// from a real failure and neither log nor show it as an error.
#include <QString>
#include <atomic>
#include <exception>

class CancellationError : public std::exception {
public:
    QString description() const { return QStringLiteral("The operation was cancelled."); }
    const char* what() const noexcept override { return "The operation was cancelled."; }

    // Throws when the flag is given and set.
    static void throwIfCancelled(const std::atomic_bool* cancel)
    {
        if (cancel && cancel->load())
            throw CancellationError();
    }
};
