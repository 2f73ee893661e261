#include "evaluation/MatchingEngineTest.h"

#include "app/evaluation/EvaluationTestSupport.h"
#include "evaluation/EvaluationLog.h"

#include <gtest/gtest.h>

using namespace EvaluationTestSupport;

namespace {

struct Harness {
    QTemporaryDir dir;
    QString root = dir.filePath(u("training"));
    MatchingEngineTest test { root };
    EvaluationLog log { dir.filePath(u("e2e.txt")), EvaluationLog::Stamp::none };
};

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
    const EndToEndResult result = h.test.runEndToEndTest(options(u("Scene15")), h.log);
    const QStringList lines = readLines(h.log.path());
    EXPECT_TRUE(lines.contains(u("  Found 7 human dialogue titles")));
    EXPECT_TRUE(lines.contains(u("  [cache] Transkript geladen (6 segments) — kein Re-Transcribe")));
    EXPECT_TRUE(lines.contains(u("  Filtered to 4 keywords (characters + scenes 15)")));
    // Five distinct editor lines, four of them in the screenplay and found by the matcher.
    EXPECT_DOUBLE_EQ(result.recall, 0.8);
    EXPECT_TRUE(lines.contains(u("Recall:                  80.0%  (4 / 5)")));
    EXPECT_EQ(result.humanTitleCount, 7);
    // The titles run at 25 fps; on one time base every instance sits on its title.
    EXPECT_DOUBLE_EQ(result.strictPrecision, 1.0);
    EXPECT_EQ(result.bipTP, 6);
    EXPECT_EQ(result.bipFN, 0);
    EXPECT_EQ(result.details.at(1), u("Transcription: 6 segments (cached)"));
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
    EXPECT_TRUE(lines.contains(u("  [Option A] Keywords aus 7 Titeln abgeleitet → 5 unique keywords")));
    EXPECT_TRUE(lines.contains(u("[PerClip] 2 sync-clips (takes), tcStart=86400 frames, 6 captions")));
    EXPECT_GT(result.bipTP, 0);
}

TEST(MatchingEngineTestTest, FolderFailures)
{
    Harness h;
    ASSERT_TRUE(seedScene(h.root));
    const EndToEndResult missing = h.test.runEndToEndTest(options(u("nope")), h.log);
    EXPECT_EQ(missing.details, QStringList { u("Folder not found") });
    EXPECT_EQ(readLines(h.log.path()).last(), u("ERROR: Cannot read folder ") + h.root + u("/nope"));

    // The folder never leaves the training root; a leading slash stays below it.
    EXPECT_EQ(h.test.runEndToEndTest(options(u("../elsewhere")), h.log).details, QStringList { u("Folder not found") });
    EXPECT_EQ(h.test.resolveBelowRoot(u("/Scene15")), h.root + u("/Scene15"));
    EXPECT_FALSE(h.test.resolveBelowRoot(u("Scene15/../../x")).has_value());

    // A plain .fcpxml file is not a titles bundle.
    QDir().mkpath(h.root + u("/plain"));
    QFile::copy(fixtureFolder() + u("/Scene15/Scene15.fcpxmld/Info.fcpxml"), h.root + u("/plain/Scene.fcpxml"));
    QFile::copy(fixtureFolder() + u("/Scene15/Scene15.wav"), h.root + u("/plain/Scene.wav"));
    QFile::copy(fixtureFolder() + u("/Scene15/Scene15.pdf"), h.root + u("/plain/Scene.pdf"));
    const EndToEndResult plain = h.test.runEndToEndTest(options(u("plain")), h.log);
    EXPECT_EQ(plain.details, QStringList { u("Missing test files") });
    EXPECT_EQ(readLines(h.log.path()).last(), u("ERROR: Missing files. Found: fcpxml=false, audio=true, script=true"));
    EXPECT_TRUE(plain.isFailure());
}

TEST(MatchingEngineTestTest, DetailedComparison)
{
    Harness h;
    ASSERT_TRUE(seedScene(h.root));
    TestConfiguration config = TestConfiguration::builtInCase();
    EXPECT_EQ(config.folderName, u("Scene15"));
    ASSERT_TRUE(h.test.runDetailedComparison(config, h.log));
    const QStringList lines = readLines(h.log.path());
    EXPECT_TRUE(lines.contains(u("HUMAN UNIQUE DIALOGUES - SCENE 15 (5 unique lines, 7 placements)")));
    EXPECT_TRUE(lines.contains(u(" 1. [  2x] Wo warst du gestern Abend?")));
    EXPECT_TRUE(lines.contains(u("SCRIPT KEYWORDS FOR Scene 15 (4 keywords)")));
    EXPECT_TRUE(lines.contains(u(" 1. [S15] ANNA: Wo warst du gestern Abend?")));
    EXPECT_TRUE(lines.contains(u("  ✗ [1x] Du hast mich angelogen....")));
    EXPECT_TRUE(lines.contains(u("  Match rate: 80.0%")));

    config.sceneNumbers.clear();
    config.folderName = u("missing");
    EXPECT_FALSE(h.test.runDetailedComparison(config, h.log));
    EXPECT_EQ(readLines(h.log.path()).at(4), u("Checking folder: ") + h.root + u("/missing"));
}
