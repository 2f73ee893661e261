#pragma once
// The selection of keyword blocks, titles and Discard ranges, and the editor's own clipboard of
// keyword blocks and titles (relative offsets, pasted at the playhead). Selecting and copying
// are no edits: they work on a Done group too.
#include "editor/EditorState.h"

namespace SelectionClipboard {

void applyMarqueeSelection(EditorState& editor, double startSeconds, double endSeconds, bool includeZusatztitel);
void selectAllKeywords(EditorState& editor);
void selectZusatztitel(EditorState& editor, const QUuid& id, bool additive);
bool selectBlockAtPlayhead(EditorState& editor);
void copySelectedKeywords(EditorState& editor);
void copySelectedZusatztitel(EditorState& editor);
void copyZusatztitel(EditorState& editor, const QUuid& id);
// The copy command: both kinds of a mixed selection.
void copySelection(EditorState& editor);
void pasteKeywords(EditorState& editor);
void pasteZusatztitel(EditorState& editor);
void pasteFromClipboard(EditorState& editor);
// Selects the first block of a script line (or clears the keyword selection).
void selectKeywordOnTimeline(EditorState& editor, const QUuid& keywordId);

}
