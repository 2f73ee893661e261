#pragma once
// A language-model backend that passes every request to another backend and counts the
// requests and the ones that failed, so a caller can tell a stage that ran from one that failed.
#include "llm/LLMBackend.h"

class RequestCountingBackend : public LLMBackend {
public:
    explicit RequestCountingBackend(LLMBackend& inner) : m_inner(inner) { }

    bool isAvailable() const override { return m_inner.isAvailable(); }
    QCoro::Task<QString> complete(QString prompt, std::optional<QString> systemPrompt) override;

    int requests() const { return m_requests; }
    int failures() const { return m_failures; }

private:
    LLMBackend& m_inner;
    int m_requests = 0;
    int m_failures = 0;
};
