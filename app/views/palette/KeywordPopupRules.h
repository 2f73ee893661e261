#pragma once
// The rules of the timeline's keyword popups that need no widget: the popup's header and time
// text, which rows carry the assigned mark, the insert form's prefill and OK rule (shared by the
// keyword popup and the change overlay), and the title quick-add's filter and typed-number pick.
#include "editor/EditorState.h"

#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

namespace KeywordPopupRules {

// Whole seconds (truncated) as "m:ss": 0 -> "0:00", 75.9 -> "1:15", 3725 -> "62:05".
QString formatTime(double seconds);
// Caption mode: the first 40 characters of the caption's text (empty when it is gone); time
// mode: "Keyword at " and the time.
QString popupHeader(const EditorState& editor, const std::optional<QUuid>& captionId, double atSeconds);
// The number assigned to the caption; none in time mode or for a missing caption.
std::optional<qint64> assignedNumber(const EditorState& editor, const std::optional<QUuid>& captionId);
// A row is marked when its number equals the assigned number (the suffix is not compared).
bool isAssigned(const std::optional<qint64>& assigned, const DialogueKeyword& line);

// The insert form's first values after a line: its id and its number + 1 ("1" without a line).
struct InsertPrefill {
    std::optional<QUuid> afterKeywordId;
    QString numberInput;
    bool operator==(const InsertPrefill&) const = default;
};
InsertPrefill insertPrefill(const std::optional<DialogueKeyword>& line);

// OK in the insert form: incomplete (an empty character or number: nothing happens), a number
// text that cannot be read (the form stays open and shows its help line as the error), or ready.
enum class InsertCheck { incomplete, unreadableNumber, ready };
InsertCheck checkInsert(const QString& character, const QString& numberInput);
// The character upper-cased, and the dialogue (the upper-cased character when empty).
struct InsertTexts {
    QString character;
    QString dialogue;
    bool operator==(const InsertTexts&) const = default;
};
InsertTexts insertTexts(const QString& character, const QString& dialogue);

// Labels whose lower-cased text holds the trimmed, lower-cased query (all for a blank query).
QStringList filterLabels(const QStringList& labels, const QString& query);
// The title a digit typed into the filter picks: the new text is one character whose numeric
// value n is 1…9 and the list shown before the change has at least n labels.
std::optional<QString> digitPick(const QString& newText, const QStringList& shownBefore);

}
