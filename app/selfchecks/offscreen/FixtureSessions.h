#pragma once
// Real sessions for the session-switch harnesses, written by the application's own session store
// into its root: each holds a minimal imported event of two synchronised clips ("<P>-1-1 Cam A",
// "<P>-2-1 Cam A", 10 s each), its script line or lines in scene "1", one caption and one stored
// keyword block (0-2 s, on line 1) per clip, in the keywords phase. Every value that differs
// between sessions derives from a three-letter prefix P, so a clip name tells its session.
//
// The writer remembers what it wrote; the clean-up deletes only those sessions. The harnesses
// refuse to write into a root that already holds a session (sessionsInRoot).
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

class AppState;
class SessionManager;

class FixtureSessions {
public:
    explicit FixtureSessions(SessionManager& sessions);

    // Saves a new session named `name` with `lineCount` script lines ("<P> line one." for one
    // line, else "<P> line <k>.") and returns its id; the store has no active session afterwards.
    // None when the save made no session active.
    std::optional<QUuid> write(const QString& name, const QString& prefix, int lineCount);
    const QList<QUuid>& written() const { return m_written; }
    // Reloads the list and deletes every session this writer wrote that is still stored.
    void deleteWritten();

    // The sessions in the store's root, readable or not: the listed ones and every other folder.
    static int sessionsInRoot(SessionManager& sessions);
    // The clip names of a fixture session, in clip order.
    static QStringList clipNames(const QString& prefix);
    // The session sidebar's switch: the active editor's clip committed, the active session
    // saved, the target loaded.
    static void switchTo(AppState& state, SessionManager& sessions, const QUuid& target);

private:
    SessionManager& m_sessions;
    QList<QUuid> m_written;
};
