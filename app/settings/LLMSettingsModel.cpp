/*
 * Builds the language-model settings texts from a byte count passed in. Each check compares whole
 * GiB against a catalogue row's ramGB, and LLMConfig picks the recommended model.
 */
#include "settings/LLMSettingsModel.h"

namespace LLMSettingsModel {

int64_t installedGiB(uint64_t physicalMemoryBytes)
{
    // Shifting by 30 truncates to whole GiB. 17179869184 bytes gives 16, and anything just below
    // that gives 15.
    return static_cast<int64_t>(physicalMemoryBytes >> 30);
}

QString memoryLine(uint64_t physicalMemoryBytes)
{
    return QStringLiteral("This Mac: %1 GB RAM").arg(installedGiB(physicalMemoryBytes));
}

QString recommendedLine(uint64_t physicalMemoryBytes)
{
    return QStringLiteral("Recommended: ") + LLMConfig::recommendedModel(physicalMemoryBytes).name;
}

QString pickerRowTitle(const LLMConfig::RecommendedModel& row, uint64_t physicalMemoryBytes)
{
    // The comparison is strict, so memory equal to ramGB counts as enough and gets no suffix.
    if (installedGiB(physicalMemoryBytes) < row.ramGB)
        return row.name + QStringLiteral(" (needs %1GB+)").arg(row.ramGB);
    return row.name;
}

std::optional<LLMConfig::RecommendedModel> catalogueRow(const QString& modelName)
{
    for (const LLMConfig::RecommendedModel& row : LLMConfig::recommendedModels())
        if (row.name == modelName)
            return row;
    return std::nullopt;
}

std::optional<QString> memoryWarning(const LLMConfig::RecommendedModel& row, uint64_t physicalMemoryBytes)
{
    const int64_t installed = installedGiB(physicalMemoryBytes);
    if (installed >= row.ramGB)
        return std::nullopt;
    return QStringLiteral("This model needs %1+ GB RAM. Your Mac has %2 GB.").arg(row.ramGB).arg(installed);
}

QString statusText(bool isAvailable, const std::optional<QString>& loadedModel)
{
    if (!isAvailable)
        return QStringLiteral("Not running");
    return QStringLiteral("Connected \u2014 ") + loadedModel.value_or(QStringLiteral("no model"));
}

QString startHint()
{
    return QStringLiteral("Start Ollama: open Terminal, run `ollama serve`");
}

QString installHint(const QString& modelName)
{
    return QStringLiteral("Install model: `ollama pull ") + modelName + QLatin1Char('`');
}

std::optional<QString> upgradedModelName(const QString& modelName, uint64_t physicalMemoryBytes)
{
    // Shifting by 34 counts whole 16 GiB units, so the upgrade starts at 3 units (48 GiB), while
    // 32 GiB gives 2 and keeps the name. Only that one stored name is ever upgraded.
    if (modelName != QLatin1String("qwen3.5:9b") || (physicalMemoryBytes >> 34) < 3)
        return std::nullopt;
    return LLMConfig::recommendedModel(physicalMemoryBytes).name;
}

}
