/*
 * Checks the static layout helpers of TimelineDragEngine on hand-built lanes. The helpers deal a
 * span over blocks in whole frames, chain each end to the next start, spread co-located blocks,
 * pick the ids a drag moves and trim blocks around a crew range. Record defaults are checked too.
 * Start/end pairs are compared with a 1e-9 tolerance wherever frame arithmetic is involved.
 */
#include "editor/drag/TimelineDragEngine.h"

#include <gtest/gtest.h>

namespace {

// Each call gets a new keywordId, so no two blocks built here share a script line.
EditorKeyword block(double start, double end)
{
    EditorKeyword k;
    k.keywordId = QUuid::createUuid();
    k.startSeconds = start;
    k.endSeconds = end;
    return k;
}

QList<std::pair<double, double>> spans(const QList<EditorKeyword>& blocks)
{
    QList<std::pair<double, double>> out;
    for (const EditorKeyword& k : blocks)
        out.append({k.startSeconds, k.endSeconds});
    return out;
}

// The sizes are asserted first so the loop never reads past expected. The 1e-9 tolerance absorbs
// rounding of frame times such as 10 + 8/25.
void expectSpans(const QList<EditorKeyword>& blocks, const QList<std::pair<double, double>>& expected)
{
    ASSERT_EQ(blocks.size(), expected.size());
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        EXPECT_NEAR(blocks[i].startSeconds, expected[i].first, 1e-9) << "block " << i;
        EXPECT_NEAR(blocks[i].endSeconds, expected[i].second, 1e-9) << "block " << i;
    }
}

}

TEST(TimelineDragEngineLayout, DistributeSpanDealsOutWholeFrames)
{
    struct Case {
        int count;
        double start, end, fps;
        QList<std::pair<double, double>> expected;
    };
    // 1 s at 25 fps is 25 frames, dealt 8, 8 and 9, so the cuts fall at 10 + 8/25 = 10.32 and 10 +
    // 16/25 = 10.64.
    const QList<Case> cases {
        {3, 10.0, 11.0, 25, {{10.0, 10.32}, {10.32, 10.64}, {10.64, 11.0}}},
        // fewer frames than blocks: equal real shares, never a zero-length block
        {2, 10.0, 10.04, 25, {{10.0, 10.02}, {10.02, 10.04}}},
        // off-grid outer edges stay, the interior cut is on the grid
        {2, 10.01, 11.0, 25, {{10.01, 10.48}, {10.48, 11.0}}},
        // 10 frames over 4 blocks: 2, 3, 2, 3 frames
        {4, 0.0, 0.4, 25, {{0.0, 0.08}, {0.08, 0.2}, {0.2, 0.28}, {0.28, 0.4}}},
        // no frame grid
        {2, 1.0, 2.0, 0, {{1.0, 1.5}, {1.5, 2.0}}},
    };
    for (const Case& c : cases) {
        QList<EditorKeyword> blocks;
        for (int i = 0; i < c.count; ++i)
            blocks.append(block(c.start, c.start));
        TimelineDragEngine::distributeSpan(blocks, 0, c.count - 1, c.start, c.end, c.fps);
        expectSpans(blocks, c.expected);
    }
    // exact outer edges
    QList<EditorKeyword> blocks { block(10.01, 10.01), block(10.01, 10.01) };
    // This comparison is exact: the outer edges must come back as the values passed in, and both
    // blocks must hold one identical inner edge value.
    TimelineDragEngine::distributeSpan(blocks, 0, 1, 10.01, 11.0, 25);
    EXPECT_EQ(blocks[0].startSeconds, 10.01);
    EXPECT_EQ(blocks[1].endSeconds, 11.0);
    EXPECT_EQ(blocks[0].endSeconds, blocks[1].startSeconds);
}

TEST(TimelineDragEngineLayout, ChainBlockEnds)
{
    QList<EditorKeyword> lane { block(9.0, 9.5), block(5.0, 5.0), block(5.0, 6.0) };
    // The zero-length 5.0 block comes before 5.0-6.0 in the input and must still be first after
    // the sort by start.
    const QUuid firstOfRun = lane[1].id;
    // The two blocks starting at 5.0 share the 4 s up to the next start at 9.0, 2 s each. The last
    // block, at 9.0, is expected to end at 19.0.
    TimelineDragEngine::chainBlockEnds(lane, 60.0, 25);
    expectSpans(lane, {{5.0, 7.0}, {7.0, 9.0}, {9.0, 19.0}});
    EXPECT_EQ(lane[0].id, firstOfRun); // equal starts keep their input order

    for (double fps : {25.0, 0.0}) {
        // A block that starts past the 60 s clip end still keeps 0.04 s, both with the 25 fps grid
        // and without one.
        QList<EditorKeyword> past { block(62.0, 63.0) };
        TimelineDragEngine::chainBlockEnds(past, 60.0, fps);
        expectSpans(past, {{62.0, 62.04}});
    }

    QList<EditorKeyword> plain { block(1.0, 1.2), block(3.0, 20.0), block(55.0, 56.0) };
    // Ends move to the next block's start (1.2 becomes 3.0, 20.0 becomes 55.0). The last block,
    // from 55 s, stops at the 60 s clip end.
    TimelineDragEngine::chainBlockEnds(plain, 60.0, 24);
    expectSpans(plain, {{1.0, 3.0}, {3.0, 55.0}, {55.0, 60.0}});

    QList<EditorKeyword> empty;
    TimelineDragEngine::chainBlockEnds(empty, 60.0, 25);
    EXPECT_TRUE(empty.isEmpty());
}

TEST(TimelineDragEngineLayout, RepairCoLocatedBlocks)
{
    const auto repaired = TimelineDragEngine::repairCoLocatedBlocks({block(10, 12), block(10, 12), block(15, 20)}, 25);
    ASSERT_TRUE(repaired);
    expectSpans(*repaired, {{10, 11}, {11, 12}, {15, 20}});

    const QList<EditorKeyword> empties { block(10, 10), block(10, 10), block(15, 20) };
    // Two empty blocks at 10 spread up to the next start at 15. That is 5 s, or 125 frames, dealt
    // 62 and 63, so the cut falls at 10 + 62/25 = 12.48. The first block keeps its input id and
    // keywordId.
    const auto spread = TimelineDragEngine::repairCoLocatedBlocks(empties, 25);
    ASSERT_TRUE(spread);
    expectSpans(*spread, {{10, 12.48}, {12.48, 15}, {15, 20}});
    EXPECT_EQ((*spread)[0].id, empties[0].id);
    EXPECT_EQ((*spread)[0].keywordId, empties[0].keywordId);

    // nothing to do: no runs, a trailing pile of empty blocks, one block, a second repair
    EXPECT_FALSE(TimelineDragEngine::repairCoLocatedBlocks({block(1, 2), block(3, 4)}, 25));
    EXPECT_FALSE(TimelineDragEngine::repairCoLocatedBlocks({block(1, 2), block(5, 5), block(5, 5)}, 25));
    EXPECT_FALSE(TimelineDragEngine::repairCoLocatedBlocks({block(1, 2)}, 25));
    EXPECT_FALSE(TimelineDragEngine::repairCoLocatedBlocks(*spread, 25));
}

TEST(TimelineDragEngineLayout, MovingIdsAndCrewTrim)
{
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), c = QUuid::createUuid(), outside = QUuid::createUuid();
    // When the grabbed block lies outside the selection it moves alone. When it lies inside, the
    // selection moves, limited to ids present in the lane, so outside is dropped.
    EXPECT_EQ(TimelineDragEngine::movingIds(a, {b, c}, {a, b, c}), QSet<QUuid>({a}));
    EXPECT_EQ(TimelineDragEngine::movingIds(a, {a, b, outside}, {a, b, c}), QSet<QUuid>({a, b}));

    // With crew range 3-5, the block 4-8 loses its head and becomes 5-8, and 2-9 keeps only the
    // part 2-3 before the range. The block 3-5 inside the range is dropped, and 6-7 is untouched.
    EXPECT_EQ(spans(TimelineDragEngine::keywordsTrimmedForCrew({block(4, 8)}, 3, 5)),
              (QList<std::pair<double, double>> {{5, 8}}));
    EXPECT_EQ(spans(TimelineDragEngine::keywordsTrimmedForCrew({block(2, 9)}, 3, 5)),
              (QList<std::pair<double, double>> {{2, 3}}));
    EXPECT_TRUE(TimelineDragEngine::keywordsTrimmedForCrew({block(3, 5)}, 3, 5).isEmpty());
    EXPECT_EQ(spans(TimelineDragEngine::keywordsTrimmedForCrew({block(6, 7)}, 3, 5)),
              (QList<std::pair<double, double>> {{6, 7}}));
}

TEST(TimelineDragEngineLayout, DragKindRecords)
{
    const QUuid id = QUuid::createUuid();
    EXPECT_FALSE(DragEngineKind::moveKeyword(id).isRipple());
    EXPECT_FALSE(DragEngineKind::rollEdit(id, id, true).isRipple());
    EXPECT_FALSE(DragEngineKind::crewKeywordRoll(0, id, false).isRipple());
    EXPECT_TRUE(DragEngineKind::rippleMoveZusatztitel(id).isRipple());
    EXPECT_TRUE(DragEngineKind::rippleTrimKeywordStart(id).isRipple());
    EXPECT_TRUE(DragPreviewResult().isUnchanged());
    DragSession session;
    EXPECT_TRUE(session.snapTargets.isEmpty());
    EXPECT_FALSE(session.lockedRollSide);
}
