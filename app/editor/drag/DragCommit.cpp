#include "editor/drag/DragCommit.h"

#include "editor/drag/DragPreview.h"
#include "editor/drag/TimelineDragEngine.h"

#include <QHash>

namespace TimelineDragEngine {

namespace {

using Case = DragEngineKind::Case;

template <typename Block>
QHash<QUuid, const Block*> byId(const QList<Block>& lane)
{
    QHash<QUuid, const Block*> map;
    map.reserve(lane.size());
    // Filled from the back, so the first block with an id wins, as in the preview's look-ups.
    for (auto it = lane.crbegin(); it != lane.crend(); ++it)
        map.insert(it->id, &*it);
    return map;
}

// The blocks whose edges a trim or roll grabs: the preview keeps them at their minimum length,
// so only their edges may go to the grid point on the safe side when rounding would not.
QSet<QUuid> grabbedKeywords(const DragEngineKind& kind)
{
    switch (kind.kind) {
    case Case::trimKeywordStart:
    case Case::trimKeywordEnd:
        return {kind.id};
    case Case::rollEdit:
        return {kind.leftId, kind.rightId};
    case Case::crewKeywordRoll:
        return {kind.kwId};
    default:
        return {};
    }
}

using GridOverrides = QHash<double, double>;

double alignedEdge(const GridOverrides& overrides, double x, double fps)
{
    return overrides.value(x, frameAlign(x, fps));
}

// Puts every edge that differs from the press onto the frame grid. Edges that shared one value
// before (a cut between two blocks) land on one grid point, so flush blocks stay flush. When the
// rounding would take a block that the preview kept at its minimum below it, the edge goes to the
// neighbouring grid point on the block's safe side instead.
// Returns the grid points chosen instead of plain rounding, by the edge value they replace.
template <typename Block>
GridOverrides alignChangedEdges(QList<Block>& lane, const QList<Block>& snapshotLane, double fps,
                                const QSet<QUuid>& guarded)
{
    const QHash<QUuid, const Block*> before = byId(snapshotLane);
    GridOverrides overrides;
    const auto aligned = [&](double x) { return alignedEdge(overrides, x, fps); };
    for (const Block& b : lane) {
        if (!guarded.contains(b.id))
            continue;
        const Block* old = before.value(b.id);
        if (!old || b.endSeconds - b.startSeconds < shortBlockThreshold)
            continue;
        const bool startChanged = b.startSeconds != old->startSeconds;
        const bool endChanged = b.endSeconds != old->endSeconds;
        const double start = startChanged ? aligned(b.startSeconds) : b.startSeconds;
        const double end = endChanged ? aligned(b.endSeconds) : b.endSeconds;
        if (end - start >= shortBlockThreshold)
            continue;
        if (endChanged)
            overrides.insert(b.endSeconds, frameCeil(start + minKeywordDuration, fps));
        else if (startChanged)
            overrides.insert(b.startSeconds, frameFloor(end - minKeywordDuration, fps));
    }
    for (Block& b : lane) {
        const Block* old = before.value(b.id);
        if (!old)
            continue;
        if (b.startSeconds != old->startSeconds)
            b.startSeconds = aligned(b.startSeconds);
        if (b.endSeconds != old->endSeconds)
            b.endSeconds = aligned(b.endSeconds);
    }
    return overrides;
}

}

DragCommitResult commit(const DragSession& session, double totalDeltaSec, bool snappingEnabled)
{
    const DragEngineSnapshot& snap = session.snapshot;
    DragPreviewResult r = preview(session, totalDeltaSec, snappingEnabled);
    if (r.moveDelta) {
        const double q = frameRoundSigned(*r.moveDelta, snap.fps);
        if (q != *r.moveDelta)
            r = preview(session, q, false);
    }
    const bool alignEdges = !session.kind.isRipple() && !r.moveDelta;

    DragCommitResult result;
    GridOverrides overrides;
    if (r.keywords) {
        const QHash<QUuid, const EditorKeyword*> before = byId(snap.keywords);
        QList<EditorKeyword> lane;
        lane.reserve(r.keywords->size());
        for (const EditorKeyword& block : *r.keywords) {
            const double length = block.endSeconds - block.startSeconds;
            if (length < shortBlockThreshold) {
                const EditorKeyword* old = before.value(block.id);
                if (!old || (old->endSeconds - old->startSeconds) - 1e-9 > length)
                    continue;
            }
            lane.append(block);
        }
        if (alignEdges)
            overrides = alignChangedEdges(lane, snap.keywords, snap.fps, grabbedKeywords(session.kind));
        stableSortByStart(lane);
        result.keywords = lane;
    }
    if (r.crewTalk) {
        QList<TimeRange> crew = *r.crewTalk;
        for (qsizetype i = 0; i < crew.size() && i < snap.crewTalk.size(); ++i) {
            if (crew[i].start != snap.crewTalk[i].start)
                crew[i].start = alignedEdge(overrides, crew[i].start, snap.fps);
            if (crew[i].end != snap.crewTalk[i].end)
                crew[i].end = alignedEdge(overrides, crew[i].end, snap.fps);
        }
        result.crewTalk = crew;
    }
    if (r.zusatztitel) {
        QList<ZusatztitelBlockData> titles = *r.zusatztitel;
        if (alignEdges) {
            const bool trim = session.kind.kind == Case::trimZusatztitelStart
                || session.kind.kind == Case::trimZusatztitelEnd;
            alignChangedEdges(titles, snap.zusatztitel, snap.fps,
                              trim ? QSet<QUuid> {session.kind.id} : QSet<QUuid>());
        }
        result.zusatztitel = titles;
    }
    return result;
}

}
