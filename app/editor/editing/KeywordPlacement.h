#pragma once
// Putting script lines onto the keyword lane: at the playhead (the missing line), over a dragged
// span, as a new line with empty dialogue (quick add), at a position, on a caption, and from a
// typed number that writes a new line into the script.
#include "editor/EditorState.h"

#include <optional>

namespace KeywordPlacement {

inline constexpr double defaultSpan = 5.0;

void insertMissingKeywordAtPlayhead(EditorState& editor);
void addKeywordByDrag(EditorState& editor, double startSec, double endSec);
void quickAddNextKeywordAtPlayhead(EditorState& editor);
void addKeywordAtPosition(EditorState& editor, const QUuid& id, double atSeconds, bool pushUndo);
void assignKeyword(EditorState& editor, const QUuid& id, const QUuid& captionId);
void insertNewKeyword(EditorState& editor, const QString& numberInput, const std::optional<QUuid>& afterKeywordId,
                      const QString& character, const QString& dialogue, std::optional<double> atSeconds);

// A placed block: high confidence, user-corrected.
EditorKeyword placedBlock(const QUuid& lineId, double start, double end, bool filledGap = false);

}
