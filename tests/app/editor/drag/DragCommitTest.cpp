/*
 * Checks that TimelineDragEngine::commit turns a drag session and its final distance into the
 * lanes to keep: keywords, Discard ranges (crewTalk) and titles. Each lane is an optional that is
 * absent when the drag leaves it alone. Sessions use a 120 s clip and 24 fps unless a test gives
 * others. The tests cover four rules: a zero distance keeps every edge exactly, distances round to
 * whole frames, shortened edges land on frames without going below minKeywordDuration, and removal
 * is limited to blocks this gesture shortened.
 */
#include "editor/drag/DragCommit.h"

#include "editor/drag/DragPreview.h"

#include "DragEngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace DragTest;
using TimelineDragEngine::commit;

namespace {

// True when the time is within 1e-6 of a whole frame count at fps; at 25 fps, 19.52 gives 488
// frames and passes, while 19.513 gives 487.825 and fails.
bool onGrid(double seconds, double fps)
{
    return std::fabs(seconds * fps - std::round(seconds * fps)) < 1e-6;
}

}

TEST(DragCommit, ZeroDistanceKeepsEveryLaneExactly)
{
    // Edges such as 4.013 and 10.02 lie off the 25 fps grid, so any alignment at distance 0 would
    // show up as a change.
    const QList<EditorKeyword> blocks = lane({{4.013, 10.02}, {10.02, 16}, {20, 24}, {30, 34}});
    const QList<TimeRange> crew {TimeRange {24, 30.01}};
    const QList<ZusatztitelBlockData> zt = titles({{1.003, 2.5}});
    const QList<DragEngineKind> kinds {
        DragEngineKind::moveKeyword(blocks[0].id), DragEngineKind::trimKeywordStart(blocks[1].id),
        DragEngineKind::trimKeywordEnd(blocks[1].id), DragEngineKind::rollEdit(blocks[0].id, blocks[1].id, false),
        DragEngineKind::crewKeywordRoll(0, blocks[3].id, true), DragEngineKind::moveCrewTalk(0),
        DragEngineKind::trimCrewTalkStart(0), DragEngineKind::trimCrewTalkEnd(0), DragEngineKind::moveZusatztitel(zt[0].id),
        DragEngineKind::trimZusatztitelStart(zt[0].id), DragEngineKind::trimZusatztitelEnd(zt[0].id),
        DragEngineKind::rippleMoveKeyword(blocks[1].id), DragEngineKind::rippleTrimKeywordStart(blocks[1].id),
        DragEngineKind::rippleTrimKeywordEnd(blocks[1].id), DragEngineKind::rippleMoveZusatztitel(zt[0].id),
        DragEngineKind::rippleTrimZusatztitelStart(zt[0].id), DragEngineKind::rippleTrimZusatztitelEnd(zt[0].id)};
    for (const DragEngineKind& kind : kinds) {
        // After the lane come a clip of 120 s and 25 fps, then the Discard ranges and the titles.
        const DragCommitResult r = commit(session(kind, blocks, 120, 25, crew, zt), 0, false);
        // An absent lane means unchanged, so value_or(original) compares it just like a returned
        // copy.
        EXPECT_EQ(r.keywords.value_or(blocks), blocks) << int(kind.kind);
        EXPECT_EQ(r.crewTalk.value_or(crew), crew) << int(kind.kind);
        EXPECT_EQ(r.zusatztitel.value_or(zt), zt) << int(kind.kind);
        // Every kind must still return at least one lane, even when nothing moved.
        EXPECT_TRUE(r.keywords || r.crewTalk || r.zusatztitel) << int(kind.kind);
    }
    // a missing block commits to three absent lanes
    EXPECT_EQ(commit(session(DragEngineKind::trimKeywordEnd(QUuid::createUuid()), blocks), 1, false), DragCommitResult());
}

TEST(DragCommit, MovesTravelOneWholeFrameDistanceAndEdgesLandOnTheGrid)
{
    // an off-grid 6 s block moved 1.3 s at 24 fps travels 31 frames and keeps its length
    const QList<EditorKeyword> off = lane({{10.01, 16.01}});
    // 1.3 s × 24 = 31.2 frames, rounded to 31 frames = 1.2917 s; both edges shift by that, so the
    // off-grid start stays off-grid.
    const auto moved = commit(session(DragEngineKind::moveKeyword(off[0].id), off), 1.3, false).keywords;
    ASSERT_TRUE(moved);
    EXPECT_NEAR(moved->first().startSeconds, 10.01 + 31.0 / 24, 1e-12);
    EXPECT_NEAR(moved->first().endSeconds - moved->first().startSeconds, 6.0, 1e-12);

    // an end edge dragged +0.71 s lands on frame 497; the untouched start stays
    const QList<EditorKeyword> block = lane({{10, 20}});
    // The end 20 + 0.71 = 20.71 s is 497.04 frames at 24 fps, rounded to 497.
    const auto trimmed = commit(session(DragEngineKind::trimKeywordEnd(block[0].id), block), 0.71, false).keywords;
    ASSERT_TRUE(trimmed);
    EXPECT_EQ(trimmed->first().endSeconds, 497.0 / 24);
    EXPECT_EQ(trimmed->first().startSeconds, 10.0);

    // a ripple of 7.337 s at 25 fps commits 183 frames on every carried block
    const QList<EditorKeyword> ripple = lane({{10, 15}, {18, 20}});
    // 7.337 × 25 = 183.425, rounded to 183 frames = 7.32 s, so 10–15 becomes 17.32–22.32 and the
    // carried 18–20 becomes 25.32–27.32.
    const auto rippled = commit(session(DragEngineKind::rippleMoveKeyword(ripple[0].id), ripple, 60, 25), 7.337, false).keywords;
    EXPECT_TRUE(near(spans(rippled), {{17.32, 22.32}, {25.32, 27.32}}));

    // a Discard range moved over the middle of a block: the 0.3 s remnant goes, its edges land on frames
    const QList<EditorKeyword> kws = lane({{10, 20}});
    const DragCommitResult cut = commit(session(DragEngineKind::moveCrewTalk(0), kws, 120, 25, {TimeRange {0, 9.5}}),
                                        10.013, false);
    ASSERT_TRUE(cut.crewTalk && cut.keywords);
    EXPECT_TRUE(onGrid(cut.crewTalk->first().start, 25) && onGrid(cut.crewTalk->first().end, 25));
    // Removal shows as a present but empty keyword lane; an absent lane would mean unchanged.
    EXPECT_TRUE(cut.keywords->isEmpty()) << spans(*cut.keywords);
}

TEST(DragCommit, RemovesOnlyBlocksThisGestureShortenedBelowTheMinimum)
{
    const QList<EditorKeyword> farShort = lane({{10, 15}, {80, 80.3}});
    // The 0.3 s block at 80 is already short, but this move never touches it, so both blocks
    // survive.
    EXPECT_EQ(commit(session(DragEngineKind::moveKeyword(farShort[0].id), farShort, 120, 25), 1, false).keywords->size(), 2);

    const QList<EditorKeyword> remnant = lane({{10, 15}, {15, 15.4}});
    const DragSession trim = session(DragEngineKind::trimKeywordEnd(remnant[0].id), remnant, 120, 25);
    // The preview still shows the neighbour cut to 15.2–15.4, just 0.2 s; only commit removes it,
    // because this trim made it that short.
    EXPECT_TRUE(near(spans(TimelineDragEngine::preview(trim, 0.2, false).keywords), {{10, 15.2}, {15.2, 15.4}}));
    EXPECT_TRUE(near(spans(commit(trim, 0.2, false).keywords), {{10, 15.2}}));

    // a ripple trim resting at the minimum keeps its block
    const QList<EditorKeyword> ripple = lane({{10, 15}, {20, 22}});
    // The -10 s drag is braked at the 0.5 s minimum, which is 4.5 s or 112.5 frames at 25 fps;
    // commit takes 112 frames = 4.48 s, leaving 10–10.52 and shifting the next block to
    // 15.52–17.52.
    const auto kept = commit(session(DragEngineKind::rippleTrimKeywordEnd(ripple[0].id), ripple, 60, 25), -10, false).keywords;
    EXPECT_TRUE(near(spans(kept), {{10, 10.52}, {15.52, 17.52}}));
}

// Rounding a trimmed edge to the nearest frame must not take the grabbed block below the
// minimum that the preview held it at; flush neighbours follow the same grid point.
TEST(DragCommit, AlignmentNeverTakesTheGrabbedBlockBelowTheMinimum)
{
    const QList<EditorKeyword> one = lane({{10.03, 20}});
    // For the minimum, the trimmed end rests at 10.53. The nearest 25 fps frame, 10.52, would
    // leave only 0.49 s, so the end must land on a later frame.
    auto r = commit(session(DragEngineKind::trimKeywordEnd(one[0].id), one, 120, 25), -50, false).keywords;
    ASSERT_TRUE(r && r->size() == 1);
    EXPECT_GE(r->first().endSeconds - r->first().startSeconds, minKeywordDuration - 1e-9);
    EXPECT_TRUE(onGrid(r->first().endSeconds, 25));

    const QList<EditorKeyword> pair = lane({{10.03, 20}, {20, 30}});
    // In a roll, the left end and the right start are one edge, so rounding must put both on the
    // same frame; the same holds for a keyword rolled against the Discard range after it.
    r = commit(session(DragEngineKind::rollEdit(pair[0].id, pair[1].id, false), pair, 120, 25), -50, false).keywords;
    ASSERT_TRUE(r && r->size() == 2);
    EXPECT_GE((*r)[0].endSeconds - (*r)[0].startSeconds, minKeywordDuration - 1e-9);
    EXPECT_EQ((*r)[0].endSeconds, (*r)[1].startSeconds);

    const QList<EditorKeyword> before = lane({{10.03, 20}});
    const DragCommitResult roll = commit(
        session(DragEngineKind::crewKeywordRoll(0, before[0].id, false), before, 120, 25, {TimeRange {20, 30}}), -50, false);
    ASSERT_TRUE(roll.keywords && roll.crewTalk);
    EXPECT_GE(roll.keywords->first().endSeconds - roll.keywords->first().startSeconds, minKeywordDuration - 1e-9);
    EXPECT_EQ(roll.keywords->first().endSeconds, roll.crewTalk->first().start);

    const QList<ZusatztitelBlockData> zt = titles({{10.03, 20}});
    const auto title = commit(session(DragEngineKind::trimZusatztitelEnd(zt[0].id), {}, 120, 25, {}, zt), -50, false).zusatztitel;
    ASSERT_TRUE(title);
    EXPECT_GE(title->first().endSeconds - title->first().startSeconds, minKeywordDuration - 1e-9);
}

TEST(DragCommit, OffGridMoverMeetsItsNeighbourExactly)
{
    // A third of a frame at the default 24 fps, so the mover's edges stay off the grid.
    const double third = 1.0 / 72;
    for (double delta : {4.03, 4.02, 4.0, 5.5, 20.0}) {
        const QList<EditorKeyword> blocks = lane({{10 + third, 16 + third}, {20, 24}});
        const auto r = commit(session(DragEngineKind::moveKeyword(blocks[0].id), blocks), delta, false).keywords;
        ASSERT_TRUE(r && r->size() == 2);
        // The neighbour either stays at 20 or is head-trimmed to start exactly where the mover
        // ends, so rounding leaves no gap or overlap.
        EXPECT_NEAR((*r)[1].startSeconds, std::max((*r)[0].endSeconds, 20.0), 1e-9) << delta;
        // The head-trimmed neighbour keeps at least 0.5 s, so the larger deltas must brake the
        // mover.
        EXPECT_GE((*r)[1].endSeconds - (*r)[1].startSeconds, 0.499999999) << delta;
        EXPECT_NEAR((*r)[0].endSeconds - (*r)[0].startSeconds, 6, 1e-12) << delta;
    }
}
