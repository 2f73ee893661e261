#pragma once
// Giving a placed block another script line: the change itself, stepping through the script, and
// the text filter and highlight of the replace picker.
#include "editor/EditorState.h"

#include <optional>

namespace KeywordChange {

void changeKeyword(EditorState& editor, const QUuid& oldId, const DialogueKeyword& newKeyword);
void replaceSelectedKeyword(EditorState& editor, int offset);
inline void replaceSelectedKeywordWithNext(EditorState& editor) { replaceSelectedKeyword(editor, 1); }
inline void replaceSelectedKeywordWithPrevious(EditorState& editor) { replaceSelectedKeyword(editor, -1); }

// Lines whose display number, else character, else dialogue holds the query (spaces and tabs
// trimmed, any case); a blank query keeps every line.
QList<DialogueKeyword> filterKeywords(const QList<DialogueKeyword>& lines, const QString& query);
// The highlighted row after an arrow key, wrapping round; none in an empty list.
std::optional<int> movedPickerHighlight(std::optional<int> row, int by, int count);

}
