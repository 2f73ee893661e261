#pragma once
// The main window: at least 1210 × 800, dark, without a system title bar; its content is the
// two-pane ContentView. It carries what belongs to the application as a whole: the menu bar,
// the first-appearance work (restore and autosave through the content, attach the state to the
// file hand-in, then firstShown()), the session export and the final session save when the
// window closes and when the application quits.
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <optional>

class AppState;
class ContentView;
class QAction;
class QMenu;
class SessionManager;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The save panel of "Export Current Session…": the chosen location, or none when cancelled.
    using SavePanel = std::function<std::optional<QString>(QWidget* parent, const QString& suggestedName)>;
    // A modal alert: message and informative text.
    using AlertPresenter = std::function<void(QWidget* parent, const QString& message, const QString& informative)>;

    MainWindow(AppState& appState, SessionManager& sessions, QWidget* parent = nullptr);
    // The process's own state and session store.
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    ContentView* content() const { return m_content; }
    AppState& appState() const;

    // Menu commands, as the menu bar holds them.
    QAction* checkForUpdatesAction() const { return m_checkForUpdates; }
    QAction* settingsAction() const { return m_settings; }
    QAction* quitAction() const { return m_quit; }
    QAction* resetEverythingAction() const { return m_resetEverything; }
    QAction* exportToFinalCutAction() const { return m_exportToFinalCut; }
    QAction* toggleDeveloperModeAction() const { return m_toggleDeveloperMode; }
    QAction* jumpToKeywordsAction() const { return m_jumpToKeywords; }
    QAction* saveSessionAction() const { return m_saveSession; }
    QAction* exportSessionAction() const { return m_exportSession; }
    QAction* sendFeedbackAction() const { return m_sendFeedback; }
    QMenu* fileMenu() const { return m_fileMenu; }
    QMenu* applicationMenu() const { return m_applicationMenu; }

    // "Export Current Session…": saves, asks where, copies the session folder there.
    void exportCurrentSession();
    void setSavePanel(SavePanel panel) { m_savePanel = std::move(panel); }
    void setAlertPresenter(AlertPresenter presenter) { m_presentAlert = std::move(presenter); }

    // The final save: the session is written and, when it was, "[App] Saved session upon
    // termination" logged.
    void saveOnTermination();

signals:
    // Emitted once, when the window's content is first shown.
    void firstShown();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void refreshMenus();

    QPointer<AppState> m_state;
    SessionManager& m_sessions;
    ContentView* m_content = nullptr;
    QMenu* m_applicationMenu = nullptr;
    QMenu* m_fileMenu = nullptr;
    QAction* m_checkForUpdates = nullptr;
    QAction* m_settings = nullptr;
    QAction* m_quit = nullptr;
    QAction* m_resetEverything = nullptr;
    QAction* m_exportToFinalCut = nullptr;
    QAction* m_toggleDeveloperMode = nullptr;
    QAction* m_jumpToKeywords = nullptr;
    QAction* m_saveSession = nullptr;
    QAction* m_exportSession = nullptr;
    QAction* m_sendFeedback = nullptr;
    SavePanel m_savePanel;
    AlertPresenter m_presentAlert;
    bool m_shown = false;
};
