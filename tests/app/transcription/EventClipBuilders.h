#pragma once
// Small builders of clip groups and their camera clips for the event transcription tests.
#include "model/event/EventImportResult.h"

#include <QUrl>
#include <optional>

namespace eventtest {

inline ExactTime secs(double value)
{
    return *ExactTime::fromSeconds(value, 1000);
}

// A camera clip; soundIn and soundAssetStart anchor it in its sound file.
inline EventClipInfo camera(const QString& name, double duration, std::optional<double> soundIn = std::nullopt,
                            std::optional<double> soundAssetStart = std::nullopt, bool declaresNoAudio = false)
{
    EventClipInfo::Init init;
    init.clipName = name;
    init.duration = secs(duration);
    if (soundIn)
        init.soundInPoint = secs(*soundIn);
    if (soundAssetStart)
        init.soundAssetStart = secs(*soundAssetStart);
    EventClipInfo clip(init);
    if (declaresNoAudio)
        clip.sourceDeclaresNoAudio = true;
    return clip;
}

inline EventClipGroup group(const QString& name, QList<EventClipInfo> cameras, std::optional<QString> audioPath,
                            double duration = 10, std::optional<EventClipInfo> mcClip = std::nullopt)
{
    EventClipGroup::Init init;
    init.groupName = name;
    init.cameras = std::move(cameras);
    if (audioPath)
        init.audioURL = QUrl::fromLocalFile(*audioPath);
    init.duration = secs(duration);
    init.mcClip = std::move(mcClip);
    return EventClipGroup(init);
}

}
