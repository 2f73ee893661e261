/*
 * Builds the main window around a ContentView and wires application-wide commands to the shared
 * AppState and SessionManager. Most menu actions only set AppState flags that other views react
 * to. refreshMenus recomputes enabled and visible states on relevant AppState changes, whenever
 * the File menu opens and on each show. The session is saved from two paths: the window's close
 * event and the application's aboutToQuit signal. The export dialog and alert are replaceable
 * function members that default to the Qt dialogs defined here.
 */
#include "MainWindow.h"

#include "CorvelWindowChrome.h"
#include "core/Log.h"
#include "model/AppState.h"
#include "sessions/SessionManager.h"
#include "views/components/StandardEditMenu.h"
#include "views/window/AppDelegate.h"
#include "views/window/ContentView.h"
#include "views/settings/CheckForUpdatesView.h"
#include "views/settings/SettingsView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QShowEvent>

namespace {
AppState& processState()
{
    // Created on first read; lives until the process ends.
    static AppState* state = new AppState();
    return *state;
}

std::optional<QString> askForLocation(QWidget* parent, const QString& suggestedName)
{
    // Runs modally; returns the first selected path, or nullopt when cancelled or nothing is
    // selected.
    QFileDialog panel(parent);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    panel.setLabelText(QFileDialog::Accept, QStringLiteral("Export"));
    panel.setWindowTitle(QStringLiteral("Choose where to save this session as a file."));
    panel.selectFile(suggestedName);
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return std::nullopt;
    return panel.selectedFiles().constFirst();
}

void saveSession(AppState& state, SessionManager& sessions)
{
    // Said only when a session was written: a run with nothing to save saved nothing.
    if (sessions.save(state))
        klogLine(QStringLiteral("[App] Saved session upon termination"));
}

void showAlert(QWidget* parent, const QString& message, const QString& informative)
{
    // The message serves as both the window title and the main text.
    QMessageBox alert(QMessageBox::Warning, message, message, QMessageBox::Ok, parent);
    alert.setInformativeText(informative);
    alert.exec();
}
}

// Delegates with the process-wide state and the shared session manager.
MainWindow::MainWindow(QWidget* parent)
    : MainWindow(processState(), SessionManager::shared(), parent)
{
}

MainWindow::MainWindow(AppState& appState, SessionManager& sessions, QWidget* parent)
    : QMainWindow(parent)
    , m_state(&appState)
    , m_sessions(sessions)
    , m_savePanel(askForLocation)
    , m_presentAlert(showAlert)
{
    setWindowTitle(QStringLiteral("Kestrune Pro"));
    setMinimumSize(1210, 800);
    resize(1210, 800);
    // Parented to this window, so Qt deletes it with the window.
    m_content = new ContentView(appState, sessions, this);
    setCentralWidget(m_content);
    corvel::corvelTransparentWindow(m_content);
    buildMenus();

    connect(&appState, &AppState::changed, this, [this](AppState::Field field) {
        using F = AppState::Field;
        // Only these fields feed refreshMenus' conditions through a notification; the active
        // editor has none, hence the File menu's aboutToShow refresh.
        if (field == F::currentPhase || field == F::matchResults || field == F::devMode)
            refreshMenus();
    });
    // The final save belongs to the application: it also runs after this window has closed.
    connect(qApp, &QCoreApplication::aboutToQuit, &appState,
            [state = QPointer<AppState>(&appState), sessions = &sessions]() {
                // appState is the connection's context, so the slot is dropped if the state is
                // destroyed, and the QPointer covers the rest. The SessionManager is captured by
                // pointer and must still exist at quit.
                if (state)
                    saveSession(*state, *sessions);
            });
}

MainWindow::~MainWindow() = default;

AppState& MainWindow::appState() const
{
    return *m_state;
}

void MainWindow::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setStyleSheet(QStringLiteral("QMenuBar { background: #161618; color: rgba(235,235,240,0.85); }"
                                      "QMenuBar::item:selected { background: rgba(255,255,255,0.10); }"));
    m_applicationMenu = bar->addMenu(QStringLiteral("Kestrune Pro"));
    m_checkForUpdates = m_applicationMenu->addAction(QStringLiteral("Check for Updates…"));
    // Created with the window as parent, so it lives as long as the window.
    new CheckForUpdatesView(m_checkForUpdates, this);
    m_applicationMenu->addSeparator();
    m_settings = m_applicationMenu->addAction(QStringLiteral("Settings…"));
    m_settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(m_settings, &QAction::triggered, this, [this]() {
        if (m_state)
            SettingsView::present(*m_state, this);
    });
    // Also added to the window, so its shortcut works while no menu is open.
    addAction(m_settings);
    m_applicationMenu->addSeparator();

    // Hidden: not in any menu, but its shortcut works anywhere in the window.
    m_toggleDeveloperMode = new QAction(QStringLiteral("Toggle Developer Mode"), this);
    m_toggleDeveloperMode->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D));
    m_toggleDeveloperMode->setShortcutContext(Qt::ApplicationShortcut);
    connect(m_toggleDeveloperMode, &QAction::triggered, this, [this]() {
        if (m_state)
            m_state->setDevMode(!m_state->devMode());
    });
    addAction(m_toggleDeveloperMode);

    m_jumpToKeywords = m_applicationMenu->addAction(QStringLiteral("Jump to Keywords"));
    m_jumpToKeywords->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T));
    m_jumpToKeywords->setShortcutContext(Qt::ApplicationShortcut);
    connect(m_jumpToKeywords, &QAction::triggered, this, [this]() {
        // The developer-mode check holds whatever the action's visibility.
        if (!m_state || !m_state->devMode())
            return;
        // The highest completed phase is raised before the current phase is set, so keywords is
        // already marked reached when it becomes current.
        m_state->setHighestCompletedPhase(WorkflowPhase::keywords);
        m_state->setCurrentPhase(WorkflowPhase::keywords);
    });

    // What the platform adds to every application menu elsewhere: quitting by keyboard, through
    // the same final save as any other way of ending the program.
    m_applicationMenu->addSeparator();
    m_quit = m_applicationMenu->addAction(QStringLiteral("Quit Kestrune Pro"));
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_quit->setShortcutContext(Qt::ApplicationShortcut);
    m_quit->setMenuRole(QAction::QuitRole);
    // Queued so quit runs after the triggering event returns; quitting emits aboutToQuit, which
    // performs the final save.
    connect(m_quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    m_fileMenu = bar->addMenu(QStringLiteral("File"));
    m_resetEverything = m_fileMenu->addAction(QStringLiteral("Reset Everything..."));
    m_resetEverything->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    connect(m_resetEverything, &QAction::triggered, this, [this]() {
        if (m_state)
            m_state->setShowResetConfirmation(true);
    });
    m_fileMenu->addSeparator();
    m_saveSession = m_fileMenu->addAction(QStringLiteral("Save Session"));
    m_saveSession->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(m_saveSession, &QAction::triggered, this, [this]() {
        if (m_state)
            m_sessions.save(*m_state);
    });
    m_exportSession = m_fileMenu->addAction(QStringLiteral("Export Current Session…"));
    connect(m_exportSession, &QAction::triggered, this, &MainWindow::exportCurrentSession);
    m_fileMenu->addSeparator();
    m_exportToFinalCut = m_fileMenu->addAction(QStringLiteral("Export to Final Cut Pro…"));
    m_exportToFinalCut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(m_exportToFinalCut, &QAction::triggered, this, [this]() {
        if (m_state)
            m_state->setShowExportSheet(true);
    });
    // The editor attaches itself without a notification: look again whenever the menu opens.
    connect(m_fileMenu, &QMenu::aboutToShow, this, &MainWindow::refreshMenus);

    // The callback yields nullptr once the AppState has been destroyed.
    StandardEditMenu::install(bar, this, [this]() { return m_state ? m_state->windowUndoManager() : nullptr; });

    QMenu* help = bar->addMenu(QStringLiteral("Help"));
    m_sendFeedback = help->addAction(QStringLiteral("Send Feedback…"));
    m_sendFeedback->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Question));
    connect(m_sendFeedback, &QAction::triggered, this, [this]() {
        if (m_state)
            m_state->postShowFeedbackSheet();
    });

    // The shortcuts work while the menu bar is closed.
    addActions({ m_quit, m_jumpToKeywords, m_resetEverything, m_saveSession, m_exportSession, m_exportToFinalCut, m_sendFeedback });
    // Sets the initial enabled and visible states.
    refreshMenus();
}

void MainWindow::refreshMenus()
{
    if (!m_state)
        return;
    // All three conditions must hold: in the keywords phase with results but no editor attached,
    // the command stays disabled.
    m_exportToFinalCut->setEnabled(m_state->currentPhase() == WorkflowPhase::keywords
                                   && !m_state->matchResults().isEmpty() && m_state->activeEditor() != nullptr);
    // Hidden and disabled together while developer mode is off.
    m_jumpToKeywords->setVisible(m_state->devMode());
    m_jumpToKeywords->setEnabled(m_state->devMode());
}

void MainWindow::exportCurrentSession()
{
    if (!m_state)
        return;
    // With no current session there is nothing to export, and no dialog appears.
    const std::optional<QUuid> id = m_sessions.currentSessionId();
    if (!id)
        return;
    // Saved first so the exported copy reflects the current state.
    m_sessions.save(*m_state);
    QString name = QStringLiteral("Session");
    // The suggested file name uses the session's listed name, falling back to "Session"; e.g. "Day
    // 2" suggests "Day 2.kestrune".
    for (const SessionInfo& info : m_sessions.sessions()) {
        if (info.id == *id) {
            name = info.name;
            break;
        }
    }
    const std::optional<QString> location = m_savePanel(this, name + QStringLiteral(".kestrune"));
    if (!location)
        return;
    // Only SessionFileError becomes an alert, reading e.g. Could not export "Day 2": plus the
    // description; any other exception leaves this method.
    try {
        m_sessions.exportSession(*id, *location);
    } catch (const SessionManager::SessionFileError& error) {
        m_presentAlert(this, QStringLiteral("Export Failed"),
                       QStringLiteral("Could not export \"%1\": %2").arg(name, error.description()));
    }
}

void MainWindow::saveOnTermination()
{
    // Does nothing once the AppState has been destroyed.
    if (m_state)
        saveSession(*m_state, m_sessions);
}

void MainWindow::showEvent(QShowEvent* event)
{
    // Runs on every show, not only the first: the menus are refreshed, the content notified and
    // the state handed to the delegate each time.
    QMainWindow::showEvent(event);
    refreshMenus();
    m_content->contentDidAppear();
    // Files handed in before now were waiting for the state; they open after the restore.
    AppDelegate::shared().setAppState(m_state.data());
    if (!m_shown) {
        m_shown = true;
        emit firstShown();
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Saved before the base handler while the close proceeds; the same save can run again from
    // aboutToQuit.
    saveOnTermination();
    QMainWindow::closeEvent(event);
}
