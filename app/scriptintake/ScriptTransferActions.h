#pragma once
// The steps of the "Transfer Script" menu apart from its panels and alert: staged block-editor
// edits are applied first (a conflict stops the action with the editor's conflict message), the
// document is built, copied, pasted, written or read, the chosen scenes are imported, and the
// status line is written. Every failure comes back as the message the alert shows.
#include "model/AppState.h"
#include "sessions/ScriptTransfer.h"

#include <QString>
#include <optional>

class Pasteboard;
class ScriptEditingSession;
class SessionManager;

class ScriptTransferActions {
public:
    struct Outcome {
        std::optional<QString> error;                 // the alert's message
        std::optional<ScriptTransferDocument> document; // built (copy, export) or read (paste, import)
        bool ok() const { return !error; }
    };

    ScriptTransferActions(AppState& appState, ScriptEditingSession& session);

    static QString alertTitle() { return QStringLiteral("Script Transfer"); }
    // The current session's name in the session list, else "Untitled Session".
    static QString sourceSessionName(const SessionManager& sessions);
    // "<source name> Script.kestrunelines".
    static QString proposedExportName(const ScriptTransferDocument& document);

    // The menu's enabling: copy and export need script lines.
    bool canCopy() const;

    // Applies staged edits; false (with the conflict message in *error) when the apply found the
    // lines changed elsewhere.
    bool landStagedEdits(QString* error);
    // Staged edits applied, then the document of the state's lines.
    Outcome currentDocument(const QString& sourceName);

    Outcome copyScript(Pasteboard& pasteboard, const QString& sourceName);
    Outcome pasteScript(const Pasteboard& pasteboard);
    // The document to export (the save panel comes next), then its writing.
    Outcome prepareExport(const QString& sourceName) { return currentDocument(sourceName); }
    Outcome writeExport(const ScriptTransferDocument& document, const QString& path);
    // Staged edits applied before the open panel; then the chosen file read.
    bool prepareImport(QString* error) { return landStagedEdits(error); }
    Outcome readImport(const QString& path);
    // The sheet's Import: the chosen scenes applied (one undo step), the block editor begun anew.
    void importScenes(const ScriptTransferDocument& document, const QSet<QString>& scenes);

private:
    AppState& m_appState;
    ScriptEditingSession& m_session;
};
