/*
 * Turns one clip's event records into a media plan with no file access: activeCameraOf picks the
 * shown angle, videoPlan picks the picture file and its timing, and audioPlan picks the sound.
 * resolve computes the camera first, because videoPlan depends on it. leadSplit turns each signed
 * file offset into a non-negative read start plus a lead of black or silence.
 */
#include "editor/EventDirectMediaBuilder.h"

namespace EventDirectMediaBuilder {

namespace {

// An invalid time never counts as positive.
bool isPositive(const MediaTime& t)
{
    return MediaTimeOps::isValid(t) && MediaTimeOps::compare(t, MediaTimeOps::zero()) > 0;
}

MediaTime minus(const ExactTime& a, const ExactTime& b)
{
    return MediaTimeOps::subtract(a.cmTimeValue(), b.cmTimeValue());
}

std::optional<EventClipInfo> activeCameraOf(const std::optional<EventClipInfo>& eventClip,
                                            const std::optional<EventClipGroup>& group, int index)
{
    // Only a multicam clip with a group has an active camera. An index out of range, or a camera
    // without a picture file, gives none, and the picture then falls back to the event clip.
    if (!eventClip || eventClip->clipType != EventClipInfo::ClipType::mcClip || !group)
        return std::nullopt;
    if (index < 0 || index >= group->cameras.size())
        return std::nullopt;
    const EventClipInfo& camera = group->cameras[index];
    if (!camera.videoURL)
        return std::nullopt;
    return camera;
}

std::optional<VideoPlan> videoPlan(const QString& clipName, const ExactTime& clipStart, const ExactTime& clipDuration,
                                   const std::optional<EventClipInfo>& eventClip,
                                   const std::optional<EventClipGroup>& group,
                                   const std::optional<EventClipInfo>& activeCamera)
{
    // The viewed clip is the active camera when there is one, else the event clip.
    const std::optional<EventClipInfo>& viewed = activeCamera ? activeCamera : eventClip;
    std::optional<EventClipInfo> anchor;
    // A multicam clip anchors on the group's first camera, if any; any other clip anchors on
    // itself.
    if (eventClip && eventClip->clipType == EventClipInfo::ClipType::mcClip) {
        if (group && !group->cameras.isEmpty())
            anchor = group->cameras.front();
    } else {
        anchor = eventClip;
    }

    std::optional<EventClipGroup::VideoSource> crossSource;
    // Cross-camera geometry is used only when both an active camera and a group exist.
    if (activeCamera && group)
        crossSource = group->videoSource(activeCamera->clipName, clipName, clipStart, anchor);

    std::optional<QUrl> url = crossSource ? std::optional<QUrl>(crossSource->url)
                                          : (viewed ? viewed->videoURL : std::nullopt);
    if (!url)
        return std::nullopt;

    VideoPlan plan;
    plan.url = *url;
    // A conform from the cross-camera source wins; otherwise the viewed clip's conform is used.
    plan.conform = crossSource && crossSource->conform ? crossSource->conform
                                                       : (viewed ? viewed->conform : std::nullopt);
    // The raw start is the cross-camera offset, else the clip start minus the viewed start
    // timecode (negative when the file starts later), else zero.
    if (crossSource)
        plan.rawStart = crossSource->sourceOffset.cmTimeValue();
    else if (viewed && viewed->videoStartTC)
        plan.rawStart = minus(clipStart, *viewed->videoStartTC);
    else
        plan.rawStart = MediaTimeOps::zero();
    // A raw start of −2 s gives a read start of 0 and a 2 s lead; a 10 s clip then wants 8 s of
    // picture.
    const LeadSplit split = leadSplit(plan.rawStart);
    plan.videoStart = split.start;
    plan.lead = split.lead;
    plan.wanted = MediaTimeOps::subtract(clipDuration.cmTimeValue(), plan.lead);
    // Without a conform the file stretch equals the clip time wanted.
    plan.sourceSpan = plan.conform ? plan.conform->sourceSpan(plan.wanted) : plan.wanted;
    return plan;
}

std::optional<AudioPlan> audioPlan(const ExactTime& clipStart, const std::optional<EventClipInfo>& eventClip,
                                   const std::optional<EventClipGroup>& group)
{
    // The event clip's own sound file wins; the group's is used only when the clip has none.
    std::optional<QUrl> url = eventClip ? eventClip->audioURL : std::nullopt;
    if (!url && group)
        url = group->audioURL;
    if (!url)
        return std::nullopt;

    MediaTime raw = MediaTimeOps::zero();
    std::optional<ExactTime> startTC = eventClip ? eventClip->audioStartTC : std::nullopt;
    if (!startTC && group)
        startTC = group->audioStartTC;
    // A sound in-point with an asset start takes priority over the start timecode; with neither,
    // the raw offset stays zero.
    if (eventClip && eventClip->soundInPoint && eventClip->soundAssetStart)
        raw = minus(*eventClip->soundInPoint, *eventClip->soundAssetStart);
    else if (startTC)
        raw = minus(clipStart, *startTC);

    const LeadSplit split = leadSplit(raw);
    return AudioPlan {*url, split.start, split.lead};
}

}

bool VideoPlan::hasMaterial() const
{
    return isPositive(wanted) && isPositive(sourceSpan);
}

LeadSplit leadSplit(const MediaTime& offset)
{
    // Negating the value keeps the timescale: {−48, 24} gives a lead of {48, 24}.
    if (MediaTimeOps::compare(offset, MediaTimeOps::zero()) < 0)
        return {MediaTimeOps::zero(), MediaTime {-offset.value, offset.timescale}};
    return {offset, MediaTimeOps::zero()};
}

Plan resolve(const QString& clipName, const ExactTime& clipStart, const ExactTime& clipDuration,
             const std::optional<EventClipInfo>& eventClip, const std::optional<EventClipGroup>& group,
             int activeCameraIndex)
{
    Plan plan;
    plan.activeCamera = activeCameraOf(eventClip, group, activeCameraIndex);
    plan.video = videoPlan(clipName, clipStart, clipDuration, eventClip, group, plan.activeCamera);
    plan.audio = audioPlan(clipStart, eventClip, group);
    return plan;
}

}
