#pragma once
// Discard (crew-talk) ranges from the keyboard, a click and the context menu; the in and out
// points of the clip (the Action Cut), which add Discard ranges of their own.
#include "editor/EditorState.h"

namespace DiscardEditing {

inline constexpr double minDiscardLength = 0.1;
inline constexpr double windowHalfWidth = 1.0;
inline constexpr double mergeTolerance = 1.0;
inline constexpr double edgeDistance = 0.3;  // in and out points closer to the clip edge add no range
inline constexpr double handleGap = 0.2;     // least distance a handle drag keeps between the points

// Removes the range under x, or creates one (the gap between two blocks, the unmatched caption,
// or a window of ±1 s) and joins it with neighbours within 1 s.
void toggleCrewTalk(EditorState& editor, double x);
// Selects the title under the playhead, else toggles a Discard range there.
bool toggleTitleOrDiscardAtPlayhead(EditorState& editor);
bool toggleCrewTalkSelection(EditorState& editor, qsizetype index);
void removeSelectedCrewTalk(EditorState& editor);

void setInPoint(EditorState& editor);
void setOutPoint(EditorState& editor);
void setTriggerStartLive(EditorState& editor, double x);
void setTriggerEndLive(EditorState& editor, double x);
void commitTriggerDrag(EditorState& editor);
// Clears both points (the context menu's "Clear In/Out"), one undo step.
void clearInOut(EditorState& editor);

}
