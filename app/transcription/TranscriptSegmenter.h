#pragma once
// Turns the on-device recogniser's token timings into words, and words into segments: by
// sentence, by speaker turn, or one word per segment. Pure functions, used by
// TranscriptionService for every on-device request.
#include "speech/OfflineDiarizer.h"
#include "speech/OnDeviceAsrEngine.h"
#include "model/TranscriptionModelVersion.h"
#include "model/TranscriptionSegment.h"

#include <QList>
#include <QString>
#include <optional>

namespace TranscriptSegmenter {

// True when the text, trimmed of spaces and tabs, is not empty and every character is
// punctuation (Unicode general category P*).
bool isPunctuation(const QString& token);

// Token timings → words. A token starts a new word when it begins with a space or "▁", or is
// punctuation (so punctuation becomes a word of its own); empty tokens are skipped. A word's
// confidence is the mean of its tokens' confidences (1.0 when none).
QList<TranscriptionWord> mergeSubwordTokens(const QList<AsrTokenTiming>& tokens);

// The first turn, in the diarizer's order, whose start <= time <= end; nullopt when none.
std::optional<QString> findSpeaker(double time, const std::optional<DiarizationResult>& diarization);

// True when the last code point of the text is ".", "!" or "?".
bool endsSentence(const QString& text);

// Sentences end at a word whose last character is ".", "!" or "?"; words left over form a last
// segment. Speaker = the turn at the sentence's start.
QList<TranscriptionSegment> groupBySentence(const QList<TranscriptionWord>& words,
                                            const std::optional<DiarizationResult>& diarization);
// A new segment wherever the speaker at a word's start changes (no speaker is a value of its
// own); never split at end marks. Without a diarization result: groupBySentence.
QList<TranscriptionSegment> groupBySpeaker(const QList<TranscriptionWord>& words,
                                           const std::optional<DiarizationResult>& diarization);
// One segment per word, the word as its only word, the speaker at the word's start.
QList<TranscriptionSegment> groupByWord(const QList<TranscriptionWord>& words,
                                        const std::optional<DiarizationResult>& diarization);

// A recognition result → segments. Without token timings: one segment 0...duration with the
// whole text, the overall confidence and an empty word list, whatever the mode.
QList<TranscriptionSegment> processResults(const AsrResult& asrResult,
                                           const std::optional<DiarizationResult>& diarization,
                                           SegmentationMode mode);

}
