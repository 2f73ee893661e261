/*
 * Carries out the session sidebar's commands against AppState and SessionManager, both held by
 * reference. Commands that change the active session follow one order: commit the editor's current
 * clip, save the active session, then load or reset. This order makes in-progress edits land in
 * the session being left. Export and import errors are caught and returned as dialog text. The row
 * texts are static helpers over SessionInfo and timestamps.
 */
#include "sessions/SessionSidebarActions.h"

#include "editor/EditorState.h"
#include "model/AppState.h"
#include "sessions/SessionManager.h"

SessionSidebarActions::SessionSidebarActions(AppState& appState, SessionManager& sessions)
    : m_appState(appState)
    , m_sessions(sessions)
{
}

void SessionSidebarActions::commitEditor()
{
    if (auto* editor = m_appState.activeEditorAs<EditorState>())
        editor->commitCurrentClip();
}

// With no active session there is nothing to save, unlike save(), which may store the state's work
// as a new session.
void SessionSidebarActions::saveActiveSession()
{
    if (m_sessions.currentSessionId())
        m_sessions.save(m_appState);
}

void SessionSidebarActions::save()
{
    m_sessions.save(m_appState);
}

void SessionSidebarActions::createNewSession(bool keepScript)
{
    auto* editor = m_appState.activeEditorAs<EditorState>();
    if (editor)
        editor->commitCurrentClip();
    // With an active session this saves it; without one, work in the state becomes a session of
    // its own instead of being thrown away (an empty state saves nothing).
    m_sessions.save(m_appState);
    // The script, PDF and scene list are captured before reset(false) clears the state, so
    // keepScript can restore them into the fresh session.
    const QString scriptText = m_appState.scriptText();
    const OptionalUrl pdf = m_appState.loadedPDFURL();
    const QStringList scenes = m_appState.availableScenes();
    m_appState.reset(false);
    if (editor)
        editor->resetForSessionLoad();
    // Clearing the current id makes the next save create a new session named "New Session" instead
    // of overwriting the one just saved.
    m_sessions.setCurrentSessionId(std::nullopt);
    if (keepScript) {
        m_appState.setScriptText(scriptText);
        m_appState.setLoadedPDFURL(pdf);
        m_appState.setAvailableScenes(scenes);
    }
    m_sessions.save(m_appState, QStringLiteral("New Session"));
    m_appState.setCurrentPhase(WorkflowPhase::transcribe);
}

void SessionSidebarActions::loadSession(const QUuid& sessionId)
{
    commitEditor();
    saveActiveSession();
    m_sessions.load(sessionId, m_appState);
}

void SessionSidebarActions::rename(const std::optional<QUuid>& sessionId, const QString& name)
{
    if (!sessionId)
        return;
    // Only when the id matches the active session is the full state saved under the new name;
    // otherwise only the stored name changes.
    if (m_sessions.currentSessionId() == sessionId)
        m_sessions.save(m_appState, name);
    else
        m_sessions.renameSession(*sessionId, name);
}

void SessionSidebarActions::prepareExport(const QUuid& sessionId)
{
    if (m_sessions.currentSessionId() == sessionId)
        m_sessions.save(m_appState);
}

std::optional<QString> SessionSidebarActions::exportSession(const SessionInfo& session, const QString& destination)
{
    // SessionFileError supplies its own description, and any other std::exception supplies its
    // what() text read as UTF-8. Thrown values of other types are not caught here.
    try {
        m_sessions.exportSession(session.id, destination);
        return std::nullopt;
    } catch (const SessionManager::SessionFileError& error) {
        return QStringLiteral("Could not export \"%1\": %2").arg(session.name, error.description());
    } catch (const std::exception& error) {
        return QStringLiteral("Could not export \"%1\": %2").arg(session.name, QString::fromUtf8(error.what()));
    }
}

std::optional<QString> SessionSidebarActions::importSession(const QString& folder)
{
    QUuid imported;
    try {
        // The import runs first, and a failure returns before the editor or the active session is
        // touched. Only after success is the current work saved and the copy loaded.
        imported = m_sessions.importSession(folder);
    } catch (const SessionManager::SessionFileError& error) {
        return QStringLiteral("Could not import that folder: %1").arg(error.description());
    } catch (const std::exception& error) {
        return QStringLiteral("Could not import that folder: %1").arg(QString::fromUtf8(error.what()));
    }
    commitEditor();
    saveActiveSession();
    m_sessions.load(imported, m_appState);
    return std::nullopt;
}

void SessionSidebarActions::deleteSession(const QUuid& sessionId)
{
    m_sessions.deleteSession(sessionId);
}

std::optional<QString> SessionSidebarActions::keywordCountText(const SessionInfo& session)
{
    if (session.keywordCount < 1)
        return std::nullopt;
    return QStringLiteral("%1 KW").arg(session.keywordCount);
}

std::optional<QString> SessionSidebarActions::clipCountText(const SessionInfo& session)
{
    if (session.clipCount < 1)
        return std::nullopt;
    return QStringLiteral("%1 Clips").arg(session.clipCount);
}

QString SessionSidebarActions::relativeTimeText(const QDateTime& modified, const QDateTime& now)
{
    // A modified time in the future is clamped to 0 seconds, and each unit step truncates. For
    // example, 90000 s gives 1500 min, then 25 hr, then 1 day, so the text is "1 day ago". 691200
    // s is 8 days, which gives "1 wk. ago".
    const qint64 seconds = std::max<qint64>(0, modified.secsTo(now));
    if (seconds < 60)
        return QStringLiteral("%1 sec. ago").arg(seconds);
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return QStringLiteral("%1 min. ago").arg(minutes);
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QStringLiteral("%1 hr. ago").arg(hours);
    const qint64 days = hours / 24;
    if (days < 7)
        return days == 1 ? QStringLiteral("1 day ago") : QStringLiteral("%1 days ago").arg(days);
    const qint64 weeks = days / 7;
    return weeks == 1 ? QStringLiteral("1 wk. ago") : QStringLiteral("%1 wk. ago").arg(weeks);
}
