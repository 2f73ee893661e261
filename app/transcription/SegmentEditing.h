#pragma once
// Hand corrections of a single-file transcription: split a segment before one of its words,
// merge a segment with the next one, replace a segment's text; and the labels its rows show.
// Pure functions on the segment list; every segment they produce has no word timings.
#include "model/TranscriptionSegment.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace SegmentEditing {

// The words of a text: split at single spaces, empty pieces dropped (tabs and line breaks are
// part of a word).
QStringList words(const QString& text);

// Splits segment `index` before word `wordIndex` (0 < wordIndex < word count); the first part
// keeps the id. False, and the list untouched, when the request does not apply.
bool splitSegment(QList<TranscriptionSegment>& segments, qsizetype index, qsizetype wordIndex);
// Merges segment `index` with the next one. False when there is no next one.
bool mergeSegments(QList<TranscriptionSegment>& segments, qsizetype index);
// Replaces the text exactly as given (empty accepted). False for an index out of range.
bool updateSegmentText(QList<TranscriptionSegment>& segments, qsizetype index, const QString& newText);

// "mm:ss.hh" with minutes not folded into hours (4500.5 → "75:00.50"); "--:--.--" when not finite.
QString formatTime(double seconds);
// Whole percent, truncated ("80%"); "–" when not finite.
QString confidenceLabel(double confidence);
enum class ConfidenceLevel { high, medium, low };
// Above 0.8 high, above 0.5 medium, else low (not finite: low).
ConfidenceLevel confidenceLevel(double confidence);

}
