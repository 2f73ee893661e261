// The matching engine: the confirmation rule, the start checks and texts, the run without
// captions, placements with the forked-mirror question, single-line re-matches, captions from a
// transcription, and the language-model stages against a fake local server.
#include "matchingrun/MatchingEngine.h"

#include "app/llm/FakeOllamaServer.h"
#include "app/matchingrun/MatchingRunTestSupport.h"
#include "core/UserDefaults.h"
#include "llm/OllamaClient.h"
#include "matching/SyncClipMatcher.h"
#include "editor/EditorState.h"
#include "core/TaskWaiter.h"
#include "import/EventImporter.h"
#include "matchingrun/ForkedMirrors.h"
#include "matchingrun/MatchingStatusTexts.h"
#include "ScopedEnv.h"

#include <QFile>
#include <QJsonArray>
#include <gtest/gtest.h>

using namespace matchruntest;

namespace {

using Scope = MatchingEngine::MatchScope;

// Builds a timeline entry from the given blocks; userEdited is set only when asked for and is
// otherwise left unset, not false, which is what the has_value checks further down rely on.
ClipTimelineEdits editedEntry(bool userEdited, QList<EditorKeyword> keywords = {})
{
    // The entry is built from the blocks alone, so every other field keeps its default and the
    // tests compare only what they set.
    ClipTimelineEdits entry(std::move(keywords));
    if (userEdited)
        entry.userEdited = true;
    return entry;
}

// A day in event-direct mode: clip "0-0-0 X" (scene 9, no captions) then "1-1-1 A" in the second
// slot, four lines of scene 1; the fourth line is not said, an unscripted caption is.
struct Day {
    QList<DialogueKeyword> lines { line(1, u("Wo warst du gestern Abend so lange?"), "ANNA"),
                                   line(2, u("Ich musste noch ins Büro, die Präsentation war nicht fertig."), "BEN"),
                                   line(3, u("Du hättest wenigstens anrufen können."), "ANNA"),
                                   line(4, u("Mein Akku war leer, das weißt du doch."), "BEN") };
    QList<Caption> captionsA { caption(u("Wo warst du gestern so lange?"), 50, 120),
                               caption(u("Ich musste ins Büro, die Folien waren nicht fertig."), 130, 220),
                               caption(u("Du hättest wenigstens anrufen können."), 230, 300),
                               caption(u("Keine Ahnung wovon du sprichst."), 310, 380) };

    // Puts the event, the lines and the captions into the state; clip X gets no captions, so a run
    // writes no timeline entry for it.
    void load(AppState& state) const
    {
        // Clip X comes first and carries scene 9 while the lines are scene 1, so only clip A, in
        // the second slot, can take these lines.
        useEvent(state, event({ { "0-0-0 X", 30, QStringLiteral("9") }, { "1-1-1 A", 60 } }));
        state.setKeywords(lines);
        state.setEventDirectCaptions({ { QStringLiteral("1-1-1 A"), captionsA } });
    }
};

// The fake server's model list; it names one model so the client finds something to use before any
// generate call.
QJsonObject tags()
{
    return { { "models", QJsonArray { QJsonObject { { "name", "qwen3.5:9b" } } } } };
}

// A finished, non-streamed generate reply whose text the engine parses.
QJsonObject reply(const QString& text)
{
    return { { "response", text }, { "done", true } };
}

}

// ---- Request and start ---------------------------------------------------------------------

TEST(MatchingEngineRequest, ConfirmationRule)
{
    // A request that starts the run ends here, without lines, in the "no active keywords" text.
    const struct { Scope scope; std::optional<bool> clipA; std::optional<bool> clipB; bool asks; } cases[] = {
        { Scope::wholeSession(), std::nullopt, std::nullopt, false },
        { Scope::wholeSession(), false, std::nullopt, false },
        { Scope::wholeSession(), std::nullopt, true, true },
        { Scope::clip("A"), std::nullopt, true, false },
        { Scope::clip("A"), false, true, false },
        { Scope::clip("A"), true, std::nullopt, true },
    };
    // Each case uses a fresh state and engine with no lines. When no question is asked, the
    // request goes straight into the run, and the run stops at the no-active-keywords check.
    for (const auto& c : cases) {
        AppState state;
        MatchingEngine engine;
        // Only clips named in the case get an entry. An entry built with false leaves userEdited
        // unset, and that clip never triggers the question.
        TimelineEditsMap edits;
        if (c.clipA)
            edits.insert("A", editedEntry(*c.clipA));
        if (c.clipB)
            edits.insert("B", editedEntry(*c.clipB));
        state.setTimelineEdits(edits);
        engine.requestMatching(state, c.scope);
        // A whole-session scope asks when any clip has userEdited set, and a clip scope asks only
        // when its own clip does. Clip B being edited does not matter for clip A.
        EXPECT_EQ(engine.showRematchConfirmation(), c.asks);
        // The scope is kept in both outcomes, so a later confirmation knows what to run.
        EXPECT_EQ(engine.pendingScope(), c.scope);
        EXPECT_EQ(state.statusMessage() == MatchingStatusTexts::noActiveKeywords(), !c.asks);
    }

    // Confirming runs the kept scope.
    AppState state;
    // Here a line exists and clip A is user-edited, so the request stops at the question instead
    // of running.
    MatchingEngine engine;
    state.setKeywords({ line(1, "a") });
    state.setTimelineEdits({ { "A", editedEntry(true) } });
    engine.requestMatching(state, Scope::clip("A"));
    // The status is cleared so the text checked below can only come from the confirmed run.
    state.setStatusMessage({});
    engine.confirmPendingMatching(state);
    // The confirmed run uses the kept clip("A") scope. With no event imported, the clip check
    // rejects it.
    EXPECT_EQ(state.statusMessage(), MatchingStatusTexts::clipNotInImport("A"));
}

// Each start check fails before a run begins: no run id is taken and isMatching never turns on.
TEST(MatchingEngineRequest, StartChecksChangeNothingElse)
{
    AppState state;
    MatchingEngine engine;
    // A deselected line does not count as active.
    DialogueKeyword off = line(1, "a");
    off.isSelected = false;
    // The second line carries a suffix, which makes it a variant that is not auto-matched. Neither
    // line is active, so the run is refused.
    state.setKeywords({ off, line(2, "b", "ANNA", "1", "A") });
    engine.performMatching(state, Scope::wholeSession());
    EXPECT_EQ(state.statusMessage(), MatchingStatusTexts::noActiveKeywords());
    EXPECT_FALSE(state.isMatching());
    EXPECT_EQ(state.matchRunId(), 0);

    // A clip scope needs event-direct mode and a clip of the import.
    state.setKeywords({ line(1, "a") });
    // No event is loaded yet, so any clip scope fails.
    engine.performMatching(state, Scope::clip("1-1-1 A"));
    EXPECT_EQ(state.statusMessage(), u("Cannot re-match \"1-1-1 A\" on its own — it is not part of the current Event import."));
    // With an event loaded, a clip outside it still fails with the same rule.
    useEvent(state, event({ { "1-1-1 A" } }));
    engine.performMatching(state, Scope::clip("9-9-9"));
    EXPECT_EQ(state.statusMessage(), MatchingStatusTexts::clipNotInImport("9-9-9"));
    EXPECT_FALSE(state.isMatching());
    EXPECT_EQ(state.matchRunId(), 0);
}

// With no captions, each active line still gets a result, marked noMatch with a note, and the run
// finishes normally.
TEST(MatchingEngineRun, NoCaptionsGivesNoMatchForEveryActiveLine)
{
    AppState state;
    MatchingEngine engine;
    QList<DialogueKeyword> lines;
    for (int i = 1; i <= 10; ++i)
        lines.append(line(i, QStringLiteral("Zeile %1").arg(i)));
    for (int i : { 1, 4, 7 })
        lines[i].isSelected = false;
    lines[9].suffix = "A";
    state.setKeywords(lines);
    // The phase starts at scriptParsing and the finished run moves it to matchCaptions. In the
    // next test, the phase keywords is left as it was.
    state.setHighestCompletedPhase(WorkflowPhase::scriptParsing);

    QStringList statuses;
    // Every status change is recorded so that the first, starting text can be checked as well as
    // the final one.
    QObject::connect(&state, &AppState::changed, [&](AppState::Field field) {
        if (field == AppState::Field::statusMessage)
            statuses << state.statusMessage();
    });
    ASSERT_TRUE(runToEnd(engine, [&] { engine.performMatching(state, Scope::wholeSession()); }));
    EXPECT_EQ(statuses.first(), u("Matching 6 keywords to captions using Per Clip mode... (4 keywords deactivated)"));
    EXPECT_EQ(state.statusMessage(), u("Matched 0/6 keywords (0 total instances) using Per Clip mode"));
    // One result per active line; deselected and variant lines get none.
    ASSERT_EQ(state.matchResults().size(), 6);
    for (const MatchResult& r : state.matchResults()) {
        EXPECT_TRUE(r.matches.isEmpty());
        EXPECT_EQ(r.matchStatus, MatchStatus::noMatch);
        EXPECT_EQ(r.note, u("No captions available for matching"));
    }
    EXPECT_EQ(state.matchRunId(), 1);
    EXPECT_FALSE(state.isMatching());
    // Progress ends at exactly 1.0 once the run completes.
    EXPECT_DOUBLE_EQ(engine.matchingProgress(), 1.0);
    EXPECT_EQ(state.highestCompletedPhase(), WorkflowPhase::matchCaptions);
    // Without captions, no block is placed, so no clip entry appears.
    EXPECT_TRUE(state.timelineEdits().isEmpty());
}

// A whole-session run places line blocks only in the clip with captions, and a later clip-scope
// run swaps that clip's matches without renewing result ids.
TEST(MatchingEngineRun, EventDirectRunPlacesBlocksAndAClipRunMerges)
{
    AppState state;
    MatchingEngine engine;
    const Day day;
    day.load(state);
    state.setHighestCompletedPhase(WorkflowPhase::keywords);
    // Matching runs off the main thread: the call returns while the run is still going.
    ASSERT_TRUE(runToEnd(engine, [&] {
        engine.performMatching(state, Scope::wholeSession());
        EXPECT_TRUE(state.isMatching());
        EXPECT_EQ(state.matchRunId(), 0);
    }));
    EXPECT_EQ(state.statusMessage(), u("Matched 3/4 keywords (3 total instances) using Per Clip mode"));
    EXPECT_EQ(state.highestCompletedPhase(), WorkflowPhase::keywords);
    ASSERT_TRUE(state.timelineEdits().contains("1-1-1 A"));
    // Clip X has no captions, so it gets no timeline entry.
    EXPECT_FALSE(state.timelineEdits().contains("0-0-0 X"));
    const auto blocks = state.timelineEdits().value("1-1-1 A").keywords;
    ASSERT_EQ(blocks.size(), 3);
    // A block starts at its caption's clip frame divided by the fps: 50 / 25 = 2.0 s.
    EXPECT_DOUBLE_EQ(blocks[0].startSeconds, 2.0);   // frame 50 of the clip at 25 fps
    // Each block ends where the next begins, so the blocks form a chain.
    EXPECT_DOUBLE_EQ(blocks[0].endSeconds, blocks[1].startSeconds);
    // Automatic placement leaves userEdited unset, so a later request does not ask for
    // confirmation.
    EXPECT_FALSE(state.timelineEdits().value("1-1-1 A").userEdited.has_value());

    // A clip run replaces only that clip's matches and keeps the result identities.
    const QUuid firstId = state.matchResults().first().id;
    ASSERT_TRUE(runToEnd(engine, [&] { engine.performMatching(state, Scope::clip("1-1-1 A")); }));
    EXPECT_EQ(engine.lastRunScope(), Scope::clip("1-1-1 A"));
    EXPECT_EQ(state.matchResults().first().id, firstId);
    // Each finished run raises the run id by one: the whole-session run gave 1 and the clip run
    // gives 2.
    EXPECT_EQ(state.matchRunId(), 2);
    EXPECT_EQ(state.statusMessage(), u("Re-matched \"1-1-1 A\": 3 keywords (3 instances) — every other clip left untouched"));

    // Lexical mode does not change the event-direct path; only the texts say "Lexical".
    engine.setMatchingMode(MatchingMode::lexical);
    ASSERT_TRUE(runToEnd(engine, [&] { engine.performMatching(state, Scope::wholeSession()); }));
    EXPECT_EQ(state.statusMessage(), u("Matched 3/4 keywords (3 total instances) using Lexical mode"));
}

// Captions already in the state are kept when the first one starts at frame 80000. When it starts
// below that, they are rebuilt from the transcription.
TEST(MatchingEngineRun, RebuildsCaptionsFromTheTranscriptionBelowFrame80000)
{
    QFile file(QStringLiteral(KESTRUNE_FIXTURES_DIR "/matching/autosequence_day.fcpxml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    TranscriptionSegment segment;
    segment.text = "Hallo";
    segment.startTime = 1;
    segment.endTime = 2;
    // Each pair is the stale caption's start frame and whether the single rebuilt caption should
    // read "Hallo".
    for (const auto& [first, rebuilt] : { std::pair<qint64, bool> { 80000, false }, { 79999, true } }) {
        AppState state;
        MatchingEngine engine;
        state.setAutoSequenceXML(QString::fromUtf8(file.readAll()));
        // Rewinds the fixture so the next iteration reads the whole XML again.
        file.seek(0);
        state.transcription().setResult({ segment });
        state.setCaptions({ caption("alt", first, first + 10) });
        // The same check runs in lexical mode, with a single line that matches the transcription
        // text.
        engine.setMatchingMode(MatchingMode::lexical);
        state.setKeywords({ line(1, "Hallo") });
        ASSERT_TRUE(runToEnd(engine, [&] { engine.performMatching(state, Scope::wholeSession()); }));
        ASSERT_EQ(state.captions().size(), 1);
        // Exactly one caption remains either way, so its text alone shows which set survived.
        EXPECT_EQ(state.captions().first().text == "Hallo", rebuilt) << first;
    }
}

// A run in sequence mode sets the matcher's language from the transcription and replaces any value
// set beforehand.
TEST(MatchingEngineRun, SequenceMatchingUsesTheTranscriptionLanguage)
{
    QFile file(QStringLiteral(KESTRUNE_FIXTURES_DIR "/matching/autosequence_day.fcpxml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    AppState state;
    MatchingEngine engine;
    state.setAutoSequenceXML(QString::fromUtf8(file.readAll()));
    state.setCaptions({ caption(u("Wo warst du gestern so lange?"), 3600 * 24 + 48, 3600 * 24 + 96) });
    state.setKeywords({ line(1, u("Wo warst du gestern Abend so lange?")) });
    state.transcription().setLanguage("fr");
    // A different code is preset, so the check below can only pass if the run overwrote it.
    SyncClipMatcher::setMatchLanguageCode("xx");
    ASSERT_TRUE(runToEnd(engine, [&] { engine.performMatching(state, Scope::wholeSession()); }));
    EXPECT_EQ(SyncClipMatcher::matchLanguageCode(), "fr");
}

// ---- Placements and the forked-mirror question ----------------------------------------------

TEST(MatchingEnginePlacements, RegenerationKeepsManualWorkBesideTheKeywords)
{
    // Regeneration swaps only the keyword blocks of an entry. Titles, crew talk, the trigger and
    // the edited flag survive when the entry holds anything besides blocks.
    AppState state;
    MatchingEngine engine;
    const DialogueKeyword a = line(1, "Eins");
    state.setKeywords({ a });
    useEvent(state, event({ { "A" }, { "B" }, { "C" }, { "D" } }));
    // A single match in clip A at frames 250–260 is placed at 250 / 25 = 10.0 s.
    state.setMatchResults({ result(a, { match("A", 250, 260, 0.9) }) });
    ClipTimelineEdits withTitles = editedEntry(true, { EditorKeyword(a.id, 1, 2, ConfidenceLevel::low) });
    withTitles.zusatztitel.append(ZusatztitelBlockData());
    withTitles.crewTalk.append({ 5, 6 });
    withTitles.triggerStart = 1.5;
    ClipTimelineEdits onlyBlocks = editedEntry(true, { EditorKeyword(a.id, 1, 2, ConfidenceLevel::low) });
    // Clips C and D have no entry and no match, so regeneration leaves them out.
    state.setTimelineEdits({ { "A", withTitles }, { "B", onlyBlocks } });

    int completions = 0;
    // With nothing to ask, the completion runs once, before the call returns.
    engine.regenerateTimelineEdits(state, std::nullopt, [&] { ++completions; });
    EXPECT_EQ(completions, 1);
    const auto edits = state.timelineEdits();
    ASSERT_EQ(edits.value("A").keywords.size(), 1);
    EXPECT_DOUBLE_EQ(edits.value("A").keywords[0].startSeconds, 10.0);
    EXPECT_EQ(edits.value("A").zusatztitel.size(), 1);
    EXPECT_EQ(edits.value("A").crewTalk, (QList<TimeRange> { { 5, 6 } }));
    EXPECT_EQ(edits.value("A").triggerStart, 1.5);
    EXPECT_EQ(edits.value("A").userEdited, true);
    // Only keyword blocks: they are replaced (none left) and the clip no longer counts as edited.
    EXPECT_TRUE(edits.value("B").keywords.isEmpty());
    // Once B's only content, its blocks, is gone, its edited flag is cleared instead of kept.
    EXPECT_FALSE(edits.value("B").userEdited.has_value());
    EXPECT_FALSE(edits.contains("C"));

    // A name no clip carries writes nothing and still completes.
    engine.regenerateTimelineEdits(state, QStringLiteral("nowhere"), [&] { ++completions; });
    // An unknown clip name still calls the completion, and the timeline edits stay exactly as they
    // were.
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(state.timelineEdits(), edits);
}

TEST(MatchingEnginePlacements, RejectRangesBecomeCrewTalkWhenAsked)
{
    // The zero-length range {3, 3} never becomes crew talk; the other two ranges do when the
    // setting is on.
    const QList<TimeRange> rejects { { 1, 2 }, { 3, 3 }, { 4, 5 } };
    // The cases are: no entry, an entry with one range {0, 60}, an entry with two other ranges,
    // and the setting off. The expected list is what the clip's crew talk holds afterwards.
    const struct { QList<TimeRange> crew; bool hasEntry; bool setting; QList<TimeRange> expected; } cases[] = {
        { {}, false, true, { { 1, 2 }, { 4, 5 } } },
        { { { 0, 60 } }, true, true, { { 1, 2 }, { 4, 5 } } },
        { { { 7, 8 }, { 9, 10 } }, true, true, { { 7, 8 }, { 9, 10 } } },
        { {}, false, false, {} },
    };
    for (const auto& c : cases) {
        // The setting is stored in shared user defaults, so each case sets it before building its
        // state.
        UserDefaults::shared().set(TimelinePlacements::rejectsAsCrewKey(), c.setting);
        AppState state;
        MatchingEngine engine;
        useEvent(state, event({ { "A", 60, QStringLiteral("1"), rejects } }));
        if (c.hasEntry) {
            ClipTimelineEdits entry;
            entry.crewTalk = c.crew;
            state.setTimelineEdits({ { "A", entry } });
        }
        engine.regenerateTimelineEdits(state, std::nullopt, [] { });
        // The clip gets an entry only when crew talk ends up non-empty. When the setting is off,
        // nothing is written.
        EXPECT_EQ(state.timelineEdits().contains("A"), !c.expected.isEmpty());
        EXPECT_EQ(state.timelineEdits().value("A").crewTalk, c.expected);
        EXPECT_TRUE(state.timelineEdits().value("A").keywords.isEmpty());
    }
    // Removes the stored setting so later tests see the default.
    UserDefaults::shared().remove(TimelinePlacements::rejectsAsCrewKey());
}

// When a user-edited clip is the mirror of a donor take, regeneration holds its writes and
// completions until the engine is told whether to re-derive the mirror or keep it.
TEST(MatchingEnginePlacements, ForkedMirrorsParkUntilAnswered)
{
    const DialogueKeyword a = line(1, "Eins");
    // Only Mirror is user-edited. Mirror2's entry is unedited, so it never makes the engine ask.
    const ClipTimelineEdits edited = editedEntry(true, { EditorKeyword(a.id, 3, 4, ConfidenceLevel::high, true) });
    for (const bool reDerive : { true, false }) {
        AppState state;
        MatchingEngine engine;
        state.setKeywords({ a });
        useEvent(state, event({ { "Donor" }, { "Mirror" }, { "Other" }, { "Mirror2" } }, 25.0,
                              QList<EventTake> { takeWithMirror("Donor", "Mirror"), takeWithMirror("Other", "Mirror2") }));
        // Each donor has one match, so an unblocked regeneration writes one block into Donor.
        state.setMatchResults({ result(a, { match("Donor", 50, 60, 0.9), match("Other", 200050, 200060, 0.9) }) });
        state.setTimelineEdits({ { "Mirror", edited }, { "Mirror2", editedEntry(false) } });

        int completions = 0;
        // A clip run on a clip that is not a forked mirror completes at once.
        engine.regenerateTimelineEdits(state, QStringLiteral("Other"), [&] { ++completions; });
        EXPECT_EQ(completions, 1);
        EXPECT_FALSE(engine.showForkedMirrorChoice());

        // A whole-session run reaches Mirror, so it parks: the completion is not called and Donor
        // gets nothing yet.
        engine.regenerateTimelineEdits(state, std::nullopt, [&] { ++completions; });
        EXPECT_EQ(completions, 1);
        EXPECT_TRUE(engine.showForkedMirrorChoice());
        EXPECT_EQ(engine.forkedMirrorClipNames(), QStringList { "Mirror" });
        EXPECT_FALSE(state.timelineEdits().contains("Donor"));   // nothing written yet

        // A second regeneration that arrives while the question is open waits for the answer.
        int queued = 0;
        // A second regeneration while the question is open is queued behind it, and its completion
        // waits too.
        engine.regenerateTimelineEdits(state, QStringLiteral("Other"), [&] { ++queued; });
        EXPECT_EQ(queued, 0);

        // The answer releases the parked run and then the queued one, so both completions have
        // fired when it returns.
        engine.resolveForkedMirrorChoice(reDerive, state);
        EXPECT_EQ(completions, 2);
        EXPECT_EQ(queued, 1);
        EXPECT_FALSE(engine.showForkedMirrorChoice());
        EXPECT_TRUE(engine.forkedMirrorClipNames().isEmpty());
        EXPECT_EQ(state.timelineEdits().value("Donor").keywords.size(), 1);   // regenerated after either answer
        // Re-deriving drops Mirror's hand-made entry. Keeping it leaves the entry unchanged.
        EXPECT_EQ(state.timelineEdits().contains("Mirror"), !reDerive);
        if (!reDerive) {
            EXPECT_EQ(state.timelineEdits().value("Mirror"), edited);
            // Keeping the mirror does not stop the question: the next whole-session run asks
            // again.
            engine.regenerateTimelineEdits(state, std::nullopt, [&] { ++completions; });
            EXPECT_TRUE(engine.showForkedMirrorChoice());   // asks again
            engine.resolveForkedMirrorChoice(false, state);
            EXPECT_EQ(completions, 3);
        }
        // Answering with nothing parked changes nothing.
        engine.resolveForkedMirrorChoice(true, state);
        EXPECT_EQ(completions, reDerive ? 2 : 3);
    }

    // Outside event-direct mode no clip is a forked mirror.
    AppState state;
    state.setTimelineEdits({ { "Mirror", edited } });
    EXPECT_TRUE(MatchingEngine::forkedMirrorClipNames({ "Mirror" }, state).isEmpty());
}

// When an import comes without takes, mirrors are worked out from the clip groups instead.
TEST(MatchingEnginePlacements, EventWithoutTakesRebuildsThemFromItsGroups)
{
    EventImportResult imported = EventImporter::shared().importEvent(
        QUrl::fromLocalFile(QStringLiteral(KESTRUNE_FIXTURES_DIR "/events/conform-variants.fcpxml")));
    // Dropping the takes forces the group-based path.
    imported.takes.reset();
    const QSet<QString> mirrors = ForkedMirrors::mirrorClipNames(imported);
    EXPECT_TRUE(mirrors.contains("40.2-13-1 Cam A 48FPS"));
    EXPECT_FALSE(mirrors.contains("40.2-13-1 Cam A 24FPS"));

    AppState state;
    useEvent(state, imported);
    state.setTimelineEdits({ { "40.2-13-1 Cam A 48FPS", editedEntry(true) }, { "40.2-13-1 Cam B 48FPS", editedEntry(false) } });
    // Camera B is a candidate but not user-edited, so only camera A's 48 fps clip is returned,
    // whatever order the candidates come in.
    EXPECT_EQ(MatchingEngine::forkedMirrorClipNames({ "40.2-13-1 Cam B 48FPS", "40.2-13-1 Cam A 48FPS" }, state),
              QStringList { "40.2-13-1 Cam A 48FPS" });
}

// ---- Single-line re-match -------------------------------------------------------------------

TEST(MatchingEngineRematch, VariantsUnknownLinesAndNoCaptions)
{
    // A single-line re-match skips unknown ids and variants without touching state. For a
    // deselected line, it replaces every old result of that line with one new result.
    AppState state;
    MatchingEngine engine;
    const DialogueKeyword variant = line(7, "x", "NURSE", "1", "B");
    DialogueKeyword deselected = line(7, "y", "NURSE");
    deselected.isSelected = false;
    state.setKeywords({ variant, deselected });
    // The deselected line has two old results, one on each side of the variant's result.
    const QList<MatchResult> old { result(deselected, {}), result(variant, {}), result(deselected, {}) };
    state.setMatchResults(old);

    // An unknown id returns without setting any status.
    TaskWaiter::wait(engine.rematchSingleKeyword(QUuid::createUuid(), state));
    EXPECT_TRUE(state.statusMessage().isEmpty());
    TaskWaiter::wait(engine.rematchSingleKeyword(variant.id, state));
    EXPECT_EQ(state.statusMessage(), u("007B is a manual variant — not auto-matched"));
    // Refused re-matches take no run id and do not set isMatching.
    EXPECT_EQ(state.matchRunId(), 0);
    EXPECT_FALSE(state.isMatching());

    // A deselected line is re-matched too; both old results go, one new one comes last.
    QStringList statuses;
    QObject::connect(&state, &AppState::changed, [&](AppState::Field field) {
        if (field == AppState::Field::statusMessage)
            statuses << state.statusMessage();
    });
    // Being deselected does not block a single-line re-match.
    TaskWaiter::wait(engine.rematchSingleKeyword(deselected.id, state));
    EXPECT_EQ(statuses.first(), u("Re-matching line #7 NURSE…"));
    EXPECT_EQ(state.statusMessage(), u("Re-matched line #7 NURSE — no match found."));
    ASSERT_EQ(state.matchResults().size(), 2);
    EXPECT_EQ(state.matchResults()[0].keywordId, variant.id);
    EXPECT_EQ(state.matchResults()[1].keywordId, deselected.id);
    EXPECT_EQ(state.matchResults()[1].note, u("No captions available for matching"));
    // The re-match takes the first run id, 1.
    EXPECT_EQ(state.matchRunId(), 1);
    EXPECT_FALSE(state.isMatching());
}

// A single-line re-match changes only the blocks of the chosen line, and only in clips it matches.
// A hand-moved block stays where the user put it.
TEST(MatchingEngineRematch, KeepsHandMovedBlocksAndOtherClips)
{
    AppState state;
    MatchingEngine engine;
    Day day;
    useEvent(state, event({ { "1-1-1 A", 60 }, { "1-1-2 B", 60 } }));
    state.setKeywords(day.lines);
    state.setEventDirectCaptions({ { "1-1-1 A", day.captionsA }, { "1-1-2 B", { day.captionsA[0], day.captionsA[1] } } });
    ASSERT_TRUE(runToEnd(engine, [&] { engine.performMatching(state, Scope::wholeSession()); }));
    TimelineEditsMap edits = state.timelineEdits();
    ASSERT_EQ(edits.value("1-1-1 A").keywords.size(), 3);
    ASSERT_FALSE(edits.value("1-1-2 B").keywords.isEmpty());

    // The user moves line 2's block on A; clip B's block was shifted outside matching.
    EditorKeyword& moved = edits["1-1-1 A"].keywords[1];
    ASSERT_EQ(moved.keywordId, day.lines[1].id);
    moved.startSeconds += 0.4;
    moved.isUserCorrected = true;
    edits["1-1-1 A"].userEdited = true;
    // B's block is shifted without the user-corrected flag, so only the equality check below shows
    // that B was left alone.
    edits["1-1-2 B"].keywords[0].startSeconds = 7.0;
    state.setTimelineEdits(edits);

    ASSERT_TRUE(runToEnd(engine, [&] { auto t = engine.rematchSingleKeyword(day.lines[2].id, state); }));
    EXPECT_EQ(state.statusMessage(), u("Re-matched line #3 ANNA."));
    const auto after = state.timelineEdits();
    EXPECT_EQ(after.value("1-1-2 B"), edits.value("1-1-2 B"));   // does not carry line 3
    const auto& blocksA = after.value("1-1-1 A").keywords;
    ASSERT_EQ(blocksA.size(), 3);
    EXPECT_TRUE(blocksA.contains(moved));
    EXPECT_EQ(blocksA[2].keywordId, day.lines[2].id);
    EXPECT_DOUBLE_EQ(blocksA[2].startSeconds, 230 / 25.0);
    // A clip that was user-edited stays user-edited after the re-match.
    EXPECT_EQ(after.value("1-1-1 A").userEdited, true);

    // Re-matching the moved line itself keeps the hand-placed block and adds none beside it.
    ASSERT_TRUE(runToEnd(engine, [&] { auto t = engine.rematchSingleKeyword(day.lines[1].id, state); }));
    // Re-matching the moved line leaves A's three blocks exactly as they were: the corrected block
    // stays and no duplicate is added.
    EXPECT_EQ(state.timelineEdits().value("1-1-1 A").keywords, blocksA);
}

// ---- Captions from the transcription ---------------------------------------------------------

TEST(MatchingEngineTranscription, LoadsCaptionsAndSaysWhatIsMissing)
{
    // Loading captions from the transcription needs both a transcription and Auto Sequence XML.
    // With neither, nothing is shown or set.
    AppState state;
    MatchingEngine engine;
    engine.loadTranscriptionAsCaptions(state);
    EXPECT_FALSE(engine.showImportAlert());
    EXPECT_TRUE(state.statusMessage().isEmpty());

    QList<TranscriptionSegment> segments(3);
    for (int i = 0; i < 3; ++i) {
        segments[i].text = QStringLiteral("Satz %1").arg(i);
        segments[i].startTime = i;
        segments[i].endTime = i + 0.5;
    }
    state.transcription().setResult(segments);
    // Only the XML is missing, so the alert and the status point at the Auto Sequence.
    engine.loadTranscriptionAsCaptions(state);
    // A transcription exists: the message names the missing Auto Sequence, not the transcription.
    EXPECT_TRUE(engine.showImportAlert());
    EXPECT_FALSE(state.statusMessage().contains("No transcription found"));
    EXPECT_FALSE(engine.importAlertMessage().contains("No transcription found"));
    EXPECT_TRUE(state.statusMessage().contains("Auto Sequence"));

    // Minimal XML whose 1/25 s frame duration gives 25 fps.
    state.setAutoSequenceXML(QStringLiteral("<fcpxml><format frameDuration=\"1/25s\"/></fcpxml>"));
    // Clears the alert flag from the previous call so the next call's alert state is seen on its
    // own.
    engine.setShowImportAlert(false);
    engine.loadTranscriptionAsCaptions(state);
    ASSERT_EQ(state.captions().size(), 3);
    // Segment 2 starts at 2 s and becomes frame 86400 + 2 × 25 = 86450.
    EXPECT_EQ(state.captions()[2].startTime, 86400 + 50);
    EXPECT_EQ(state.statusMessage(), u("Loaded 3 captions from transcription (for matching)"));
    EXPECT_TRUE(engine.importAlertMessage().startsWith(u("Loaded 3 captions from transcription for matching.\n\nTo add")));
    // The alert body is checked by its start and by its count of five line breaks, not word for
    // word.
    EXPECT_EQ(engine.importAlertMessage().count('\n'), 5);
    ASSERT_TRUE(state.fcpxmlData().has_value());
    EXPECT_EQ(state.fcpxmlData()->projectName, u("Auto Sequence with Transcription"));
    EXPECT_DOUBLE_EQ(state.fcpxmlData()->frameRate, 25.0);
    EXPECT_TRUE(state.useAutoSequenceAsBase());
    const QUuid firstId = state.captions()[0].id;
    // Each load builds new captions with new ids instead of keeping the old ones.
    engine.loadTranscriptionAsCaptions(state);
    EXPECT_NE(state.captions()[0].id, firstId);
}

// ---- The editor's working copy ----------------------------------------------------------------

TEST(MatchingEngineEditor, StaleWorkingCopyIsCommittedBeforeThePlacements)
{
    // A run commits the active editor's uncommitted work first and then places its blocks, so a
    // later commit cannot write stale blocks back.
    AppState state;
    MatchingEngine engine;
    const Day day;
    day.load(state);
    // The editor shows clip A with an edit it has not committed yet: a stray block and a title.
    EditorState editor;
    // A no-op save action keeps the editor from saving anywhere while the test drives it.
    editor.setSaveAction([] { });
    editor.setAppState(&state);
    SyncClipData clipA;
    clipA.clipName = "1-1-1 A";
    clipA.clipOffset = 100000;
    clipA.clipDuration = 1500;
    editor.setClips({ clipA });
    // The setters run while isLoadingClip is set, and the edited flag is set by hand afterwards,
    // so the test decides whether the clip counts as edited.
    editor.isLoadingClip = true;
    editor.setKeywords({ EditorKeyword(day.lines[3].id, 40, 41, ConfidenceLevel::low) });
    editor.setZusatztitel({ EditorState::ZusatztitelBlock(QStringLiteral("Card"), 1, 2) });
    editor.isLoadingClip = false;
    editor.clipHasBeenEdited = true;
    state.setActiveEditor(&editor);

    ASSERT_TRUE(runToEnd(engine, [&] { engine.performMatching(state, Scope::wholeSession()); }));
    // The run cleared the edited flag after taking the working copy.
    EXPECT_FALSE(editor.clipHasBeenEdited);
    // A commit after the run (a reload or a clip switch) no longer writes the stale copy back.
    editor.commitCurrentClip();
    const ClipTimelineEdits entry = state.timelineEdits().value("1-1-1 A");
    // Only the three caption-backed blocks remain; the stray line-4 block is gone.
    ASSERT_EQ(entry.keywords.size(), 3);
    for (const EditorKeyword& block : entry.keywords)
        EXPECT_NE(block.keywordId, day.lines[3].id);
    // The title was not a keyword block, so it was kept through the placement.
    EXPECT_EQ(entry.zusatztitel.size(), 1);   // the pending title was kept

    // Pending edits count as manual work when a run is requested: the user is asked first.
    state.setTimelineEdits({});
    editor.isLoadingClip = true;
    editor.setKeywords({});
    editor.isLoadingClip = false;
    editor.clipHasBeenEdited = true;
    engine.requestMatching(state, Scope::clip("1-1-1 A"));
    EXPECT_TRUE(engine.showRematchConfirmation());
    // The request commits the pending editor state and marks clip A as user-edited.
    EXPECT_EQ(state.timelineEdits().value("1-1-1 A").userEdited, true);
    state.setActiveEditor(nullptr);
}

// ---- Language-model stages against the fake local server --------------------------------------

class MatchingEngineLanguageModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.handler = [this](const FakeOllamaServer::Request& request) {
            if (request.path.endsWith("/api/tags"))
                return FakeOllamaServer::json(tags());
            if (failGenerate)
                return FakeOllamaServer::Reply { 500, "{}", false };
            const QString prompt = request.json().value("prompt").toString();
            return FakeOllamaServer::json(reply(prompt.startsWith("KEYWORD:") ? "1 NEIN 90" : "4 12.4"));
        };
        // The client is a shared singleton, so its config is reset to defaults before each test
        // and again in TearDown.
        client.config = LLMConfig();
        day.load(state);
        state.setLlmEnabled(true);
    }
    void TearDown() override { client.config = LLMConfig(); }

    // Runs the given scope to completion; the default is the whole session.
    bool runWholeSession(const Scope& scope = Scope::wholeSession())
    {
        return runToEnd(engine, [&] { engine.performMatching(state, scope); });
    }
    // Counts only generate calls, leaving out the model-list queries.
    int generateRequests() const
    {
        return static_cast<int>(std::count_if(server.requests.begin(), server.requests.end(),
                                              [](const auto& r) { return r.path.endsWith("/api/generate"); }));
    }

    FakeOllamaServer server;
    // Members are built in declaration order, so the server exists before its URL is put into the
    // environment. ScopedEnv keeps the URL set for the fixture's lifetime.
    ScopedEnv baseUrl { "KESTRUNE_LLM_BASE_URL", server.baseUrl().toUtf8() };
    OllamaClient& client = OllamaClient::shared();
    // When true, the handler fails every generate call with a 500.
    bool failGenerate = false;
    Day day;
    AppState state;
    MatchingEngine engine;
};

TEST_F(MatchingEngineLanguageModel, VerifiesAndFillsGapsInTheClipsSlot)
{
    ASSERT_TRUE(runWholeSession());
    EXPECT_EQ(generateRequests(), 2);   // one doubtful line, one clip with gaps
    EXPECT_EQ(state.statusMessage(), u("Matched 3/4 keywords (3 total instances) using Per Clip + LLM mode"));
    const auto& results = state.matchResults();
    ASSERT_EQ(results.size(), 4);
    // Line 2's only match (below 0.8) was rejected: no status of a match it no longer has.
    EXPECT_TRUE(results[1].matches.isEmpty());
    EXPECT_EQ(results[1].matchStatus, MatchStatus::noMatch);
    // A rejected match also clears the line's best similarity, so nothing about it remains.
    EXPECT_DOUBLE_EQ(results[1].bestSimilarity, 0.0);
    // Line 4 was filled at 12.4 s into clip A, which lies in the second slot.
    ASSERT_EQ(results[3].matches.size(), 1);
    const CaptionMatch& filled = results[3].matches[0];
    EXPECT_EQ(filled.matchStatus, MatchStatus::llmFilled);
    // 12.4 s × 25 fps = 310 frames, added to 100000, the base the expected start uses for clip A.
    EXPECT_EQ(filled.caption.startTime, 100000 + 310);
    EXPECT_EQ(filled.caption.clipName, "1-1-1 A");
    // Filled matches carry a fixed similarity of 0.7.
    EXPECT_DOUBLE_EQ(filled.similarity, 0.7);
    const auto blocks = state.timelineEdits().value("1-1-1 A").keywords;
    EXPECT_TRUE(std::any_of(blocks.begin(), blocks.end(), [&](const EditorKeyword& b) {
        return b.keywordId == day.lines[3].id && qFuzzyCompare(b.startSeconds, 12.4);
    }));
}

TEST_F(MatchingEngineLanguageModel, EndTextNamesOnlyStagesThatRan)
{
    client.config.useForVerification = false;
    client.config.useForGapFilling = false;
    ASSERT_TRUE(runWholeSession());
    EXPECT_EQ(generateRequests(), 0);
    EXPECT_EQ(state.statusMessage(), u("Matched 3/4 keywords (3 total instances) using Per Clip mode"));
    EXPECT_EQ(state.matchResults()[1].matches.size(), 1);

    // A clip run asks the server nothing at all.
    client.config = LLMConfig();
    const auto before = server.requests.size();
    ASSERT_TRUE(runWholeSession(Scope::clip("1-1-1 A")));
    EXPECT_EQ(server.requests.size(), before);
    EXPECT_FALSE(state.statusMessage().contains("LLM"));
}

// When each generate call fails, the run still finishes. The status names both failed stages, and
// no match is rejected.
TEST_F(MatchingEngineLanguageModel, FailingStagesAreNamed)
{
    failGenerate = true;
    ASSERT_TRUE(runWholeSession());
    EXPECT_EQ(state.statusMessage(),
              u("Matched 3/4 keywords (3 total instances) using Per Clip mode (LLM verification and gap filling failed)"));
    EXPECT_EQ(state.matchResults()[1].matches.size(), 1);   // nothing rejected
}

// With the base URL pointed at an unreachable port, the stages are skipped without a failure note,
// and the fake server gets no request at all.
TEST_F(MatchingEngineLanguageModel, ServerDownSkipsTheStages)
{
    // This inner ScopedEnv overrides the fixture's URL for the rest of this test.
    ScopedEnv nowhere("KESTRUNE_LLM_BASE_URL", "http://127.0.0.1:1");
    ASSERT_TRUE(runWholeSession());
    EXPECT_EQ(state.statusMessage(), u("Matched 3/4 keywords (3 total instances) using Per Clip mode"));
    EXPECT_TRUE(server.requests.isEmpty());
}
