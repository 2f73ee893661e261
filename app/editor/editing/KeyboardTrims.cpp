/*
 * Turns a timeline edge, named by its kind and block id, into a drag engine kind plus the time the
 * edge sits at, then commits it as a drag from that anchor to the playhead. A keyword edge that
 * meets another keyword within flushTolerance becomes a roll moving both blocks, while Zusatztitel
 * edges and ripple trims never roll. The public trims differ only in how they pick the edge or
 * block, and all of them end in commitTrim(kind, anchor), whose EditTransaction refuses on a Done
 * group.
 */
#include "editor/editing/KeyboardTrims.h"

#include "editor/drag/DragCommit.h"
#include "editor/editing/EditGate.h"

#include <cmath>

namespace KeyboardTrims {

namespace {

using Kind = TimelineEdgeKind::Kind;

bool isKeywordEdge(const TimelineEdgeKind& edge) { return edge.kind == Kind::keywordStart || edge.kind == Kind::keywordEnd; }

// First block with the id, null when none; titleWithId does the same on the Zusatztitel lane.
const EditorKeyword* keywordWithId(const EditorState& editor, const QUuid& id)
{
    for (const EditorKeyword& block : editor.keywords()) {
        if (block.id == id)
            return &block;
    }
    return nullptr;
}

const EditorState::ZusatztitelBlock* titleWithId(const EditorState& editor, const QUuid& id)
{
    for (const EditorState::ZusatztitelBlock& title : editor.zusatztitel()) {
        if (title.id == id)
            return &title;
    }
    return nullptr;
}

} // namespace

std::optional<double> edgeTime(const EditorState& editor, const TimelineEdgeKind& edge)
{
    // Any kind that is not a keyword edge is read as a Zusatztitel edge; none when the block with
    // that id is gone.
    const bool start = edge.kind == Kind::keywordStart || edge.kind == Kind::ztStart;
    if (isKeywordEdge(edge)) {
        if (const EditorKeyword* block = keywordWithId(editor, edge.id))
            return start ? block->startSeconds : block->endSeconds;
        return std::nullopt;
    }
    if (const EditorState::ZusatztitelBlock* title = titleWithId(editor, edge.id))
        return start ? title->startSeconds : title->endSeconds;
    return std::nullopt;
}

void selectEdge(EditorState& editor, const TimelineEdgeKind& edge)
{
    // An edge whose block no longer exists leaves the selection and the playhead as they were.
    const std::optional<double> time = edgeTime(editor, edge);
    if (!time)
        return;
    editor.setSelectedEdge(edge);
    editor.seek(*time);
}

std::optional<ResolvedTrim> resolveTrim(const EditorState& editor, const TimelineEdgeKind& edge)
{
    // A start rolls with a neighbour whose end lies within flushTolerance of it: a neighbour
    // ending at 10.2 and a start at 10.5 give 0.3 < 0.5, so the roll of neighbour and block is
    // anchored at 10.2. The first such neighbour in lane order wins.
    switch (edge.kind) {
    case Kind::keywordStart: {
        const EditorKeyword* b = keywordWithId(editor, edge.id);
        if (!b)
            return std::nullopt;
        for (const EditorKeyword& n : editor.keywords()) {
            if (n.id != b->id && std::abs(n.endSeconds - b->startSeconds) < flushTolerance)
                return ResolvedTrim {DragEngineKind::rollEdit(n.id, b->id, false), n.endSeconds};
        }
        return ResolvedTrim {DragEngineKind::trimKeywordStart(b->id), b->startSeconds};
    }
    // Mirror of the start case: a neighbour starting near this end makes a roll with this block
    // first, anchored at this block's end.
    case Kind::keywordEnd: {
        const EditorKeyword* b = keywordWithId(editor, edge.id);
        if (!b)
            return std::nullopt;
        for (const EditorKeyword& n : editor.keywords()) {
            if (n.id != b->id && std::abs(n.startSeconds - b->endSeconds) < flushTolerance)
                return ResolvedTrim {DragEngineKind::rollEdit(b->id, n.id, false), b->endSeconds};
        }
        return ResolvedTrim {DragEngineKind::trimKeywordEnd(b->id), b->endSeconds};
    }
    case Kind::ztStart:
    case Kind::ztEnd: {
        const EditorState::ZusatztitelBlock* t = titleWithId(editor, edge.id);
        if (!t)
            return std::nullopt;
        if (edge.kind == Kind::ztStart)
            return ResolvedTrim {DragEngineKind::trimZusatztitelStart(t->id), t->startSeconds};
        return ResolvedTrim {DragEngineKind::trimZusatztitelEnd(t->id), t->endSeconds};
    }
    }
    return std::nullopt;
}

std::optional<TimelineEdgeKind> nearestEdgeToPlayhead(const EditorState& editor)
{
    // The strict < keeps the first of equally near edges, so keyword edges win ties over title
    // edges and a start beats its own block's end; empty lanes give none.
    const double p = editor.playheadSeconds();
    std::optional<TimelineEdgeKind> best;
    double bestDistance = 0;
    const auto consider = [&](Kind kind, const QUuid& id, double time) {
        const double distance = std::abs(time - p);
        if (!best || distance < bestDistance) {
            best = TimelineEdgeKind {kind, id};
            bestDistance = distance;
        }
    };
    for (const EditorKeyword& block : editor.keywords()) {
        consider(Kind::keywordStart, block.id, block.startSeconds);
        consider(Kind::keywordEnd, block.id, block.endSeconds);
    }
    for (const EditorState::ZusatztitelBlock& title : editor.zusatztitel()) {
        consider(Kind::ztStart, title.id, title.startSeconds);
        consider(Kind::ztEnd, title.id, title.endSeconds);
    }
    return best;
}

std::optional<EditorKeyword> targetKeywordForDirectionalTrim(const EditorState& editor, DirectionalTrimEdge edge)
{
    if (const std::optional<QUuid> selected = editor.selectedKeywordId()) {
        if (const EditorKeyword* block = keywordWithId(editor, *selected))
            return *block;
    }
    // Next, the first block holding the playhead: an end trim uses (start, end] and a start trim
    // [start, end). With A 0–5, B 5–9 and the playhead at 5, an end trim targets A and a start
    // trim B.
    const double p = editor.playheadSeconds();
    for (const EditorKeyword& block : editor.keywords()) {
        const bool contains = edge == DirectionalTrimEdge::end ? block.startSeconds < p && p <= block.endSeconds
                                                               : block.startSeconds <= p && p < block.endSeconds;
        if (contains)
            return block;
    }
    // Last resort: the block whose start is nearest the playhead, the first of equal ones; none on
    // an empty lane.
    std::optional<EditorKeyword> nearest;
    for (const EditorKeyword& block : editor.keywords()) {
        if (!nearest || std::abs(block.startSeconds - p) < std::abs(nearest->startSeconds - p))
            nearest = block;
    }
    return nearest;
}

void commitTrim(EditorState& editor, const TimelineEdgeKind& edge)
{
    if (const std::optional<ResolvedTrim> trim = resolveTrim(editor, edge))
        commitTrim(editor, trim->kind, trim->anchorTime);
}

void commitTrim(EditorState& editor, const DragEngineKind& kind, double anchorTime)
{
    // The engine gets its own copy of the lanes, with titles converted to its record type.
    DragSession session;
    session.kind = kind;
    session.snapshot.keywords = editor.keywords();
    session.snapshot.crewTalk = editor.crewTalkRanges();
    for (const EditorState::ZusatztitelBlock& title : editor.zusatztitel())
        session.snapshot.zusatztitel.append({title.id, title.label, title.startSeconds, title.endSeconds});
    session.snapshot.clipDuration = editor.clipDuration();
    session.snapshot.fps = editor.fps();
    EditGate::EditTransaction edit(editor);
    if (!edit.open())
        return;
    // The drag distance is playhead minus anchor: anchor 10.2 and playhead 11.0 drag by 0.8 s,
    // with snapping off.
    const DragCommitResult result =
        TimelineDragEngine::commit(session, editor.playheadSeconds() - anchorTime, false);
    // titles stays absent when the engine left the Zusatztitel lane alone, so applyDragCommit
    // keeps that lane.
    std::optional<QList<EditorState::ZusatztitelBlock>> titles;
    if (result.zusatztitel) {
        titles.emplace();
        for (const ZusatztitelBlockData& t : *result.zusatztitel)
            titles->append(EditorState::ZusatztitelBlock(t.id, t.label, t.startSeconds, t.endSeconds));
    }
    EditGate::applyDragCommit(editor, result.keywords, std::nullopt, titles);
}

void trimNearestEdgeToPlayhead(EditorState& editor)
{
    // An armed edge takes precedence; when its block is gone the arming is cleared and the nearest
    // edge is trimmed instead.
    if (const std::optional<TimelineEdgeKind> armed = editor.selectedEdge()) {
        if (resolveTrim(editor, *armed)) {
            commitTrim(editor, *armed);
            return;
        }
        editor.setSelectedEdge(std::nullopt);
    }
    if (const std::optional<TimelineEdgeKind> nearest = nearestEdgeToPlayhead(editor))
        commitTrim(editor, *nearest);
}

void trimStartToPlayhead(EditorState& editor)
{
    // Plain directional trims go through the edge path, so a flush neighbour turns them into
    // rolls.
    if (const std::optional<EditorKeyword> target = targetKeywordForDirectionalTrim(editor, DirectionalTrimEdge::start))
        commitTrim(editor, TimelineEdgeKind {Kind::keywordStart, target->id});
}

void trimEndToPlayhead(EditorState& editor)
{
    if (const std::optional<EditorKeyword> target = targetKeywordForDirectionalTrim(editor, DirectionalTrimEdge::end))
        commitTrim(editor, TimelineEdgeKind {Kind::keywordEnd, target->id});
}

void rippleTrimStartToPlayhead(EditorState& editor)
{
    // Ripple trims build their kind directly, anchored at the block's edge, and so never become
    // rolls.
    if (const std::optional<EditorKeyword> target = targetKeywordForDirectionalTrim(editor, DirectionalTrimEdge::start))
        commitTrim(editor, DragEngineKind::rippleTrimKeywordStart(target->id), target->startSeconds);
}

void rippleTrimEndToPlayhead(EditorState& editor)
{
    if (const std::optional<EditorKeyword> target = targetKeywordForDirectionalTrim(editor, DirectionalTrimEdge::end))
        commitTrim(editor, DragEngineKind::rippleTrimKeywordEnd(target->id), target->endSeconds);
}

}
