// The edge drags of the drag preview: trims of keyword blocks, Discard ranges and titles, the
// roll of the cut between two keyword blocks and the roll between a Discard range and a keyword
// block. The dragged edge snaps on its own and is then clamped so that the grabbed block keeps
// the minimum length (or, when it was already shorter at the press, never gets shorter than it
// was) and stays inside the clip; an edge is never carried past the opposite edge of its block.
#include "editor/drag/DragPreview.h"

#include "editor/drag/TimelineDragEngine.h"
#include "editor/drag/TimelineSnapping.h"

#include <algorithm>

namespace TimelineDragEngine {

namespace {

using Case = DragEngineKind::Case;

// The latest start that leaves a block [start, end] its minimum length; the start itself for a
// block that is already shorter.
double latestStart(double start, double end)
{
    // Example: [2, 4] gives 3.5. [2, 2.3], already below 0.5 s, gives 2, so its start cannot move
    // right at all.
    return std::max(end - minKeywordDuration, start);
}

// The earliest end that leaves a block its minimum length; the end itself when already shorter.
double earliestEnd(double start, double end)
{
    // Example: [2, 4] gives 2.5. [2, 2.3] gives 2.3, so a short block's end can only move outward.
    return std::min(start + minKeywordDuration, end);
}

// Sets the snap line (and the snapped block) when the final edge is exactly the snapped value.
void keepTarget(DragPreviewResult& result, const SnapOutcome& snapped, double finalEdge,
                std::optional<QUuid> snappedId = std::nullopt)
{
    // The comparison is exact: any clamp that moved the edge off the snapped value hides the line.
    // Callers without a keyword to name leave snappedKeywordId absent.
    if (!snapped.target || finalEdge != snapped.value)
        return;
    result.snapLineSeconds = snapped.target;
    result.snappedKeywordId = snappedId;
}

// Every tick starts again from the press snapshot, with s0 and e0 as the grabbed block's press
// edges. Neighbours that start at or after s0 (start trim) or end at or before e0 (end trim) are
// never touched.
DragPreviewResult trimKeyword(const DragSession& session, double delta, bool snapping, bool startEdge)
{
    DragPreviewResult result;
    const DragEngineSnapshot& snap = session.snapshot;
    const QUuid& id = session.kind.id;
    const qsizetype at = indexOfId(snap.keywords, id);
    if (at < 0)
        return result;
    const double s0 = snap.keywords[at].startSeconds;
    const double e0 = snap.keywords[at].endSeconds;
    QList<EditorKeyword> lane;
    lane.reserve(snap.keywords.size());
    SnapOutcome snapped;
    double edge = 0;
    if (startEdge) {
        snapped = snapValue(s0 + delta, session, snapping);
        // The start may go down to 0, or to its press value if that was already negative, and up
        // to latestStart. Example: block [1, 3] with delta -2 and no snap gives -1, clamped to 0;
        // delta +2 gives 3, clamped to 2.5.
        edge = std::min(std::max(snapped.value, std::min(0.0, s0)), latestStart(s0, e0));
        for (qsizetype i = 0; i < snap.keywords.size(); ++i) {
            EditorKeyword k = snap.keywords[i];
            if (i == at) {
                k.startSeconds = edge;
            } else if (!(s0 <= k.startSeconds || k.endSeconds <= edge)) {
                // Reached for a neighbour that starts before s0 and ends after the new edge. It is
                // dropped when the edge reached its start; otherwise its end is cut to the edge.
                // Example: neighbour [0.5, 1] with edge 0.8 becomes [0.5, 0.8]; with edge 0.4 it
                // is removed.
                if (edge <= k.startSeconds)
                    continue;
                k.endSeconds = edge;
            }
            lane.append(k);
        }
    } else {
        snapped = snapValue(e0 + delta, session, snapping);
        // The end may reach the clip's end, or its press value when that already lay beyond, and
        // goes no lower than earliestEnd. Example: block [1, 3] in a 10 s clip with delta -2.4
        // gives 0.6, held at 1.5.
        edge = std::max(std::min(snapped.value, std::max(snap.clipDuration, e0)), earliestEnd(s0, e0));
        for (qsizetype i = 0; i < snap.keywords.size(); ++i) {
            EditorKeyword k = snap.keywords[i];
            if (i == at) {
                k.endSeconds = edge;
            } else if (!(k.endSeconds <= e0 || edge <= k.startSeconds)) {
                // Mirror of the start case: a neighbour ending after e0 and starting before the
                // new edge is removed when the edge covers its end; otherwise its start moves to
                // the edge.
                if (k.endSeconds <= edge)
                    continue;
                k.startSeconds = edge;
            }
            lane.append(k);
        }
    }
    // A moved edge can carry the block, or a neighbour whose start was cut, past another block's
    // start, so the lane is sorted again.
    stableSortByStart(lane);
    result.keywords = lane;
    // The snap line shows only when no clamp changed the edge, and the trimmed block is the one
    // reported as snapped.
    keepTarget(result, snapped, edge, id);
    result.draggedKeywordIds = {id};
    return result;
}

// Both blocks come from the press snapshot. The cut is taken as the left block's press end, even
// if the right block's start differed from it.
DragPreviewResult rollEdit(const DragSession& session, double delta, bool snapping)
{
    DragPreviewResult result;
    const DragEngineSnapshot& snap = session.snapshot;
    const DragEngineKind& kind = session.kind;
    const qsizetype li = indexOfId(snap.keywords, kind.leftId);
    const qsizetype ri = indexOfId(snap.keywords, kind.rightId);
    if (li < 0 || ri < 0)
        return result;
    const EditorKeyword& left = snap.keywords[li];
    const EditorKeyword& right = snap.keywords[ri];
    const double cut = left.endSeconds;
    const SnapOutcome snapped = snapValue(cut + delta, session, snapping);
    const double v = snapped.value;
    QList<EditorKeyword> lane = snap.keywords;
    double p = 0;
    if (!kind.asymmetric) {
        // Both keep their minimum; when they cannot both, the right block's limit wins.
        p = std::min(std::max(v, earliestEnd(left.startSeconds, left.endSeconds)),
                     latestStart(right.startSeconds, right.endSeconds));
        // Keeps the cut inside [left start, right end] so neither block inverts; the inner max
        // covers a right block ending before the left one starts. Example: left [0, 2] and right
        // [2, 5] with v 0.1 give 0.5; with v 4.8 they give 4.5.
        p = std::min(std::max(p, left.startSeconds), std::max(right.endSeconds, left.startSeconds));
        lane[li].endSeconds = p;
        lane[ri].startSeconds = p;
    } else {
        // Without a locked side, the drag direction picks one: a leftward drag moves the left end,
        // a zero or rightward drag moves the right start.
        const RollSide side = session.lockedRollSide.value_or(delta < 0 ? RollSide::left : RollSide::right);
        if (side == RollSide::left) {
            // The left end may not pass the right block's press start, and the right block stays
            // as it was. Example: left [0, 2], right [2, 5] and v 1.2 give left [0, 1.2], opening
            // a gap up to 2.
            p = std::min(std::max(v, earliestEnd(left.startSeconds, left.endSeconds)),
                         std::max(right.startSeconds, left.startSeconds));
            lane[li].endSeconds = p;
        } else {
            // Mirror of the left side: the right start moves only rightward from the cut, at most
            // to latestStart, and the next clamp stops it beyond the right block's end.
            p = std::max(cut, std::min(v, latestStart(right.startSeconds, right.endSeconds)));
            p = std::min(p, std::max(right.endSeconds, cut));
            lane[ri].startSeconds = p;
        }
    }
    result.keywords = lane;
    // The left block is reported as snapped whichever side of the roll moved.
    keepTarget(result, snapped, p, kind.leftId);
    result.draggedKeywordIds = {kind.leftId, kind.rightId};
    return result;
}

// The Discard range and the keyword block share one moved edge, written to both lanes; every other
// keyword block keeps its press values.
DragPreviewResult crewKeywordRoll(const DragSession& session, double delta, bool snapping)
{
    DragPreviewResult result;
    const DragEngineSnapshot& snap = session.snapshot;
    const DragEngineKind& kind = session.kind;
    const qsizetype ki = indexOfId(snap.keywords, kind.kwId);
    if (kind.crewIndex < 0 || kind.crewIndex >= snap.crewTalk.size() || ki < 0)
        return result;
    const TimeRange range = snap.crewTalk[kind.crewIndex];
    const EditorKeyword& kw = snap.keywords[ki];
    QList<EditorKeyword> lane = snap.keywords;
    QList<TimeRange> crew = snap.crewTalk;
    SnapOutcome snapped;
    double p = 0;
    // Each side keeps its minimum; when both cannot, the keyword block's limit wins.
    if (!kind.isCrewLeft) {
        snapped = snapValue(range.start + delta, session, snapping);
        // The range lies after the cut, so its start is the edge. Example: keyword [0, 3], range
        // [3, 4] and v 3.8: the range's limit of 3.5 applies and the keyword's limit of 0.5 does
        // not, so both meet at 3.5.
        p = std::max(std::min(snapped.value, latestStart(range.start, range.end)),
                     earliestEnd(kw.startSeconds, kw.endSeconds));
        // Then held between the keyword's start and the range's end, so neither side inverts.
        p = std::max(std::min(p, std::max(range.end, kw.startSeconds)), kw.startSeconds);
        crew[kind.crewIndex].start = p;
        lane[ki].endSeconds = p;
    } else {
        snapped = snapValue(range.end + delta, session, snapping);
        // The range lies before the cut, so its end is the edge: bounded below by the range's
        // earliestEnd and above by the keyword's latestStart, then held inside [range start,
        // keyword end].
        p = std::min(std::max(snapped.value, earliestEnd(range.start, range.end)),
                     latestStart(kw.startSeconds, kw.endSeconds));
        p = std::min(std::max(p, range.start), std::max(kw.endSeconds, range.start));
        crew[kind.crewIndex].end = p;
        lane[ki].startSeconds = p;
    }
    result.keywords = lane;
    result.crewTalk = crew;
    keepTarget(result, snapped, p, kind.kwId);
    result.draggedKeywordIds = {kind.kwId};
    return result;
}

// The range's start or end is clamped as in a keyword trim. The keyword lane is rebuilt from the
// press lane against the new range, and no snapped keyword is named.
DragPreviewResult trimCrewTalk(const DragSession& session, double delta, bool snapping, bool startEdge)
{
    DragPreviewResult result;
    const DragEngineSnapshot& snap = session.snapshot;
    const int index = session.kind.index;
    if (index < 0 || index >= snap.crewTalk.size())
        return result;
    TimeRange range = snap.crewTalk[index];
    SnapOutcome snapped;
    double edge = 0;
    if (startEdge) {
        snapped = snapValue(range.start + delta, session, snapping);
        edge = std::min(std::max(snapped.value, std::min(0.0, range.start)), latestStart(range.start, range.end));
        range.start = edge;
    } else {
        snapped = snapValue(range.end + delta, session, snapping);
        edge = std::max(std::min(snapped.value, std::max(snap.clipDuration, range.end)),
                        earliestEnd(range.start, range.end));
        range.end = edge;
    }
    QList<TimeRange> crew = snap.crewTalk;
    crew[index] = range;
    result.crewTalk = crew;
    result.keywords = keywordsTrimmedForCrew(snap.keywords, range.start, range.end);
    keepTarget(result, snapped, edge);
    return result;
}

// Clamped as in a keyword trim, but other titles are never adjusted, so titles may overlap, and no
// dragged keyword ids are reported.
DragPreviewResult trimZusatztitel(const DragSession& session, double delta, bool snapping, bool startEdge)
{
    DragPreviewResult result;
    const DragEngineSnapshot& snap = session.snapshot;
    const qsizetype at = indexOfId(snap.zusatztitel, session.kind.id);
    if (at < 0)
        return result;
    QList<ZusatztitelBlockData> lane = snap.zusatztitel;
    ZusatztitelBlockData& title = lane[at];
    SnapOutcome snapped;
    double edge = 0;
    if (startEdge) {
        snapped = snapValue(title.startSeconds + delta, session, snapping);
        edge = std::min(std::max(snapped.value, std::min(0.0, title.startSeconds)),
                        latestStart(title.startSeconds, title.endSeconds));
        title.startSeconds = edge;
    } else {
        snapped = snapValue(title.endSeconds + delta, session, snapping);
        edge = std::max(std::min(snapped.value, std::max(snap.clipDuration, title.endSeconds)),
                        earliestEnd(title.startSeconds, title.endSeconds));
        title.endSeconds = edge;
    }
    result.zusatztitel = lane;
    keepTarget(result, snapped, edge);
    return result;
}

}

DragPreviewResult previewEdgeDrag(const DragSession& session, double totalDeltaSec, bool snappingEnabled)
{
    switch (session.kind.kind) {
    case Case::trimKeywordStart:
        return trimKeyword(session, totalDeltaSec, snappingEnabled, true);
    case Case::trimKeywordEnd:
        return trimKeyword(session, totalDeltaSec, snappingEnabled, false);
    case Case::rollEdit:
        return rollEdit(session, totalDeltaSec, snappingEnabled);
    case Case::crewKeywordRoll:
        return crewKeywordRoll(session, totalDeltaSec, snappingEnabled);
    case Case::trimCrewTalkStart:
        return trimCrewTalk(session, totalDeltaSec, snappingEnabled, true);
    case Case::trimCrewTalkEnd:
        return trimCrewTalk(session, totalDeltaSec, snappingEnabled, false);
    case Case::trimZusatztitelStart:
        return trimZusatztitel(session, totalDeltaSec, snappingEnabled, true);
    case Case::trimZusatztitelEnd:
        return trimZusatztitel(session, totalDeltaSec, snappingEnabled, false);
    // preview() routes moves and ripple kinds elsewhere; reaching here with one of them gives the
    // unchanged result.
    default:
        return {};
    }
}

}
