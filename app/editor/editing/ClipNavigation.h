#pragma once
// Moving the editor from clip to clip.
#include "editor/EditorState.h"

namespace ClipNavigation {
// The following or preceding clip of the clip list; nothing at either end.
void nextClip(EditorState& editor);
void prevClip(EditorState& editor);
}
