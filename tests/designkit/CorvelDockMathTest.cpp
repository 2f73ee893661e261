/*
 * Checks the dock's layout arithmetic with literal inputs: clamped column width, splitting a
 * column's height among panels by share with per-panel minimums, rewriting shares after a divider
 * drag, and the slot a dragged row lands in.
 */
#include "CorvelDockMath.h"

#include <gtest/gtest.h>

using namespace corvel;
using namespace corvel::CorvelDockMath;

TEST(CorvelDockMathTest, ColumnWidthRoundsThenClampsWithTheMaximumLast)
{
    EXPECT_DOUBLE_EQ(columnWidth(287.5, 200, 420), 288);
    EXPECT_DOUBLE_EQ(columnWidth(150, 200, 420), 200);
    EXPECT_DOUBLE_EQ(columnWidth(500, 200, 420), 420);
    // With the minimum above the maximum, the maximum wins because it is applied last.
    EXPECT_DOUBLE_EQ(columnWidth(300, 400, 350), 350);
}

TEST(CorvelDockMathTest, HeightsShareThePlaceAndPinMinimums)
{
    struct Case {
        const char* name;
        QStringList ids;
        ShareMap shares;
        ShareMap minimums;
        double available;
        QList<double> expected;
    };
    // Rounding is per panel, so thirds of 500 (166.67 each) give 167 each, summing to 501. In the
    // cascade, 0.8/0.1/0.1 of 500 leaves b and c at 50, below their minimums, so they are pinned
    // at 100 and 150 and a takes the remaining 250.
    const Case cases[] = {
        { "empty", {}, {}, {}, 500, {} },
        { "equal thirds", { "a", "b", "c" }, {}, { { "a", 100 }, { "b", 100 }, { "c", 100 } }, 500, { 167, 167, 167 } },
        { "shares 2:1:1", { "a", "b", "c" }, { { "a", 2 }, { "b", 1 }, { "c", 1 } }, {}, 601, { 301, 150, 150 } },
        { "pinned in a second pass", { "a", "b" }, { { "a", 0.9 }, { "b", 0.1 } }, { { "b", 120 } }, 400, { 280, 120 } },
        { "minimums above the space", { "a", "b" }, {}, { { "a", 100 }, { "b", 200 } }, 150, { 50, 100 } },
        { "no space", { "a", "b" }, {}, {}, -10, { 0, 0 } },
        { "all shares zero", { "a", "b" }, { { "a", 0 }, { "b", 0 } }, {}, 300, { 150, 150 } },
        { "negative share counts as zero", { "a", "b" }, { { "a", -1 }, { "b", 1 } }, {}, 300, { 0, 300 } },
        { "cascade", { "a", "b", "c" }, { { "a", 0.8 }, { "b", 0.1 }, { "c", 0.1 } }, { { "b", 100 }, { "c", 150 } },
          500, { 250, 100, 150 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(heights(c.ids, c.shares, c.minimums, c.available), c.expected) << c.name;
}

TEST(CorvelDockMathTest, DividerDragMovesOnlyThePairAndRenormalises)
{
    const QStringList ids { "a", "b" };
    const ShareMap half { { "a", 0.5 }, { "b", 0.5 } };
    const ShareMap mins { { "a", 100 }, { "b", 100 } };
    // Each panel starts at 200 of 400; 150 px down would leave b at 50, under its minimum of 100,
    // so a stops at 300, a share of 0.75.
    ShareMap after = sharesAfterDrag(ids, half, mins, 400, 0, 150);
    EXPECT_DOUBLE_EQ(after["a"], 0.75);
    EXPECT_DOUBLE_EQ(after["b"], 0.25);
    after = sharesAfterDrag(ids, half, mins, 400, 0, -30);
    EXPECT_DOUBLE_EQ(after["a"], 0.425);
    EXPECT_DOUBLE_EQ(after["b"], 0.575);
    after = sharesAfterDrag(ids, half, mins, 400, 0, -500); // stops at the upper minimum
    EXPECT_DOUBLE_EQ(after["a"], 0.25);

    // A divider at the last panel or below 0 moves nothing but still renormalises; entries of
    // other panels stay; no space returns the start map.
    const ShareMap withOther { { "a", 2 }, { "b", 2 }, { "z", 7 } };
    after = sharesAfterDrag(ids, withOther, {}, 400, 1, 50);
    EXPECT_DOUBLE_EQ(after["a"], 0.5);
    EXPECT_DOUBLE_EQ(after["z"], 7);
    EXPECT_EQ(sharesAfterDrag(ids, withOther, {}, 0, 0, 50), withOther);
    EXPECT_EQ(sharesAfterDrag(ids, withOther, {}, 400, -1, 50)["a"], 0.5);
}

TEST(CorvelDockMathTest, ReorderPassesANeighbourAtHalfItsHeightPlusGap)
{
    const QList<double> rows { 100, 50, 80 };
    // Rows are 100, 50 and 80 with an 8-px gap. Row 0 moved 28 px down stays put while row 2 moved
    // 30 px up passes the same 50-px neighbour, so that neighbour's threshold lies between 28 and
    // 30.
    EXPECT_EQ(reorderedIndex(0, rows, 8, 60), 1);
    EXPECT_EQ(reorderedIndex(0, rows, 8, 110), 2);
    EXPECT_EQ(reorderedIndex(0, rows, 8, 28), 0);
    EXPECT_EQ(reorderedIndex(2, rows, 8, -30), 1);
    EXPECT_EQ(reorderedIndex(2, rows, 8, -200), 0);
    EXPECT_EQ(reorderedIndex(0, rows, 8, -200), 0);
    EXPECT_EQ(reorderedIndex(1, rows, 8, 0), 1);
    // A start index past the end still yields the last row's index.
    EXPECT_EQ(reorderedIndex(5, rows, 8, 10), 2);
    EXPECT_EQ(reorderedIndex(0, { 40 }, 8, 100), 0);
}
