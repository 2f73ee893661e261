// The session-switch harnesses write real sessions into the sessions root of the home they were
// started in: a root that already holds a session, readable or not, is refused with status 1,
// and nothing in it changes. The fixture writer's sessions load back as the harnesses expect.
#include "../../../ProgramRun.h"
#include "../../../ScopedEnv.h"
#include "core/AppPaths.h"
#include "model/AppState.h"
#include "model/WorkflowPhase.h"
#include "selfchecks/offscreen/FixtureSessions.h"
#include "sessions/SessionManager.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every file under the folder: relative path -> bytes.
QMap<QString, QByteArray> contents(const QString& folder)
{
    // Collects every file under the folder, hidden ones and those in subfolders included, keyed by
    // path relative to the folder, so two snapshots of the same root compare equal only if no file
    // was added, removed or rewritten. A file that cannot be opened is left out of the snapshot.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            files.insert(QDir(folder).relativeFilePath(path), file.readAll());
    }
    return files;
}

QString sessionsRootOf(const QString& home)
{
    // KESTRUNE_HOME names the given home only while `env` lives, so AppPaths::sessionsFolder
    // resolves to a root under the temporary home rather than the user's own.
    const ScopedEnv env("KESTRUNE_HOME", home.toUtf8());
    return AppPaths::sessionsFolder();
}

// Seeds a session through a real SessionManager, so the root holds one the manager can load back.
// A failed ASSERT here only leaves this helper; the caller's non-empty check catches a seed that
// wrote nothing.
void seedReadable(const QString& root)
{
    SessionManager sessions(root);
    AppState state;
    ASSERT_TRUE(sessions.save(state, QStringLiteral("My real work")));
}

void seedUnreadable(const QString& root)
{
    // A `.kestrune` folder holding a session.json that is not valid JSON, so the harness must
    // count a session it cannot read.
    const QString folder = root + QStringLiteral("/half-copied.kestrune");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The file is closed when `file` leaves scope at the end of the helper, so the bytes are on
    // disk before the caller takes its snapshot.
    QFile file(folder + QStringLiteral("/session.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
}

}

TEST(SessionHarnessRefusal, ASeededRootIsRefusedWithStatusOneAndLeftUntouched)
{
    const struct {
        const char* seeding;
        void (*seed)(const QString&);
    } seedings[] = {{"readable session", seedReadable}, {"unreadable session", seedUnreadable}};
    // Each harness prints its own refusal wording. The root path is appended to it in the check
    // below, so the message must end exactly with the root.
    const struct {
        const char* flag;
        const char* refusal;
    } harnesses[] = {
        {"--run-session-switch-test", "[SwitchHarness] FAIL: refusing to run — 1 pre-existing session(s) in "},
        {"--run-adversarial-review-test", "  FAIL — 2 refusing to run — 1 pre-existing sessions in "},
    };
    // Two seedings times two harnesses give four runs, each with a fresh temporary home so that no
    // run's leftovers seed the next.
    for (const auto& seeding : seedings) {
        for (const auto& harness : harnesses) {
            SCOPED_TRACE(std::string(harness.flag) + " / " + seeding.seeding);
            QTemporaryDir home;
            const QString root = sessionsRootOf(home.path());
            // The root exists before seeding, so both seeders start from the same state.
            ASSERT_TRUE(QDir().mkpath(root));
            seeding.seed(root);
            const QMap<QString, QByteArray> before = contents(root);
            // Without this, an empty snapshot would make the unchanged check below pass trivially.
            ASSERT_FALSE(before.isEmpty());

            // The folder the harness would render into. A listing of a folder that does not exist
            // is empty, so the PNG check holds whether or not the harness created it.
            const QString out = home.filePath(QStringLiteral("renders"));
            const ProgramRun run = runProgramIn(home.path(), {QString::fromLatin1(harness.flag), out});
            EXPECT_EQ(run.status, 1) << run.output.toStdString();
            EXPECT_TRUE(run.output.contains(QString::fromUtf8(harness.refusal) + root)) << run.output.toStdString();
            // The refusal must name the variable to set, not just report the failure.
            EXPECT_TRUE(run.output.contains(QStringLiteral("KESTRUNE_HOME"))) << run.output.toStdString();
            EXPECT_EQ(contents(root), before);
            EXPECT_TRUE(QDir(out).entryList({QStringLiteral("*.png")}).isEmpty());
        }
    }
}

TEST(FixtureSessionsTest, SessionsLoadBackWithTheirOwnClipsLinesAndBlocksAndNothingActive)
{
    QTemporaryDir dir;
    SessionManager sessions(dir.filePath(QStringLiteral("Sessions")));
    FixtureSessions fixtures(sessions);
    // The last argument is how many dialogue lines the session gets; each call returns the new
    // session's id, or nothing if the write failed.
    const std::optional<QUuid> a = fixtures.write(QStringLiteral("Adv A"), QStringLiteral("AAA"), 3);
    const std::optional<QUuid> b = fixtures.write(QStringLiteral("Harness B"), QStringLiteral("BBB"), 1);
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    // Writing sessions leaves the manager with no current session.
    EXPECT_FALSE(sessions.currentSessionId());
    EXPECT_EQ(FixtureSessions::sessionsInRoot(sessions), 2);

    // The expected lines differ in wording: the three-line session numbers them "1.", "2.", "3.",
    // while the one-line session spells "one.".
    const struct {
        QUuid id;
        QString prefix;
        QStringList dialogue;
    } expected[] = {
        {*a, QStringLiteral("AAA"), {QStringLiteral("AAA line 1."), QStringLiteral("AAA line 2."), QStringLiteral("AAA line 3.")}},
        {*b, QStringLiteral("BBB"), {QStringLiteral("BBB line one.")}},
    };
    for (const auto& session : expected) {
        SCOPED_TRACE(session.prefix.toStdString());
        AppState state;
        // The load's outcome is judged by sessionLoaded below rather than by a return value.
        sessions.load(session.id, state);
        EXPECT_TRUE(state.sessionLoaded());
        EXPECT_EQ(state.currentPhase(), WorkflowPhase::keywords);
        EXPECT_TRUE(state.isEventDirectMode());
        ASSERT_TRUE(state.eventDirectResult());
        QStringList clips;
        for (const EventClipInfo& clip : state.eventDirectResult()->clips)
            clips.append(clip.clipName);
        EXPECT_EQ(clips, FixtureSessions::clipNames(session.prefix));
        QStringList dialogue;
        for (const DialogueKeyword& line : state.keywords())
            dialogue.append(line.dialogue);
        EXPECT_EQ(dialogue, session.dialogue);
        // Every stored block lies at 0-2 s on the session's own first line.
        EXPECT_EQ(state.timelineEdits().keys(), clips);
        for (const ClipTimelineEdits& edits : state.timelineEdits()) {
            ASSERT_EQ(edits.keywords.size(), 1);
            // Each clip has exactly one block, and it is tied to the first dialogue line of its
            // own session.
            EXPECT_EQ(edits.keywords[0].keywordId, state.keywords().first().id);
            EXPECT_EQ(edits.keywords[0].startSeconds, 0);
            EXPECT_EQ(edits.keywords[0].endSeconds, 2);
        }
        // The first clip's first caption reads "<prefix> line one." for both sessions, even for
        // the three-line session whose first dialogue line ends in "1.".
        EXPECT_EQ(state.eventDirectCaptions().value(clips.first()).value(0).text, session.prefix + QStringLiteral(" line one."));
    }

    // The clean-up deletes what the writer wrote and nothing else.
    AppState other;
    // With no current session set, this save goes to a session of its own. The final count of one
    // depends on that.
    sessions.setCurrentSessionId(std::nullopt);
    ASSERT_TRUE(sessions.save(other, QStringLiteral("Someone else's")));
    fixtures.deleteWritten();
    // The list is reloaded from disk so the count reflects what deleteWritten actually removed.
    sessions.loadSessionList();
    ASSERT_EQ(sessions.sessions().size(), 1);
    EXPECT_EQ(sessions.sessions().first().name, QStringLiteral("Someone else's"));
}
