// The interaction sections on gap numbering, ripple, split, paste undo, trims, the flush-cut sweep
// and pickup numbering, run on the real editor: every check holds and none is left NOT RUN.
#include "selfchecks/timeline/MiniTimelineInteractionTests.h"

#include <gtest/gtest.h>

namespace MT = MiniTimelineInteractionTests;

TEST(MiniTimelineInteractionSections, GapTrimAndPickupSectionsHoldOnTheEditor)
{
    testing::internal::CaptureStdout();
    const bool passed = MT::runSections(
        {&MT::runDragGapNumberingTests, &MT::runMagneticRippleTests, &MT::runDragGapEdgeCaseTests,
         &MT::runSplitGapNumberingTests, &MT::runPasteUndoCheckpointTests, &MT::runTrimShortcutAndSelectionTests,
         &MT::runFlushCutCounterCheckTests, &MT::runPickupRepeatTests, &MT::runAdjacentBlockNumberingTests},
        [] { return true; });
    const QStringList lines = QString::fromStdString(testing::internal::GetCapturedStdout()).split(QLatin1Char('\n'));
    EXPECT_TRUE(passed) << MT::failures().join(QLatin1Char('\n')).toStdString();

    // The headings come in run order, the second one of the split section after its groups.
    const QStringList headings {
        QStringLiteral("--- #552: a drag into a gap takes the line directly in FRONT of the next title ---"),
        QStringLiteral("--- #548: ⇧+Drag ripples the whole side of the timeline, one Undo takes it all back ---"),
        QStringLiteral("--- #580 probe: gap-drag numbering on the shapes #552's own tests never reach ---"),
        QStringLiteral("--- #596: ⌘B keeps BOTH halves on the identical line ---"),
        QStringLiteral("--- #596 regression guard: the gap machinery ⌘G and ⌘+drag share is untouched ---"),
        QStringLiteral("--- #600: delete → paste is TWO undo steps, and the empty timeline is one of them ---"),
        QStringLiteral("--- #598: ripple trim shortcuts + select-block-at-playhead ---"),
        QStringLiteral("--- #598 follow-up: the flush-cut resolver at the boundary ± 1 frame ---"),
        QStringLiteral("--- #611: ⌘G continues the run after a repeated line (pickup) ---"),
        QStringLiteral("--- #623 / #625: the number comes from the adjacent block, not from a global used-set ---"),
    };
    qsizetype previous = -1;
    for (const QString& heading : headings) {
        const qsizetype at = lines.indexOf(heading);
        EXPECT_GT(at, previous) << heading.toStdString();
        previous = at;
    }
    // Value-carrying labels print their values on a pass too.
    EXPECT_TRUE(lines.contains(QStringLiteral("  ✓ no frame makes a ripple trim resize two blocks (first: -1.0)")));
    EXPECT_TRUE(lines.contains(QStringLiteral("  ✓ a ⌘+drag behind 004 does not lay 003 down to its right (#625) [got 004]")));
    EXPECT_TRUE(lines.contains(QStringLiteral("  ✓ next title 010 → 009 is inserted (got Optional(\"009\"))")));
}
