/*
 * Edits the keyword lane of the current clip: removing blocks, deleting the block under the
 * playhead while the block before it grows, splitting a block (or else a title) at the playhead,
 * and merging two blocks of one line together with everything between them. Each lane edit opens
 * an EditTransaction before touching the lane. A refused open (a locked timeline) stops the edit,
 * and the transaction registers one undo step at scope end when something changed. The combine
 * works differently: it commits the clip, has AppState combine the two lines, then reloads the
 * clip from the canonical data.
 */
#include "editor/editing/BlockEditing.h"

#include "editor/editing/EditGate.h"
#include "editor/editing/EditorAlert.h"
#include "editor/editing/LaneLookup.h"
#include "editor/editing/MatchBookkeeping.h"
#include "editor/editing/TitleEditing.h"

using EditGate::EditTransaction;

namespace BlockEditing {

void removeKeyword(EditorState& editor, const QUuid& id)
{
    // The transaction is opened before the lane changes so that its snapshot holds the state to
    // undo to. When open() fails, nothing is changed.
    EditTransaction edit(editor);
    if (!edit.open())
        return;
    LaneLookup::removeKeywordBlocks(editor, {id});
}

void removeSelectedKeywords(EditorState& editor)
{
    // With nothing selected, no transaction opens, so a locked timeline counts no rejected
    // attempt.
    if (editor.selectedKeywordIds().isEmpty())
        return;
    EditTransaction edit(editor);
    if (!edit.open())
        return;
    LaneLookup::removeKeywordBlocks(editor, editor.selectedKeywordIds());
}

bool deleteKeywordAtPlayheadExtendingPrevious(EditorState& editor)
{
    const double t = editor.frameAlign(editor.playheadSeconds());
    const std::optional<EditorKeyword> b = LaneLookup::keywordBlockAtPlayhead(editor, t);
    if (!b) {
        EditorAlert::beep();
        return false;
    }
    // p is the block with the latest start strictly before b's start. For example, with starts 1,
    // 4 and 7 and b at 7, p is the block at 4. Among equal starts the first one found stays.
    std::optional<EditorKeyword> p;
    for (const EditorKeyword& block : editor.keywords()) {
        if (block.id != b->id && block.startSeconds < b->startSeconds && (!p || block.startSeconds > p->startSeconds))
            p = block;
    }
    EditTransaction edit(editor);
    if (!edit.open())
        return false;
    // Without an earlier block, b is still removed and nothing grows.
    if (p) {
        QList<EditorKeyword> lane = editor.keywords();
        for (EditorKeyword& block : lane) {
            if (block.id == p->id) {
                // The max keeps p's end when it already reaches past b. For example, p 4–9 and b
                // 7–8 leaves p at 4–9.
                block.endSeconds = std::max(block.endSeconds, b->endSeconds);
                break;
            }
        }
        editor.setKeywords(lane);
    }
    LaneLookup::removeKeywordBlocks(editor, {b->id});
    return true;
}

bool splitBlockAtPlayhead(EditorState& editor)
{
    const double t = editor.frameAlign(editor.playheadSeconds());
    // A keyword block under the playhead wins over a title.
    if (const std::optional<EditorKeyword> block = LaneLookup::keywordBlockAtPlayhead(editor, t))
        return splitKeywordBlock(editor, *block, t);
    std::optional<EditorState::ZusatztitelBlock> title;
    // The title holding t (both ends inclusive) with the latest start is the one split.
    for (const EditorState::ZusatztitelBlock& z : editor.zusatztitel()) {
        if (z.startSeconds <= t && t <= z.endSeconds && (!title || z.startSeconds > title->startSeconds))
            title = z;
    }
    if (title)
        return TitleEditing::splitZusatztitelBlock(editor, *title, t);
    EditorAlert::beep();
    return false;
}

bool splitKeywordBlock(EditorState& editor, const EditorKeyword& b, double t)
{
    // The head (start to t) and the tail (t to end) must each pass holdsBlock. Otherwise the edit
    // beeps and changes nothing.
    if (!LaneLookup::holdsBlock(b.startSeconds, t) || !LaneLookup::holdsBlock(t, b.endSeconds)) {
        EditorAlert::beep();
        return false;
    }
    EditTransaction edit(editor);
    if (!edit.open())
        return false;
    QList<EditorKeyword> lane = editor.keywords();
    for (EditorKeyword& block : lane) {
        if (block.id == b.id) {
            // Both halves are the user's: a re-match keeps user-corrected blocks and replaces
            // the others, which would drop the head of the split.
            block.endSeconds = t;
            block.isUserCorrected = true;
            break;
        }
    }
    // The tail keeps the original's line, confidence and filledGapFromSuccessor flag, and runs
    // from t to the old end.
    lane.append(EditorKeyword(b.keywordId, t, b.endSeconds, b.confidence, true, b.filledGapFromSuccessor));
    // The tail was appended at the end of the lane, so the lane is re-sorted by start.
    editor.setKeywords(LaneLookup::sortedByStart(lane));
    MatchBookkeeping::logCorrection(editor, QStringLiteral("split_at_playhead"),
                                    MatchBookkeeping::lineNumber(editor, b), std::nullopt, t);
    return true;
}

void mergeKeywords(EditorState& editor, qsizetype leftIndex, qsizetype rightIndex)
{
    const QList<EditorKeyword>& lane = editor.keywords();
    // Out-of-range indices do nothing.
    if (leftIndex < 0 || rightIndex < 0 || leftIndex >= lane.size() || rightIndex >= lane.size())
        return;
    const EditorKeyword left = lane[leftIndex];
    const EditorKeyword right = lane[rightIndex];
    // A block never merges with itself, and the left block must come first.
    if (leftIndex >= rightIndex || left.startSeconds > right.startSeconds || left.keywordId != right.keywordId)
        return;
    EditTransaction edit(editor);
    if (!edit.open())
        return;
    // The merged block has the left block's start and the later of the two ends. For example, left
    // 2–8 and right 5–7 gives 2–8.
    EditorKeyword merged(left.keywordId, left.startSeconds, std::max(left.endSeconds, right.endSeconds),
                         left.confidence, true, left.filledGapFromSuccessor);
    // The merged block covers everything between the two: blocks inside the span go with them.
    QSet<QUuid> spanned;
    // Every block lying wholly inside the merged span goes, whatever its line. For example, with a
    // merged span of 2–8, a block at 3–5 goes and a block at 7–9 stays.
    for (qsizetype i = 0; i < lane.size(); ++i) {
        const EditorKeyword& block = lane[i];
        if (i == leftIndex || i == rightIndex
            || (block.startSeconds >= merged.startSeconds && block.endSeconds <= merged.endSeconds))
            spanned.insert(block.id);
    }
    QList<EditorKeyword> out;
    // The merged block takes the left block's place, so the order of the remaining blocks is
    // unchanged.
    for (qsizetype i = 0; i < lane.size(); ++i) {
        if (i == leftIndex)
            out.append(merged);
        else if (!spanned.contains(lane[i].id))
            out.append(lane[i]);
    }
    // Only the blocks between the two lose their matches; the two merged blocks are not in this
    // list.
    QList<EditorKeyword> removedBetween;
    for (const EditorKeyword& block : lane) {
        if (spanned.contains(block.id) && block.id != left.id && block.id != right.id)
            removedBetween.append(block);
    }
    editor.setKeywords(out);
    // Spanned ids leave both the block selection and the edge selection.
    editor.setSelectedKeywordIds(editor.selectedKeywordIds() - spanned);
    LaneLookup::clearEdgeSelectionIfReferencing(editor, spanned);
    MatchBookkeeping::removeMatchesForDeletedBlocks(editor, removedBetween);
    MatchBookkeeping::logCorrection(editor, QStringLiteral("merge"), MatchBookkeeping::lineNumber(editor, merged));
}

void combineKeywordsFromBlocks(EditorState& editor, const QUuid& leftBlockId, const QUuid& rightBlockId)
{
    AppState* state = editor.appState();
    if (!state)
        return;
    std::optional<EditorKeyword> left;
    std::optional<EditorKeyword> right;
    for (const EditorKeyword& block : editor.keywords()) {
        if (!left && block.id == leftBlockId)
            left = block;
        if (!right && block.id == rightBlockId)
            right = block;
    }
    // Both ids must be found in the lane, and the blocks must belong to different lines.
    if (!left || !right || left->keywordId == right->keywordId)
        return;
    // No EditTransaction is used here. The lock is checked directly, and a rejection is counted
    // the same way.
    if (EditGate::isTimelineLocked(editor)) {
        EditGate::noteLockedEditAttempt(editor);
        return;
    }
    // The clip is committed before the combine and reloaded after it, so the editor's lanes and
    // the canonical data agree on both sides of the change.
    editor.commitCurrentClip();
    state->combineKeywords(left->keywordId, right->keywordId, true);
    editor.reloadCurrentClipFromCanonical();
}

}
