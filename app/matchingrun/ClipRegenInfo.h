#pragma once
// One clip as placement regeneration sees it: its name, where it starts on the timeline its
// captions are counted on, its length in frames, the rate that turns its frames into seconds and
// the ranges Final Cut Pro rated as rejected (seconds from the clip's start).
#include "model/TimeRange.h"

#include <QList>
#include <QString>

struct ClipRegenInfo {
    QString name;
    qint64 offset = 0;
    qint64 durationFrames = 0;
    double fps = 0;
    QList<TimeRange> fcpxRejectRanges;

    // durationFrames / fps; 0 for a rate that is not above 0.
    double lengthSeconds() const { return fps > 0 ? static_cast<double>(durationFrames) / fps : 0.0; }

    bool operator==(const ClipRegenInfo&) const = default;
};
