#pragma once
// One clip of the assembled sequence (a synchronised clip or multicam clip of the autosequence),
// as the per-clip matcher, the timeline editor and keyword export read it.
//
// Frame fields are whole frames (64-bit) derived from the exact times at the rate the builder
// was given; they are never converted back. The builders fill the record whole; later code
// changes only the fields marked "mutable".
#include "time/ExactTime.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

struct SyncClipData {
    QString clipName;                     // "Untitled" when the clip has none
    std::optional<QString> sceneNumber;   // scene key, absent when none was found
    int64_t clipOffset = 0;               // position on the sequence timeline (frames)
    int64_t clipDuration = 0;             // length (frames)
    int64_t clipStart = 0;                // source start, its in point (frames)
    // mutable
    int groupIndex = 0;                   // index of the clip group (consecutive clips of one take)
    QString groupLabel;                   // scene prefix (take key) of the clip name
    QStringList stackedClipNames;         // clips held inside, and lane clips at the same place
    QMap<QString, ExactTime> stackedClipStartTimes;   // stacked name -> its start time
    QString takeName;                     // both builders leave these three empty
    QString variant;
    QString angleKey;
    // exact times read from the document
    ExactTime clipStartTime;
    ExactTime clipDurationTime;
    ExactTime clipOffsetTime;

    bool operator==(const SyncClipData& other) const = default;
};
