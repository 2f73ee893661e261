#include "model/ClipGroup.h"

QSet<QString> ClipGroup::browserClipNamesIn(const QList<ClipGroup>& groups, const QSet<QString>& selectedIDs)
{
    QSet<QString> names;
    for (const ClipGroup& group : groups) {
        if (selectedIDs.contains(group.id)) {
            for (const QString& name : group.browserClipNames)
                names.insert(name);
        }
    }
    return names;
}
