#include "editor/editing/ClipNavigation.h"

namespace ClipNavigation {

void nextClip(EditorState& editor)
{
    if (editor.currentClipIndex() >= editor.clips().size() - 1)
        return;
    editor.pause(true);
    editor.loadClip(editor.currentClipIndex() + 1);
}

void prevClip(EditorState& editor)
{
    if (editor.currentClipIndex() < 1)
        return;
    editor.pause(true);
    editor.loadClip(editor.currentClipIndex() - 1);
}

}
