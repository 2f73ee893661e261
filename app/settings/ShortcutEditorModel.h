#pragma once
// The Shortcuts tab's list logic and result texts: which actions pass the filter, the symbol of
// each category section, and the messages of an export or import.
#include "shortcuts/ShortcutCenter.h"

#include <QList>
#include <QString>

namespace ShortcutEditorModel {
// The actions whose label or current key display contains the filter (spaces and tabs trimmed
// at both ends, letter case ignored), in case order; every action for an empty filter.
QList<ShortcutAction> filteredActions(const QString& search, const ShortcutCenter& center);
// The actions of one category among the given ones, in their order.
QList<ShortcutAction> actionsIn(ShortcutCategory category, const QList<ShortcutAction>& actions);
// "play.circle", "i.circle", "plus.magnifyingglass", "square.and.pencil".
QString icon(ShortcutCategory category);

// "Saved 47 keyboard shortcuts to <file>."
QString exportMessage(int actionCount, const QString& fileName);
// "Applied N keyboard shortcuts from <file>." and, when there are any, the paragraphs of the
// actions that kept their default and of the entries that were skipped.
QString importMessage(const ShortcutCenter::ImportSummary& summary, const QString& fileName);

inline const QString proposedExportFileName = QStringLiteral("Kestrune Pro Shortcuts.json");
}
