/*
 * Runs the transcript-cache force-refresh self-check in two ways. The first runs it as a separate
 * program whose home is a temporary folder, and checks that every case passes and no fixture
 * folder is left behind. The second runs it in process with KESTRUNE_HOME unset, set to the root,
 * or set to the real home directory, and checks that it refuses before doing any work.
 */
#include "selfchecks/transcription/TranscriptCacheForceRefreshTests.h"

#include "../../../ProgramRun.h"
#include "../../../ScopedEnv.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(TranscriptCacheForceRefreshTestsTest, RunsEveryCaseInAThrowawayHomeAndLeavesNoFixtures)
{
    QTemporaryDir home;
    // The program starts with the temporary folder as its home and a 120000 ms limit, so every
    // folder checked below is relative to that home.
    const ProgramRun run = runProgramIn(home.path(), {QStringLiteral("--run-cache-force-test")}, 120000);
    EXPECT_EQ(run.status, 0) << run.output.toStdString();
    // The exact count 43/43 means a case that is dropped or added also fails this test.
    EXPECT_TRUE(run.output.contains(QStringLiteral("=== 43/43 checks passed ==="))) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QStringLiteral("❌")));
    // The recordings, the extractor's files and the fixture session are gone.
    EXPECT_FALSE(QDir(home.filePath(QStringLiteral("tmp/QXR_TranscriptCacheTests"))).exists());
    EXPECT_FALSE(QDir(home.filePath(QStringLiteral("tmp/KestrunePro_Audio"))).exists());
    EXPECT_TRUE(QDir(home.filePath(QStringLiteral("data/Kestrune Pro/Sessions")))
                    .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                    .isEmpty());
}

// In process, so that no program start touches the folder named as home.
TEST(TranscriptCacheForceRefreshTestsTest, RefusesWithoutAThrowawayHomeAndDerivesNothing)
{
    const QByteArray realHome = QDir::homePath().toUtf8();
    // Three homes the check must refuse: none, the file-system root, and the user's real home
    // directory.
    for (const char* home : {static_cast<const char*>(nullptr), "/", realHome.constData()}) {
        ScopedEnv env("KESTRUNE_HOME", home);
        testing::internal::CaptureStdout();
        const bool passed = TranscriptCacheForceRefreshTests::run();
        const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
        EXPECT_FALSE(passed) << (home ? home : "unset");
        // The refusal must be the last thing printed, so nothing may run after it.
        EXPECT_TRUE(out.endsWith(
            QStringLiteral("  ❌ refusing to run: set KESTRUNE_HOME to a throwaway directory first —\n"
                           "     the transcript cache lives in Application Support and must not be written to for real.\n")))
            << out.toStdString();
        // No "cache root" line means the refusal happens before any cache path is worked out.
        EXPECT_FALSE(out.contains(QStringLiteral("cache root")));
    }
}
