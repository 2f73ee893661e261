/*
 * Drives EventDirectRun through fakes of every step it calls (import, media access, file checks,
 * model load, transcription, the failed and skipped lists, cancel) and checks what it leaves in
 * AppState, the error text and its own status line. Fakes::steps hands the runner lambdas that
 * capture the Fakes by pointer, so most fields are read live while the run is going, but
 * doneWaitMs is copied once when the runner is built. Gates hold a step suspended so a test can
 * press Cancel mid-step. The last test calls the static message builders directly.
 */
#include "transcription/EventDirectRun.h"

#include "app/transcription/EventClipBuilders.h"
#include "import/EventImporter.h"
#include "model/AppState.h"
#include "model/EventErrorText.h"
#include "transcription/EventDirectTranscriber.h"
#include "transcription/TranscriptionError.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <qcoro/qcorotimer.h>

using eventtest::camera;
using eventtest::group;

namespace {

// A point where a fake step waits until the test opens it.
struct Gate {
    // While true, pass() keeps polling every 5 ms, so a test must set it before the run reaches
    // the gate.
    bool closed = false;
    // Set on entry even when the gate is open, so a test can wait until the step is actually in
    // progress before it cancels.
    bool reached = false;
    QCoro::Task<> pass()
    {
        reached = true;
        // Sleeping in the coroutine instead of blocking keeps the Qt event loop turning under
        // QTest::qWaitFor, so the test's cancel call and the runner's timers still run while the
        // step waits.
        while (closed)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    }
    // Does not clear reached; the cancel test assigns fresh Gates each round for that.
    void open() { closed = false; }
};

// Times are fixed at 0–24; only text and clip name differ, and the tests check order by text
// alone.
Caption caption(const QString& text, const QString& clip)
{
    Caption c;
    c.text = text;
    c.startTime = 0;
    c.endTime = 24;
    c.clipName = clip;
    return c;
}

// The fakes every run talks to, and what they saw.
struct Fakes {
    // Dereferenced by importEvent, so it must hold an event whenever a run gets as far as
    // importing; SetUp fills it.
    std::optional<EventImportResult> event;
    // Any non-empty value makes the import throw noEventFound; the string itself is never shown to
    // the runner.
    QString importError;
    // Paths that fileExists reports as present; used to make one missing file "come back" after
    // media access is requested.
    QSet<QString> existing;
    int mediaAccessCalls = 0;
    QString loadError;
    Gate loadGate;
    Gate transcribeGate;
    // Also set by cancelTranscriber, so a cancel pressed while transcription waits at its gate
    // makes the fake throw cancelled once the gate opens.
    bool transcriberCancels = false;
    EventDirectRun::ClipCaptions captions;
    QList<EventDirectRun::GroupIssue> failed;
    QList<EventDirectRun::GroupIssue> skipped;
    // Read each time the runner asks, so changing it takes effect without rebuilding the runner.
    bool autoAdvance = true;
    // Copied into Steps by steps(), so it must be set before run() first builds the runner.
    int doneWaitMs = 20;
    // Observed
    int imports = 0;
    // Stays empty when a run ends before loading models; the media-missing test relies on that.
    std::optional<TranscriptionModelVersion> loadedEngine;
    QStringList hints;
    QString language;
    // Optional so that "transcription never called" differs from "called with false".
    std::optional<bool> force;
    int transcriberCancelCalls = 0;

    // The runner is declared after fakes in the fixture, so it is destroyed first and the captured
    // this stays valid for the runner's whole life.
    EventDirectRun::Steps steps()
    {
        EventDirectRun::Steps s;
        s.importEvent = [this](QUrl) -> QCoro::Task<EventImportResult> {
            // Counted before the possible throw, so a failed import still shows up as one import.
            ++imports;
            if (!importError.isEmpty())
                throw EventImporter::ImportError::noEventFound();
            co_return EventImportResult(*event);
        };
        s.ensureMediaAccess = [this](QString) { ++mediaAccessCalls; };
        s.fileExists = [this](QString path) { return existing.contains(path); };
        // The version is recorded before the gate, so even a load that gets cancelled shows which
        // engine was asked for.
        s.loadModels = [this](TranscriptionModelVersion version) -> QCoro::Task<void> {
            loadedEngine = version;
            co_await loadGate.pass();
            if (!loadError.isEmpty())
                throw TranscriptionError::modelNotLoaded();
        };
        // All arguments are recorded before the gate, so they can be checked after a cancelled run
        // as well.
        s.transcribeAllClips = [this](EventImportResult, QString lang, QStringList h, TranscriptionModelVersion,
                                      bool f) -> QCoro::Task<EventDirectRun::ClipCaptions> {
            hints = h;
            language = lang;
            force = f;
            co_await transcribeGate.pass();
            // The cancel tests expect this throw to end the run as "Cancelled" and not as a
            // failure.
            if (transcriberCancels)
                throw EventDirectTranscriber::TranscriptionError::cancelled();
            co_return EventDirectRun::ClipCaptions(captions);
        };
        s.failedGroups = [this]() { return failed; };
        s.skippedGroups = [this]() { return skipped; };
        s.cancelTranscriber = [this]() {
            ++transcriberCancelCalls;
            transcriberCancels = true;
        };
        s.autoAdvancePhase = [this]() { return autoAdvance; };
        // Outside dev mode the chosen engine is ignored and appleSpeech is used;
        // ForcedRunTellsTheTranscriber covers the dev-mode branch.
        s.engineForRun = [](bool devMode, TranscriptionModelVersion chosen) {
            return devMode ? chosen : TranscriptionModelVersion::appleSpeech;
        };
        s.doneWaitMs = doneWaitMs;
        return s;
    }
};

// Builds groups G1..Gn, each with one 10 s camera of the same name and its own wav path; the clip
// list mirrors the groups, so eventWith(2) gives clips G1, G2 and the stored captions follow that
// order.
EventImportResult eventWith(int groups, QList<QUrl> missing = {})
{
    EventImportResult::Init init;
    init.eventName = QStringLiteral("Day 1");
    for (int i = 0; i < groups; ++i) {
        const QString name = QStringLiteral("G%1").arg(i + 1);
        init.clips.append(camera(name, 10));
        init.groups.append(group(name, {camera(name, 10)}, QStringLiteral("/media/x/%1.wav").arg(name)));
    }
    // Media the runner later checks through fileExists before it loads any engine.
    init.missingMediaURLs = missing;
    init.sourceEventXML = QStringLiteral("<fcpxml/>");
    init.libraryPath = QStringLiteral("file:///Users/ed/Movies/Show.fcpbundle/");
    return EventImportResult(init);
}

class EventDirectRunTest : public ::testing::Test {
protected:
    // AppState is rebuilt for each test, so no state leaks between tests.
    void SetUp() override
    {
        state = std::make_unique<AppState>();
        state->setEventXMLURL(QUrl::fromLocalFile(QStringLiteral("/tmp/Event.fcpxml")));
        fakes.event = eventWith(2);
        // G1 gets two captions and G2 one, which is why a successful run stores three captions but
        // reports two clips.
        fakes.captions[QStringLiteral("G2")] = {caption(QStringLiteral("two"), QStringLiteral("G2"))};
        fakes.captions[QStringLiteral("G1")] = {caption(QStringLiteral("one"), QStringLiteral("G1")),
                                               caption(QStringLiteral("uno"), QStringLiteral("G1"))};
    }
    // Built lazily from the Fakes as they are at the first call; tests call runner.reset() to get
    // a runner built from changed fakes.
    EventDirectRun& run()
    {
        if (!runner)
            runner = std::make_unique<EventDirectRun>(*state, error, fakes.steps());
        return *runner;
    }
    // Starts and waits for the end of the job.
    void runToEnd(bool force = false)
    {
        // Then waits up to 10 s for the job to end, including the done wait (20 ms by default).
        run().startEventDirectWorkflow(force);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !runner->isJobRunning(); }, 10000));
    }
    // The placeholder lets "no error set" be compared as a string in assertions.
    QString errorText() const { return error.value().value_or(QStringLiteral("<none>")); }

    Fakes fakes;
    std::unique_ptr<AppState> state;
    EventErrorText error;
    std::unique_ptr<EventDirectRun> runner;
};

// With no Event URL nothing starts, and the status keeps its initial "Processing..." text.
TEST_F(EventDirectRunTest, WithoutAnEventNothingStarts)
{
    state->setEventXMLURL(std::nullopt);
    run().startEventDirectWorkflow(false);
    EXPECT_EQ(errorText(), QStringLiteral("No Event FCPXML loaded. Please drop an FCPXML file first."));
    EXPECT_FALSE(state->isEventDirectRunning());
    EXPECT_FALSE(run().isJobRunning());
    EXPECT_EQ(run().eventDirectStatus(), QStringLiteral("Processing..."));
}

TEST_F(EventDirectRunTest, DoneStoresEverythingInClipOrderAndMovesOnToTheScriptAfterTheWait)
{
    // A one-second wait leaves a window in which the status already reads Done but the phase has
    // not moved yet.
    fakes.doneWaitMs = 1000;
    DialogueKeyword a;
    a.character = QStringLiteral("ANNA");
    a.dialogue = QStringLiteral("Hello there.");
    DialogueKeyword b;
    b.character = QStringLiteral("BEN");
    b.dialogue = QStringLiteral("Hi.");
    state->setKeywords({a, b});
    state->transcription().setLanguage(QStringLiteral("en"));
    // A stale error must be cleared as soon as the run starts.
    error.set(QStringLiteral("old"));
    run().startEventDirectWorkflow(false);
    EXPECT_TRUE(state->isEventDirectRunning());
    EXPECT_TRUE(state->eventDirectRunToken().has_value());
    EXPECT_FALSE(error.value().has_value());
    // Pressing twice starts one run.
    run().startEventDirectWorkflow(false);

    ASSERT_TRUE(QTest::qWaitFor([&] { return run().eventDirectStatus().startsWith(QStringLiteral("Done")); }, 5000));
    EXPECT_EQ(run().eventDirectStatus(), QStringLiteral("Done! 2 clips transcribed"));
    EXPECT_EQ(state->statusMessage(), QStringLiteral("Event-Direct: 2 clips transcribed"));
    EXPECT_EQ(state->currentPhase(), WorkflowPhase::transcribe); // still waiting
    EXPECT_TRUE(state->isEventDirectRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run().isJobRunning(); }, 5000));
    EXPECT_EQ(state->currentPhase(), WorkflowPhase::scriptParsing);

    EXPECT_EQ(fakes.imports, 1);
    // Only the dialogue lines of the keywords are passed as hints, in keyword order; character
    // names are left out.
    EXPECT_EQ(fakes.hints, (QStringList {QStringLiteral("Hello there."), QStringLiteral("Hi.")}));
    EXPECT_EQ(fakes.loadedEngine, TranscriptionModelVersion::appleSpeech);
    EXPECT_EQ(fakes.force, false);
    // No missing media in this event, so media access is never requested.
    EXPECT_EQ(fakes.mediaAccessCalls, 0);
    EXPECT_TRUE(state->isEventDirectMode());
    ASSERT_TRUE(state->eventDirectResult().has_value());
    EXPECT_EQ(state->eventDirectCaptions(), fakes.captions);
    EXPECT_EQ(state->cachedSourceEventXML(), QStringLiteral("<fcpxml/>"));
    EXPECT_EQ(state->originatingLibraryPath(), QStringLiteral("file:///Users/ed/Movies/Show.fcpbundle/"));
    QStringList texts;
    for (const Caption& c : state->captions())
        texts.append(c.text);
    // Clip order G1 then G2, and inside a clip the captions keep their list order: one, uno, two.
    EXPECT_EQ(texts, (QStringList {QStringLiteral("one"), QStringLiteral("uno"), QStringLiteral("two")}));
    EXPECT_EQ(state->highestCompletedPhase(), WorkflowPhase::transcribe);
    EXPECT_FALSE(state->isEventDirectRunning());
    EXPECT_FALSE(state->eventDirectRunToken().has_value());
    EXPECT_FALSE(state->hasEventDirectTask());
    EXPECT_FALSE(error.value().has_value());
}

// Zeta comes before Alpha in the event's clips, and the stored captions follow that order; Alpha
// has no group of its own, yet its captions are kept.
TEST_F(EventDirectRunTest, CaptionsFollowTheEventsClipOrderNotTheMapOrder)
{
    EventImportResult::Init init;
    init.clips = {camera(QStringLiteral("Zeta"), 10), camera(QStringLiteral("Alpha"), 10)};
    init.groups = {group(QStringLiteral("Zeta"), {camera(QStringLiteral("Zeta"), 10)}, QStringLiteral("/a.wav"))};
    fakes.event = EventImportResult(init);
    fakes.captions.clear();
    fakes.captions[QStringLiteral("Alpha")] = {caption(QStringLiteral("a"), QStringLiteral("Alpha"))};
    fakes.captions[QStringLiteral("Zeta")] = {caption(QStringLiteral("z"), QStringLiteral("Zeta"))};
    runToEnd();
    ASSERT_EQ(state->captions().size(), 2);
    EXPECT_EQ(state->captions().at(0).text, QStringLiteral("z"));
    EXPECT_EQ(state->captions().at(1).text, QStringLiteral("a"));
}

// Two halves: auto-advance off, then auto-advance on while the window already sits on a later
// phase.
TEST_F(EventDirectRunTest, AutoAdvanceOffOrAnotherPhaseKeepsTheWindowWhereItIs)
{
    fakes.autoAdvance = false;
    fakes.skipped = {{QStringLiteral("PLATE"), QStringLiteral("no audio")}};
    runToEnd();
    EXPECT_EQ(state->currentPhase(), WorkflowPhase::transcribe);
    // The skipped count is added to the status message even when the phase stays put.
    EXPECT_EQ(state->statusMessage(), QStringLiteral("Event-Direct: 2 clips transcribed, 1 without audio skipped"));
    EXPECT_EQ(state->skippedTranscriptionGroups(), QStringList {QStringLiteral("PLATE")});

    fakes.autoAdvance = true;
    runner.reset();
    state->setCurrentPhase(WorkflowPhase::matchCaptions);
    state->setHighestCompletedPhase(WorkflowPhase::matchCaptions);
    runToEnd();
    // Because the window is on another phase, the message says the results finished in the
    // background instead of moving the window.
    EXPECT_EQ(state->statusMessage(),
              QStringLiteral("Transcription finished in background: 2 clips — results are ready"));
    EXPECT_EQ(state->currentPhase(), WorkflowPhase::matchCaptions);
    // The runner only ever raises the highest completed phase, so matchCaptions is not lowered to
    // transcribe.
    EXPECT_EQ(state->highestCompletedPhase(), WorkflowPhase::matchCaptions); // a higher value stays
}

// Eight files are missing and one reappears after the access request, so seven remain; the
// parenthesis lists the expected roots of the still-missing paths, "user" and "RAID".
TEST_F(EventDirectRunTest, MediaStillMissingEndsBeforeTheEngineAndNamesTheRoots)
{
    QList<QUrl> missing;
    for (int i = 1; i <= 6; ++i)
        missing.append(QUrl::fromLocalFile(QStringLiteral("/Users/user/Footage/C%1.mov").arg(i)));
    missing.append(QUrl::fromLocalFile(QStringLiteral("/Volumes/RAID/C7.mov")));
    missing.append(QUrl::fromLocalFile(QStringLiteral("/Volumes/RAID/C8.mov")));
    fakes.event = eventWith(2, missing);
    // Counts as present on the re-check that follows ensureMediaAccess, which takes C8 off the
    // list.
    fakes.existing.insert(QStringLiteral("/Volumes/RAID/C8.mov")); // came back after the request
    state->setCaptions({caption(QStringLiteral("earlier"), QStringLiteral("X"))});
    runToEnd();
    // Access is requested once for the whole set of missing files, not once per file.
    EXPECT_EQ(fakes.mediaAccessCalls, 1);
    EXPECT_FALSE(fakes.loadedEngine.has_value());
    EXPECT_EQ(run().eventDirectStatus(), QStringLiteral("Cancelled — media missing"));
    EXPECT_EQ(state->statusMessage(), QStringLiteral("Event-Direct cancelled: 7 media missing"));
    // Only the first five file names are listed, followed by an ellipsis.
    EXPECT_EQ(errorText(), QStringLiteral("7 media file(s) unreachable (volume mounted? user, RAID): C1.mov, C2.mov, "
                                          "C3.mov, C4.mov, C5.mov, …"));
    // The earlier transcript is left untouched when the run ends this early.
    EXPECT_EQ(state->captions().size(), 1);
    EXPECT_FALSE(state->isEventDirectRunning());
}

TEST_F(EventDirectRunTest, MediaMissingTextWithoutEllipsisForFiveOrFewer)
{
    // With five or fewer names there is no ellipsis; the bare "x.wav" adds no root, so only "ed"
    // appears.
    EXPECT_EQ(EventDirectRun::mediaMissingText({QStringLiteral("/media/ed/CARD/a.wav"), QStringLiteral("x.wav")}),
              QStringLiteral("2 media file(s) unreachable (volume mounted? ed): a.wav, x.wav"));
}

// Four outcomes with no captions returned: all failed for one reason; all failed for different
// reasons plus a silent clip; only silent clips; and nothing reported at all.
TEST_F(EventDirectRunTest, NothingTranscribedOutcomesKeepTheEarlierTranscript)
{
    struct Case {
        QList<EventDirectRun::GroupIssue> failed;
        QList<EventDirectRun::GroupIssue> skipped;
        QString error;
        QString status;
        QString message;
    };
    const QString note1 = QStringLiteral("1 clip has no audio track and was skipped — expected, there is nothing to "
                                         "transcribe and no transcript was lost: S1.");
    const QList<Case> cases = {
        {{{QStringLiteral("G1"), QStringLiteral("disk full")}, {QStringLiteral("G2"), QStringLiteral("disk full")}},
         {},
         QStringLiteral("Transcription failed for all 2 clips: disk full"),
         QStringLiteral("Failed"),
         QStringLiteral("Event-Direct: 0 clips transcribed")},
        {{{QStringLiteral("G1"), QStringLiteral("A")}, {QStringLiteral("G2"), QStringLiteral("B")}},
         {{QStringLiteral("S1"), QStringLiteral("silent")}},
         QStringLiteral("Transcription failed for all 2 clips (2 different errors). First: A Separately, ") + note1,
         QStringLiteral("Failed"),
         QStringLiteral("Event-Direct: 0 clips transcribed")},
        {{},
         {{QStringLiteral("S1"), QStringLiteral("silent")}},
         QStringLiteral("Nothing to transcribe: ") + note1,
         QStringLiteral("Nothing to transcribe"),
         QStringLiteral("Event-Direct: no clip in this event has an audio track")},
        {{}, {}, QStringLiteral("No clips transcribed. Please try again."), QStringLiteral("Failed"),
         QStringLiteral("Event-Direct: 0 clips transcribed")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        // Fresh runner each case; one earlier caption and direct mode off are set up to prove that
        // neither is touched.
        runner.reset();
        state->setCaptions({caption(QStringLiteral("earlier"), QStringLiteral("X"))});
        state->setIsEventDirectMode(false);
        fakes.captions.clear();
        fakes.failed = c.failed;
        fakes.skipped = c.skipped;
        runToEnd();
        EXPECT_EQ(errorText(), c.error);
        EXPECT_EQ(run().eventDirectStatus(), c.status);
        EXPECT_EQ(state->statusMessage(), c.message);
        // The earlier caption survives every nothing-transcribed outcome.
        EXPECT_EQ(state->captions().size(), 1);
        EXPECT_FALSE(state->isEventDirectMode());
        EXPECT_EQ(state->failedTranscriptionGroups().size(), c.failed.size());
        EXPECT_EQ(state->skippedTranscriptionGroups().size(), c.skipped.size());
        EXPECT_EQ(state->currentPhase(), WorkflowPhase::transcribe);
    }
}

TEST_F(EventDirectRunTest, PartialFailureNamesTheGroupsTheReasonAndTheGuidance)
{
    // Nine groups with seven failures, while the fake still returns captions for G1 and G2: two
    // clips transcribed and three captions stored.
    fakes.event = eventWith(9);
    for (int i = 1; i <= 7; ++i)
        fakes.failed.append({QStringLiteral("F%1").arg(i), QStringLiteral("decode error")});
    runToEnd();
    EXPECT_EQ(run().eventDirectStatus(), QStringLiteral("Finished with errors"));
    EXPECT_EQ(state->statusMessage(), QStringLiteral("Event-Direct: 2 clips transcribed, 7 failed"));
    // Names the first five failed groups, gives the single shared reason as it is, and, for a
    // normal run, says a plain re-run retries only the failed clips.
    EXPECT_EQ(errorText(),
              QStringLiteral("7 of 9 clips could NOT be transcribed and were not updated — any transcript they had was "
                             "discarded: F1, F2, F3, F4, F5, …. Reason: decode error. Fix the cause and run “Transcribe "
                             "Clips” again — only the failed clips are re-processed, the successful ones stay cached."));
    EXPECT_EQ(state->captions().size(), 3);
    EXPECT_EQ(state->failedTranscriptionGroups().size(), 7);
    EXPECT_EQ(state->currentPhase(), WorkflowPhase::transcribe); // no phase change with failures

    const QList<EventDirectRun::GroupIssue> two = {{QStringLiteral("A"), QStringLiteral("x")},
                                                   {QStringLiteral("B"), QStringLiteral("y")}};
    // With the third argument true the guidance switches to "Re-Transcribe from Source"; differing
    // reasons are summed up as a count plus the first one, and the silent-clip note is appended
    // after "Separately, ".
    EXPECT_EQ(EventDirectRun::partialFailureText(two, 5, true, {QStringLiteral("S")}),
              QStringLiteral("2 of 5 clips could NOT be transcribed and were not updated — any transcript they had was "
                             "discarded: A, B. Reason: 2 failures, 2 different errors — first: x. Fix the cause and use "
                             "“Re-Transcribe from Source” again — a plain “Transcribe Clips” re-run would just re-serve "
                             "their old cached transcript. Separately, ")
                  + EventDirectRun::silentClipNote({QStringLiteral("S")}));
    // An empty failure list falls back to "unknown error" as its reason.
    EXPECT_TRUE(EventDirectRun::partialFailureText({}, 1, false, {}).contains(QStringLiteral("Reason: unknown error.")));
}

// The shown text comes from each error's own description; the fakes' "x" strings never appear
// anywhere.
TEST_F(EventDirectRunTest, FailuresShowTheErrorsOwnDescription)
{
    fakes.importError = QStringLiteral("x");
    runToEnd();
    EXPECT_EQ(errorText(), QStringLiteral("No event found in FCPXML"));
    EXPECT_EQ(run().eventDirectStatus(), QStringLiteral("Failed"));
    EXPECT_EQ(state->statusMessage(), QStringLiteral("Event-Direct failed: No event found in FCPXML"));

    runner.reset();
    fakes.importError.clear();
    fakes.loadError = QStringLiteral("x");
    runToEnd();
    EXPECT_EQ(errorText(), QStringLiteral("Transcription models are not loaded. Please load models first."));
    EXPECT_FALSE(state->isEventDirectMode());
    EXPECT_FALSE(state->isEventDirectRunning());
}

// where 0 cancels while models load, where 1 while clips are transcribed.
TEST_F(EventDirectRunTest, CancelAtEachCheckEndsCancelledAndStoresNothing)
{
    // Where the run is when Cancel is pressed: during the engine load, during the transcription.
    for (int where = 0; where < 2; ++where) {
        SCOPED_TRACE(where);
        runner.reset();
        fakes.transcriberCancels = false;
        // Fresh gates clear the reached flag left over from the round before.
        fakes.loadGate = Gate();
        fakes.transcribeGate = Gate();
        Gate& gate = where == 0 ? fakes.loadGate : fakes.transcribeGate;
        gate.closed = true;
        state->setCaptions({});
        run().startEventDirectWorkflow(false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return gate.reached; }, 5000));
        run().cancelEventDirectWorkflow();
        // The status changes at once, but the running flag stays until the suspended step returns.
        EXPECT_EQ(run().eventDirectStatus(), QStringLiteral("Cancelling..."));
        EXPECT_TRUE(state->isEventDirectRunning());
        gate.open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !runner->isJobRunning(); }, 5000));
        EXPECT_EQ(run().eventDirectStatus(), QStringLiteral("Cancelled"));
        EXPECT_EQ(state->statusMessage(),
                  QStringLiteral("Transcription cancelled — already-transcribed clips stay cached"));
        EXPECT_TRUE(state->captions().isEmpty());
        EXPECT_FALSE(state->isEventDirectMode());
        EXPECT_FALSE(state->isEventDirectRunning());
        // Cancel reaches the transcriber in both rounds, and the counter is never reset between
        // rounds, so it reads where + 1.
        EXPECT_EQ(fakes.transcriberCancelCalls, where + 1);
    }
}

TEST_F(EventDirectRunTest, CancelInTheDoneWaitKeepsTheResultsAndThePhase)
{
    // A 60-second wait that Cancel must cut short; the check below allows less than 5 s.
    fakes.doneWaitMs = 60000;
    run().startEventDirectWorkflow(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return run().eventDirectStatus().startsWith(QStringLiteral("Done")); }, 5000));
    QElapsedTimer clock;
    clock.start();
    run().cancelEventDirectWorkflow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !runner->isJobRunning(); }, 5000));
    EXPECT_LT(clock.elapsed(), 5000);
    // Cancelling during the wait leaves the status at "Cancelling..." and keeps the stored results
    // and the phase.
    EXPECT_EQ(run().eventDirectStatus(), QStringLiteral("Cancelling...")); // the wait's end is not reported
    EXPECT_EQ(state->statusMessage(), QStringLiteral("Event-Direct: 2 clips transcribed"));
    EXPECT_EQ(state->captions().size(), 3);
    EXPECT_EQ(state->currentPhase(), WorkflowPhase::transcribe);
}

// Ending an old run must not touch state that belongs to a newer run's token.
TEST_F(EventDirectRunTest, AnOldRunEndingAfterAResetLeavesTheNewRunsFlag)
{
    fakes.transcribeGate.closed = true;
    run().startEventDirectWorkflow(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fakes.transcribeGate.reached; }, 5000));
    state->reset(false); // cancels the job and clears token, handle and flag
    EXPECT_FALSE(state->isEventDirectRunning());
    // A newer run has started meanwhile (its token set by someone else).
    const QUuid newer = QUuid::createUuid();
    state->setEventDirectRunToken(newer);
    state->setIsEventDirectRunning(true);
    fakes.transcribeGate.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !runner->isJobRunning(); }, 5000));
    EXPECT_EQ(run().eventDirectStatus(), QStringLiteral("Cancelled"));
    // The old run still ends as Cancelled, but the newer run's flag and token stay as they were
    // set.
    EXPECT_TRUE(state->isEventDirectRunning());
    EXPECT_EQ(state->eventDirectRunToken(), newer);
}

TEST_F(EventDirectRunTest, ForcedRunTellsTheTranscriberAndDevModeKeepsTheChosenEngine)
{
    // In dev mode the engine chosen in the transcription settings is used as it is.
    state->setDevMode(true);
    state->transcription().setModelVersion(TranscriptionModelVersion::v2);
    runToEnd(true);
    EXPECT_EQ(fakes.force, true);
    EXPECT_EQ(fakes.loadedEngine, TranscriptionModelVersion::v2);
    state->setDevMode(false);
}

TEST(EventDirectRunTexts, SilentClipNoteSingularPluralAndEllipsis)
{
    // An empty list gives an empty note; one name uses the singular; more than five names end in
    // an ellipsis.
    EXPECT_EQ(EventDirectRun::silentClipNote({}), QString());
    EXPECT_EQ(EventDirectRun::silentClipNote({QStringLiteral("A001")}),
              QStringLiteral("1 clip has no audio track and was skipped — expected, there is nothing to transcribe and "
                             "no transcript was lost: A001."));
    const QStringList seven {"1", "2", "3", "4", "5", "6", "7"};
    EXPECT_EQ(EventDirectRun::silentClipNote(seven),
              QStringLiteral("7 clips have no audio track and were skipped — expected, there is nothing to transcribe "
                             "and no transcript was lost: 1, 2, 3, 4, 5, …."));
}

}
