#pragma once
// "--run-matchanchor-test": where the per-clip matcher places a line whose dialogue the
// transcript delivers as several captions with pauses between them — on its opening sentence,
// covering the rest, never on another line's caption, never across an overlong pause — and how
// it splits a text into sentences.
class MatchAnchorTests {
public:
    static bool runAll();
};
