/*
 * The first test fixes HarnessReport's exact output. check() prints "  ✓ " or "  ✗ FAILED: " with
 * its label, and section() prints an empty line and then its title. Failed labels are kept without
 * the prefix. The second test checks that TimelineDragEngineTests::runAll passes and follows that
 * layout, from its title down to the closing verdict.
 */
#include "selfchecks/HarnessReport.h"
#include "selfchecks/editor/TimelineDragEngineTests.h"

#include <gtest/gtest.h>

TEST(HarnessReport, PrintsEveryCheckAndKeepsFailedLabels)
{
    testing::internal::CaptureStdout();
    HarnessReport report(QStringLiteral("=== Title ==="));
    report.check(true, QStringLiteral("kept"));
    report.check(false, QStringLiteral("broken (got [1.0])"));
    report.section(QStringLiteral("Next"));
    const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
    EXPECT_EQ(out, QStringLiteral("=== Title ===\n  ✓ kept\n  ✗ FAILED: broken (got [1.0])\n\nNext\n"));
    // failures() holds only the failing labels, without the printed prefix.
    EXPECT_EQ(report.failures(), QStringList {QStringLiteral("broken (got [1.0])")});
    EXPECT_FALSE(report.passed());
}

TEST(TimelineDragEngineTests, ReportsEverySectionAndPasses)
{
    testing::internal::CaptureStdout();
    const bool passed = TimelineDragEngineTests::runAll();
    const QStringList lines = QString::fromStdString(testing::internal::GetCapturedStdout()).split('\n');
    EXPECT_TRUE(passed);
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("=== TimelineDragEngine pure-logic tests ==="));
    EXPECT_EQ(lines[1], QString());
    EXPECT_EQ(lines[2], QStringLiteral("Test 1: trim-from-snapshot (no compounding)"));
    // Each later test header, such as Test 2, must come after an empty line.
    const qsizetype test2 = lines.indexOf(QStringLiteral("Test 2: transit-restore"));
    ASSERT_GT(test2, 0);
    EXPECT_EQ(lines[test2 - 1], QString());
    EXPECT_TRUE(lines.contains(QStringLiteral("  · move RIGHT carries every following block")));
    EXPECT_TRUE(lines.contains(QStringLiteral("--- #612: a plain move carries the selection, rigidly ---")));
    // the summary closes the report: an empty line and the verdict
    EXPECT_EQ(lines.at(lines.size() - 2), QStringLiteral("=== ALL TESTS PASSED ==="));
    EXPECT_EQ(lines.at(lines.size() - 3), QString());
    // No failure mark may appear anywhere in the output.
    EXPECT_FALSE(lines.join('\n').contains(QStringLiteral("✗")));
}
