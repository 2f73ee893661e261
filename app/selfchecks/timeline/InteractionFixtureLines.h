#pragma once
// Script lines and keyword blocks as the title, Discard and palette sections of the interaction
// self-check build them: a line that exists only in the section (never added to a script unless
// the section does so) and a block that places it.
#include "model/EditorKeyword.h"
#include "model/keywords/DialogueKeyword.h"

#include <optional>

namespace InteractionFixtureLines {

// A fresh line: no suffix, selected, not manually added, no provenance, no number override.
inline DialogueKeyword line(qint64 number, const QString& character, const QString& dialogue,
                            const std::optional<QString>& scene = std::nullopt)
{
    DialogueKeyword k;
    k.number = number;
    k.character = character;
    k.dialogue = dialogue;
    k.sceneNumber = scene;
    return k;
}

// A fresh block of the line, confidence high, not a filled gap.
inline EditorKeyword placed(const DialogueKeyword& line, double start, double end, bool userCorrected = false)
{
    return EditorKeyword(line.id, start, end, ConfidenceLevel::high, userCorrected, false);
}

}
