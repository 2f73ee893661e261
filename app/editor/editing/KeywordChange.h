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

// Opening the replace picker for a block (the one under the playhead: false and the alert when
// there is none) and closing it.
bool openKeywordReplacePickerAtPlayhead(EditorState& editor);
void openKeywordReplacePicker(EditorState& editor, const QUuid& blockId);
void closeKeywordReplacePicker(EditorState& editor);
// A pick in the replace picker: the block takes the line, then the picker closes (both always).
void commitKeywordReplace(EditorState& editor, const QUuid& blockId, const DialogueKeyword& line);

// A run of consecutive lines of one scene ("Unassigned" for lines without one).
struct SceneRun {
    QUuid id; // the run's first line
    QString scene;
    QList<DialogueKeyword> keywords;
    bool operator==(const SceneRun&) const = default;
};
QList<SceneRun> sceneRuns(const QList<DialogueKeyword>& lines);
// The selected lines other than the block's own, filtered; grouped by scene with the clip's scene
// first.
QList<DialogueKeyword> keywordReplaceCandidates(const EditorState& editor, const QUuid& excludingBlockId,
                                                const QString& query);
QList<SceneRun> keywordReplaceCandidateGroups(const EditorState& editor, const QUuid& excludingBlockId,
                                              const QString& query);
bool isCurrentScene(const EditorState& editor, const QString& scene);
// The filter over the lines of the clip's scene.
QList<DialogueKeyword> scopedKeywordSearchResults(const EditorState& editor, const QString& query);
// The unsuffixed line of the clip's scene with that number.
std::optional<DialogueKeyword> keywordForDigit(const EditorState& editor, qint64 digit);

// Lines whose display number, else character, else dialogue holds the query (spaces and tabs
// trimmed, any case); a blank query keeps every line.
QList<DialogueKeyword> filterKeywords(const QList<DialogueKeyword>& lines, const QString& query);
// The highlighted row after an arrow key, wrapping round; none in an empty list.
std::optional<int> movedPickerHighlight(std::optional<int> row, int by, int count);

}
