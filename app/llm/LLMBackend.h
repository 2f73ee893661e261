#pragma once
// The language-model backend interface: availability and one text completion. The local
// server client and the on-device model client implement it.
#include <QString>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

// A failed completion; what() is the readable description.
class LLMBackendError : public std::runtime_error {
public:
    explicit LLMBackendError(const QString& description)
        : std::runtime_error(description.toStdString())
        , m_description(description)
    {
    }
    const QString& description() const { return m_description; }

private:
    QString m_description;
};

class LLMBackend {
public:
    virtual ~LLMBackend() = default;
    // The backend can take a completion now.
    virtual bool isAvailable() const = 0;
    // Sends one prompt with an optional system prompt; the reply text, or LLMBackendError.
    virtual QCoro::Task<QString> complete(QString prompt, std::optional<QString> systemPrompt) = 0;
};
