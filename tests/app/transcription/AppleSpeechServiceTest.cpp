// The built-in recogniser engine: sentence joining, callback handling, the locale table, errors,
// the temporary file of byte requests and one real recognition.
#include "core/AppPaths.h"
#include "transcription/AppleSpeechRecognition.h"
#include "transcription/AppleSpeechService.h"
#include "media/AudioReader.h"
#include "core/TaskWaiter.h"

#include "app/transcription/SpokenAudio.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds a recogniser piece with only text, times and confidence set; every other field keeps its
// default.
TranscriptionSegment piece(const QString& text, double start, double end, double confidence)
{
    TranscriptionSegment segment;
    segment.text = text;
    segment.startTime = start;
    segment.endTime = end;
    segment.confidence = confidence;
    return segment;
}

// Lists files in the app's private temp folder whose names start with prefix. The tests use it to
// catch the temporary file of a request.
QStringList tempFilesNamed(const QString& prefix)
{
    return QDir(AppPaths::privateTempFolder()).entryList({ prefix + QStringLiteral("*") }, QDir::Files);
}

// Makes a final result with one piece per word. Each piece lasts half a second, laid end to end at
// confidence 0.7, and the formatted text is the words joined by spaces. With two words, the second
// spans 0.5 to 1.0.
SpeechRecognitionResult finalResult(const QStringList& words)
{
    SpeechRecognitionResult result;
    result.isFinal = true;
    double t = 0;
    for (const QString& word : words) {
        result.bestTranscription.pieces.append({ word, t, 0.5, 0.7 });
        t += 0.5;
    }
    result.bestTranscription.formattedString = words.join(QLatin1Char(' '));
    return result;
}

}

// MARK: - Sentence joining

TEST(AppleSpeechServiceTest, SentenceJoining)
{
    // Expected segment fields, leaving out the id, speaker and words.
    struct Expected {
        QString text;
        double start;
        double end;
        double confidence;
    };
    struct Case {
        const char* name;
        QList<TranscriptionSegment> pieces;
        QList<Expected> segments;
    };
    // Ten-letter words: after nine the text has 98 characters, the tenth brings it to 109.
    QList<TranscriptionSegment> tenLetterWords;
    QStringList firstTen;
    for (int i = 0; i < 12; ++i) {
        // Word i is abcdefghi plus the i-th letter counted from a, lasting from i to i+1 with
        // confidence 0.1 × (i mod 10). The tenth word therefore carries 0.9, and the eleventh and
        // twelfth end in k and l.
        tenLetterWords.append(piece(QStringLiteral("abcdefghi") + QChar(u'a' + i), i, i + 1, 0.1 * (i % 10)));
        if (i < 10)
            firstTen.append(tenLetterWords.last().text);
    }
    const QString hundred(100, QLatin1Char('x'));
    // Rules these cases show: a piece ending in a comma, full stop, exclamation or question mark
    // closes a segment, which takes that closing piece's confidence. Leftover pieces form a final
    // segment with confidence 1.0, and a bare punctuation piece is joined with a space. A run
    // without marks closes on the piece that takes its text past 100 characters, and that piece is
    // included.
    const Case cases[] = {
        { "a comma and a full stop each close a segment with their confidence",
          { piece(QStringLiteral("Hello"), 0.0, 0.4, 0.9), piece(QStringLiteral("there,"), 0.5, 0.9, 0.6),
            piece(QStringLiteral("good"), 1.2, 1.5, 0.8), piece(QStringLiteral("morning."), 1.6, 2.1, 0.7) },
          { { QStringLiteral("Hello there,"), 0.0, 0.9, 0.6 }, { QStringLiteral("good morning."), 1.2, 2.1, 0.7 } } },
        { "leftover pieces form a last segment with full confidence",
          { piece(QStringLiteral("Stop!"), 0, 1, 0.4), piece(QStringLiteral("why"), 2, 3, 0.2),
            piece(QStringLiteral("not"), 3, 4, 0.3) },
          { { QStringLiteral("Stop!"), 0, 1, 0.4 }, { QStringLiteral("why not"), 2, 4, 1.0 } } },
        { "no pieces, no segments", {}, {} },
        { "a lone mark gets a space and a question mark closes",
          { piece(QStringLiteral("really"), 0, 1, 0.5), piece(QStringLiteral("."), 1, 1.1, 0.4),
            piece(QStringLiteral("You?"), 2, 3, 0.3) },
          { { QStringLiteral("really ."), 0, 1.1, 0.4 }, { QStringLiteral("You?"), 2, 3, 0.3 } } },
        { "a run without marks is cut at the hundred and first character",
          tenLetterWords,
          { { firstTen.join(QLatin1Char(' ')), 0, 10, 0.9 }, { QStringLiteral("abcdefghik abcdefghil"), 10, 12, 1.0 } } },
        { "exactly 100 characters do not close a segment",
          { piece(hundred, 0, 1, 0.5) },
          { { hundred, 0, 1, 1.0 } } },
    };
    // Guards the arithmetic that the cut-off case depends on.
    ASSERT_EQ(firstTen.join(QLatin1Char(' ')).size(), 109);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A segment runs from its first piece's start to its closing piece's end, for example 1.2
        // to 2.1 for good morning.
        const auto segments = AppleSpeechRecognition::combineSegmentsIntoSentences(c.pieces);
        ASSERT_EQ(segments.size(), c.segments.size());
        for (qsizetype i = 0; i < segments.size(); ++i) {
            EXPECT_EQ(segments[i].text, c.segments[i].text);
            EXPECT_DOUBLE_EQ(segments[i].startTime, c.segments[i].start);
            EXPECT_DOUBLE_EQ(segments[i].endTime, c.segments[i].end);
            EXPECT_DOUBLE_EQ(segments[i].confidence, c.segments[i].confidence);
            // Joining never assigns speakers or word lists.
            EXPECT_FALSE(segments[i].speakerId.has_value());
            EXPECT_FALSE(segments[i].words.has_value());
        }
    }
}

// MARK: - Raw pieces and callbacks

TEST(AppleSpeechServiceTest, RawPiecesBecomeOneSegmentEach)
{
    // Unlike sentence joining, each piece becomes its own segment with its own times and
    // confidence. The second word starts at 0.5 and ends at 1.0.
    const auto segments = AppleSpeechRecognition::rawSegments(finalResult({ QStringLiteral("a"), QStringLiteral("b") }));
    ASSERT_EQ(segments.size(), 2);
    EXPECT_EQ(segments[1].text, QStringLiteral("b"));
    EXPECT_DOUBLE_EQ(segments[1].startTime, 0.5);
    EXPECT_DOUBLE_EQ(segments[1].endTime, 1.0);
    EXPECT_DOUBLE_EQ(segments[1].confidence, 0.7);
    // Each segment gets its own id.
    EXPECT_NE(segments[0].id, segments[1].id);

    // With no pieces but some formatted text, the whole text becomes one segment at time zero with
    // full confidence.
    SpeechRecognitionResult textOnly;
    textOnly.isFinal = true;
    textOnly.bestTranscription.formattedString = QStringLiteral("whole text");
    const auto single = AppleSpeechRecognition::rawSegments(textOnly);
    ASSERT_EQ(single.size(), 1);
    EXPECT_EQ(single[0].text, QStringLiteral("whole text"));
    EXPECT_DOUBLE_EQ(single[0].endTime, 0);
    EXPECT_DOUBLE_EQ(single[0].confidence, 1.0);

    // A result with neither pieces nor text yields no segments at all, not one empty segment.
    SpeechRecognitionResult empty;
    empty.isFinal = true;
    EXPECT_TRUE(AppleSpeechRecognition::rawSegments(empty).isEmpty());
}

TEST(AppleSpeechServiceTest, OnlyTheFirstFinalResultOrErrorResumes)
{
    // finalAt is -1 when no callback in the sequence should resume.
    struct Case {
        const char* name;
        int finalAt;  // index of the first callback that resumes
        bool error;   // it resumes with an error
    };
    // Callback sequences: p = partial, n = neither, f = final, e = error.
    const QList<QPair<QString, Case>> sequences = {
        { QStringLiteral("pnf"), { "partial and empty callbacks wait", 2, false } },
        { QStringLiteral("ff"), { "a second final result is ignored", 0, false } },
        { QStringLiteral("pef"), { "an error wins over a later result", 1, true } },
        { QStringLiteral("fe"), { "an error after the result is ignored", 0, false } },
        { QStringLiteral("pp"), { "partial results never resume", -1, false } },
    };
    // Each sequence gets a new handler. Its resume closure counts calls and keeps the outcome, so
    // a second resume would show up as a count of 2.
    for (const auto& [sequence, expected] : sequences) {
        int resumeCount = 0;
        std::optional<RecognitionCallbackHandler::Outcome> outcome;
        RecognitionCallbackHandler handler([&](RecognitionCallbackHandler::Outcome result) {
            ++resumeCount;
            outcome = std::move(result);
        });
        for (int i = 0; i < sequence.size(); ++i) {
            const QChar kind = sequence.at(i);
            if (kind == QLatin1Char('p')) {
                SpeechRecognitionResult partial = finalResult({ QStringLiteral("x") });
                partial.isFinal = false;
                handler.handle(partial, std::nullopt);
            } else if (kind == QLatin1Char('n')) {
                handler.handle(std::nullopt, std::nullopt);
            } else if (kind == QLatin1Char('f')) {
                // The word and the error text carry the callback's index, which identifies the
                // callback that won.
                handler.handle(finalResult({ QStringLiteral("w%1").arg(i) }), std::nullopt);
            } else {
                // An error arriving with no result.
                handler.handle(std::nullopt, SpeechRecognizerError(QStringLiteral("boom %1").arg(i)));
            }
            // hasResumed must turn true exactly at finalAt and stay true afterwards; for -1 it
            // never turns true.
            EXPECT_EQ(handler.hasResumed(), expected.finalAt >= 0 && i >= expected.finalAt) << expected.name;
        }
        EXPECT_EQ(resumeCount, expected.finalAt >= 0 ? 1 : 0) << expected.name;
        if (expected.finalAt < 0)
            continue;
        ASSERT_TRUE(outcome) << expected.name;
        if (expected.error) {
            // The outcome holds either an error or the segments, and which one it holds shows
            // whether the error or a result won.
            const auto* error = std::get_if<SpeechRecognizerError>(&*outcome);
            ASSERT_NE(error, nullptr) << expected.name;
            EXPECT_EQ(error->description(), QStringLiteral("boom %1").arg(expected.finalAt));
        } else {
            const auto* pieces = std::get_if<QList<TranscriptionSegment>>(&*outcome);
            ASSERT_NE(pieces, nullptr) << expected.name;
            ASSERT_EQ(pieces->size(), 1);
            EXPECT_EQ(pieces->at(0).text, QStringLiteral("w%1").arg(expected.finalAt)) << expected.name;
        }
    }
}

// MARK: - Locale table and errors

TEST(AppleSpeechServiceTest, LocaleTableMapsThirtyOneCodes)
{
    // Each two-letter code maps to one fixed regional identifier.
    const QList<QPair<const char*, const char*>> table = {
        { "en", "en-US" }, { "de", "de-DE" }, { "fr", "fr-FR" }, { "es", "es-ES" }, { "it", "it-IT" },
        { "pt", "pt-BR" }, { "nl", "nl-NL" }, { "pl", "pl-PL" }, { "ru", "ru-RU" }, { "uk", "uk-UA" },
        { "cs", "cs-CZ" }, { "sk", "sk-SK" }, { "hu", "hu-HU" }, { "ro", "ro-RO" }, { "bg", "bg-BG" },
        { "hr", "hr-HR" }, { "sr", "sr-RS" }, { "sl", "sl-SI" }, { "da", "da-DK" }, { "no", "nb-NO" },
        { "sv", "sv-SE" }, { "fi", "fi-FI" }, { "el", "el-GR" }, { "tr", "tr-TR" }, { "lt", "lt-LT" },
        { "ja", "ja-JP" }, { "ko", "ko-KR" }, { "zh", "zh-CN" }, { "ar", "ar-SA" }, { "he", "he-IL" },
        { "hi", "hi-IN" },
    };
    ASSERT_EQ(table.size(), 31);
    for (const auto& [code, locale] : table)
        EXPECT_EQ(AppleSpeechService::localeIdentifier(QString::fromLatin1(code)), QString::fromLatin1(locale)) << code;
    // Anything outside the table passes through as given. Matching is case-sensitive, so EN stays
    // EN, and identifiers that are already regional or unlisted, such as nb, are left as they are.
    for (const char* unchanged : { "EN", "xx", "", "en-US", "nb" })
        EXPECT_EQ(AppleSpeechService::localeIdentifier(QString::fromLatin1(unchanged)), QString::fromLatin1(unchanged));
}

TEST(AppleSpeechServiceTest, ErrorDescriptions)
{
    EXPECT_EQ(AppleSpeechError::localeNotSupported(QStringLiteral("de-DE")).errorDescription(),
              QStringLiteral("Language 'de-DE' is not supported for speech recognition on this device."));
    EXPECT_EQ(AppleSpeechError::fileWriteError(QStringLiteral("disk full")).errorDescription(),
              QStringLiteral("Failed to write temporary audio file: disk full"));
    EXPECT_EQ(AppleSpeechError::notAuthorized().errorDescription(),
              QStringLiteral("Speech recognition not authorized. Please enable in System Preferences > Security & "
                             "Privacy > Privacy > Speech Recognition."));
    EXPECT_EQ(AppleSpeechError::recognizerNotAvailable().errorDescription(),
              QStringLiteral("Speech recognizer is not available. Please check your internet connection or try again later."));
    // what() returns the UTF-8 form of the same description.
    EXPECT_STREQ(AppleSpeechError::notAuthorized().what(),
                 AppleSpeechError::notAuthorized().errorDescription().toUtf8().constData());
}

TEST(AppleSpeechServiceTest, OtherLocalesFailBeforeAnyStateChanges)
{
    // Uses the shared instance, so state from earlier tests carries over. That is why progress is
    // compared with its own value from just before each attempt.
    AppleSpeechService& service = AppleSpeechService::shared();
    // The test expects authorization to be granted already, and the request to confirm it.
    EXPECT_TRUE(service.isAuthorized());
    EXPECT_TRUE(TaskWaiter::wait(service.requestAuthorization()));
    // Each of these locales, including the empty one, must be refused as unsupported before the
    // missing file matters. There must be no progress call and no change to progress or the busy
    // flag.
    for (const char* locale : { "de-DE", "en-GB", "fr-FR", "" }) {
        const double progressBefore = service.progress();
        int progressCalls = 0;
        try {
            TaskWaiter::wait(service.transcribe(QUrl::fromLocalFile(QStringLiteral("/nonexistent.wav")),
                                                QString::fromLatin1(locale), [&](double) { ++progressCalls; }));
            ADD_FAILURE() << "no error for " << locale;
        } catch (const AppleSpeechError& e) {
            EXPECT_EQ(e.kind(), AppleSpeechError::Kind::localeNotSupported);
            // The message repeats the requested identifier, which is empty in the last case.
            EXPECT_EQ(e.errorDescription(), QStringLiteral("Language '%1' is not supported for speech recognition on "
                                                           "this device.").arg(QString::fromLatin1(locale)));
        }
        EXPECT_EQ(progressCalls, 0);
        EXPECT_FALSE(service.isTranscribing());
        EXPECT_EQ(service.progress(), progressBefore);
    }
}

// MARK: - Byte requests

TEST(AppleSpeechServiceTest, TemporaryFileGetsWavExtensionAndIsRemovedAfterFailure)
{
    AppleSpeechService& service = AppleSpeechService::shared();
    // The first progress callback records the matching temp files, at a moment when the request's
    // file exists.
    QStringList seenDuringRequest;
    QList<double> progress;
    try {
        // Bytes that are not audio, under a name without an extension.
        TaskWaiter::wait(service.transcribeFromData(QByteArray("not audio at all"), QStringLiteral("take"),
                                                    QStringLiteral("en-US"), [&](double value) {
                                                        progress.append(value);
                                                        if (seenDuringRequest.isEmpty())
                                                            seenDuringRequest = tempFilesNamed(QStringLiteral("AppleSpeech_"));
                                                    }));
        ADD_FAILURE() << "unreadable audio was recognised";
    } catch (const SpeechRecognizerError& e) {
        EXPECT_FALSE(e.description().isEmpty());
    }
    ASSERT_EQ(seenDuringRequest.size(), 1);
    const QString name = seenDuringRequest.first();
    EXPECT_TRUE(name.endsWith(QStringLiteral(".wav"))) << name.toStdString();
    // The name is a 12-character prefix, a UUID and .wav, so mid(12, size - 16) drops 12 + 4
    // characters and leaves only the UUID.
    const QString uuid = name.mid(12, name.size() - 16);
    // The UUID is written in upper case.
    EXPECT_EQ(uuid, uuid.toUpper());
    EXPECT_FALSE(QUuid::fromString(uuid).isNull()) << uuid.toStdString();
    // Only the 0.1 step is reported before the failure; the later steps of a successful run never
    // arrive.
    EXPECT_EQ(progress, QList<double>({ 0.1 }));
    EXPECT_TRUE(tempFilesNamed(QStringLiteral("AppleSpeech_")).isEmpty());
    EXPECT_FALSE(service.isTranscribing());
    // Even after a failure the service ends idle, with progress at 1.0.
    EXPECT_EQ(service.progress(), 1.0);

    // A refused locale also leaves no file behind.
    EXPECT_THROW(TaskWaiter::wait(service.transcribeFromData(QByteArray("x"), QStringLiteral("a.mp3"),
                                                             QStringLiteral("de-DE"))),
                 AppleSpeechError);
    EXPECT_TRUE(tempFilesNamed(QStringLiteral("AppleSpeech_")).isEmpty());
}

TEST(AppleSpeechServiceTest, RecognisesSpokenEnglishFromBytes)
{
    // Skips where spoken test audio cannot be generated.
    if (!SpokenAudio::espeakAvailable())
        GTEST_SKIP() << "espeak-ng is not installed";
    QTemporaryDir dir;
    // An empty path means the audio could not be generated.
    const QString wav = SpokenAudio::speak(dir.path(), QStringLiteral("sentence.wav"));
    ASSERT_FALSE(wav.isEmpty());
    AudioReader reader;
    ASSERT_TRUE(reader.open(wav));
    // The duration bounds the segment end times checked below.
    const double duration = reader.durationSeconds();
    QFile file(wav);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));

    AppleSpeechService& service = AppleSpeechService::shared();
    QList<double> progress;
    QStringList seenDuringRequest;
    const QList<TranscriptionSegment> segments = TaskWaiter::wait(service.transcribeFromData(
        file.readAll(), QStringLiteral("sentence.wav"), QStringLiteral("en-US"), [&](double value) {
            progress.append(value);
            if (seenDuringRequest.isEmpty())
                seenDuringRequest = tempFilesNamed(QStringLiteral("AppleSpeech_"));
        }));
    // A successful request reports three steps: 0.1, 0.8 and 1.0.
    EXPECT_EQ(progress, QList<double>({ 0.1, 0.8, 1.0 }));
    EXPECT_EQ(seenDuringRequest.size(), 1);
    EXPECT_TRUE(tempFilesNamed(QStringLiteral("AppleSpeech_")).isEmpty());
    EXPECT_FALSE(service.isTranscribing());
    EXPECT_EQ(service.progress(), 1.0);

    ASSERT_FALSE(segments.isEmpty());
    QStringList joined;
    double previousEnd = 0;
    // Segments must be non-empty, ordered, non-overlapping and within the audio, with 1e-9 of
    // slack for floating-point rounding.
    for (const TranscriptionSegment& segment : segments) {
        joined.append(segment.text);
        EXPECT_FALSE(segment.text.isEmpty());
        EXPECT_GE(segment.startTime, previousEnd - 1e-9);
        EXPECT_LE(segment.startTime, segment.endTime);
        EXPECT_LE(segment.endTime, duration + 1e-9);
        EXPECT_FALSE(segment.words.has_value());
        previousEnd = segment.endTime;
    }
    // The last segment has confidence 1.0, the value sentence joining gives to leftover pieces.
    EXPECT_DOUBLE_EQ(segments.last().confidence, 1.0);
    // Recognition need not be exact: the test passes when enough words are shared with the spoken
    // sentence.
    EXPECT_GE(SpokenAudio::sharedWordCount(joined.join(QLatin1Char(' '))), SpokenAudio::kMinimumSharedWords) << joined.join(QLatin1Char(' ')).toStdString();
}
