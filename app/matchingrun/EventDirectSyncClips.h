#pragma once
// The clips of an imported event on the matching timeline: clip i of the event's clip list owns
// the slot that starts at frame i x 100000, whatever the frame rate; its frame counts are taken
// at the event's rate rounded to an integer.
#include "model/event/EventImportResult.h"
#include "model/event/SyncClipData.h"

#include <QList>

struct EventDirectSyncClips {
    static constexpr qint64 slotFrames = 100000;

    // The rate rounded to the nearest integer, halves away from zero (23.976 -> 24).
    static int integerRate(double frameRate);
    // The slot start of the clip at the given position.
    static qint64 slotStart(qsizetype position) { return static_cast<qint64>(position) * slotFrames; }
    // One record per clip of the event, in its clip order, with no group, take, variant or angle.
    static QList<SyncClipData> syncClips(const EventImportResult& event);
};
