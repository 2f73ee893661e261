// The magnetic-ripple checks of the drag-engine self-check (Test 11) and the counter-check of
// the start-edge ripple trim on generated lanes (Test 12).
#include "selfchecks/editor/DragEngineHarness.h"

#include "editor/drag/DragCommit.h"
#include "editor/drag/DragPreview.h"
#include "editor/drag/TimelineDragEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace DragEngineHarness {

namespace {

// Four blocks with gaps of 3, 5 and 4 s: a [10,15], b [18,20], c [25,40], e [44,46]. The member
// initializers call kw on each construction, so every Lane has fresh ids. Each sub-case builds its
// own Lane.
struct Lane {
    EditorKeyword a = kw(10, 15);
    EditorKeyword b = kw(18, 20);
    EditorKeyword c = kw(25, 40);
    EditorKeyword e = kw(44, 46);
    QList<EditorKeyword> blocks() const { return {a, b, c, e}; }
};

// Commits a session with no crew talk, no titles, no snap targets and a radius of 0.25 s. By
// default the clip is 120 s at 25 fps. The third commit argument is false here; only the snapping
// sub-check of Test 12 passes true.
DragCommitResult commitKind(const DragEngineKind& kind, const QList<EditorKeyword>& lane, double delta,
                            const QSet<QUuid>& group = {}, double clip = 120.0, double fps = 25.0)
{
    return TimelineDragEngine::commit(makeSession(kind, lane, {}, {}, clip, fps, {}, 0.25, group), delta, false);
}

// Gives the committed keyword lane as rounded, start-sorted spans. If the commit returns no
// keyword lane, the result is an empty list.
Spans rippleSpans(const DragEngineKind& kind, const QList<EditorKeyword>& lane, double delta,
                  const QSet<QUuid>& group = {}, double clip = 120.0, double fps = 25.0)
{
    return spans(commitKind(kind, lane, delta, group, clip, fps).keywords);
}

// True when the first front.size() spans equal front exactly. The checks use it to show that
// blocks ahead of the drag kept their places.
bool startsWith(const Spans& s, const Spans& front)
{
    return s.size() >= front.size() && s.mid(0, front.size()) == front;
}

}

// Each sub-case builds a fresh lane, commits one drag and compares the rounded result with a
// literal span list worked out by hand.
void runMagneticRippleTests(HarnessReport& r)
{
    using K = DragEngineKind;
    header(QStringLiteral("Test 11: magnetic ripple — the whole side travels, lengths are kept (#548)"));

    subHeader(QStringLiteral("move RIGHT carries every following block"));
    {
        const Lane l;
        // b moved +3 becomes [21,23], and c and e shift by the same 3 s to [28,43] and [47,49]; a
        // stays at [10,15].
        const Spans s = rippleSpans(K::rippleMoveKeyword(l.b.id), l.blocks(), 3);
        r.check(s == Spans {{10, 15}, {21, 23}, {28, 43}, {47, 49}},
                QStringLiteral("dragged block +3 s and all three blocks behind it +3 s, each keeping its length (got ")
                    + got(s));
        r.check(startsWith(s, {{10, 15}}), QStringLiteral("the block in FRONT of the drag does not move"));
    }

    subHeader(QStringLiteral("move LEFT carries the FOLLOWING blocks and leaves the front alone"));
    {
        const Lane l;
        // c moved −4 becomes [21,36] and e becomes [40,42]. b still ends at 20, so the 1 s gap in
        // front of c shrinks but does not close.
        const Spans s = rippleSpans(K::rippleMoveKeyword(l.c.id), l.blocks(), -4);
        r.check(s == Spans {{10, 15}, {18, 20}, {21, 36}, {40, 42}},
                QStringLiteral("dragged block −4 s and the block behind it −4 s (got ") + got(s));
        r.check(startsWith(s, {{10, 15}, {18, 20}}),
                QStringLiteral("nothing in FRONT of the drag moves (it was reported that every clip in front moved too)"));
    }

    subHeader(QStringLiteral("a leftward move brakes flush against the last block that stays put"));
    {
        const Lane l;
        // A −20 drag would put c's start at 5, but b ends at 20, so the shift is held to −5: c
        // [20,35] and e [39,41].
        const Spans s = rippleSpans(K::rippleMoveKeyword(l.c.id), l.blocks(), -20);
        r.check(s == Spans {{10, 15}, {18, 20}, {20, 35}, {39, 41}},
                QStringLiteral("the drag stops at the neighbour's end, it does not run through it (got ") + got(s));
    }

    subHeader(QStringLiteral("two blocks selected and dragged LEFT — the case that was reported"));
    {
        const Lane l;
        // With b and c grouped, −2 gives b [16,18], c [23,38] and e [42,44]. a ends at 15, so
        // there was 3 s of room.
        const Spans s = rippleSpans(K::rippleMoveKeyword(l.c.id), l.blocks(), -2, {l.b.id, l.c.id});
        r.check(s == Spans {{10, 15}, {16, 18}, {23, 38}, {42, 44}},
                QStringLiteral("both selected blocks and everything behind them moved −2 s (got ") + got(s));
        r.check(startsWith(s, {{10, 15}}), QStringLiteral("the block in FRONT of the selection stays exactly where it was"));
    }

    subHeader(QStringLiteral("…and that leftward multi-drag brakes at the block in front, never through it"));
    {
        const Lane l;
        // −10 is held to −3, because b starts at 18 and a ends at 15. The result is b [15,17], c
        // [22,37] and e [41,43].
        const Spans s = rippleSpans(K::rippleMoveKeyword(l.c.id), l.blocks(), -10, {l.b.id, l.c.id});
        r.check(s == Spans {{10, 15}, {15, 17}, {22, 37}, {41, 43}},
                QStringLiteral("the selection comes to rest flush at 15 s (got ") + got(s));
    }

    subHeader(QStringLiteral("two blocks selected and dragged RIGHT — the case that was reported as working"));
    {
        const Lane l;
        // Expected to match the single-block +3 drag of b at the top of this test, because b and
        // everything behind it move alike.
        const Spans s = rippleSpans(K::rippleMoveKeyword(l.c.id), l.blocks(), 3, {l.b.id, l.c.id});
        r.check(s == Spans {{10, 15}, {21, 23}, {28, 43}, {47, 49}},
                QStringLiteral("both selected blocks and the tail moved +3 s (got ") + got(s));
    }

    subHeader(QStringLiteral("a single-block ripple is unchanged by all of the above"));
    {
        const Lane l;
        // All three runs use the same −4 delta. A group holding only the anchor, or a group that
        // does not contain the anchor, must give the same lane as no group at all.
        const Spans none = rippleSpans(K::rippleMoveKeyword(l.c.id), l.blocks(), -4);
        const Spans self = rippleSpans(K::rippleMoveKeyword(l.c.id), l.blocks(), -4, {l.c.id});
        const Spans elsewhere = rippleSpans(K::rippleMoveKeyword(l.c.id), l.blocks(), -4, {l.a.id});
        r.check(self == none, QStringLiteral("a one-element selection ripples exactly like no selection at all"));
        r.check(elsewhere == none, QStringLiteral("a selection elsewhere in the lane is ignored (got ") + got(elsewhere));
    }

    subHeader(QStringLiteral("the roll-point case: ⇧ at a packed edit point, WITH a multi-selection"));
    {
        // q, anchor and t touch at 15 and 20 with no gap, so the anchor's end edge is also t's
        // start.
        const EditorKeyword p = kw(4, 8), q = kw(10, 15), anchor = kw(15, 20), t = kw(20, 25), u = kw(30, 35);
        const QList<EditorKeyword> lane {p, q, anchor, t, u};
        const QSet<QUuid> group {q.id, anchor.id};
        // Trimming the anchor's end by −2 gives [15,18], t pulled to [18,23] and u to [28,33]. q
        // is in the group but sits in front, so it stays.
        Spans s = rippleSpans(K::rippleTrimKeywordEnd(anchor.id), lane, -2, group);
        r.check(s == Spans {{4, 8}, {10, 15}, {15, 18}, {18, 23}, {28, 33}},
                QStringLiteral("the outgoing block's end −2 s pulls the tail with it (got ") + got(s));
        r.check(startsWith(s, {{4, 8}, {10, 15}}),
                QStringLiteral("…and the selected block in front is NOT dragged along by the trim"));
        // +2 gives anchor [15,22], t [22,27] and u [32,37].
        s = rippleSpans(K::rippleTrimKeywordEnd(anchor.id), lane, 2, group);
        r.check(s == Spans {{4, 8}, {10, 15}, {15, 22}, {22, 27}, {32, 37}},
                QStringLiteral("the same edge +2 s pushes the tail out, front untouched (got ") + got(s));
    }

    // Returns a new list on each call: A [5,8], B [12,14], C [20,30].
    const auto titles = [] {
        return QList<ZusatztitelBlockData> {title(QStringLiteral("A"), 5, 8), title(QStringLiteral("B"), 12, 14),
                                            title(QStringLiteral("C"), 20, 30)};
    };
    subHeader(QStringLiteral("the Additional-Titles lane, two titles selected, dragged LEFT"));
    {
        const QList<ZusatztitelBlockData> zt = titles();
        // C moved −3 with B in the group gives B [9,11] and C [17,27]. A ends at 8, so −3 still
        // fits and is not held.
        const DragCommitResult result = TimelineDragEngine::commit(
            makeSession(K::rippleMoveZusatztitel(zt[2].id), {}, {}, zt, 100, 25, {}, 0.25, {zt[1].id, zt[2].id}), -3,
            false);
        const Spans s = ztSpansExact(result.zusatztitel);
        r.check(s == Spans {{5, 8}, {9, 11}, {17, 27}},
                QStringLiteral("both selected titles moved −3 s, the title in front stayed (got ") + got(s));
    }

    subHeader(QStringLiteral("ripple over 3+ neighbours preserves every gap and every length"));
    {
        const Lane l;
        const Spans before = spans(l.blocks());
        // 12.4 s is 310 whole frames at 25 fps, so frame alignment leaves it unchanged. e ends at
        // 58.4, well inside the 200 s clip, so no clamp applies.
        const Spans after = rippleSpans(K::rippleMoveKeyword(l.a.id), l.blocks(), 12.4, {}, 200, 25);
        r.check(after.size() == 4, QStringLiteral("no block was dropped"));
        // Starts false if the counts differ. The loop only runs to the shorter length, so no index
        // goes out of range.
        bool lengthsKept = after.size() == before.size();
        QList<double> deltas;
        for (qsizetype i = 0; i < std::min(after.size(), before.size()); ++i) {
            lengthsKept = lengthsKept && std::fabs((after[i][1] - after[i][0]) - (before[i][1] - before[i][0])) < 1e-9;
            deltas.append(after[i][0] - before[i][0]);
        }
        r.check(lengthsKept, QStringLiteral("every one of the four blocks keeps its exact length (got ") + got(after));
        // The empty guard matters because all_of on an empty range is true and would pass a lane
        // with no blocks.
        const bool sameDelta = !deltas.isEmpty()
            && std::all_of(deltas.begin(), deltas.end(), [&](double d) { return std::fabs(d - deltas.first()) < 1e-9; });
        r.check(sameDelta, QStringLiteral("all four moved by the SAME delta, so no gap changed (got ") + text(deltas)
                               + QLatin1Char(')'));
        r.check(!deltas.isEmpty() && std::fabs(deltas.first() - 12.4) < 1e-9,
                QStringLiteral("…and that delta is the one the user dragged"));
    }

    subHeader(QStringLiteral("ripple trim END: the anchor's start is fixed, everything behind travels"));
    {
        const Lane l;
        // Extending b's end by 2 gives [18,22], and c and e move +2. The −1 case gives [18,19],
        // with c at [24,39] and e at [43,45].
        Spans s = rippleSpans(K::rippleTrimKeywordEnd(l.b.id), l.blocks(), 2);
        r.check(s == Spans {{10, 15}, {18, 22}, {27, 42}, {46, 48}},
                QStringLiteral("extending by 2 s pushes the two blocks behind it by 2 s (got ") + got(s));
        s = rippleSpans(K::rippleTrimKeywordEnd(l.b.id), l.blocks(), -1);
        r.check(s == Spans {{10, 15}, {18, 19}, {24, 39}, {43, 45}},
                QStringLiteral("shortening by 1 s pulls them back by 1 s — the gap behind never changes (got ") + got(s));
    }

    subHeader(QStringLiteral("ripple trim START: the anchor's start is fixed, everything AFTER the cut travels"));
    {
        const Lane l;
        // c's start stays at 25 while its length goes from 15 to 12, so its end moves to 37 and e
        // is pulled −3 to [41,43]. The start edge is the grabbed one, but the end moves by −d.
        Spans s = rippleSpans(K::rippleTrimKeywordStart(l.c.id), l.blocks(), 3);
        r.check(s == Spans {{10, 15}, {18, 20}, {25, 37}, {41, 43}},
                QStringLiteral("cutting 3 s off the head shortens the block by 3 s and pulls the tail 3 s forward (got ")
                    + got(s));
        r.check(startsWith(s, {{10, 15}, {18, 20}}),
                QStringLiteral("nothing in front of the anchor moved — the block stays where it was, as asked"));
        s = rippleSpans(K::rippleTrimKeywordStart(l.c.id), l.blocks(), -2);
        // −2 lengthens c from 15 to 17, giving [25,42], and pushes e to [46,48].
        r.check(s == Spans {{10, 15}, {18, 20}, {25, 42}, {46, 48}},
                QStringLiteral("giving the head 2 s back lengthens the block and pushes the tail out by 2 s (got ")
                    + got(s));
    }

    subHeader(QStringLiteral("…and that makes the two ripple trims ONE transform, driven from opposite edges"));
    {
        const Lane l;
        const QList<EditorKeyword> lane = l.blocks();
        QStringList differences;
        for (qsizetype i = 0; i < lane.size(); ++i) {
            // 4 blocks × 5 distances give 20 pairs. Each pair compares an end trim by d with a
            // start trim by −d on the same lane, so the ids match too.
            for (double d : {-4.0, -1.0, 0.5, 2.0, 7.0}) {
                const Spans end = rippleSpans(K::rippleTrimKeywordEnd(lane[i].id), lane, d);
                const Spans start = rippleSpans(K::rippleTrimKeywordStart(lane[i].id), lane, -d);
                if (end != start)
                    differences.append(QStringLiteral("block %1 d=").arg(i) + text(d) + QStringLiteral(": end ")
                                       + text(end) + QStringLiteral(" vs start ") + text(start));
            }
        }
        // differences.value(0) gives an empty string when there is nothing to show.
        r.check(differences.isEmpty(),
                QStringLiteral("rippleTrimStart(−d) == rippleTrimEnd(+d) on every block, in both directions (")
                    + differences.value(0) + QLatin1Char(')'));
    }

    subHeader(QStringLiteral("ripple trim START at the clip's edges"));
    {
        const Lane l;
        // A cut of 500 is held at the minimum: c becomes [25,25.52], 13 frames at 25 fps. That is
        // a cut of 14.48 s, and e moves by the same amount to [29.52,31.52].
        Spans s = rippleSpans(K::rippleTrimKeywordStart(l.c.id), l.blocks(), 500);
        r.check(s == Spans {{10, 15}, {18, 20}, {25, 25.52}, {29.52, 31.52}},
                QStringLiteral("a runaway head cut stops at minKeywordDuration, tail pulled by the same 14.48 s (got ")
                    + got(s));
        const EditorKeyword p = kw(10, 15), q = kw(100, 118);
        // q [100,118] in a 120 s clip has only 2 s of room, so p grows only by 2 to [10,17]
        // although −50 was asked.
        s = rippleSpans(K::rippleTrimKeywordStart(p.id), {p, q}, -50);
        r.check(s == Spans {{10, 17}, {102, 120}},
                QStringLiteral("the block grows only until the last block sits flush on the clip end (got ") + got(s));
    }

    subHeader(QStringLiteral("nothing is ever deleted, overlapped or compressed, at any drag distance"));
    {
        const Lane l;
        const QList<EditorKeyword> lane = l.blocks();
        // One gesture together with the selection group it is committed with.
        struct Sweep {
            DragEngineKind kind;
            QSet<QUuid> group;
        };
        const QList<Sweep> sweeps {{K::rippleMoveKeyword(l.b.id), {}},
                                   {K::rippleTrimKeywordStart(l.c.id), {}},
                                   {K::rippleTrimKeywordEnd(l.b.id), {}},
                                   {K::rippleMoveKeyword(l.c.id), {l.b.id, l.c.id}}};
        int deletions = 0, overlaps = 0, outside = 0, lengthChanges = 0;
        for (const Sweep& sweep : sweeps) {
            // k from 0 to 800 sweeps −40 to +40 s in 0.1 s steps in a 60 s clip. That is 801
            // commits per sweep and 3204 over the four sweeps.
            for (int k = 0; k <= 800; ++k) {
                auto committed = commitKind(sweep.kind, lane, -40.0 + 0.1 * k, sweep.group, 60, 25).keywords;
                // A result with no keyword lane counts toward none of the four tallies.
                if (!committed)
                    continue;
                if (committed->size() != 4)
                    ++deletions;
                // Sorting is needed so that neighbour overlap and the first and last edges can be
                // read off in order.
                TimelineDragEngine::stableSortByStart(*committed);
                for (qsizetype i = 1; i < committed->size(); ++i) {
                    if ((*committed)[i].startSeconds < (*committed)[i - 1].endSeconds - 1e-9)
                        ++overlaps;
                }
                if (!committed->isEmpty()
                    && (committed->first().startSeconds < -1e-9 || committed->last().endSeconds > 60.000000001))
                    ++outside;
                for (const EditorKeyword& old : lane) {
                    // The anchor is skipped because a trim may change its length; only carried
                    // blocks must keep theirs.
                    if (old.id == sweep.kind.id)
                        continue;
                    const auto now = find(committed, old.id);
                    if (now && std::fabs((now->endSeconds - now->startSeconds) - (old.endSeconds - old.startSeconds)) > 1e-9)
                        ++lengthChanges;
                }
            }
        }
        r.check(deletions == 0, QStringLiteral("no block is deleted at any of 3204 ripple positions"));
        r.check(overlaps == 0, QStringLiteral("no two blocks ever overlap"));
        r.check(lengthChanges == 0,
                QStringLiteral("no carried block's length is ever changed — only the anchor's, and only on a trim"));
        r.check(outside == 0, QStringLiteral("nothing is ever pushed outside the clip"));
    }

    subHeader(QStringLiteral("a ripple trim still respects the anchor's own minimum duration"));
    {
        const Lane l;
        // b is only 2 s long, so −10 would give a negative length. The check expects at least 0.5
        // s, with a small tolerance.
        const auto committed = commitKind(K::rippleTrimKeywordEnd(l.b.id), l.blocks(), -10).keywords;
        const auto anchor = find(committed, l.b.id);
        r.check(anchor && anchor->endSeconds - anchor->startSeconds >= 0.499999999,
                QStringLiteral("a far-shortening ripple trim stops at minKeywordDuration instead of collapsing the block"));
        r.check(committed && committed->size() == 4, QStringLiteral("…and it is not deleted by the commit filter either"));
    }

    subHeader(QStringLiteral("every committed edge lands on the frame grid, lengths untouched"));
    {
        const Lane l;
        // 7.337 s is 176.088 frames at 24 fps, not a whole number, so the commit must align. Every
        // edge of the Lane is a whole second and so already lies on the 24 fps grid.
        auto committed = commitKind(K::rippleMoveKeyword(l.a.id), l.blocks(), 7.337, {}, 200, 24).keywords;
        QList<EditorKeyword> sorted = committed.value_or(QList<EditorKeyword>());
        TimelineDragEngine::stableSortByStart(sorted);
        bool onGrid = committed.has_value();
        QList<double> lengths;
        for (const EditorKeyword& k : sorted) {
            // An edge counts as on the grid when edge × 24 is within 1e-6 of a whole number.
            for (double edge : {k.startSeconds, k.endSeconds})
                onGrid = onGrid && std::fabs(edge * 24 - std::round(edge * 24)) < 1e-6;
            lengths.append(k.endSeconds - k.startSeconds);
        }
        r.check(onGrid, QStringLiteral("a 7.337 s ripple commits on whole frames"));
        // These are the Lane's own lengths for a, b, c and e, in start order.
        const QList<double> expected {5.0, 2.0, 15.0, 2.0};
        bool kept = lengths.size() == expected.size();
        for (qsizetype i = 0; kept && i < lengths.size(); ++i)
            kept = std::fabs(lengths[i] - expected[i]) < 1e-9;
        r.check(kept, QStringLiteral("…and no block gained or lost a frame in the process (got ") + text(lengths)
                          + QLatin1Char(')'));
    }

    subHeader(QStringLiteral("the Additional-Titles lane ripples by the same rule"));
    {
        QList<ZusatztitelBlockData> zt = titles();
        // B moved +4 in a 100 s clip gives B [16,18] and C [24,34]; A stays at [5,8].
        DragCommitResult result = TimelineDragEngine::commit(
            makeSession(K::rippleMoveZusatztitel(zt[1].id), {}, {}, zt, 100, 25), 4, false);
        Spans s = ztSpansExact(result.zusatztitel);
        r.check(s == Spans {{5, 8}, {16, 18}, {24, 34}},
                QStringLiteral("a title dragged right carries the titles behind it, keeping their lengths (got ") + got(s));
        r.check(!result.keywords, QStringLiteral("…and does not touch the keyword lane at all"));
        zt = titles();
        // Extending A's end by 2 gives A [5,10] and carries B to [14,16] and C to [22,32].
        result = TimelineDragEngine::commit(makeSession(K::rippleTrimZusatztitelEnd(zt[0].id), {}, {}, zt, 100, 25), 2,
                                            false);
        s = ztSpansExact(result.zusatztitel);
        r.check(s == Spans {{5, 10}, {14, 16}, {22, 32}},
                QStringLiteral("a title's right edge carries both titles behind it (got ") + got(s));
    }

    subHeader(QStringLiteral("the non-ripple gestures are untouched by all of the above"));
    {
        const Lane l;
        // A plain +6 move puts b at [24,26], over c's start at 25. c must come back with a later
        // start rather than shifted whole, and e must stay at 44.
        const auto committed = commitKind(K::moveKeyword(l.b.id), l.blocks(), 6).keywords;
        const auto c = find(committed, l.c.id);
        r.check(c && c->startSeconds > 25.0,
                QStringLiteral("a PLAIN move still head-trims the neighbour (#541), it does not ripple it"));
        const auto e = find(committed, l.e.id);
        r.check(e && e->startSeconds == 44.0, QStringLiteral("…and the block two positions away is still untouched"));
    }
}

namespace {

// The generator of the counter-check's lanes: xorshift on 64 bits from a fixed seed.
struct Rng {
    // A fixed seed gives the same lanes on every run, so a mismatch named in a message can be
    // reproduced.
    uint64_t state = 0x5EED0598;
    uint64_t next()
    {
        // The three shift-xor steps use shifts of 13, 7 and 17.
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    // Inclusive range: integer(0, 3) is next() % 4, one of 0 to 3.
    int64_t integer(int64_t lo, int64_t hi) { return lo + int64_t(next() % uint64_t(hi - lo + 1)); }
    bool boolean() { return (next() & 1) == 1; }
    // Values run from 0 to 0.999999 in steps of 1e-6.
    double unit() { return double(next() % 1000000) / 1000000.0; }
};

struct GeneratedLane {
    QList<EditorKeyword> blocks;
    double clip = 0;
    double fps = 0;
};

// Blocks come out in start order and never overlap, because each start is at or after the previous
// end. flush lanes put each block right on the cursor; other lanes add a gap of up to 6 s. aligned
// lanes snap edges to the frame grid. The clip ends exactly at the last block in about one lane in
// four, and otherwise up to 30 s later.
GeneratedLane randomLane(Rng& rng)
{
    static const double rates[] = {24, 25, 30, 29.97};
    GeneratedLane lane;
    lane.fps = rates[rng.integer(0, 3)];
    const int64_t n = rng.integer(1, 7);
    const bool flush = rng.boolean();
    const bool aligned = rng.boolean();
    double cursor = rng.unit() * 6;
    for (int64_t i = 0; i < n; ++i) {
        double start = cursor;
        if (!flush) {
            start = cursor + rng.unit() * 6;
            if (aligned)
                start = TimelineDragEngine::frameAlign(start, lane.fps);
        }
        // Before alignment the length is 0.5 to 12.5 s.
        double end = (start + 0.5) + rng.unit() * 12;
        if (aligned) {
            end = TimelineDragEngine::frameAlign(end, lane.fps);
            // After alignment, an end at or before one frame past the start is raised to start +
            // one frame, so no block is empty.
            if (!(end > start + 1.0 / lane.fps))
                end = start + 1.0 / lane.fps;
        }
        lane.blocks.append(kw(start, end));
        cursor = end;
    }
    lane.clip = lane.blocks.last().endSeconds;
    if (rng.integer(0, 3) != 0)
        lane.clip += rng.unit() * 30;
    return lane;
}

// 69 values from −25 to 24.64 in steps of 0.73, computed with fma for a single rounding. Ten edge
// cases follow: ±100, beyond any room; ±0.02; ±0.5; zero; one frame at 24 fps; −0.04, one frame at
// 25 fps; and 3.3333. That makes 79 distances.
QList<double> counterCheckDistances()
{
    QList<double> distances;
    for (int k = 0; k <= 68; ++k)
        distances.append(std::fma(double(k), 0.73, -25.0));
    distances << -100.0 << 100.0 << -0.02 << 0.02 << -0.5 << 0.5 << 0.0 << 1.0 / 24.0 << -0.04 << 3.3333;
    return distances;
}

// The invariants of one committed start-edge ripple trim; appends one text per break.
void checkTrimInvariants(const QString& context, const QList<EditorKeyword>& lane, const EditorKeyword& anchor,
                         double d, double clip, double fps, const std::optional<QList<EditorKeyword>>& result,
                         QStringList& breaks)
{
    const auto now = find(result, anchor.id);
    // Returns early because every later check needs the anchor and a lane of the same size.
    if (!result || result->size() != lane.size() || !now) {
        breaks.append(context + QStringLiteral(": a block vanished"));
        return;
    }
    // Exact comparison: the grabbed start edge must not move by even a rounding step.
    if (now->startSeconds != anchor.startSeconds)
        breaks.append(context + QStringLiteral(": the anchor's START moved"));
    const double change = now->endSeconds - anchor.endSeconds;
    // The end must move in the direction of d or not at all. It may exceed |d| by at most half a
    // frame, which leaves room for frame rounding, for example 0.02 s at 25 fps.
    if (d * change < -1e-12 || std::fabs(change) > std::fabs(d) + 0.5 / fps + 1e-9)
        breaks.append(context + QStringLiteral(": the anchor's end moved by ") + text(change)
                      + QStringLiteral(" against or beyond the gesture"));
    if (now->endSeconds - now->startSeconds < 0.499999999)
        breaks.append(context + QStringLiteral(": the anchor fell below its minimum"));
    for (const EditorKeyword& old : lane) {
        // Blocks that started before the anchor's old end lie in front of it and must keep both
        // edges exactly.
        if (old.id == anchor.id || !(old.startSeconds < anchor.endSeconds))
            continue;
        const auto block = find(result, old.id);
        if (!block || block->startSeconds != old.startSeconds || block->endSeconds != old.endSeconds) {
            breaks.append(context + QStringLiteral(": a block IN FRONT of the cut moved"));
            // Stops at the first block, so each case adds at most one message of this kind.
            break;
        }
    }
    for (const EditorKeyword& old : lane) {
        // Every other block is tail and must shift by exactly the anchor's end change, within
        // 1e-9.
        if (old.id == anchor.id || old.startSeconds < anchor.endSeconds)
            continue;
        const auto block = find(result, old.id);
        if (!block || std::fabs(block->startSeconds - old.startSeconds - change) > 1e-9
            || std::fabs(block->endSeconds - old.endSeconds - change) > 1e-9) {
            breaks.append(context + QStringLiteral(": the tail did not travel by the anchor's own length change"));
            break;
        }
    }
    QList<EditorKeyword> sorted = *result;
    TimelineDragEngine::stableSortByStart(sorted);
    for (qsizetype i = 1; i < sorted.size(); ++i) {
        if (sorted[i].startSeconds < sorted[i - 1].endSeconds - 1e-9)
            breaks.append(context + QStringLiteral(": two blocks overlap after the trim"));
    }
    // Only the first and last edges of the sorted lane are tested against 0 and the clip end.
    if (!sorted.isEmpty() && (sorted.first().startSeconds < -1e-9 || sorted.last().endSeconds > clip + 1e-9))
        breaks.append(context + QStringLiteral(": a block left the clip"));
}

}

void runRippleTrimStartCounterCheckTests(HarnessReport& r)
{
    using K = DragEngineKind;
    using TimelineDragEngine::commit;
    using TimelineDragEngine::preview;
    header(QStringLiteral("Test 12: #598 follow-up counter-check — trimStart(−d) ≡ trimEnd(+d) on generated lanes, "
                          "the ⇧+Drag preview path, an overshooting tail"));

    subHeader(QStringLiteral("(1) rippleTrimStart(−d) ≡ rippleTrimEnd(+d), bit for bit, on 300 generated lanes"));
    {
        // A fresh Rng per run restarts from the fixed seed, so the 300 lanes are the same every
        // time.
        Rng rng;
        const QList<double> distances = counterCheckDistances();
        QStringList commitMismatches, previewMismatches, breaks;
        int triples = 0;
        for (int i = 0; i < 300; ++i) {
            const GeneratedLane lane = randomLane(rng);
            for (const EditorKeyword& anchor : lane.blocks) {
                // Both sessions are built once per anchor from the same blocks and reused for all
                // 79 distances.
                const DragSession s = makeSession(K::rippleTrimKeywordStart(anchor.id), lane.blocks, {}, {}, lane.clip, lane.fps);
                const DragSession e = makeSession(K::rippleTrimKeywordEnd(anchor.id), lane.blocks, {}, {}, lane.clip, lane.fps);
                for (double d : distances) {
                    ++triples;
                    const QString context = QStringLiteral("lane %1 (%2 blocks, fps ").arg(i).arg(lane.blocks.size())
                        + text(lane.fps) + QStringLiteral(", clip ") + text(lane.clip) + QStringLiteral(") anchor [")
                        + text(anchor.startSeconds) + QStringLiteral(", ") + text(anchor.endSeconds)
                        + QStringLiteral("] d ") + text(d);
                    const DragPreviewResult ps = preview(s, -d, false);
                    const DragPreviewResult pe = preview(e, d, false);
                    // Preview results must agree both in the lane and in draggedKeywordIds, the
                    // set the preview highlights.
                    if (!identical(ps.keywords, pe.keywords) || ps.draggedKeywordIds != pe.draggedKeywordIds)
                        previewMismatches.append(context + QStringLiteral(": ") + text(spans(ps.keywords))
                                                 + QStringLiteral(" vs ") + text(spans(pe.keywords)));
                    const auto cs = commit(s, -d, false).keywords;
                    const auto ce = commit(e, d, false).keywords;
                    if (!identical(cs, ce))
                        commitMismatches.append(context + QStringLiteral(": ") + text(spans(cs))
                                                + QStringLiteral(" vs ") + text(spans(ce)));
                    // Only the start-trim commit is checked here; where it matches the end trim,
                    // this covers both.
                    checkTrimInvariants(context, lane.blocks, anchor, d, lane.clip, lane.fps, cs, breaks);
                }
            }
        }
        r.check(commitMismatches.isEmpty(),
                QStringLiteral("commit: rippleTrimStart(−d) is bit-identical to rippleTrimEnd(+d) on all %1 "
                               "(lane, anchor, distance) triples (first mismatch: ").arg(triples)
                    + commitMismatches.value(0, QStringLiteral("none")) + QLatin1Char(')'));
        r.check(previewMismatches.isEmpty(),
                QStringLiteral("preview: the same identity holds tick by tick, highlight set included (first mismatch: ")
                    + previewMismatches.value(0, QStringLiteral("none")) + QLatin1Char(')'));
        r.check(breaks.isEmpty(),
                QStringLiteral("on every one of them the anchor's start and everything in front stand still, the tail "
                               "travels by exactly the anchor's length change, nothing overlaps or leaves the clip (%1 "
                               "breaks; first: ").arg(breaks.size())
                    + breaks.value(0, QStringLiteral("none")) + QLatin1Char(')'));

        // 0.18 s is 4.5 frames at 25 fps, exactly between two frames. The clip end of 37.804974
        // lies just short of the last block's end at 37.805, so the tail already overshoots
        // slightly.
        const EditorKeyword first = kw(5.497992, 17.1386);
        const QList<EditorKeyword> fixed {first, kw(20.944, 26.35), kw(31.849, 37.805)};
        const auto start = commit(makeSession(K::rippleTrimKeywordStart(first.id), fixed, {}, {}, 37.804974, 25),
                                  0.1800000000000006, false).keywords;
        const auto end = commit(makeSession(K::rippleTrimKeywordEnd(first.id), fixed, {}, {}, 37.804974, 25),
                                -0.1800000000000006, false).keywords;
        r.check(identical(start, end), QStringLiteral("a 4.5-frame distance rounds the same way from both edges (start ")
                                           + text(spans(start)) + QStringLiteral(" vs end ") + text(spans(end))
                                           + QLatin1Char(')'));
    }

    subHeader(QStringLiteral("(2) ⇧+Drag on the START edge, tick by tick with snapping ON: the grabbed edge stands still"));
    {
        const EditorKeyword anchor = kw(25, 40), tail = kw(44, 46);
        const QList<EditorKeyword> lane {kw(10, 15), kw(18, 20), anchor, tail};
        // Snap targets at 12 and 27, radius 0.25 s, snapping on in every call below.
        const DragSession s = makeSession(K::rippleTrimKeywordStart(anchor.id), lane, {}, {}, 120, 25, {12, 27});
        QStringList problems;
        DragPreviewResult last;
        // Each pair is the cursor offset and the expected travel. They match except the last: 25 +
        // 2.12 = 27.12 lies within 0.25 of the target at 27, so the travel becomes 2.0. The
        // earlier heads, at 25.28, 25.76, 26.0 and 26.6, are all more than 0.25 from 27.
        const QList<std::pair<double, double>> ticks {{0.28, 0.28}, {0.76, 0.76}, {1.0, 1.0}, {1.6, 1.6}, {2.12, 2.0}};
        for (const auto& [offset, travel] : ticks) {
            const DragPreviewResult p = preview(s, offset, true);
            const Spans expected {{10.0, 15.0}, {18.0, 20.0}, {25.0, 40 - travel}, {44 - travel, 46 - travel}};
            if (spans(p.keywords) != expected)
                problems.append(QStringLiteral("cursor +") + text(offset) + QStringLiteral(": got ") + text(spans(p.keywords))
                                + QStringLiteral(", expected ") + text(expected));
            // Exactly the anchor and its tail; the two blocks in front must not be highlighted.
            if (p.draggedKeywordIds != QSet<QUuid> {anchor.id, tail.id})
                problems.append(QStringLiteral("cursor +") + text(offset) + QStringLiteral(": highlight is not anchor + tail"));
            last = p;
        }
        r.check(problems.isEmpty(),
                QStringLiteral("at every tick the anchor's start stays at 25 s while the cursor sits at 25 + tick; its end "
                               "and the tail travel by exactly the tick (") + problems.value(0) + QLatin1Char(')'));
        r.check(last.snapLineSeconds && *last.snapLineSeconds == 27 && last.snappedKeywordId == anchor.id,
                QStringLiteral("the last tick snapped the cut point (virtual head at 27.12 s) onto the caption edge at 27 s "
                               "— the indicator marks the cut in the original material, under the cursor, not a "
                               "resulting block edge"));
        // Same session, offset and snap flag as the last tick, so the commit must repeat that
        // preview.
        r.check(identical(commit(s, 2.12, true).keywords, last.keywords),
                QStringLiteral("mouse-up commits exactly what the last preview tick showed — nothing jumps on release"));
        // A head at 24 lies far from both targets. A −1 drag lengthens the block to [25,41] and
        // pushes the tail to [45,47].
        const Spans left = spans(preview(s, -1, true).keywords);
        r.check(left == Spans {{10, 15}, {18, 20}, {25, 41}, {45, 47}},
                QStringLiteral("dragging the start edge LEFT by 1 s lengthens the block at its END and pushes the tail "
                               "out — the edge under the cursor still does not move (got ") + got(left));
        const DragSession e = makeSession(K::rippleTrimKeywordEnd(anchor.id), lane, {}, {}, 120, 25, {12, 27});
        // A head at 26.6 is 0.4 from 27, outside the radius, and an end at 38.4 is near neither
        // target, so snapping plays no part in this comparison.
        r.check(identical(preview(e, -1.6, true).keywords, preview(s, 1.6, true).keywords),
                QStringLiteral("…and off any snap target, the start-edge drag by +1.6 s previews the very lane the "
                               "end-edge drag by −1.6 s does"));
    }

    subHeader(QStringLiteral("(3) a tail that already overshoots the clip end is the same wall as a flush one"));
    {
        struct NamedLane {
            QString name;
            QList<EditorKeyword> blocks;
            Spans afterCut;
        };
        // With commitKind's 120 s clip, "flush" ends exactly at 120, "over" ends 0.4 s past it,
        // and "past" has a third block wholly beyond 120. afterCut is the expected lane after a 3
        // s head cut on the first block.
        const QList<NamedLane> lanes {
            {QStringLiteral("flush"), {kw(10, 15), kw(100, 120)}, {{10, 12}, {97, 117}}},
            {QStringLiteral("over"), {kw(10, 15), kw(100, 120.4)}, {{10, 12}, {97, 117.4}}},
            {QStringLiteral("past"), {kw(10, 15), kw(100, 118), kw(121, 121.04)}, {{10, 12}, {97, 115}, {118, 118.04}}},
        };
        for (const NamedLane& lane : lanes) {
            const QUuid anchor = lane.blocks.first().id;
            // Each gesture lengthens the first block or pushes the tail right, and there is no
            // room left before the clip end.
            const QList<std::tuple<QString, DragEngineKind, double>> moves {
                {QStringLiteral("trim start, giving the head back"), K::rippleTrimKeywordStart(anchor), -50.0},
                {QStringLiteral("trim end, lengthening"), K::rippleTrimKeywordEnd(anchor), 50.0},
                {QStringLiteral("move right"), K::rippleMoveKeyword(anchor), 50.0},
            };
            for (const auto& [moveText, kind, delta] : moves) {
                const auto committed = commitKind(kind, lane.blocks, delta).keywords;
                const QString prefix = lane.name + QStringLiteral(" lane, ") + moveText;
                // The lane converts to an optional for the comparison, so a commit that returns no
                // keyword lane fails here.
                r.check(identical(committed, lane.blocks),
                        prefix + QStringLiteral(": refused outright, lane untouched (got ") + got(spans(committed)));
                bool finite = true;
                for (const EditorKeyword& k : committed.value_or(QList<EditorKeyword>()))
                    finite = finite && std::isfinite(k.startSeconds) && std::isfinite(k.endSeconds);
                r.check(finite, prefix + QStringLiteral(": every edge is finite"));
            }
        }
        for (const NamedLane& lane : lanes) {
            // Cutting 3 s off the first block's head gives [10,12] and pulls every later block
            // back 3 s, including any part that lies past the clip end.
            const Spans s = rippleSpans(K::rippleTrimKeywordStart(lane.blocks.first().id), lane.blocks, 3);
            r.check(s == lane.afterCut,
                    lane.name + QStringLiteral(" lane: 3 s off the head still cuts and pulls the tail 3 s forward, "
                                               "overshoot included (got ") + got(s));
        }
        const QList<EditorKeyword> over = lanes[1].blocks;
        const QUuid overshooting = over[1].id;
        // Lengthening the overshooting block by 5 s must be refused, leaving the lane unchanged.
        const auto longer = commitKind(K::rippleTrimKeywordStart(overshooting), over, -5).keywords;
        r.check(identical(longer, over),
                QStringLiteral("an overshooting anchor cannot be lengthened (got ") + got(spans(longer)));
        // A 5 s head cut keeps its start at 100 and takes its length from 20.4 to 15.4, so it ends
        // at 115.4.
        const Spans cut = rippleSpans(K::rippleTrimKeywordStart(overshooting), over, 5);
        r.check(cut == Spans {{10, 15}, {100, 115.4}},
                QStringLiteral("…but its head can be cut, and it keeps ending where it ended minus the cut (got ") + got(cut));
    }
}

}
