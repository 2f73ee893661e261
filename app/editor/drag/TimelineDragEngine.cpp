/*
 * Lays keyword blocks out on a lane: frame-grid rounding, sharing a span among blocks, chaining
 * ends to the next start, repairing blocks piled on one start, and cutting the lane by a Discard
 * range. distributeSpan does the sharing for both chainBlockEnds and repairCoLocatedBlocks. Both
 * first sort the lane, because coLocatedRunEnd only finds runs in a lane ordered by start.
 */
#include "editor/drag/TimelineDragEngine.h"

#include "time/FrameMath.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace TimelineDragEngine {

QList<EditorKeyword> stableSortedByStart(const QList<EditorKeyword>& blocks)
{
    QList<EditorKeyword> sorted = blocks;
    stableSortByStart(sorted);
    return sorted;
}

double frameFloor(double x, double fps)
{
    const double clamped = std::max(x, 0.0);
    if (!FrameMath::isValidRate(fps))
        return clamped;
    // The 1e-9 nudge keeps values a hair below a boundary on it. At 30 fps, x = 0.99999999999
    // gives 29.9999999997 frames, which floors to 30 frames, or 1.0 s.
    return std::floor(clamped * fps + 1e-9) / fps;
}

double frameCeil(double x, double fps)
{
    const double clamped = std::max(x, 0.0);
    if (!FrameMath::isValidRate(fps))
        return clamped;
    return std::ceil(clamped * fps - 1e-9) / fps;
}

double frameRoundSigned(double x, double fps)
{
    const auto frames = FrameMath::framesRounded(x, fps);
    // When framesRounded yields no frame count, x is returned unchanged.
    return frames ? double(*frames) / fps : x;
}

double frameAlign(double x, double fps)
{
    return frameRoundSigned(std::max(x, 0.0), fps);
}

VisualRect ztVisualRect(double startSeconds, double endSeconds, double pps)
{
    // The width is floored at 40 points, so very short or zero-length titles stay visible and
    // hittable; x is not clamped.
    return {startSeconds * pps, std::max((endSeconds - startSeconds) * pps, minZusatztitelVisualWidth)};
}

void distributeSpan(QList<EditorKeyword>& blocks, qsizetype lo, qsizetype hi, double start, double end, double fps)
{
    // Out-of-range indices are ignored, and so is an empty range (lo == hi + 1).
    if (lo > hi || lo < 0 || hi >= blocks.size())
        return;
    const qsizetype n = hi - lo + 1;
    if (n == 1) {
        blocks[lo].endSeconds = end;
        return;
    }
    QList<double> bounds(n + 1);
    const bool hasGrid = FrameMath::isValidRate(fps);
    const int64_t frames = hasGrid ? FrameMath::framesRoundedOrZero(end - start, fps) : 0;
    // Integer division deals the frames out. For example, 10 frames over 3 blocks gives boundaries
    // at frames 0, 3, 6 and 10, so the shares are 3, 3 and 4. With fewer frames than blocks,
    // real-valued equal shares are used instead.
    if (hasGrid && frames >= n) {
        const int64_t first = FrameMath::framesRoundedOrZero(start, fps);
        for (qsizetype i = 0; i <= n; ++i)
            bounds[i] = double(first + (frames * int64_t(i)) / int64_t(n)) / fps;
    } else {
        for (qsizetype i = 0; i <= n; ++i)
            bounds[i] = start + (end - start) * double(i) / double(n);
    }
    // The outer edges are reset so that rounding start, or rounding the span, cannot move them off
    // the exact values passed in.
    bounds[0] = start;
    bounds[n] = end;
    for (qsizetype k = 0; k < n; ++k) {
        blocks[lo + k].startSeconds = bounds[k];
        blocks[lo + k].endSeconds = bounds[k + 1];
    }
}

qsizetype coLocatedRunEnd(const QList<EditorKeyword>& sorted, qsizetype from)
{
    // An out-of-range index returns size(), so callers' loops still end.
    if (from < 0 || from >= sorted.size())
        return sorted.size();
    const double runStart = sorted[from].startSeconds;
    qsizetype c = from + 1;
    // The tolerance is measured from the run's first start, not from the previous block, so a run
    // cannot creep forward block by block.
    while (c < sorted.size() && sorted[c].startSeconds - runStart < coLocationTolerance)
        ++c;
    return c;
}

double minSliceSeconds(double fps)
{
    return FrameMath::isValidRate(fps) ? 1.0 / fps : 0.04;
}

void chainBlockEnds(QList<EditorKeyword>& blocks, double clipDuration, double fps)
{
    if (blocks.isEmpty())
        return;
    blocks = stableSortedByStart(blocks);
    qsizetype i = 0;
    while (i < blocks.size()) {
        const qsizetype c = coLocatedRunEnd(blocks, i);
        const double s = blocks[i].startSeconds;
        // Example at 25 fps with clipDuration 100: s = 95 gives min(105, 100) = 100. For s = 100
        // the max with s + 0.04 still gives the last run one frame, ending at 100.04, past the
        // clip.
        const double e = c < blocks.size()
            ? blocks[c].startSeconds
            : std::max(s + minSliceSeconds(fps), std::min(s + trailingBlockLimit, clipDuration));
        distributeSpan(blocks, i, c - 1, s, e, fps);
        i = c;
    }
}

std::optional<QList<EditorKeyword>> repairCoLocatedBlocks(const QList<EditorKeyword>& blocks, double fps)
{
    // Fewer than two blocks cannot form a co-located run.
    if (blocks.size() < 2)
        return std::nullopt;
    QList<EditorKeyword> sorted = stableSortedByStart(blocks);
    bool changed = false;
    qsizetype i = 0;
    while (i < sorted.size()) {
        const qsizetype j = coLocatedRunEnd(sorted, i);
        if (j - i >= 2) {
            const double s = sorted[i].startSeconds;
            double e = sorted[i].endSeconds;
            for (qsizetype k = i + 1; k < j; ++k)
                e = std::max(e, sorted[k].endSeconds);
            // A run whose blocks are all empty borrows the next block's start. When it is the last
            // run, s < e fails and the run is left as it is.
            if (e <= s && j < sorted.size())
                e = sorted[j].startSeconds;
            if (s < e) {
                distributeSpan(sorted, i, j - 1, s, e, fps);
                changed = true;
            }
        }
        i = j;
    }
    if (!changed)
        return std::nullopt;
    return sorted;
}

QSet<QUuid> movingIds(const QUuid& anchorId, const QSet<QUuid>& group, const QList<QUuid>& lane)
{
    // A group that does not hold the anchor is ignored entirely.
    if (!group.contains(anchorId))
        return {anchorId};
    QSet<QUuid> result;
    for (const QUuid& id : lane) {
        if (group.contains(id))
            result.insert(id);
    }
    // The anchor is included even when its id is absent from the lane list.
    result.insert(anchorId);
    return result;
}

QList<EditorKeyword> keywordsTrimmedForCrew(const QList<EditorKeyword>& lane, double crewStart, double crewEnd)
{
    QList<EditorKeyword> result;
    result.reserve(lane.size());
    // Taken by value so trimming never touches the input lane.
    for (EditorKeyword block : lane) {
        if (crewStart <= block.startSeconds && block.endSeconds <= crewEnd)
            continue;
        // Strict overlap test: a block that only touches a range edge is kept whole. A block
        // spanning the whole range keeps only its part before crewStart.
        if (block.startSeconds < crewEnd && block.endSeconds > crewStart) {
            if (block.startSeconds < crewStart)
                block.endSeconds = crewStart;
            else
                block.startSeconds = crewEnd;
            // Blocks cut down to zero or negative length are dropped.
            if (!(block.startSeconds < block.endSeconds))
                continue;
        }
        result.append(block);
    }
    return result;
}

}
