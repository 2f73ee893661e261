// Tests 13 to 16 of the canonical-store self-check: Cmd-G at the playhead and its numbering,
// Cmd-drag numbering and suffix runs, all through the editor's own insertion operations.
#include "editor/editing/EditGate.h"
#include "editor/editing/KeywordPlacement.h"
#include "selfchecks/HarnessReport.h"
#include "selfchecks/editor/CanonicalStoreSupport.h"

#include <cmath>

namespace CanonicalStoreTests {

namespace {

// Times are compared by absolute difference below this, so frame-aligned or computed seconds that
// differ from the expected whole values only by floating-point rounding still match.
constexpr double tolerance = 1e-6;
constexpr double minimumBlock = 0.499999999;

// Strict less-than: a difference of exactly the tolerance counts as a mismatch.
bool near(double a, double b)
{
    return std::abs(a - b) < tolerance;
}

// "Block is line n, starting at s and ending at e" with optional parts; the identity part is
// checked first and a failed identity skips the times.
struct Expect {
    // Each part left unset is not checked; a braced {} in an initializer leaves it unset, so
    // {f.ids[6], {}, {}} tests only the line and {{}, 20, 25} only the times.
    std::optional<QUuid> line;
    std::optional<double> start;
    std::optional<double> end;
};
// Returns false at the first part that disagrees; for example block #5 at 10–20.0000001 matches
// {id of #5, {}, 20} because the start is unchecked and the end lies within the tolerance.
bool is(const EditorKeyword& b, const Expect& x)
{
    if (x.line && b.keywordId != *x.line)
        return false;
    if (x.start && !near(b.startSeconds, *x.start))
        return false;
    return !x.end || near(b.endSeconds, *x.end);
}

// Keeps the order of the keys, so the result can be compared with lineIds() of the spans, where
// order matters.
template <typename Key>
QList<QUuid> idsOf(const ScriptFixture<Key>& f, const QList<Key>& keys)
{
    // One entry per key, in the same order, looked up through the fixture's ids.
    QList<QUuid> ids;
    for (const Key& k : keys)
        ids.append(f.ids.value(k));
    return ids;
}

// Runs one insertion and answers the number of undo steps it registered.
template <typename Key>
int insertCounted(const ScriptFixture<Key>& f)
{
    // Counts undo checkpoints before and after: 0 means the insertion did nothing the undo stack
    // saw, 1 means its edits were coalesced, more means they were not.
    const int before = f.undo->checkpointCount();
    KeywordPlacement::insertMissingKeywordAtPlayhead(f.editor());
    return f.undo->checkpointCount() - before;
}

// Same checkpoint counting as insertCounted, for a Cmd-drag from start to end seconds.
template <typename Key>
int dragCounted(const ScriptFixture<Key>& f, double start, double end)
{
    const int before = f.undo->checkpointCount();
    KeywordPlacement::addKeywordByDrag(f.editor(), start, end);
    return f.undo->checkpointCount() - before;
}

// ---- Test 13 --------------------------------------------------------------------------------

ScriptFixture<int> makeGapScenario(double playhead, std::pair<double, double> fiveSpan,
                                   std::optional<std::pair<double, double>> extraFiveSpan, bool placeSeven)
{
    // Line #5 at fiveSpan, an optional second #5 block stacked over it and, when placeSeven is
    // set, #7 at 40–50, which is where #6 is expected to stop.
    QList<Placement> placed {{5, fiveSpan.first, fiveSpan.second}};
    if (extraFiveSpan)
        placed.append({5, extraFiveSpan->first, extraFiveSpan->second});
    if (placeSeven)
        placed.append({7, 40, 50});
    // Line 6 is never placed: it is the line Cmd-G has to insert.
    return makeLines({5, 6, 7}, placed, playhead);
}

} // namespace

// Each case builds its own fixture, so no case sees the timeline, playhead or undo stack of
// another.
void runInsertAtPlayheadTest(HarnessReport& r)
{
    r.section(QStringLiteral("Test 13: Cmd+G insert-at-playhead replaces the block under the playhead (#487)"));
    {
        ScriptFixture<int> f = makeGapScenario(20, {10, 30}, std::nullopt, true);
        // Checks the instrumentation first: a direct registerUndo must raise the counter by
        // exactly one, otherwise every step count below would be meaningless.
        const int before = f.undo->checkpointCount();
        EditGate::registerUndo(f.editor());
        r.check(f.undo->checkpointCount() - before == 1,
                QStringLiteral("instrumentation self-check: CountingUndoManager sees a registerUndo()"));
    }
    {
        // Playhead 20 inside #5 at 10–30: expected #5 trimmed to 10–20 and #6 at 20–40 up to #7's
        // start, all in one undo step.
        ScriptFixture<int> f = makeGapScenario(20, {10, 30}, std::nullopt, true);
        const int steps = insertCounted(f);
        QList<EditorKeyword> s = spans(f.editor());
        r.check(steps == 1, QStringLiteral("A: replace + insert coalesce into ONE undo step"));
        r.check(s.size() == 3, QStringLiteral("A: three blocks afterwards — no stacked duplicate"));
        r.check(is(at(s, 0), {f.ids[5], {}, 20}),
                QStringLiteral("A: #5 gives up the stretch at the playhead (trimmed to 20s), keeping its own line in front"));
        r.check(is(at(s, 1), {f.ids[6], 20, 40}), QStringLiteral("A: #6 spans playhead → start of the NEXT keyword (#7 at 40s)"));
        bool overlaps = false;
        // Compares neighbours in the order spans() returns them; the 1e-9 slack keeps blocks that
        // merely touch, such as 20 and 20, from counting as an overlap.
        for (qsizetype i = 1; i < s.size(); ++i)
            overlaps = overlaps || s[i].startSeconds + 1e-9 < s[i - 1].endSeconds;
        r.check(!overlaps, QStringLiteral("A: no block overlaps its neighbour any more"));
        // Undoing the one step must bring back both blocks as they were: #5 ending at 30 again and
        // no #6.
        EditGate::performUndo(f.editor());
        s = spans(f.editor());
        r.check(s.size() == 2 && is(at(s, 0), {f.ids[5], {}, 30}),
                QStringLiteral("A: a SINGLE undo restores #5's full span and removes the inserted #6"));
    }
    {
        // Playhead 10 is exactly #5's start, so a trimmed head would have zero length; the
        // expected result is no change at all and no undo step.
        ScriptFixture<int> f = makeGapScenario(10, {10, 30}, std::nullopt, true);
        const int steps = insertCounted(f);
        const QList<EditorKeyword> s = spans(f.editor());
        r.check(steps == 0, QStringLiteral("B: nothing fits in front of #5 → no undo step burned"));
        r.check(s.size() == 2, QStringLiteral("B: timeline untouched"));
        r.check(is(at(s, 0), {f.ids[5], 10, 30}), QStringLiteral("B: the block the playhead sits on is NOT deleted by ⌘G"));
        r.check(is(at(s, 1), {f.ids[7], {}, {}}), QStringLiteral("B: #7 untouched as well"));
        r.check(!lineIds(s).contains(f.ids[6]), QStringLiteral("B: and nothing was inserted"));
    }
    {
        // Playhead 30 equals #5's end, so #5 does not cover it and only #6 at 30–40 is added.
        ScriptFixture<int> f = makeGapScenario(30, {10, 30}, std::nullopt, true);
        insertCounted(f);
        const QList<EditorKeyword> s = spans(f.editor());
        r.check(s.size() == 3, QStringLiteral("C: boundary hit inserts without deleting anything"));
        r.check(is(at(s, 0), {f.ids[5], 10, 30}), QStringLiteral("C: the block ending AT the playhead is untouched"));
        r.check(is(at(s, 1), {f.ids[6], 30, 40}), QStringLiteral("C: #6 starts exactly where #5 ends"));
    }
    {
        // #5 at 10–20 ends before playhead 25, so this is a plain gap insert: #6 at 25–40 and #5
        // unchanged.
        ScriptFixture<int> f = makeGapScenario(25, {10, 20}, std::nullopt, true);
        const int steps = insertCounted(f);
        const QList<EditorKeyword> s = spans(f.editor());
        r.check(steps == 1, QStringLiteral("D: one undo step for a plain gap insert"));
        r.check(s.size() == 3, QStringLiteral("D: plain insert, nothing removed"));
        r.check(is(at(s, 0), {f.ids[5], {}, 20}), QStringLiteral("D: #5 keeps its full span — nothing was occupying the playhead"));
        r.check(is(at(s, 1), {f.ids[6], 25, 40}), QStringLiteral("D: #6 spans playhead → #7, exactly as before the fix"));
    }
    {
        // Without #7 there is no block to stop at, so #6 gets the default length of 5 s: 20–25.
        ScriptFixture<int> f = makeGapScenario(20, {10, 30}, std::nullopt, false);
        const int steps = insertCounted(f);
        const QList<EditorKeyword> s = spans(f.editor());
        r.check(steps == 1, QStringLiteral("E: one undo step — the insert no longer needs a following keyword (#502)"));
        r.check(s.size() == 2, QStringLiteral("E: #6 is inserted even though #5 is the clip's last block"));
        r.check(is(at(s, 0), {f.ids[5], {}, 20}), QStringLiteral("E: #5 still gives up only the stretch from the playhead onward"));
        r.check(is(at(s, 1), {f.ids[6], 20, 25}), QStringLiteral("E: #6 spans playhead → +5s (no following block to stop at)"));
    }
    {
        // Two #5 blocks, at 10–30 and 15–35, both cover playhead 20; both must end at 20 (plus
        // 1e-9 slack), giving two #5 heads, #6 at 20–40 and #7, four blocks in all.
        ScriptFixture<int> f = makeGapScenario(20, {10, 30}, std::pair {15.0, 35.0}, true);
        insertCounted(f);
        const QList<EditorKeyword> s = spans(f.editor());
        r.check(s.size() == 4, QStringLiteral("F: both stacked blocks survive as trimmed heads, plus #6 and #7"));
        bool reachesPast = false;
        bool sixOwns = false;
        for (const EditorKeyword& b : s) {
            reachesPast = reachesPast || (b.keywordId == f.ids[5] && b.endSeconds > 20 + 1e-9);
            sixOwns = sixOwns || is(b, {f.ids[6], 20, 40});
        }
        r.check(!reachesPast, QStringLiteral("F: no #5 block reaches past the playhead any more"));
        r.check(sixOwns, QStringLiteral("F: #6 owns the stretch from the playhead to #7 alone"));
    }
    {
        ScriptFixture<int> f = makeGapScenario(10, {10, 30}, std::nullopt, true);
        // Moves the playhead to the frame nearest 10.5, leaving a head of about half a second in
        // front of it, which the editor is expected to keep as a trimmed #5 at 10–p, with #6 from
        // p to 40.
        const double p = f.editor().frameAlign(10.5);
        f.editor().setPlayheadSeconds(p);
        const int steps = insertCounted(f);
        const QList<EditorKeyword> s = spans(f.editor());
        r.check(steps == 1, QStringLiteral("G: one undo step"));
        r.check(s.size() == 3, QStringLiteral("G: #5 trimmed, #6 inserted, #7 untouched (got %1 blocks)").arg(s.size()));
        r.check(is(at(s, 0), {f.ids[5], 10, p}),
                QStringLiteral("G: a keepable head survives, so #5 is TRIMMED to the playhead — not removed"));
        r.check(is(at(s, 1), {f.ids[6], p, 40}), QStringLiteral("G: #6 takes over from the playhead through to #7"));
    }
    {
        ScriptFixture<int> f = makeGapScenario(10, {10, 30}, std::nullopt, true);
        // Playhead 0, 1, 2, 3, 5 and 10 frames after #5's start; every offset is expected to leave
        // a head too short to keep, so nothing may change.
        const double frame = 1.0 / f.editor().fps();
        const QList<EditorKeyword> initial = f.editor().keywords();
        for (int n : {0, 1, 2, 3, 5, 10}) {
            // Resets the blocks before each offset so runs do not build on one another; the undo
            // stack is not reset, which is why steps are counted as differences.
            f.editor().setKeywords(initial);
            f.editor().setPlayheadSeconds(10 + frame * n);
            const int steps = insertCounted(f);
            const QList<EditorKeyword> s = spans(f.editor());
            const QString prefix = QStringLiteral("H/%1f: ").arg(n);
            r.check(steps == 0, prefix + QStringLiteral("no undo step — nothing fits in front of #5"));
            r.check(s.size() == 2, prefix + QStringLiteral("timeline untouched (got %1 blocks)").arg(s.size()));
            r.check(is(at(s, 0), {f.ids[5], 10, 30}), prefix + QStringLiteral("#5 keeps its exact span — the 3-frame case used to delete it"));
            r.check(is(at(s, 1), {f.ids[7], {}, {}}), prefix + QStringLiteral("#7 untouched as well"));
        }
    }
}

void runOneAnchorNumberingTest(HarnessReport& r)
{
    r.section(QStringLiteral("Test 14: ⌘G inserts the next title with only ONE anchor (#502)"));
    // Compares the line ids in spans() order with those of the given numbers, so {5, 7, 6} asserts
    // that exact out-of-order layout.
    const auto lines = [](const ScriptFixture<int>& f, const QList<int>& numbers) {
        return lineIds(spans(f.editor())) == idsOf(f, numbers);
    };
    {
        // Only #1 at 10–30 with the playhead at its end: #2 is numbered up from #1 and runs 30–35
        // on the default 5 s.
        ScriptFixture<int> f = makeScript({{1, 10, 30}}, 30);
        const int steps = insertCounted(f);
        const QList<EditorKeyword> s = spans(f.editor());
        r.check(steps == 1, QStringLiteral("14A: one undo step"));
        r.check(s.size() == 2, QStringLiteral("14A: #002 got inserted (pre-fix this did nothing at all)"));
        r.check(is(at(s, 0), {f.ids[1], {}, 30}),
                QStringLiteral("14A: #001 ends AT the playhead, so it is the left neighbour and stays untouched"));
        r.check(is(at(s, 1), {f.ids[2], 30, 35}),
                QStringLiteral("14A: #002 runs from the playhead for the default 5s (nothing to the right to stop at)"));
        // One undo must remove the single inserted block.
        EditGate::performUndo(f.editor());
        r.check(f.editor().keywords().size() == 1, QStringLiteral("14A: a single undo removes it again"));
    }
    {
        // Empty clip with the playhead at 20: the first line, #1, is placed at 20–25.
        ScriptFixture<int> f = makeScript({}, 20);
        const int steps = insertCounted(f);
        const QList<EditorKeyword> s = spans(f.editor());
        r.check(steps == 1, QStringLiteral("14B: one undo step"));
        r.check(s.size() == 1 && is(at(s, 0), {f.ids[1], {}, {}}),
                QStringLiteral("14B: an empty clip gets #001, not the highest number in the script"));
        r.check(is(at(s, 0), {{}, 20, 25}), QStringLiteral("14B: placed at the playhead, default 5s span"));
    }
    {
        // Playhead 20 inside #1: #1 is trimmed to 10–20 and #2 placed at 20–25.
        ScriptFixture<int> f = makeScript({{1, 10, 30}}, 20);
        const int steps = insertCounted(f);
        const QList<EditorKeyword> s = spans(f.editor());
        r.check(steps == 1, QStringLiteral("14C: one undo step"));
        r.check(s.size() == 2, QStringLiteral("14C: two blocks, not one stacked on the other"));
        r.check(is(at(s, 0), {f.ids[1], {}, 20}), QStringLiteral("14C: #001 is trimmed to the playhead, keeping its own line in front"));
        r.check(is(at(s, 1), {f.ids[2], 20, 25}), QStringLiteral("14C: #002 takes over from the playhead"));
    }
    {
        // Only a successor, #11 at 40–50: the number is counted down from it to #10, which runs
        // from playhead 20 to 40.
        ScriptFixture<int> f = makeScript({{11, 40, 50}}, 20);
        const int steps = insertCounted(f);
        const QList<EditorKeyword> s = spans(f.editor());
        r.check(steps == 1, QStringLiteral("14D: one undo step"));
        r.check(s.size() == 2 && is(at(s, 0), {f.ids[10], {}, {}}),
                QStringLiteral("14D: with only a successor as anchor, ⌘G inserts #010 — not #001"));
        r.check(is(at(s, 0), {{}, 20, 40}), QStringLiteral("14D: #010 runs from the playhead to #011's start"));
    }
    {
        // #5 at 10–20 and #7 at 40–50 with the playhead at 25: #6 at 25–40.
        ScriptFixture<int> f = makeScript({{5, 10, 20}, {7, 40, 50}}, 25);
        insertCounted(f);
        const QList<EditorKeyword> s = spans(f.editor());
        r.check(s.size() == 3 && is(at(s, 1), {f.ids[6], {}, {}}),
                QStringLiteral("14E: #5 … #7 still yields #6, counted forward from the predecessor"));
        r.check(is(at(s, 1), {{}, 25, 40}), QStringLiteral("14E: #6 spans playhead → #7"));
    }
    {
        // #6 is already placed at 60–70, behind #7, so the number between #5 and #7 is taken; the
        // expected result is no insertion and no undo step.
        ScriptFixture<int> f = makeScript({{5, 10, 20}, {7, 40, 50}, {6, 60, 70}}, 25);
        const int steps = insertCounted(f);
        r.check(steps == 0, QStringLiteral("14F: an out-of-order #6 is not duplicated, and no undo step is consumed"));
        r.check(spans(f.editor()).size() == 3 && lines(f, {5, 7, 6}), QStringLiteral("14F: the timeline is left exactly as it was"));
    }
    {
        // #5 and #6 are consecutive, so no number is free between them and nothing is inserted.
        ScriptFixture<int> f = makeScript({{5, 10, 20}, {6, 40, 50}}, 25);
        const int steps = insertCounted(f);
        r.check(steps == 0, QStringLiteral("14G: nothing fits between #5 and #6 → no undo step"));
        r.check(lines(f, {5, 6}), QStringLiteral("14G: timeline untouched"));
    }
    {
        // Playhead 25 is #7's start, so #6, counted from #5, fills the free gap 20–25 before #7
        // and #7 stays 25–40.
        ScriptFixture<int> f = makeScript({{5, 10, 20}, {7, 25, 40}}, 25);
        const int steps = insertCounted(f);
        const QList<EditorKeyword> s = spans(f.editor());
        r.check(steps == 1, QStringLiteral("14H: one undo step"));
        r.check(s.size() == 3, QStringLiteral("14H: #007 survives and #006 is added"));
        r.check(is(at(s, 1), {f.ids[6], {}, {}}),
                QStringLiteral("14H: #006, not #008 — #007 is the successor, not the anchor to count up from"));
        r.check(is(at(s, 1), {{}, 20, 25}), QStringLiteral("14H: #006 fills the free gap in FRONT of #007"));
        r.check(is(at(s, 2), {f.ids[7], 25, 40}), QStringLiteral("14H: #007 keeps its exact span — nothing trimmed, moved or removed"));
        EditGate::performUndo(f.editor());
        r.check(lines(f, {5, 7}), QStringLiteral("14H: one undo restores the timeline"));
    }
    {
        // Only #3 at 10–30 with the playhead at its start: #2 fills the clip head from 0 to 10.
        ScriptFixture<int> f = makeScript({{3, 10, 30}}, 10);
        insertCounted(f);
        const QList<EditorKeyword> s = spans(f.editor());
        r.check(s.size() == 2, QStringLiteral("14I: #003 survives, #002 is added"));
        r.check(is(at(s, 0), {f.ids[2], 0, 10}), QStringLiteral("14I: #002 fills the clip head up to the playhead"));
        r.check(is(at(s, 1), {f.ids[3], 10, {}}), QStringLiteral("14I: #003 untouched"));
    }
    {
        // #5 ends at 24.9 and #7 starts at the playhead, 25; the 0.1 s gap is below the minimum,
        // so nothing may be inserted.
        ScriptFixture<int> f = makeScript({{5, 10, 24.9}, {7, 25, 40}}, 25);
        const int steps = insertCounted(f);
        r.check(steps == 0, QStringLiteral("14J: no undo step for a gap that cannot hold a block"));
        r.check(lines(f, {5, 7}), QStringLiteral("14J: timeline untouched"));
    }
    {
        // Playhead 0 to 10 frames into #7: each run still expects #6 in the gap 20–25 before #7,
        // with #7 unchanged.
        ScriptFixture<int> f = makeScript({{5, 10, 20}, {7, 25, 40}}, 25);
        const double frame = 1.0 / f.editor().fps();
        const QList<EditorKeyword> baseline = f.editor().keywords();
        for (int n : {0, 1, 2, 3, 5, 10}) {
            f.editor().setKeywords(baseline);
            f.editor().setPlayheadSeconds(25 + n * frame);
            const int steps = insertCounted(f);
            const QList<EditorKeyword> s = spans(f.editor());
            const QString prefix = QStringLiteral("14K/%1").arg(n);
            r.check(steps == 1, prefix + QStringLiteral("f: one undo step"));
            r.check(s.size() == 3, prefix + QStringLiteral("f: #007 survives and #006 is added (got %1 blocks)").arg(s.size()));
            r.check(is(at(s, 1), {f.ids[6], {}, {}}),
                    prefix + QStringLiteral("f: #006 — #007 is the successor here, not an anchor to count up from"));
            r.check(is(at(s, 1), {{}, 20, 25}), prefix + QStringLiteral("f: #006 fills the free gap in FRONT of #007"));
            r.check(is(at(s, 2), {f.ids[7], 25, 40}), prefix + QStringLiteral("f: #007 keeps its exact span — the 3-frame case used to delete it"));
        }
    }
    {
        // Moves #7's start n frames past playhead 25, so the room there is n/fps seconds; at 25
        // fps, for instance, n = 13 gives 0.52 s, enough for #6 at 25–s7, while n = 12 gives 0.48
        // s and sends #6 into the gap 20–25 instead.
        ScriptFixture<int> f = makeScript({{5, 10, 20}}, 25);
        const double frame = 1.0 / f.editor().fps();
        for (int n : {0, 1, 2, 3, 5, 7, 10, 12, 13}) {
            const double room = n * frame;
            const double s7 = 25 + room;
            // Rebuilds both blocks each run, since s7 changes with n.
            f.editor().setKeywords({block(f.ids[5], 10, 20), block(f.ids[7], s7, 40)});
            f.editor().setPlayheadSeconds(25);
            const int steps = insertCounted(f);
            const QList<EditorKeyword> s = spans(f.editor());
            const QString prefix = QStringLiteral("14L/%1").arg(n);
            r.check(steps == 1, prefix + QStringLiteral("f: one undo step — the shortcut must not silently do nothing"));
            r.check(s.size() == 3, prefix + QStringLiteral("f: #007 survives and #006 is added (got %1 blocks)").arg(s.size()));
            r.check(is(at(s, 1), {f.ids[6], {}, {}}),
                    prefix + QStringLiteral("f: #006 — #007 is the successor, not an anchor to count up from"));
            r.check(is(at(s, 2), {f.ids[7], s7, 40}),
                    prefix + QStringLiteral("f: #007 keeps its exact span — nothing trimmed, moved or removed"));
            if (room >= minimumBlock)
                r.check(is(at(s, 1), {{}, 25, s7}), prefix + QStringLiteral("f: room at the playhead — #006 goes where the user aimed"));
            else
                r.check(is(at(s, 1), {{}, 20, 25}), prefix + QStringLiteral("f: no room at the playhead — #006 fills the gap in FRONT of it"));
            // Every block, the untouched #5 and #7 included, must be at least the minimum length.
            for (const EditorKeyword& b : s)
                r.check(b.endSeconds - b.startSeconds >= minimumBlock, prefix + QStringLiteral("f: every block survives a later drag commit"));
            // The undo closes each run, so its count is checked against the restored #5 and #7.
            EditGate::performUndo(f.editor());
            r.check(lines(f, {5, 7}), prefix + QStringLiteral("f: one undo restores the timeline"));
        }
    }
    {
        // #5 ends exactly at playhead 25 and #7 starts 0.35 s later: no gap before the playhead
        // and too little room after it, so no undo step.
        ScriptFixture<int> f = makeScript({{5, 10, 25}, {7, 25.35, 40}}, 25);
        const int steps = insertCounted(f);
        r.check(steps == 0, QStringLiteral("14M: no undo step where no legal block fits"));
        r.check(lines(f, {5, 7}), QStringLiteral("14M: timeline untouched"));
    }
}

// Every case has the playhead at 0, so only the drag span decides where the block goes.
void runDragNumberingTest(HarnessReport& r)
{
    r.section(QStringLiteral("Test 15: ⌘+drag derives its number from the successor when there is no predecessor (#506)"));
    {
        // A drag of 20–30 in front of #11 alone is numbered down from it: #10.
        ScriptFixture<int> f = makeScript({{11, 40, 50}}, 0);
        const int steps = dragCounted(f, 20, 30);
        const QList<EditorKeyword> s = spans(f.editor());
        r.check(steps == 1, QStringLiteral("15A: one undo step"));
        r.check(s.size() == 2, QStringLiteral("15A: the dragged block was created"));
        r.check(is(at(s, 0), {f.ids[10], {}, {}}), QStringLiteral("15A: the block in front of #011 becomes #010, not #001"));
        r.check(is(at(s, 0), {{}, 20, 30}), QStringLiteral("15A: it keeps the dragged span"));
        r.check(is(at(s, 1), {f.ids[11], 40, {}}), QStringLiteral("15A: #011 itself is untouched"));
    }
    {
        // A drag of 25–35 between #5 and #7 gets #6.
        ScriptFixture<int> f = makeScript({{5, 10, 20}, {7, 40, 50}}, 0);
        dragCounted(f, 25, 35);
        const QList<EditorKeyword> s = spans(f.editor());
        r.check(s.size() == 3 && is(at(s, 1), {f.ids[6], {}, {}}),
                QStringLiteral("15B: dragging between #5 and #7 yields #6, counted forward"));
    }
    {
        // With no blocks, the first drag gets #1.
        ScriptFixture<int> f = makeScript({}, 0);
        dragCounted(f, 20, 30);
        r.check(lineIds(spans(f.editor())) == idsOf(f, {1}), QStringLiteral("15C: first drag on an empty clip yields #001"));
    }
    {
        // A drag of 25–35 overlaps #5 at 10–28: #5 is trimmed to end at 25 and still counts as the
        // predecessor, giving #6.
        ScriptFixture<int> f = makeScript({{5, 10, 28}}, 0);
        dragCounted(f, 25, 35);
        const QList<EditorKeyword> s = spans(f.editor());
        r.check(s.size() == 2, QStringLiteral("15D: two blocks — the overlapping #5 is trimmed, not removed"));
        r.check(is(at(s, 0), {f.ids[5], {}, 25}), QStringLiteral("15D: #5 is trimmed back to the drag start"));
        r.check(is(at(s, 1), {f.ids[6], 25, {}}),
                QStringLiteral("15D: the overlapping #5 still anchors the numbering → #006, not #001"));
    }
    {
        ScriptFixture<int> f = makeLines({1}, {{1, 10, 20}}, 0);
        const int steps = dragCounted(f, 25, 35);
        r.check(steps == 0, QStringLiteral("15E: a drag with no free number left consumes no undo step"));
        r.check(f.editor().keywords().size() == 1, QStringLiteral("15E: and creates nothing"));
    }
}

void runSuffixRunTest(HarnessReport& r)
{
    r.section(QStringLiteral("Test 16: ⌘G continues a suffix run instead of skipping to the next number (#518)"));
    // True when spans() has exactly count blocks and the one at index carries the line whose badge
    // is given.
    const auto carries = [](const ScriptFixture<QString>& f, qsizetype count, qsizetype index, const QString& badge) {
        const QList<EditorKeyword> s = spans(f.editor());
        return s.size() == count && at(s, index).keywordId == f.ids.value(badge);
    };
    {
        // 008Va alone with the playhead at its end: the next block continues the suffix run with
        // 008Vb.
        ScriptFixture<QString> f = makeSuffixScript({{QStringLiteral("008Va"), 10, 30}}, 30);
        KeywordPlacement::insertMissingKeywordAtPlayhead(f.editor());
        const QList<EditorKeyword> s = spans(f.editor());
        r.check(s.size() == 2, QStringLiteral("16A: something was inserted"));
        r.check(at(s, 1).keywordId == f.ids.value(QStringLiteral("008Vb")), QStringLiteral("16A: after 008Va comes 008Vb — not 009"));
    }
    {
        // Both variants of 008 are placed, so the next number, 009, follows.
        ScriptFixture<QString> f =
            makeSuffixScript({{QStringLiteral("008Va"), 10, 20}, {QStringLiteral("008Vb"), 20, 30}}, 30);
        KeywordPlacement::insertMissingKeywordAtPlayhead(f.editor());
        r.check(carries(f, 3, 2, QStringLiteral("009")), QStringLiteral("16B: with 008Va and 008Vb both placed, the run is over → 009"));
    }
    {
        // The base 008 is followed by its first variant.
        ScriptFixture<QString> f = makeSuffixScript({{QStringLiteral("008"), 10, 30}}, 30);
        KeywordPlacement::insertMissingKeywordAtPlayhead(f.editor());
        r.check(carries(f, 2, 1, QStringLiteral("008Va")), QStringLiteral("16C: after the base 008 comes its first variant 008Va"));
    }
    {
        // Suffixes only follow their own base: after 005 comes 006.
        ScriptFixture<QString> f = makeSuffixScript({{QStringLiteral("005"), 10, 30}}, 30);
        KeywordPlacement::insertMissingKeywordAtPlayhead(f.editor());
        r.check(carries(f, 2, 1, QStringLiteral("006")),
                QStringLiteral("16D: after 005 still comes 006 — variants of 008 are nowhere near this position"));
    }
    {
        // Playhead 20 before 008Vb at 40, with no predecessor: the number is counted down to
        // 008Va.
        ScriptFixture<QString> f = makeSuffixScript({{QStringLiteral("008Vb"), 40, 50}}, 20);
        KeywordPlacement::insertMissingKeywordAtPlayhead(f.editor());
        r.check(carries(f, 2, 0, QStringLiteral("008Va")), QStringLiteral("16E: counting DOWN from 008Vb yields 008Va, not 007"));
    }
    {
        // A drag of 35–45 behind 008Va gets the next variant, as Cmd-G does.
        ScriptFixture<QString> f = makeSuffixScript({{QStringLiteral("008Va"), 10, 30}}, 0);
        KeywordPlacement::addKeywordByDrag(f.editor(), 35, 45);
        r.check(carries(f, 2, 1, QStringLiteral("008Vb")), QStringLiteral("16F: ⌘+drag behind 008Va also yields 008Vb"));
    }
}

}
