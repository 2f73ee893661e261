/*
 * Converts the recogniser's token timings into words, then groups the words into transcript
 * segments. mergeSubwordTokens builds the words first. A grouping function then collects runs of
 * words and hands each run to makeSegment, which fills in the text, time span, mean confidence and
 * speaker. Speakers come from findSpeaker, which looks up the diarization turn that covers a given
 * time. processResults is the entry point and picks the grouping from the segmentation mode.
 */
#include "transcription/TranscriptSegmenter.h"

#include "core/TextTrimming.h"

#include <QChar>
#include <QStringList>

namespace {

const QChar kWordMarker(0x2581); // "▁"

// Joins the word texts with single spaces and spans from the first word's start to the last word's
// end. Confidence is the plain mean of the word confidences, e.g. 0.9 and 0.7 give 0.8. The list
// must not be empty, because first(), last() and the division need a word; every caller here
// passes at least one.
TranscriptionSegment makeSegment(const QList<TranscriptionWord>& words, const std::optional<QString>& speaker)
{
    TranscriptionSegment segment;
    QStringList texts;
    double confidenceSum = 0;
    for (const TranscriptionWord& word : words) {
        texts.append(word.text);
        confidenceSum += word.confidence;
    }
    segment.text = texts.join(QLatin1Char(' '));
    segment.startTime = words.first().startTime;
    segment.endTime = words.last().endTime;
    segment.speakerId = speaker;
    segment.confidence = confidenceSum / static_cast<double>(words.size());
    segment.words = words;
    return segment;
}

}

namespace TranscriptSegmenter {

bool isPunctuation(const QString& token)
{
    const QString trimmed = TextTrimming::trimSpacesAndTabs(token);
    if (trimmed.isEmpty())
        return false;
    // Iterates code points rather than UTF-16 units, so a punctuation mark outside the basic plane
    // is tested as one character.
    for (char32_t codePoint : trimmed.toUcs4()) {
        if (!QChar::isPunct(codePoint))
            return false;
    }
    return true;
}

QList<TranscriptionWord> mergeSubwordTokens(const QList<AsrTokenTiming>& tokens)
{
    QList<TranscriptionWord> words;
    QString text;
    double start = 0;
    double end = 0;
    QList<double> confidences;

    // Finishes the word in progress: trims it, stamps the span from its first token's start to its
    // last token's end, and averages the collected confidences. It then clears the text and
    // confidence buffers for the next word.
    auto close = [&]() {
        TranscriptionWord word;
        word.text = TextTrimming::trimSpacesAndTabs(text);
        word.startTime = start;
        word.endTime = end;
        if (confidences.isEmpty()) {
            word.confidence = 1.0;
        } else {
            double sum = 0;
            for (double c : confidences)
                sum += c;
            word.confidence = sum / static_cast<double>(confidences.size());
        }
        words.append(word);
        text.clear();
        confidences.clear();
    };

    for (const AsrTokenTiming& token : tokens) {
        if (token.token.isEmpty())
            continue;
        // Example: the tokens "▁Hel", "lo", ",", " world" give the words "Hello", ",", "world".
        // "lo" continues the open word, the comma closes "Hello" and stands alone, and the leading
        // space of " world" closes the comma.
        const bool startsWord = token.token.startsWith(QLatin1Char(' ')) || token.token.startsWith(kWordMarker)
                                || isPunctuation(token.token);
        if (startsWord && !text.isEmpty())
            close();
        QString piece = token.token;
        // At most one leading space and then one marker are stripped, in that order, so " ▁x"
        // becomes "x".
        if (piece.startsWith(QLatin1Char(' ')))
            piece.remove(0, 1);
        if (piece.startsWith(kWordMarker))
            piece.remove(0, 1);
        if (text.isEmpty()) {
            text = piece;
            start = token.startTime;
        } else {
            text += piece;
        }
        confidences.append(static_cast<double>(token.confidence));
        end = token.endTime;
    }
    if (!text.isEmpty())
        close();
    return words;
}

std::optional<QString> findSpeaker(double time, const std::optional<DiarizationResult>& diarization)
{
    if (!diarization)
        return std::nullopt;
    for (const SpeakerTurn& turn : diarization->segments) {
        // Both ends are inclusive, so a time on a boundary shared by two turns goes to whichever
        // turn comes first in the list.
        if (static_cast<double>(turn.startTime) <= time && time <= static_cast<double>(turn.endTime))
            return turn.speakerId;
    }
    return std::nullopt;
}

bool endsSentence(const QString& text)
{
    if (text.isEmpty())
        return false;
    const QList<uint> codePoints = text.toUcs4();
    const uint last = codePoints.last();
    // Any word ending in a period closes the sentence, abbreviations such as "Dr." included.
    return last == '.' || last == '!' || last == '?';
}

QList<TranscriptionSegment> groupBySentence(const QList<TranscriptionWord>& words,
                                            const std::optional<DiarizationResult>& diarization)
{
    QList<TranscriptionSegment> segments;
    QList<TranscriptionWord> open;
    for (const TranscriptionWord& word : words) {
        open.append(word);
        if (endsSentence(word.text)) {
            // The speaker is looked up once, at the first word's start, so a sentence that crosses
            // a turn change keeps the first speaker.
            segments.append(makeSegment(open, findSpeaker(open.first().startTime, diarization)));
            open.clear();
        }
    }
    if (!open.isEmpty())
        segments.append(makeSegment(open, findSpeaker(open.first().startTime, diarization)));
    return segments;
}

QList<TranscriptionSegment> groupBySpeaker(const QList<TranscriptionWord>& words,
                                           const std::optional<DiarizationResult>& diarization)
{
    if (!diarization)
        return groupBySentence(words, diarization);
    QList<TranscriptionSegment> segments;
    QList<TranscriptionWord> open;
    std::optional<QString> openSpeaker;
    for (const TranscriptionWord& word : words) {
        const std::optional<QString> speaker = findSpeaker(word.startTime, diarization);
        // The open speaker starts as nullopt. A first word with no speaker therefore joins the
        // empty run without a split. A first word with a speaker switches the run but emits no
        // empty segment, because open is still empty.
        if (speaker != openSpeaker) {
            if (!open.isEmpty())
                segments.append(makeSegment(open, openSpeaker));
            open.clear();
            openSpeaker = speaker;
        }
        open.append(word);
    }
    if (!open.isEmpty())
        segments.append(makeSegment(open, openSpeaker));
    return segments;
}

QList<TranscriptionSegment> groupByWord(const QList<TranscriptionWord>& words,
                                        const std::optional<DiarizationResult>& diarization)
{
    QList<TranscriptionSegment> segments;
    for (const TranscriptionWord& word : words)
        segments.append(makeSegment({word}, findSpeaker(word.startTime, diarization)));
    return segments;
}

QList<TranscriptionSegment> processResults(const AsrResult& asrResult,
                                           const std::optional<DiarizationResult>& diarization,
                                           SegmentationMode mode)
{
    if (!asrResult.tokenTimings) {
        TranscriptionSegment segment;
        segment.text = asrResult.text;
        segment.startTime = 0;
        segment.endTime = asrResult.duration;
        segment.confidence = static_cast<double>(asrResult.confidence);
        segment.words = QList<TranscriptionWord>();
        return {segment};
    }
    const QList<TranscriptionWord> words = mergeSubwordTokens(*asrResult.tokenTimings);
    switch (mode) {
    case SegmentationMode::sentence:
        return groupBySentence(words, diarization);
    case SegmentationMode::speaker:
        return groupBySpeaker(words, diarization);
    case SegmentationMode::word:
        return groupByWord(words, diarization);
    }
    // Reached only for a mode value outside the listed cases, which then behaves as sentence mode.
    return groupBySentence(words, diarization);
}

}
