#pragma once
// The timeline drag engine: pure functions without state. This header holds the rules that lay
// keyword blocks out on a lane (ordering, sharing a span on the frame grid, chaining derived
// blocks end to start, repairing blocks piled onto one start); the drag preview and commit
// build on the same records (editor/DragEngineRecords.h) and live in their own files:
// TimelineSnapping.h, DragPreview.h, RippleEngine.h and DragCommit.h.
#include "editor/drag/DragEngineRecords.h"

#include <QList>
#include <QSet>
#include <QUuid>
#include <algorithm>
#include <optional>
#include <utility>

namespace TimelineDragEngine {

// Two blocks start together when their starts differ by less than this.
inline constexpr double coLocationTolerance = 1e-9;
// The last block of a chained lane runs at most this long.
inline constexpr double trailingBlockLimit = 10.0;

// Sorted by startSeconds ascending; exactly equal starts keep their input order.
QList<EditorKeyword> stableSortedByStart(const QList<EditorKeyword>& blocks);

// The same for any block with a startSeconds field, sorted in place. A lane that is already in
// order (the usual case on every drag tick) costs one pass.
template <typename Block>
void stableSortByStart(QList<Block>& blocks)
{
    const auto byStart = [](const Block& a, const Block& b) { return a.startSeconds < b.startSeconds; };
    if (std::is_sorted(std::as_const(blocks).begin(), std::as_const(blocks).end(), byStart))
        return;
    std::stable_sort(blocks.begin(), blocks.end(), byStart);
}

// Frame helpers, x in seconds; fps <= 0 means no frame grid (x is only clamped at 0).
// Last frame boundary at or before max(x, 0), with a tolerance of 1e-9 of a frame.
double frameFloor(double x, double fps);
// First frame boundary at or after max(x, 0), with a tolerance of 1e-9 of a frame.
double frameCeil(double x, double fps);
// x rounded to the nearest whole frame, halves away from zero; negative values stay negative.
double frameRoundSigned(double x, double fps);
// max(x, 0) rounded to the nearest whole frame, halves away from zero.
double frameAlign(double x, double fps);

// Where a title block is drawn and hit-tested: x = start * pps, at least 40 points wide.
inline constexpr double minZusatztitelVisualWidth = 40.0;
struct VisualRect {
    double x = 0;
    double width = 0;
};
VisualRect ztVisualRect(double startSeconds, double endSeconds, double pps);

// Gives blocks lo...hi consecutive shares of [start, end]: whole frames dealt out as evenly as
// integer division allows when there is at least one frame per block, else equal real shares;
// the outer edges stay exactly start and end. A single block only gets its end set.
// lo == hi + 1 changes nothing.
void distributeSpan(QList<EditorKeyword>& blocks, qsizetype lo, qsizetype hi, double start, double end, double fps);

// Index just past the run of blocks (in a sorted lane) whose starts lie within the co-location
// tolerance of the start of the block at `from`.
qsizetype coLocatedRunEnd(const QList<EditorKeyword>& sorted, qsizetype from);

// One frame (1/fps) when fps > 0, else 0.04 s.
double minSliceSeconds(double fps);

// Sorts the lane and rewrites every end: each run of co-located blocks shares the span up to the
// next distinct start; the last run ends at max(s + one frame, min(s + 10, clipDuration)).
void chainBlockEnds(QList<EditorKeyword>& blocks, double clipDuration, double fps);

// Shares out every run of two or more co-located blocks over the run's own span (or, for a run
// of empty blocks, up to the next block). Returns the sorted repaired lane, or nothing when no
// run needed it.
std::optional<QList<EditorKeyword>> repairCoLocatedBlocks(const QList<EditorKeyword>& blocks, double fps);

// The ids a plain move carries: the group's members that are in the lane plus the anchor when
// the group holds the anchor; otherwise the anchor alone.
QSet<QUuid> movingIds(const QUuid& anchorId, const QSet<QUuid>& group, const QList<QUuid>& lane);

// Index of the first block with this id in a lane, or -1.
template <typename Block>
qsizetype indexOfId(const QList<Block>& lane, const QUuid& id)
{
    for (qsizetype i = 0; i < lane.size(); ++i) {
        if (lane[i].id == id)
            return i;
    }
    return -1;
}

// movingIds over the ids of a lane of any block type.
template <typename Block>
QSet<QUuid> movingIdsInLane(const QUuid& anchorId, const QSet<QUuid>& group, const QList<Block>& lane)
{
    QList<QUuid> ids;
    ids.reserve(lane.size());
    for (const Block& b : lane)
        ids.append(b.id);
    return movingIds(anchorId, group, ids);
}

// The keyword lane cut by a Discard range: blocks inside it (edges included) go, overlapping
// blocks keep their part before the range (or, starting inside it, their part after it).
QList<EditorKeyword> keywordsTrimmedForCrew(const QList<EditorKeyword>& lane, double crewStart, double crewEnd);

}
