/*
 * Builds the drag preview for the ripple kinds on either the title lane or the keyword lane; the
 * drag kind picks both the lane and the anchor edge. rippleLane snaps the request and passes it to
 * rippleShift. For a move either block edge can snap; for a trim only the dragged edge can. The
 * snapped distance and target are written back through reference parameters. previewRipple copies
 * the shifted lane into the result and reports a snap line only when the applied distance equals
 * the frame-rounded request.
 */
#include "editor/drag/RippleEngine.h"

#include "editor/drag/TimelineSnapping.h"

namespace TimelineDragEngine {

namespace {

using Case = DragEngineKind::Case;

bool isTitleRipple(Case kind)
{
    return kind == Case::rippleMoveZusatztitel || kind == Case::rippleTrimZusatztitelStart
        || kind == Case::rippleTrimZusatztitelEnd;
}

// Only the four trim kinds name an edge; every other kind, the moves included, falls through to
// move.
RippleAnchor anchorMode(Case kind)
{
    switch (kind) {
    case Case::rippleTrimKeywordStart:
    case Case::rippleTrimZusatztitelStart:
        return RippleAnchor::trimStart;
    case Case::rippleTrimKeywordEnd:
    case Case::rippleTrimZusatztitelEnd:
        return RippleAnchor::trimEnd;
    default:
        return RippleAnchor::move;
    }
}

template <TimelineRippleBlock Block>
std::optional<RippleShiftResult<Block>> rippleLane(const QList<Block>& lane, const DragSession& session,
                                                   double totalDeltaSec, bool snappingEnabled,
                                                   double& requested, std::optional<double>& target)
{
    const QUuid& id = session.kind.id;
    const qsizetype anchorIndex = indexOfId(lane, id);
    if (anchorIndex < 0)
        return std::nullopt;
    const Block& anchor = lane[anchorIndex];
    const RippleAnchor mode = anchorMode(session.kind.kind);
    if (mode == RippleAnchor::move) {
        const SnapOutcome snap = snapMoveDelta(anchor.startSeconds, anchor.endSeconds, totalDeltaSec,
                                               session, snappingEnabled);
        requested = snap.value;
        target = snap.target;
    } else {
        // A start-edge ripple snaps the cut point in the material, an end-edge ripple the end.
        const double edge = mode == RippleAnchor::trimStart ? anchor.startSeconds : anchor.endSeconds;
        const SnapOutcome snap = snapValue(edge + totalDeltaSec, session, snappingEnabled);
        // Without a hit the raw delta is used as it stands, rather than being recomputed as (edge
        // + delta) - edge.
        requested = snap.target ? *snap.target - edge : totalDeltaSec;
        target = snap.target;
    }
    // Only moves take the selection group along; trims pass an empty set, so only blocks starting
    // at or after the anchor's end travel.
    const QSet<QUuid> group = mode == RippleAnchor::move ? session.selectionGroupIds : QSet<QUuid>();
    return rippleShift(lane, id, mode, group, requested, minKeywordDuration, session.snapshot.clipDuration,
                       session.snapshot.fps);
}

}

DragPreviewResult previewRipple(const DragSession& session, double totalDeltaSec, bool snappingEnabled)
{
    DragPreviewResult result;
    double requested = 0;
    std::optional<double> target;
    std::optional<double> applied;
    const bool titles = isTitleRipple(session.kind.kind);
    // Generic over the lane type; requested, target and applied are shared captures and stay unset
    // when the anchor is not in the lane.
    const auto rippleInto = [&](const auto& lane, auto& out) {
        const auto shifted = rippleLane(lane, session, totalDeltaSec, snappingEnabled, requested, target);
        if (!shifted)
            return;
        out = shifted->blocks;
        applied = shifted->appliedDelta;
        if (!titles) {
            result.draggedKeywordIds = shifted->carriedIds;
            // rippleShift never marks a trimmed anchor as carried, so it is added here to still
            // count as dragged.
            if (anchorMode(session.kind.kind) != RippleAnchor::move)
                result.draggedKeywordIds.insert(session.kind.id);
        }
    };
    if (titles)
        rippleInto(session.snapshot.zusatztitel, result.zusatztitel);
    else
        rippleInto(session.snapshot.keywords, result.keywords);
    // Anchor missing from its lane: the result goes back with no lane filled in.
    if (!applied)
        return result;

    const double fps = session.snapshot.fps;
    const double requestedOnGrid = FrameMath::isValidRate(fps) ? frameRoundSigned(requested, fps) : requested;
    // A clamp makes the applied distance differ from the request, and then no snap line is shown.
    // For example, a move that snaps to a 2.0 s distance but is limited to 1.5 s by the last
    // staying block gets no line.
    if (std::fabs(*applied - requestedOnGrid) < 1e-9 && target) {
        result.snapLineSeconds = target;
        if (!titles)
            result.snappedKeywordId = session.kind.id;
    }
    return result;
}

}
