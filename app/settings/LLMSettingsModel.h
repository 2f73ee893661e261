#pragma once
// The texts and decisions of the language-model settings tab for a given installed memory
// (bytes), so that the tab can be tried at any memory size.
#include "llm/LLMConfig.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace LLMSettingsModel {
// Installed memory in whole GiB (bytes >> 30).
int64_t installedGiB(uint64_t physicalMemoryBytes);
// "This Mac: 16 GB RAM".
QString memoryLine(uint64_t physicalMemoryBytes);
// "Recommended: qwen3.5:9b".
QString recommendedLine(uint64_t physicalMemoryBytes);
// The picker row: the name, with " (needs 32GB+)" when the memory is below the row's need.
QString pickerRowTitle(const LLMConfig::RecommendedModel& row, uint64_t physicalMemoryBytes);
// The first catalogue row with this name.
std::optional<LLMConfig::RecommendedModel> catalogueRow(const QString& modelName);
// "This model needs 32+ GB RAM. Your Mac has 16 GB." when the memory is below the row's need.
std::optional<QString> memoryWarning(const LLMConfig::RecommendedModel& row, uint64_t physicalMemoryBytes);
// "Connected — <model>" / "Connected — no model" / "Not running".
QString statusText(bool isAvailable, const std::optional<QString>& loadedModel);
QString startHint();
// "Install model: `ollama pull <name>`".
QString installHint(const QString& modelName);
// The model the tab switches to when it is shown: the recommendation for large machines
// (48 GiB and more) when the model is still the default; nothing otherwise.
std::optional<QString> upgradedModelName(const QString& modelName, uint64_t physicalMemoryBytes);
}
