#pragma once
// Additional titles: creating one at the playhead or over a dragged span, deleting, splitting,
// and converting a title into a new script line placed as a keyword block.
#include "editor/EditorState.h"

#include <optional>

namespace TitleEditing {

inline const QString defaultTitleLabel = QStringLiteral("Additional Title");

// How a converted title's line is numbered: appended to its scene, or a variant of a line.
struct ZtConversionMode {
    enum class Kind { newSequential, variantOf };
    Kind kind = Kind::newSequential;
    QUuid baseId;
    static ZtConversionMode newSequential() { return {}; }
    static ZtConversionMode variantOf(const QUuid& id) { return {Kind::variantOf, id}; }
};

// A title made from a line is labelled with the line's display text.
QString additionalTitleLabel(const DialogueKeyword& line);

void insertZusatztitelAtPlayhead(EditorState& editor, const QString& label);
// The quick add of a script line: the title carries the line's label.
void insertZusatztitelAtPlayhead(EditorState& editor, const DialogueKeyword& line);
void addZusatztitel(EditorState& editor, const DialogueKeyword& line, double startSeconds, double endSeconds);
bool deleteTitleAtPlayheadExtendingPrevious(EditorState& editor);
void removeSelectedZusatztitel(EditorState& editor);
bool splitZusatztitelBlock(EditorState& editor, const EditorState::ZusatztitelBlock& title, double t);
// The script line that belongs into a dragged span (the label picker offers it first).
std::optional<DialogueKeyword> positionalZusatztitelSuggestion(const EditorState& editor, double start, double end);
QList<DialogueKeyword> zusatztitelDragKeywordSuggestions(const EditorState& editor, const QString& query,
                                                         double start, double end);
void convertZusatztitelToKeyword(EditorState& editor, const QUuid& id, const QString& character,
                                 const ZtConversionMode& mode);

}
