#include "editor/CameraAngleSync.h"

#include <algorithm>

const EventClipGroup* CameraAngleSync::group(const QString& clipName, const QList<EventClipGroup>& groups)
{
    for (const EventClipGroup& g : groups) {
        const bool isCamera = std::any_of(g.cameras.begin(), g.cameras.end(),
                                          [&](const EventClipInfo& c) { return c.clipName == clipName; });
        if (isCamera || (g.mcClip && g.mcClip->clipName == clipName))
            return &g;
    }
    return nullptr;
}

QList<EventClipInfo> CameraAngleSync::members(const EventClipGroup& group)
{
    QList<EventClipInfo> result = group.cameras;
    if (group.mcClip)
        result.append(*group.mcClip);
    return result;
}

bool CameraAngleSync::carriesManualWork(const std::optional<ClipTimelineEdits>& entry)
{
    if (!entry || !entry->isUserEdited())
        return false;
    const bool correctedBlock = std::any_of(entry->keywords.begin(), entry->keywords.end(),
                                            [](const EditorKeyword& k) { return k.isUserCorrected; });
    return !entry->zusatztitel.isEmpty() || entry->triggerStart || entry->triggerEnd || correctedBlock
        || !entry->crewTalk.isEmpty();
}
