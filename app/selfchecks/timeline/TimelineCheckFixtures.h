#pragma once
// Script lines, blocks and undo managers the delete/split and Replace-picker sections of the
// mini-timeline interaction self-check build their fixtures from.
#include "core/UndoManager.h"
#include "editor/EditorState.h"
#include "model/AppState.h"
#include "model/EditorKeyword.h"
#include "model/keywords/DialogueKeyword.h"
#include "model/keywords/ScriptProvenance.h"

#include <QString>
#include <optional>

namespace MiniTimelineInteractionTests::Fixtures {

// A line as the line initializer makes it: a fresh id, no suffix, selected, not manually added,
// authored, no number override.
inline DialogueKeyword authoredLine(qint64 number, const std::optional<QString>& scene, const QString& character,
                                    const QString& dialogue)
{
    DialogueKeyword line;
    line.number = number;
    line.character = character;
    line.dialogue = dialogue;
    line.sceneNumber = scene;
    line.provenance = ScriptProvenance::authored();
    return line;
}

// A plain placement of a line: high confidence, not user-corrected, not a gap fill.
inline EditorKeyword placed(const DialogueKeyword& line, double start, double end)
{
    return EditorKeyword(line, start, end, ConfidenceLevel::high);
}

// A fresh, empty undo manager on the editor's application state (owned by that state).
inline void installUndoManager(EditorState& editor)
{
    if (AppState* app = editor.appState())
        app->setWindowUndoManager(new UndoManager(app));
}

// The script of the editor's application state; empty without one.
inline QList<DialogueKeyword> script(const EditorState& editor)
{
    const AppState* app = editor.appState();
    return app ? app->keywords() : QList<DialogueKeyword>();
}

}
