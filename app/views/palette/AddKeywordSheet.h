#pragma once
// "New Keyword": the script block editor's panel pinned to the current clip's scene, in a modal
// sheet. After its "Apply" the lines it added are placed on the clip one after the other from the
// time the sheet was opened for (each placement its own undo step), and the sheet closes;
// "Discard" closes it with nothing changed.
#include "scripteditor/ScriptEditingSession.h"

#include <QDialog>

class AppState;
class EditorState;
class ScriptEditorPanel;

class AddKeywordSheet : public QDialog {
    Q_OBJECT
public:
    AddKeywordSheet(AppState& appState, EditorState& editor, QWidget* parent = nullptr);

    // The scene of the clip's first block whose line exists and has a scene; "Unassigned" when
    // none does.
    static QString currentScene(const AppState& appState, const EditorState& editor);
    // Places the added lines as a chain from the sheet's time: each next line starts where the
    // previous one's block ended (at the same time when a line could not be placed).
    static void placeApplied(EditorState& editor, const ScriptEditingSession::ApplyOutcome& outcome);

    ScriptEditorPanel* panel() const { return m_panel; }
    QString pinnedScene() const { return m_scene; }

private:
    EditorState& m_editor;
    ScriptEditorPanel* m_panel = nullptr;
    QString m_scene;
};
