// The title, Discard and palette sections of the interaction self-check on the real editor: every
// check holds, and the sections print their headings in run order.
#include "selfchecks/timeline/MiniTimelineInteractionTests.h"

#include <gtest/gtest.h>

namespace MT = MiniTimelineInteractionTests;

TEST(MiniTimelineInteractionSections, TitleDiscardAndPaletteSectionsPass)
{
    // Stdout is captured before any section runs. Every heading and check mark the sections print
    // lands in one string, which is split into lines below.
    testing::internal::CaptureStdout();
    // The ten section functions are passed in the order their headings must appear. The second
    // callable passed here always reports true.
    const bool passed = MT::runSections(
        {MT::runTitleCopyPasteTests, MT::runCrossLaneSelectionTests, MT::runTitleClickSelectionTests,
         MT::runTitlePasteLengthTests, MT::runPastedTitleDeselectTests, MT::runZtConversionSceneTests,
         MT::runCrossPanelSelectionTests, MT::runCrewTalkSelectionTests, MT::runDiscardGapFillTests,
         MT::runKeywordPaletteSceneGroupingTests},
        [] { return true; });
    const QStringList lines = QString::fromStdString(testing::internal::GetCapturedStdout()).split(QLatin1Char('\n'));

    // On failure the collected failure messages are printed, one per line, so the failing checks
    // are named in the test output.
    EXPECT_TRUE(passed) << MT::failures().join(QLatin1Char('\n')).toStdString();
    QStringList headings;
    for (const QString& line : lines) {
        // A line with a cross mark counts as a failed check even when runSections returned true,
        // so both signals must agree.
        EXPECT_FALSE(line.contains(QStringLiteral("✗"))) << line.toStdString();
        // Only the part before the first colon is kept. For example, "--- #556 (1): text" is
        // compared as "--- #556 (1)", so the wording after the colon can change freely.
        if (line.startsWith(QStringLiteral("--- ")))
            headings.append(line.section(QLatin1Char(':'), 0, 0));
    }
    // Thirteen headings are expected from the ten section functions, and any change to their order
    // or number fails here.
    EXPECT_EQ(headings, (QStringList {
                            QStringLiteral("--- #466/#540"),
                            QStringLiteral("--- #556 (1)"),
                            QStringLiteral("--- #556 (2)"),
                            QStringLiteral("--- #556 (3)"),
                            QStringLiteral("--- #556 (4)"),
                            QStringLiteral("--- convertZusatztitelToKeyword"),
                            QStringLiteral("--- Day 3 item 3"),
                            QStringLiteral("--- Day 3 item 7a"),
                            QStringLiteral("--- Day 3 item 7b"),
                            QStringLiteral("--- #526"),
                            QStringLiteral("--- #519"),
                            QStringLiteral("--- #597"),
                            QStringLiteral("--- #535"),
                        }));
    // Exactly one summary line is expected, which rules out both a missing summary and a doubled
    // one.
    EXPECT_EQ(lines.filter(QStringLiteral("✅ ALL PASSED")).size(), 1);
}
