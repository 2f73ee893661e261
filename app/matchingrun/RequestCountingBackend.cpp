/*
 * Counts each request before awaiting the wrapped backend, and counts a failure whenever that
 * await throws.
 */
#include "matchingrun/RequestCountingBackend.h"

QCoro::Task<QString> RequestCountingBackend::complete(QString prompt, std::optional<QString> systemPrompt)
{
    ++m_requests;
    try {
        co_return co_await m_inner.complete(std::move(prompt), std::move(systemPrompt));
    } catch (...) {
        ++m_failures;
        throw;
    }
}
