#pragma once
// "--run-scriptparser-charname-test": speaker-cue and action-line recognition of the screenplay
// parser on short German scenes (multi-character cues, action lines after dialogue with listed
// and unlisted verbs, scene-heading words, names inside dialogue, action merged onto a line).
class ScriptParserCharacterNameTests {
public:
    static bool runAll();
};
