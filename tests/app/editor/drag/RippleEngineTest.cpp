/*
 * Tests TimelineDragEngine::rippleShift, which moves or trims an anchor block and shifts the
 * blocks after it by the same applied distance, and runs the ripple kinds through preview.
 * rippleShift is called with a 0.5 s minimum and a clip of 60 or 35 s. It returns the applied
 * distance, the resulting lane and the carried ids, or nothing when the anchor id is not in the
 * lane. The neighbour in front, the clip end and the minimum brake the requested distance, which
 * is then rounded to whole frames.
 */
#include "editor/drag/RippleEngine.h"

#include "editor/drag/DragPreview.h"
#include "DragEngineTestSupport.h"

#include <gtest/gtest.h>

using namespace DragTest;

TEST(RippleEngine, MovesAndTrimsAtTheirBounds)
{
    struct Case {
        const char* name;
        Spans lane;
        int anchor;
        RippleAnchor mode;
        QList<int> group;
        // delta is the requested distance; applied is what rippleShift reports after limits and
        // frame rounding.
        double delta;
        double applied;
        Spans expected;
        double fps = 25;
    };
    const Spans abc {{0, 10}, {12, 15}, {16, 20}};
    const Spans ptt {{2, 8}, {10, 15}, {16, 20}, {21, 25}};
    // In "move left stops flush", B at 12 can only go back to A's end at 10, so -5 becomes -2. In
    // "move right stops at the clip end", C ends at 20, so only 40 s fits before the 60 s clip
    // end. In "selection moves from its lead", the lead B at 5 meets A's end at 4, so -3 becomes
    // -1.
    const QList<Case> cases {
        {"move right", abc, 1, RippleAnchor::move, {}, 3, 3, {{0, 10}, {15, 18}, {19, 23}}},
        {"move left stops flush", abc, 1, RippleAnchor::move, {}, -5, -2, {{0, 10}, {10, 13}, {14, 18}}},
        {"move right stops at the clip end", abc, 1, RippleAnchor::move, {}, 50, 40, {{0, 10}, {52, 55}, {56, 60}}},
        {"selection moves from its lead", {{0, 4}, {5, 8}, {10, 12}, {14, 16}}, 2, RippleAnchor::move, {1, 2}, -3, -1,
         {{0, 4}, {4, 7}, {9, 11}, {13, 15}}},
        {"selection without the anchor is ignored", {{0, 4}, {5, 8}, {10, 12}, {14, 16}}, 2, RippleAnchor::move, {0}, -3,
         -2, {{0, 4}, {5, 8}, {8, 10}, {12, 14}}},
        {"trim end +2", ptt, 1, RippleAnchor::trimEnd, {}, 2, 2, {{2, 8}, {10, 17}, {18, 22}, {23, 27}}},
        {"trim end -1", ptt, 1, RippleAnchor::trimEnd, {}, -1, -1, {{2, 8}, {10, 14}, {15, 19}, {20, 24}}},
        {"trim start +3", ptt, 1, RippleAnchor::trimStart, {}, 3, 3, {{2, 8}, {10, 12}, {13, 17}, {18, 22}}},
        {"trim start -2", ptt, 1, RippleAnchor::trimStart, {}, -2, -2, {{2, 8}, {10, 17}, {18, 22}, {23, 27}}},
        {"runaway head cut at 25 fps", ptt, 1, RippleAnchor::trimStart, {}, 8, 4.48, {{2, 8}, {10, 10.52}, {11.52, 15.52}, {16.52, 20.52}}},
        {"runaway head cut at 24 fps", ptt, 1, RippleAnchor::trimStart, {}, 8, 4.5, {{2, 8}, {10, 10.5}, {11.5, 15.5}, {16.5, 20.5}}, 24},
        {"tail reaches the clip end", {{50, 55}, {56, 59}}, 0, RippleAnchor::trimEnd, {}, 5, 1, {{50, 56}, {57, 60}}},
        {"overshooting tail refuses to grow", {{50, 55}, {56, 61}}, 0, RippleAnchor::trimEnd, {}, 2, 0, {{50, 55}, {56, 61}}},
        {"overshooting tail can still be cut", {{50, 55}, {56, 61}}, 0, RippleAnchor::trimStart, {}, 3, 3, {{50, 52}, {53, 58}}},
        {"a block starting inside the anchor is a wall", {{10, 20}, {15, 16}, {25, 30}}, 0, RippleAnchor::trimEnd, {}, 5, 0,
         {{10, 20}, {15, 16}, {25, 30}}},
        {"7.337 s at 25 fps applies 183 frames", abc, 1, RippleAnchor::move, {}, 7.337, 7.32, {{0, 10}, {19.32, 22.32}, {23.32, 27.32}}},
    };
    // In "runaway head cut", trimming B 10–15 by 8 is braked at 4.5 s to keep 0.5 s; at 25 fps
    // that is 112.5 frames, taken as 112 = 4.48 s, while at 24 fps 4.5 s is exactly 108 frames. In
    // "overshooting tail refuses to grow", the last block already ends at 61, past the clip, so
    // lengthening applies 0 while shortening still works.
    for (const Case& c : cases) {
        const QList<EditorKeyword> blocks = lane(c.lane);
        QSet<QUuid> group;
        for (int i : c.group)
            group.insert(blocks[i].id);
        const auto r = TimelineDragEngine::rippleShift(blocks, blocks[c.anchor].id, c.mode, group, c.delta, 0.5, 60, c.fps);
        ASSERT_TRUE(r) << c.name;
        EXPECT_NEAR(r->appliedDelta, c.applied, 1e-9) << c.name;
        EXPECT_TRUE(near(spans(r->blocks), c.expected)) << c.name << ": " << spans(r->blocks);
    }
    // An id that no block has gives no result.
    EXPECT_FALSE(TimelineDragEngine::rippleShift(lane(abc), QUuid::createUuid(), RippleAnchor::move, {}, 1, 0.5, 60, 25));
}

// A start-edge trim by d and an end-edge trim by -d are one transform: same lane, same carried
// set, opposite applied distances, for every anchor and distance (half frames included).
TEST(RippleEngine, TheTwoTrimsAreSymmetric)
{
    // The lane has off-grid edges such as 0.013 and 4.02, and distances such as 0.02 and 0.06 fall
    // on half frames at 25 fps, while ±12 and 25 run into the clip start or the 35 s clip end.
    const QList<EditorKeyword> blocks = lane({{0.013, 4.02}, {4.02, 9.5}, {12.3, 13.0}, {20, 30}});
    for (const EditorKeyword& anchor : blocks) {
        for (double d : {-12.0, -3.3, -0.02, 0.0, 0.02, 0.06, 1.7, 25.0}) {
            const auto start = TimelineDragEngine::rippleShift(blocks, anchor.id, RippleAnchor::trimStart, {}, d, 0.5, 35, 25);
            const auto end = TimelineDragEngine::rippleShift(blocks, anchor.id, RippleAnchor::trimEnd, {}, -d, 0.5, 35, 25);
            ASSERT_TRUE(start && end);
            EXPECT_EQ(start->blocks, end->blocks) << d;
            EXPECT_EQ(start->carriedIds, end->carriedIds) << d;
            // Exact equality, so both trims must round the same magnitude in the same way.
            EXPECT_EQ(start->appliedDelta, -end->appliedDelta) << d;
        }
    }
}

TEST(RippleEngine, PreviewSnapsTheCutPointAndHighlightsTheTail)
{
    const QList<EditorKeyword> blocks = lane({{10, 15}, {18, 20}, {25, 40}, {44, 46}});
    DragSession s = session(DragEngineKind::rippleTrimKeywordStart(blocks[2].id), blocks, 120, 25);
    // The cut point 25 + 2.12 = 27.12 lies within the default 0.25 s of 27, so the applied
    // distance becomes 2 and the following block shifts from 44–46 to 42–44.
    s.snapTargets = {12, 27};
    DragPreviewResult r = TimelineDragEngine::preview(s, 2.12, true);
    EXPECT_TRUE(near(spans(r.keywords), {{10, 15}, {18, 20}, {25, 38}, {42, 44}}));
    EXPECT_EQ(r.snapLineSeconds, 27.0);
    EXPECT_EQ(r.snappedKeywordId, blocks[2].id);
    EXPECT_EQ(r.draggedKeywordIds, (QSet<QUuid> {blocks[2].id, blocks[3].id}));
    EXPECT_FALSE(r.moveDelta);
    EXPECT_FALSE(r.zusatztitel);

    // braked short of the target: no indicator
    s.snapTargets = {44.0};
    s.kind = DragEngineKind::rippleMoveKeyword(blocks[2].id);
    s.snapshot.clipDuration = 47;
    // The anchor's end would reach 43.9, near the target 44, but the carried 44–46 can only go to
    // the 47 s clip end, so the shift brakes at 1 and the end rests at 41.
    r = TimelineDragEngine::preview(s, 3.9, true);
    EXPECT_TRUE(near(spans(r.keywords), {{10, 15}, {18, 20}, {26, 41}, {45, 47}}));
    EXPECT_FALSE(r.snapLineSeconds);

    // a title ripple leaves the keyword lane absent and highlights nothing
    const QList<ZusatztitelBlockData> zt = titles({{5, 8}, {12, 14}, {20, 30}});
    // The title 12–14 moved 4 carries 20–30 to 24–34, while 5–8 in front of it stays.
    DragSession t = session(DragEngineKind::rippleMoveZusatztitel(zt[1].id), blocks, 100, 25, {}, zt);
    r = TimelineDragEngine::preview(t, 4, false);
    EXPECT_TRUE(near(spans(r.zusatztitel), {{5, 8}, {16, 18}, {24, 34}}));
    EXPECT_FALSE(r.keywords);
    EXPECT_TRUE(r.draggedKeywordIds.isEmpty());
}
