#pragma once
// How two script lines become one when the user combines them.
#include "model/keywords/DialogueKeyword.h"

namespace KeywordCombine {

// A copy of the survivor (id, number, suffix, character, isSelected, numberOverride kept) with:
// dialogue = both dialogues trimmed, empty ones dropped, joined with one blank;
// isManuallyAdded only when both are; sceneNumber the survivor's, else the absorbed line's;
// provenance: the survivor's unless the absorbed line was parsed — then the survivor's origin
// extended by the absorbed anchor and its own absorbed anchors, or the absorbed line's
// provenance when the survivor was not parsed.
DialogueKeyword merged(const DialogueKeyword& survivor, const DialogueKeyword& absorbed);

}
