/*
 * Exercises TimelineDragEngine::preview, which returns the lanes a drag would produce for a
 * distance and a snap flag, across moves, trims, rolls, Discard drags and title drags. Each test
 * builds its lane from spans and makes a session with 24 fps and a 120 s clip unless given, then
 * compares sorted spans within 1e-9. Most cases also preview distance 0 and expect the original
 * lane exactly, so any change must come from the distance and not from rebuilding the lane.
 */
#include "editor/drag/DragPreview.h"

#include "DragEngineTestSupport.h"

#include <gtest/gtest.h>

using namespace DragTest;
using TimelineDragEngine::preview;

namespace {

// Lane L at 24 fps in a 120 s clip: A 4–10, B 10–16, C 16–24, D 30–34.
const Spans laneL {{4, 10}, {10, 16}, {16, 24}, {30, 34}};

}

TEST(DragPreview, KeywordMovesCarryTheSelectionAndBrakeAsOnePiece)
{
    // selected holds lane indexes that become selectionGroupIds.
    struct Case {
        const char* name;
        Spans lane;
        int grabbed;
        QList<int> selected;
        double delta;
        Spans expected;
        double clip = 120;
        double fps = 24;
    };
    // In "group brakes at D's minimum", +20 would push C to 44, but D 30–34 can only be
    // head-trimmed to 33.5–34, so B and C stop together at +9.5. In "group clamped at 0", A at 4
    // can only go back 4, so -10 becomes -4 for both.
    const QList<Case> cases {
        {"group right", laneL, 1, {1, 2}, 4, {{4, 10}, {14, 20}, {20, 28}, {30, 34}}},
        {"alone right head-trims C", laneL, 1, {}, 4, {{4, 10}, {14, 20}, {20, 24}, {30, 34}}},
        {"group left tail-trims A", laneL, 1, {1, 2}, -4, {{4, 6}, {6, 12}, {12, 20}, {30, 34}}},
        {"group brakes at D's minimum", laneL, 1, {1, 2}, 20, {{4, 10}, {19.5, 25.5}, {25.5, 33.5}, {33.5, 34}}},
        {"group clamped at 0", laneL, 0, {0, 1}, -10, {{0, 6}, {6, 12}, {16, 24}, {30, 34}}},
        {"selection without the grabbed block", laneL, 1, {0, 3}, 4, {{4, 10}, {14, 20}, {20, 24}, {30, 34}}},
        {"unselected block inside the group", {{4, 8}, {8, 12}, {12, 16}, {20, 24}}, 0, {0, 2}, 10,
         {{7.5, 11.5}, {11.5, 12}, {15.5, 19.5}, {20, 24}}},
        {"far right leaves B its minimum on the grid", {{10, 15}, {15, 40}, {45, 70}}, 0, {}, 100,
         {{34.48, 39.48}, {39.48, 40}, {45, 70}}, 120, 25},
        {"a short neighbour is a wall", {{4, 4.3}, {6, 8}}, 1, {}, -5, {{4, 4.3}, {4.333333333333333, 6.333333333333333}}},
        {"group clamped at the clip end", {{100, 104}, {110, 116}}, 0, {0, 1}, 50, {{104, 108}, {114, 120}}},
    };
    // In "far right leaves B its minimum on the grid", the mover would stop at 39.5 to leave B 0.5
    // s, but 39.5 is 987.5 frames at 25 fps, so it stops at 39.48 and B keeps 0.52. In "a short
    // neighbour is a wall", the 0.3 s block stops the mover at 4.3333, frame 104, the first 24 fps
    // frame after 4.3.
    for (const Case& c : cases) {
        const QList<EditorKeyword> blocks = lane(c.lane);
        DragSession s = session(DragEngineKind::moveKeyword(blocks[c.grabbed].id), blocks, c.clip, c.fps);
        for (int i : c.selected)
            s.selectionGroupIds.insert(blocks[i].id);
        const DragPreviewResult r = preview(s, c.delta, false);
        EXPECT_TRUE(near(spans(r.keywords), c.expected)) << c.name << ": " << spans(r.keywords);
        // Keyword moves report the distance they applied.
        ASSERT_TRUE(r.moveDelta) << c.name;
        // dragging back to the start restores every block
        EXPECT_EQ(preview(s, 0, false).keywords, std::optional(blocks)) << c.name;
    }
}

TEST(DragPreview, MoveSnapsOnlyWhenTheBlockReachesTheTarget)
{
    const QList<EditorKeyword> blocks = lane({{10, 11}});
    DragSession s = session(DragEngineKind::moveKeyword(blocks[0].id), blocks);
    // Radius 0.1 s replaces the session's default of 0.25 s.
    s.snapTargets = {15.0};
    s.snapRadiusSec = 0.1;
    // The end at 14.95 lies within 0.1 of 15, so the block shifts by 4 to end on the target.
    const DragPreviewResult snapped = preview(s, 3.95, true);
    EXPECT_TRUE(near(spans(snapped.keywords), {{14, 15}}));
    EXPECT_EQ(snapped.snapLineSeconds, 15.0);
    EXPECT_EQ(snapped.snappedKeywordId, blocks[0].id);
    const DragPreviewResult free = preview(s, 3.95, false);
    EXPECT_TRUE(near(spans(free.keywords), {{13.95, 14.95}}));
    EXPECT_FALSE(free.snapLineSeconds);

    // the clip end stops the block short of the target: no snap line
    s.snapshot.clipDuration = 14.5;
    // With the clip ending at 14.5, the block can reach no further than 13.5–14.5.
    const DragPreviewResult clamped = preview(s, 3.95, true);
    EXPECT_FALSE(clamped.snapLineSeconds);
    EXPECT_FALSE(clamped.snappedKeywordId);
}

// A block that lay inside the moved block at the press is not this gesture's doing: a tiny move
// must not delete it.
TEST(DragPreview, MoveNeverDeletesABlockNestedAtThePress)
{
    // Before the drag starts, the block 12–14 lies wholly inside the moved block 10–20.
    const QList<EditorKeyword> blocks = lane({{10, 20}, {12, 14}, {25, 30}});
    const DragSession s = session(DragEngineKind::moveKeyword(blocks[0].id), blocks);
    // A distance of 1/24 is exactly one frame at the default 24 fps.
    for (double delta : {0.0, 1.0 / 24, 1.0, -2.0, 4.0}) {
        const DragPreviewResult r = preview(s, delta, false);
        ASSERT_TRUE(r.keywords);
        EXPECT_EQ(r.keywords->size(), 3) << delta;
        EXPECT_TRUE(std::any_of(r.keywords->begin(), r.keywords->end(), [&](const EditorKeyword& k) {
            return k.id == blocks[1].id && k.startSeconds == 12 && k.endSeconds == 14;
        })) << delta;
    }
}

TEST(DragPreview, TitleAndDiscardMoves)
{
    const QList<ZusatztitelBlockData> zt = titles({{5, 8}, {8, 14}, {20, 24}});
    DragSession s = session(DragEngineKind::moveZusatztitel(zt[0].id), {}, 120, 24, {}, zt);
    // Both selected titles move as one; the third title at 20 stays, since the group's new end of
    // 17 falls short of it.
    s.selectionGroupIds = {zt[0].id, zt[1].id};
    DragPreviewResult r = preview(s, 3, false);
    EXPECT_TRUE(near(spans(r.zusatztitel), {{8, 11}, {11, 17}, {20, 24}}));
    EXPECT_FALSE(r.keywords);
    EXPECT_EQ(r.moveDelta, 3.0);

    const QList<EditorKeyword> blocks = lane({{10, 12}, {13, 15}});
    const DragSession crew = session(DragEngineKind::moveCrewTalk(0), blocks, 120, 24, {TimeRange {0, 2}});
    // The Discard range 0–2 moved to 10–12 covers the keyword 10–12 exactly, so that keyword
    // disappears; unlike keyword and title moves, this drag reports no moveDelta.
    r = preview(crew, 10, false);
    EXPECT_TRUE(near(spans(r.keywords), {{13, 15}}));
    EXPECT_TRUE(near(spans(*r.crewTalk), {{10, 12}}));
    EXPECT_FALSE(r.moveDelta);
    // Ranges clamp at 0 and at the clip end: -5 leaves 0–2, and 500 stops at 118–120.
    EXPECT_TRUE(near(spans(preview(crew, -5, false).crewTalk), {{0, 2}}));
    EXPECT_TRUE(near(spans(preview(crew, 500, false).crewTalk), {{118, 120}}));
    EXPECT_EQ(preview(crew, 0, false).keywords, std::optional(blocks));

    // a missing block or range is the unchanged result
    EXPECT_TRUE(preview(session(DragEngineKind::moveCrewTalk(3), blocks), 1, false).isUnchanged());
    EXPECT_TRUE(preview(session(DragEngineKind::moveKeyword(QUuid::createUuid()), blocks), 1, false).isUnchanged());
}

TEST(DragPreview, TrimsAndRollsStopAtTheirLimits)
{
    struct Case {
        const char* name;
        Spans lane;
        // The kind is built from the lane, because block ids exist only after lane() creates the
        // blocks.
        std::function<DragEngineKind(const QList<EditorKeyword>&)> kind;
        std::optional<RollSide> side;
        double delta;
        Spans expected;
    };
    const auto trimStart = [](int i) { return [i](const QList<EditorKeyword>& b) { return DragEngineKind::trimKeywordStart(b[i].id); }; };
    const auto trimEnd = [](int i) { return [i](const QList<EditorKeyword>& b) { return DragEngineKind::trimKeywordEnd(b[i].id); }; };
    const auto roll = [](bool asymmetric) {
        return [asymmetric](const QList<EditorKeyword>& b) { return DragEngineKind::rollEdit(b[0].id, b[1].id, asymmetric); };
    };
    // In "start drops a covered neighbour", B's start moved from 10 to 3 covers all of A 4–10,
    // which disappears. In "symmetric roll keeps the right minimum", +3 would put the cut at 15,
    // past the right block's end, so it stops at 13.5. The unlocked asymmetric cases show the sign
    // choosing the edge: a negative distance shortens the left block and a positive one shortens
    // the right, leaving a gap.
    const QList<Case> cases {
        {"start overwrites the tail in front", {{4, 10}, {10, 20}}, trimStart(1), {}, -3, {{4, 7}, {7, 20}}},
        {"start drops a covered neighbour", {{4, 10}, {10, 20}}, trimStart(1), {}, -7, {{3, 20}}},
        {"start rests at the clip start", {{10, 20}}, trimStart(0), {}, -50, {{0, 20}}},
        {"start keeps the minimum", {{10, 20}}, trimStart(0), {}, 50, {{19.5, 20}}},
        {"end rests at the clip end", {{10, 20}}, trimEnd(0), {}, 500, {{10, 120}}},
        {"end overwrites the head behind", {{10, 20}, {21, 30}}, trimEnd(0), {}, 3, {{10, 23}, {23, 30}}},
        {"symmetric roll", {{10, 12}, {12, 14}}, roll(false), {}, 0.6, {{10, 12.6}, {12.6, 14}}},
        {"symmetric roll keeps the right minimum", {{10, 12}, {12, 14}}, roll(false), {}, 3, {{10, 13.5}, {13.5, 14}}},
        {"locked left cannot pass the right block", {{10, 12}, {12, 14}}, roll(true), RollSide::left, 0.6, {{10, 12}, {12, 14}}},
        {"locked left shortens the left block", {{10, 12}, {12, 14}}, roll(true), RollSide::left, -0.5, {{10, 11.5}, {12, 14}}},
        {"unlocked: negative moves the left end", {{10, 12}, {12, 14}}, roll(true), {}, -1, {{10, 11}, {12, 14}}},
        {"unlocked: positive moves the right start", {{10, 12}, {12, 14}}, roll(true), {}, 1, {{10, 12}, {13, 14}}},
        {"locked right cannot pass the cut", {{10, 12}, {12, 14}}, roll(true), RollSide::right, -1, {{10, 12}, {12, 14}}},
    };
    for (const Case& c : cases) {
        const QList<EditorKeyword> blocks = lane(c.lane);
        DragSession s = session(c.kind(blocks), blocks);
        // Only the asymmetric roll cases set a locked side; all other cases leave it empty.
        s.lockedRollSide = c.side;
        EXPECT_TRUE(near(spans(preview(s, c.delta, false).keywords), c.expected))
            << c.name << ": " << spans(preview(s, c.delta, false).keywords);
        EXPECT_EQ(preview(s, 0, false).keywords, std::optional(blocks)) << c.name;
    }
}

TEST(DragPreview, TrimSnapLineOnlyWhenTheEdgeReachedTheTarget)
{
    const QList<EditorKeyword> blocks = lane({{10, 20}});
    DragSession s = session(DragEngineKind::trimKeywordEnd(blocks[0].id), blocks);
    s.snapTargets = {22.0, 10.3};
    // The end at 21.9 lies within the default 0.25 s of 22 and snaps there; 10.3 is too far away.
    DragPreviewResult r = preview(s, 1.9, true);
    EXPECT_TRUE(near(spans(r.keywords), {{10, 22}}));
    EXPECT_EQ(r.snapLineSeconds, 22.0);
    EXPECT_EQ(r.snappedKeywordId, blocks[0].id);
    // snapped to 10.3 but the minimum holds the end at 10.5: no indicator
    r = preview(s, -9.75, true);
    EXPECT_TRUE(near(spans(r.keywords), {{10, 10.5}}));
    EXPECT_FALSE(r.snapLineSeconds);
}

TEST(DragPreview, DiscardTrimsAndRollsCutTheKeywordLane)
{
    const QList<EditorKeyword> blocks = lane({{25, 30}, {42, 48}});
    const DragSession end = session(DragEngineKind::trimCrewTalkEnd(0), blocks, 120, 24, {TimeRange {30, 40}});
    // At +5 the range end of 45 cuts the head of 42–48; at +10 the end of 50 covers the block
    // entirely and it goes.
    EXPECT_TRUE(near(spans(preview(end, 5, false).keywords), {{25, 30}, {45, 48}}));
    EXPECT_TRUE(near(spans(preview(end, 10, false).keywords), {{25, 30}}));
    EXPECT_EQ(preview(end, 0, false).keywords, std::optional(blocks));
    // At -20 the range stops where it keeps its 0.5 s.
    EXPECT_TRUE(near(spans(preview(end, -20, false).crewTalk), {{30, 30.5}}));

    const QList<EditorKeyword> before = lane({{15, 20}});
    const DragSession roll = session(DragEngineKind::crewKeywordRoll(0, before[0].id, false), before, 120, 24,
                                     {TimeRange {20, 30}});
    // The shared edge at 20, moved -6 to 14, stops at 15.5 so the keyword keeps 0.5 s; moved +12
    // to 32, it stops at 29.5 so the range keeps its 0.5 s.
    DragPreviewResult r = preview(roll, -6, false);
    EXPECT_TRUE(near(spans(r.keywords), {{15, 15.5}}));
    EXPECT_TRUE(near(spans(*r.crewTalk), {{15.5, 30}}));
    r = preview(roll, 12, false);
    EXPECT_TRUE(near(spans(r.keywords), {{15, 29.5}}));
    EXPECT_TRUE(near(spans(*r.crewTalk), {{29.5, 30}}));
}

// Blocks already shorter than the minimum at the press: an edge drag never moves an edge at
// distance 0, never shortens them further and never turns them inside out.
TEST(DragPreview, ShortBlocksNeverGetShorterOrInvert)
{
    // Both blocks, 0.2 s and 0.3 s long, are already below 0.5 s.
    const QList<EditorKeyword> tiny = lane({{0.1, 0.3}, {0.3, 0.6}});
    const QList<DragEngineKind> kinds {
        DragEngineKind::trimKeywordStart(tiny[0].id), DragEngineKind::trimKeywordEnd(tiny[0].id),
        DragEngineKind::rollEdit(tiny[0].id, tiny[1].id, false), DragEngineKind::rollEdit(tiny[0].id, tiny[1].id, true)};
    for (const DragEngineKind& kind : kinds) {
        const DragSession s = session(kind, tiny);
        // A roll grabs both blocks; a trim grabs only its own.
        const QSet<QUuid> grabbed = kind.kind == DragEngineKind::Case::rollEdit ? QSet<QUuid> {kind.leftId, kind.rightId}
                                                                               : QSet<QUuid> {kind.id};
        EXPECT_EQ(preview(s, 0, false).keywords, std::optional(tiny)) << int(kind.kind);
        for (double delta : {-1.0, -0.1, 0.05, 0.2, 1.0}) {
            const auto r = preview(s, delta, false).keywords;
            ASSERT_TRUE(r);
            for (const EditorKeyword& k : *r) {
                if (!grabbed.contains(k.id))
                    continue;
                const auto old = std::find_if(tiny.begin(), tiny.end(), [&](const EditorKeyword& o) { return o.id == k.id; });
                EXPECT_GE(k.startSeconds, 0.0);
                EXPECT_LE(k.startSeconds, k.endSeconds) << int(kind.kind) << " " << delta;
                // A grabbed block may grow or keep its length, but never drop below its length at
                // the press.
                EXPECT_GE(k.endSeconds - k.startSeconds, old->endSeconds - old->startSeconds - 1e-12)
                    << int(kind.kind) << " " << delta;
            }
        }
    }
    // A 0.2 s Discard range flush against a 0.2 s keyword, rolled against each other.
    const QList<TimeRange> crew {TimeRange {50, 50.2}};
    const QList<EditorKeyword> after = lane({{50.2, 50.4}});
    const DragSession discardRoll = session(DragEngineKind::crewKeywordRoll(0, after[0].id, true), after, 120, 24, crew);
    for (double delta : {-1.0, 0.0, 1.0}) {
        const DragPreviewResult r = preview(discardRoll, delta, false);
        EXPECT_LE(r.crewTalk->first().start, r.crewTalk->first().end);
        EXPECT_LE(r.keywords->first().startSeconds, r.keywords->first().endSeconds);
    }
    EXPECT_EQ(preview(discardRoll, 0, false).crewTalk, std::optional(crew));
}
