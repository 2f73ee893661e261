#pragma once
// The transport-bar timecode and Action-Cut self-check: the timecode shows the clip's own source
// timecode plus the playhead in whole frames at every common rate and wraps at 24 hours; the
// ruler's Action-Cut spans follow the In and Out points, the blocks and the Discard ranges.
// Runs on the main thread, before any window exists.
namespace TimecodeDisplayTests {

// Runs every test, prints the report and returns true when no check failed.
bool runAll();

}
