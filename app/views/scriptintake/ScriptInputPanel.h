#pragma once
// The left column of the script screen, 360 points wide: the "Script Input" card (introduction,
// the screenplay drop zone, the paste-text group in developer mode, the last intake error), the
// "Scene Selection" card once the screenplay has scenes, and the "Script vs. Audio" card once
// there are script lines and a transcript.
#include <QPointer>
#include <QWidget>

class AppState;
class PDFScriptDropZone;
class QAbstractButton;
class QLabel;
class QPlainTextEdit;
class QToolButton;
class ScriptAnalysisSection;
class ScriptParsingScreen;
class SceneSelectionSection;

class ScriptInputPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 360;

    ScriptInputPanel(AppState& appState, ScriptParsingScreen& screen, QWidget* parent = nullptr);

    PDFScriptDropZone* dropZone() const { return m_dropZone; }
    SceneSelectionSection* sceneSelection() const { return m_sceneSelection; }
    ScriptAnalysisSection* analysis() const { return m_analysis; }
    QWidget* sceneCard() const { return m_sceneCard; }
    QWidget* analysisCard() const { return m_analysisCard; }
    QWidget* pasteGroup() const { return m_pasteGroup; }
    QLabel* errorLabel() const { return m_error; }
    QPlainTextEdit* pasteEditor() const { return m_editor; }
    QAbstractButton* parseTextButton() const { return m_parseText; }
    QAbstractButton* clearTextButton() const { return m_clearText; }

private:
    void refreshCards();
    void refreshPaste();
    void refreshError();

    QPointer<AppState> m_appState;
    QPointer<ScriptParsingScreen> m_screen;
    PDFScriptDropZone* m_dropZone = nullptr;
    SceneSelectionSection* m_sceneSelection = nullptr;
    ScriptAnalysisSection* m_analysis = nullptr;
    QWidget* m_sceneCard = nullptr;
    QWidget* m_analysisCard = nullptr;
    QWidget* m_pasteGroup = nullptr;
    QToolButton* m_disclosure = nullptr;
    QWidget* m_pasteBody = nullptr;
    QPlainTextEdit* m_editor = nullptr;
    QAbstractButton* m_parseText = nullptr;
    QAbstractButton* m_clearText = nullptr;
    QLabel* m_error = nullptr;
};
