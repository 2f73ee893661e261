#pragma once
// One keyword block: a script line placed on a clip's timeline.
#include "model/keywords/DialogueKeyword.h"

#include <QColor>
#include <QJsonObject>
#include <QUuid>
#include <optional>

class AppState;

// How sure the placement of a block is. Raw values "high", "medium", "low", "none".
enum class ConfidenceLevel { high, medium, low, none };

namespace ConfidenceLevels {
QString rawValue(ConfidenceLevel level);
std::optional<ConfidenceLevel> fromRawValue(const QString& text); // exact case
const QList<ConfidenceLevel>& allCases();
// high (48,209,88), medium (255,214,10), low (255,69,58), none: standard grey (142,142,147).
QColor color(ConfidenceLevel level);
}

struct EditorKeyword {
    QUuid id = QUuid::createUuid();
    QUuid keywordId;            // the DialogueKeyword this block places
    double startSeconds = 0;    // seconds from the clip's first frame
    double endSeconds = 0;
    ConfidenceLevel confidence = ConfidenceLevel::medium;
    bool isUserCorrected = false;
    bool filledGapFromSuccessor = false;

    EditorKeyword() = default;
    // Both give the block a fresh id.
    EditorKeyword(QUuid keywordId, double startSeconds, double endSeconds, ConfidenceLevel confidence,
                  bool isUserCorrected = false, bool filledGapFromSuccessor = false);
    EditorKeyword(const DialogueKeyword& keyword, double startSeconds, double endSeconds, ConfidenceLevel confidence,
                  bool isUserCorrected = false, bool filledGapFromSuccessor = false);

    bool operator==(const EditorKeyword&) const = default;

    // The script line stored under keywordId in the state's keyword store; none without a state
    // or when the line is gone.
    std::optional<DialogueKeyword> keyword(const AppState* state) const;

    // Writes the seven keys. Reading: id, startSeconds, endSeconds required; confidence absent ->
    // medium; the two flags absent -> false; keywordId, else the legacy embedded "keyword" line's
    // id, else a fresh orphan id (logged).
    QJsonObject toJson() const;
    static EditorKeyword fromJson(const QJsonValue& value, const QString& path = {});
};
