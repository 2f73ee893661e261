/*
 * Implements the server-client settings: the server address per provider, the provider's text
 * names, JSON round-tripping with strict key checks, and a pick from a fixed list of recommended
 * models based on physical memory. fromJson accepts exactly what toJson writes, and
 * recommendedModel relies on the list's order, with the smallest entry first.
 */
#include "llm/LLMConfig.h"

#include <unistd.h>

QUrl LLMConfig::baseURL() const
{
    const QString overridden = qEnvironmentVariable("KESTRUNE_LLM_BASE_URL");
    // An empty variable counts as unset, so the provider default applies; any non-empty value is
    // used as given, whatever the provider.
    if (!overridden.isEmpty())
        return QUrl(overridden);
    return provider == LLMProvider::lmstudio ? QUrl(QStringLiteral("http://localhost:1234"))
                                             : QUrl(QStringLiteral("http://localhost:11434"));
}

// Every value other than lmstudio maps to "ollama"; providerFromRawValue reverses this.
QString LLMConfig::providerRawValue(LLMProvider provider)
{
    return provider == LLMProvider::lmstudio ? QStringLiteral("lmstudio") : QStringLiteral("ollama");
}

// Matching is exact and case-sensitive: "Ollama" yields std::nullopt, which fromJson reports as an
// unknown provider.
std::optional<LLMConfig::LLMProvider> LLMConfig::providerFromRawValue(const QString& raw)
{
    if (raw == QStringLiteral("ollama"))
        return LLMProvider::ollama;
    if (raw == QStringLiteral("lmstudio"))
        return LLMProvider::lmstudio;
    return std::nullopt;
}

QJsonObject LLMConfig::toJson() const
{
    // maxTokens is cast to qint64 so the value takes QJsonValue's integer constructor; the keys
    // are the ones fromJson requires, so its output reads back.
    return QJsonObject {
        { QStringLiteral("enabled"), enabled },
        { QStringLiteral("provider"), providerRawValue(provider) },
        { QStringLiteral("modelName"), modelName },
        { QStringLiteral("temperature"), temperature },
        { QStringLiteral("maxTokens"), static_cast<qint64>(maxTokens) },
        { QStringLiteral("useForVerification"), useForVerification },
        { QStringLiteral("useForGapFilling"), useForGapFilling },
        { QStringLiteral("useForExplanations"), useForExplanations },
    };
}

std::optional<LLMConfig> LLMConfig::fromJson(const QJsonObject& object, QString* error)
{
    auto fail = [error](const QString& message) -> std::optional<LLMConfig> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    // All type checks run before anything is read, so a failure leaves no partly filled config,
    // and *error names the first bad key in this order.
    const char* boolKeys[] = { "enabled", "useForVerification", "useForGapFilling", "useForExplanations" };
    for (const char* key : boolKeys) {
        if (!object.value(QLatin1String(key)).isBool())
            return fail(QStringLiteral("Missing or invalid key \"%1\"").arg(QLatin1String(key)));
    }
    if (!object.value(QStringLiteral("provider")).isString())
        return fail(QStringLiteral("Missing or invalid key \"provider\""));
    if (!object.value(QStringLiteral("modelName")).isString())
        return fail(QStringLiteral("Missing or invalid key \"modelName\""));
    if (!object.value(QStringLiteral("temperature")).isDouble())
        return fail(QStringLiteral("Missing or invalid key \"temperature\""));
    const QJsonValue tokens = object.value(QStringLiteral("maxTokens"));
    // isDouble holds for any JSON number; comparing with the integer conversion rejects fractions,
    // e.g. 100.5 cannot equal its conversion and fails, while 100 passes.
    if (!tokens.isDouble() || tokens.toDouble() != static_cast<double>(tokens.toInteger()))
        return fail(QStringLiteral("Missing or invalid key \"maxTokens\""));
    const auto provider = providerFromRawValue(object.value(QStringLiteral("provider")).toString());
    if (!provider)
        return fail(QStringLiteral("Unknown provider \"%1\"").arg(object.value(QStringLiteral("provider")).toString()));

    LLMConfig config;
    config.enabled = object.value(QStringLiteral("enabled")).toBool();
    config.provider = *provider;
    config.modelName = object.value(QStringLiteral("modelName")).toString();
    config.temperature = object.value(QStringLiteral("temperature")).toDouble();
    config.maxTokens = tokens.toInteger();
    config.useForVerification = object.value(QStringLiteral("useForVerification")).toBool();
    config.useForGapFilling = object.value(QStringLiteral("useForGapFilling")).toBool();
    config.useForExplanations = object.value(QStringLiteral("useForExplanations")).toBool();
    return config;
}

const QList<LLMConfig::RecommendedModel>& LLMConfig::recommendedModels()
{
    // Built once on the first call and returned by reference; recommendedModel reads entries 0 to
    // 2 by position, so their order and count must stay.
    static const QList<RecommendedModel> models = {
        { QStringLiteral("qwen3.5:2b"), 8, QStringLiteral("1.5 GB"), QStringLiteral("Basic \u2014 fast"), QStringLiteral("~75%") },
        { QStringLiteral("qwen3.5:9b"), 16, QStringLiteral("6.6 GB"), QStringLiteral("Good \u2014 best efficiency"), QStringLiteral("89.9%") },
        { QStringLiteral("qwen3.6"), 32, QStringLiteral("23 GB"), QStringLiteral("Very good \u2014 highest quality"), QStringLiteral("91.2%") },
    };
    return models;
}

uint64_t LLMConfig::physicalMemoryBytes()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf gives -1 on failure; returning 0 then makes recommendedModel pick the first entry.
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

int64_t LLMConfig::systemRAMGB()
{
    // The shift truncates: 15.9 GiB reports 15.
    return static_cast<int64_t>(physicalMemoryBytes() >> 30);
}

LLMConfig::RecommendedModel LLMConfig::recommendedModel(uint64_t physicalMemoryBytes)
{
    const auto& models = recommendedModels();
    // Thresholds are in bytes: 48 GiB and up gets entry 2, and 16 GiB up to below 48 gets entry 1,
    // e.g. a 32 GiB machine gets entry 1; anything less, including 0, gets entry 0.
    if (physicalMemoryBytes >= (uint64_t(48) << 30))
        return models.at(2);
    if (physicalMemoryBytes >= (uint64_t(16) << 30))
        return models.at(1);
    return models.at(0);
}

LLMConfig::RecommendedModel LLMConfig::recommendedModelForSystem()
{
    return recommendedModel(physicalMemoryBytes());
}
