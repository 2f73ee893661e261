#pragma once
// The plain logic of the built-in recogniser engine (AppleSpeechService), kept apart from the
// recogniser so it can be exercised with synthetic results:
//   - RecognitionCallbackHandler: turns the recogniser's callbacks (result and/or error, possibly
//     several) into exactly one resumption of the waiting request;
//   - rawSegments: the word pieces of a final result as one segment each;
//   - combineSegmentsIntoSentences: joins pieces into sentence-like segments.
#include "speech/PocketSphinxRecognizer.h"
#include "model/TranscriptionSegment.h"

#include <QList>
#include <functional>
#include <mutex>
#include <optional>
#include <variant>

// One result delivered by the recogniser.
struct SpeechRecognitionResult {
    bool isFinal = false;
    SpeechRecognitionOutput bestTranscription;
};

class RecognitionCallbackHandler {
public:
    // The waiting request is resumed with the raw pieces or with the recogniser's error.
    using Outcome = std::variant<QList<TranscriptionSegment>, SpeechRecognizerError>;
    using Resume = std::function<void(Outcome)>;

    explicit RecognitionCallbackHandler(Resume resume);

    // One recogniser callback. The first error or the first final result resumes the request;
    // partial results, empty callbacks and everything after the resumption are only logged.
    void handle(const std::optional<SpeechRecognitionResult>& result, const std::optional<SpeechRecognizerError>& error);

    bool hasResumed() const;

private:
    mutable std::mutex m_mutex;
    bool m_resumed = false;
    Resume m_resume;
};

namespace AppleSpeechRecognition {

// One segment per piece (text, start, start + duration, confidence; no speaker, no words). With
// no pieces but a non-empty text: one segment of the whole text at 0...0 with confidence 1.0.
QList<TranscriptionSegment> rawSegments(const SpeechRecognitionResult& result);

// Joins pieces in order; a segment closes after a piece that leaves the joined text ending with
// ".", "!", "?" or "," or longer than 100 characters, taking that piece's confidence. The rest
// forms a last segment with confidence 1.0.
QList<TranscriptionSegment> combineSegmentsIntoSentences(const QList<TranscriptionSegment>& segments);

}
