/*
 * Widget-free helpers for the keyword popups that read EditorState captions and DialogueKeyword
 * lines; each result depends only on its arguments.
 */
#include "views/palette/KeywordPopupRules.h"

#include "core/TextTrimming.h"
#include "editor/editing/ScriptOrderLookup.h"

#include <cmath>

namespace KeywordPopupRules {

namespace {
// Linear search of the editor's captions. It returns none for no id or for an id that is no longer
// present.
std::optional<EditorCaption> captionOf(const EditorState& editor, const std::optional<QUuid>& captionId)
{
    if (!captionId)
        return std::nullopt;
    for (const EditorCaption& caption : editor.captions()) {
        if (caption.id == *captionId)
            return caption;
    }
    return std::nullopt;
}
}

QString formatTime(double seconds)
{
    const double truncated = std::trunc(seconds);
    // NaN and infinities become 0, and the clamp keeps the conversion to qint64 in range for huge
    // values.
    const qint64 whole = std::isfinite(truncated) ? qint64(std::clamp(truncated, -9.0e15, 9.0e15)) : 0;
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString popupHeader(const EditorState& editor, const std::optional<QUuid>& captionId, double atSeconds)
{
    if (!captionId)
        return QStringLiteral("Keyword at ") + formatTime(atSeconds);
    const std::optional<EditorCaption> caption = captionOf(editor, captionId);
    // A caption id that is not found gives an empty header, not the time text.
    return caption ? caption->text.left(40) : QString();
}

std::optional<qint64> assignedNumber(const EditorState& editor, const std::optional<QUuid>& captionId)
{
    const std::optional<EditorCaption> caption = captionOf(editor, captionId);
    return caption ? caption->assignedKeywordNumber : std::nullopt;
}

bool isAssigned(const std::optional<qint64>& assigned, const DialogueKeyword& line)
{
    return assigned && *assigned == line.number;
}

InsertPrefill insertPrefill(const std::optional<DialogueKeyword>& line)
{
    if (!line)
        return {std::nullopt, QStringLiteral("1")};
    return {line->id, QString::number(line->number + 1)};
}

InsertCheck checkInsert(const QString& character, const QString& numberInput)
{
    // Emptiness is checked first, so an empty number counts as incomplete rather than unreadable.
    if (character.isEmpty() || numberInput.isEmpty())
        return InsertCheck::incomplete;
    if (!KeywordOps::parseNumberInput(numberInput))
        return InsertCheck::unreadableNumber;
    return InsertCheck::ready;
}

InsertTexts insertTexts(const QString& character, const QString& dialogue)
{
    const QString upper = character.toUpper();
    // Example: character "anna" with an empty dialogue gives "ANNA" for both texts.
    return {upper, dialogue.isEmpty() ? upper : dialogue};
}

QStringList filterLabels(const QStringList& labels, const QString& query)
{
    const QString q = TextTrimming::trimSpacesAndTabs(query).toLower();
    if (q.isEmpty())
        return labels;
    QStringList out;
    for (const QString& label : labels) {
        if (label.toLower().contains(q))
            out.append(label);
    }
    return out;
}

std::optional<QString> digitPick(const QString& newText, const QStringList& shownBefore)
{
    if (newText.size() != 1)
        return std::nullopt;
    // digitValue is -1 for a non-digit and 0 for "0", and n < 1 rejects both. Example: typing "3"
    // over five shown labels picks the third, shownBefore[2].
    const int n = newText.at(0).digitValue();
    if (n < 1 || n > 9 || shownBefore.size() < n)
        return std::nullopt;
    return shownBefore[n - 1];
}

}
