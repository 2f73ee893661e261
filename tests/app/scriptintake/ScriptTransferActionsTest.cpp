// The transfer menu's steps: staged edits first (a conflict stops the action), copy, paste,
// export, import and the import of chosen scenes.
#include "scriptintake/ScriptTransferActions.h"

#include "ScriptIntakeTestSupport.h"
#include "core/Pasteboard.h"
#include "core/UndoManager.h"
#include "scripteditor/ScriptEditingSession.h"
#include "scripteditor/ScriptEditorPrompts.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace scriptIntakeTest;

namespace {

// Each fixture owns its own undo manager, state and editing session, so tests never share edits or
// undo history.
struct Fixture {
    UndoManager undo;
    AppState state;
    ScriptEditingSession session;
    ScriptTransferActions actions { state, session };
    // The random UUID in the name gives every fixture its own pasteboard, so one test's copy
    // cannot be seen by another.
    Pasteboard& board = Pasteboard::named(QStringLiteral("transfer-test-%1").arg(QUuid::createUuid().toString()));

    // The undo manager is attached before the keywords are set and numbered, and the session
    // begins last so that it starts from the final numbered lines.
    explicit Fixture(const QList<DialogueKeyword>& lines)
    {
        undo.setGroupsByEvent(false);
        state.setWindowUndoManager(&undo);
        state.setKeywords(lines);
        state.renumberAllKeywords();
        session.begin(state);
    }
};

}

// The copy first applies the staged edit to the state, as the dialogue check shows, then writes
// both lines and the session name to the board. The import replaces the target's scene "9" lines
// ("alt") with the copied ones and keeps scene "12". It leaves no staged edits, and a single undo
// brings back the target's lines from before the import.
TEST(ScriptTransferActionsTest, CopyCarriesStagedEditsAndPasteReadsThemBack)
{
    Fixture source({ line("ANNA", "eins", "9"), line("BEN", "zwei", "9") });
    // The edit is staged in the session's store only; the state still holds "eins" until an action
    // applies it.
    source.session.store().updateDialogue(source.state.keywords()[0].id, QStringLiteral("eins, bearbeitet"));
    const ScriptTransferActions::Outcome copied = source.actions.copyScript(source.board, QStringLiteral("Tag 1"));
    ASSERT_TRUE(copied.ok()) << copied.error->toStdString();
    EXPECT_EQ(source.state.statusMessage(), QStringLiteral("Copied 2 script lines \u2014 switch session, then Paste Script."));
    EXPECT_EQ(source.state.keywords()[0].dialogue, QStringLiteral("eins, bearbeitet"));

    Fixture target({ line("CARL", "alt", "9"), line("CARL", "bleibt", "12") });
    const ScriptTransferActions::Outcome pasted = target.actions.pasteScript(source.board);
    ASSERT_TRUE(pasted.ok());
    EXPECT_EQ(pasted.document->sourceSessionName, QStringLiteral("Tag 1"));
    // "9" selects by the third argument given to line(), so only matching lines are replaced.
    target.actions.importScenes(*pasted.document, { "9" });
    EXPECT_EQ(dialogues(target.state.keywords()), (QStringList { "eins, bearbeitet", "zwei", "bleibt" }));
    EXPECT_EQ(target.state.statusMessage(), QStringLiteral("Imported 2 script lines from \"Tag 1\""));
    EXPECT_FALSE(target.session.hasStagedEdits());
    target.undo.undo();
    EXPECT_EQ(dialogues(target.state.keywords()), (QStringList { "alt", "bleibt" }));
}

// Each failure comes back as Outcome::error text rather than as a result, so the caller can show
// it as it stands.
TEST(ScriptTransferActionsTest, FailuresComeBackAsTheAlertsMessage)
{
    Fixture empty({});
    EXPECT_FALSE(empty.actions.canCopy());
    EXPECT_EQ(empty.actions.copyScript(empty.board, "x").error,
              std::optional<QString>("There are no script lines to copy yet."));
    const ScriptTransferActions::Outcome nothing = empty.actions.pasteScript(empty.board);
    ASSERT_TRUE(nothing.error);
    EXPECT_TRUE(nothing.error->startsWith(QStringLiteral("There's no Kestrune Pro script on the clipboard.")));
    empty.board.setString(QStringLiteral("plain text"));
    // A board holding plain text gives exactly the same message as an empty one.
    EXPECT_EQ(empty.actions.pasteScript(empty.board).error, nothing.error);

    QTemporaryDir dir;
    // A path that does not exist gives the same message as a file in the wrong format.
    EXPECT_EQ(empty.actions.readImport(dir.filePath("missing.kestrunelines")).error,
              std::optional<QString>("That file isn't a Kestrune Pro script export."));

    // Staged edits that conflict with a change made elsewhere stop every action.
    Fixture f({ line("ANNA", "eins", "1") });
    const QUuid id = f.state.keywords()[0].id;
    // The session and the state now disagree on the same line: one value is staged in the editor
    // and another is set directly in the state.
    f.session.store().updateDialogue(id, QStringLiteral("im Editor"));
    f.state.updateKeyword(id, std::nullopt, QStringLiteral("anderswo"));
    const ScriptTransferActions::Outcome stopped = f.actions.copyScript(f.board, "x");
    EXPECT_EQ(stopped.error, std::optional<QString>(ScriptEditorPrompts::conflictMessage()));
    // The conflict stops the copy before anything is written to the board.
    EXPECT_FALSE(ScriptTransfer::pasteboardHasScript(f.board));
    QString error;
    EXPECT_FALSE(f.actions.prepareImport(&error));
    EXPECT_EQ(error, ScriptEditorPrompts::conflictMessage());
    // Neither action applied the staged value; the state keeps the change made elsewhere.
    EXPECT_EQ(f.state.keywords()[0].dialogue, QStringLiteral("anderswo"));
}

TEST(ScriptTransferActionsTest, ExportWritesTheFileAndImportReadsIt)
{
    Fixture f({ line("ANNA", "eins", "3") });
    const ScriptTransferActions::Outcome prepared = f.actions.prepareExport(QStringLiteral("Untitled Session"));
    ASSERT_TRUE(prepared.ok());
    // The proposed name is the session name followed by " Script" and the export extension.
    EXPECT_EQ(ScriptTransferActions::proposedExportName(*prepared.document),
              QStringLiteral("Untitled Session Script.kestrunelines"));
    QTemporaryDir dir;
    const QString path = dir.filePath(ScriptTransferActions::proposedExportName(*prepared.document));
    ASSERT_TRUE(f.actions.writeExport(*prepared.document, path).ok());
    EXPECT_EQ(f.state.statusMessage(), QStringLiteral("Exported 1 script lines"));
    const ScriptTransferActions::Outcome read = f.actions.readImport(path);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.document->lines.size(), 1);
    // A path below a regular file cannot be created, so the write reports an error instead of
    // succeeding.
    EXPECT_TRUE(f.actions.writeExport(*prepared.document, path + QStringLiteral("/inside-a-file")).error);
}
