/*
 * Derives a clip group's navigator key and take label, and gathers browser clip names for a
 * selection.
 */
#include "model/ClipGroup.h"

QString ClipGroup::rowID() const
{
    return angleClipName ? id + QChar(0x1F) + *angleClipName : id;
}

QString ClipGroup::takeLabel() const
{
    return clips.isEmpty() ? displayName : clips.first().second.groupLabel;
}

QSet<QString> ClipGroup::browserClipNamesIn(const QList<ClipGroup>& groups, const QSet<QString>& selectedIDs)
{
    QSet<QString> names;
    for (const ClipGroup& group : groups) {
        if (selectedIDs.contains(group.id)) {
            // Angle rows share their take's id, so selecting that id gathers every such row's
            // names.
            for (const QString& name : group.browserClipNames)
                names.insert(name);
        }
    }
    return names;
}
