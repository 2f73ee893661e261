/*
 * Tests the static parts of TranscriptionComparisonTest: significant-word extraction, match rate,
 * the configuration matrix, preprocessing options and the recommendation. A final test runs the
 * application binary with its transcription-test flag on synthetic speech and checks its console
 * output and log file. That test is skipped when espeak-ng is missing.
 */
#include "evaluation/engines/TranscriptionComparisonTest.h"

#include "app/evaluation/EvaluationTestSupport.h"
#include "app/transcription/SpokenAudio.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace EvaluationTestSupport;
using Runner = TranscriptionComparisonTest;

namespace {

TranscriptionSegment segment(const char* text)
{
    TranscriptionSegment s;
    s.text = u(text);
    return s;
}

DialogueKeyword line(const char* dialogue)
{
    DialogueKeyword k;
    k.dialogue = u(dialogue);
    return k;
}

// An engine result with only a name and a match rate, which is all the recommendation reads.
Runner::EngineResult scored(const char* name, double rate)
{
    Runner::EngineResult r;
    r.engineName = u(name);
    r.matchRate = rate;
    return r;
}

}

TEST(TranscriptionComparisonTestTest, SignificantWordsAndMatchRate)
{
    // Words are lower-cased and punctuation is dropped; common short words such as "ich", "das"
    // and "nicht" are not significant.
    EXPECT_EQ(Runner::extractSignificantWords(u("Ich habe das Haus nicht gesehen.")), (QSet<QString> { "habe", "haus", "gesehen" }));
    EXPECT_TRUE(Runner::extractSignificantWords(u("Ja, ich bin da.")).isEmpty());
    // ß becomes "ss" and umlauts lose their dots before comparison.
    EXPECT_EQ(Runner::extractSignificantWords(u("Die Straße, über Äcker")), (QSet<QString> { "strasse", "uber", "acker" }));

    const QList<DialogueKeyword> lines = {
        line("Ich habe das Haus nicht gesehen."),      // 3 words, needs 1
        line("Ja, ich bin da."),                       // none: never matches
        line("Die Straße endet hier."),                // "strasse" is not in the transcript as written
        line("eins zwei drei vier fünf sechs"),        // 6 significant words, needs 3
    };
    // Line one matches through "haus" despite the case, and line four through "zwei", "drei" and
    // "vier", with the tab still separating words; that is two of four lines.
    const QList<TranscriptionSegment> transcript = { segment("Das HAUS brennt"), segment("straße strasse, zwei\tdrei vier") };
    const Runner::MatchRate rate = Runner::calculateMatchRate(transcript, lines);
    EXPECT_EQ(rate.total, 4);
    EXPECT_EQ(rate.matched, 2);
    EXPECT_DOUBLE_EQ(rate.rate, 0.5);
    // An empty line list gives a total of zero.
    EXPECT_EQ(Runner::calculateMatchRate(transcript, {}).total, 0);
}

TEST(TranscriptionComparisonTestTest, MatrixDescriptionsAndRecommendation)
{
    // The first flag adds the single AppleSpeech configuration and the second adds eighteen
    // Parakeet ones, 19 in all.
    const auto matrix = Runner::configurationMatrix(true, true);
    ASSERT_EQ(matrix.size(), 19);
    // Descriptions read engine, optional bracketed preprocessing, granularity, then "+Diar" when
    // diarisation is on.
    EXPECT_EQ(matrix[0].description(), u("AppleSpeech Sent"));
    EXPECT_EQ(matrix[4].description(), u("Parakeet Word +Diar"));
    EXPECT_EQ(matrix[6].description(), u("Parakeet [VoiceIso(40%)] Sent +Diar"));
    EXPECT_EQ(matrix[16].description(), u("Parakeet [VoiceIso(80%)] Word +Diar"));
    EXPECT_EQ(matrix[18].description(), u("Parakeet [VoiceIso(60%)+Norm] Sent"));
    EXPECT_EQ(Runner::configurationMatrix(false, true).size(), 18);
    EXPECT_EQ(Runner::configurationMatrix(true, false).size(), 1);
    EXPECT_TRUE(Runner::configurationMatrix(false, false).isEmpty());
    // Preprocessing options come in a fixed order, with Raw first.
    QStringList options;
    for (const auto& option : Runner::preprocessingOptions())
        options << option.description();
    EXPECT_EQ(options, (QStringList { "Raw", "VoiceIso(40%)", "VoiceIso(60%)", "VoiceIso(80%)", "Norm", "VoiceIso(60%)+Norm",
                                      "VoiceIso(80%)+Norm" }));

    const QString minimal = u("Audio preprocessing has minimal impact on accuracy");
    // A gain of 0.02 or less over Raw counts as minimal; 0.421 names a best configuration, with
    // the gain shown in percentage points.
    EXPECT_EQ(Runner::preprocessingRecommendation({ scored("P [Raw]", 0.4), scored("P [Norm]", 0.4) }), minimal);
    EXPECT_EQ(Runner::preprocessingRecommendation({ scored("P [Raw]", 0.4), scored("P [Norm]", 0.42) }), minimal);
    EXPECT_EQ(Runner::preprocessingRecommendation({ scored("P [Raw]", 0.4), scored("P [Norm]", 0.421) }), u("Best: P [Norm] (+2.1% vs Raw)"));
    // Without a Raw entry the baseline is zero, so 0.35 shows as +35.0%.
    EXPECT_EQ(Runner::preprocessingRecommendation({ scored("P [Norm]", 0.35) }), u("Best: P [Norm] (+35.0% vs Raw)"));
    EXPECT_EQ(Runner::preprocessingRecommendation({}), u("Could not determine best configuration"));
}

TEST(TranscriptionComparisonTestTest, FlagComparesTheEnginesPresentOnSpokenAudio)
{
    // espeak-ng is needed to synthesise the speech fixture.
    if (!SpokenAudio::espeakAvailable())
        GTEST_SKIP() << "espeak-ng is not installed";
    // The scene goes under this home's tmp folder, and the log is expected under its data folder.
    QTemporaryDir home;
    const QString temp = home.filePath(u("tmp"));
    const QString scene = temp + u("/QXR_Training/Scene15");
    QDir().mkpath(scene);
    // The temp folder gets owner-only permissions.
    QFile(temp).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Short speech keeps the eighteen passes quick.
    ASSERT_FALSE(SpokenAudio::speak(scene, u("Scene15.wav"), u("seven eight nine ten")).isEmpty());
    ASSERT_TRUE(QFile::copy(fixtureFolder() + u("/Scene15/Scene15.pdf"), scene + u("/Scene15.pdf")));

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u("KESTRUNE_HOME"), home.path());
    environment.insert(u("QT_QPA_PLATFORM"), u("offscreen"));
    process.setProcessEnvironment(environment);
    // KESTRUNE_HOME points the binary at the temporary home, and the offscreen platform lets it
    // run without a display.
    process.start(QStringLiteral(KESTRUNE_BINARY), { u("--run-transcription-test") });
    // Up to four minutes for all passes to finish.
    ASSERT_TRUE(process.waitForFinished(240000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(process.exitCode(), 0) << qPrintable(out);
    EXPECT_TRUE(out.contains(u("  COMPREHENSIVE TRANSCRIPTION ENGINE COMPARISON TEST\n")));
    // Neither Apple Speech Pro nor Parakeet is present here, so PocketSphinx runs Parakeet's
    // eighteen configurations.
    EXPECT_TRUE(out.contains(u("\u2717 Apple Speech Pro not available (requires macOS 26+)\n\u2717 Parakeet v3 model not loaded\n"
                               "\u2713 PocketSphinx (Built-in) stands in for Parakeet v3 (en-US)\n\nTotal test configurations: 18\n")))
        << qPrintable(out);
    EXPECT_TRUE(out.contains(u("[1/18] Testing: PocketSphinx Sent\n")));
    EXPECT_TRUE(out.contains(u("RESULTS RANKED BY MATCH RATE:\n")));
    // The ranked table lists rate, time and segment count, with PocketSphinx first.
    EXPECT_TRUE(QRegularExpression(u("\n 1\\. +\\d+\\.\\d% \\|  +\\d+\\.\\ds \\|  +\\d+ segs \\| PocketSphinx")).match(out).hasMatch()) << qPrintable(out);
    EXPECT_TRUE(out.contains(u("RECOMMENDATION: BEST: PocketSphinx")));
    EXPECT_TRUE(out.contains(u("Test PASSED\n\n=== Transcription Test Complete ===")));
    QFile log(home.path() + u("/data/Kestrune Pro/Logs/transcription_test_log.txt"));
    EXPECT_TRUE(log.exists());
}
