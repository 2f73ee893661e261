#pragma once
// The ripple core of the timeline drag engine: a lane treated as a magnetic strip, where every
// block behind the edit point travels with it by one whole-frame distance. One rule for the
// keyword lane and the title lane (any TimelineRippleBlock). Pure functions.
#include "editor/drag/DragEngineRecords.h"
#include "editor/drag/TimelineDragEngine.h"

#include "time/FrameMath.h"

#include <QList>
#include <QSet>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

// Which edge a ripple is driven from.
enum class RippleAnchor { move, trimStart, trimEnd };

template <TimelineRippleBlock Block>
struct RippleShiftResult {
    QList<Block> blocks;      // the new lane, sorted by start
    double appliedDelta = 0;  // in the sense of the requested distance
    QSet<QUuid> carriedIds;   // the blocks that travelled by the applied distance
};

namespace TimelineDragEngine {

// Shifts the lane as it was at the press:
// - move: the anchor (with its selection group, when the group holds it) and every block
//   starting at or after the earliest of them travel; a leftward move stops flush at the last
//   block that stays;
// - trimEnd: the anchor's end and every block starting at or after it travel; the anchor keeps
//   minDuration and its start;
// - trimStart: the same transform driven by the start edge (trimStart by d == trimEnd by -d).
// Nothing is pushed outside [0, clipDuration]; the distance is whole frames when fps > 0.
// Nothing when no block has anchorId.
template <TimelineRippleBlock Block>
std::optional<RippleShiftResult<Block>> rippleShift(const QList<Block>& blocks, const QUuid& anchorId,
                                                    RippleAnchor mode, const QSet<QUuid>& groupIds,
                                                    double requestedDelta, double minDuration,
                                                    double clipDuration, double fps)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const qsizetype anchorIndex = indexOfId(blocks, anchorId);
    if (anchorIndex < 0)
        return std::nullopt;
    const Block anchor = blocks[anchorIndex];
    const double delta = mode == RippleAnchor::trimStart ? -requestedDelta : requestedDelta;

    std::vector<char> carried(size_t(blocks.size()), 0);
    if (mode == RippleAnchor::move) {
        const bool grouped = groupIds.contains(anchorId);
        double leadStart = anchor.startSeconds;
        for (const Block& b : blocks) {
            if (b.id == anchorId || (grouped && groupIds.contains(b.id)))
                leadStart = std::min(leadStart, b.startSeconds);
        }
        for (qsizetype i = 0; i < blocks.size(); ++i)
            carried[i] = blocks[i].startSeconds >= leadStart - 1e-9;
    } else {
        for (qsizetype i = 0; i < blocks.size(); ++i)
            carried[i] = blocks[i].id != anchorId && blocks[i].startSeconds >= anchor.endSeconds;
    }

    double smallestCarriedStart = infinity;
    double largestCarriedEnd = -infinity;
    double largestStayerEnd = -infinity;
    double smallestWallStart = infinity;
    bool anyCarried = false;
    bool anyStayer = false;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const Block& b = blocks[i];
        if (carried[i]) {
            anyCarried = true;
            smallestCarriedStart = std::min(smallestCarriedStart, b.startSeconds);
            largestCarriedEnd = std::max(largestCarriedEnd, b.endSeconds);
        } else {
            anyStayer = true;
            largestStayerEnd = std::max(largestStayerEnd, b.endSeconds);
            if (b.id != anchorId && b.startSeconds > anchor.startSeconds)
                smallestWallStart = std::min(smallestWallStart, b.startSeconds);
        }
    }

    double lower = anyCarried ? -smallestCarriedStart : -infinity;
    double upper = anyCarried ? clipDuration - largestCarriedEnd : infinity;
    if (mode == RippleAnchor::move) {
        if (anyCarried && anyStayer)
            lower = std::max(lower, largestStayerEnd - smallestCarriedStart);
    } else {
        lower = std::max(lower, minDuration - (anchor.endSeconds - anchor.startSeconds));
        upper = std::min(upper, clipDuration - anchor.endSeconds);
        if (smallestWallStart < infinity)
            upper = std::min(upper, smallestWallStart - anchor.endSeconds);
    }

    double low = std::min(lower, 0.0);
    double high = std::max(upper, 0.0);
    double rounded = delta;
    if (FrameMath::isValidRate(fps)) {
        if (std::isfinite(low))
            low = std::ceil(low * fps - 1e-9) / fps;
        if (std::isfinite(high))
            high = std::floor(high * fps + 1e-9) / fps;
        rounded = frameRoundSigned(delta, fps);
    }
    const double applied = std::min(high, std::max(low, rounded));

    RippleShiftResult<Block> result;
    result.blocks = blocks;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        Block& b = result.blocks[i];
        if (carried[i]) {
            b.startSeconds += applied;
            b.endSeconds += applied;
            result.carriedIds.insert(b.id);
        } else if (mode != RippleAnchor::move && i == anchorIndex) {
            b.endSeconds = anchor.endSeconds + applied;
        }
    }
    stableSortByStart(result.blocks);
    result.appliedDelta = mode == RippleAnchor::trimStart ? -applied : applied;
    return result;
}

// The preview of the six ripple kinds: snapped request, rippleShift on the kind's lane, the snap
// line only when the ripple went exactly where it was asked.
DragPreviewResult previewRipple(const DragSession& session, double totalDeltaSec, bool snappingEnabled);

}
