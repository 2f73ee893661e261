// The selection-move checks of the drag-engine self-check: a plain move carries its selection
// as one rigid piece, brakes as one piece, and after the commit a pushed neighbour meets the
// mover's edge exactly.
#include "selfchecks/editor/DragEngineHarness.h"

#include "editor/drag/DragCommit.h"
#include "editor/drag/DragPreview.h"

#include <algorithm>
#include <cmath>

namespace DragEngineHarness {

namespace {

// Clip length in seconds; in the checks below the group clamps its outermost block to 0 and to
// this end (114–120 case).
constexpr double clip = 120.0;
// Frame rate handed to every session; the commit check traces 1.3 s × 24 = 31.2, which is rounded
// to 31 frames.
constexpr double fps = 24.0;

// The reported lane: 018, 019 and 020 touch end to start (4–10, 10–16, 16–24), then a 6 s gap
// before 021 at 30–34.
struct ReproLane {
    EditorKeyword b018 = kw(4, 10);
    EditorKeyword b019 = kw(10, 16);
    EditorKeyword b020 = kw(16, 24);
    EditorKeyword b021 = kw(30, 34);
    QList<EditorKeyword> blocks() const { return {b018, b019, b020, b021}; }
};

// Builds a keyword-move session for the grabbed block with the given selection set and commits it
// at delta; callers read only the keyword lane of the result.
DragCommitResult commitMove(const QList<EditorKeyword>& lane, const QUuid& grabbed, const QSet<QUuid>& group,
                            double delta)
{
    return TimelineDragEngine::commit(
        makeSession(DragEngineKind::moveKeyword(grabbed), lane, {}, {}, clip, fps, {}, 0.25, group), delta, false);
}

// Empty when the lane is empty or find yields no block for the id; the same holds for endOf and
// lengthOf.
std::optional<double> startOf(const std::optional<QList<EditorKeyword>>& lane, const QUuid& id)
{
    const auto block = find(lane, id);
    return block ? std::optional<double>(block->startSeconds) : std::nullopt;
}

std::optional<double> endOf(const std::optional<QList<EditorKeyword>>& lane, const QUuid& id)
{
    const auto block = find(lane, id);
    return block ? std::optional<double>(block->endSeconds) : std::nullopt;
}

std::optional<double> lengthOf(const std::optional<QList<EditorKeyword>>& lane, const QUuid& id)
{
    const auto block = find(lane, id);
    return block ? std::optional<double>(block->endSeconds - block->startSeconds) : std::nullopt;
}

// Missing ids are skipped, so the list can be shorter than ids and a later equality check against
// the expected lengths then fails.
QList<double> durations(const std::optional<QList<EditorKeyword>>& lane, const QList<QUuid>& ids)
{
    QList<double> out;
    for (const QUuid& id : ids) {
        if (const auto length = lengthOf(lane, id))
            out.append(*length);
    }
    return out;
}

}

// Each table row commits one move of 019 on a fresh ReproLane and compares every span; the later
// blocks cover an off-grid pair, zero delta and the title lane.
void runSelectionMoveTests(HarnessReport& r)
{
    header(QStringLiteral("--- #612: a plain move carries the selection, rigidly ---"));

    struct Row {
        QString subHeader;
        QString label;
        // This index selects an entry of the groups list built inside the loop, so the two orders
        // must stay in step.
        int group; // 0: empty, 1: 019+020, 2: 018+019, 3: 018+021
        double delta;
        Spans expected;
    };
    // Worked row 4: 020 ends at 24 and 021 must keep 0.5 s, so 020's end stops at 33.5 and the
    // pair travels 9.5 instead of 10. Row 5: 018 starts at 4, so −10 becomes −4 and the pair lands
    // at 0–6, 6–12.
    const QList<Row> rows {
        {QStringLiteral("the reported case: 019 + 020 selected, 019 dragged RIGHT"),
         QStringLiteral("both selected blocks travelled +4 s and BOTH kept their length (got "), 1, 4.0,
         {{4, 10}, {14, 20}, {20, 28}, {30, 34}}},
        {QStringLiteral("the same drag with NO selection still trims the neighbour (#541 intact)"),
         QStringLiteral("an UNselected sibling is still overwritten head-first (got "), 0, 4.0,
         {{4, 10}, {14, 20}, {20, 24}, {30, 34}}},
        {QStringLiteral("dragged LEFT: the selection stays rigid, the block in front gives way"),
         QStringLiteral("both lengths survive the other direction too, 018 is trimmed (got "), 1, -4.0,
         {{4, 6}, {6, 12}, {12, 20}, {30, 34}}},
        {QStringLiteral("the group brakes at the neighbour's minimum — as ONE piece"),
         QStringLiteral("travel stops where 021 would fall below 0.5 s, and the pair arrives intact (got "), 1, 10.0,
         {{4, 10}, {19.5, 25.5}, {25.5, 33.5}, {33.5, 34}}},
        {QStringLiteral("the clip bounds clamp the GROUP, not the grabbed block"),
         QStringLiteral("the pair stops at 0 with both lengths intact (got "), 2, -10.0,
         {{0, 6}, {6, 12}, {16, 24}, {30, 34}}},
        {QStringLiteral("a selection the grabbed block is NOT part of is ignored"),
         QStringLiteral("dragging an unrelated block never drags a selection made elsewhere (got "), 3, 4.0,
         {{4, 10}, {14, 20}, {20, 24}, {30, 34}}},
    };
    for (const Row& row : rows) {
        subHeader(row.subHeader);
        const ReproLane lane;
        // Row 3's set excludes the grabbed 019, so its expected spans equal the no-selection row:
        // 019 at 14–20 and 020 trimmed to 20–24.
        const QList<QSet<QUuid>> groups {
            {}, {lane.b019.id, lane.b020.id}, {lane.b018.id, lane.b019.id}, {lane.b018.id, lane.b021.id}};
        const auto result = commitMove(lane.blocks(), lane.b019.id, groups[row.group], row.delta).keywords;
        const Spans actual = spans(result);
        r.check(actual == row.expected, row.label + got(actual));
        // The address comparison singles out the first row, the reported case, for an extra length
        // check on 020.
        if (&row == &rows.first()) {
            const auto length = lengthOf(result, lane.b020.id);
            r.check(length && *length == 8.0,
                    QStringLiteral("020 is still 8 s long — the bug shortened it to 4 s by treating it as a neighbour"));
        }
    }

    subHeader(QStringLiteral("an OFF-GRID lane: a move may shift, never resize"));
    {
        // Starts that are not multiples of 1/24 s, so any snapping of the edges to frames would
        // show up as a changed length.
        const EditorKeyword a = kw(10.01388888888889, 16.01388888888889);
        const EditorKeyword b = kw(16.01388888888889, 24.01388888888889);
        const auto result = commitMove({a, b}, a.id, {a.id, b.id}, 1.0).keywords;
        // An absent keyword result becomes an empty list, which fails the size check instead of
        // being dereferenced.
        QList<EditorKeyword> sorted = result.value_or(QList<EditorKeyword>());
        // Sorting by start makes lengths[0] belong to a (6 s) and lengths[1] to b (8 s) whatever
        // order the commit returns.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const EditorKeyword& x, const EditorKeyword& y) { return x.startSeconds < y.startSeconds; });
        QList<double> lengths;
        for (const EditorKeyword& k : sorted)
            lengths.append(k.endSeconds - k.startSeconds);
        r.check(lengths.size() == 2 && std::fabs(lengths[0] - 6) < 1e-9 && std::fabs(lengths[1] - 8) < 1e-9,
                QStringLiteral("both durations are bit-exact after the commit (got ") + text(lengths) + QLatin1Char(')'));
    }

    subHeader(QStringLiteral("zero delta is lossless, selection or not"));
    {
        const ReproLane lane;
        const auto result = commitMove(lane.blocks(), lane.b019.id, {lane.b019.id, lane.b020.id}, 0).keywords;
        // Equality is checked on the whole list against the original blocks, not only on the
        // spans.
        r.check(result && *result == lane.blocks(), QStringLiteral("commit at zero delta preserves the snapshot exactly"));
    }

    subHeader(QStringLiteral("the Additional-Titles lane behaves identically"));
    {
        const ZusatztitelBlockData t1 = title(QStringLiteral("T1"), 5, 8);
        const ZusatztitelBlockData t2 = title(QStringLiteral("T2"), 8, 14);
        const ZusatztitelBlockData t3 = title(QStringLiteral("T3"), 20, 24);
        // The keyword lane is empty here and the three titles go in the title slot; +3 takes T1 to
        // 8–11 and T2 to 11–17, which still ends before T3 at 20.
        const DragCommitResult result = TimelineDragEngine::commit(
            makeSession(DragEngineKind::moveZusatztitel(t1.id), {}, {}, {t1, t2, t3}, clip, fps, {}, 0.25,
                        {t1.id, t2.id}),
            3.0, false);
        const Spans actual = ztSpans(result.zusatztitel);
        r.check(actual == Spans {{8, 11}, {11, 17}, {20, 24}},
                QStringLiteral("two selected titles travel together, the third stays (got ") + got(actual));
        // No keyword result is expected because that lane had nothing to move.
        r.check(!result.keywords, QStringLiteral("…and the keyword lane is untouched"));
    }
}

// These cases vary which block is grabbed, which block leads the group, and where an unselected
// block sits, then check that edges meet exactly after an off-grid commit.
void runSelectionMoveCounterCheckTests(HarnessReport& r)
{
    header(QStringLiteral("--- #612 counter-check: group constraints and flush contact after commit ---"));

    subHeader(QStringLiteral("THREE selected blocks with gaps between them travel by one delta"));
    {
        // Gaps of 4 s between a, b and c and a distant d, so ±3 s hits neither d nor the clip
        // start and every block should simply shift.
        const EditorKeyword a = kw(4, 8), b = kw(12, 16), c = kw(20, 26), d = kw(40, 44);
        const QSet<QUuid> group {a.id, b.id, c.id};
        Spans actual = spans(commitMove({a, b, c, d}, b.id, group, 3.0).keywords);
        r.check(actual == Spans {{7, 11}, {15, 19}, {23, 29}, {40, 44}},
                QStringLiteral("+3 s: all three shifted, all three lengths and both gaps kept (got ") + got(actual));
        actual = spans(commitMove({a, b, c, d}, b.id, group, -3.0).keywords);
        r.check(actual == Spans {{1, 5}, {9, 13}, {17, 23}, {40, 44}},
                QStringLiteral("-3 s: the same in the other direction (got ") + got(actual));
    }

    subHeader(QStringLiteral("the group brakes on its LEADING block, whichever block was grabbed"));
    {
        const EditorKeyword b1 = kw(4, 10), b2 = kw(10, 16), b3 = kw(16, 24), b4 = kw(30, 34);
        const QList<EditorKeyword> lane {b1, b2, b3, b4};
        // b3 leads the group to the right: its end may go from 24 to 33.5 (b4 keeps 0.5 s), so all
        // three move 9.5 and b1 lands at 13.5–19.5.
        Spans actual = spans(commitMove(lane, b1.id, {b1.id, b2.id, b3.id}, 10.0).keywords);
        r.check(actual == Spans {{13.5, 19.5}, {19.5, 25.5}, {25.5, 33.5}, {33.5, 34}},
                QStringLiteral("dragging the FIRST block right: travel stops where the THIRD meets the neighbour's "
                               "minimum (got ") + got(actual));
        // b2 leads to the left: its start may fall from 10 to 4.5 (b1 keeps 0.5 s), so −20 becomes
        // −5.5 for b2 and b3 alike.
        actual = spans(commitMove(lane, b3.id, {b2.id, b3.id}, -20.0).keywords);
        r.check(actual == Spans {{4, 4.5}, {4.5, 10.5}, {10.5, 18.5}, {30, 34}},
                QStringLiteral("dragging the LAST block left: travel stops where the FIRST meets the block in front "
                               "(got ") + got(actual));
    }

    subHeader(QStringLiteral("an UNselected block inside the group's span is a neighbour, not a passenger"));
    {
        const EditorKeyword a = kw(4, 8), b = kw(8, 12), c = kw(12, 16), d = kw(20, 24);
        // a's end can push b only until b is 0.5 s long, 8 → 11.5, so the travel is 3.5 and c goes
        // to 15.5–19.5, still clear of d at 20.
        const Spans actual = spans(commitMove({a, b, c, d}, c.id, {a.id, c.id}, 10.0).keywords);
        r.check(actual == Spans {{7.5, 11.5}, {11.5, 12}, {15.5, 19.5}, {20, 24}},
                QStringLiteral("A pushes into B and the WHOLE group stops there, C does not run on alone (got ")
                    + got(actual));
    }

    subHeader(QStringLiteral("the clip's far edge clamps the group's OUTER block"));
    {
        const EditorKeyword p = kw(100, 104), q = kw(110, 116);
        // q's end may move from 116 to 120 only, so +50 becomes +4 for p as well.
        Spans actual = spans(commitMove({p, q}, p.id, {p.id, q.id}, 50.0).keywords);
        r.check(actual == Spans {{104, 108}, {114, 120}},
                QStringLiteral("grabbing the FIRST block: the LAST block's end stops at the clip end (got ") + got(actual));
        const EditorKeyword s = kw(4, 8), t = kw(12, 16);
        // s starts at 4, so −50 becomes −4 for both blocks.
        actual = spans(commitMove({s, t}, t.id, {s.id, t.id}, -50.0).keywords);
        r.check(actual == Spans {{0, 4}, {8, 12}},
                QStringLiteral("grabbing the LAST block: the FIRST block's start stops at 0 (got ") + got(actual));
    }

    // Shared off-grid start for the mover in both following blocks.
    const double offStart = 10.01388888888889;
    subHeader(QStringLiteral("off-grid mover: the preview follows the cursor exactly, the commit quantises ONE distance"));
    {
        const EditorKeyword m = kw(offStart, 16.01388888888889);
        const DragSession s = makeSession(DragEngineKind::moveKeyword(m.id), {m}, {}, {}, clip, fps, {}, 0.25, {m.id});
        // Preview is expected to use the raw delta, with no quantisation, so its start must equal
        // original + 1.3 within 1e-12.
        const auto previewStart = startOf(TimelineDragEngine::preview(s, 1.3, false).keywords, m.id);
        r.check(previewStart && std::fabs(*previewStart - (m.startSeconds + 1.3)) < 1e-12,
                QStringLiteral("preview start == original + cursor delta, to the bit (got ") + text(previewStart)
                    + QLatin1Char(')'));
        const auto committed = TimelineDragEngine::commit(s, 1.3, false).keywords;
        const auto committedStart = startOf(committed, m.id);
        // The commit must land on original + 31/24 s, measured from the original start, not from
        // the previewed start.
        r.check(committedStart && std::fabs(*committedStart - (m.startSeconds + 31.0 / 24.0)) < 1e-12,
                QStringLiteral("commit moved by 31 frames (1.3 s rounded to the grid), from the ORIGINAL edge (got ")
                    + text(committedStart) + QLatin1Char(')'));
        const auto length = lengthOf(committed, m.id);
        r.check(length && std::fabs(*length - 6) < 1e-12, QStringLiteral("…and the length is exactly 6 s"));

        // Same mover with one snap value of 20.3; a preview at 4.28 puts the end near 20.29, close
        // enough for the checks to expect it on 20.3 together with the snap line.
        const DragSession snapping = makeSession(DragEngineKind::moveKeyword(m.id), {m}, {}, {}, clip, fps, {20.3},
                                                 0.25, {m.id});
        const DragPreviewResult p = TimelineDragEngine::preview(snapping, 4.28, true);
        const auto end = endOf(p.keywords, m.id);
        r.check(end && std::fabs(*end - 20.3) < 1e-12 && p.snapLineSeconds && *p.snapLineSeconds == 20.3,
                QStringLiteral("the preview comes to rest ON the off-grid snap target and shows the indicator (got ")
                    + text(end) + QLatin1Char(')'));
    }

    subHeader(QStringLiteral("off-grid mover pushed INTO an on-grid neighbour: the two must MEET at commit"));
    {
        const EditorKeyword m = kw(offStart, 16.01388888888889);
        const EditorKeyword n = kw(20, 24);
        // Deltas on both sides of the point where the mover's end reaches 20; the larger ones push
        // into n.
        for (double delta : {4.03, 4.02, 4.0, 5.5, 20.0}) {
            const auto lane = commitMove({m, n}, m.id, {m.id}, delta).keywords;
            const QString prefix = QLatin1Char('+') + text(delta);
            const auto moverEnd = endOf(lane, m.id);
            const auto neighbourStart = startOf(lane, n.id);
            // max(moverEnd, 20) covers both outcomes: n either keeps its own start at 20 or starts
            // exactly where the mover's committed end lies, within 1e-9.
            r.check(moverEnd && neighbourStart && std::fabs(*neighbourStart - std::max(*moverEnd, 20.0)) < 1e-9,
                    prefix + QStringLiteral(" s: the neighbour's start is its own or sits ON the mover's committed end "
                                            "(mover end ") + text(moverEnd) + QStringLiteral(", neighbour start ")
                        + text(neighbourStart) + QLatin1Char(')'));
            const auto neighbourLength = lengthOf(lane, n.id);
            // The threshold sits just under 0.5 to absorb floating-point error in the protected
            // minimum.
            r.check(neighbourLength && *neighbourLength >= 0.499999999,
                    prefix + QStringLiteral(" s: the neighbour keeps its protected minimum (got ")
                        + text(neighbourLength) + QLatin1Char(')'));
            const auto moverLength = lengthOf(lane, m.id);
            r.check(moverLength && std::fabs(*moverLength - 6) < 1e-12, prefix + QStringLiteral(" s: the mover is still exactly 6 s"));
        }

        const EditorKeyword f = kw(4, 8);
        // Mirror case: moving left into f (4–8), whose end must be min(mover start, 8).
        for (double delta : {-2.03, -2.02, -3.0, -20.0}) {
            const auto lane = commitMove({f, m}, m.id, {m.id}, delta).keywords;
            const QString prefix = text(delta);
            const auto frontEnd = endOf(lane, f.id);
            const auto moverStart = startOf(lane, m.id);
            r.check(frontEnd && moverStart && std::fabs(*frontEnd - std::min(*moverStart, 8.0)) < 1e-9,
                    prefix + QStringLiteral(" s: the block in front keeps its end or ends ON the mover's committed "
                                            "start (front end ") + text(frontEnd) + QStringLiteral(", mover start ")
                        + text(moverStart) + QLatin1Char(')'));
            const auto frontLength = lengthOf(lane, f.id);
            r.check(frontLength && *frontLength >= 0.499999999,
                    prefix + QStringLiteral(" s: the block in front keeps its protected minimum"));
        }

        // p follows m with no gap, so the pair's trailing edge is p's end at 19.0139 and n must
        // meet that edge rather than m's.
        const EditorKeyword p = kw(16.01388888888889, 19.01388888888889);
        const auto lane = commitMove({m, p, n}, m.id, {m.id, p.id}, 1.03).keywords;
        const auto trailingEnd = endOf(lane, p.id);
        const auto neighbourStart = startOf(lane, n.id);
        r.check(trailingEnd && neighbourStart && std::fabs(*neighbourStart - std::max(*trailingEnd, 20.0)) < 1e-9,
                QStringLiteral("pair: the neighbour meets the pair's TRAILING block exactly (trailing end ")
                    + text(trailingEnd) + QStringLiteral(", neighbour start ") + text(neighbourStart) + QLatin1Char(')'));
        const QList<double> lengths = durations(lane, {m.id, p.id});
        QList<double> rounded;
        for (double length : lengths)
            rounded.append(std::round(length * 1000.0) / 1000.0);
        r.check(rounded == QList<double> {6.0, 3.0},
                QStringLiteral("pair: both lengths intact (got ") + text(lengths) + QLatin1Char(')'));
    }
}

}
