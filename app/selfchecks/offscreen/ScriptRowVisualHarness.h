#pragma once
// "--run-scriptrow-visual-test [folder]": renders the block editor's script rows offscreen and
// reads their pixels back: every row draws its character name in its speaker's palette colour
// (compared with the palette drawn as swatches, never with computed numbers), the classic list
// and the block editor agree on every speaker's colour, and the row's ✕ delete button has a slot
// of its own at the front of the row and, under the pointer, sits centred on the badge's digits.
// Writes its pictures into the folder.
#include <QString>

namespace ScriptRowVisualHarness {

// Runs every scenario; true when all passed.
bool run(const QString& outputDir);

}
