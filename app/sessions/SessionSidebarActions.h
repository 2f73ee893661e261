#pragma once
// What the session sidebar does with the session store and the application state: save, start a
// new session (keeping the script or not), open, rename, export, import and delete a session,
// and the texts of a session row. The sidebar's widgets ask the user (dialogs, panels) and call
// these. Main thread.
#include "sessions/SessionRecords.h"

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <optional>

class AppState;
class SessionManager;

class SessionSidebarActions {
public:
    SessionSidebarActions(AppState& appState, SessionManager& sessions);

    // The header's save: the active session, or a new one from a state holding work.
    void save();
    // "New (blank)" / "New (keep Script)". The state's work is saved first: into the active
    // session, or, with none active, as a new unnamed session, so nothing is discarded.
    void createNewSession(bool keepScript);
    // A row's click: the edited clip committed, the active session saved, the row's session loaded.
    void loadSession(const QUuid& sessionId);
    // The rename dialog's "OK": the active session is saved under the name; any other session
    // only takes the new name.
    void rename(const std::optional<QUuid>& sessionId, const QString& name);
    // Export, step 1: the active session is saved before the save panel opens.
    void prepareExport(const QUuid& sessionId);
    // Export, step 3: nothing on success, else the message for the "Export Failed" dialog.
    std::optional<QString> exportSession(const SessionInfo& session, const QString& destination);
    // Import: nothing on success (the copy is then the active session), else the message for the
    // "Import Failed" dialog; a refused folder changes nothing.
    std::optional<QString> importSession(const QString& folder);
    void deleteSession(const QUuid& sessionId);

    // The second line of a row: "12 KW", "3 Clips" (each only from 1 up) and the time since the
    // last save.
    static std::optional<QString> keywordCountText(const SessionInfo& session);
    static std::optional<QString> clipCountText(const SessionInfo& session);
    static QString relativeTimeText(const QDateTime& modified, const QDateTime& now);

private:
    void commitEditor();
    void saveActiveSession();

    AppState& m_appState;
    SessionManager& m_sessions;
};
