/*
 * Pure rules for the insert-line and move-to-position buttons: clamping a typed position, choosing
 * the speaker name, and enabling "Add".
 */
#include "scriptintake/ScriptLineButtons.h"

#include <algorithm>

namespace ScriptLineButtons {

qsizetype moveTarget(qint64 typedPosition, qsizetype totalCount)
{
    const qint64 highest = std::max<qint64>(0, qint64(totalCount) - 1);
    // Subtract only after limiting: the lowest 64-bit value has no predecessor.
    const qint64 limited = std::clamp<qint64>(typedPosition, 1, highest + 1);
    return qsizetype(limited - 1);
}

QString insertName(bool useCustomCharacter, const QString& customCharacter, const QString& character)
{
    return useCustomCharacter ? customCharacter.toUpper() : character;
}

bool canInsert(bool useCustomCharacter, const QString& customCharacter, const QString& character,
               const QString& dialogue)
{
    // The texts are checked untrimmed, so whitespace alone enables the button.
    const QString& source = useCustomCharacter ? customCharacter : character;
    return !dialogue.isEmpty() && !source.isEmpty();
}

}
