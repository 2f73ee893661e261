#include "editor/drag/DragPreview.h"

#include "editor/drag/RippleEngine.h"
#include "editor/drag/TimelineDragEngine.h"
#include "editor/drag/TimelineSnapping.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace TimelineDragEngine {

namespace {

using Case = DragEngineKind::Case;

// A plain keyword move: the grabbed block with its selection group, rigidly. The group brakes as
// one piece where a neighbour would keep less than the minimum (or less than all of itself when
// it is already shorter) and at the clip's edges; a neighbour it runs onto is overwritten from
// the head or the tail. A block that already lay inside a mover's span at the press is left as it
// was: the overlap is not this gesture's doing, and a tiny move must not delete it.
DragPreviewResult previewMoveKeyword(const DragSession& session, double totalDeltaSec, bool snappingEnabled)
{
    DragPreviewResult result;
    const DragEngineSnapshot& snap = session.snapshot;
    const QList<EditorKeyword>& lane = snap.keywords;
    const QUuid& id = session.kind.id;
    const qsizetype anchorIndex = indexOfId(lane, id);
    if (anchorIndex < 0)
        return result;
    const EditorKeyword& anchor = lane[anchorIndex];
    const QSet<QUuid> moving = movingIdsInLane(id, session.selectionGroupIds, lane);

    std::vector<qsizetype> movers;
    std::vector<qsizetype> others;
    double lo = std::numeric_limits<double>::infinity();
    double hi = std::numeric_limits<double>::infinity();
    for (qsizetype i = 0; i < lane.size(); ++i) {
        if (moving.contains(lane[i].id)) {
            movers.push_back(i);
            lo = std::min(lo, lane[i].startSeconds);
            hi = std::min(hi, snap.clipDuration - lane[i].endSeconds);
        } else {
            others.push_back(i);
        }
    }
    lo = -lo;

    const SnapOutcome snapped = snapMoveDelta(anchor.startSeconds, anchor.endSeconds, totalDeltaSec,
                                              session, snappingEnabled);
    // Each neighbour's braking limits depend on it alone: where a mover may end coming from the
    // left, and where one may start coming from the right, on the frame grid.
    const double fps = snap.fps;
    std::vector<double> tailLimit(others.size());
    std::vector<double> headLimit(others.size());
    for (size_t k = 0; k < others.size(); ++k) {
        const EditorKeyword& o = lane[others[k]];
        const double keep = std::min(o.endSeconds - o.startSeconds, minKeywordDuration);
        tailLimit[k] = frameFloor(o.endSeconds - keep, fps);
        headLimit[k] = frameCeil(o.startSeconds + keep, fps);
    }
    for (qsizetype mi : movers) {
        const EditorKeyword& m = lane[mi];
        for (size_t k = 0; k < others.size(); ++k) {
            const EditorKeyword& o = lane[others[k]];
            if (m.endSeconds < o.endSeconds)
                hi = std::min(hi, tailLimit[k] - m.endSeconds);
            if (o.startSeconds < m.startSeconds)
                lo = std::max(lo, headLimit[k] - m.startSeconds);
        }
    }
    const double applied = clampedMoveDelta(snapped.value, lo, hi, fps);

    // Only blocks that meet the movers' span, before or after the move, can be touched.
    double spanStart = std::numeric_limits<double>::infinity();
    double spanEnd = -std::numeric_limits<double>::infinity();
    for (qsizetype mi : movers) {
        spanStart = std::min(spanStart, lane[mi].startSeconds + std::min(applied, 0.0));
        spanEnd = std::max(spanEnd, lane[mi].endSeconds + std::max(applied, 0.0));
    }

    QList<EditorKeyword> moved;
    moved.reserve(lane.size());
    size_t nextOther = 0;
    for (qsizetype i = 0; i < lane.size(); ++i) {
        EditorKeyword block = lane[i];
        if (nextOther < others.size() && others[nextOther] == i) {
            ++nextOther;
            if (block.endSeconds < spanStart || spanEnd < block.startSeconds) {
                moved.append(block);
                continue;
            }
            double cs = block.startSeconds;
            double ce = block.endSeconds;
            bool dropped = false;
            for (qsizetype mi : movers) {
                const EditorKeyword& m = lane[mi];
                if (m.startSeconds <= block.startSeconds && block.endSeconds <= m.endSeconds)
                    continue;
                const double ms = m.startSeconds + applied;
                const double me = m.endSeconds + applied;
                if (me <= cs || ce <= ms)
                    continue;
                if (ms <= cs && ce <= me) {
                    dropped = true;
                    break;
                }
                if (applied > 0 && ce > me)
                    cs = me;
                else if (applied < 0 && cs < ms)
                    ce = ms;
                else if (ms <= cs)
                    cs = me;
                else
                    ce = ms;
            }
            if (dropped || !(ce > cs))
                continue;
            block.startSeconds = cs;
            block.endSeconds = ce;
        } else {
            block.startSeconds += applied;
            block.endSeconds += applied;
        }
        moved.append(block);
    }
    stableSortByStart(moved);

    result.keywords = moved;
    result.moveDelta = applied;
    result.draggedKeywordIds = moving;
    if (std::fabs(applied - snapped.value) < 1e-9 && snapped.target) {
        result.snapLineSeconds = snapped.target;
        result.snappedKeywordId = id;
    }
    return result;
}

// A plain title move: the grabbed title with its selection group, clamped to the clip only.
DragPreviewResult previewMoveZusatztitel(const DragSession& session, double totalDeltaSec, bool snappingEnabled)
{
    DragPreviewResult result;
    const DragEngineSnapshot& snap = session.snapshot;
    const QList<ZusatztitelBlockData>& lane = snap.zusatztitel;
    const QUuid& id = session.kind.id;
    const qsizetype anchorIndex = indexOfId(lane, id);
    if (anchorIndex < 0)
        return result;
    const ZusatztitelBlockData& anchor = lane[anchorIndex];
    const QSet<QUuid> moving = movingIdsInLane(id, session.selectionGroupIds, lane);

    double lo = std::numeric_limits<double>::infinity();
    double hi = std::numeric_limits<double>::infinity();
    for (const ZusatztitelBlockData& t : lane) {
        if (moving.contains(t.id)) {
            lo = std::min(lo, t.startSeconds);
            hi = std::min(hi, snap.clipDuration - t.endSeconds);
        }
    }
    const SnapOutcome snapped = snapMoveDelta(anchor.startSeconds, anchor.endSeconds, totalDeltaSec,
                                              session, snappingEnabled);
    const double applied = clampedMoveDelta(snapped.value, -lo, hi, snap.fps);

    QList<ZusatztitelBlockData> moved = lane;
    for (ZusatztitelBlockData& t : moved) {
        if (moving.contains(t.id)) {
            t.startSeconds += applied;
            t.endSeconds += applied;
        }
    }
    result.zusatztitel = moved;
    result.moveDelta = applied;
    if (std::fabs(applied - snapped.value) < 1e-9)
        result.snapLineSeconds = snapped.target;
    return result;
}

// A Discard range moves alone, clamped to the clip, and cuts the keyword lane beneath it.
DragPreviewResult previewMoveCrewTalk(const DragSession& session, double totalDeltaSec, bool snappingEnabled)
{
    DragPreviewResult result;
    const DragEngineSnapshot& snap = session.snapshot;
    const int index = session.kind.index;
    if (index < 0 || index >= snap.crewTalk.size())
        return result;
    const TimeRange range = snap.crewTalk[index];
    const double length = range.end - range.start;
    SnapOutcome snapped = snapMoveDelta(range.start, range.end, totalDeltaSec, session, snappingEnabled);
    double start = range.start + snapped.value;
    if (start < 0) {
        start = 0;
        snapped.target.reset();
    }
    if (start + length > snap.clipDuration) {
        start = std::max(snap.clipDuration - length, 0.0);
        snapped.target.reset();
    }
    QList<TimeRange> crew = snap.crewTalk;
    crew[index] = TimeRange {start, start + length};
    result.crewTalk = crew;
    result.keywords = keywordsTrimmedForCrew(snap.keywords, start, start + length);
    result.snapLineSeconds = snapped.target;
    return result;
}

}

DragPreviewResult preview(const DragSession& session, double totalDeltaSec, bool snappingEnabled)
{
    if (session.kind.isRipple())
        return previewRipple(session, totalDeltaSec, snappingEnabled);
    switch (session.kind.kind) {
    case Case::moveKeyword:
        return previewMoveKeyword(session, totalDeltaSec, snappingEnabled);
    case Case::moveZusatztitel:
        return previewMoveZusatztitel(session, totalDeltaSec, snappingEnabled);
    case Case::moveCrewTalk:
        return previewMoveCrewTalk(session, totalDeltaSec, snappingEnabled);
    default:
        return previewEdgeDrag(session, totalDeltaSec, snappingEnabled);
    }
}

}
