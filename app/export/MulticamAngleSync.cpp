/*
 * Connects MulticamKeywordSync to the editor's CameraAngleSync interface: propagate and write pass
 * every argument through unchanged, and the written and unmappable lists of the result are copied
 * into the editor's result type. The shared instance is a function-local static, created on first
 * use.
 */
#include "export/MulticamAngleSync.h"

#include "export/MulticamKeywordSync.h"

namespace {

// Copies the two lists in the order written, then unmappable, which is the order
// CameraAngleSync::Result is aggregate-initialised with here.
CameraAngleSync::Result converted(const MulticamKeywordSync::Result& result)
{
    return {result.written, result.unmappable};
}

}   // namespace

MulticamAngleSync& MulticamAngleSync::shared()
{
    static MulticamAngleSync instance;
    return instance;
}

CameraAngleSync::Result MulticamAngleSync::propagate(const QString& clipName, TimelineEditsMap& timelineEdits,
                                                     const QList<EventClipGroup>& groups,
                                                     const QSet<QString>& dissolvedGroupIDs, double frameRate)
{
    return converted(MulticamKeywordSync::propagate(clipName, timelineEdits, groups, dissolvedGroupIDs, frameRate));
}

CameraAngleSync::Result MulticamAngleSync::write(const EventClipInfo& source, const QList<EventClipInfo>& targets,
                                                 const QList<EventClipInfo>& allMembers,
                                                 TimelineEditsMap& timelineEdits, double frameRate)
{
    return converted(MulticamKeywordSync::write(source, targets, allMembers, timelineEdits, frameRate));
}
