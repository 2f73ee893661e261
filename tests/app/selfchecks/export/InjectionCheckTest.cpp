/*
 * Runs the keyword and caption injection self-checks against the synthetic fixture folders, and
 * pins their summaries, a few of their parsing helpers, and how the app's --run-tests mode reports
 * a found or missing project root. The two checks are reached through their shared() instances and
 * called in-process. runTestsIn starts the built binary as a child process with the given home
 * folder and the offscreen platform, so the process-level cases see the real working-directory
 * lookup.
 */
#include "selfchecks/export/CaptionInjectionTest.h"
#include "selfchecks/export/KeywordInjectionTest.h"

#include "ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Fixture root used by the in-process checks and as the child process's working directory.
const QString kRoot = QStringLiteral(KESTRUNE_FIXTURES_DIR "/injection");

// Output comes back with stderr merged in. A run that outlives the 60-second wait is killed, and a
// crash or kill reports status -1 instead of an exit code.
ProgramRun runTestsIn(const QString& workingDirectory, const QString& home)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KESTRUNE_HOME"), home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingDirectory);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(KESTRUNE_BINARY), {QStringLiteral("--run-tests")});
    if (!process.waitForFinished(60000))
        process.kill();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, QString::fromUtf8(process.readAll())};
}
}   // namespace

TEST(InjectionChecks, PassOnTheSyntheticFolders)
{
    const KeywordInjectionTest::TestResult keywords = KeywordInjectionTest::shared().runTest(kRoot);
    EXPECT_TRUE(keywords.passed) << keywords.summary.toStdString();
    // Six of eight keywords verified is 75%, which this check still counts as passed.
    EXPECT_EQ(keywords.summary, QStringLiteral("Expected output verified: 6/8 keywords (75%) on 2 clips"));
    EXPECT_TRUE(keywords.details.contains(QStringLiteral("Input has 3 titles, 5 asset-clips")));

    const CaptionInjectionTest::TestResult captions = CaptionInjectionTest::shared().runTest(kRoot);
    EXPECT_TRUE(captions.passed) << captions.summary.toStdString();
    EXPECT_EQ(captions.summary, QStringLiteral("All 3 captions injected correctly"));
    EXPECT_EQ(captions.captionCountInput, 3);
}

TEST(InjectionChecks, HelpersFollowTheirRules)
{
    // Matches do not overlap: "aa" fits twice in "aaaa", not three times.
    EXPECT_EQ(KeywordInjectionTest::countPattern(QStringLiteral("aaaa"), QStringLiteral("aa")), 2);
    // 100/2400s is one frame of 1/24 s, which gives 24. A whole-second duration also yields 24,
    // and an empty caption input yields 25.
    EXPECT_DOUBLE_EQ(KeywordInjectionTest::detectFrameRate(QStringLiteral("frameDuration=\"100/2400s\"")), 24.0);
    EXPECT_DOUBLE_EQ(KeywordInjectionTest::detectFrameRate(QStringLiteral("frameDuration=\"1s\"")), 24.0);
    EXPECT_DOUBLE_EQ(CaptionInjectionTest::detectFrameRate(QString()), 25.0);
    // Three caption tags are given, but only two are counted.
    EXPECT_EQ(CaptionInjectionTest::countCaptionsInXML(
                  QStringLiteral("<caption lane=\"1\"/><caption lane=\"2\"/><caption name=\"x\" lane=\"1\">")), 2);
    // A zero numerator gives no usable rate: the check fails with an error, nothing divides by zero.
    EXPECT_THROW(KeywordInjectionTest::parseKeywordsFromXML(QStringLiteral("<fcpxml version=\"1.11\"/>"), 1.0 / 0.0),
                 std::runtime_error);
}

TEST(InjectionChecks, MissingFilesAndMissingRoot)
{
    QTemporaryDir dir;
    // Only the P6 input exists, with an empty Info.fcpxml, so the check stops at the first missing
    // expected-result bundle and reports one error line.
    QDir().mkpath(dir.filePath("old/Test Files/P6 in Event  Project with Titles and Browser Clips.fcpxmld"));
    QFile(dir.filePath("old/Test Files/P6 in Event  Project with Titles and Browser Clips.fcpxmld/Info.fcpxml")).open(QIODevice::WriteOnly);
    const KeywordInjectionTest::TestResult result = KeywordInjectionTest::shared().runTest(dir.path());
    EXPECT_FALSE(result.passed);
    EXPECT_EQ(result.summary, QStringLiteral("Test file not found: P& Result Keywords on Event browser Clips.fcpxmld/Info.fcpxml"));
    ASSERT_EQ(result.details.size(), 1);
    EXPECT_TRUE(result.details.front().startsWith(QStringLiteral("ERROR: Missing ")));

    // From the fixture root both checks pass; from another folder the root is not found.
    ProgramRun run = runTestsIn(kRoot, dir.filePath("home"));
    EXPECT_EQ(run.status, 0) << run.output.toStdString();
    EXPECT_EQ(run.output.count(QStringLiteral("Result: PASSED")), 2);
    QDir().mkpath(dir.filePath("elsewhere"));
    // From a folder holding neither old/Test Files nor old/Cap Test, the run exits 1 and names
    // both folders it looked for.
    run = runTestsIn(dir.filePath("elsewhere"), dir.filePath("home"));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.output.contains(QStringLiteral("ERROR: Could not find project root with test files\nLooking for folder: old/Test Files")));
    EXPECT_TRUE(run.output.contains(QStringLiteral("Looking for folder: old/Cap Test")));
}
