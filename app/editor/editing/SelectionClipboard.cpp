/*
 * Keeps the selection of keyword blocks and titles and the editor's own clipboard for both.
 * Marquee, select-all, click and playhead selection replace the editor's selected id sets. Copying
 * stores the selected items with times relative to the earliest copied start and records the
 * copied kinds in lastCopyKinds. Pasting places those offsets at the playhead, frame-aligns them
 * and drops entries running past the clip end. Only pasting commits through an EditTransaction,
 * and pasteFromClipboard reads lastCopyKinds to choose which clipboards to paste.
 */
#include "editor/editing/SelectionClipboard.h"

#include "core/Log.h"
#include "editor/drag/TimelineDragEngine.h"
#include "editor/editing/EditGate.h"
#include "editor/editing/EditorAlert.h"
#include "editor/editing/LaneLookup.h"

#include <algorithm>

using EditGate::EditTransaction;

namespace SelectionClipboard {

// A block is caught only when it overlaps the range (a, b); touching at an edge is not enough.
// E.g. a block at 2.0–3.0 is caught by a marquee from 2.5 to 4.0 but not by one from 3.0 to 4.0.
// With includeZusatztitel false the title selection is cleared, not kept.
void applyMarqueeSelection(EditorState& editor, double a, double b, bool includeZusatztitel)
{
    QSet<QUuid> keywords;
    for (const EditorKeyword& block : editor.keywords()) {
        if (b > block.startSeconds && a < block.endSeconds)
            keywords.insert(block.id);
    }
    editor.setSelectedKeywordIds(keywords);
    QSet<QUuid> titles;
    if (includeZusatztitel) {
        for (const EditorState::ZusatztitelBlock& title : editor.zusatztitel()) {
            if (b > title.startSeconds && a < title.endSeconds)
                titles.insert(title.id);
        }
    }
    editor.setSelectedZusatztitelIds(titles);
}

void selectAllKeywords(EditorState& editor)
{
    QSet<QUuid> ids;
    for (const EditorKeyword& block : editor.keywords())
        ids.insert(block.id);
    editor.setSelectedKeywordIds(ids);
}

void selectZusatztitel(EditorState& editor, const QUuid& id, bool additive)
{
    // Ignores ids that are not on the lane.
    bool exists = false;
    for (const EditorState::ZusatztitelBlock& title : editor.zusatztitel())
        exists = exists || title.id == id;
    if (!exists)
        return;
    // An additive click toggles only this title and leaves the keyword selection as it is; a plain
    // click selects just this title and clears keyword selection.
    if (additive) {
        QSet<QUuid> selected = editor.selectedZusatztitelIds();
        if (selected.contains(id))
            selected.remove(id);
        else
            selected.insert(id);
        editor.setSelectedZusatztitelIds(selected);
        return;
    }
    editor.setSelectedZusatztitelIds({id});
    editor.setSelectedKeywordIds({});
}

// Selects the keyword block under the playhead, or else the title under it, clearing the other
// selection kinds. Pressing again while that item is already the only selection deselects it.
// Keyword blocks win over titles, and with nothing under the playhead it beeps and returns false.
bool selectBlockAtPlayhead(EditorState& editor)
{
    const double t = editor.playheadSeconds();
    if (const std::optional<EditorKeyword> block = LaneLookup::keywordBlockAtPlayhead(editor, t)) {
        const bool alone = editor.selectedKeywordIds() == QSet<QUuid> {block->id}
                           && editor.selectedZusatztitelIds().isEmpty() && editor.selectedCrewTalkRanges().isEmpty();
        editor.setSelectedKeywordIds(alone ? QSet<QUuid>() : QSet<QUuid> {block->id});
        editor.setSelectedZusatztitelIds({});
        editor.setSelectedCrewTalkRanges({});
        return true;
    }
    const std::optional<EditorState::ZusatztitelBlock> title = LaneLookup::zusatztitelAtPlayhead(editor);
    if (!title) {
        EditorAlert::beep();
        return false;
    }
    const bool alone = editor.selectedZusatztitelIds() == QSet<QUuid> {title->id}
                       && editor.selectedKeywordIds().isEmpty() && editor.selectedCrewTalkRanges().isEmpty();
    editor.setSelectedKeywordIds({});
    editor.setSelectedZusatztitelIds(alone ? QSet<QUuid>() : QSet<QUuid> {title->id});
    editor.setSelectedCrewTalkRanges({});
    return true;
}

void copySelectedKeywords(EditorState& editor)
{
    QList<EditorKeyword> selected;
    for (const EditorKeyword& block : editor.keywords()) {
        if (editor.selectedKeywordIds().contains(block.id))
            selected.append(block);
    }
    if (selected.isEmpty())
        return;
    // Offsets are measured from the earliest selected start; e.g. blocks at 12.0–13.5 and
    // 14.0–15.0 are stored as 0.0–1.5 and 2.0–3.0.
    selected = LaneLookup::sortedByStart(selected);
    const double base = selected.first().startSeconds;
    QList<EditorKeyword> clipboard;
    for (const EditorKeyword& block : selected)
        clipboard.append(EditorKeyword(block.keywordId, block.startSeconds - base, block.endSeconds - base,
                                       block.confidence, true, false));
    editor.keywordClipboard = clipboard;
    // Adds to lastCopyKinds rather than replacing it; copySelection clears it first, so a mixed
    // selection records both kinds.
    editor.lastCopyKinds.insert(EditorState::ClipboardKind::keywords);
    klogLine(QStringLiteral("[Editor] Copied %1 keywords to clipboard").arg(clipboard.size()));
}

void copySelectedZusatztitel(EditorState& editor)
{
    QList<EditorState::ZusatztitelBlock> selected;
    for (const EditorState::ZusatztitelBlock& title : editor.zusatztitel()) {
        if (editor.selectedZusatztitelIds().contains(title.id))
            selected.append(title);
    }
    if (selected.isEmpty())
        return;
    selected = LaneLookup::sortedByStart(selected);
    const double base = selected.first().startSeconds;
    QList<EditorState::ZusatztitelClipboardEntry> clipboard;
    for (const EditorState::ZusatztitelBlock& title : selected)
        clipboard.append({title.label, title.startSeconds - base, title.endSeconds - title.startSeconds});
    editor.zusatztitelClipboard = clipboard;
    editor.lastCopyKinds.insert(EditorState::ClipboardKind::zusatztitel);
}

// Copies one title at offset zero and replaces lastCopyKinds, so a following paste brings only
// titles; an unknown id changes nothing.
void copyZusatztitel(EditorState& editor, const QUuid& id)
{
    for (const EditorState::ZusatztitelBlock& title : editor.zusatztitel()) {
        if (title.id == id) {
            editor.zusatztitelClipboard = {{title.label, 0.0, title.endSeconds - title.startSeconds}};
            editor.lastCopyKinds = {EditorState::ClipboardKind::zusatztitel};
            return;
        }
    }
}

void copySelection(EditorState& editor)
{
    editor.lastCopyKinds.clear();
    if (!editor.selectedKeywordIds().isEmpty())
        copySelectedKeywords(editor);
    if (!editor.selectedZusatztitelIds().isEmpty())
        copySelectedZusatztitel(editor);
}

// Entries whose aligned end passes the clip duration are dropped one by one, so a paste near the
// end may bring only part of the clipboard. Pasted blocks get high confidence. Collisions are
// resolved over the span from the earliest pasted start to the latest pasted end.
void pasteKeywords(EditorState& editor)
{
    if (editor.keywordClipboard.isEmpty())
        return;
    const double p = editor.playheadSeconds();
    QList<EditorKeyword> added;
    for (const EditorKeyword& entry : editor.keywordClipboard) {
        const double start = editor.frameAlign(p + entry.startSeconds);
        const double end = editor.frameAlign(p + entry.endSeconds);
        if (end > editor.clipDuration())
            continue;
        added.append(EditorKeyword(entry.keywordId, start, end, ConfidenceLevel::high, true, false));
    }
    if (added.isEmpty())
        return;
    // Nothing changes when the transaction cannot open.
    EditTransaction edit(editor);
    if (!edit.open())
        return;
    editor.setKeywords(LaneLookup::sortedByStart(editor.keywords() + added));
    LaneLookup::Span covered {added.first().startSeconds, added.first().endSeconds};
    for (const EditorKeyword& block : added) {
        covered.start = std::min(covered.start, block.startSeconds);
        covered.end = std::max(covered.end, block.endSeconds);
    }
    LaneLookup::resolveKeywordCollisions(editor, covered);
    // resolveKeywordCollisions may remove blocks, so only pasted ids still on the lane are
    // selected.
    QSet<QUuid> ids;
    for (const EditorKeyword& block : added) {
        for (const EditorKeyword& kept : editor.keywords())
            if (kept.id == block.id)
                ids.insert(block.id);
    }
    editor.setSelectedKeywordIds(ids);
    klogLine(QStringLiteral("[Editor] Pasted %1 keywords at %2s").arg(added.size()).arg(p, 0, 'f', 1));
}

void pasteZusatztitel(EditorState& editor)
{
    if (editor.zusatztitelClipboard.isEmpty())
        return;
    // The base is the playhead floored to a frame and held at zero or above. Entries that
    // holdsBlock rejects, or that end past the clip, are skipped, and titles are added without
    // collision handling.
    const double base = TimelineDragEngine::frameFloor(std::max(editor.playheadSeconds(), 0.0), editor.fps());
    QList<EditorState::ZusatztitelBlock> added;
    for (const EditorState::ZusatztitelClipboardEntry& entry : editor.zusatztitelClipboard) {
        const double start = editor.frameAlign(base + entry.startOffset);
        const double end = editor.frameAlign(start + entry.duration);
        if (end <= editor.clipDuration() && LaneLookup::holdsBlock(start, end))
            added.append(EditorState::ZusatztitelBlock(entry.label, start, end));
    }
    if (added.isEmpty())
        return;
    EditTransaction edit(editor);
    if (!edit.open())
        return;
    editor.setZusatztitel(LaneLookup::sortedByStart(editor.zusatztitel() + added));
    QSet<QUuid> ids;
    for (const EditorState::ZusatztitelBlock& title : added)
        ids.insert(title.id);
    editor.setSelectedZusatztitelIds(ids);
}

// With no recorded kind it falls back to pasting keywords. With both kinds, titles are pasted
// before keywords, each in its own transaction.
void pasteFromClipboard(EditorState& editor)
{
    if (editor.lastCopyKinds.isEmpty()) {
        pasteKeywords(editor);
        return;
    }
    if (editor.lastCopyKinds.contains(EditorState::ClipboardKind::zusatztitel))
        pasteZusatztitel(editor);
    if (editor.lastCopyKinds.contains(EditorState::ClipboardKind::keywords))
        pasteKeywords(editor);
}

// Selects only the first block in lane order that carries the given line.
void selectKeywordOnTimeline(EditorState& editor, const QUuid& keywordId)
{
    for (const EditorKeyword& block : editor.keywords()) {
        if (block.keywordId == keywordId) {
            editor.setSelectedKeywordIds({block.id});
            return;
        }
    }
    editor.setSelectedKeywordIds({});
}

}
