/*
 * Edits the clip's Discard (crew-talk) ranges and its in and out points through EditorState.
 * toggleCrewTalk removes the range under a time, or builds a new one from the gap between keyword
 * blocks, the caption under it or a fixed window, then sorts and joins the ranges. setInPoint and
 * setOutPoint set a point and add a Discard range from the clip edge. Edits that change lanes open
 * an EditTransaction first, so a locked timeline refuses them and a change becomes one undo step.
 * The live handle setters only check the lock, and commitTriggerDrag marks the clip edited
 * afterwards.
 */
#include "editor/editing/DiscardEditing.h"

#include "editor/editing/EditGate.h"
#include "editor/editing/EditorAlert.h"
#include "editor/editing/LaneLookup.h"

#include <limits>

using EditGate::EditTransaction;

namespace DiscardEditing {

namespace {

QList<TimeRange> sortedRanges(QList<TimeRange> ranges)
{
    // The sort is stable, so ranges with equal starts keep their order.
    std::stable_sort(ranges.begin(), ranges.end(), [](const TimeRange& a, const TimeRange& b) { return a.start < b.start; });
    return ranges;
}

// A range joins the previous one when it starts within mergeTolerance (1 s) of that one's end,
// unless a keyword block lies across the gap. For example, 2–4 and 4.5–6 become 2–6, but a block
// at 3.9–4.6 keeps them apart. Overlapping ranges always join.
QList<TimeRange> mergedRanges(const EditorState& editor, const QList<TimeRange>& sorted)
{
    QList<TimeRange> out;
    for (const TimeRange& r : sorted) {
        if (out.isEmpty()) {
            out.append(r);
            continue;
        }
        TimeRange& m = out.last();
        bool keptApart = false;
        if (m.end < r.start) {
            for (const EditorKeyword& block : editor.keywords())
                keptApart = keptApart || (block.startSeconds < r.start && block.endSeconds > m.end);
        }
        if (!keptApart && r.start <= m.end + mergeTolerance)
            m.end = std::max(m.end, r.end);
        else
            out.append(r);
    }
    return out;
}

// Sets a point and adds the Discard range beyond it; the point is clamped into the clip.
void addEdgeRange(EditorState& editor, bool inPoint)
{
    EditTransaction edit(editor);
    if (!edit.open())
        return;
    const double duration = editor.clipDuration();
    // t is clamped to 0 below and to the clip duration above. With a duration of zero or less,
    // only the lower clamp applies.
    double t = std::max(0.0, editor.playheadSeconds());
    if (duration > 0)
        t = std::min(t, duration);
    // No inverted Action Cut: an in point after the out point (or an out point before the in
    // point) is refused.
    if (inPoint ? editor.triggerEnd() && t > *editor.triggerEnd() : editor.triggerStart() && t < *editor.triggerStart()) {
        EditorAlert::beep();
        return;
    }
    if (inPoint)
        editor.setTriggerStart(t);
    else
        editor.setTriggerEnd(t);
    QList<EditorKeyword> lane = editor.keywords();
    if (!lane.isEmpty()) {
        // For an in point the pick is the block with the earliest start; for an out point, the
        // block with the latest end. The first block wins ties.
        qsizetype pick = 0;
        for (qsizetype i = 1; i < lane.size(); ++i) {
            if (inPoint ? lane[i].startSeconds < lane[pick].startSeconds : lane[i].endSeconds > lane[pick].endSeconds)
                pick = i;
        }
        // A point beyond the picked block stretches that block to reach it.
        if (inPoint && t < lane[pick].startSeconds) {
            lane[pick].startSeconds = t;
            editor.setKeywords(lane);
        } else if (!inPoint && t > lane[pick].endSeconds) {
            lane[pick].endSeconds = t;
            editor.setKeywords(lane);
        }
    }
    // The point must lie more than edgeDistance from its clip edge. For example, with a duration
    // of 10, an out point at 9.8 adds no range, since 9.8 < 9.7 fails.
    const bool addsRange = inPoint ? t > edgeDistance : t < duration - edgeDistance;
    if (addsRange) {
        QList<TimeRange> ranges = editor.crewTalkRanges();
        // Ranges wholly on the cut side are replaced by the single edge range. A range that
        // straddles t stays.
        ranges.removeIf([&](const TimeRange& r) { return inPoint ? r.end <= t : r.start >= t; });
        ranges.append(inPoint ? TimeRange {0, t} : TimeRange {t, duration});
        editor.setCrewTalkRanges(sortedRanges(ranges));
        if (inPoint)
            LaneLookup::trimKeywordsForCrewTalk(editor, 0, t);
        else
            LaneLookup::trimKeywordsForCrewTalk(editor, t, duration);
    }
    // A point that moved no lane still belongs to the clip's stored edits.
    editor.clipHasBeenEdited = true;
    editor.scheduleSync();
}

} // namespace

void toggleCrewTalk(EditorState& editor, double x)
{
    EditTransaction edit(editor);
    if (!edit.open())
        return;
    QList<TimeRange> ranges = editor.crewTalkRanges();
    // The first range holding x (ends inclusive) is removed together with its selection key, and
    // nothing is created.
    for (qsizetype i = 0; i < ranges.size(); ++i) {
        if (ranges[i].start <= x && x <= ranges[i].end) {
            const CrewTalkRangeKey key {ranges[i].start, ranges[i].end};
            ranges.removeAt(i);
            editor.setCrewTalkRanges(ranges);
            QSet<CrewTalkRangeKey> selected = editor.selectedCrewTalkRanges();
            selected.remove(key);
            editor.setSelectedCrewTalkRanges(selected);
            return;
        }
    }
    bool covered = false;
    std::optional<double> lower;
    std::optional<double> upper;
    // covered means some block holds x (end exclusive). lower is the latest block end at or before
    // x, and upper is the earliest block start at or after x.
    for (const EditorKeyword& block : editor.keywords()) {
        covered = covered || (block.startSeconds <= x && x < block.endSeconds);
        if (block.endSeconds <= x && (!lower || block.endSeconds > *lower))
            lower = block.endSeconds;
        if (block.startSeconds >= x && (!upper || block.startSeconds < *upper))
            upper = block.startSeconds;
    }
    const double lo = lower.value_or(0.0);
    const double hi = upper.value_or(editor.clipDuration());
    std::optional<TimeRange> created;
    // The gap becomes the range only when x lies uncovered between two blocks and the gap is
    // longer than 0.1 s. For example, blocks 1–3 and 6–8 with x at 4 give 3–6.
    if (!covered && lower && upper && hi - lo > minDiscardLength) {
        created = TimeRange {lo, hi};
    } else {
        const EditorCaption* caption = nullptr;
        for (const EditorCaption& c : editor.captions()) {
            if (c.startSeconds <= x && x < c.endSeconds) {
                caption = &c;
                break;
            }
        }
        // A caption assigned to a keyword cannot be discarded.
        if (caption && caption->assignedKeywordNumber) {
            EditorAlert::beep();
            return;
        }
        // Otherwise the range is the caption under x, or x ± 1 s, clipped to lo and hi. For
        // example, x at 4 with a block ending at 3.5 and none after gives 3.5–5.
        const TimeRange candidate = caption ? TimeRange {std::max(caption->startSeconds, lo), std::min(caption->endSeconds, hi)}
                                            : TimeRange {std::max(x - windowHalfWidth, lo), std::min(x + windowHalfWidth, hi)};
        if (candidate.end - candidate.start <= minDiscardLength) {
            EditorAlert::beep();
            return;
        }
        created = candidate;
    }
    ranges.append(*created);
    // The new range is sorted in and joined with its neighbours.
    editor.setCrewTalkRanges(mergedRanges(editor, sortedRanges(ranges)));
}

bool toggleTitleOrDiscardAtPlayhead(EditorState& editor)
{
    const std::optional<EditorState::ZusatztitelBlock> title = LaneLookup::zusatztitelAtPlayhead(editor);
    if (!title) {
        toggleCrewTalk(editor, editor.playheadSeconds());
        return false;
    }
    QSet<QUuid> selected = editor.selectedZusatztitelIds();
    if (selected.contains(title->id))
        selected.remove(title->id);
    else
        selected.insert(title->id);
    editor.setSelectedZusatztitelIds(selected);
    return true;
}

bool toggleCrewTalkSelection(EditorState& editor, qsizetype index)
{
    if (index < 0 || index >= editor.crewTalkRanges().size())
        return false;
    const TimeRange& range = editor.crewTalkRanges()[index];
    const CrewTalkRangeKey key {range.start, range.end};
    // Clicking the only selected range deselects it. Any other selection is replaced by this range
    // alone.
    if (editor.selectedCrewTalkRanges() == QSet<CrewTalkRangeKey> {key}) {
        editor.setSelectedCrewTalkRanges({});
        return false;
    }
    editor.setSelectedCrewTalkRanges({key});
    return true;
}

void removeSelectedCrewTalk(EditorState& editor)
{
    const QSet<CrewTalkRangeKey> selected = editor.selectedCrewTalkRanges();
    if (selected.isEmpty())
        return;
    EditTransaction edit(editor);
    if (!edit.open())
        return;
    QList<TimeRange> ranges = editor.crewTalkRanges();
    // Ranges are matched to the selection by exact start and end.
    ranges.removeIf([&](const TimeRange& r) { return selected.contains(CrewTalkRangeKey {r.start, r.end}); });
    editor.setCrewTalkRanges(ranges);
    editor.setSelectedCrewTalkRanges({});
}

void setInPoint(EditorState& editor) { addEdgeRange(editor, true); }

void setOutPoint(EditorState& editor) { addEdgeRange(editor, false); }

void setTriggerStartLive(EditorState& editor, double x)
{
    if (EditGate::isTimelineLocked(editor))
        return;
    // The start stays within [0, end − 0.2], with the clip duration standing in for a missing end.
    // For example, end 5 and x 4.9 give 4.8. If end − 0.2 is negative, the max makes the start 0.
    const double upper = editor.triggerEnd().value_or(editor.clipDuration()) - handleGap;
    editor.setTriggerStart(std::max(0.0, std::min(x, upper)));
}

void setTriggerEndLive(EditorState& editor, double x)
{
    if (EditGate::isTimelineLocked(editor))
        return;
    // The end stays within [start + 0.2, duration]. The max is applied last, so the lower bound
    // wins if the two conflict.
    const double lower = editor.triggerStart().value_or(0.0) + handleGap;
    editor.setTriggerEnd(std::max(lower, std::min(x, editor.clipDuration())));
}

void commitTriggerDrag(EditorState& editor)
{
    // The live setters neither mark the clip edited nor sync; this call does both once the drag
    // ends.
    editor.clipHasBeenEdited = true;
    editor.scheduleSync();
}

void clearInOut(EditorState& editor)
{
    EditTransaction edit(editor);
    if (!edit.open())
        return;
    editor.setTriggerStart(std::nullopt);
    editor.setTriggerEnd(std::nullopt);
    editor.clipHasBeenEdited = true;
    editor.scheduleSync();
}

}
