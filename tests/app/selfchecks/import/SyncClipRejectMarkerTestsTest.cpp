/*
 * Runs the sync-clip reject-marker self-checks on their standard fixtures and on deliberately
 * broken ones. Stdout is captured to check that a fixture yielding no sync-clip is reported as NOT
 * RUN and counted as a failure.
 */
#include "selfchecks/import/SyncClipRejectMarkerTests.h"

#include <gtest/gtest.h>

namespace {

std::pair<bool, QString> captured(const SyncClipRejectMarkerTests::Fixtures& fixtures)
{
    testing::internal::CaptureStdout();
    const bool ok = SyncClipRejectMarkerTests::runAll(fixtures);
    return {ok, QString::fromStdString(testing::internal::GetCapturedStdout())};
}

}

TEST(SyncClipRejectMarkerTestsTest, FixturesThatGiveNoClipAreNotRunAndFail)
{
    const auto [ok, out] = captured(SyncClipRejectMarkerTests::Fixtures::standard());
    EXPECT_TRUE(ok) << qPrintable(out);
    EXPECT_FALSE(out.contains(QStringLiteral("NOT RUN")));

    // One fixture that does not parse, one that holds no sync-clip: zero checks are no pass.
    SyncClipRejectMarkerTests::Fixtures broken = SyncClipRejectMarkerTests::Fixtures::standard();
    // An unclosed library element, so this fixture no longer parses.
    broken.outerReject = QStringLiteral("<fcpxml version=\"1.11\"><library>");
    // Turning every sync-clip into a ref-clip leaves a document that parses but holds no
    // sync-clip.
    broken.sampleClip.replace(QStringLiteral("sync-clip"), QStringLiteral("ref-clip"));
    const auto [brokenOk, brokenOut] = captured(broken);
    EXPECT_FALSE(brokenOk);
    EXPECT_TRUE(brokenOut.contains(QStringLiteral("  ✗ NOT RUN: Test 1: the fixture gives no sync-clip\n"))) << qPrintable(brokenOut);
    EXPECT_TRUE(brokenOut.contains(QStringLiteral("  ✗ NOT RUN: Test 3: the fixture gives no sync-clip\n"))) << qPrintable(brokenOut);
    EXPECT_TRUE(brokenOut.contains(QStringLiteral("=== 2 FAILURE(S): "))) << qPrintable(brokenOut);
}
