#pragma once
// "--run-scenemerge-test": how two scenes become one merged scene — the merge primitive, the
// block editor's working copy (explicit partner off the tab bar, tabs, derived numbers, variant
// suffixes, refusals), the staged merge written through by apply, the Classic List merge, undo,
// and a merge made in All-Scenes mode surviving a re-parse.
#include "model/keywords/DialogueKeyword.h"

#include <QList>

class SceneMergeTests {
public:
    static bool runAll();

    // Five lines: scene "8" numbered 1-3 (speakers A, B, A), scene "9" numbered 4-5 (C, B).
    static QList<DialogueKeyword> twoSceneScript();
    // Six lines: scenes "1", "2", "3", two lines each, numbered 1-6.
    static QList<DialogueKeyword> threeSceneScript();
    // Five lines: "8" (1, 2), "9" (3), "12" (4, 5).
    static QList<DialogueKeyword> threeSceneScriptWithGap();
    // False as soon as a scene key (a line without scene counts under "Unassigned") comes back
    // after another key came between.
    static bool isSceneContiguous(const QList<DialogueKeyword>& lines);
};
