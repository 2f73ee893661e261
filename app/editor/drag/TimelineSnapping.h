#pragma once
// Snapping of the timeline drag engine: the target list of one drag (built once at the press,
// thinned by priority), how one edge snaps, how a moved block snaps by its nearer edge, and how
// a move distance is clamped to bounds on the frame grid. Pure functions.
#include "editor/drag/DragEngineRecords.h"

#include <QList>
#include <QSet>
#include <QUuid>
#include <optional>

namespace TimelineDragEngine {

// A snapped value (or distance) and the target it snapped to, when it did.
struct SnapOutcome {
    double value = 0;
    std::optional<double> target;
};

// Targets of one drag, ascending. Candidates are offered by priority: playhead, keyword edges,
// Discard edges, title edges, caption edges, onsets (within a kind in lane order, start before
// end); a candidate closer than 2 × radiusSec to an accepted one, or not finite, is dropped.
QList<double> buildSnapTargets(std::optional<double> playhead, const QList<double>& captionEdges,
                               const DragEngineSnapshot& snapshot, const QList<double>& onsets, double radiusSec,
                               const QSet<QUuid>& excludeKeywordIds, std::optional<int> excludeCrewIndex,
                               const QSet<QUuid>& excludeZtIds);

// v snapped to the nearest target strictly within the session's radius (the earlier target on a
// tie); v itself when snapping is off, there are no targets or none is near enough.
SnapOutcome snapValue(double v, const DragSession& session, bool snappingEnabled);

// The distance that puts the nearer edge of a block moved by `delta` exactly on a target
// (measured from its place at the press); `delta` itself when nothing snaps. On a tie the earlier
// target wins, and for one target the start edge.
SnapOutcome snapMoveDelta(double origStart, double origEnd, double delta, const DragSession& session,
                          bool snappingEnabled);

// requested clamped to [min(lo, 0), max(hi, 0)], both bounds rounded toward zero onto the frame
// grid (tolerance 1e-9 of a frame); an infinite bound does not clamp.
double clampedMoveDelta(double requested, double lo, double hi, double fps);

}
