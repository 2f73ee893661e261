/*
 * Pure rules for one script line row, with no widgets involved. existingCharacters builds the
 * speaker list for the edit pop-up. editingState uses that list to fill the edit fields from a
 * line. saveValues turns the edit fields into optional trimmed values, and save passes them to
 * AppState::updateKeyword.
 */
#include "scriptintake/KeywordRowModel.h"

#include "model/AppState.h"
#include "scriptintake/ScriptSplitPoints.h"

#include <QSet>
#include <algorithm>

namespace KeywordRowModel {

QStringList sortedDistinct(QStringList names)
{
    // Duplicates are removed by exact text, keeping the first occurrence, so "Vera" and "VERA"
    // both stay.
    QSet<QString> seen;
    QStringList distinct;
    for (const QString& name : std::as_const(names)) {
        if (!seen.contains(name)) {
            seen.insert(name);
            distinct.append(name);
        }
    }
    // Each key is the code-point list of the NFC form. QList comparison is lexicographic, so a
    // prefix sorts first ("VER" before "VERA") and uppercase ASCII sorts before lowercase.
    QList<std::pair<QList<uint>, QString>> keyed;
    keyed.reserve(distinct.size());
    for (const QString& name : std::as_const(distinct))
        keyed.append({ name.normalized(QString::NormalizationForm_C).toUcs4(), name });
    // Names whose NFC forms coincide, such as a precomposed and a decomposed spelling of the same
    // accented name, are both kept and stay in first-seen order because the sort is stable.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList sorted;
    sorted.reserve(keyed.size());
    for (const auto& entry : std::as_const(keyed))
        sorted.append(entry.second);
    return sorted;
}

QStringList existingCharacters(const QList<DialogueKeyword>& lines)
{
    QStringList names;
    names.reserve(lines.size());
    for (const DialogueKeyword& line : lines)
        names.append(line.character);
    return sortedDistinct(names);
}

EditingState editingState(const DialogueKeyword& line, const QStringList& existing)
{
    EditingState state;
    state.editingDialogue = line.dialogue;
    const QString& c = line.character;
    // The placeholder counts as no name, so the typed field starts empty. A real name missing from
    // the pop-up's list goes into the typed field instead, because the pop-up cannot select it.
    if (c == placeholderCharacter || !existing.contains(c)) {
        state.editingCharacter = customOption;
        state.useCustomCharacter = true;
        state.customCharacter = c == placeholderCharacter ? QString() : c;
    } else {
        state.editingCharacter = c;
    }
    return state;
}

SaveValues saveValues(const EditingState& state)
{
    // While useCustomCharacter is set, the typed name is used and the pop-up choice is ignored.
    // Example: the typed text "  vera " becomes "VERA".
    const QString source = state.useCustomCharacter ? state.customCharacter : state.editingCharacter;
    const QString name = ScriptSplitPoints::trimHorizontal(source).toUpper();
    const QString dialogue = ScriptSplitPoints::trimHorizontal(state.editingDialogue);
    SaveValues values;
    // A speaker or dialogue that is blank after trimming stays an absent optional rather than an
    // empty string.
    if (!name.isEmpty())
        values.character = name;
    if (!dialogue.isEmpty())
        values.dialogue = dialogue;
    return values;
}

void save(AppState& appState, const QUuid& id, const EditingState& state)
{
    // No undo state is saved on this path before the keyword is updated.
    const SaveValues values = saveValues(state);
    appState.updateKeyword(id, values.character, values.dialogue);
}

}
