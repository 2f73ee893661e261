#pragma once
// The rules of the insert-line and move-to-position buttons of the classic script list, apart
// from their widgets.
#include <QString>

namespace ScriptLineButtons {

// The picker entry that switches the insert popover to a typed name.
inline const QString customOption = QStringLiteral("Custom...");

// The 0-based target of a typed 1-based position, limited to 0 ... totalCount - 1 (0 for an
// empty list).
qsizetype moveTarget(qint64 typedPosition, qsizetype totalCount);

// The speaker to insert: the typed name upper-cased (full Unicode mapping) when a typed name is
// used, else the picker's choice unchanged; nothing trimmed.
QString insertName(bool useCustomCharacter, const QString& customCharacter, const QString& character);
// "Add" is enabled while the dialogue and the source of the name are not empty.
bool canInsert(bool useCustomCharacter, const QString& customCharacter, const QString& character,
               const QString& dialogue);

}
