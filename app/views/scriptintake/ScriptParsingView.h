#pragma once
// The script screen ("2. Script"): the script input panel on the left, the script keywords
// panel on the right (block editor or classic list, with the mode toggle and the transfer
// menu), the PDF chooser, the split line sheet and the three floating panels (script preview,
// improvisations, scene check). Its state and operations live
// in a ScriptParsingScreen that exists while the page is shown: leaving the page discards it
// with any block-editor edits not applied; coming back starts anew.
#include <QPointer>
#include <QWidget>

class AppState;
class FloatingPanel;
class QDialog;
class QFileDialog;
class QHBoxLayout;
class ScriptEditorPanel;
class ScriptInputPanel;
class ScriptKeywordsPanel;
class ScriptParsingScreen;
class ScriptSplitKeywordSheet;
class ScriptTransferMenu;

class ScriptParsingView : public QWidget {
    Q_OBJECT
public:
    explicit ScriptParsingView(AppState& appState, QWidget* parent = nullptr);
    ~ScriptParsingView() override;

    ScriptParsingScreen* screen() const;
    ScriptInputPanel* inputPanel() const;
    ScriptKeywordsPanel* keywordsPanel() const;
    // The block editor while the panel shows it.
    ScriptEditorPanel* editorPanel() const;
    ScriptTransferMenu* transferMenu() const;
    // The split line sheet while it is open.
    ScriptSplitKeywordSheet* splitSheet() const;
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
    void showSplitSheet(bool shown);

    QPointer<AppState> m_appState;
    QHBoxLayout* m_row = nullptr;
    QPointer<ScriptParsingScreen> m_screen;
    QPointer<ScriptInputPanel> m_input;
    QPointer<ScriptKeywordsPanel> m_lines;
    QPointer<QDialog> m_splitDialog;
    QPointer<ScriptSplitKeywordSheet> m_splitSheet;
    QPointer<QFileDialog> m_filePicker;
    QPointer<FloatingPanel> m_previewPanel;
    QPointer<FloatingPanel> m_improvisationsPanel;
    QPointer<FloatingPanel> m_checklistPanel;
};
