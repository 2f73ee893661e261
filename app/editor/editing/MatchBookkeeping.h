#pragma once
// Hand edits carried back into the match results of the application state, and the in-memory
// correction log of the editor.
//
// A clip-relative time x lies at caption frame round(x × fps) + clipOffset (the frame helper of
// FrameMath, so a frame-aligned time never lands one frame early).
#include "editor/EditorState.h"

#include <optional>

namespace MatchBookkeeping {

inline const QString userCorrectedNote = QStringLiteral("User-korrigiert");
inline const QString allRemovedNote = QStringLiteral("All matches manually removed");

// Appends a correction for the current clip; nothing without a current clip.
void logCorrection(EditorState& editor, const QString& action, std::optional<qint64> keywordNumber,
                   std::optional<double> oldStart = std::nullopt, std::optional<double> newStart = std::nullopt,
                   std::optional<QString> captionText = std::nullopt);
// The number of a block's script line, none when the line is gone.
std::optional<qint64> lineNumber(const EditorState& editor, const EditorKeyword& block);

// Every user-corrected block (not wholly inside a Discard range) gives its line's result an exact
// match on this clip at the block's frames, replacing the line's matches on this clip.
void updateAppStateMatches(EditorState& editor);
// Removes, per deleted block, the match of its line on this clip that the block carried.
void removeMatchesForDeletedBlocks(EditorState& editor, const QList<EditorKeyword>& deleted);

}
