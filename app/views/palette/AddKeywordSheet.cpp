/*
 * A fixed-size modal dialog holding a ScriptEditorPanel limited to one scene. The scene comes from
 * the first editor keyword whose script line has a scene number, falling back to "Unassigned".
 * When the panel applies its edits, placeApplied places the added keywords in the editor one after
 * another, and then the dialog accepts. Discarding rejects it.
 */
#include "views/palette/AddKeywordSheet.h"

#include "editor/EditorState.h"
#include "editor/editing/KeywordPlacement.h"
#include "model/AppState.h"
#include "views/scripteditor/ScriptEditorPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

AddKeywordSheet::AddKeywordSheet(AppState& appState, EditorState& editor, QWidget* parent)
    : QDialog(parent)
    , m_editor(editor)
    , m_scene(currentScene(appState, editor))
{
    setWindowTitle(QStringLiteral("New Keyword"));
    setAccessibleName(QStringLiteral("New Keyword"));
    setModal(true);
    setFixedSize(560, 420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QLabel(QStringLiteral("New Keyword"), this);
    QFont font = header->font();
    font.setBold(true);
    header->setFont(font);
    header->setContentsMargins(16, 16, 16, 8);
    column->addWidget(header);
    m_panel = new ScriptEditorPanel(appState, this);
    m_panel->setSingleScene(m_scene);
    m_panel->setOnApplied([this](const ScriptEditingSession::ApplyOutcome& outcome) {
        placeApplied(m_editor, outcome);
        accept();
    });
    m_panel->setOnDiscard([this]() { reject(); });
    column->addWidget(m_panel, 1);
}

// Blocks are checked in the editor's order; those whose keyword is unknown or has no scene number
// are skipped.
QString AddKeywordSheet::currentScene(const AppState& appState, const EditorState& editor)
{
    for (const EditorKeyword& block : editor.keywords()) {
        const std::optional<DialogueKeyword> line = appState.keywordFor(block.keywordId);
        if (line && line->sceneNumber)
            return *line->sceneNumber;
    }
    return QStringLiteral("Unassigned");
}

void AddKeywordSheet::placeApplied(EditorState& editor, const ScriptEditingSession::ApplyOutcome& outcome)
{
    // Any outcome other than applied places nothing.
    if (outcome.kind != ScriptEditingSession::ApplyOutcome::Kind::applied)
        return;
    double t = editor.addKeywordSheetAtSeconds();
    // Each added keyword goes at t, and t then moves to that block's end. For example, starting at
    // 10 s with a first block ending at 14 s, the second is placed at 14 s. If the block is not
    // found, t stays where it was.
    for (const QUuid& id : outcome.addedIds) {
        KeywordPlacement::addKeywordAtPosition(editor, id, t, true);
        for (const EditorKeyword& block : editor.keywords()) {
            if (block.keywordId == id) {
                t = block.endSeconds;
                break;
            }
        }
    }
}
