/*
 * Reads and tidies the keyword lane of the editor state: lookups pick the latest-starting block
 * under a time, and edits build a new block list and write it back whole with setKeywords.
 * Deleting blocks goes through removeKeywordBlocks, which logs each removal, prunes the selection
 * and the armed edge, then has MatchBookkeeping drop the deleted blocks' matches and re-sync the
 * user-corrected results. Collision resolution and Discard trimming re-sort their output, and the
 * clear plan only moves block ends, so the lane keeps its order by start. Snap targets gather
 * every edge a drag may stick to.
 */
#include "editor/editing/LaneLookup.h"

#include "editor/editing/MatchBookkeeping.h"

namespace LaneLookup {

// The 1e-9 slack lets a span that should be exactly min long, but lands a hair short through
// floating-point arithmetic, still count; e.g. a span of 0.4999999999 holds a block at min 0.5.
bool holdsBlock(double start, double end, double min) { return end - start >= min - 1e-9; }

std::optional<EditorKeyword> keywordBlockAtPlayhead(const EditorState& editor, double t)
{
    std::optional<EditorKeyword> best;
    for (const EditorKeyword& block : editor.keywords()) {
        if (block.startSeconds <= t && t < block.endSeconds && (!best || block.startSeconds > best->startSeconds))
            best = block;
    }
    return best;
}

std::optional<EditorState::ZusatztitelBlock> zusatztitelAtPlayhead(const EditorState& editor)
{
    const double t = editor.playheadSeconds();
    std::optional<EditorState::ZusatztitelBlock> best;
    for (const EditorState::ZusatztitelBlock& title : editor.zusatztitel()) {
        // Unlike keyword blocks, the end is inclusive here, so a title ending exactly at the
        // playhead still matches; with touching titles 2–4 and 4–6 at t = 4, the later start, 4–6,
        // wins.
        if (title.startSeconds <= t && t <= title.endSeconds && (!best || title.startSeconds > best->startSeconds))
            best = title;
    }
    return best;
}

void removeKeywordBlocks(EditorState& editor, const QSet<QUuid>& ids)
{
    if (ids.isEmpty())
        return;
    QList<EditorKeyword> deleted;
    QList<EditorKeyword> kept;
    for (const EditorKeyword& block : editor.keywords())
        (ids.contains(block.id) ? deleted : kept).append(block);
    for (const EditorKeyword& block : deleted)
        MatchBookkeeping::logCorrection(editor, QStringLiteral("remove"), MatchBookkeeping::lineNumber(editor, block),
                                        block.startSeconds);
    editor.setKeywords(kept);
    editor.setSelectedKeywordIds(editor.selectedKeywordIds() - ids);
    clearEdgeSelectionIfReferencing(editor, ids);
    // Runs after setKeywords because it checks the remaining lane to decide whether a deleted
    // block's line is still placed elsewhere.
    MatchBookkeeping::removeMatchesForDeletedBlocks(editor, deleted);
    MatchBookkeeping::updateAppStateMatches(editor);
}

void clearEdgeSelectionIfReferencing(EditorState& editor, const QSet<QUuid>& ids)
{
    const std::optional<TimelineEdgeKind>& edge = editor.selectedEdge();
    if (!edge)
        return;
    const bool keywordEdge =
        edge->kind == TimelineEdgeKind::Kind::keywordStart || edge->kind == TimelineEdgeKind::Kind::keywordEnd;
    // Only keyword start and end edges are compared against the ids; an edge of any other kind
    // stays armed whatever its id.
    if (keywordEdge && ids.contains(edge->id))
        editor.setSelectedEdge(std::nullopt);
}

void resolveKeywordCollisions(EditorState& editor, std::optional<Span> covered)
{
    QList<EditorKeyword> lane = sortedByStart(editor.keywords());
    QSet<QUuid> cut;
    // Each pass pushes an overlapping block's start to the previous block's end; when that leaves
    // it with no length it is dropped and the pass starts over on a re-sorted lane. Example: 0–3,
    // 1–2, 2–5: 1–2 becomes 3–2 and goes, then the restart compares 2–5 with 0–3 and makes it 3–5.
    bool restart = true;
    while (restart && lane.size() >= 2) {
        restart = false;
        for (qsizetype i = 1; i < lane.size(); ++i) {
            if (lane[i].startSeconds < lane[i - 1].endSeconds) {
                cut.insert(lane[i].id);
                lane[i].startSeconds = lane[i - 1].endSeconds;
                if (lane[i].endSeconds <= lane[i].startSeconds) {
                    lane.removeAt(i);
                    lane = sortedByStart(lane);
                    restart = true;
                    break;
                }
            }
        }
    }
    // A short block is swept when no covered span was given, when an overlap cut it, or when it
    // touches the covered span with edges inclusive; e.g. with covered 10–20, a 0.3 s block at
    // 20–20.3 goes, one at 30–30.3 stays.
    const auto swept = [&](const EditorKeyword& b) {
        if (!covered || cut.contains(b.id))
            return true;
        return b.startSeconds <= covered->end && b.endSeconds >= covered->start;
    };
    lane.removeIf([&](const EditorKeyword& b) { return b.endSeconds - b.startSeconds < minKeywordDuration && swept(b); });
    editor.setKeywords(lane);
}

QList<EditorKeyword> keywordsTrimmedForDiscard(const QList<EditorKeyword>& lane, double crewStart, double crewEnd)
{
    QList<EditorKeyword> out;
    for (const EditorKeyword& block : lane) {
        // A block wholly inside the range, exact edges included, is dropped with no length check.
        if (crewStart <= block.startSeconds && block.endSeconds <= crewEnd)
            continue;
        if (!(block.startSeconds < crewEnd && block.endSeconds > crewStart)) {
            out.append(block);
            continue;
        }
        // The part in front of the range and the part behind it, each kept when long enough.
        if (block.startSeconds < crewStart) {
            EditorKeyword head = block;
            head.endSeconds = crewStart;
            if (head.endSeconds - head.startSeconds >= minBlockAfterDiscard)
                out.append(head);
        }
        if (block.endSeconds > crewEnd) {
            EditorKeyword tail = block;
            tail.startSeconds = crewEnd;
            // Only when the range splits one block in two does the tail get a fresh id, so the two
            // pieces never share one; a block trimmed only at its front keeps its id.
            if (block.startSeconds < crewStart)
                tail.id = QUuid::createUuid();
            if (tail.endSeconds - tail.startSeconds >= minBlockAfterDiscard)
                out.append(tail);
        }
    }
    return sortedByStart(out);
}

void trimKeywordsForCrewTalk(EditorState& editor, double crewStart, double crewEnd)
{
    editor.setKeywords(keywordsTrimmedForDiscard(editor.keywords(), crewStart, crewEnd));
}

ClearPlan keywordCoverageClearPlan(double t, const QList<EditorKeyword>& lane)
{
    ClearPlan plan;
    for (const EditorKeyword& block : lane) {
        if (!(block.startSeconds <= t && t < block.endSeconds))
            continue;
        // A block the playhead is at least 0.5 s into is cut back to end at t; a shorter head
        // would fall under the minimum, so the block is removed instead. Example: block 10–14 at t
        // = 10.3 is removed, at t = 11 it becomes 10–11.
        if (t - block.startSeconds >= minKeywordDuration)
            plan.trimIds.append(block.id);
        else
            plan.removeIds.insert(block.id);
    }
    return plan;
}

void applyKeywordCoverageClearPlan(EditorState& editor, const ClearPlan& plan, double t)
{
    // Removal goes first, through removeKeywordBlocks, so removed blocks are logged and their
    // matches cleared; trimmed blocks only have their end moved, with no log entry or match update
    // here.
    if (!plan.removeIds.isEmpty())
        removeKeywordBlocks(editor, plan.removeIds);
    if (plan.trimIds.isEmpty())
        return;
    QList<EditorKeyword> lane = editor.keywords();
    for (const QUuid& id : plan.trimIds) {
        for (EditorKeyword& block : lane) {
            if (block.id == id) {
                block.endSeconds = t;
                break;
            }
        }
    }
    editor.setKeywords(lane);
}

QList<double> snapTargets(const EditorState& editor, std::optional<QUuid> excludingKeywordId,
                          const QSet<QUuid>& excludingKeywordIds, std::optional<int> excludingCrewTalkIndex)
{
    // The single id and the id set are merged so one lookup per block covers both exclusions.
    QSet<QUuid> excluded = excludingKeywordIds;
    if (excludingKeywordId)
        excluded.insert(*excludingKeywordId);
    QList<double> out;
    for (const EditorCaption& caption : editor.captions())
        out << caption.startSeconds << caption.endSeconds;
    for (const EditorKeyword& block : editor.keywords()) {
        if (!excluded.contains(block.id))
            out << block.startSeconds << block.endSeconds;
    }
    // The Discard exclusion is by position in crewTalkRanges, so it matches the range being
    // dragged only while that list is unchanged.
    for (qsizetype i = 0; i < editor.crewTalkRanges().size(); ++i) {
        if (excludingCrewTalkIndex && *excludingCrewTalkIndex == i)
            continue;
        out << editor.crewTalkRanges()[i].start << editor.crewTalkRanges()[i].end;
    }
    for (double onset : editor.waveformState()->onsetMarkers())
        out << onset;
    return out;
}

}
