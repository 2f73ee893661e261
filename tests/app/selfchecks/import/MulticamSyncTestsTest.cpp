/*
 * Runs the binary's multicam self-check in a fresh home folder and checks that it exits 0, prints
 * its heading, prints no failure cross and ends with the all-passed line.
 */
#include "selfchecks/import/MulticamSyncTests.h"

#include "../../../ProgramRun.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(MulticamSyncTestsTest, EverySectionPassesAndTheSummaryClosesTheReport)
{
    QTemporaryDir home;
    const ProgramRun run = runProgramIn(home.path(), {QStringLiteral("--run-multicam-test")});
    EXPECT_EQ(run.status, 0) << run.output.toStdString();
    const QStringList lines = run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.contains(QStringLiteral("=== Multicam Angle-Sync Tests ===")));
    // The summary must be the last non-empty line, so nothing may print after it.
    EXPECT_EQ(lines.last(), QStringLiteral("=== ALL TESTS PASSED ==="));
    EXPECT_FALSE(run.output.contains(QStringLiteral("✗")));
    // The inheritance harness runs inside the conform section, before the viewed mc-clip tests.
    const qsizetype inheritance = run.output.indexOf(QStringLiteral("=== KeywordExporter inheritance tests ==="));
    EXPECT_GT(inheritance, run.output.indexOf(QStringLiteral("Test 16c:")));
    EXPECT_LT(inheritance, run.output.indexOf(QStringLiteral("Test 12:")));
}
