// The application state: defaults and settings write-backs, reset, the keyword store and its
// operations, merging of results and placements, and undo snapshots.
#include "model/AppState.h"

#include "core/JsonEncoding.h"
#include "core/UndoManager.h"
#include "core/UserDefaults.h"
#include "model/JsonCoding.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Counts reloads, so tests can tell when a keyword change forces the active editor to reload from
// the canonical store.
class FakeEditor : public QObject, public EditorReloading {
public:
    int reloads = 0;
    void reloadCurrentClipFromCanonical() override { ++reloads; }
};

// The scene defaults to "1" and the suffix to empty, so lines made without arguments share one
// scene and are plain numbered lines.
DialogueKeyword makeLine(const QString& character, const QString& dialogue, std::optional<QString> scene = QStringLiteral("1"),
                         QString suffix = {})
{
    DialogueKeyword k;
    k.character = character;
    k.dialogue = dialogue;
    k.sceneNumber = std::move(scene);
    k.suffix = std::move(suffix);
    return k;
}

Caption makeCaption(qint64 start)
{
    Caption c;
    c.text = QStringLiteral("caption %1").arg(start);
    c.startTime = start;
    c.endTime = start + 10;
    return c;
}

// Every match of the result shares one similarity and status, and each call gives the result a
// fresh id.
MatchResult makeResult(const QUuid& keywordId, QList<Caption> captions, double similarity, MatchStatus status,
                       std::optional<QString> note = std::nullopt)
{
    QList<CaptionMatch> matches;
    for (const Caption& c : captions) {
        CaptionMatch m;
        m.caption = c;
        m.similarity = similarity;
        m.matchStatus = status;
        matches.append(m);
    }
    return MatchResult(QUuid::createUuid(), keywordId, matches, status, note);
}

EditorKeyword makeBlock(const QUuid& keywordId, double start, double end)
{
    return EditorKeyword(keywordId, start, end, ConfidenceLevel::high);
}

// Everything an undo step must bring back, in comparable form.
struct StoreState {
    // Keywords, results and edits are held as encoded JSON, so equality compares their full
    // content, ids included.
    QByteArray lines;
    QByteArray results;
    QByteArray edits;
    SceneStartNumbers starts;
    bool operator==(const StoreState&) const = default;
};

StoreState capture(const AppState& state)
{
    // Timeline edits go into a JSON object keyed by clip name, so the capture compares each clip's
    // blocks.
    QJsonObject edits;
    for (auto it = state.timelineEdits().cbegin(); it != state.timelineEdits().cend(); ++it)
        edits.insert(it.key(), it->toJson());
    return {JsonEncoding::encode(JsonCoding::encodeList(state.keywords())),
            JsonEncoding::encode(JsonCoding::encodeList(state.matchResults())), JsonEncoding::encode(edits),
            state.sceneStartNumbers()};
}

// Display numbers listed in keyword order, so a test sees both the numbering and the order at
// once.
QStringList shownNumbers(const AppState& state)
{
    QStringList out;
    const auto numbers = state.keywordDisplayNumbers();
    for (const DialogueKeyword& k : state.keywords())
        out << numbers.value(k.id);
    return out;
}

QStringList dialogues(const AppState& state)
{
    QStringList out;
    for (const DialogueKeyword& k : state.keywords())
        out << k.dialogue;
    return out;
}

// Each test gets its own KESTRUNE_HOME in a temporary directory, so stored settings start empty
// and the user's real ones are never touched.
class AppStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        previousHome = qgetenv("KESTRUNE_HOME");
        qputenv("KESTRUNE_HOME", home.path().toUtf8());
        // Reloading after the variable changes makes the shared defaults read from the new home.
        UserDefaults::shared().reload();
    }
    void TearDown() override
    {
        // Restores the previous home and reloads, so later tests see the settings they started
        // with.
        qputenv("KESTRUNE_HOME", previousHome);
        UserDefaults::shared().reload();
    }

    // A fresh state with lines of the given texts, renumbered.
    void fill(AppState& state, const QList<DialogueKeyword>& lines)
    {
        // Renumbering right after setting the lines gives them numbers and display numbers before
        // any assertion.
        state.setKeywords(lines);
        state.renumberAllKeywords();
    }

    QTemporaryDir home;
    QByteArray previousHome;
};

} // namespace

TEST_F(AppStateTest, FreshStateDefaultsAndWritesOnlyLanguage)
{
    AppState state;
    EXPECT_EQ(state.currentPhase(), WorkflowPhase::transcribe);
    EXPECT_EQ(state.highestCompletedPhase(), WorkflowPhase::autoSequence);
    EXPECT_EQ(state.similarityThreshold(), 0.4);
    EXPECT_TRUE(state.enforceSceneMatching());
    EXPECT_TRUE(state.useAutoSequenceAsBase());
    EXPECT_TRUE(state.showClipGroupsTile());
    EXPECT_EQ(state.eventDirectCaptionsGeometryVersion(), 2);
    EXPECT_EQ(state.llmModelName(), "qwen3.5:9b");
    EXPECT_TRUE(state.keywords().isEmpty());
    EXPECT_TRUE(state.captions().isEmpty());
    EXPECT_TRUE(state.matchResults().isEmpty());
    EXPECT_TRUE(state.timelineEdits().isEmpty());
    EXPECT_TRUE(state.watermarkTexts().isEmpty());
    EXPECT_TRUE(state.includeZusatztitelDefault());
    EXPECT_TRUE(state.includeActionCutDefault());
    EXPECT_FALSE(state.markRejectedOutsideActionCutDefault());
    EXPECT_TRUE(state.useAlternativeCommas());
    EXPECT_FALSE(state.devMode());
    EXPECT_EQ(state.transcription().segmentationMode(), SegmentationMode::sentence);
    EXPECT_EQ(state.transcription().modelVersion(), TranscriptionModelVersion::speechAnalyzer);
    EXPECT_EQ(state.transcription().language(), "en");
    EXPECT_EQ(state.transcription().progress(), 0);
    // Constructing the state stores exactly one key, the language. Every other default is read
    // without being written.
    EXPECT_EQ(UserDefaults::shared().keys(), QStringList({"transcriptionLanguage"}));
    EXPECT_EQ(UserDefaults::shared().string("transcriptionLanguage"), "en");
}

TEST_F(AppStateTest, StoredSettingsAndTypeRule)
{
    UserDefaults& defaults = UserDefaults::shared();
    defaults.set("export.default.includeActionCut", false);
    defaults.set("export.default.handleStartFrames", 12);
    // A value of the wrong type is ignored, so a string here leaves the boolean at its default of
    // false.
    defaults.set("export.default.markRejectedOutsideActionCut", QStringLiteral("yes"));
    defaults.set("watermarkTexts", QStringLiteral("CONFIDENTIAL"));
    defaults.set("transcriptionLanguage", QStringLiteral("de"));
    {
        AppState state;
        EXPECT_FALSE(state.includeActionCutDefault());
        EXPECT_EQ(state.keywordHandleStartFramesDefault(), 12);
        EXPECT_FALSE(state.markRejectedOutsideActionCutDefault()); // a string reads as the default
        EXPECT_EQ(state.watermarkTexts(), "CONFIDENTIAL");
        EXPECT_EQ(state.transcription().language(), "de");
    }
    // The string "false" is not a boolean, so the second state falls back to the default of true
    // rather than reading it as off.
    defaults.set("export.default.includeActionCut", QStringLiteral("false"));
    AppState state;
    EXPECT_TRUE(state.includeActionCutDefault());
}

TEST_F(AppStateTest, SettingsWriteBack)
{
    AppState state;
    UserDefaults& defaults = UserDefaults::shared();
    state.setKeywordHandleStartFramesDefault(5);
    state.setKeywordHandleEndFramesDefault(7);
    state.setIncludeZusatztitelDefault(false);
    state.setIncludeActionCutDefault(false);
    state.setMarkRejectedOutsideActionCutDefault(true);
    state.setUseAlternativeCommas(false);
    state.setWatermarkTexts("A\nB");
    EXPECT_EQ(defaults.optionalInteger("export.default.handleStartFrames"), 5);
    EXPECT_EQ(defaults.optionalInteger("export.default.handleEndFrames"), 7);
    EXPECT_EQ(defaults.optionalBool("export.default.includeZusatztitel"), false);
    EXPECT_EQ(defaults.optionalBool("export.default.includeActionCut"), false);
    EXPECT_EQ(defaults.optionalBool("export.default.markRejectedOutsideActionCut"), true);
    EXPECT_EQ(defaults.optionalBool("useAlternativeCommas"), false);
    EXPECT_EQ(defaults.optionalString("watermarkTexts"), QStringLiteral("A\nB"));

    // A language set through the transcription part is written to the defaults at once.
    state.transcription().setLanguage("fr");
    EXPECT_EQ(defaults.string("transcriptionLanguage"), "fr");

    // Developer mode on: only its key; off: engine reset and two more keys.
    state.transcription().setModelVersion(TranscriptionModelVersion::v3);
    state.setDevMode(true);
    EXPECT_EQ(defaults.optionalBool("developerMode"), true);
    EXPECT_FALSE(defaults.contains("autoAdvancePhase"));
    EXPECT_EQ(state.transcription().modelVersion(), TranscriptionModelVersion::v3);
    state.setDevMode(false);
    EXPECT_EQ(defaults.optionalBool("developerMode"), false);
    EXPECT_EQ(defaults.optionalBool("autoAdvancePhase"), true);
    EXPECT_EQ(defaults.optionalBool("showTimecodes"), true);
    EXPECT_EQ(state.transcription().modelVersion(), TranscriptionModelVersion::speechAnalyzer);
}

TEST_F(AppStateTest, NotificationsAndRequests)
{
    AppState state;
    QList<AppState::Field> fields;
    int willChange = 0;
    QObject::connect(&state, &AppState::changed, [&](AppState::Field f) { fields.append(f); });
    QObject::connect(&state, &AppState::objectWillChange, [&] { ++willChange; });

    const QUuid line = QUuid::createUuid();
    // Each request raises the request id, even for the same line, so a repeated request still
    // reads as new: two calls give 2.
    state.requestLineRematch(line);
    state.requestLineRematch(line);
    EXPECT_EQ(state.rematchLineRequestId(), 2);
    EXPECT_EQ(state.rematchLineKeywordId(), line);
    state.markSessionLoaded();
    EXPECT_TRUE(state.sessionLoaded());
    EXPECT_EQ(state.sessionLoadGeneration(), 1);
    state.transcription().setProgress(0.5);
    EXPECT_EQ(fields.last(), AppState::Field::transcription);
    // Every changed notification here came with one objectWillChange, so the two counts match.
    EXPECT_EQ(willChange, fields.size());

    // Stale per-clip captions.
    EXPECT_FALSE(state.eventDirectCaptionsAreStale());
    // Geometry version 1 with no captions is not stale. With captions it is, and raising the
    // version to 2 clears it again.
    state.setEventDirectCaptionsGeometryVersion(1);
    EXPECT_FALSE(state.eventDirectCaptionsAreStale());
    state.setEventDirectCaptions({{"A001", {makeCaption(0)}}});
    EXPECT_TRUE(state.eventDirectCaptionsAreStale());
    state.setEventDirectCaptionsGeometryVersion(2);
    EXPECT_FALSE(state.eventDirectCaptionsAreStale());
}

TEST_F(AppStateTest, ResetClearsWorkAndKeepsSettingsAndCounters)
{
    AppState state;
    UndoManager undo;
    FakeEditor editor;
    state.setWindowUndoManager(&undo);
    state.setActiveEditor(&editor);
    UserDefaults::shared().set("AudioFileBookmark", QStringLiteral("/media/x.wav"));

    fill(state, {makeLine("A", "one"), makeLine("B", "two")});
    state.saveUndoState();
    // The saved step may still sit in an open undo group, so either an undo entry or a grouping
    // level above zero is accepted.
    ASSERT_TRUE(undo.canUndo() || undo.groupingLevel() > 0);
    state.setCurrentPhase(WorkflowPhase::keywords);
    state.setHighestCompletedPhase(WorkflowPhase::matchCaptions);
    state.setCaptions({makeCaption(0)});
    state.setMatchResults({makeResult(state.keywords()[0].id, {makeCaption(0)}, 0.9, MatchStatus::exactMatch)});
    state.setTimelineEdits({{"A001", ClipTimelineEdits({makeBlock(state.keywords()[0].id, 0, 1)})}});
    state.setScriptText("INT. HOUSE");
    state.setSceneStartNumbers({{"1", 10}});
    state.setSelectedScenes({"1"});
    state.setAudioFileURL(QUrl::fromLocalFile("/tmp/a.wav"));
    state.setIsEventDirectMode(true);
    state.setEventDirectCaptionsGeometryVersion(1);
    bool cancelled = false;
    // Reset must call the task's cancel callback; the flag shows it did.
    state.setEventDirectTask([&] { cancelled = true; });
    state.setEventDirectRunToken(QUuid::createUuid());
    state.transcription().setInProgress(true);
    state.transcription().setProgress(0.7);
    state.transcription().setError(QStringLiteral("boom"));
    state.transcription().setLanguage("de");
    state.transcription().setSegmentationMode(SegmentationMode::word);
    state.setMatchRunId(4);
    state.markSessionLoaded();
    state.setKeywordHandleStartFrames(3);
    state.setSimilarityThreshold(0.6);
    state.setWatermarkTexts("W");

    // Both flag values give the same outcome. The second pass starts from a state that is already
    // reset, so it also checks that a repeated reset keeps the cleared and the kept values.
    for (bool flag : {true, false}) {
        state.reset(flag);
        EXPECT_EQ(state.currentPhase(), WorkflowPhase::transcribe);
        EXPECT_EQ(state.highestCompletedPhase(), WorkflowPhase::autoSequence);
        EXPECT_TRUE(state.keywords().isEmpty());
        EXPECT_TRUE(state.keywordStore().isEmpty());
        EXPECT_TRUE(state.captions().isEmpty());
        EXPECT_TRUE(state.matchResults().isEmpty());
        EXPECT_TRUE(state.timelineEdits().isEmpty());
        EXPECT_TRUE(state.scriptText().isEmpty());
        EXPECT_TRUE(state.sceneStartNumbers().isEmpty());
        EXPECT_TRUE(state.selectedScenes().isEmpty());
        EXPECT_FALSE(state.audioFileURL());
        EXPECT_FALSE(state.isEventDirectMode());
        EXPECT_EQ(state.eventDirectCaptionsGeometryVersion(), 2);
        EXPECT_TRUE(cancelled);
        EXPECT_FALSE(state.hasEventDirectTask());
        EXPECT_FALSE(state.eventDirectRunToken());
        EXPECT_FALSE(state.transcription().inProgress());
        EXPECT_EQ(state.transcription().progress(), 0);
        EXPECT_FALSE(state.transcription().error());
        // Reset removes the stored audio bookmark from the defaults as well.
        EXPECT_FALSE(UserDefaults::shared().contains("AudioFileBookmark"));
        EXPECT_FALSE(undo.canUndo());
        EXPECT_EQ(state.activeEditor(), nullptr);
        // Kept.
        EXPECT_EQ(state.transcription().language(), "de");
        EXPECT_EQ(state.transcription().segmentationMode(), SegmentationMode::word);
        EXPECT_EQ(state.matchRunId(), 4);
        EXPECT_EQ(state.sessionLoadGeneration(), 1);
        EXPECT_EQ(state.keywordHandleStartFrames(), 3);
        EXPECT_EQ(state.similarityThreshold(), 0.6);
        EXPECT_EQ(state.watermarkTexts(), "W");
        EXPECT_EQ(state.windowUndoManager(), &undo);
    }
}

TEST_F(AppStateTest, KeywordsCacheAndShorterListKeepsRemainingResults)
{
    AppState state;
    FakeEditor editor;
    state.setActiveEditor(&editor);
    const DialogueKeyword a = makeLine("A", "a"), b = makeLine("B", "b"), c = makeLine("C", "c");
    fill(state, {a, b, c});
    const QList<DialogueKeyword> first = state.keywords();
    // The same data pointer on a second read shows the list is served from the cache, not rebuilt.
    EXPECT_EQ(state.keywords().constData(), first.constData()); // served from the cache
    state.updateKeyword(a.id, QStringLiteral("ANNA"));
    // An update replaces the cached list, so the next read returns new data with the new
    // character.
    EXPECT_NE(state.keywords().constData(), first.constData());
    EXPECT_EQ(state.keywords()[0].character, "ANNA");

    // Same length, one line replaced: results stay.
    state.setMatchResults({makeResult(a.id, {makeCaption(0)}, 0.9, MatchStatus::exactMatch),
                           makeResult(c.id, {makeCaption(20)}, 0.8, MatchStatus::closeMatch)});
    state.setTimelineEdits({{"A001", ClipTimelineEdits({makeBlock(a.id, 0, 1), makeBlock(c.id, 2, 3)})},
                            {"A002", ClipTimelineEdits({makeBlock(c.id, 5, 6)})}});
    const DialogueKeyword d = makeLine("D", "d");
    // Replacing b with d keeps the list at three lines, so both results stay and the editor is not
    // reloaded.
    state.setKeywords({state.keywords()[0], d, state.keywords()[2]});
    EXPECT_EQ(state.matchResults().size(), 2);
    EXPECT_EQ(editor.reloads, 0);

    // Shorter: only the removed line's result and blocks go.
    state.setKeywords({state.keywords()[0], state.keywords()[1]});
    ASSERT_EQ(state.matchResults().size(), 1);
    EXPECT_EQ(state.matchResults()[0].keywordId, a.id);
    EXPECT_EQ(state.timelineEdits()["A001"].keywords.size(), 1);
    EXPECT_TRUE(state.timelineEdits()["A002"].keywords.isEmpty());
    EXPECT_EQ(editor.reloads, 1);

    // Shorter without results: blocks untouched.
    state.setMatchResults({});
    state.setTimelineEdits({{"A001", ClipTimelineEdits({makeBlock(d.id, 0, 1)})}});
    // d has no result, so removing it leaves its block in A001.
    state.setKeywords({state.keywords()[0]});
    EXPECT_EQ(state.timelineEdits()["A001"].keywords.size(), 1);

    // A repeated id keeps the first occurrence.
    state.setKeywords({a, b, a});
    EXPECT_EQ(state.keywordOrder().size(), 2);
    EXPECT_EQ(state.keywords().size(), 2);
}

TEST_F(AppStateTest, ListOperations)
{
    AppState state;
    UndoManager undo;
    // Grouping by event is turned off, so each registered step counts at once without processing
    // events.
    undo.setGroupsByEvent(false);
    state.setWindowUndoManager(&undo);
    QList<DialogueKeyword> lines;
    for (int i = 0; i < 5; ++i)
        lines << makeLine("S", QString::number(i + 1));
    fill(state, lines);

    // An index of -3 inserts at the front, 99 at the end, and no index appends. Inserting
    // renumbers (the last line is 8) but registers no undo step.
    state.insertKeyword(makeLine("S", "first"), -3);
    state.insertKeyword(makeLine("S", "last"), 99);
    state.insertKeyword(makeLine("S", "end"));
    EXPECT_EQ(dialogues(state), QStringList({"first", "1", "2", "3", "4", "5", "last", "end"}));
    EXPECT_EQ(state.keywords().last().number, 8);
    EXPECT_EQ(undo.undoCount(), 0);

    // Moves that do nothing record nothing.
    const QUuid moved = state.keywords()[2].id;
    // Moving to its own index 2, to -1 or to 8 (past the last index, 7) changes nothing and
    // records nothing. The out-of-range indices are not treated as 0 or 7.
    state.moveKeyword(moved, 2);
    state.moveKeyword(moved, -1);
    state.moveKeyword(moved, 8);
    EXPECT_EQ(undo.undoCount(), 0);
    // A real move renumbers: line "2" is now first with number 1, and one undo step is registered.
    state.moveKeyword(moved, 0);
    EXPECT_EQ(dialogues(state).first(), "2");
    EXPECT_EQ(state.keywords()[0].number, 1);
    EXPECT_EQ(undo.undoCount(), 1);

    // Deleting by id keeps numbers; by index renumbers and reports the plain number.
    const QUuid gone = state.keywords()[1].id;
    state.setMatchResults({makeResult(gone, {makeCaption(0)}, 0.5, MatchStatus::minorDifference)});
    // Deleting by id drops the line's result but leaves the gap in the numbers: the new second
    // line keeps number 3.
    state.deleteKeyword(gone);
    EXPECT_TRUE(state.matchResults().isEmpty());
    EXPECT_EQ(state.keywords()[1].number, 3);
    state.renumberAllKeywords();

    // A copy of the fourth line with suffix "A" is stored back under the same id. With scene 1
    // starting at 12, renumbering shows it as "014A".
    DialogueKeyword variant = state.keywords()[3];
    variant.suffix = "A";
    state.storeKeyword(variant);
    state.setSceneStartNumbers({{"1", 12}});
    state.renumberAllKeywords();
    const qsizetype variantIndex = state.keywordOrder().indexOf(variant.id);
    EXPECT_EQ(shownNumbers(state)[variantIndex], "014A");
    state.deleteKeywordAtIndex(variantIndex, "Delete");
    // The status gives the plain number 14, without padding or suffix, and the delete adds one
    // undo step.
    EXPECT_EQ(state.statusMessage(), "Deleted keyword #14");
    EXPECT_EQ(undo.undoCount(), 2);
    // An index past the end deletes nothing and adds no undo step.
    state.deleteKeywordAtIndex(42, "Delete");
    EXPECT_EQ(undo.undoCount(), 2);
}

TEST_F(AppStateTest, CategoryDestinationAndPromotion)
{
    AppState state;
    DialogueKeyword p = makeLine("P", "p"), q = makeLine("Q", "q"), r = makeLine("R", "r"), s = makeLine("S", "s");
    r.isManuallyAdded = s.isManuallyAdded = true;
    s.suffix = "X";
    fill(state, {p, q, r, s});
    // Destinations count within the line's own category. The numbered p asked for 5 gets 1, the
    // last of two numbered slots. The manual s with the flag set maps 0 to 2. An unknown id gets
    // its destination back unchanged.
    EXPECT_EQ(state.categoryRelativeDestination(q.id, 0, false), 0);
    EXPECT_EQ(state.categoryRelativeDestination(s.id, 0, true), 2);
    EXPECT_EQ(state.categoryRelativeDestination(p.id, 5, false), 1);
    EXPECT_EQ(state.categoryRelativeDestination(QUuid::createUuid(), 3, false), 3);
    EXPECT_EQ(state.numberedKeywords().size(), 2);
    EXPECT_EQ(state.manualKeywords().size(), 2);

    AppState single;
    fill(single, {p, r});
    EXPECT_EQ(single.categoryRelativeDestination(p.id, 0, false), 1); // no numbered line left

    // Promotion puts s after the last numbered line (q) and before the manual r, clears its manual
    // flag and suffix, and sets the status.
    state.promoteKeywordToNumberedList(s.id);
    EXPECT_EQ(dialogues(state), QStringList({"p", "q", "s", "r"}));
    const DialogueKeyword promoted = *state.keywordFor(s.id);
    EXPECT_FALSE(promoted.isManuallyAdded);
    EXPECT_TRUE(promoted.suffix.isEmpty());
    EXPECT_EQ(state.statusMessage(), "Moved into the numbered list");

    AppState manualOnly;
    fill(manualOnly, {r, s});
    // With no numbered line, the promoted s goes to the front.
    manualOnly.promoteKeywordToNumberedList(s.id);
    EXPECT_EQ(dialogues(manualOnly), QStringList({"s", "r"}));
}

TEST_F(AppStateTest, NumberOverrides)
{
    AppState state;
    UndoManager undo;
    undo.setGroupsByEvent(false);
    state.setWindowUndoManager(&undo);
    const DialogueKeyword a = makeLine("ANNA", "a"), b = makeLine("BEN", "b"), c = makeLine("CARL", "c"),
                          other = makeLine("OTTO", "o", QStringLiteral("2"));
    DialogueKeyword v = makeLine("VERA", "v", QStringLiteral("1"), "A");
    fill(state, {a, b, c, v, other});
    using R = AppState::KeywordNumberOverrideResult;

    // Overrides must lie between 1 and 999: 1000 and 0 are rejected, while 999 succeeds below.
    EXPECT_EQ(state.setKeywordNumberOverride(a.id, 1000), R::outOfRange());
    EXPECT_EQ(state.setKeywordNumberOverride(a.id, 0), R::outOfRange());
    // Number 2 is already held by BEN in the same scene, so the result names that character.
    EXPECT_EQ(state.setKeywordNumberOverride(a.id, 2), R::duplicate("BEN"));
    // A suffixed line can neither get nor lose an override.
    EXPECT_EQ(state.setKeywordNumberOverride(v.id, 7), R::suffixedLine());
    EXPECT_EQ(state.setKeywordNumberOverride(v.id, std::nullopt), R::suffixedLine());
    // Clearing an override that does not exist succeeds, and none of these calls adds an undo
    // step.
    EXPECT_EQ(state.setKeywordNumberOverride(a.id, std::nullopt), R::success()); // nothing to remove
    EXPECT_EQ(undo.undoCount(), 0);

    // The same number is allowed in another scene.
    EXPECT_EQ(state.setKeywordNumberOverride(other.id, 2), R::success()); // other scene
    EXPECT_EQ(state.setKeywordNumberOverride(b.id, 999), R::success());
    // Overriding b to 999 does not shift c: c stays 003 and its variant v 003A.
    EXPECT_EQ(shownNumbers(state), QStringList({"001", "999", "003", "003A", "002"}));
    EXPECT_EQ(state.keywordFor(b.id)->number, 999);
    EXPECT_EQ(undo.undoCount(), 2);

    EXPECT_EQ(state.setKeywordNumberOverride(b.id, std::nullopt), R::success());
    EXPECT_EQ(shownNumbers(state)[1], "002");
    EXPECT_EQ(undo.undoCount(), 3);
    // The first undo brings back the 999 override, and the second removes it entirely.
    undo.undo();
    EXPECT_EQ(shownNumbers(state)[1], "999");
    undo.undo();
    EXPECT_EQ(shownNumbers(state)[1], "002");
    EXPECT_FALSE(state.keywordFor(b.id)->numberOverride);
}

TEST_F(AppStateTest, SceneStartNumbers)
{
    AppState state;
    UndoManager undo;
    // Grouping by event is off, so each renumbering counts as its own undo step at once.
    undo.setGroupsByEvent(false);
    state.setWindowUndoManager(&undo);
    fill(state, {makeLine("A", "a", QStringLiteral("12")), makeLine("B", "b", QStringLiteral("12")),
                 makeLine("C", "c", QStringLiteral("13"))});
    // Starts below 1 are rejected. A start of 1 is what is already in effect, so it reports
    // applied but adds no undo step.
    EXPECT_EQ(state.renumberScene("12", 0), AppState::RenumberResult::belowOne);
    EXPECT_EQ(state.renumberScene("12", -5), AppState::RenumberResult::belowOne);
    EXPECT_EQ(state.renumberScene("12", 1), AppState::RenumberResult::applied); // already in effect
    EXPECT_EQ(undo.undoCount(), 0);

    // Scene 12 now runs 040, 041, while scene 13 keeps 001.
    EXPECT_EQ(state.renumberScene("12", 40), AppState::RenumberResult::applied);
    EXPECT_EQ(shownNumbers(state), QStringList({"040", "041", "001"}));
    state.setSceneStartNumbers({{"12", 40}, {"12,13", 20}, {"14", 5}});
    // Going back to 1 removes every entry that contains scene 12, including the joined "12,13",
    // and keeps "14".
    EXPECT_EQ(state.renumberScene("12", 1), AppState::RenumberResult::applied);
    EXPECT_EQ(state.sceneStartNumbers(), SceneStartNumbers({{"14", 5}}));
    EXPECT_EQ(shownNumbers(state), QStringList({"001", "002", "001"}));

    // An undone start number stays undone after a later renumbering.
    state.setSceneStartNumbers({});
    state.renumberScene("13", 7);
    undo.undo();
    state.renumberAllKeywords();
    EXPECT_EQ(shownNumbers(state).last(), "001");
}

TEST_F(AppStateTest, SuffixesReanchorLines)
{
    AppState state;
    UndoManager undo;
    undo.setGroupsByEvent(false);
    state.setWindowUndoManager(&undo);
    const DialogueKeyword hello = makeLine("A", "Hello"), hi = makeLine("B", "Hi"), bye = makeLine("C", "Bye");
    fill(state, {hello, hi, bye});
    // The last argument decides whether an undo step is registered. Giving Hi suffix "A" moves it
    // behind Bye, where it shows as 002A.
    state.setKeywordSuffix(hi.id, "A", false);
    EXPECT_EQ(undo.undoCount(), 0);
    EXPECT_EQ(dialogues(state), QStringList({"Hello", "Bye", "Hi"}));
    EXPECT_EQ(shownNumbers(state), QStringList({"001", "002", "002A"}));
    // Changing the suffix letter keeps the order and registers one step.
    state.setKeywordSuffix(hi.id, "B", true);
    EXPECT_EQ(dialogues(state), QStringList({"Hello", "Bye", "Hi"}));
    EXPECT_EQ(undo.undoCount(), 1);
    // Clearing the suffix keeps Hi in place and gives it a number of its own, 003.
    state.setKeywordSuffix(hi.id, "", true);
    EXPECT_EQ(dialogues(state), QStringList({"Hello", "Bye", "Hi"}));
    EXPECT_EQ(shownNumbers(state), QStringList({"001", "002", "003"}));

    // Clearing a suffix that variants follow moves the line behind them.
    AppState second;
    const DialogueKeyword h1 = makeLine("A", "Hello"), h2 = makeLine("B", "Hi", QStringLiteral("1"), "A"),
                          h3 = makeLine("C", "Hey", QStringLiteral("1"), "B"), h4 = makeLine("D", "Bye");
    fill(second, {h1, h2, h3, h4});
    // Hi (001A) is followed by the variant Hey (001B). Clearing Hi's suffix moves it behind Hey:
    // Hey becomes 001B and Hi becomes 002.
    second.setKeywordSuffix(h2.id, "", false);
    EXPECT_EQ(dialogues(second), QStringList({"Hello", "Hey", "Hi", "Bye"}));
    EXPECT_EQ(shownNumbers(second), QStringList({"001", "001B", "002", "003"}));
}

TEST_F(AppStateTest, MergeSceneIntoPrevious)
{
    AppState state;
    UndoManager undo;
    undo.setGroupsByEvent(false);
    state.setWindowUndoManager(&undo);
    fill(state, {makeLine("X", "x", QStringLiteral("4")), makeLine("A", "a1", QStringLiteral("5")),
                 makeLine("Y", "y", QStringLiteral("4")), makeLine("B", "b1", QStringLiteral("6"))});
    state.setSelectedScenes({"6", "8"});
    const QStringList order = {"4", "5", "6"};
    // The first scene in the order has no previous scene, and "9" is not in the order; both give
    // nullopt and no undo step.
    EXPECT_FALSE(state.mergeSceneIntoPrevious("4", order));
    EXPECT_FALSE(state.mergeSceneIntoPrevious("9", order));
    EXPECT_EQ(undo.undoCount(), 0);
    // Scene 6 joins 5 under the key "5,6". Its line b1 moves right behind a1, so the merged scene
    // numbers 001, 002. The selection "6" becomes "5,6" while "8" stays.
    EXPECT_EQ(state.mergeSceneIntoPrevious("6", order), std::optional<QString>("5,6"));
    EXPECT_EQ(dialogues(state), QStringList({"x", "a1", "b1", "y"}));
    EXPECT_EQ(shownNumbers(state), QStringList({"001", "001", "002", "002"}));
    EXPECT_EQ(state.selectedScenes(), QSet<QString>({"5,6", "8"}));
    EXPECT_EQ(undo.undoCount(), 1);
}

TEST_F(AppStateTest, CombineMergesResultsAndPlacements)
{
    AppState state;
    const DialogueKeyword s = makeLine("S", "Hello"), a = makeLine("A", "there"), o = makeLine("O", "other");
    fill(state, {s, a, o});
    const Caption shared = makeCaption(100), own = makeCaption(50), extra = makeCaption(200);
    state.setMatchResults({makeResult(s.id, {shared, own}, 0.7, MatchStatus::closeMatch, QStringLiteral("a")),
                           makeResult(o.id, {}, 0, MatchStatus::noMatch),
                           makeResult(a.id, {shared, extra}, 0.7, MatchStatus::exactMatch, QStringLiteral("b"))});
    const EditorKeyword sBlock = makeBlock(s.id, 10.0, 12.0), aBlock = makeBlock(a.id, 12.4, 15.0),
                        oBlock = makeBlock(o.id, 11.0, 11.5);
    state.setTimelineEdits({{"A001", ClipTimelineEdits({sBlock, aBlock, oBlock})},
                            {"A002", ClipTimelineEdits({makeBlock(s.id, 1, 2)})},
                            {"A003", ClipTimelineEdits({makeBlock(a.id, 30, 31)})}});

    // Reverse argument order: the earlier line survives.
    ASSERT_TRUE(state.combineKeywords(a.id, s.id, false));
    EXPECT_FALSE(state.keywordFor(a.id));
    EXPECT_EQ(state.keywordFor(s.id)->dialogue, "Hello there");
    EXPECT_EQ(state.statusMessage(), "Combined into #001");
    EXPECT_EQ(state.keywordFor(o.id)->number, 2);

    ASSERT_EQ(state.matchResults().size(), 2);
    const MatchResult& merged = state.matchResults()[0];
    EXPECT_EQ(merged.keywordId, s.id);
    QList<qint64> starts;
    for (const auto& m : merged.matches)
        starts << m.caption.startTime;
    // Matches of both results are merged by start time, with the caption shared at 100 listed
    // once.
    EXPECT_EQ(starts, QList<qint64>({50, 100, 200})); // shared caption once, sorted
    EXPECT_EQ(merged.matchStatus, MatchStatus::closeMatch); // tie keeps the survivor's
    // Different notes are joined with " | ".
    EXPECT_EQ(merged.note, std::optional<QString>("a | b"));

    const ClipTimelineEdits clip = state.timelineEdits()["A001"];
    ASSERT_EQ(clip.keywords.size(), 2);
    EXPECT_EQ(clip.keywords[0].id, sBlock.id);
    // The absorbed block starts 0.4 s after the survivor's end at 12.0. The survivor is stretched
    // to 15.0 and marked user-corrected, and the clip is flagged as user-edited.
    EXPECT_EQ(clip.keywords[0].endSeconds, 15.0);
    EXPECT_TRUE(clip.keywords[0].isUserCorrected);
    EXPECT_EQ(clip.keywords[1].id, oBlock.id);
    EXPECT_EQ(clip.userEdited, std::optional<bool>(true));
    EXPECT_FALSE(state.timelineEdits()["A002"].userEdited); // only survivor blocks: untouched
    // The absorbed line's block in A003 is retargeted to s, which also flags that clip as
    // user-edited.
    EXPECT_EQ(state.timelineEdits()["A003"].keywords[0].keywordId, s.id);
    EXPECT_EQ(state.timelineEdits()["A003"].userEdited, std::optional<bool>(true));

    // Combining a line with itself or with an unknown id is refused.
    EXPECT_FALSE(state.combineKeywords(s.id, s.id, false));
    EXPECT_FALSE(state.combineKeywords(s.id, QUuid::createUuid(), false));
}

TEST_F(AppStateTest, MergeRulesTable)
{
    struct Case {
        const char* name;
        std::optional<QString> survivorNote;
        std::optional<QString> absorbedNote;
        double survivorSimilarity;
        double absorbedSimilarity;
        double absorbedStart;
        std::optional<QString> expectedNote;
        MatchStatus expectedStatus;
        qsizetype expectedBlocks;
    };
    // The survivor's block ends at 12. Gaps of 0.4 and 0.5 s join the blocks into one, while a gap
    // of 0.6 s keeps two. A better absorbed similarity brings its status with it; a tie or a lower
    // one keeps the survivor's. Equal notes stay once, and absent plus empty gives none.
    const QList<Case> cases = {
        {"notes a b, absorbed better, join", QStringLiteral("a"), QStringLiteral("b"), 0.5, 0.9, 12.4, QStringLiteral("a | b"),
         MatchStatus::exactMatch, 1},
        {"equal notes, gap", QStringLiteral("a"), QStringLiteral("a"), 0.9, 0.5, 12.6, QStringLiteral("a"),
         MatchStatus::closeMatch, 2},
        {"absent and empty notes", std::nullopt, QString(""), 0.9, 0.9, 12.5, std::nullopt, MatchStatus::closeMatch, 1},
    };
    for (const Case& c : cases) {
        AppState state;
        const DialogueKeyword s = makeLine("S", "s"), a = makeLine("A", "a");
        fill(state, {s, a});
        state.setMatchResults({makeResult(s.id, {makeCaption(0)}, c.survivorSimilarity, MatchStatus::closeMatch, c.survivorNote),
                               makeResult(a.id, {makeCaption(5)}, c.absorbedSimilarity, MatchStatus::exactMatch, c.absorbedNote)});
        state.setTimelineEdits({{"C", ClipTimelineEdits({makeBlock(s.id, 10, 12), makeBlock(a.id, c.absorbedStart, 15)})}});
        state.combineKeywords(s.id, a.id, false);
        ASSERT_EQ(state.matchResults().size(), 1) << c.name;
        EXPECT_EQ(state.matchResults()[0].note, c.expectedNote) << c.name;
        EXPECT_EQ(state.matchResults()[0].matchStatus, c.expectedStatus) << c.name;
        // The merged best similarity is the higher of the two, whichever status wins.
        EXPECT_EQ(state.matchResults()[0].bestSimilarity, std::max(c.survivorSimilarity, c.absorbedSimilarity)) << c.name;
        EXPECT_EQ(state.timelineEdits()["C"].keywords.size(), c.expectedBlocks) << c.name;
        for (const auto& block : state.timelineEdits()["C"].keywords)
            EXPECT_EQ(block.keywordId, s.id) << c.name;
    }

    // An unmatched survivor takes over the absorbed result as it was.
    AppState state;
    const DialogueKeyword s = makeLine("S", "s"), a = makeLine("A", "a");
    fill(state, {s, a});
    const MatchResult ra = makeResult(a.id, {makeCaption(5)}, 0.8, MatchStatus::minorDifference, QStringLiteral("n"));
    state.setMatchResults({ra});
    state.combineKeywords(s.id, a.id, false);
    ASSERT_EQ(state.matchResults().size(), 1);
    // The absorbed result keeps its own id, status and note, with only its keyword id changed to
    // the survivor's.
    EXPECT_EQ(state.matchResults()[0].id, ra.id);
    EXPECT_EQ(state.matchResults()[0].keywordId, s.id);
    EXPECT_EQ(state.matchResults()[0].matchStatus, ra.matchStatus);
    EXPECT_EQ(state.matchResults()[0].note, ra.note);
}

TEST_F(AppStateTest, UndoRestoresEachOperationExactlyAndRedoReapplies)
{
    struct Op {
        const char* name;
        std::function<void(AppState&, const QList<QUuid>&)> run;
    };
    // Each operation runs on a fresh state with two scenes, one manual line, two results, two
    // placements and a start number for scene 2, so every operation changes something.
    const QList<Op> ops = {
        {"delete", [](AppState& s, const QList<QUuid>&) { s.deleteKeywordAtIndex(1, "Delete"); }},
        {"move", [](AppState& s, const QList<QUuid>& ids) { s.moveKeyword(ids[0], 3); }},
        {"promote", [](AppState& s, const QList<QUuid>& ids) { s.promoteKeywordToNumberedList(ids[4]); }},
        {"override", [](AppState& s, const QList<QUuid>& ids) { s.setKeywordNumberOverride(ids[0], 50); }},
        {"scene start", [](AppState& s, const QList<QUuid>&) { s.renumberScene("1", 20); }},
        {"suffix", [](AppState& s, const QList<QUuid>& ids) { s.setKeywordSuffix(ids[1], "A", true); }},
        {"merge scenes", [](AppState& s, const QList<QUuid>&) { s.mergeSceneIntoPrevious("2", {"1", "2"}); }},
        {"combine", [](AppState& s, const QList<QUuid>& ids) { s.combineKeywords(ids[0], ids[1], true); }},
    };
    for (const Op& op : ops) {
        AppState state;
        UndoManager undo;
        state.setWindowUndoManager(&undo);
        DialogueKeyword manual = makeLine("M", "m");
        manual.isManuallyAdded = true;
        const QList<DialogueKeyword> lines = {makeLine("A", "a"), makeLine("B", "b"), makeLine("C", "c", QStringLiteral("2")),
                                              makeLine("D", "d", QStringLiteral("2")), manual};
        fill(state, lines);
        QList<QUuid> ids;
        for (const auto& l : lines)
            ids << l.id;
        state.setMatchResults({makeResult(ids[0], {makeCaption(0)}, 0.9, MatchStatus::exactMatch, QStringLiteral("x")),
                               makeResult(ids[1], {makeCaption(20)}, 0.6, MatchStatus::minorDifference)});
        state.setTimelineEdits({{"A001", ClipTimelineEdits({makeBlock(ids[0], 1, 2), makeBlock(ids[1], 2.2, 3)})}});
        state.setSceneStartNumbers({{"2", 5}});

        const StoreState before = capture(state);
        op.run(state, ids);
        QCoreApplication::processEvents(); // closes the event's undo group
        const StoreState after = capture(state);
        ASSERT_NE(after, before) << op.name;
        // Each operation must register exactly one undo step, named "Edit Keywords".
        ASSERT_EQ(undo.undoCount(), 1) << op.name;
        EXPECT_EQ(undo.undoActionName(), "Edit Keywords") << op.name;

        undo.undo();
        // Undo must restore lines, results, edits and scene starts byte for byte. Redo must bring
        // back exactly the state after the operation, and undoing again must return to the state
        // before it.
        EXPECT_EQ(capture(state), before) << op.name;
        QCoreApplication::processEvents();
        // The "Undo" status appears only after pending events are processed.
        EXPECT_EQ(state.statusMessage(), "Undo") << op.name;
        undo.redo();
        EXPECT_EQ(capture(state), after) << op.name;
        undo.undo();
        EXPECT_EQ(capture(state), before) << op.name;
    }
}

TEST_F(AppStateTest, UndoWithoutManagerAndEditorReload)
{
    AppState state;
    FakeEditor editor;
    state.setActiveEditor(&editor);
    fill(state, {makeLine("A", "a"), makeLine("B", "b")});
    state.moveKeyword(state.keywords()[0].id, 1); // works, nothing registered
    EXPECT_EQ(dialogues(state), QStringList({"b", "a"}));

    UndoManager undo;
    undo.setGroupsByEvent(false);
    state.setWindowUndoManager(&undo);
    // Deleting an unknown id still reloads the editor, which gives the first reload.
    state.deleteKeyword(QUuid::createUuid()); // unknown id still reloads
    EXPECT_EQ(editor.reloads, 1);
    state.moveKeyword(state.keywords()[0].id, 1);
    // Undoing the move reloads the editor again and restores the order b, a.
    undo.undo();
    EXPECT_EQ(editor.reloads, 2);
    EXPECT_EQ(dialogues(state), QStringList({"b", "a"}));

    // Levels are kept at 50.
    for (int i = 0; i < 60; ++i)
        state.moveKeyword(state.keywords()[0].id, 1);
    // Sixty moves leave only the latest 50 steps.
    EXPECT_EQ(undo.undoCount(), 50);
}

TEST_F(AppStateTest, RenumberWritesOnlyChangedEntriesAndSpeakerColours)
{
    AppState state;
    fill(state, {makeLine("A", "a"), makeLine("B", "b"), makeLine("A", "c")});
    int writes = 0;
    QObject::connect(&state, &AppState::changed, [&](AppState::Field f) {
        if (f == AppState::Field::keywordStore)
            ++writes;
    });
    // Nothing has changed, so renumbering writes no keyword-store change.
    state.renumberAllKeywords();
    EXPECT_EQ(writes, 0);
    state.setSceneStartNumbers({{"1", 3}});
    state.renumberAllKeywords();
    // A start of 3 changes every line's number, so each of the three lines is written once.
    EXPECT_EQ(writes, 3);

    // A is the first speaker and B the second. The unknown Z takes the colour after all the known
    // speakers, and an empty name gets grey.
    EXPECT_EQ(state.colorForSpeaker("A"), QColor::fromRgbF(0.2f, 0.6f, 0.9f));
    EXPECT_EQ(state.colorForSpeaker("B"), QColor::fromRgbF(0.9f, 0.4f, 0.4f));
    EXPECT_EQ(state.colorForSpeaker("Z"), QColor::fromRgbF(0.3f, 0.8f, 0.5f)); // after all known speakers
    EXPECT_EQ(state.colorForSpeaker(""), QColor(142, 142, 147));

    // Updating an unknown id writes nothing.
    state.updateKeyword(QUuid::createUuid(), QStringLiteral("nobody"));
    EXPECT_EQ(writes, 3);
}

TEST_F(AppStateTest, CommaSettingFollowsItsKey)
{
    AppState state;
    int changes = 0;
    QObject::connect(&state, &AppState::changed, [&](AppState::Field field) {
        if (field == AppState::Field::useAlternativeCommas)
            ++changes;
    });
    // A value written straight to the defaults is picked up by the state and notifies once.
    UserDefaults::shared().set("useAlternativeCommas", false);
    EXPECT_FALSE(state.useAlternativeCommas());
    EXPECT_EQ(changes, 1);
    UserDefaults::shared().set("useAlternativeCommas", QStringLiteral("no"));  // another type reads as on
    EXPECT_TRUE(state.useAlternativeCommas());
    // The setter writes false back, giving exactly one more notification, so the count is 3.
    state.setUseAlternativeCommas(false);
    EXPECT_EQ(changes, 3);  // the write-back of the setter does not notify twice
    EXPECT_EQ(UserDefaults::shared().optionalBool("useAlternativeCommas"), false);
}
