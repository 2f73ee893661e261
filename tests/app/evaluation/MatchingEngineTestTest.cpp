/*
 * Drives MatchingEngineTest end to end on the synthetic Scene15 fixture, seeded under a temporary
 * training root, and checks its log lines and result fields. Each test builds a fresh Harness,
 * seeds the scene, runs one path (default, per-clip with title keywords, detailed comparison,
 * audio sanity, forced alignment) and reads the log back line by line. Further tests cover the
 * folder guard below the training root, the embedding-pair dump switch and the content-keyed
 * transcript cache.
 */
#include "evaluation/MatchingEngineTest.h"

#include "app/evaluation/EvaluationTestSupport.h"
#include "core/AppPaths.h"
#include "evaluation/EvaluationLog.h"

#include <gtest/gtest.h>

using namespace EvaluationTestSupport;

namespace {

// Member order matters: dir is declared first so it exists before root, test and log are built
// from its paths; the log writes no stamps, so lines compare exactly.
struct Harness {
    QTemporaryDir dir;
    QString root = dir.filePath(u("training"));
    MatchingEngineTest test { root };
    EvaluationLog log { dir.filePath(u("e2e.txt")), EvaluationLog::Stamp::none };
};

// Options with only the test folder set; every other switch keeps its default.
EndToEndOptions options(const QString& folder)
{
    EndToEndOptions o;
    o.testFolder = folder;
    return o;
}

}

TEST(MatchingEngineTestTest, EndToEndRunOnTheSyntheticScene)
{
    Harness h;
    ASSERT_TRUE(seedScene(h.root));
    // The seeded scene has a cached transcript, so this run does not transcribe, as the cache log
    // line shows.
    const EndToEndResult result = h.test.runEndToEndTest(options(u("Scene15")), h.log);
    const QStringList lines = readLines(h.log.path());
    EXPECT_TRUE(lines.contains(u("  FCPXML: Info.fcpxml")));
    EXPECT_TRUE(lines.contains(u("  Found 7 human dialogue titles")));
    EXPECT_TRUE(lines.contains(u("  [cache] Transkript geladen (6 segments) — kein Re-Transcribe")));
    EXPECT_TRUE(lines.contains(u("  Filtered to 4 keywords (characters + scenes 15)")));
    // Five distinct editor lines, four of them in the screenplay and found by the matcher.
    EXPECT_DOUBLE_EQ(result.recall, 0.8);
    EXPECT_TRUE(lines.contains(u("Recall:                  80.0%  (4 / 5)")));
    EXPECT_EQ(result.humanTitleCount, 7);
    // The titles run at 25 fps; on one time base every instance sits on its title.
    EXPECT_DOUBLE_EQ(result.strictPrecision, 1.0);
    // Six title placements are matched and none missed; the seventh placement is the line with no
    // keyword.
    EXPECT_EQ(result.bipTP, 6);
    EXPECT_EQ(result.bipFN, 0);
    EXPECT_EQ(result.details.at(1), u("Transcription: 6 segments (cached)"));
    // The one editor line with no keyword is reported as missing.
    EXPECT_EQ(result.missingTitles, QStringList { u("Du hast mich angelogen.") });
}

TEST(MatchingEngineTestTest, PerClipAndTitleLinesPaths)
{
    Harness h;
    ASSERT_TRUE(seedScene(h.root));
    EndToEndOptions o = options(u("Scene15"));
    o.usePerClip = true;
    o.keywordsFromTitles = true;
    const EndToEndResult result = h.test.runEndToEndTest(o, h.log);
    const QStringList lines = readLines(h.log.path());
    // With keywords taken from titles, seven titles collapse to five unique keywords.
    EXPECT_TRUE(lines.contains(u("  [Option A] Keywords aus 7 Titeln abgeleitet → 5 unique keywords")));
    // The per-clip path splits the scene into two takes and starts the timecode at 86400 frames.
    EXPECT_TRUE(lines.contains(u("[PerClip] 2 sync-clips (takes), tcStart=86400 frames, 6 captions")));
    EXPECT_GT(result.bipTP, 0);
}

TEST(MatchingEngineTestTest, FolderFailures)
{
    Harness h;
    ASSERT_TRUE(seedScene(h.root));
    // A folder that does not exist fails with a single detail and an error line naming the
    // resolved path.
    const EndToEndResult missing = h.test.runEndToEndTest(options(u("nope")), h.log);
    EXPECT_EQ(missing.details, QStringList { u("Folder not found") });
    EXPECT_EQ(readLines(h.log.path()).last(), u("ERROR: Cannot read folder ") + h.root + u("/nope"));

    // The folder never leaves the training root; a leading slash stays below it.
    EXPECT_EQ(h.test.runEndToEndTest(options(u("../elsewhere")), h.log).details, QStringList { u("Folder not found") });
    EXPECT_EQ(h.test.resolveBelowRoot(u("/Scene15")), h.root + u("/Scene15"));
    // A path that goes down and then back out past the root resolves to nothing.
    EXPECT_FALSE(h.test.resolveBelowRoot(u("Scene15/../../x")).has_value());

    // A plain .fcpxml file is not a titles bundle.
    QDir().mkpath(h.root + u("/plain"));
    // The folder gets audio and script, but its titles only as a plain file, so the check reports
    // fcpxml=false.
    QFile::copy(fixtureFolder() + u("/Scene15/Scene15.fcpxmld/Info.fcpxml"), h.root + u("/plain/Scene.fcpxml"));
    QFile::copy(fixtureFolder() + u("/Scene15/Scene15.wav"), h.root + u("/plain/Scene.wav"));
    QFile::copy(fixtureFolder() + u("/Scene15/Scene15.pdf"), h.root + u("/plain/Scene.pdf"));
    const EndToEndResult plain = h.test.runEndToEndTest(options(u("plain")), h.log);
    EXPECT_EQ(plain.details, QStringList { u("Missing test files") });
    EXPECT_EQ(readLines(h.log.path()).last(), u("ERROR: Missing files. Found: fcpxml=false, audio=true, script=true"));
    EXPECT_TRUE(plain.isFailure());
}

TEST(MatchingEngineTestTest, TitlesThatDoNotParseEndTheRun)
{
    // A report over no titles would pass for an evaluation that compared nothing.
    Harness h;
    ASSERT_TRUE(seedScene(h.root));
    QFile titles(h.root + u("/Scene15/Scene15.fcpxmld/Info.fcpxml"));
    ASSERT_TRUE(titles.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Truncated XML, so the titles cannot be parsed.
    titles.write("<fcpxml version=\"1.10\"><library><event");
    titles.close();
    const EndToEndResult result = h.test.runEndToEndTest(options(u("Scene15")), h.log);
    EXPECT_TRUE(result.isFailure());
    EXPECT_EQ(result.details, QStringList { u("Titles parsing failed") });
    EXPECT_TRUE(readLines(h.log.path()).last().startsWith(u("  ERROR: Titles parsing failed: ")));

    // The detailed comparison reads the same titles and fails with the same error, without the
    // indent.
    EXPECT_FALSE(h.test.runDetailedComparison(TestConfiguration::builtInCase(), h.log));
    EXPECT_TRUE(readLines(h.log.path()).last().startsWith(u("ERROR: Titles parsing failed: ")));
}

TEST(MatchingEngineTestTest, DetailedComparison)
{
    Harness h;
    ASSERT_TRUE(seedScene(h.root));
    // The built-in case names the Scene15 folder.
    TestConfiguration config = TestConfiguration::builtInCase();
    EXPECT_EQ(config.folderName, u("Scene15"));
    ASSERT_TRUE(h.test.runDetailedComparison(config, h.log));
    const QStringList lines = readLines(h.log.path());
    EXPECT_TRUE(lines.contains(u("HUMAN UNIQUE DIALOGUES - SCENE 15 (5 unique lines, 7 placements)")));
    // Each unique line is listed with its number of placements.
    EXPECT_TRUE(lines.contains(u(" 1. [  2x] Wo warst du gestern Abend?")));
    EXPECT_TRUE(lines.contains(u("SCRIPT KEYWORDS FOR Scene 15 (4 keywords)")));
    EXPECT_TRUE(lines.contains(u(" 1. [S15] ANNA: Wo warst du gestern Abend?")));
    // Unmatched lines are marked with a cross and followed by an ellipsis.
    EXPECT_TRUE(lines.contains(u("  ✗ [1x] Du hast mich angelogen....")));
    EXPECT_TRUE(lines.contains(u("  Match rate: 80.0%")));

    // With no scene numbers and a missing folder, the comparison fails after logging the folder it
    // checked.
    config.sceneNumbers.clear();
    config.folderName = u("missing");
    EXPECT_FALSE(h.test.runDetailedComparison(config, h.log));
    EXPECT_EQ(readLines(h.log.path()).at(4), u("Checking folder: ") + h.root + u("/missing"));
}

#include "ScopedEnv.h"
#include "evaluation/EvaluationReport.h"

TEST(MatchingEngineTestTest, EmbeddingPairDumpFollowsTheSwitch)
{
    Harness h;
    ASSERT_TRUE(seedScene(h.root));
    // The dump path sits in the private temp folder and embeds the folder name; a slash becomes an
    // underscore and spaces stay.
    const QString path = EvaluationReport::dumpPathFor(u("Scene15"));
    EXPECT_TRUE(path.startsWith(AppPaths::privateTempFolder()));
    EXPECT_TRUE(EvaluationReport::dumpPathFor(u("Day 2/Scene 7")).endsWith(u("/qxr_emb_pairs_Day 2_Scene 7.tsv")));
    // Removing any earlier dump lets the existence check below tell whether this run wrote one.
    QFile::remove(path);
    {
        // The value "true" does not switch the dump on; only "1" does, as the next run shows.
        ScopedEnv off("QXR_DUMP_EMB_PAIRS", "true");
        h.test.runEndToEndTest(options(u("Scene15")), h.log);
        EXPECT_FALSE(QFile::exists(path));
    }
    ScopedEnv on("QXR_DUMP_EMB_PAIRS", "1");
    h.test.runEndToEndTest(options(u("Scene15")), h.log);
    const QStringList rows = readLines(path);
    // Each row is tab-separated: the kind first, then two texts.
    EXPECT_EQ(rows.size(), 6);
    EXPECT_EQ(rows.first(), u("TP\tWo warst du gestern Abend?\tWo warst du gestern Abend?"));
    EXPECT_TRUE(readLines(h.log.path()).contains(u("📊 EMB-DUMP: 6 Paare (TP+FN_matcher+FN_intake) → ") + path));
}

TEST(MatchingEngineTestTest, TranscriptCacheIsKeyedByContent)
{
    QTemporaryDir dir;
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(u(name)));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    };
    const QString a = write("a.wav", "AAAA");
    const QString b = write("b.wav", "BBBB");
    // The cache name is derived from the audio bytes, so files with different content get
    // different names, and a missing file gets none.
    const auto nameA = EvaluationTranscriptCache::fileName(a, u("speechAnalyzer"), false);
    ASSERT_TRUE(nameA.has_value());
    EXPECT_NE(nameA, EvaluationTranscriptCache::fileName(b, u("speechAnalyzer"), false));
    // Biased transcripts get their own suffix, which keeps them apart from plain ones.
    EXPECT_TRUE(EvaluationTranscriptCache::fileName(a, u("speechAnalyzer"), true)->endsWith(u("_speechAnalyzer_biased.json")));
    EXPECT_FALSE(EvaluationTranscriptCache::fileName(dir.filePath(u("none.wav")), u("speechAnalyzer"), false).has_value());
    // An empty segment list counts as no cache, as does malformed JSON.
    EXPECT_FALSE(EvaluationTranscriptCache::load(write("empty.json", "[]")).has_value());
    EXPECT_FALSE(EvaluationTranscriptCache::load(write("bad.json", "{")).has_value());
    TranscriptionSegment segment;
    segment.text = u("Hallo");
    const QString stored = dir.filePath(u("stored.json"));
    // Storing and then loading gives back the same segment.
    ASSERT_TRUE(EvaluationTranscriptCache::store(stored, { segment }));
    EXPECT_EQ(EvaluationTranscriptCache::load(stored), QList<TranscriptionSegment> { segment });
}

TEST(MatchingEngineTestTest, EarlyExitsKeepTheTitleCount)
{
    Harness h;
    ASSERT_TRUE(seedScene(h.root));
    // The forced aligner cannot start: the run ends with its error.
    {
        // Points the aligner at an interpreter that does not exist, so CTC cannot start.
        ScopedEnv python("QXR_CTC_PYTHON", h.dir.filePath(u("no-python/bin/python")).toUtf8());
        EndToEndOptions o = options(u("Scene15"));
        o.useCTCAlignment = true;
        const EndToEndResult ctc = h.test.runEndToEndTest(o, h.log);
        ASSERT_EQ(ctc.details.size(), 1);
        EXPECT_TRUE(ctc.details.first().startsWith(u("CTC failed: ")));
        // The title count is set before the failure, so early exits still report it.
        EXPECT_EQ(ctc.humanTitleCount, 7);
        EXPECT_TRUE(readLines(h.log.path()).last().startsWith(u("[CTC] ERROR: ")));
    }
    // Audio without a cached transcript goes to the recogniser, which has no German here.
    QFile audio(h.root + u("/Scene15/Scene15.wav"));
    // Appending zero bytes changes the audio content, so its cache name no longer finds the seeded
    // transcript.
    ASSERT_TRUE(audio.open(QIODevice::Append));
    audio.write(QByteArray(3200, '\0'));
    audio.close();
    const EndToEndResult fresh = h.test.runEndToEndTest(options(u("Scene15")), h.log);
    EXPECT_EQ(fresh.details, QStringList { u("Transcription failed") });
    EXPECT_EQ(fresh.humanTitleCount, 7);
    EXPECT_EQ(fresh.recall, 0.0);
}

TEST(MatchingEngineTestTest, AudioCheckLogsItsLine)
{
    Harness h;
    ASSERT_TRUE(seedScene(h.root));
    EndToEndOptions o = options(u("Scene15"));
    o.useAudioSanity = true;
    const EndToEndResult result = h.test.runEndToEndTest(o, h.log);
    // One second of audio: no instance range lies inside it.
    EXPECT_TRUE(readLines(h.log.path()).contains(u("[Audio-Sanity] 0 keywords with ≥2 fingerprints")));
    // The result details carry the same count.
    EXPECT_TRUE(result.details.contains(u("Audio-Sanity logged for 0 keywords")));
}
