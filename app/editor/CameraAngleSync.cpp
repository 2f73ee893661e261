/*
 * Static group helpers that the editor and every implementation share. group finds the owning clip
 * group and members lists its clips. carriesManualWork tests one stored entry, and healPlan
 * combines the three to choose the single authored member as the source and the writable other
 * members as targets.
 */
#include "editor/CameraAngleSync.h"

#include <algorithm>

const EventClipGroup* CameraAngleSync::group(const QString& clipName, const QList<EventClipGroup>& groups)
{
    for (const EventClipGroup& g : groups) {
        const bool isCamera = std::any_of(g.cameras.begin(), g.cameras.end(),
                                          [&](const EventClipInfo& c) { return c.clipName == clipName; });
        // A clip counts as a member whether it is a camera or the group's multicam clip; the first
        // matching group in list order wins.
        if (isCamera || (g.mcClip && g.mcClip->clipName == clipName))
            return &g;
    }
    return nullptr;
}

QList<EventClipInfo> CameraAngleSync::members(const EventClipGroup& group)
{
    QList<EventClipInfo> result = group.cameras;
    // The multicam clip, when present, always comes last, after the cameras.
    if (group.mcClip)
        result.append(*group.mcClip);
    return result;
}

bool CameraAngleSync::carriesManualWork(const std::optional<ClipTimelineEdits>& entry)
{
    // An entry not marked as user-edited never counts, whatever titles or triggers it holds.
    if (!entry || !entry->isUserEdited())
        return false;
    const bool correctedBlock = std::any_of(entry->keywords.begin(), entry->keywords.end(),
                                            [](const EditorKeyword& k) { return k.isUserCorrected; });
    // Crew-talk ranges are not checked here, so an entry holding only them is not manual work.
    return !entry->zusatztitel.isEmpty() || entry->triggerStart || entry->triggerEnd || correctedBlock;
}

std::optional<CameraAngleSync::HealPlan> CameraAngleSync::healPlan(const QString& clipName,
                                                                   const TimelineEditsMap& timelineEdits,
                                                                   const QList<EventClipGroup>& groups,
                                                                   const QSet<QString>& dissolvedGroupIDs)
{
    const EventClipGroup* owner = group(clipName, groups);
    // A dissolved group is matched by its groupName in the set.
    if (!owner || dissolvedGroupIDs.contains(owner->groupName))
        return std::nullopt;
    const QList<EventClipInfo> all = members(*owner);
    if (all.size() < 2)
        return std::nullopt;
    // Returns a copy of the member's entry, or nullopt when the map has no key for that clip.
    const auto stored = [&](const EventClipInfo& member) -> std::optional<ClipTimelineEdits> {
        const auto entry = timelineEdits.constFind(member.clipName);
        return entry != timelineEdits.constEnd() ? std::optional<ClipTimelineEdits>(*entry) : std::nullopt;
    };
    QList<EventClipInfo> authored;
    for (const EventClipInfo& member : all) {
        if (carriesManualWork(stored(member)))
            authored.append(member);
    }
    // Zero authored members leave nothing to copy from and two or more are ambiguous: in a
    // three-member group with two edited members, no plan is made.
    if (authored.size() != 1)
        return std::nullopt;
    HealPlan plan {owner->groupName, authored.front(), {}, all};
    for (const EventClipInfo& member : all) {
        if (member.clipName == plan.source.clipName)
            continue;
        const std::optional<ClipTimelineEdits> entry = stored(member);
        // Members with no entry at all become targets; only a non-empty crew-talk list protects a
        // member.
        if (entry && !entry->crewTalk.isEmpty())
            continue;
        plan.targets.append(member);
    }
    // When every other member is protected, there is nothing to heal.
    if (plan.targets.isEmpty())
        return std::nullopt;
    return plan;
}
