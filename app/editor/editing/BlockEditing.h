#pragma once
// Deleting, splitting and merging keyword blocks, and combining the lines of two blocks. Only the
// combine writes to the script.
#include "editor/EditorState.h"

namespace BlockEditing {

void removeKeyword(EditorState& editor, const QUuid& id);
void removeSelectedKeywords(EditorState& editor);
// The block under the playhead goes; the block in front of it grows over its span.
bool deleteKeywordAtPlayheadExtendingPrevious(EditorState& editor);
// The keyword block under the playhead, else the title under it, is cut in two.
bool splitBlockAtPlayhead(EditorState& editor);
bool splitKeywordBlock(EditorState& editor, const EditorKeyword& block, double t);
// Two blocks of one line (left before right in the lane) become one block spanning both; the
// blocks between them go. Refused for the same block, out of order or different lines.
void mergeKeywords(EditorState& editor, qsizetype leftIndex, qsizetype rightIndex);
void combineKeywordsFromBlocks(EditorState& editor, const QUuid& leftBlockId, const QUuid& rightBlockId);

}
