#pragma once
// Read-only lookups that decide which script line belongs into a stretch of the keyword lane:
// the scene of the current clip, the lines around a gap, the neighbouring lines in script order,
// the first free line of a gap, and where a new line of a scene goes. Also the reading of typed
// number text.
#include "editor/EditorState.h"

#include <optional>

namespace ScriptOrderLookup {

struct GapNeighbours {
    std::optional<DialogueKeyword> previous;
    std::optional<DialogueKeyword> anchor;
    std::optional<DialogueKeyword> next;
};
enum class GapFillPreference { continueAfterPrevious, leadIntoNext };

std::optional<QString> currentClipSceneKey(const EditorState& editor);
std::optional<QString> currentClipScriptSceneKey(const EditorState& editor);
bool isInCurrentClipScene(const EditorState& editor, const DialogueKeyword& line);

GapNeighbours gapNeighbours(const EditorState& editor, double start, double end);
std::optional<DialogueKeyword> scriptLineDirectlyBefore(const EditorState& editor, const DialogueKeyword& line);
std::optional<DialogueKeyword> scriptLineDirectlyAfter(const EditorState& editor, const DialogueKeyword& line);
std::optional<DialogueKeyword> continuationLine(const EditorState& editor, const std::optional<DialogueKeyword>& after,
                                                const std::optional<DialogueKeyword>& before, double t);
std::optional<DialogueKeyword> precedingLine(const EditorState& editor, const std::optional<DialogueKeyword>& before,
                                             double t);
std::optional<DialogueKeyword> laterInScript(const EditorState& editor, const std::optional<DialogueKeyword>& a,
                                             const std::optional<DialogueKeyword>& b);
std::optional<DialogueKeyword> insertableKeyword(const EditorState& editor, const std::optional<DialogueKeyword>& after,
                                                 const std::optional<DialogueKeyword>& before,
                                                 GapFillPreference preferring);

struct Placement {
    std::optional<qsizetype> insertIndex;
    qint64 number = 1;
};
// Directly after the last line of the scene (none when it has no line) and the number an
// unsuffixed line gets there.
Placement newKeywordPlacement(const EditorState& editor, const std::optional<QString>& scene);
std::optional<QString> zusatztitelConversionScene(const EditorState& editor);
QString nextSequentialKeywordLabel(const EditorState& editor);
QString nextAvailableSuffix(qint64 baseNumber, const std::optional<QString>& scene, const AppState& state);

// The line of a block, none when it is gone from the store.
std::optional<DialogueKeyword> lineOf(const EditorState& editor, const EditorKeyword& block);

}

namespace KeywordOps {
struct ParsedNumber {
    qint64 number = 0;
    QString suffix;
    bool operator==(const ParsedNumber&) const = default;
};
// "12" -> 12; " 007 " -> 7; "4A" -> 4, "a"; "12a3" -> 12, "a3". Only spaces and tabs are trimmed;
// no leading number, a non-ASCII numeral or a value beyond 64 bits gives none.
std::optional<ParsedNumber> parseNumberInput(const QString& text);
}
