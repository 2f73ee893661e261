#pragma once
// The right-hand pane of the main window: phase header, divider, the page of the current phase,
// divider and status bar, with the diagnostics panel as an optional column beside them. It also
// reacts to the outcome of matching: it reloads the editor after every run, starts the re-match
// of one line when a screen asks, decides whether the header's re-match covers one clip or the
// whole session, and shows the two questions the matching orchestration may ask.
#include "views/window/WindowMatching.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class AppState;
class DiagnosticsPanel;
class EditorState;
class HeaderView;
class QMessageBox;
class QStackedWidget;
class StatusBarView;

namespace corvel {
class CorvelFloatingPanelColumn;
}

class WorkArea : public QWidget {
    Q_OBJECT
public:
    static constexpr int diagnosticsWidth = 320;

    WorkArea(AppState& appState, EditorState& editor, WindowMatching& matching, QWidget* parent = nullptr);

    // The clip of the editor when the session works on an imported event and the editor's index
    // lies within its clips; otherwise the whole session.
    static WindowMatching::Scope rematchScope(const AppState& appState, const EditorState& editor);
    static QString rematchConfirmationMessage(const std::optional<WindowMatching::Scope>& pendingScope);
    static QString forkedMirrorTitle(qsizetype clipCount);
    static QString forkedMirrorMessage();

    void setShowDiagnosticsPanel(bool shown);
    bool showDiagnosticsPanel() const { return m_showDiagnostics; }
    void setSidebarVisible(bool visible);

    HeaderView* header() const { return m_header; }
    StatusBarView* statusBar() const { return m_statusBar; }
    QStackedWidget* pages() const { return m_pages; }
    QWidget* currentPage() const;
    DiagnosticsPanel* diagnosticsPanel() const { return m_diagnostics; }
    corvel::CorvelFloatingPanelColumn* diagnosticsColumn() const { return m_diagnosticsColumn; }
    QMessageBox* rematchAlert() const;
    QMessageBox* forkedMirrorAlert() const;

signals:
    void diagnosticsPanelChanged(bool shown);

private:
    void showPageForPhase();
    void refreshRematchScope();
    void reloadEditorAfterMatching();
    void rematchRequestedLine();
    void presentMatchingQuestions();

    QPointer<AppState> m_state;
    EditorState& m_editor;
    WindowMatching& m_matching;
    HeaderView* m_header = nullptr;
    QStackedWidget* m_pages = nullptr;
    StatusBarView* m_statusBar = nullptr;
    DiagnosticsPanel* m_diagnostics = nullptr;
    corvel::CorvelFloatingPanelColumn* m_diagnosticsColumn = nullptr;
    QPointer<QMessageBox> m_rematchAlert;
    QPointer<QMessageBox> m_forkedAlert;
    bool m_showDiagnostics = false;
    qint64 m_seenMatchRunId = 0;
    qint64 m_seenRematchLineRequestId = 0;
};
