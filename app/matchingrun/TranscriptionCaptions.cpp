/*
 * Builds sequence captions from transcription segments and wraps them in the legacy load record.
 * captions() adds sequenceStartFrame to every converted time, so a segment at 0 seconds lands on
 * frame 86400 at any rate. legacyRecord() stores the captions as given.
 */
#include "matchingrun/TranscriptionCaptions.h"

#include "time/FrameMath.h"

QList<Caption> TranscriptionCaptions::captions(const QList<TranscriptionSegment>& segments, double rate)
{
    QList<Caption> captions;
    captions.reserve(segments.size());
    for (const TranscriptionSegment& segment : segments) {
        Caption caption;
        caption.text = segment.text;
        // At 25 fps a segment from 2.0 s to 3.0 s becomes frames 86450 to 86475.
        caption.startTime = FrameMath::framesRoundedOrZero(segment.startTime, rate) + sequenceStartFrame;
        caption.endTime = FrameMath::framesRoundedOrZero(segment.endTime, rate) + sequenceStartFrame;
        captions.append(caption);
    }
    return captions;
}

FCPXMLData TranscriptionCaptions::legacyRecord(const QList<Caption>& captions, double rate)
{
    FCPXMLData data;
    data.projectName = QStringLiteral("Auto Sequence with Transcription");
    data.captions = captions;
    data.frameRate = rate;
    // The start timecode text is the same at every rate.
    data.startTimecode = QStringLiteral("01:00:00:00");
    return data;
}
