// Files handed to the program: routing by extension, files that arrive before the window, the
// hand-off from a second start (in process and between two running programs).
#include "app/views/window/WindowTestSupport.h"

#include "LogCapture.h"
#include "ProgramRun.h"
#include "views/window/AppDelegate.h"
#include "KestruneProApp.h"
#include "views/window/InstanceChannel.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace windowtest;

namespace {
// Creates a placeholder in the temporary folder and returns its full path. A name ending in
// .fcpxmld (any letter case) is made as a directory, as an event bundle is opened by path; every
// other name becomes a one-byte file.
QString touch(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    if (name.endsWith(QLatin1String(".fcpxmld"), Qt::CaseInsensitive)) {
        QDir().mkpath(path);
    } else {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("x");
    }
    return path;
}
}

// The delegate starts with no app state, so files opened before setAppState are queued in
// pendingFiles; each test gets its own empty temporary folder.
class HandInTest : public WindowTest {
protected:
    AppDelegate delegate;
    QTemporaryDir files;
};

TEST_F(HandInTest, RoutesByLowerCasedExtension)
{
    // The extraction stub always throws, so each video opened before it is replaced ends in a
    // failed extraction reported through audioExtractionFinished.
    delegate.setAudioExtraction([](const QString&) -> QString { throw std::runtime_error("no audio track"); });
    // The state is attached first, so openFiles applies each file at once instead of queuing it.
    delegate.setAppState(state.get());
    // Keyword-phase work is seeded here so the steps below can show which kinds of file keep the
    // per-audio results and which clear them.
    state->setCurrentPhase(WorkflowPhase::keywords);
    const DialogueKeyword spoken = line("ANNA", "Hi.");
    state->storeKeyword(spoken);
    state->setCaptions({ caption("Hi.", 0, 10) });
    state->setMatchResults({ result(spoken, MatchStatus::exactMatch) });
    state->setGeneratedKeywordsXML("<x/>");

    // An event (file or bundle, any letter case) keeps the per-audio results.
    const QString bundle = touch(files, "Day 1.FCPXMLD");
    // The upper-case .FCPXMLD bundle is taken as an event: the phase goes back to transcribe,
    // while captions and match results stay.
    delegate.openFiles({ bundle });
    EXPECT_EQ(state->eventXMLURL(), QUrl::fromLocalFile(bundle));
    EXPECT_EQ(state->currentPhase(), WorkflowPhase::transcribe);
    EXPECT_EQ(state->statusMessage(), "FCPXML loaded: Day 1.FCPXMLD");
    EXPECT_EQ(state->captions().size(), 1);
    EXPECT_EQ(state->matchResults().size(), 1);

    // Unhandled types are reported and skipped; the rest of the list goes on.
    const QString avi = touch(files, "take.avi");
    const QString first = touch(files, "first.WAV");
    const QString second = touch(files, "second.m4a");
    state->setCurrentPhase(WorkflowPhase::matchCaptions);
    // The .avi and .txt entries are rejected, and then first.WAV and second.m4a load in that
    // order. The later audio replaces the earlier one, so the audio URL ends on second.m4a.
    // Loading audio clears captions, results and the generated XML, and it moves the phase from
    // matchCaptions back to transcribe.
    delegate.openFiles({ avi, touch(files, "notes.txt"), first, second });
    EXPECT_EQ(state->audioFileURL(), QUrl::fromLocalFile(second));
    EXPECT_FALSE(state->videoFileURL());
    EXPECT_TRUE(state->captions().isEmpty());
    EXPECT_TRUE(state->matchResults().isEmpty());
    EXPECT_TRUE(state->generatedKeywordsXML().isEmpty());
    EXPECT_EQ(state->currentPhase(), WorkflowPhase::transcribe);
    EXPECT_EQ(state->statusMessage(), "Audio file loaded: second.m4a");

    // A video (extension in capitals) sets both URLs; a failed extraction changes nothing more.
    const QString video = touch(files, "take.MOV");
    // The spy exists before openFiles, so an extraction that finishes quickly is still recorded.
    QSignalSpy finished(&delegate, &AppDelegate::audioExtractionFinished);
    // .MOV is taken as video: both URLs point at the movie until an extraction replaces the audio.
    delegate.openFiles({ video });
    EXPECT_EQ(state->videoFileURL(), QUrl::fromLocalFile(video));
    EXPECT_EQ(state->audioFileURL(), QUrl::fromLocalFile(video));
    EXPECT_EQ(state->statusMessage(), "Audio file loaded: take.MOV");
    ASSERT_TRUE(finished.wait(5000));
    // The first argument of the first emission is the success flag. It is false because the stub
    // threw, and the audio URL still points at the movie.
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_EQ(state->audioFileURL(), QUrl::fromLocalFile(video));

    // A successful extraction replaces the audio and the status later.
    delegate.setAudioExtraction([&](const QString&) { return files.filePath("take.m4a"); });
    delegate.openFiles({ video });
    // The spy already holds the earlier emission; wait() returns only on a new one.
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(state->audioFileURL(), QUrl::fromLocalFile(files.filePath("take.m4a")));
    EXPECT_EQ(state->statusMessage(), "Audio extracted from video: take.m4a");

    // A missing file is reported and changes nothing.
    delegate.openFiles({ files.filePath("gone.wav") });
    EXPECT_EQ(state->statusMessage(), "File not found: gone.wav");
}

TEST_F(HandInTest, FilesBeforeTheWindowWaitInOrder)
{
    const QString event = touch(files, "event.fcpxml");
    const QString audio = touch(files, "sound.wav");
    // With no state attached, both paths wait in arrival order, and nothing reaches the state.
    delegate.openFiles({ event, audio });
    EXPECT_EQ(delegate.pendingFiles(), (QStringList { event, audio }));
    EXPECT_FALSE(state->eventXMLURL());
    // Attaching the state drains the queue in order, event first and then audio, so the status
    // message is the audio's.
    delegate.setAppState(state.get());
    EXPECT_TRUE(delegate.pendingFiles().isEmpty());
    EXPECT_EQ(state->eventXMLURL(), QUrl::fromLocalFile(event));
    EXPECT_EQ(state->audioFileURL(), QUrl::fromLocalFile(audio));
    EXPECT_EQ(state->statusMessage(), "Audio file loaded: sound.wav");

    // An event saves at once once the autosave knows the state; not before: this state is
    // unknown to the program's session manager, so nothing is saved (compared with what the
    // manager held before, whatever earlier tests of the process left there).
    const QList<SessionInfo> before = SessionManager::shared().sessions();
    delegate.openFiles({ event });
    EXPECT_EQ(SessionManager::shared().sessions(), before);
}

TEST_F(HandInTest, SecondStartHandsItsFilesOverTheChannel)
{
    InstanceChannel channel;
    // This is the only listener in the process, so listen has to succeed.
    ASSERT_TRUE(channel.listen());
    EXPECT_TRUE(QFileInfo(InstanceChannel::socketPath()).isWritable());
    // The socket's folder must have no read or write bits for group or others.
    EXPECT_EQ(QFileInfo(QFileInfo(InstanceChannel::socketPath()).absolutePath()).permissions()
                  & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    QSignalSpy received(&channel, &InstanceChannel::filesReceived);
    // The relative path is expected to arrive made absolute against the current directory, and the
    // absolute path to arrive unchanged.
    EXPECT_TRUE(InstanceChannel::handToRunningInstance({ "relative.wav", "/abs/event.fcpxml" }));
    ASSERT_TRUE(received.wait(5000));
    const QStringList paths = received.first().first().toStringList();
    EXPECT_EQ(paths, (QStringList { QFileInfo("relative.wav").absoluteFilePath(), "/abs/event.fcpxml" }));

    // Garbage is ignored; a second listener refuses while the first runs.
    QLocalSocket socket;
    socket.connectToServer(InstanceChannel::socketPath());
    ASSERT_TRUE(socket.waitForConnected(2000));
    EXPECT_TRUE(InstanceChannel::peerIsSameUser(socket));
    socket.write("not json");
    socket.flush();
    socket.disconnectFromServer();
    // The predicate is always false, so this only runs the event loop for 200 ms, giving the
    // server time to read and drop the bytes.
    processEventsUntil([&]() { return false; }, 200);
    EXPECT_EQ(received.size(), 1);
    // A second listener on the same path must refuse while the first is still listening.
    InstanceChannel second;
    EXPECT_FALSE(second.listen());
}

TEST_F(HandInTest, TwoProgramsOneWindow)
{
    QTemporaryDir home;
    const QString first = touch(files, "first.fcpxml");
    const QString second = touch(files, "second.fcpxml");
    QProcess running;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both programs get the same temporary home, so the second start finds the first one's
    // channel; the offscreen platform needs no display.
    environment.insert(QStringLiteral("KESTRUNE_HOME"), home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    running.setProcessEnvironment(environment);
    // Merged channels put stdout and stderr in one stream, so each log line lands in output.
    running.setProcessChannelMode(QProcess::MergedChannels);
    running.start(QStringLiteral(KESTRUNE_BINARY), { first });
    ASSERT_TRUE(running.waitForStarted(10000));
    QString output;
    // Output builds up across calls, so text seen by an earlier wait still counts. Returns whether
    // the text appeared within 20 seconds.
    const auto waitFor = [&](const QString& text) {
        processEventsUntil([&]() {
            running.waitForReadyRead(50);
            output += QString::fromUtf8(running.readAll());
            return output.contains(text);
        }, 20000);
        return output.contains(text);
    };
    EXPECT_TRUE(waitFor("KestruneProApp: Navigated to Transcribe with FCPXML: first.fcpxml"));

    // The second start has to exit with status 0 without navigating itself, and the running
    // program navigates to the handed-over file.
    const ProgramRun handOff = runProgramIn(home.path(), { second }, 20000);
    EXPECT_EQ(handOff.status, 0) << handOff.output.toStdString();
    EXPECT_FALSE(handOff.output.contains("Navigated"));
    EXPECT_TRUE(waitFor("KestruneProApp: Navigated to Transcribe with FCPXML: second.fcpxml"));

    running.kill();
    running.waitForFinished(5000);
}

TEST(DeveloperFlagsTest, TranscriptionRunEndsTheProgramThroughTheFinalSave)
{
    // An unrecognised developer flag makes startDeveloperFlagsIfRequested return false.
    EXPECT_FALSE(KestruneProApp::startDeveloperFlagsIfRequested({ "kestrune-pro", "--run-test-x" }));

    QTemporaryDir home;
    // A full run in a fresh home: the model is reported unavailable and the run is expected to
    // exit with status 1.
    const ProgramRun run = runProgramIn(home.path(), { "--run-transcription-test" }, 30000);
    EXPECT_EQ(run.status, 1) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("  COMPREHENSIVE TRANSCRIPTION ENGINE COMPARISON TEST"));
    EXPECT_TRUE(run.output.contains("Loading Parakeet v3 model..."));
    EXPECT_TRUE(run.output.contains("Parakeet v3 not available: "));
    EXPECT_TRUE(run.output.contains("=== Transcription Test Complete ==="));
    // Nothing was loaded, so nothing was saved, and the final save does not claim it was.
    EXPECT_FALSE(run.output.contains("[App] Saved session upon termination"));
    // The Sessions folder under the temporary home has no session subfolders.
    EXPECT_TRUE(QDir(home.path() + "/data/Kestrune Pro/Sessions").entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}
