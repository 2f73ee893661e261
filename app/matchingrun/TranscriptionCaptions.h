#pragma once
// Captions on the assembled sequence's timeline from the segments of its transcription: one
// caption per segment, start and end = the rate times the segment's seconds, rounded (halves away
// from zero), plus 86400 (01:00:00:00 at 24 frames per second, added at every rate).
#include "model/Caption.h"
#include "model/TranscriptionSegment.h"
#include "model/event/FCPXMLData.h"

#include <QList>

struct TranscriptionCaptions {
    static constexpr qint64 sequenceStartFrame = 86400;
    // A first caption before this frame makes a matching run rebuild the captions.
    static constexpr qint64 rebuildBelowFrame = 80000;

    // One caption per segment, in order, each with a new id and no clip name.
    static QList<Caption> captions(const QList<TranscriptionSegment>& segments, double rate);
    // The legacy record of a transcription load ("Auto Sequence with Transcription").
    static FCPXMLData legacyRecord(const QList<Caption>& captions, double rate);
};
