#pragma once
// The ten speaker colours and the rule that gives every character of a line list its colour:
// the index is the number of distinct non-empty names met before the name's first line (all of
// them when the name is not in the list), the colour is the slot index mod 10. The block editor,
// the classic list and the application state's speaker colour share this rule.
#include "model/keywords/DialogueKeyword.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace SpeakerPalette {

// Ten opaque sRGB colours, built once.
const QList<QColor>& colors();
// No index for an empty name; exact comparison of names.
std::optional<int> paletteIndex(const QString& name, const QList<DialogueKeyword>& lines);
std::optional<QColor> color(const QString& name, const QList<DialogueKeyword>& lines);

// The same rule for many names over one list, read in one pass.
struct Table {
    QHash<QString, int> indexByName;
    int distinct = 0;
    std::optional<QColor> color(const QString& name) const;
};
Table table(const QList<DialogueKeyword>& lines);

}
