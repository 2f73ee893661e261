#pragma once
// Settings of the language-model server client: provider, model and request options, and the
// catalogue of recommended models.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <optional>

struct LLMConfig {
    enum class LLMProvider { ollama, lmstudio };

    struct RecommendedModel {
        QString name;
        int ramGB = 0;
        QString sizeOnDisk;
        QString note;
        QString f1Score;
        bool operator==(const RecommendedModel&) const = default;
    };

    bool enabled = false;
    LLMProvider provider = LLMProvider::ollama;
    QString modelName = QStringLiteral("qwen3.5:9b");
    double temperature = 0.1;
    int64_t maxTokens = 100;
    bool useForVerification = true;
    bool useForGapFilling = true;
    bool useForExplanations = true;

    bool operator==(const LLMConfig&) const = default;

    // The provider's server address (http://localhost:11434 or :1234), unless
    // KESTRUNE_LLM_BASE_URL points elsewhere.
    QUrl baseURL() const;

    static QString providerRawValue(LLMProvider provider);
    static std::optional<LLMProvider> providerFromRawValue(const QString& raw);

    QJsonObject toJson() const;
    // All eight keys are required with their types; std::nullopt otherwise (*error says why).
    static std::optional<LLMConfig> fromJson(const QJsonObject& object, QString* error = nullptr);

    static const QList<RecommendedModel>& recommendedModels();
    // Physical memory in whole GiB (bytes >> 30).
    static int64_t systemRAMGB();
    static RecommendedModel recommendedModelForSystem();
    // The recommendation for a given physical memory size in bytes.
    static RecommendedModel recommendedModel(uint64_t physicalMemoryBytes);
    static uint64_t physicalMemoryBytes();
};
