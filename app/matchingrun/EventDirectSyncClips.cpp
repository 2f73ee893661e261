/*
 * Builds the matching-timeline records of an imported event's clips. Each clip's frame offset is
 * its slot start, taken from its position in the list. Its duration and source start are frames at
 * the event rate rounded to an integer.
 */
#include "matchingrun/EventDirectSyncClips.h"

#include <cmath>

int EventDirectSyncClips::integerRate(double frameRate)
{
    // A NaN or infinite rate gives 0, because casting a non-finite double to int is undefined
    // behaviour.
    if (!std::isfinite(frameRate))
        return 0;
    return static_cast<int>(std::round(frameRate));
}

QList<SyncClipData> EventDirectSyncClips::syncClips(const EventImportResult& event)
{
    const int rate = integerRate(event.frameRate);
    QList<SyncClipData> clips;
    clips.reserve(event.clips.size());
    for (qsizetype i = 0; i < event.clips.size(); ++i) {
        const EventClipInfo& clip = event.clips.at(i);
        SyncClipData data;
        data.clipName = clip.clipName;
        data.sceneNumber = clip.sceneNumber;
        // Clip 2 starts at frame 200000, whatever its own length.
        data.clipOffset = slotStart(i);
        // A time with no frame count at the rate falls back to 0 frames; the exact times below are
        // kept unchanged.
        data.clipDuration = clip.duration.toFrames(rate).value_or(0);
        data.clipStart = clip.sourceStartTC.toFrames(rate).value_or(0);
        data.clipStartTime = clip.sourceStartTC;
        data.clipDurationTime = clip.duration;
        data.clipOffsetTime = ExactTime::zero();
        clips.append(data);
    }
    return clips;
}
