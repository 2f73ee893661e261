#pragma once
// The script screen ("2. Script"): the script input panel on the left, the script lines on the
// right (the block editor, with the transfer menu above it), the PDF chooser and the three
// floating panels (script preview, improvisations, scene check). Its state and operations live
// in a ScriptParsingScreen that exists while the page is shown: leaving the page discards it
// with any block-editor edits not applied; coming back starts anew.
#include <QPointer>
#include <QWidget>

class AppState;
class FloatingPanel;
class QFileDialog;
class QHBoxLayout;
class ScriptEditorPanel;
class ScriptInputPanel;
class ScriptParsingScreen;
class ScriptTransferMenu;

class ScriptParsingView : public QWidget {
    Q_OBJECT
public:
    explicit ScriptParsingView(AppState& appState, QWidget* parent = nullptr);
    ~ScriptParsingView() override;

    ScriptParsingScreen* screen() const;
    ScriptInputPanel* inputPanel() const;
    ScriptEditorPanel* editorPanel() const;
    ScriptTransferMenu* transferMenu() const;
    QWidget* previewButton() const;
    QFileDialog* filePicker() const;
    // The floating panel opened last for each kind (while open).
    FloatingPanel* previewPanel() const;
    FloatingPanel* improvisationsPanel() const;
    FloatingPanel* checklistPanel() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    void tearDown();
    void openPanel(int panel);
    void showFilePicker();

    QPointer<AppState> m_appState;
    QHBoxLayout* m_row = nullptr;
    QPointer<ScriptParsingScreen> m_screen;
    QPointer<ScriptInputPanel> m_input;
    QPointer<QWidget> m_lines;
    QPointer<ScriptEditorPanel> m_editor;
    QPointer<ScriptTransferMenu> m_transfer;
    QPointer<QWidget> m_previewButton;
    QPointer<QFileDialog> m_filePicker;
    QPointer<FloatingPanel> m_previewPanel;
    QPointer<FloatingPanel> m_improvisationsPanel;
    QPointer<FloatingPanel> m_checklistPanel;
};
