#pragma once
// MulticamKeywordSync: keeps the members of a clip group (its camera clips and its multicam clip)
// in agreement. After the edits of one member are stored, its whole payload (keyword blocks,
// additional titles, Discards, In and Out point) is re-timed onto every other member through the
// take's media geometry, on the exact frame grid; a member that no geometry relates is left as it
// is and reported. While a take is dissolved, the cameras are independent and the multicam clip
// collects their union. Healing repairs a combined take whose members diverged, when exactly one
// member carries the user's manual work.
//
// Static operations over values; the only state changed is the edit store handed in.
#include "model/ClipTimelineEdits.h"
#include "model/event/EventImportResult.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class MulticamKeywordSync {
public:
    MulticamKeywordSync() = delete;

    struct Result {
        QStringList written;      // members whose stored edits were replaced, in write order
        QStringList unmappable;   // members skipped for lack of geometry, in the order met
        bool isEmpty() const { return written.isEmpty() && unmappable.isEmpty(); }
    };

    // The group that owns a clip and its members are the editor's lookups
    // (CameraAngleSync::group, CameraAngleSync::members).

    // Synchronises the group of the clip whose edits were just stored.
    static Result propagate(const QString& clipName, TimelineEditsMap& timelineEdits,
                            const QList<EventClipGroup>& groups, const QSet<QString>& dissolvedGroupIDs,
                            double frameRate);

    // The payload re-timed onto the target and merged with the target's own blocks outside the
    // source's window; nothing when any needed time cannot be mapped.
    static std::optional<ClipTimelineEdits> mapPayload(const ClipTimelineEdits& payload, const EventClipInfo& source,
                                                       const EventClipInfo& target,
                                                       const QList<EventClipInfo>& bridges, double frameRate,
                                                       const std::optional<ClipTimelineEdits>& retaining);

    // One source time (seconds) on the target's clip, on the frame grid; clamped to the target.
    static std::optional<double> mapSeconds(double seconds, const EventClipInfo& source, const EventClipInfo& target,
                                            const QList<EventClipInfo>& bridges, double frameRate);
    static std::optional<double> mapSecondsUnclamped(double seconds, const EventClipInfo& source,
                                                     const EventClipInfo& target,
                                                     const QList<EventClipInfo>& bridges, double frameRate);

    // The union of payloads already re-timed onto one clip (first occurrence wins).
    static ClipTimelineEdits unionOf(const QList<ClipTimelineEdits>& payloads, double frameRate);

    // Manual work: userEdited true and a title, a trigger point or a user-corrected block.
    static bool carriesManualWork(const std::optional<ClipTimelineEdits>& edits);

    // Repairs the combined take of the clip when exactly one member carries manual work.
    static Result healDivergentTake(const QString& clipName, TimelineEditsMap& timelineEdits,
                                    const QList<EventClipGroup>& groups, const QSet<QString>& dissolvedGroupIDs,
                                    double frameRate);

    // Maps the source's stored payload onto each target and stores the results.
    static Result write(const EventClipInfo& source, const QList<EventClipInfo>& targets,
                        const QList<EventClipInfo>& allMembers, TimelineEditsMap& timelineEdits, double frameRate);

private:
    static Result writeUnion(const EventClipInfo& mcClip, const QList<EventClipInfo>& cameras,
                             const QList<EventClipInfo>& allMembers, TimelineEditsMap& timelineEdits,
                             double frameRate);
};
