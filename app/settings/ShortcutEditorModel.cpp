/*
 * Supplies the Shortcuts tab's data. filteredActions picks the visible actions, and actionsIn
 * splits them into category sections in their order. icon names each section's symbol, and the two
 * message builders word the export and import results.
 */
#include "settings/ShortcutEditorModel.h"
#include "core/TextTrimming.h"

namespace ShortcutEditorModel {

QList<ShortcutAction> filteredActions(const QString& search, const ShortcutCenter& center)
{
    // Only spaces and tabs are trimmed, so a newline in the search stays part of the substring
    // searched for.
    const QString query = TextTrimming::trimSpacesAndTabs(search).toLower();
    if (query.isEmpty())
        return ShortcutActions::allCases();
    QList<ShortcutAction> result;
    for (ShortcutAction action : ShortcutActions::allCases()) {
        // A match on the label or on the bound key's display text adds the action once, in
        // allCases order. The test is a lowercase substring match, so "zo" hits any label
        // containing "Zoom".
        if (ShortcutActions::label(action).toLower().contains(query)
            || center.binding(action).displayString().toLower().contains(query))
            result.append(action);
    }
    return result;
}

QList<ShortcutAction> actionsIn(ShortcutCategory category, const QList<ShortcutAction>& actions)
{
    QList<ShortcutAction> result;
    for (ShortcutAction action : actions)
        if (ShortcutActions::category(action) == category)
            result.append(action);
    return result;
}

QString icon(ShortcutCategory category)
{
    switch (category) {
    case ShortcutCategory::playbackTransport:
        return QStringLiteral("play.circle");
    case ShortcutCategory::marking:
        return QStringLiteral("i.circle");
    case ShortcutCategory::zoomView:
        return QStringLiteral("plus.magnifyingglass");
    case ShortcutCategory::editingSession:
        return QStringLiteral("square.and.pencil");
    }
    // Reached only for a value outside the enum, and gives an empty symbol name.
    return {};
}

QString exportMessage(int actionCount, const QString& fileName)
{
    return QStringLiteral("Saved %1 keyboard shortcuts to %2.").arg(actionCount).arg(fileName);
}

QString importMessage(const ShortcutCenter::ImportSummary& summary, const QString& fileName)
{
    QStringList paragraphs;
    paragraphs.append(QStringLiteral("Applied %1 keyboard shortcuts from %2.").arg(summary.appliedCount).arg(fileName));
    // Each optional paragraph appears only when its list is non-empty; the count is the list size
    // and the names are joined by ", ".
    if (!summary.filledFromDefaults.isEmpty()) {
        QStringList labels;
        for (ShortcutAction action : summary.filledFromDefaults)
            labels.append(ShortcutActions::label(action));
        paragraphs.append(QStringLiteral("%1 newer action(s) were not in the file and kept their default: %2.")
                              .arg(summary.filledFromDefaults.size())
                              .arg(labels.join(QStringLiteral(", "))));
    }
    if (!summary.skippedActionIds.isEmpty())
        paragraphs.append(QStringLiteral("%1 entr(y/ies) from a newer version were skipped: %2.")
                              .arg(summary.skippedActionIds.size())
                              .arg(summary.skippedActionIds.join(QStringLiteral(", "))));
    // The shortcuts are live either way; say so when they will not survive a restart.
    if (summary.saveError)
        paragraphs.append(QStringLiteral("The shortcuts are in use but could not be saved: %1").arg(*summary.saveError));
    // Paragraphs are separated by a blank line, and the applied count always leads.
    return paragraphs.join(QStringLiteral("\n\n"));
}

}
