/*
 * Collects snap targets and snaps dragged values to them. buildSnapTargets takes candidates in
 * priority order: playhead, keyword edges, crew talk edges, title edges, caption edges, then
 * onsets. A candidate too close to an already accepted one is dropped, so the earlier source wins.
 * snapValue and snapMoveDelta read the session's targets and radius. clampedMoveDelta turns a pair
 * of move limits into a frame-aligned clamp.
 */
#include "editor/drag/TimelineSnapping.h"

#include "time/FrameMath.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

namespace TimelineDragEngine {

QList<double> buildSnapTargets(std::optional<double> playhead, const QList<double>& captionEdges,
                               const DragEngineSnapshot& snapshot, const QList<double>& onsets, double radiusSec,
                               const QSet<QUuid>& excludeKeywordIds, std::optional<int> excludeCrewIndex,
                               const QSet<QUuid>& excludeZtIds)
{
    // Targets kept at least 2 × radius apart mean any value lies strictly within the radius of at
    // most one target: if |a − v| < r and |b − v| < r, then |a − b| < 2r.
    const double threshold = 2.0 * radiusSec;
    // The first comer wins. The accepted targets are kept sorted, so a candidate need only be
    // compared with its nearest accepted neighbour on either side.
    std::set<double> sorted;
    const auto tryAccept = [&](double v) {
        // Non-finite candidates, infinities or NaN, are never accepted.
        if (!std::isfinite(v))
            return;
        // lower_bound gives the first target ≥ v and prev() the largest target < v; these are the
        // only accepted targets that can be nearest to v.
        const auto at = sorted.lower_bound(v);
        if (at != sorted.end() && std::fabs(*at - v) < threshold)
            return;
        if (at != sorted.begin() && std::fabs(*std::prev(at) - v) < threshold)
            return;
        sorted.insert(at, v);
    };

    if (playhead)
        tryAccept(*playhead);
    for (const EditorKeyword& block : snapshot.keywords) {
        if (excludeKeywordIds.contains(block.id))
            continue;
        tryAccept(block.startSeconds);
        tryAccept(block.endSeconds);
    }
    for (qsizetype i = 0; i < snapshot.crewTalk.size(); ++i) {
        // Crew talk ranges are excluded by index, not by id.
        if (excludeCrewIndex && *excludeCrewIndex == i)
            continue;
        tryAccept(snapshot.crewTalk[i].start);
        tryAccept(snapshot.crewTalk[i].end);
    }
    for (const ZusatztitelBlockData& title : snapshot.zusatztitel) {
        if (excludeZtIds.contains(title.id))
            continue;
        tryAccept(title.startSeconds);
        tryAccept(title.endSeconds);
    }
    for (double edge : captionEdges)
        tryAccept(edge);
    for (double onset : onsets)
        tryAccept(onset);
    return QList<double>(sorted.begin(), sorted.end());
}

SnapOutcome snapValue(double v, const DragSession& session, bool snappingEnabled)
{
    if (!snappingEnabled || session.snapTargets.isEmpty())
        return {v, std::nullopt};
    double nearest = session.snapTargets.first();
    double bestDistance = std::fabs(nearest - v);
    for (double t : session.snapTargets) {
        const double d = std::fabs(t - v);
        // Strict < means that on equal distances the earlier target in the list wins.
        if (d < bestDistance) {
            bestDistance = d;
            nearest = t;
        }
    }
    // Strict comparison: a value exactly one radius away does not snap.
    if (bestDistance < session.snapRadiusSec)
        return {nearest, nearest};
    return {v, std::nullopt};
}

SnapOutcome snapMoveDelta(double origStart, double origEnd, double delta, const DragSession& session,
                          bool snappingEnabled)
{
    if (!snappingEnabled || session.snapTargets.isEmpty())
        return {delta, std::nullopt};
    const double movedStart = origStart + delta;
    const double movedEnd = origEnd + delta;
    const double radius = session.snapRadiusSec;
    std::optional<SnapOutcome> best;
    double bestDistance = 0;
    for (double t : session.snapTargets) {
        const double ds = std::fabs(t - movedStart);
        // Both edges compete for the nearest target. For example, a block at 10–12 moved by 1 sits
        // at 11–13; a target at 13.1 with radius 0.2 gives de = 0.1, so the delta becomes 1.1. On
        // a tie, the start edge checked first keeps it.
        if (ds < radius && (!best || ds < bestDistance)) {
            best = SnapOutcome {t - origStart, t};
            bestDistance = ds;
        }
        const double de = std::fabs(t - movedEnd);
        if (de < radius && (!best || de < bestDistance)) {
            best = SnapOutcome {t - origEnd, t};
            bestDistance = de;
        }
    }
    return best.value_or(SnapOutcome {delta, std::nullopt});
}

double clampedMoveDelta(double requested, double lo, double hi, double fps)
{
    // The limits are widened to include 0, so a zero move always fits. lower is rounded up and
    // upper rounded down so both stay inside the limits; for example, hi = 0.05 at 25 fps floors
    // to 1 frame, or 0.04. requested itself is not rounded.
    double lower = std::min(lo, 0.0);
    if (std::isfinite(lower) && FrameMath::isValidRate(fps))
        lower = std::ceil(lower * fps - 1e-9) / fps;
    double upper = std::max(hi, 0.0);
    if (std::isfinite(upper) && FrameMath::isValidRate(fps))
        upper = std::floor(upper * fps + 1e-9) / fps;
    return std::min(upper, std::max(requested, lower));
}

}
