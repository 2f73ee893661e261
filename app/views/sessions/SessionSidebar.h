#pragma once
// The sidebar pane of the main window: the saved sessions (newest first) with the active one
// marked, an autosave indicator while a session is active, and the place to start, save, open,
// rename, export, import and delete sessions; its footer opens the settings window and the
// export-diagnostics sheet. Every action goes through SessionSidebarActions. The panels, the
// name prompt and the settings window can be replaced (tests).
#include "sessions/SessionRecords.h"
#include "sessions/SessionSidebarActions.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class AppState;
class DiagnosticsView;
class QLabel;
class QScrollArea;
class QToolButton;
class QPushButton;
class QVBoxLayout;
class SessionManager;

class SessionSidebar : public QWidget {
    Q_OBJECT
public:
    using ChoosePath = std::function<std::optional<QString>(QWidget* parent, const SessionInfo* session)>;
    using AskName = std::function<std::optional<QString>(QWidget* parent, const QString& current)>;

    SessionSidebar(AppState& appState, SessionManager& sessions, QWidget* parent = nullptr);

    void setImportFolderChooser(ChoosePath chooser) { m_chooseImportFolder = std::move(chooser); }
    void setExportDestinationChooser(ChoosePath chooser) { m_chooseExportDestination = std::move(chooser); }
    void setRenamePrompt(AskName prompt) { m_askName = std::move(prompt); }
    void setOpenSettings(std::function<void()> open) { m_openSettings = std::move(open); }

    // ---- the gestures (what the buttons, rows and menus do) ----
    // Shows the "New Session" alert (window-modal; its buttons run the new-session flow).
    QMessageBox* showNewSessionAlert();
    void saveCurrentSession();
    void importSession();
    void openSession(const QUuid& sessionId);
    void renameSession(const QUuid& sessionId);
    void exportSession(const QUuid& sessionId);
    void deleteSession(const QUuid& sessionId);
    DiagnosticsView* showDiagnostics();

    // ---- what is shown ----
    QToolButton* newSessionButton() const { return m_newButton; }
    QToolButton* saveButton() const { return m_saveButton; }
    QToolButton* importButton() const { return m_importButton; }
    QWidget* autosaveIndicator() const { return m_autosave; }
    QWidget* emptyNotice() const { return m_empty; }
    QPushButton* settingsButton() const { return m_settingsButton; }
    QPushButton* diagnosticsButton() const { return m_diagnosticsButton; }
    // The rows in list order.
    QList<QWidget*> rows() const { return m_rows; }
    // The open error alert ("Import Failed" / "Export Failed"), if any.
    QMessageBox* errorAlert() const { return m_errorAlert.data(); }
    DiagnosticsView* diagnostics() const;
    // The entries of a row's context menu.
    static QStringList rowMenuTitles() { return { QStringLiteral("Rename..."), QStringLiteral("Export..."), QStringLiteral("-"), QStringLiteral("Delete") }; }

private:
    void rebuildRows();
    void showError(const QString& title, const QString& message);
    std::optional<SessionInfo> sessionInfo(const QUuid& id) const;

    AppState& m_appState;
    SessionManager& m_sessions;
    SessionSidebarActions m_actions;
    ChoosePath m_chooseImportFolder;
    ChoosePath m_chooseExportDestination;
    AskName m_askName;
    std::function<void()> m_openSettings;

    QToolButton* m_newButton = nullptr;
    QToolButton* m_saveButton = nullptr;
    QToolButton* m_importButton = nullptr;
    QWidget* m_autosave = nullptr;
    QVBoxLayout* m_rowLayout = nullptr;
    QWidget* m_empty = nullptr;
    QPushButton* m_settingsButton = nullptr;
    QPushButton* m_diagnosticsButton = nullptr;
    QList<QWidget*> m_rows;
    QPointer<QMessageBox> m_errorAlert;
    QPointer<DiagnosticsView> m_diagnostics;
};
