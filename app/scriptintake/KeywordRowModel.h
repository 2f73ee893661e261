#pragma once
// The rules of one line row of the classic script list, apart from its widgets: the speaker
// list of the edit pop-up, how edit mode fills its fields from a line, and what a save writes.
#include "model/keywords/DialogueKeyword.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class AppState;

namespace KeywordRowModel {

// The pop-up's last entry, and the selection while a typed name is used.
inline const QString customOption = QStringLiteral("Custom...");
// The placeholder speaker of a line without a real one.
inline const QString placeholderCharacter = QStringLiteral("CHARACTER");

// Distinct names (exact text) sorted by Unicode scalar values after canonical normalisation:
// case-sensitive, locale-independent ("" < "OSKAR" < "VERA" < "ida").
QStringList sortedDistinct(QStringList names);
// The distinct speakers of all lines, sorted as above.
QStringList existingCharacters(const QList<DialogueKeyword>& lines);

struct EditingState {
    QString editingCharacter;
    QString editingDialogue;
    QString customCharacter;
    bool useCustomCharacter = false;
    bool operator==(const EditingState&) const = default;
};
// The fields when edit mode starts for the line: "CHARACTER" or a name missing from the list
// selects "Custom..." (with the typed field empty for "CHARACTER", else the name).
EditingState editingState(const DialogueKeyword& line, const QStringList& existing);

struct SaveValues {
    std::optional<QString> character; // absent when blank after trimming
    std::optional<QString> dialogue;  // absent when blank after trimming
    bool operator==(const SaveValues&) const = default;
};
// The speaker (typed name or pop-up choice) trimmed of horizontal space and upper-cased; the
// dialogue trimmed the same way, case kept.
SaveValues saveValues(const EditingState& state);
// Writes the values into the line with that id (nothing for an unknown id); no undo step.
void save(AppState& appState, const QUuid& id, const EditingState& state);

}
