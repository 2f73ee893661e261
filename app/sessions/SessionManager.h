#pragma once
// The session store: every piece of work lives in one folder per session under
// "<data folder>/Sessions" ("<UUID>.kestrune"), written in full by every save and read back by
// load. It keeps the list of stored sessions (newest first), restores the newest one at start,
// saves the active one every 5 seconds and on request, copies sessions in and out, deletes
// them, and re-derives an outdated imported event in the background after a load.
//
// A file that exists but cannot be read or decoded never stops the session: load logs it and
// loads the rest, and the next save (autosave included) first moves that one file into
// "unreadable/<time>/" inside the session folder, so it is neither overwritten nor removed, and
// then saves everything as usual. damagedFiles() lists such files for the screens.
//
// Main thread only.
#include "model/event/EventImportResult.h"
#include "sessions/SessionRecords.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class AppState;
class QTimer;

class SessionManager : public QObject {
    Q_OBJECT
public:
    // The store's own refusals in export and import; fileSystem carries the system's message.
    class SessionFileError : public std::runtime_error {
    public:
        enum class Kind { sessionNotFound, invalidSource, fileSystem };

        static SessionFileError sessionNotFound();
        // "That doesn't look like …" followed by the reason (which file or key is missing).
        static SessionFileError invalidSource(const QString& reason);
        static SessionFileError fileSystem(const QString& message);

        Kind kind() const { return m_kind; }
        QString description() const { return QString::fromStdString(what()); }

    private:
        SessionFileError(Kind kind, const QString& message);
        Kind m_kind;
    };

    // Re-imports an event file (the background migration calls it off the main thread).
    using EventImportFunction =
        std::function<EventImportResult(const QUrl& source, const std::optional<QString>& eventNameContains)>;

    static constexpr int autosaveIntervalMs = 5000;
    static constexpr int currentCaptionGeometryVersion = 2;
    static QString folderExtension() { return QStringLiteral("kestrune"); }

    // The process-wide store over sessionsDirectory(), created on first use.
    static SessionManager& shared();
    // "<data folder>/Sessions", computed once per process and created with its parents.
    static QString sessionsDirectory();

    // A store over the given root (tests use their own); builds the list once.
    explicit SessionManager(const QString& sessionsDir, QObject* parent = nullptr);
    ~SessionManager() override;

    QString sessionsDir() const { return m_sessionsDir; }
    // The stored sessions, newest modification first.
    const QList<SessionInfo>& sessions() const { return m_sessions; }
    // The active session: the one last saved or loaded.
    const std::optional<QUuid>& currentSessionId() const { return m_currentSessionId; }
    void setCurrentSessionId(const std::optional<QUuid>& id);
    QUuid sessionLoadToken() const { return m_sessionLoadToken; }
    // The folder of a session: "<root>/<ID>.kestrune"; for an entry the list found in a folder of
    // another name (a folder renamed by hand, or a copy listed on its own), that folder.
    QString sessionFolder(const QUuid& id) const;

    // ---- save and load ----
    // Writes the whole state into the active session's folder (creating the session when none
    // is active and the state has content, or when a name is given). A name renames it. True
    // when every file was written; false when there was nothing to save or a write failed.
    bool save(AppState& appState, const std::optional<QString>& name = std::nullopt);
    // Replaces the state with a stored session and makes it the active one.
    void load(const QUuid& sessionId, AppState& appState);

    // Files of the session that could not be read at its last load in this process, with the
    // place a save moved each one to; empty for a session that loaded cleanly.
    QList<DamagedFile> damagedFiles(const QUuid& sessionId) const { return m_damaged.value(sessionId); }
    // The damaged files that no save has moved aside yet (paths relative to the session folder).
    QStringList unreadableFiles(const QUuid& sessionId) const;
    // The folder inside a session folder that keeps damaged files.
    static QString setAsideFolderName() { return QStringLiteral("unreadable"); }

    // ---- list, restore and autosave ----
    void loadSessionList();
    // Loads the newest readable session; marks the state loaded when there is none.
    void loadMostRecentSession(AppState& appState);
    void startAutosave(AppState& appState);
    // Saves the autosave's state at once (nothing before startAutosave).
    void autosaveNow();
    bool autosaveActive() const { return m_autosaveActive; }
    bool isAutosaveTimerScheduled() const;
    // Application activity: resigning stops the timer; becoming active restarts it and saves once.
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    // Shorter periods for tests.
    void setAutosaveIntervalMs(int ms) { m_autosaveIntervalMs = ms; }

    // ---- export, import and delete ----
    // Copies the session folder to destination, replacing what is there only once the copy is
    // complete. Throws SessionFileError.
    void exportSession(const QUuid& sessionId, const QString& destination);
    // Copies a session folder into the store under a new identity; returns the new id. Throws
    // SessionFileError (invalidSource, saying which file or key is missing, when the folder holds
    // no readable "session.json").
    QUuid importSession(const QString& source);
    // Removes the session folder; deleting the active session clears the state.
    void deleteSession(const QUuid& sessionId);
    // Gives a stored session another name (taken as it is: no trimming, empty allowed) and
    // changes nothing else: not its content, not its modification time, not which session is
    // active. False (logged) when its "session.json" cannot be read or written.
    bool renameSession(const QUuid& sessionId, const QString& name);

    // ---- background re-derivation of an outdated event ----
    bool isMigrationRunning() const { return m_migration != nullptr; }
    void setEventImportFunction(EventImportFunction function);

signals:
    void sessionsChanged();
    void currentSessionIdChanged();
    void damagedFilesChanged(const QUuid& sessionId);

private:
    struct MigrationTask;

    QString defaultFolder(const QUuid& id) const;
    bool stateHasContent(const AppState& state) const;
    void setAsideDamagedFiles(const QUuid& id, const QString& folder);
    void autosaveIfNeeded();
    void scheduleAutosaveTimer();
    void pauseAutosaveTimer();
    void resumeAutosaveTimer();
    void attachLifecycleObserversIfNeeded();
    void markUnreadable(const QUuid& id, const QString& relativePath, const QString& reason);

    void scheduleEventDirectMigrationIfNeeded(AppState& appState);
    void startMigration(AppState& appState);
    void finishMigration(const std::shared_ptr<MigrationTask>& task);
    void cancelMigration();

    QString m_sessionsDir;
    QList<SessionInfo> m_sessions;
    QHash<QUuid, QString> m_folderById;
    std::optional<QUuid> m_currentSessionId;
    QUuid m_sessionLoadToken = QUuid::createUuid();
    QHash<QUuid, QList<DamagedFile>> m_damaged;
    // Folders already reported as holding another folder's identity (logged once each).
    QSet<QString> m_reportedDuplicateFolders;
    // Order of saves and imports in this process: breaks ties between equal modification times.
    QHash<QUuid, quint64> m_writeSequence;
    quint64 m_writeCounter = 0;

    QTimer* m_autosaveTimer = nullptr;
    QPointer<AppState> m_autosaveAppState;
    bool m_autosaveActive = false;
    bool m_lifecycleObserversAttached = false;
    int m_autosaveIntervalMs = autosaveIntervalMs;

    std::shared_ptr<MigrationTask> m_migration;
    EventImportFunction m_importEvent;
};
