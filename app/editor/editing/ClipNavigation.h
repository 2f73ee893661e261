#pragma once
// The clip navigator's rows (one per take, or one per camera angle of a dissolved take) and
// moving the editor from clip to clip, with the next clip's waveform read ahead.
#include "editor/EditorState.h"
#include "model/ClipGroup.h"

namespace ClipNavigation {

// A take's identity and Done label: the group label when an imported event group has that name,
// else "<groupIndex>-<groupLabel>".
QString groupId(int groupIndex, const QString& groupLabel, const QList<EventClipGroup>& eventGroups);

// The rows in display order: takes sorted by label in natural order (2 before 10; equal labels by
// group index); a dissolved take of several clips gives one row per member.
QList<ClipGroup> buildClipGroups(const EditorState& editor, const QSet<QString>& dissolvedGroupIDs);
void toggleClipGroupDissolved(EditorState& editor, const QString& id);
// Loads the first clip of the row `offset` rows away from the row of the current clip.
void selectAdjacentClipGroup(EditorState& editor, const QList<ClipGroup>& rows, int offset);

// The following or preceding clip of the clip list; nothing at either end. Both start a read of
// the next clip's waveform; a finished read for the clip being loaded is used at once.
void nextClip(EditorState& editor);
void prevClip(EditorState& editor);
void prefetchNextClip(EditorState& editor);

}
