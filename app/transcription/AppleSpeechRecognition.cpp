/*
 * Turns speech recogniser output into timed transcription segments. RecognitionCallbackHandler
 * reduces any number of callbacks to one resumption. rawSegments maps each word piece of a final
 * result to one segment, and combineSegmentsIntoSentences merges those segments at punctuation or
 * length. The handler's mutex guards only its resumed flag, so handle and hasResumed can be called
 * from different threads.
 */
#include "transcription/AppleSpeechRecognition.h"

#include "core/CharacterPrefix.h"
#include "core/Log.h"
#include "core/TextTrimming.h"

namespace {

void logLine(const QString& message)
{
    klogLine(QStringLiteral("[AppleSpeechService] ") + message);
}

TranscriptionSegment makeSegment(const QString& text, double start, double end, double confidence)
{
    TranscriptionSegment segment;
    segment.text = text;
    segment.startTime = start;
    segment.endTime = end;
    segment.confidence = confidence;
    return segment;
}

}

RecognitionCallbackHandler::RecognitionCallbackHandler(Resume resume) : m_resume(std::move(resume)) {}

bool RecognitionCallbackHandler::hasResumed() const
{
    std::lock_guard lock(m_mutex);
    return m_resumed;
}

void RecognitionCallbackHandler::handle(const std::optional<SpeechRecognitionResult>& result,
                                        const std::optional<SpeechRecognizerError>& error)
{
    // The lock is released before logging or calling m_resume, so the callback can call hasResumed
    // on this handler without deadlocking on the non-recursive mutex.
    std::unique_lock lock(m_mutex);
    if (m_resumed) {
        lock.unlock();
        logLine(QStringLiteral("Callback received but already resumed, ignoring"));
        return;
    }
    if (error) {
        logLine(QStringLiteral("Recognition error: %1").arg(error->description()));
        m_resumed = true;
        lock.unlock();
        m_resume(*error);
        return;
    }
    // With neither a result nor an error, the handler stays unresumed, so a later callback can
    // still resume it.
    if (!result) {
        logLine(QStringLiteral("No result and no error - unusual state"));
        return;
    }
    logLine(QStringLiteral("Got result, isFinal: %1, text length: %2")
                .arg(result->isFinal ? 1 : 0)
                .arg(characterCount(result->bestTranscription.formattedString)));
    if (!result->isFinal) {
        logLine(QStringLiteral("Partial result (not final), waiting..."));
        return;
    }
    QList<TranscriptionSegment> pieces = AppleSpeechRecognition::rawSegments(*result);
    logLine(QStringLiteral("Returning %1 segments").arg(pieces.size()));
    // The flag is set while the lock is still held, so a concurrent callback sees it and is
    // ignored.
    m_resumed = true;
    lock.unlock();
    m_resume(std::move(pieces));
}

QList<TranscriptionSegment> AppleSpeechRecognition::rawSegments(const SpeechRecognitionResult& result)
{
    const SpeechRecognitionOutput& best = result.bestTranscription;
    logLine(QStringLiteral("Processing %1 segments").arg(best.pieces.size()));
    QList<TranscriptionSegment> segments;
    for (const RecognizedWordPiece& piece : best.pieces)
        segments.append(makeSegment(piece.text, piece.timestamp, piece.timestamp + piece.duration, piece.confidence));
    if (segments.isEmpty() && !best.formattedString.isEmpty()) {
        logLine(QStringLiteral("No segments, creating single segment from full text"));
        segments.append(makeSegment(best.formattedString, 0, 0, 1.0));
    }
    return segments;
}

QList<TranscriptionSegment> AppleSpeechRecognition::combineSegmentsIntoSentences(const QList<TranscriptionSegment>& segments)
{
    if (segments.isEmpty())
        return segments;
    QList<TranscriptionSegment> sentences;
    QString joined;
    double sentenceStart = 0;
    double lastEnd = 0;
    bool newSentence = true;
    for (const TranscriptionSegment& piece : segments) {
        if (newSentence)
            sentenceStart = piece.startTime;
        if (!joined.isEmpty())
            joined += QLatin1Char(' ');
        joined += piece.text;
        lastEnd = piece.endTime;
        // Example: "Hello" (0–0.5), "world." (0.6–1.0) and "Next" (1.1–1.4) give "Hello world."
        // over 0–1.0 with the confidence of "world.", then "Next" over 1.1–1.4 with confidence
        // 1.0. The length test needs both the UTF-16 size and characterCount to exceed 100.
        const bool closes = joined.endsWith(QLatin1Char('.')) || joined.endsWith(QLatin1Char('!'))
            || joined.endsWith(QLatin1Char('?')) || joined.endsWith(QLatin1Char(',')) || (joined.size() > 100 && characterCount(joined) > 100);
        if (closes) {
            sentences.append(makeSegment(TextTrimming::trimSpacesAndTabs(joined), sentenceStart, lastEnd, piece.confidence));
            joined.clear();
            newSentence = true;
        } else {
            newSentence = false;
        }
    }
    if (!joined.isEmpty())
        sentences.append(makeSegment(TextTrimming::trimSpacesAndTabs(joined), sentenceStart, lastEnd, 1.0));
    return sentences;
}
