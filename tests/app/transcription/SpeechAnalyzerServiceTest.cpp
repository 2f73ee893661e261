/*
 * Tests SpeechAnalyzerService in three parts: the pure functions that turn recognizer results into
 * segments, sentence by sentence or one per result; the locale table and BCP-47 helpers; and the
 * service itself. Without a backend the service reports itself unavailable and refuses work. With
 * the fake backend from TranscriptionFakes, whose shared script records downloads, contexts and
 * end calls and can inject errors, the tests check the progress values and that download and
 * transcription state is reset after each call. Counters in the script grow across the calls
 * within one test.
 */
#include "transcription/SpeechAnalyzerService.h"
#include "core/TaskWaiter.h"
#include "transcription/TranscriptionError.h"
#include "app/transcription/TranscriptionFakes.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using TranscriptionFakes::result;
using TranscriptionFakes::run;

namespace {

// Joins segment texts for comparison and for failure messages.
QStringList texts(const QList<TranscriptionSegment>& segments)
{
    QStringList out;
    for (const TranscriptionSegment& s : segments)
        out << s.text;
    return out;
}

SpeechTimeRange at(double start, double end)
{
    return SpeechTimeRange{start, end};
}

}

TEST(SpeechAnalyzerServiceTest, SegmentsFromResults)
{
    // Times left empty are not checked, for cases where only the text matters.
    struct Expected {
        QString text;
        std::optional<double> start; // unchecked when absent
        std::optional<double> end;
    };
    enum class Kind { sentences, dictation };
    struct Case {
        const char* name;
        Kind kind;
        QList<SpeechAnalyzerResult> results;
        QList<Expected> segments;
    };
    // Exactly at the length limit, so one more character triggers a cut.
    const QString run150(150, QLatin1Char('a'));
    // Across separate results the space that opens the next result is trimmed away; within one
    // result, runs are joined until a sentence mark and the segment takes the first run's start
    // and the last run's end.
    const Case cases[] = {
        { "sentences from separate results", Kind::sentences,
          { result(0, 2, { run(QStringLiteral("Hello there."), at(0.1, 1.9)) }),
            result(2, 4, { run(QStringLiteral(" Who are you?"), at(2.2, 3.8)) }) },
          { { QStringLiteral("Hello there."), {}, {} }, { QStringLiteral("Who are you?"), {}, {} } } },
        { "sentences from the runs of one result", Kind::sentences,
          { result(0, 4, { run(QStringLiteral("Hello "), at(0.1, 0.6)), run(QStringLiteral("there."), at(0.7, 1.9)),
                           run(QStringLiteral(" Who "), at(2.2, 2.5)), run(QStringLiteral("are you?"), at(2.6, 3.8)) }) },
          { { QStringLiteral("Hello there."), 0.1, 1.9 }, { QStringLiteral("Who are you?"), 2.2, 3.8 } } },
        { "an untimed first run takes the whole result and later runs move the end", Kind::sentences,
          { result(5, 9, { run(QStringLiteral("Come ")), run(QStringLiteral("here"), at(6.0, 6.5)), run(QStringLiteral("!")) }) },
          { { QStringLiteral("Come here!"), 5, 6.5 } } },
        // Exactly 150 characters does not cut; the next run that reaches 151 does; pending text at
        // the end, without a final mark, is a segment too.
        { "long text is cut above 150 characters", Kind::sentences,
          { result(0, 1, { run(run150, at(0, 1)) }),
            result(1, 2, { run(QStringLiteral("b"), at(1, 2)), run(QStringLiteral(" c"), at(2, 3)) }) },
          { { run150 + QStringLiteral("b"), {}, 2 }, { QStringLiteral("c"), {}, {} } } },
        { "ellipsis, semicolon, colon and comma do not end a segment", Kind::sentences,
          { result(0, 1, { run(QStringLiteral("Wait\u2026"), at(0, 1)) }), result(1, 2, { run(QStringLiteral(" so;"), at(1, 2)) }),
            result(2, 3, { run(QStringLiteral(" then:"), at(2, 3)) }), result(3, 4, { run(QStringLiteral(" yes,"), at(3, 4)) }),
            result(4, 5, { run(QStringLiteral(" go."), at(4, 5)) }) },
          { { QStringLiteral("Wait\u2026 so; then: yes, go."), 0, 5 } } },
        { "blank results give nothing", Kind::sentences, { result(0, 1, { run(QStringLiteral("  \n")) }) }, {} },
        { "dictation gives one segment per non-empty result", Kind::dictation,
          { result(0, 2, { run(QStringLiteral(" Hello "), at(0, 1)), run(QStringLiteral("Anna")) }),
            result(2, 3, { run(QStringLiteral("  ")) }), result(3, 5, { run(QStringLiteral("no stop here")) }) },
          { { QStringLiteral("Hello Anna"), {}, {} }, { QStringLiteral("no stop here"), 3, 5 } } },
    };
    // An untimed first run takes the result's start, 5 s, and only timed runs move the end, so the
    // untimed ! leaves it at 6.5 s. In dictation an untimed result takes the result's own times,
    // 3–5 s, and a whitespace-only result gives no segment.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<TranscriptionSegment> segments = c.kind == Kind::sentences
            ? SpeechAnalyzerService::assembleSegments(c.results)
            : SpeechAnalyzerService::dictationSegments(c.results);
        // The joined texts are printed so a wrong count shows what was produced.
        ASSERT_EQ(segments.size(), c.segments.size()) << texts(segments).join(QLatin1Char('|')).toStdString();
        for (qsizetype i = 0; i < segments.size(); ++i) {
            const Expected& expected = c.segments[i];
            EXPECT_EQ(segments[i].text, expected.text);
            if (expected.start) {
                EXPECT_DOUBLE_EQ(segments[i].startTime, *expected.start);
            }
            if (expected.end) {
                EXPECT_DOUBLE_EQ(segments[i].endTime, *expected.end);
            }
            // Sentence segments are expected to carry full confidence and no word timings or
            // speaker.
            if (c.kind == Kind::sentences) {
                EXPECT_DOUBLE_EQ(segments[i].confidence, 1.0);
                EXPECT_FALSE(segments[i].words.has_value());
                EXPECT_FALSE(segments[i].speakerId.has_value());
            }
        }
    }
}

TEST(SpeechAnalyzerServiceTest, LocaleTableAndBcp47Matching)
{
    // Some bare codes map to a fixed locale; codes not in the table come back unchanged, case
    // included, and an empty code stays empty.
    EXPECT_EQ(SpeechAnalyzerService::localeIdentifier(QStringLiteral("no")), QStringLiteral("nb-NO"));
    EXPECT_EQ(SpeechAnalyzerService::localeIdentifier(QStringLiteral("pt")), QStringLiteral("pt-BR"));
    EXPECT_EQ(SpeechAnalyzerService::localeIdentifier(QStringLiteral("yue")), QStringLiteral("yue"));
    EXPECT_EQ(SpeechAnalyzerService::localeIdentifier(QStringLiteral("DE")), QStringLiteral("DE"));
    EXPECT_EQ(SpeechAnalyzerService::localeIdentifier(QString()), QString());

    // Underscores become hyphens, the language is lowercased, the script capitalised and the
    // region uppercased.
    EXPECT_EQ(SpeechAnalyzerService::bcp47Identifier(QStringLiteral("zh_hans_cn")), QStringLiteral("zh-Hans-CN"));
    // Matching compares normalised identifiers, so en_US matches en-US but not en-GB, and an empty
    // list matches nothing.
    EXPECT_TRUE(SpeechAnalyzerService::containsLocale({QStringLiteral("en_US"), QStringLiteral("de_DE")}, QStringLiteral("de-DE")));
    EXPECT_FALSE(SpeechAnalyzerService::containsLocale({QStringLiteral("en_US")}, QStringLiteral("en-GB")));
    EXPECT_FALSE(SpeechAnalyzerService::containsLocale({}, QStringLiteral("en-US")));
}

TEST(SpeechAnalyzerServiceTest, UnavailableHereRefusesRequests)
{
    // The test expects the platform check to fail where it runs, so a service without a backend
    // gives a reason and refuses to transcribe.
    SpeechAnalyzerService service;
    EXPECT_FALSE(service.isAvailable());
    EXPECT_FALSE(SpeechAnalyzerService::platformAvailable());
    EXPECT_FALSE(SpeechAnalyzerService::unavailableReason().isEmpty());
    try {
        // The refusal is a modelNotLoaded error, not a file error, although the path does not
        // exist.
        TaskWaiter::wait(service.transcribe(QStringLiteral("/nonexistent.wav"), QStringLiteral("en-US"), {}));
        FAIL() << "expected modelNotLoaded";
    } catch (const TranscriptionError& error) {
        EXPECT_EQ(error.kind(), TranscriptionError::Kind::modelNotLoaded);
    }
    EXPECT_FALSE(service.isTranscribing());
    EXPECT_FALSE(TaskWaiter::wait(SpeechAnalyzerService::isLocaleSupported(QStringLiteral("en-US"))));
}

TEST(SpeechAnalyzerServiceTest, EnsureModelAvailableDownloadsOnlyWhatIsMissing)
{
    // The fake's script is shared with the test, which reads its counters and sets its errors.
    auto backend = std::make_shared<TranscriptionFakes::FakeAnalyzerBackend>();
    SpeechAnalyzerService service(backend);
    EXPECT_TRUE(service.isModelInstalled()); // one locale installed

    // Installed: no download, download state untouched.
    EXPECT_TRUE(TaskWaiter::wait(service.ensureModelAvailable(QStringLiteral("en-US"))));
    EXPECT_EQ(backend->script->downloads, 0);
    EXPECT_FALSE(service.isDownloading());
    EXPECT_DOUBLE_EQ(service.downloadProgress(), 0);

    // Supported but missing: downloaded with progress 0.1 and 1.0.
    QList<double> progress;
    // The underscore form de_DE is accepted; the fake's download reports 0.1 and then 1.0, and the
    // service keeps the last value.
    EXPECT_TRUE(TaskWaiter::wait(service.ensureModelAvailable(QStringLiteral("de_DE"), [&](double p) { progress << p; })));
    EXPECT_EQ(backend->script->downloads, 1);
    EXPECT_EQ(progress, QList<double>({0.1, 1.0}));
    EXPECT_FALSE(service.isDownloading());
    EXPECT_DOUBLE_EQ(service.downloadProgress(), 1.0);

    // Not supported: refused before any download.
    try {
        // An unsupported locale fails with localeNotSupported before any download, so the counter
        // stays at 1.
        TaskWaiter::wait(service.ensureModelAvailable(QStringLiteral("fr-FR")));
        FAIL() << "expected localeNotSupported";
    } catch (const SpeechAnalyzerError& error) {
        EXPECT_EQ(error.kind(), SpeechAnalyzerError::Kind::localeNotSupported);
        EXPECT_EQ(error.errorDescription(),
                  QStringLiteral("Language 'fr-FR' is not supported for SpeechAnalyzer transcription."));
    }
    EXPECT_EQ(backend->script->downloads, 1);

    // A failing download is passed on and the download state reset.
    backend->script->downloadError = QStringLiteral("asset server unreachable");
    // The backend's error reaches the caller with its own type; isDownloading is cleared and
    // progress reads 1.0.
    EXPECT_THROW(TaskWaiter::wait(service.ensureModelAvailable(QStringLiteral("de-DE"))), SpeechAnalyzerBackendError);
    EXPECT_FALSE(service.isDownloading());
    EXPECT_DOUBLE_EQ(service.downloadProgress(), 1.0);
}

TEST(SpeechAnalyzerServiceTest, TranscribeReportsProgressAndSetsContextOnlyWhenGiven)
{
    QTemporaryDir dir;
    const QString audio = dir.filePath(QStringLiteral("a.wav"));
    // Writes a WAV file with the fakes' helper so the service has real audio to read.
    TranscriptionFakes::toneWav(audio, 16000, 1, 1600);
    auto backend = std::make_shared<TranscriptionFakes::FakeAnalyzerBackend>();
    backend->script->transcriberResults = {result(0, 2, {run(QStringLiteral("Hi."), at(0, 1))})};
    SpeechAnalyzerService service(backend);

    QList<double> progress;
    const QList<TranscriptionSegment> segments =
        TaskWaiter::wait(service.transcribe(audio, QStringLiteral("en-US"), {}, [&](double p) { progress << p; }));
    EXPECT_EQ(texts(segments), QStringList({"Hi."}));
    EXPECT_EQ(progress, QList<double>({0.05, 0.1, 0.2, 0.7, 0.9, 1.0}));
    EXPECT_TRUE(backend->script->contexts.isEmpty());
    EXPECT_EQ(backend->script->finalized, 1);
    EXPECT_FALSE(service.isTranscribing());

    // No last sample: no finalising, 0.7 skipped, the analyser still ends.
    backend->script->lastSample.reset();
    progress.clear();
    // A non-empty hint list is recorded as one context.
    TaskWaiter::wait(service.transcribe(audio, QStringLiteral("en-US"), {QStringLiteral("Anna")}, [&](double p) { progress << p; }));
    EXPECT_EQ(progress, QList<double>({0.05, 0.1, 0.2, 0.9, 1.0}));
    EXPECT_EQ(backend->script->contexts, QList<QStringList>({{QStringLiteral("Anna")}}));
    // Of the two runs only this one, without a last sample, calls finish; the first finalised
    // instead.
    EXPECT_EQ(backend->script->finished, 1);

    // Dictation always sets a context, also for an empty list, and changes no state.
    backend->script->dictationResults = {result(0, 1, {run(QStringLiteral(" ok "))})};
    backend->script->lastSample = 1.0;
    progress.clear();
    const QList<TranscriptionSegment> dictated =
        TaskWaiter::wait(service.dictationTranscribe(audio, QStringLiteral("en-US"), {}, [&](double p) { progress << p; }));
    EXPECT_EQ(texts(dictated), QStringList({"ok"}));
    EXPECT_EQ(progress, QList<double>({0.7, 0.9}));
    EXPECT_EQ(backend->script->contexts.size(), 2);

    // A failed analysis ends the call with isTranscribing false and progress 1.0.
    backend->script->analyzeError = QStringLiteral("cannot read audio");
    // A failed analysis rethrows the backend error; errorMessage stays empty, so the error reaches
    // the caller only through the exception.
    EXPECT_THROW(TaskWaiter::wait(service.transcribe(audio, QStringLiteral("en-US"), {})), SpeechAnalyzerBackendError);
    EXPECT_FALSE(service.isTranscribing());
    EXPECT_DOUBLE_EQ(service.progress(), 1.0);
    EXPECT_FALSE(service.errorMessage().has_value());
}
