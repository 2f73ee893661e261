#pragma once
// An additional title made from a script line is exported with the same text as the keyword of
// that line (number, speaker, dialogue, comma swap); only the speaker's case differs, since a
// title keeps its label as written. Run by the mini-timeline harness; the unit tests run it too.
#include <QString>

class AdditionalTitleExportParityTests {
public:
    static bool runAll();
};
