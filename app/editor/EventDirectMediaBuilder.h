#pragma once
// Where the picture and the sound of one clip of an imported event come from: which files, where
// in each file the clip's first frame lies, how much black or silence plays before a file that
// starts later than the clip, and how long a stretch of a conformed picture file covers the
// clip. Pure computation over the event records: no file is opened.
#include "model/event/EventImportResult.h"
#include "time/MediaTimeOps.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace EventDirectMediaBuilder {

struct VideoPlan {
    QUrl url;
    std::optional<ConformMap> conform;
    MediaTime rawStart;    // signed position in the file at the clip's first frame
    MediaTime lead;        // black before the picture (clip time), >= 0
    MediaTime videoStart;  // where reading in the file begins, >= 0
    MediaTime wanted;      // clip time the picture covers after the lead
    MediaTime sourceSpan;  // the same stretch in the file (through the conform)

    // There is picture to insert: wanted and sourceSpan both above zero.
    bool hasMaterial() const;
    bool operator==(const VideoPlan&) const = default;
};

struct AudioPlan {
    QUrl url;
    MediaTime start;  // where reading in the sound file begins, >= 0
    MediaTime lead;   // silence before the sound (clip time), >= 0

    // start − lead: the signed offset of the clip's first frame in the sound file.
    MediaTime rawStart() const { return MediaTimeOps::subtract(start, lead); }
    bool operator==(const AudioPlan&) const = default;
};

struct Plan {
    std::optional<EventClipInfo> activeCamera; // the shown angle of a multicam clip
    std::optional<VideoPlan> video;
    std::optional<AudioPlan> audio;
};

struct LeadSplit {
    MediaTime start;
    MediaTime lead;
};
// A negative offset v gives start 0 and lead |v|; zero or positive gives start v and lead 0.
LeadSplit leadSplit(const MediaTime& offset);

// The plan of the clip: the active camera of a multicam clip (when the index names a camera
// with a picture file), the picture through the group's cross-camera geometry (else the viewed
// clip's own timing) and the sound of the event clip itself (else the group's).
Plan resolve(const QString& clipName, const ExactTime& clipStart, const ExactTime& clipDuration,
             const std::optional<EventClipInfo>& eventClip, const std::optional<EventClipGroup>& group,
             int activeCameraIndex);

}
