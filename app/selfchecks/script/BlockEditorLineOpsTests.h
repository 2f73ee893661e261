#pragma once
// "--run-blockeditor-lineops-test": the block editor's line operations on its working copy — add
// a line above or below, merge a line with another of its scene, change or remove a suffix — and
// a merge applied through the editing session leaving the state as its own combine does, as one
// undo step.
class BlockEditorLineOpsTests {
public:
    static bool runAll();
};
