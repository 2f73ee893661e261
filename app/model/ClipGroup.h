#pragma once
// One clip group as the clip navigator lists it (a take with its cameras, or one angle of a
// dissolved take): the label under which it is selected and marked done, and the names of the
// browser clips that the keyword export writes to.
#include "model/event/SyncClipData.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

struct ClipGroup {
    QString id;                         // the group label; key of selections and of the done set
    QString displayName;
    QStringList cameraLabels;
    QStringList browserClipNames;
    std::optional<QString> angleClipName;
    QList<std::pair<int, SyncClipData>> clips; // the members: index in the clip list and the clip

    // The navigator's key of this row: the id alone, or the id, U+001F and the angle's clip name
    // for an angle row (all angle rows of a dissolved take share the take's id).
    QString rowID() const;
    bool isDissolvedAngle() const { return angleClipName.has_value(); }
    // A take of more than one clip can be shown as its angles.
    bool canDissolve() const { return !isDissolvedAngle() && clips.size() >= 2; }
    // The first clip's group label, or the display name when the row holds no clip.
    QString takeLabel() const;

    // The browser clip names of every group whose id is selected (duplicates merged). An empty
    // selection, or ids that match no group, give no names.
    static QSet<QString> browserClipNamesIn(const QList<ClipGroup>& groups, const QSet<QString>& selectedIDs);

    friend bool operator==(const ClipGroup&, const ClipGroup&) = default;
};
