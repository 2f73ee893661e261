#pragma once
// The clip-group dissolve self-check: how a multicam take is shown combined or as its camera
// angles in the clip navigator, how navigation, the export scope, Done and progress behave in
// both modes, how an edit on one member of a take is mirrored onto the others on their own time,
// how a dissolved take keeps its cameras apart, how a diverged take is repaired once, and what
// the keyword export then writes onto each browser clip. Runs on the main thread, before any
// window exists, with no event loop.
#include <QString>

namespace ClipGroupDissolveTests {

// Runs the fourteen sections, prints the report and returns true when no check failed.
bool runAll();

// The source event documents handed to the keyword export: the three clips of take "13-1-2"
// (922 bytes) and of the uneven take "13-1-4" (937 bytes).
QString threeClipSourceEventXML();
QString unevenSourceEventXML();

}
