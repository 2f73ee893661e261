/*
 * Pure set operations over group ids for the export picker. Each returns a new set and leaves its
 * inputs untouched.
 */
#include "export/ClipGroupExportSelection.h"

QSet<QString> ClipGroupExportSelection::doneIDsInList(const QList<ClipGroup>& groups, const QSet<QString>& doneGroupIDs)
{
    QSet<QString> ids;
    for (const ClipGroup& group : groups) {
        if (doneGroupIDs.contains(group.id))
            ids.insert(group.id);
    }
    return ids;
}

QSet<QString> ClipGroupExportSelection::all(const QList<ClipGroup>& groups)
{
    QSet<QString> ids;
    for (const ClipGroup& group : groups)
        ids.insert(group.id);
    return ids;
}

QSet<QString> ClipGroupExportSelection::invert(const QList<ClipGroup>& groups, const QSet<QString>& selection)
{
    QSet<QString> ids = all(groups);
    ids.subtract(selection);
    return ids;
}

QSet<QString> ClipGroupExportSelection::toggle(const QSet<QString>& selection, const QString& id)
{
    QSet<QString> ids = selection;
    // QSet::remove reports whether the id was present; if it was not, the id is added, so one call
    // flips membership.
    if (!ids.remove(id))
        ids.insert(id);
    return ids;
}

QString ClipGroupExportSelection::countText(const QList<ClipGroup>& groups, const QSet<QString>& selection)
{
    // Counts chosen ids as they stand, e.g. three chosen of eight groups gives "3/8".
    return QStringLiteral("%1/%2").arg(selection.size()).arg(groups.size());
}
