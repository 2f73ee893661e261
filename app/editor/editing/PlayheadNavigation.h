#pragma once
// Stepping the playhead to the next or previous point of interest: edit points (every edge and
// onset), keyword edges, keyword and title edges, and caption starts.
#include "editor/EditorState.h"

namespace PlayheadNavigation {

inline constexpr double pointTolerance = 0.01;
inline constexpr double captionTolerance = 0.1;

QList<double> sortedEditPoints(const EditorState& editor);
QList<double> sortedKeywordEdgePoints(const EditorState& editor);
QList<double> sortedTitleEdgePoints(const EditorState& editor);

void jumpToNextEditPoint(EditorState& editor);
void jumpToPrevEditPoint(EditorState& editor);
void jumpToNextKeywordEdge(EditorState& editor);
void jumpToPrevKeywordEdge(EditorState& editor);
void jumpToNextTitleEdge(EditorState& editor);
void jumpToPrevTitleEdge(EditorState& editor);
// Also select the caption reached.
void nextCaption(EditorState& editor);
void prevCaption(EditorState& editor);

// Moves the playhead and the player to a clip-relative time (the editor's one seek).
void seek(EditorState& editor, double seconds);

}
