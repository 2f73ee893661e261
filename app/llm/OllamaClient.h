#pragma once
// Client of a language-model server on this machine that speaks the Ollama HTTP API (LM Studio
// on its own port): a status probe ("api/tags") and one non-streaming completion
// ("api/generate"). Main thread only.
#include "llm/LLMBackend.h"
#include "llm/LLMConfig.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <optional>

class QNetworkAccessManager;

class OllamaClient : public QObject, public LLMBackend {
    Q_OBJECT
public:
    // Error texts of the client.
    struct LLMError {
        static QString serverError(const QString& text) { return QStringLiteral("LLM server error: ") + text; }
        static QString parseError(const QString& text) { return QStringLiteral("Could not parse LLM response: ") + text; }
        static QString modelNotFound(const QString& name)
        {
            return QStringLiteral("Model '") + name + QStringLiteral("' not found. Run: ollama pull ") + name;
        }
        static QString notAvailable() { return QStringLiteral("Ollama is not running. Start it with: ollama serve"); }
    };

    explicit OllamaClient(QObject* parent = nullptr);
    ~OllamaClient() override;

    static OllamaClient& shared();

    bool isAvailable() const override { return m_isAvailable; }
    std::optional<QString> loadedModel() const { return m_loadedModel; }

    // The live settings.
    LLMConfig config;

    // Time limits in milliseconds: idle time of a transfer and total time of one transfer for
    // the probe, and the request time-out of a completion.
    int idleTimeoutMs = 120000;
    int resourceTimeoutMs = 300000;
    int completionTimeoutMs = 60000;

    // Lists the server's models and decides which one is active. Never fails.
    QCoro::Task<void> checkStatus();

    // One completion; the reply text trimmed, or LLMBackendError.
    QCoro::Task<QString> complete(QString prompt, std::optional<QString> systemPrompt) override;

    // The body of a completion request for the current settings.
    QJsonObject generateRequestBody(const QString& prompt, const std::optional<QString>& systemPrompt) const;

    // The active model chosen from the server's list for a configured model name.
    static std::optional<QString> chooseLoadedModel(const QStringList& names, const QString& modelName);

signals:
    void statusChanged();

private:
    void setStatus(bool available, std::optional<QString> model);

    QNetworkAccessManager* m_network;
    bool m_isAvailable = false;
    std::optional<QString> m_loadedModel;
};
