#pragma once
// The timeline editor's cross-angle step, served by the keyword export's multicam
// synchronisation: the editor calls it after every commit and when it repairs a diverged take.
#include "editor/CameraAngleSync.h"

class MulticamAngleSync : public CameraAngleSync {
public:
    // Stateless; one instance serves every editor.
    static MulticamAngleSync& shared();

    Result propagate(const QString& clipName, TimelineEditsMap& timelineEdits, const QList<EventClipGroup>& groups,
                     const QSet<QString>& dissolvedGroupIDs, double frameRate) override;
    Result write(const EventClipInfo& source, const QList<EventClipInfo>& targets,
                 const QList<EventClipInfo>& allMembers, TimelineEditsMap& timelineEdits, double frameRate) override;
};
