#pragma once
// The cross-angle step of the timeline editor: copying one clip's stored edits onto the other
// member clips of its clip group, mapped between their timelines. The keyword export's multicam
// synchronisation provides it; the editor model only decides when it runs and whom it may
// write, and the tests put a fake in its place.
#include "model/ClipTimelineEdits.h"
#include "model/event/EventImportResult.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class CameraAngleSync {
public:
    struct Result {
        QStringList written;     // clips whose entries were written
        QStringList unmappable;  // member clips without a mapping, left untouched
        bool operator==(const Result&) const = default;
    };

    virtual ~CameraAngleSync() = default;

    // Copies the stored edits of clipName onto the other members of the group that owns it.
    // Writes nothing when no group owns the clip or the group has fewer than two members.
    virtual Result propagate(const QString& clipName, TimelineEditsMap& timelineEdits,
                             const QList<EventClipGroup>& groups, const QSet<QString>& dissolvedGroupIDs,
                             double frameRate) = 0;

    // Maps the source member's stored payload onto each target's timeline and stores it as the
    // target's entry; a target without resolvable geometry is left untouched.
    virtual Result write(const EventClipInfo& source, const QList<EventClipInfo>& targets,
                         const QList<EventClipInfo>& allMembers, TimelineEditsMap& timelineEdits,
                         double frameRate) = 0;

    // ---- Group lookups shared by the editor and every implementation ------------------------
    // The first group whose cameras hold a clip of that name or whose multicam clip has it.
    static const EventClipGroup* group(const QString& clipName, const QList<EventClipGroup>& groups);
    // The group's cameras in order, then its multicam clip when present.
    static QList<EventClipInfo> members(const EventClipGroup& group);
    // True when the entry exists, is marked as edited by the user and holds an additional title,
    // a trigger or a user-corrected keyword block. Crew-talk (Discard) ranges alone are not
    // manual work: they are also seeded automatically from the event's reject ratings.
    static bool carriesManualWork(const std::optional<ClipTimelineEdits>& entry);

    // Healing of a combined take whose members diverged: the one member carrying manual work is
    // the source; every other member is a target unless its entry holds Discard ranges, which a
    // heal never writes over. Editor and export both decide through this one rule.
    struct HealPlan {
        QString groupName;
        EventClipInfo source;
        QList<EventClipInfo> targets;
        QList<EventClipInfo> allMembers;
    };
    // Nothing when no combined group owns the clip, the group is dissolved, has fewer than two
    // members, or not exactly one member carries manual work.
    static std::optional<HealPlan> healPlan(const QString& clipName, const TimelineEditsMap& timelineEdits,
                                            const QList<EventClipGroup>& groups,
                                            const QSet<QString>& dissolvedGroupIDs);
};
