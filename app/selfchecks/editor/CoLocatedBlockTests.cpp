/*
 * Drives the drag engine's chaining rule and load-time repair with keyword blocks that share one
 * start, plus two real stored clips as fixtures. Each check goes through one HarnessReport, which
 * collects passes and failures. The checks then cover the shared drawing and hit-test rectangle,
 * and whether MatchingEngine and EditorState derive the same block geometry from identical match
 * results. An optional sweep reads a session folder's stored clip edits and repairs them only in
 * memory. runAll runs the groups in a fixed order inside one PrivateHome and returns the report's
 * verdict.
 */
#include "selfchecks/editor/CoLocatedBlockTests.h"

#include "core/ValueFormatter.h"
#include "editor/EditorState.h"
#include "editor/TimelineEditStore.h"
#include "editor/drag/TimelineDragEngine.h"
#include "matchingrun/MatchingEngine.h"
#include "model/AppState.h"
#include "selfchecks/HarnessReport.h"
#include "selfchecks/PrivateHome.h"
#include "time/Timecode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <utility>

namespace CoLocatedBlockTests {

namespace {

// Every chaining and repair call here uses 24 fps, so frame boundaries fall on multiples of 1/24
// s, for example 1225 / 24 = 51.041666…
constexpr double fps = 24.0;
// Absolute tolerance for time comparisons in seconds. It absorbs the last-digit noise in stored
// times such as 10.000000000000002.
constexpr double tolerance = 1e-9;

using Pairs = QList<std::pair<double, double>>;

// The stored keyword blocks of two real clips.
const Pairs clip33_4_3Blocks {
    {10.000000000000002, 13.208333333333336}, {13.208333333333336, 16.708333333333336},
    {16.708333333333336, 30.16666666666667},  {30.16666666666667, 36.958333333333336},
    {36.958333333333336, 43.12500000000001},  {43.12500000000001, 51.04166666666667},
    {51.04166666666667, 51.04166666666667},   {51.04166666666667, 60.50000000000001},
    {60.50000000000001, 69.12500000000001},   {69.12500000000001, 70.41666666666667},
    {70.41666666666667, 71.04166666666667},   {71.04166666666667, 71.04166666666667},
    {71.04166666666667, 75.83333333333334},   {75.83333333333334, 102.95833333333334},
    {102.95833333333334, 111.04166666666669}, {111.04166666666669, 116.08333333333336},
    {116.08333333333336, 125.50000000000001}, {125.50000000000001, 125.50000000000001},
    {125.50000000000001, 130.50000000000003}, {130.50000000000003, 159.66666666666669},
    {159.66666666666669, 168.08333333333337}, {168.08333333333337, 176.08333333333337},
    {176.08333333333337, 186.08333333333337},
};
// Holds three runs of blocks at one start. Three blocks start at 77.125, so two of them are empty
// and the third reaches 86.25. Together with the single empty blocks at 30.5, 86.25, 91.67 and
// 101.46, the clip has six zero-length blocks.
const Pairs clip33_4_4PUBlocks {
    {14.000000000000002, 14.875000000000002}, {14.875000000000002, 20.000000000000004},
    {20.000000000000004, 26.500000000000004}, {26.500000000000004, 30.500000000000004},
    {30.500000000000004, 30.500000000000004}, {30.500000000000004, 33.50000000000001},
    {33.50000000000001, 38.54166666666667},   {38.54166666666667, 39.208333333333336},
    {39.208333333333336, 60.16666666666668},  {60.16666666666668, 62.79166666666668},
    {62.79166666666668, 77.12500000000001},   {77.12500000000001, 77.12500000000001},
    {77.12500000000001, 77.12500000000001},   {77.12500000000001, 86.25000000000001},
    {86.25000000000001, 86.25000000000001},   {86.25000000000001, 91.66666666666669},
    {91.66666666666669, 91.66666666666669},   {91.66666666666669, 95.83333333333334},
    {95.83333333333334, 101.45833333333334},  {101.45833333333334, 101.45833333333334},
    {101.45833333333334, 146.70833333333334}, {146.70833333333334, 152.25000000000003},
    {152.25000000000003, 158.54166666666669},
};

// Builds one medium-confidence block per pair, each with a fresh id, in the order given. Nothing
// is sorted or chained here, so the result is exactly what the fixture stores.
QList<EditorKeyword> blocks(const Pairs& pairs)
{
    QList<EditorKeyword> list;
    for (const auto& [start, end] : pairs)
        list.append(EditorKeyword(QUuid::createUuid(), start, end, ConfidenceLevel::medium));
    return list;
}

// Wraps the given pairs and lets the engine rewrite their ends in place, as a match run would
// before storing them.
QList<EditorKeyword> chain(const Pairs& pairs, double clipDuration)
{
    QList<EditorKeyword> list = blocks(pairs);
    TimelineDragEngine::chainBlockEnds(list, clipDuration, fps);
    return list;
}

// The engine returns nullopt when the list needs no change. Tests 10 and 11 and the sweep rely on
// this.
std::optional<QList<EditorKeyword>> repair(const QList<EditorKeyword>& list)
{
    return TimelineDragEngine::repairCoLocatedBlocks(list, fps);
}

// The block at i, or one with NaN times that fails every comparison.
EditorKeyword at(const QList<EditorKeyword>& list, qsizetype i)
{
    // Out-of-range indices do not crash a test. The NaN block makes assertClose fail, because
    // abs(NaN - x) < tolerance is false.
    if (i >= 0 && i < list.size())
        return list[i];
    const double nan = std::nan("");
    return EditorKeyword(QUuid::createUuid(), nan, nan, ConfidenceLevel::medium);
}

QList<EditorKeyword> sortedByStart(const QList<EditorKeyword>& list)
{
    QList<EditorKeyword> sorted = list;
    // stable_sort keeps blocks with the same start in list order. The overlap check then sees
    // co-located blocks in the order the engine produced.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const EditorKeyword& a, const EditorKeyword& b) { return a.startSeconds < b.startSeconds; });
    return sorted;
}

std::optional<QString> overlapViolation(const QList<EditorKeyword>& list)
{
    // Checks two rules in order. First, no block may be empty or reversed. Then, in start order,
    // no block may begin more than tolerance before its predecessor ends. The first breach found
    // is returned as a readable message.
    const QList<EditorKeyword> s = sortedByStart(list);
    for (const EditorKeyword& b : s) {
        // A zero-length block counts as a violation even though it overlaps nothing. This is the
        // damage the chaining and repair must remove.
        if (b.endSeconds <= b.startSeconds)
            return QString::asprintf("empty block at %.6f\u2013%.6f", b.startSeconds, b.endSeconds);
    }
    for (qsizetype i = 1; i < s.size(); ++i) {
        const EditorKeyword& a = s[i - 1];
        const EditorKeyword& b = s[i];
        if (b.startSeconds < a.endSeconds - tolerance)
            return QString::asprintf("overlap %.6f\u2013%.6f vs %.6f\u2013%.6f", a.startSeconds, a.endSeconds,
                                     b.startSeconds, b.endSeconds);
    }
    return std::nullopt;
}

void assertClose(HarnessReport& r, double actual, double expected, const QString& message)
{
    // The failure text carries both values, so a failing run shows how far off the time was.
    r.check(std::abs(actual - expected) < tolerance, message + QStringLiteral(" [expected ") + ValueFormatter::format(expected)
                                                         + QStringLiteral(", got ") + ValueFormatter::format(actual)
                                                         + QLatin1Char(']'));
}

void violationFree(HarnessReport& r, const QList<EditorKeyword>& list, const QString& message)
{
    // Records a pass or a failure exactly once, with the violation text appended on failure.
    if (const std::optional<QString> violation = overlapViolation(list))
        r.fail(message + QStringLiteral(" [") + *violation + QLatin1Char(']'));
    else
        r.check(true, message);
}

int emptyCount(const QList<EditorKeyword>& list)
{
    // Counts blocks whose end is not after their start. The fixture checks use it to prove the
    // stored damage is really present before repair.
    return int(std::count_if(list.cbegin(), list.cend(), [](const EditorKeyword& b) { return b.endSeconds <= b.startSeconds; }));
}

// Compares identities as a set, so the order the repair returns does not matter.
QSet<QUuid> idSet(const QList<EditorKeyword>& list)
{
    QSet<QUuid> ids;
    for (const EditorKeyword& b : list)
        ids.insert(b.id);
    return ids;
}

// ---- Tests 1 to 7: the chaining rule ----------------------------------------------------------

void runChainTests(HarnessReport& r)
{
    // The matcher's output has zero-length blocks, and only chaining gives them ends. Two blocks
    // at 51.0417 must share the span up to the next block at 60.5, which is about 9.46 s.
    r.section(QStringLiteral("Test 1: two keywords on ONE caption — 51.0417 case, straight from the matcher"));
    {
        const QList<EditorKeyword> b = chain({{43.125, 51.04166666666667},
                                              {51.04166666666667, 51.04166666666667},
                                              {51.04166666666667, 51.04166666666667},
                                              {60.50000000000001, 60.50000000000001}},
                                             186.5);
        violationFree(r, b, QStringLiteral("no empty and no overlapping block after chaining"));
        r.check(b.size() == 4, QStringLiteral("every match survives — none is dropped to make room"));
        assertClose(r, at(b, 1).startSeconds, 51.04166666666667,
                    QStringLiteral("the first of the two co-located blocks keeps the caption's own start"));
        assertClose(r, at(b, 2).endSeconds, 60.50000000000001, QStringLiteral("the second one still ends where the next block begins"));
        assertClose(r, at(b, 1).endSeconds, at(b, 2).startSeconds,
                    QStringLiteral("the two are laid end to end — no gap opens between them"));
        // Each half is about 4.7 s. A lopsided split that shaved one block down to a frame or two
        // would fail the 4-second margin.
        r.check(at(b, 1).startSeconds + 4 < at(b, 1).endSeconds,
                QStringLiteral("the span is split roughly in half, not shaved into a sliver"));
    }

    r.section(QStringLiteral("Test 2: THREE keywords on one caption — 33-4-4 PU at 77.125"));
    {
        // Three empty blocks at 77.125 must divide the 9.125 s up to 86.25 among themselves.
        // Indices 1 to 3 are the run, and index 4 is the successor.
        const QList<EditorKeyword> b = chain({{62.79166666666668, 77.12500000000001},
                                              {77.12500000000001, 77.12500000000001},
                                              {77.12500000000001, 77.12500000000001},
                                              {77.12500000000001, 77.12500000000001},
                                              {86.25000000000001, 86.25000000000001}},
                                             158.6);
        violationFree(r, b, QStringLiteral("a three-way pile-up splits into three real blocks"));
        r.check(b.size() == 5, QStringLiteral("all five blocks survive the three-way split"));
        assertClose(r, at(b, 1).startSeconds, 77.12500000000001, QStringLiteral("the run still starts at the caption"));
        assertClose(r, at(b, 3).endSeconds, 86.25000000000001, QStringLiteral("…and still ends at the next block"));
    }

    r.section(QStringLiteral("Test 3: the split lands on the frame grid"));
    {
        const QList<EditorKeyword> b = chain({{51.04166666666667, 51.04166666666667},
                                              {51.04166666666667, 51.04166666666667},
                                              {60.50000000000001, 60.50000000000001}},
                                             186.5);
        // The run spans frames 1225 (51.0417 × 24) to 1452 (60.5 × 24), 227 frames in all. The cut
        // must be a whole frame, and the test expects frame 1338, which is 113 frames into the
        // span.
        const double f = at(b, 0).endSeconds * 24;
        r.check(std::abs(f - std::round(f)) < 1e-6, QStringLiteral("the interior cut sits exactly on a frame boundary [expected ")
                                                         + ValueFormatter::format(std::round(f)) + QStringLiteral(", got ")
                                                         + ValueFormatter::format(f) + QLatin1Char(']'));
        assertClose(r, f, 1338, QStringLiteral("…and on the frame that halves the span"));
    }

    r.section(QStringLiteral("Test 4: a span too short for a frame each still comes out non-degenerate"));
    // The span from 10.0 to 10.041666… is exactly one frame at 24 fps, too short for a frame per
    // block. The only demand is two non-empty, non-overlapping blocks.
    violationFree(r, chain({{10.0, 10.0}, {10.0, 10.0}, {10.041666666666666, 10.041666666666666}}, 60),
                  QStringLiteral("a one-frame span still yields two real, non-overlapping blocks"));

    r.section(QStringLiteral("Test 5: co-located blocks keep the order the matcher emitted"));
    {
        const QUuid lineA = QUuid::createUuid();
        const QUuid lineB = QUuid::createUuid();
        // Confidence is deliberately reversed, low before high. The expected order therefore
        // proves that placement follows list order, not confidence.
        QList<EditorKeyword> b {EditorKeyword(lineA, 30, 30, ConfidenceLevel::low),
                                EditorKeyword(lineB, 30, 30, ConfidenceLevel::high),
                                EditorKeyword(QUuid::createUuid(), 40, 40, ConfidenceLevel::high)};
        TimelineDragEngine::chainBlockEnds(b, 60, fps);
        r.check(at(b, 0).keywordId == lineA && at(b, 1).keywordId == lineB,
                QStringLiteral("the keyword listed first by the matcher gets the earlier slice"));
    }

    r.section(QStringLiteral("Test 6: nothing changes for a clip WITHOUT co-located matches"));
    {
        // Distinct starts only, so chaining should reduce to the plain rule built below. Each end
        // becomes the next start, and the last end is min(start + 10, clip duration).
        const Pairs e {{1.0, 1.0}, {4.0, 4.0}, {9.0, 9.0}, {12.0, 12.0}};
        QList<EditorKeyword> expected = sortedByStart(blocks(e));
        for (qsizetype i = 0; i < expected.size(); ++i)
            expected[i].endSeconds = i + 1 < expected.size() ? expected[i + 1].startSeconds
                                                             : std::min(expected[i].startSeconds + 10, 30.0);
        const QList<EditorKeyword> b = chain(e, 30);
        bool identical = true;
        // The loop only covers the shorter of the two lists, so a size mismatch alone would not
        // fail this check.
        for (qsizetype i = 0; i < std::min(b.size(), expected.size()); ++i)
            identical = identical && b[i].startSeconds == expected[i].startSeconds && b[i].endSeconds == expected[i].endSeconds;
        r.check(identical, QStringLiteral("an ordinary block list chains byte-identically to the pre-fix rule"));
        const double l = b.isEmpty() ? 0 : b.last().endSeconds;
        r.check(std::abs(l - 22) < tolerance, QStringLiteral("the trailing block still runs start + 10s [expected ")
                                                  + ValueFormatter::format(22.0) + QStringLiteral(", got ")
                                                  + ValueFormatter::format(l) + QLatin1Char(']'));
    }

    r.section(QStringLiteral("Test 7: the trailing block is clamped to the clip, but never to nothing"));
    // The clip is 9.9 s long and the last block starts at 9.97, already past the end. Clamping to
    // the clip alone would make the block empty or reversed.
    violationFree(r, chain({{5.0, 5.0}, {9.97, 9.97}}, 9.9),
                  QStringLiteral("a block starting past the clip end is still non-degenerate"));
}

// ---- Tests 8 to 13: the load-time repair ------------------------------------------------------

void runRepairTests(HarnessReport& r)
{
    r.section(QStringLiteral("Test 8: clip 33-4-3, exactly as his session stores it"));
    // The fixture is used as stored, unsorted and unchained, so the repair sees exactly the shape
    // found on load.
    const QList<EditorKeyword> l = blocks(clip33_4_3Blocks);
    r.check(emptyCount(l) == 3, QStringLiteral("the fixture really does carry his three zero-length blocks"));
    const std::optional<QList<EditorKeyword>> repaired = repair(l);
    if (!repaired) {
        r.fail(QStringLiteral("the repair recognises clip 33-4-3 as damaged"));
        // Every later repair check reads the repaired list, so the group stops here rather than
        // reporting a cascade of follow-on failures.
        return;
    }
    const QList<EditorKeyword>& rl = *repaired;
    violationFree(r, rl, QStringLiteral("after the repair no two blocks of 33-4-3 overlap and none is empty"));
    // The size, id set and outer edges must all match. The repair may only redistribute time
    // inside damaged runs.
    r.check(rl.size() == l.size(), QStringLiteral("the repair keeps all 23 blocks — nothing is deleted"));
    r.check(idSet(rl) == idSet(l), QStringLiteral("…and keeps their identities, so selections and undo still resolve"));
    assertClose(r, rl.isEmpty() ? -1 : rl.first().startSeconds, 10.000000000000002, QStringLiteral("the clip's first edge is untouched"));
    assertClose(r, rl.isEmpty() ? -1 : rl.last().endSeconds, 186.08333333333337, QStringLiteral("the clip's last edge is untouched"));

    r.section(QStringLiteral("Test 9: only the damaged runs move"));
    {
        // Compares the sorted input with the repaired list index by index, which assumes the
        // repair returns blocks sorted by start with the count unchanged. Blocks starting at a
        // damaged run's start are skipped. The block that ends at a run's start, such as
        // 43.125–51.0417, is still compared, so the repair may only use the span after the run
        // starts.
        const QList<EditorKeyword> s = sortedByStart(l);
        const QList<double> damaged {51.04166666666667, 71.04166666666667, 125.50000000000001};
        int mismatches = 0;
        for (qsizetype i = 0; i < s.size() && i < rl.size(); ++i) {
            if (damaged.contains(s[i].startSeconds))
                continue;
            if (s[i].startSeconds != rl[i].startSeconds || s[i].endSeconds != rl[i].endSeconds)
                ++mismatches;
        }
        r.check(mismatches == 0, QStringLiteral("every block outside a co-located run comes out exactly as it went in"));
    }

    r.section(QStringLiteral("Test 10: the repair is idempotent"));
    // Running the repair on its own output must return nullopt, otherwise every load would rewrite
    // and dirty the session again.
    r.check(!repair(rl), QStringLiteral("a second load finds nothing left to repair"));

    r.section(QStringLiteral("Test 11: a healthy clip is not rewritten at all"));
    // A list that chaining produced without co-located blocks already satisfies the invariant, so
    // the repair must report nothing to change.
    r.check(!repair(chain({{1.0, 1.0}, {4.0, 4.0}, {9.0, 9.0}}, 30)),
            QStringLiteral("nil means the session is left untouched and stays non-dirty"));

    r.section(QStringLiteral("Test 12: hand-made gaps survive the repair"));
    {
        // There is a gap from 3 to 10 and another from 14 to 20. The run at 10 may only use 10–14
        // and must not stretch into either gap.
        const std::optional<QList<EditorKeyword>> h = repair(blocks({{1.0, 3.0}, {10.0, 10.0}, {10.0, 14.0}, {20.0, 24.0}}));
        if (!h) {
            r.fail(QStringLiteral("the repair still recognises the damaged run next to a gap"));
            return;
        }
        assertClose(r, at(*h, 0).endSeconds, 3, QStringLiteral("the gap after the first block is not closed"));
        assertClose(r, at(*h, 1).startSeconds, 10, QStringLiteral("the damaged run keeps its own start"));
        assertClose(r, at(*h, 2).endSeconds, 14, QStringLiteral("…and its own end — the run's span is all it may use"));
        assertClose(r, at(*h, 3).startSeconds, 20, QStringLiteral("the block after the gap never moves"));
        violationFree(r, *h, QStringLiteral("and the run itself is clean afterwards"));
    }

    r.section(QStringLiteral("Test 13: two zero-length blocks in a row — 33-4-4 PU at 77.125"));
    {
        const QList<EditorKeyword> m = blocks(clip33_4_4PUBlocks);
        // Six is the count of zero-length entries in the 33-4-4 PU fixture. If the fixture were
        // edited, this check would catch it before the repair checks run.
        r.check(emptyCount(m) == 6, QStringLiteral("the fixture carries all six of that clip's zero-length blocks"));
        const std::optional<QList<EditorKeyword>> rm = repair(m);
        if (!rm) {
            r.fail(QStringLiteral("the repair recognises clip 33-4-4 PU as damaged"));
            return;
        }
        // The three blocks at 77.125 must all become non-empty inside 77.125–86.25. A pairwise fix
        // that left one empty block would fail here.
        violationFree(r, *rm, QStringLiteral("a run of three collapses into three real blocks, not two plus a leftover"));
        r.check(rm->size() == m.size(), QStringLiteral("all 23 blocks survive"));
        r.check(!repair(*rm), QStringLiteral("and that clip, too, is clean on the next load"));
    }
}

// ---- Test 14: one rectangle for drawing and hit testing ---------------------------------------

void runVisualRectTests(HarnessReport& r)
{
    r.section(QStringLiteral("Test 14: one function describes the drawn rect, so render and hit-test cannot drift"));
    // The block runs 10.0–10.2 s at 20 points per second. Its true width is 0.2 × 20 = 4 points,
    // below the 30-point minimum.
    const double pps = 20;
    const double shortStart = 10.0;
    const double shortEnd = 10.2;
    const double successorStart = 10.2;
    const TimelineDragEngine::VisualRect rect = TimelineDragEngine::kwVisualRect(shortStart, shortEnd, pps);
    const TimelineDragEngine::VisualRect wide = TimelineDragEngine::kwVisualRect(10.0, 20.0, pps);
    // Expects x = 10.0 × 20 = 200.
    assertClose(r, rect.x, 200, QStringLiteral("the rect starts at startSeconds × pps"));
    r.check(rect.width == TimelineDragEngine::minKeywordVisualWidth && rect.width == 30,
            QStringLiteral("a 0.2s block at 20pps is drawn at the clamped width, not its own 4pt"));
    // A 10-second block is 10 × 20 = 200 points wide, above the clamp, so its width is not
    // changed.
    assertClose(r, wide.width, 200, QStringLiteral("a block wider than the clamp keeps its true width"));
    // The clamped rect ends at 200 + 30 = 230, past the successor's start at 10.2 × 20 = 204. This
    // shows the visual rect and the time range differ, which is why drawing and hit testing must
    // share one function.
    r.check(rect.x + rect.width > successorStart * pps, QStringLiteral("the clamped rect really does reach across its successor's start"));
    r.check(shortEnd <= successorStart, QStringLiteral("…while the block's own range stops at it"));
}

// ---- Test 16: a match run writes no zero-length block -----------------------------------------

void runMatchRunTests(HarnessReport& r)
{
    r.section(QStringLiteral("Test 16: a match run itself (MatchingEngine.derivedClipKeywords) writes no zero-length block"));
    AppState app;
    QList<DialogueKeyword> lines;
    for (int n = 1; n <= 3; ++n) {
        DialogueKeyword line;
        line.number = n;
        line.character = QStringLiteral("SPEAKER");
        line.dialogue = QStringLiteral("Line %1").arg(n);
        lines.append(line);
    }
    // Three dialogue lines, numbered 1 to 3, give the match results real keyword ids to refer to.
    app.setKeywords(lines);
    const QString clip = QStringLiteral("33-4-3");
    const auto caption = [&clip](qint64 start, qint64 end) {
        Caption c;
        c.text = QStringLiteral("…");
        c.startTime = start;
        c.endTime = end;
        c.clipName = clip;
        return c;
    };
    const Caption c1 = caption(1225, 1452);
    const Caption c2 = caption(1452, 1659);
    app.setMatchResults({MatchResult(QUuid::createUuid(), lines[0].id, c1, 0.9, MatchStatus::exactMatch),
                         MatchResult(QUuid::createUuid(), lines[1].id, c1, 0.8, MatchStatus::closeMatch),
                         MatchResult(QUuid::createUuid(), lines[2].id, c2, 0.9, MatchStatus::exactMatch)});
    // The clip starts at offset 0 and lasts 4560 frames, which is 190 s at 24 fps, so the trailing
    // block has room to run.
    const QList<EditorKeyword> k = MatchingEngine::derivedClipKeywords(clip, 0, 4560, fps, app);
    r.check(k.size() == 3, QStringLiteral("every match survives (got %1)").arg(k.size()));
    const std::optional<QString> violation = overlapViolation(k);
    r.check(!violation, QStringLiteral("no zero-length block and no overlap [") + violation.value_or(QStringLiteral("clean"))
                            + QLatin1Char(']'));
    QList<QUuid> order;
    for (const EditorKeyword& b : k)
        order.append(b.keywordId);
    r.check(order == QList<QUuid> {lines[0].id, lines[1].id, lines[2].id},
            QStringLiteral("co-located blocks keep the matcher's order"));
    // The two blocks on c1 must split 51.0417–60.5 between them, and the block on c2 must keep
    // 60.5 as its start.
    assertClose(r, at(k, 0).startSeconds, 51.041666666666664, QStringLiteral("the run starts where the caption starts"));
    assertClose(r, at(k, 1).endSeconds, 60.5, QStringLiteral("the run's last block ends exactly on the successor's start"));
    assertClose(r, at(k, 2).startSeconds, 60.5, QStringLiteral("the successor's own start is untouched"));

    // The editor gets the same AppState and a no-op save action, so deriving keywords here
    // persists nothing.
    EditorState editor;
    editor.setAppState(&app);
    editor.setSaveAction([] {});
    editor.setVideoFrameRate(TimecodeFrameRate::fps24());
    SyncClipData data;
    data.clipName = clip;
    data.clipOffset = 0;
    data.clipDuration = 4560;
    data.clipStart = 0;
    data.clipStartTime = ExactTime::zero();
    data.clipOffsetTime = ExactTime::zero();
    // Clip start, offset and duration match the arguments given to MatchingEngine above, so any
    // difference in geometry comes from the derivation itself.
    data.clipDurationTime = ExactTime::make(4560, 24).value_or(ExactTime::zero());
    const QList<EditorKeyword> e = editor.derivedKeywords(data);
    const auto geometry = [](const QList<EditorKeyword>& list) {
        QList<std::pair<double, double>> pairs;
        for (const EditorKeyword& b : list)
            pairs.append({b.startSeconds, b.endSeconds});
        return pairs;
    };
    // Compares only start and end pairs, because the two paths create their own block ids.
    r.check(geometry(e) == geometry(k), QStringLiteral("MatchingEngine and EditorState derive identical block geometry"));
}

// ---- Test 17: the stored clip edits of a session folder ---------------------------------------

void runRealSessionSweep(HarnessReport& r, const QString& sessionPath)
{
    r.section(QStringLiteral("Test 17: real session sweep — ") + sessionPath);
    // The sweep reads only the edits subfolder that TimelineEditStore names. A missing or
    // unreadable folder is one failure, and the sweep stops there.
    const QDir folder(QDir(sessionPath).filePath(TimelineEditStore::editsFolderName()));
    if (!folder.exists() || !QFileInfo(folder.path()).isReadable()) {
        r.fail(QStringLiteral("session folder has a readable timeline_edits/ directory"));
        return;
    }
    int clips = 0;
    int zeroLength = 0;
    int clipsWithZeroLength = 0;
    int trueOverlaps = 0;
    int stillViolating = 0;
    // Hidden files are included. Files sorted by name keep the counts stable between runs.
    // Non-JSON, unreadable, unparseable or rejected files are skipped silently and do not count as
    // clips.
    for (const QFileInfo& info : folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (info.suffix() != QLatin1String("json"))
            continue;
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError)
            continue;
        TimelineEditStore::ClipEditWrapper wrapper;
        try {
            wrapper = TimelineEditStore::ClipEditWrapper::fromJson(document.object());
        } catch (const std::exception&) {
            continue;
        }
        ++clips;
        const QList<EditorKeyword>& stored = wrapper.edits.keywords;
        const QList<EditorKeyword> s = sortedByStart(stored);
        for (qsizetype i = 1; i < s.size(); ++i) {
            // A true overlap needs a strictly later start that still begins before the previous
            // block ends. Co-located blocks with equal starts are not counted, since they are the
            // damage the repair handles.
            if (s[i].startSeconds < s[i - 1].endSeconds - tolerance && s[i].startSeconds > s[i - 1].startSeconds)
                ++trueOverlaps;
        }
        const int z = emptyCount(stored);
        zeroLength += z;
        if (z > 0)
            ++clipsWithZeroLength;
        // The repaired list is checked, or the stored list when the repair finds nothing to
        // change. A clip counts as still violating only if it breaks the invariant after repair.
        // Nothing is written back to the file.
        if (overlapViolation(repair(stored).value_or(stored)))
            ++stillViolating;
    }
    r.line(QStringLiteral("     %1 clips, %2 zero-length blocks in %3 clips, %4 true overlaps")
               .arg(clips)
               .arg(zeroLength)
               .arg(clipsWithZeroLength)
               .arg(trueOverlaps));
    // Guards against a vacuous pass when the folder holds no readable clip edits.
    r.check(clips > 0, QStringLiteral("the sweep actually read clips"));
    r.check(stillViolating == 0,
            QStringLiteral("after the repair EVERY clip of the real session satisfies the no-overlap invariant"));
    r.check(trueOverlaps == 0,
            QStringLiteral("the stored data never contained a true overlap — the only producer is the chaining rule"));
}

} // namespace

bool runAll(const std::optional<QString>& sessionPath)
{
    // The private home is held for the whole run and released when runAll returns.
    const PrivateHome home;
    HarnessReport r(QStringLiteral("=== Co-located keyword blocks (#605) ==="));
    runChainTests(r);
    runRepairTests(r);
    runVisualRectTests(r);
    runMatchRunTests(r);
    // The sweep needs a real session, so an absent or empty path only records a skipped section.
    if (sessionPath && !sessionPath->isEmpty())
        runRealSessionSweep(r, *sessionPath);
    else
        r.section(QStringLiteral("Test 17: real session sweep — skipped (no session path given)"));
    return r.finishWithPassedOrFailedCount();
}

}
