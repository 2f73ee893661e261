#pragma once
// The Done-lock self-check: on a clip group marked Done every edit that changes the timeline's
// geometry is refused and counted, leaving no undo step and no dirty flag; selecting and copying
// keep working; unticking Done unlocks at once; the lock belongs to one clip group.
namespace EditLockTests {

// Runs every section, prints the report and returns true when no check failed.
bool runAll();

}
