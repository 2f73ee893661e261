#pragma once
// The timeline follow-scroll self-check: continuous follow keeps the playhead centred away from
// the clip edges and parks at both ends, moves as a pure function of the playhead, yields to a
// manual scroll, falls back to page jumps when switched off; a discrete jump brings the playhead
// back into view while a click never scrolls; player ticks stop at the clip's ends. Drives the
// editor model and the timeline's real scroll view, built in memory and never shown.
namespace TimelineFollowTests {

// Runs the ten cases, prints the report and returns true when no check failed.
bool runAll();

}
