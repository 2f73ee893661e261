#pragma once
// "--run-caption-staleness-test": why captions of an older caption geometry are stale (a multicam
// clip's captions copied from a camera sit 109 frames off on a real take), the staleness
// predicate of the application state, and the stamp in the session settings. In memory only.
class CaptionGeometryStalenessTests {
public:
    static bool runAll();
};
