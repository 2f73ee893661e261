#pragma once
// The content of the main window: the design kit's two-pane shell with the session sidebar on
// the left and the work area on the right, the kit's window buttons and the sidebar toggle over
// the top-left corner. It owns the per-window objects the phase pages share (the timeline editor
// model, the matching orchestration and the window's undo manager), runs the one-time start work
// when first shown (hand the undo manager to the state, restore the newest session, start the
// autosave), creates the first session once an event has produced an assembled sequence, and
// hosts the "Reset Everything?" alert and the feedback sheet.
#include <QColor>
#include <QPointer>
#include <QWidget>

class AppState;
class EditorState;
class QAbstractButton;
class QDialog;
class QMessageBox;
class SessionManager;
class UndoManager;
class UserDefaults;
class WindowMatching;
class WorkArea;

namespace corvel {
class CorvelSplitShell;
class CorvelTrafficLights;
}

class ContentView : public QWidget {
    Q_OBJECT
public:
    // Colours and opacities derived from the stored appearance settings.
    struct Appearance {
        QColor baseColor;
        double baseOpacity = 0.7;
        QColor sidebarColor;
        double sidebarOpacity = 0.65;
        bool sidebarVisible = false;
    };
    static Appearance appearance(const UserDefaults& defaults);

    ContentView(AppState& appState, SessionManager& sessions, QWidget* parent = nullptr);
    ~ContentView() override;

    // The window's content is shown: store the undo manager and, the first time only, restore
    // the newest session and start the autosave.
    void contentDidAppear();
    bool didInitialLoad() const { return m_didInitialLoad; }

    AppState& appState() const;
    EditorState& editor() const { return *m_editor; }
    WindowMatching& matching() const { return *m_matching; }
    UndoManager& undoManager() const { return *m_undo; }
    WorkArea* workArea() const { return m_workArea; }
    corvel::CorvelSplitShell* shell() const { return m_shell; }
    corvel::CorvelTrafficLights* trafficLights() const { return m_lights; }
    QAbstractButton* sidebarToggle() const { return m_sidebarToggle; }
    QMessageBox* resetAlert() const;
    QDialog* feedbackSheet() const;
    bool showFeedbackSheet() const { return feedbackSheet() != nullptr; }
    void setShowDiagnosticsPanel(bool shown);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyAppearance();
    void toggleSidebar();
    void presentResetAlert();
    void presentFeedbackSheet();
    void autoSequenceChanged();

    QPointer<AppState> m_state;
    SessionManager& m_sessions;
    UndoManager* m_undo = nullptr;
    EditorState* m_editor = nullptr;
    WindowMatching* m_matching = nullptr;
    corvel::CorvelSplitShell* m_shell = nullptr;
    WorkArea* m_workArea = nullptr;
    QWidget* m_overlay = nullptr;
    corvel::CorvelTrafficLights* m_lights = nullptr;
    QAbstractButton* m_sidebarToggle = nullptr;
    QPointer<QMessageBox> m_resetAlert;
    QPointer<QDialog> m_feedbackSheet;
    bool m_didInitialLoad = false;
    bool m_restoring = false;
    QString m_seenAutoSequenceXML;
};
