// Tests 1 to 10 of the drag-engine self-check: previews never compound, snap-target thinning,
// title minimum, frame alignment, the locked roll side, two-edge snapping, the Discard sweep,
// and how a plain move treats the blocks it runs into.
#include "selfchecks/editor/DragEngineHarness.h"

#include "editor/drag/DragCommit.h"
#include "editor/drag/DragPreview.h"
#include "editor/drag/TimelineDragEngine.h"
#include "editor/drag/TimelineSnapping.h"

#include <cmath>
#include <limits>

namespace DragEngineHarness {

namespace {

// Absolute comparison with a default tolerance of 1e-9 s, tight enough that a one-frame error at
// 24 or 25 fps always fails.
bool near(double a, double b, double tolerance = 1e-9)
{
    return std::fabs(a - b) < tolerance;
}

bool onFrame(double seconds, double fps)
{
    const double frames = seconds * fps;
    return std::fabs(frames - std::round(frames)) < 1e-6;
}

}

void runBasicContractTests(HarnessReport& r)
{
    using namespace TimelineDragEngine;
    constexpr double clip = 100.0;
    constexpr double fps = 24.0;

    header(QStringLiteral("Test 1: trim-from-snapshot (no compounding)"), true);
    {
        // Each preview starts from the same session snapshot. For delta 0.1 up to 2.0, the end
        // must be 20 + delta exactly. If previews built on the previous tick, the end would drift
        // by the sum of all earlier deltas.
        const EditorKeyword a = kw(10, 20);
        const DragSession s = makeSession(DragEngineKind::trimKeywordEnd(a.id), {a}, {}, {}, clip, fps);
        bool everyTick = true;
        for (int i = 1; i <= 20; ++i) {
            const double delta = 0.1 * i;
            const auto found = find(preview(s, delta, false).keywords, a.id);
            everyTick = everyTick && found && std::fabs(found->endSeconds - (20 + delta)) <= 1e-9;
        }
        r.check(everyTick, QStringLiteral("20 ticks of growing delta: end == orig + totalDelta every tick"));
        r.check(preview(s, 0.7, false).keywords == preview(s, 0.7, false).keywords,
                QStringLiteral("preview is a pure function (repeat call identical)"));
    }

    header(QStringLiteral("Test 2: transit-restore"));
    {
        const EditorKeyword a = kw(10, 12);
        // Moving A from 10–12 by 1.5 puts it at 11.5–13.5, which runs into B at 12.5. Preview must
        // trim B's start to 13.5, and a preview at zero delta must bring B back unchanged.
        const EditorKeyword b = kw(12.5, 14);
        const DragSession s = makeSession(DragEngineKind::moveKeyword(a.id), {a, b}, {}, {}, clip, fps);
        const auto over = find(preview(s, 1.5, false).keywords, b.id);
        r.check(over && near(over->startSeconds, 13.5), QStringLiteral("moving A over B trims B's start in preview"));
        const auto back = preview(s, 0, false).keywords;
        r.check(back && *back == QList<EditorKeyword> {a, b},
                QStringLiteral("dragging back to origin fully restores the neighbor"));
        const auto committed = commit(s, 0, false).keywords;
        r.check(committed && *committed == QList<EditorKeyword> {a, b},
                QStringLiteral("commit at zero delta preserves the snapshot exactly"));
    }

    header(QStringLiteral("Test 3: snap-target thinning"));
    {
        const EditorKeyword k = kw(10.05, 12.0);
        DragEngineSnapshot snapshot;
        snapshot.keywords = {k};
        snapshot.clipDuration = clip;
        snapshot.fps = fps;
        // The snap radius is 0.25, so targets closer than 0.5 collide. The playhead at 5.0 beats
        // caption edge 5.05 and onset 4.9. Keyword edge 10.05 beats caption edge 10.0 and onset
        // 10.4. The isolated caption edge 20.0, onset 15.0 and keyword edge 12.0 survive.
        const QList<double> targets = buildSnapTargets(5.0, {5.05, 10.0, 20.0}, snapshot, {4.9, 10.4, 15.0}, 0.25,
                                                       {}, std::nullopt, {});
        r.check(targets.contains(5.0), QStringLiteral("playhead survives (highest priority)"));
        r.check(!targets.contains(5.05), QStringLiteral("caption edge within 2×radius of playhead is thinned"));
        r.check(targets.contains(10.05),
                QStringLiteral("keyword edge claims the spot it shares with a caption edge (#465)"));
        r.check(!targets.contains(10.0), QStringLiteral("caption edge within 2×radius of a block edge is thinned (#465)"));
        r.check(targets.contains(20.0), QStringLiteral("isolated caption edge survives (no block edge nearby)"));
        r.check(!targets.contains(4.9) && !targets.contains(10.4),
                QStringLiteral("onsets near stronger targets are thinned"));
        r.check(targets.contains(15.0), QStringLiteral("isolated onset survives (sparse region)"));
        QList<double> sorted = targets;
        std::sort(sorted.begin(), sorted.end());
        bool apart = true;
        for (qsizetype i = 1; i < sorted.size(); ++i)
            apart = apart && sorted[i] - sorted[i - 1] >= 0.5;
        r.check(apart, QStringLiteral("all accepted targets are ≥ 2×radius apart"));
    }

    header(QStringLiteral("Test 3b: keyword edge wins the snap against a caption edge (#465)"));
    {
        const EditorKeyword d = kw(8, 9);
        const EditorKeyword n = kw(10.05, 12.0);
        DragEngineSnapshot snapshot;
        snapshot.keywords = {d, n};
        snapshot.clipDuration = clip;
        snapshot.fps = fps;
        // D's own id is passed in so its edges are not offered as targets, and D cannot snap to
        // itself. What remains near 10 are N's edge at 10.05 and the caption edge at 10.0, which
        // is thinned away.
        const QList<double> targets = buildSnapTargets(std::nullopt, {10.0}, snapshot, {}, 0.25, {d.id},
                                                       std::nullopt, {});
        const DragSession s = makeSession(DragEngineKind::moveKeyword(d.id), {d, n}, {}, {}, clip, fps, targets, 0.25);
        // Moving D by 1.02 puts its end at 10.02, within the 0.25 radius of 10.05, so the end
        // snaps there.
        const DragPreviewResult p = preview(s, 1.02, true);
        const auto moved = find(p.keywords, d.id);
        r.check(moved && near(moved->endSeconds, 10.05),
                QStringLiteral("dragged block snaps to the neighbour's keyword edge (10.05), not the caption edge (10.0)"));
        r.check(p.snapLineSeconds && *p.snapLineSeconds == 10.05, QStringLiteral("snap line points at the keyword edge"));
    }

    header(QStringLiteral("Test 4: min-width Zusatztitel trim"));
    {
        const ZusatztitelBlockData t = title(QStringLiteral("T"), 100.0, 101.5);
        const DragSession s = makeSession(DragEngineKind::trimZusatztitelEnd(t.id), {}, {}, {t}, 200.0, fps);
        bool clamped = true;
        for (int i = 1; i <= 6; ++i) {
            // Deltas run from -0.5 to -3.0. The expected end is max(101.5 + delta, 100.5), so the
            // title stops at 1 s long however far the trim is pulled.
            const double delta = -0.5 * i;
            const auto lane = preview(s, delta, false).zusatztitel;
            clamped = clamped && lane && !lane->isEmpty()
                && near(lane->first().endSeconds, std::max(101.5 + delta, 100.5));
        }
        r.check(clamped,
                QStringLiteral("narrow-block right trim: end == orig + delta, clamped at min duration (no accumulation)"));
        // A 0.2 s title at 50 points per second would be 10 points wide.
        const VisualRect rect = ztVisualRect(10.0, 10.2, 50.0);
        r.check(rect.x == 500.0 && rect.width == minZusatztitelVisualWidth,
                QStringLiteral("visual rect applies the min-width clamp (shared by render + hit test)"));
    }

    header(QStringLiteral("Test 5: commit frame alignment"));
    {
        const EditorKeyword a = kw(10, 12);
        const DragSession s = makeSession(DragEngineKind::moveKeyword(a.id), {a}, {}, {}, clip, fps);
        // Moving by 0.337 gives 10.337–12.337, which is off the 24 fps grid. Commit must snap both
        // edges to frames. Preview is not required to.
        const auto moved = find(commit(s, 0.337, false).keywords, a.id);
        r.check(moved && onFrame(moved->startSeconds, 24), QStringLiteral("committed start lands on a frame boundary"));
        r.check(moved && onFrame(moved->endSeconds, 24), QStringLiteral("committed end lands on a frame boundary"));
        // 10.03 s is 240.72 frames at 24 fps: the nearest frame is 241.
        r.check(frameAlign(10.03, 24) == 241.0 / 24.0, QStringLiteral("frameAlign lands exactly on k/fps"));
    }

    header(QStringLiteral("Test 6: Option-roll locked side"));
    {
        const EditorKeyword left = kw(10, 12);
        const EditorKeyword right = kw(12, 14);
        // The roll edits the shared edge at 12. With the left side locked, only the left block's
        // end may move.
        DragSession s = makeSession(DragEngineKind::rollEdit(left.id, right.id, true), {left, right}, {}, {}, clip, fps);
        s.lockedRollSide = RollSide::left;
        // Pushing +0.6 would carry the left end to 12.6, into the right block. The end must stay
        // at or below 12, and the right block must come out identical.
        const DragPreviewResult pushed = preview(s, 0.6, false);
        const auto l = find(pushed.keywords, left.id);
        r.check(l && l->endSeconds <= 12.000000001, QStringLiteral("locked-left roll can never overlap the right keyword"));
        const auto rr = find(pushed.keywords, right.id);
        r.check(rr && *rr == right, QStringLiteral("right keyword is untouched while side is locked left"));
        const auto pulled = find(preview(s, -0.5, false).keywords, left.id);
        r.check(pulled && near(pulled->endSeconds, 11.5), QStringLiteral("locked-left roll trims left keyword's end"));
    }

    header(QStringLiteral("Test 7: move snaps on both edges"));
    {
        const EditorKeyword a = kw(10, 11);
        // The only target is 15.0, with radius 0.1. Delta 3.95 puts A at 13.95–14.95: the start is
        // far from 15, but the end is 0.05 away.
        const DragSession s = makeSession(DragEngineKind::moveKeyword(a.id), {a}, {}, {}, clip, fps, {15.0}, 0.1);
        const auto free = find(preview(s, 3.95, false).keywords, a.id);
        r.check(free && near(free->startSeconds, 13.95), QStringLiteral("snapping off: free positioning"));
        const DragPreviewResult snapped = preview(s, 3.95, true);
        const auto moved = find(snapped.keywords, a.id);
        // The end snaps to 15.0 and the start follows to 14.0, keeping A 1 s long.
        r.check(moved && near(moved->endSeconds, 15.0), QStringLiteral("END edge snaps to target at 15.0 (start follows)"));
        r.check(snapped.snapLineSeconds && *snapped.snapLineSeconds == 15.0,
                QStringLiteral("snap line reports the snapped target"));
    }

    header(QStringLiteral("Test 8: crew-talk sweep transit-restore"));
    {
        const EditorKeyword a = kw(10, 12);
        const EditorKeyword b = kw(13, 15);
        // The crew-talk block at 0–2 is moved by 10 to 10–12, which exactly covers A. Preview
        // hides A and leaves B at 13–15. Sweeping back must restore both blocks from the snapshot.
        const DragSession s = makeSession(DragEngineKind::moveCrewTalk(0), {a, b}, {TimeRange {0.0, 2.0}}, {}, clip, fps);
        const auto covered = preview(s, 10.0, false).keywords;
        r.check(covered && !find(covered, a.id), QStringLiteral("crew fully covering keyword A hides it in preview"));
        const auto back = preview(s, 0, false).keywords;
        r.check(back && *back == QList<EditorKeyword> {a, b},
                QStringLiteral("sweeping the crew block back restores every keyword"));
    }
}

void runNeighbourTests(HarnessReport& r)
{
    using namespace TimelineDragEngine;
    constexpr double clip = 120.0;
    // 25 fps here, so the 0.5 s minimum used below is 12.5 frames.
    constexpr double fps = 25.0;

    header(QStringLiteral("Test 9: move into a long neighbour trims its head (#541)"));
    {
        const EditorKeyword m = kw(10, 15);
        const EditorKeyword n = kw(15, 40);
        const EditorKeyword f = kw(45, 70);
        const DragSession s = makeSession(DragEngineKind::moveKeyword(m.id), {m, n, f}, {}, {}, clip, fps);

        // Moving M by 5.2 puts it at 15.2–20.2, inside N. N must keep its tail as 20.2–40 rather
        // than being deleted or reduced to its head.
        const auto pushed = commit(s, 5.2, false).keywords;
        const auto trimmed = find(pushed, n.id);
        r.check(trimmed.has_value(), QStringLiteral("neighbour survives a move past its own start (was deleted)"));
        r.check(trimmed && near(trimmed->startSeconds, 20.2) && near(trimmed->endSeconds, 40),
                QStringLiteral("neighbour is head-trimmed to [20.2, 40] — its tail survives, not a head stub"));

        int deletions = 0;
        bool farTouched = false;
        double shortest = std::numeric_limits<double>::infinity();
        // Deltas from -20 to +50 in 0.1 steps, 701 commits in all. For each, neither neighbour may
        // vanish or shrink below 0.5 s, and F must stay exactly at 45–70.
        for (int k = 0; k <= 700; ++k) {
            const auto lane = commit(s, -20.0 + 0.1 * k, false).keywords;
            if (!lane)
                continue;
            for (const QUuid& id : {n.id, f.id}) {
                const auto block = find(lane, id);
                if (!block)
                    ++deletions;
                else
                    shortest = std::min(shortest, block->endSeconds - block->startSeconds);
            }
            const auto far = find(lane, f.id);
            if (far && (far->startSeconds != 45.0 || far->endSeconds != 70.0))
                farTouched = true;
        }
        r.check(deletions == 0, QStringLiteral("no neighbour is deleted at any of 701 drag positions"));
        r.check(shortest >= 0.499999999,
                QStringLiteral("every surviving neighbour keeps at least minKeywordDuration (frame-aligned)"));
        r.check(!farTouched, QStringLiteral("the block two positions away is never touched"));

        // At delta 30, M would land on 40–45 and swallow all of N. N must stay at its minimum
        // length, and M must stop with its end on N's new start.
        const auto shoved = commit(s, 30.0, false).keywords;
        const auto rest = find(shoved, n.id);
        r.check(rest && rest->endSeconds - rest->startSeconds >= 0.499999999,
                QStringLiteral("a far shove leaves the neighbour at its minimum duration, not deleted"));
        const auto mover = find(shoved, m.id);
        r.check(mover && rest && near(mover->endSeconds, rest->startSeconds),
                QStringLiteral("the moved block comes to rest flush against the trimmed neighbour"));
    }

    header(QStringLiteral("Test 10: unrelated drag does not delete a pre-existing short block"));
    {
        const EditorKeyword d = kw(10, 15);
        // At 0.3 s this block is already shorter than the 0.5 s minimum. Moving D by 1 s nowhere
        // near it must not drop it.
        const EditorKeyword shortBlock = kw(80.0, 80.3);
        const DragSession move = makeSession(DragEngineKind::moveKeyword(d.id), {d, shortBlock}, {}, {}, clip, fps);
        const auto moved = commit(move, 1.0, false).keywords;
        r.check(moved && find(moved, shortBlock.id), QStringLiteral("short block 65 s away from the drag is left alone"));

        const EditorKeyword remnant = kw(15.0, 15.4);
        const DragSession trim = makeSession(DragEngineKind::trimKeywordEnd(d.id), {d, remnant}, {}, {}, clip, fps);
        // Extending D's end by 0.2 to 15.2 cuts the remnant to 15.2–15.4, which is 0.2 s and below
        // the minimum. A block this gesture shortened is dropped, unlike the untouched short block
        // above.
        const auto trimmed = commit(trim, 0.2, false).keywords;
        r.check(trimmed && !find(trimmed, remnant.id),
                QStringLiteral("a remnant this gesture shortened below the minimum is still dropped"));
    }
}

}
