// The session sidebar's flows on a store of its own: save, new session (blank or keeping the
// script), open, rename, export, import, delete, and the texts of a row.
#include "sessions/SessionSidebarActions.h"

#include "model/AppState.h"
#include "sessions/SessionManager.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test builds its own Fixture, so every test starts with an empty store in a fresh temporary
// folder, and that folder is deleted with the fixture. The member order matters because C++
// constructs members in declaration order: dir must exist before store takes a path in it, and app
// and store must exist before actions takes them.
struct Fixture {
    QTemporaryDir dir;
    SessionManager store { dir.filePath("Sessions") };
    AppState app;
    SessionSidebarActions actions { app, store };

    // Searches store.sessions() one by one for the id and returns std::nullopt when no session has
    // it. The tests dereference the result without checking, so they only call it for ids they
    // know were saved.
    std::optional<SessionInfo> info(const QUuid& id) const
    {
        for (const SessionInfo& s : store.sessions()) {
            if (s.id == id)
                return s;
        }
        return std::nullopt;
    }
    // Each call stores one keyword for the character ANNA. The tests count these calls to predict
    // a saved session's keywordCount: one call gives 1, and two calls give 2.
    void addLine(const QString& dialogue)
    {
        DialogueKeyword line;
        line.character = QStringLiteral("ANNA");
        line.dialogue = dialogue;
        app.storeKeyword(line);
    }
};

}   // namespace

TEST(SessionSidebarActionsTest, SaveCreatesASessionOnlyForWork)
{
    Fixture f;
    // On an untouched state, save does nothing to the store and leaves no session current.
    f.actions.save();
    EXPECT_TRUE(f.store.sessions().isEmpty());
    EXPECT_FALSE(f.store.currentSessionId());
    f.app.setScriptText(QStringLiteral("INT. ROOM"));
    // Once there is script text, a single save makes one session and makes it the current one.
    f.actions.save();
    ASSERT_EQ(f.store.sessions().size(), 1);
    EXPECT_EQ(f.store.currentSessionId(), f.store.sessions().first().id);
}

TEST(SessionSidebarActionsTest, NewSessionKeepsTheScriptOrNotAndSavesThePreviousWorkFirst)
{
    // The loop runs once blank (false) and once keeping the script (true). A fresh Fixture in each
    // pass means the two runs share no state.
    for (const bool keep : { false, true }) {
        SCOPED_TRACE(keep);
        Fixture f;
        f.app.setScriptText(QStringLiteral("INT. ROOM"));
        f.app.setLoadedPDFURL(QUrl::fromLocalFile(QStringLiteral("/tmp/script.pdf")));
        f.app.setAvailableScenes({ QStringLiteral("1"), QStringLiteral("2") });
        f.addLine(QStringLiteral("Hello"));
        f.app.setCurrentPhase(WorkflowPhase::keywords);

        // No session is active: the work is saved as a session of its own, not thrown away.
        f.actions.createNewSession(keep);
        // Two sessions: the earlier unsaved work kept as its own session, and the new one.
        ASSERT_EQ(f.store.sessions().size(), 2);
        const QUuid created = *f.store.currentSessionId();
        EXPECT_EQ(f.info(created)->name, QStringLiteral("New Session"));
        // The order of sessions() is not assumed, so the previous session is whichever of the two
        // is not the new one.
        const SessionInfo previous = f.store.sessions().at(0).id == created ? f.store.sessions().at(1) : f.store.sessions().at(0);
        EXPECT_EQ(previous.keywordCount, 1);

        // Keeping the script keeps its text, scenes and PDF. Either way, the keywords are cleared
        // and the phase goes back to transcribe.
        EXPECT_EQ(f.app.scriptText(), keep ? QStringLiteral("INT. ROOM") : QString());
        EXPECT_EQ(f.app.availableScenes().size(), keep ? 2 : 0);
        EXPECT_EQ(f.app.loadedPDFURL().has_value(), keep);
        EXPECT_TRUE(f.app.keywordOrder().isEmpty());
        EXPECT_EQ(f.app.currentPhase(), WorkflowPhase::transcribe);

        // With a session active, its edits are saved into it before the next new session.
        f.addLine(QStringLiteral("Later"));
        f.actions.createNewSession(false);
        // The new session holds only "Later", because the keywords were cleared when it was
        // created. A count of 1 shows that this line was saved into it before the third session
        // was made.
        EXPECT_EQ(f.info(created)->keywordCount, 1);
        EXPECT_EQ(f.store.sessions().size(), 3);
    }
}

TEST(SessionSidebarActionsTest, OpenSavesTheActiveSessionThenLoads)
{
    Fixture f;
    f.addLine(QStringLiteral("One"));
    f.store.save(f.app, QStringLiteral("First"));
    const QUuid first = *f.store.currentSessionId();
    // First is already current, so this saves it and then makes second the current session.
    f.actions.createNewSession(false);
    const QUuid second = *f.store.currentSessionId();
    f.addLine(QStringLiteral("Two"));
    f.addLine(QStringLiteral("Three"));

    f.actions.loadSession(first);
    EXPECT_EQ(f.store.currentSessionId(), first);
    EXPECT_EQ(f.app.keywordOrder().size(), 1);
    EXPECT_EQ(f.info(second)->keywordCount, 2);   // saved before the switch

    // Clicking the active row saves it and loads it again.
    f.addLine(QStringLiteral("Four"));
    // Reloading the current row saves One and Four first, so the reload brings back 2 keywords
    // rather than the 1 that was stored earlier.
    f.actions.loadSession(first);
    EXPECT_EQ(f.app.keywordOrder().size(), 2);
}

TEST(SessionSidebarActionsTest, RenameTheActiveSessionOrOnlyTheNameOfAnother)
{
    Fixture f;
    f.addLine(QStringLiteral("One"));
    f.store.save(f.app, QStringLiteral("First"));
    const QUuid first = *f.store.currentSessionId();
    f.actions.createNewSession(false);
    const QUuid second = *f.store.currentSessionId();
    // This timestamp is kept to show that renaming a session that is not current changes only its
    // name.
    const QDateTime firstModified = f.info(first)->modified;

    // A call with no id; none of the checks below expect it to have changed anything.
    f.actions.rename(std::nullopt, QStringLiteral("ignored"));
    f.actions.rename(first, QStringLiteral("  Renamed "));   // not trimmed
    EXPECT_EQ(f.info(first)->name, QStringLiteral("  Renamed "));
    EXPECT_EQ(f.info(first)->modified, firstModified);
    EXPECT_EQ(f.info(first)->keywordCount, 1);
    // The renamed session is not loaded: the current session stays second and the app does not
    // pick up first's keyword.
    EXPECT_EQ(f.store.currentSessionId(), second);          // not loaded
    EXPECT_TRUE(f.app.keywordOrder().isEmpty());

    // Renaming the current session goes through a save, and an empty name is accepted as given.
    f.actions.rename(second, QString());                    // the active one: saved under an empty name
    EXPECT_EQ(f.info(second)->name, QString());
    EXPECT_EQ(f.store.currentSessionId(), second);

    // Renaming while no session is active changes only that session's name.
    f.store.setCurrentSessionId(std::nullopt);
    f.actions.rename(second, QStringLiteral("Second"));
    EXPECT_EQ(f.info(second)->name, QStringLiteral("Second"));
    EXPECT_FALSE(f.store.currentSessionId());
    EXPECT_FALSE(f.store.renameSession(QUuid::createUuid(), QStringLiteral("x")));
}

TEST(SessionSidebarActionsTest, ExportImportAndDelete)
{
    Fixture f;
    f.addLine(QStringLiteral("One"));
    f.store.save(f.app, QStringLiteral("First"));
    const QUuid first = *f.store.currentSessionId();
    f.addLine(QStringLiteral("Two"));

    // Exporting the active session saves it first.
    f.actions.prepareExport(first);
    EXPECT_EQ(f.info(first)->keywordCount, 2);
    const QString copy = f.dir.filePath("First.kestrune");
    // std::nullopt means the export worked. On failure the call returns an error text instead.
    EXPECT_EQ(f.actions.exportSession(*f.info(first), copy), std::nullopt);
    // A session the store never saved, so exporting it fails with a message that names it.
    SessionInfo ghost;
    ghost.id = QUuid::createUuid();
    ghost.name = QStringLiteral("Ghost");
    const auto missing = f.actions.exportSession(ghost, f.dir.filePath("ghost.kestrune"));
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->startsWith(QStringLiteral("Could not export \"Ghost\": "))) << missing->toStdString();

    // A refused folder changes nothing.
    const QString empty = f.dir.filePath("empty");
    QDir().mkpath(empty);
    // A folder with nothing in it is refused. The returned text explains why, and the current
    // session stays first.
    const auto refused = f.actions.importSession(empty);
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->startsWith(QStringLiteral("Could not import that folder: ")));
    EXPECT_EQ(f.store.currentSessionId(), first);

    // A good import becomes the active session, after the active one was saved.
    f.addLine(QStringLiteral("Three"));
    // The current session is saved with "Three" (3 keywords) before the copy is loaded. The copy
    // still holds the 2 keywords it had when it was exported.
    EXPECT_EQ(f.actions.importSession(copy), std::nullopt);
    EXPECT_NE(f.store.currentSessionId(), first);
    // Two sessions: first and the imported copy, which has an id of its own.
    EXPECT_EQ(f.store.sessions().size(), 2);
    EXPECT_EQ(f.info(first)->keywordCount, 3);
    EXPECT_EQ(f.app.keywordOrder().size(), 2);

    // Deleting another session leaves the active one; deleting the active one leaves none.
    const QUuid imported = *f.store.currentSessionId();
    // Deleting a session that is not current keeps both the current id and the loaded keywords.
    f.actions.deleteSession(first);
    EXPECT_EQ(f.store.currentSessionId(), imported);
    EXPECT_EQ(f.app.keywordOrder().size(), 2);
    f.actions.deleteSession(imported);
    EXPECT_FALSE(f.store.currentSessionId());
    EXPECT_TRUE(f.store.sessions().isEmpty());
}

TEST(SessionSidebarActionsTest, RowTexts)
{
    SessionInfo none;
    // A default SessionInfo gets no count texts.
    EXPECT_EQ(SessionSidebarActions::keywordCountText(none), std::nullopt);
    EXPECT_EQ(SessionSidebarActions::clipCountText(none), std::nullopt);
    SessionInfo one;
    one.keywordCount = 12;
    one.clipCount = 1;
    EXPECT_EQ(SessionSidebarActions::keywordCountText(one), QStringLiteral("12 KW"));
    // The clip text has no singular form: a count of 1 still reads "Clips".
    EXPECT_EQ(SessionSidebarActions::clipCountText(one), QStringLiteral("1 Clips"));
    // A fixed UTC reference time makes the expected texts independent of the real clock.
    const QDateTime now(QDate(2025, 3, 2), QTime(12, 0), Qt::UTC);
    const struct {
        qint64 secondsAgo;
        const char* text;
    } rows[] = { { 5, "5 sec. ago" }, { 180, "3 min. ago" }, { 7200, "2 hr. ago" }, { 86400, "1 day ago" },
                 { 3 * 86400, "3 days ago" }, { 15 * 86400, "2 wk. ago" }, { -30, "0 sec. ago" } };
    for (const auto& row : rows)
        EXPECT_EQ(SessionSidebarActions::relativeTimeText(now.addSecs(-row.secondsAgo), now), QString::fromUtf8(row.text));
}
