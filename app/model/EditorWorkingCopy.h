#pragma once
// What a matching run asks of the timeline editor it finds as the state's active editor before it
// writes fresh placements: commit the open clip's pending edits now, under that clip's own name,
// and clear the pending mark, so no stale working copy is committed over the new entries later
// (or onto another clip after the clip list changed). The editor model implements it beside
// EditorReloading.
class EditorWorkingCopy {
public:
    virtual ~EditorWorkingCopy() = default;
    virtual void commitWorkingCopy() = 0;
};
