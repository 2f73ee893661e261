#pragma once
// Merges the three passes of a speech-analyser transcription: segment timing and words from the
// on-device recogniser, wording from the speech analyser's transcriber, and corrections from
// the dictation transcriber biased towards the script's words. Pure functions.
#include "model/TranscriptionSegment.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace TripleEngineMerger {

// Lower-cased text split at every character that is not a letter, mark or digit; only pieces
// of at least minLength characters; as a set.
QSet<QString> wordSet(const QString& text, int minLength);

// Shared words (pieces of two or more characters) ÷ the size of the smaller set; 0 when either
// set is empty.
double wordOverlap(const QString& a, const QString& b);

struct MergeResult {
    QList<TranscriptionSegment> segments; // one per recogniser segment, in its order
    int replacedCount = 0;                // segments whose text came from the analyser or dictation
};

// For each recogniser segment: the analyser segment within 5 s (start or end) with the best
// strictly greater word overlap supplies the text when the overlap reaches 0.3, or for a short
// recogniser text (<= 2 pieces against >= 2); with bias strings, the first dictation segment
// within 5 s whose overlap reaches 0.3 replaces the text when it covers the bias strings better
// by more than 0.1. Timing, speaker, confidence and words stay the recogniser's.
MergeResult mergeTripleEngine(const QList<TranscriptionSegment>& pk, const QList<TranscriptionSegment>& sa,
                              const QList<TranscriptionSegment>& dict, const QStringList& biasStrings);

}
