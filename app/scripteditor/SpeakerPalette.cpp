/*
 * Gives each speaker a colour from a fixed ten-entry palette, chosen by the order in which
 * distinct names first appear and cycled with modulo. paletteIndex rescans the lines on every
 * call, while Table builds the same name-to-index map in one pass for repeated lookups.
 */
#include "scripteditor/SpeakerPalette.h"

#include <QSet>

namespace SpeakerPalette {

const QList<QColor>& colors()
{
    static const QList<QColor> table = {
        QColor::fromRgbF(0.2f, 0.6f, 0.9f), QColor::fromRgbF(0.9f, 0.4f, 0.4f), QColor::fromRgbF(0.3f, 0.8f, 0.5f),
        QColor::fromRgbF(0.9f, 0.6f, 0.2f), QColor::fromRgbF(0.7f, 0.4f, 0.9f), QColor::fromRgbF(0.9f, 0.7f, 0.2f),
        QColor::fromRgbF(0.4f, 0.8f, 0.8f), QColor::fromRgbF(0.9f, 0.5f, 0.7f), QColor::fromRgbF(0.5f, 0.7f, 0.3f),
        QColor::fromRgbF(0.6f, 0.5f, 0.8f)};
    return table;
}

std::optional<int> paletteIndex(const QString& name, const QList<DialogueKeyword>& lines)
{
    if (name.isEmpty())
        return std::nullopt;
    // For lines by A, B, A, C: A gets 0, B gets 1 and C gets 2, and an absent D gets 3, as if it
    // were appended.
    QSet<QString> seen;
    for (const DialogueKeyword& line : lines) {
        if (line.character.isEmpty())
            continue;
        if (line.character == name)
            return int(seen.size());
        seen.insert(line.character);
    }
    return int(seen.size());
}

std::optional<QColor> color(const QString& name, const QList<DialogueKeyword>& lines)
{
    const std::optional<int> index = paletteIndex(name, lines);
    if (!index)
        return std::nullopt;
    // For example, index 12 wraps to slot 2.
    return colors()[*index % colors().size()];
}

Table table(const QList<DialogueKeyword>& lines)
{
    Table t;
    for (const DialogueKeyword& line : lines) {
        if (!line.character.isEmpty() && !t.indexByName.contains(line.character))
            t.indexByName.insert(line.character, t.distinct++);
    }
    return t;
}

std::optional<QColor> Table::color(const QString& name) const
{
    if (name.isEmpty())
        return std::nullopt;
    // An unknown name falls back to distinct, matching paletteIndex's count of all names for an
    // absent name.
    const int index = indexByName.value(name, distinct);
    return colors()[index % colors().size()];
}

}
