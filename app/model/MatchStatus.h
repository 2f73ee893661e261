#pragma once
// Class of a match; its raw text is also its JSON form.
#include <QList>
#include <QString>
#include <optional>

enum class MatchStatus { exactMatch, closeMatch, minorDifference, majorDifference, noMatch, nonDialogue, llmFilled };

namespace MatchStatusRaw {
// "Exact Match", "Close Match", "Minor Difference", "Major Difference", "No Match",
// "Non-Dialogue", "LLM Filled".
QString rawValue(MatchStatus status);
// Exact text only (letter case and hyphen included).
std::optional<MatchStatus> fromRawValue(const QString& text);
// In declaration order.
const QList<MatchStatus>& allCases();
}

