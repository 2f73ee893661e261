/*
 * Runs the script copy, paste, export and import actions on the shared AppState and editing
 * session, which are held by reference and must outlive this object. Every action that reads or
 * replaces lines first applies the session's staged edits, so a built document includes them; a
 * conflict returns its message before any transfer call. Transfer work runs inside attempt(),
 * which turns thrown transfer, file and standard exceptions into Outcome's error text. Successful
 * copy and export set the status line. Import is two-staged: readImport yields a document, and
 * importScenes applies the chosen scenes and restarts the editing session.
 */
#include "scriptintake/ScriptTransferActions.h"

#include "core/Pasteboard.h"
#include "scripteditor/ScriptEditingSession.h"
#include "scripteditor/ScriptEditorPrompts.h"
#include "sessions/SessionManager.h"

namespace {

// The specific transfer and file errors are caught before std::exception, so their description is
// used instead of what(). Exceptions of other types propagate to the caller.
template <typename Work>
ScriptTransferActions::Outcome attempt(Work&& work)
{
    ScriptTransferActions::Outcome outcome;
    try {
        outcome.document = work();
    } catch (const ScriptTransfer::TransferError& error) {
        outcome.error = error.description();
    } catch (const ScriptTransfer::FileError& error) {
        outcome.error = error.description();
    } catch (const std::exception& error) {
        outcome.error = QString::fromUtf8(error.what());
    }
    return outcome;
}

}

ScriptTransferActions::ScriptTransferActions(AppState& appState, ScriptEditingSession& session)
    : m_appState(appState)
    , m_session(session)
{
}

QString ScriptTransferActions::sourceSessionName(const SessionManager& sessions)
{
    // The name of the list entry matching the current id. No current session, or an id absent from
    // the list, falls back to "Untitled Session".
    if (const std::optional<QUuid> current = sessions.currentSessionId()) {
        for (const SessionInfo& info : sessions.sessions()) {
            if (info.id == *current)
                return info.name;
        }
    }
    return QStringLiteral("Untitled Session");
}

QString ScriptTransferActions::proposedExportName(const ScriptTransferDocument& document)
{
    return document.sourceSessionName + QStringLiteral(" Script.") + ScriptTransfer::fileExtension();
}

bool ScriptTransferActions::canCopy() const
{
    return !m_appState.keywordOrder().isEmpty();
}

bool ScriptTransferActions::landStagedEdits(QString* error)
{
    // With nothing staged, this succeeds without calling apply. The error pointer may be null when
    // the caller only needs the result.
    if (!m_session.hasStagedEdits())
        return true;
    if (m_session.apply().isConflict()) {
        if (error)
            *error = ScriptEditorPrompts::conflictMessage();
        return false;
    }
    return true;
}

ScriptTransferActions::Outcome ScriptTransferActions::currentDocument(const QString& sourceName)
{
    QString conflict;
    if (!landStagedEdits(&conflict))
        return Outcome{ conflict, std::nullopt };
    return attempt([&]() { return ScriptTransfer::document(m_appState, sourceName); });
}

ScriptTransferActions::Outcome ScriptTransferActions::copyScript(Pasteboard& pasteboard, const QString& sourceName)
{
    Outcome outcome = currentDocument(sourceName);
    if (!outcome.ok())
        return outcome;
    // The pasteboard step gets its own attempt, so a copy failure becomes the returned error while
    // a success hands back the outcome that holds the built document.
    const Outcome copied = attempt([&]() {
        ScriptTransfer::copy(*outcome.document, pasteboard);
        return *outcome.document;
    });
    if (!copied.ok())
        return copied;
    m_appState.setStatusMessage(QStringLiteral("Copied %1 script lines \u2014 switch session, then Paste Script.")
                                    .arg(outcome.document->lines.size()));
    return outcome;
}

ScriptTransferActions::Outcome ScriptTransferActions::pasteScript(const Pasteboard& pasteboard)
{
    QString conflict;
    if (!landStagedEdits(&conflict))
        return Outcome{ conflict, std::nullopt };
    // Only reads the document from the pasteboard. Nothing reaches the state until importScenes
    // applies the chosen scenes.
    return attempt([&]() { return ScriptTransfer::paste(pasteboard); });
}

ScriptTransferActions::Outcome ScriptTransferActions::writeExport(const ScriptTransferDocument& document,
                                                                  const QString& path)
{
    // No staged-edit step here: the document already came from prepareExport, which applied them.
    const Outcome outcome = attempt([&]() {
        ScriptTransfer::write(document, path);
        return document;
    });
    if (outcome.ok())
        m_appState.setStatusMessage(QStringLiteral("Exported %1 script lines").arg(document.lines.size()));
    return outcome;
}

ScriptTransferActions::Outcome ScriptTransferActions::readImport(const QString& path)
{
    return attempt([&]() { return ScriptTransfer::read(path); });
}

void ScriptTransferActions::importScenes(const ScriptTransferDocument& document, const QSet<QString>& scenes)
{
    // An empty choice skips the apply, but the editing session is still begun anew from the
    // current state.
    if (!scenes.isEmpty())
        ScriptTransfer::apply(document, scenes, m_appState);
    m_session.begin(m_appState);
}
