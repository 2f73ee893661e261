#pragma once
// What the block editor's typed prompts accept and the messages they show after a refusal: the
// scene's starting number and a line's number override.
#include "model/AppState.h"

#include <QString>
#include <optional>

namespace ScriptEditorPrompts {

// Trims space separators and tabs (not line breaks) from both ends; then an optional sign and
// decimal digits only, within the signed 64-bit range. Absent otherwise.
std::optional<qint64> parseWholeNumber(const QString& text);
// The same trimming; true when nothing is left.
bool isBlankEntry(const QString& text);

const QString& startNumberTitle();   // "Scene Starting Number"
const QString& startNumberHelp();
const QString& enterWholeNumber();   // "Enter a whole number."
const QString& overrideTitle();      // "Override This Line's Number"
const QString& overrideHelp();
const QString& enterOverrideNumber();
// The alert after an apply that found the lines changed elsewhere.
const QString& conflictTitle();      // "Script changed while editing"
const QString& conflictMessage();

// Absent when the start was accepted; otherwise the message that re-opens the prompt.
std::optional<QString> startNumberRefusal(AppState::RenumberResult result);
// Absent on success; otherwise the message that re-opens the prompt.
std::optional<QString> overrideRefusal(const AppState::KeywordNumberOverrideResult& result);

}
