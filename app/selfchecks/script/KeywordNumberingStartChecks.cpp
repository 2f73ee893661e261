// Sections I, I(b) and J of the keyword-numbering harness: per-scene start numbers on every
// surface and through every renumbering, re-parse, settings file, suffix, merge, validation and
// undo; gap fill and split under a start; and the reviewer's counter-checks.
#include "editor/editing/BlockEditing.h"
#include "editor/editing/KeywordPlacement.h"
#include "editor/editing/ScriptOrderLookup.h"
#include "model/keywords/KeywordNumbering.h"
#include "scripteditor/ScriptEditingSession.h"
#include "selfchecks/HarnessText.h"
#include "selfchecks/PinnedSettings.h"
#include "selfchecks/script/KeywordNumberingSections.h"
#include "selfchecks/script/KeywordNumberingTests.h"
#include "selfchecks/script/ScriptFixtures.h"
#include "sessions/SessionRecords.h"

#include <QJsonDocument>
#include <exception>

namespace KeywordNumberingSections {

namespace {

// Scene order handed to mergeSceneIntoPrevious; it puts "8" directly before "9", so merging scene
// 9 folds it into scene 8 under the combined key "8,9".
const QStringList displayOrder{"8", "9", "10", "11", "12"};

// Builds a fresh state each time, so no check shares numbering, start entries or undo history with
// another. The counting undo manager is installed before the golden script is loaded.
std::unique_ptr<AppState> goldenState()
{
    auto state = std::make_unique<AppState>();
    state->setWindowUndoManager(new CountingUndoManager(state.get()));
    state->setKeywords(KeywordNumberingTests::goldenScript());
    return state;
}

std::unique_ptr<AppState> offsetState()
{
    auto state = goldenState();
    state->renumberScene(QStringLiteral("9"), 26);
    return state;
}

// Formats a possibly missing number for a failure message, using the harness's nil text when there
// is no value.
QString optionalNumber(const std::optional<qint64>& n)
{
    return HarnessText::orNil(n);
}

// Number of the scene's first line, or nullopt when the scene has no lines. A comparison such as
// `== 26` then simply fails instead of reading a missing value.
std::optional<qint64> firstNumberOf(const QString& scene, const AppState& state)
{
    const std::optional<DialogueKeyword> k = ScriptFixtures::firstOfScene(scene, state.keywords());
    return k ? std::optional<qint64>(k->number) : std::nullopt;
}

// Reads the raw stored entry, so a cleared entry (nullopt) can be told apart from one that holds a
// value. Contrast startOf, which resolves the effective start.
std::optional<qint64> startEntry(const AppState& state, const QString& scene)
{
    return state.sceneStartNumbers().contains(scene) ? std::optional<qint64>(state.sceneStartNumbers().value(scene))
                                                     : std::nullopt;
}

// Effective start resolved by KeywordNumbering::startNumber from the stored map. The J checks
// expect this to read 1 once a scene's custom start has been reset.
qint64 startOf(const AppState& state, const QString& scene)
{
    return KeywordNumbering::startNumber(scene, state.sceneStartNumbers());
}

// "[\"8\": [1, 2, 3], …]" — scene key to the numbers of its lines.
QString groupingText(const QMap<QString, QList<qint64>>& groups)
{
    QStringList entries;
    // QMap iterates in key order, so the grouping text in a failure message comes out in the same
    // order on every run.
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        entries.append(QLatin1Char('"') + it.key() + QStringLiteral("\": ") + HarnessText::list(it.value()));
    return QLatin1Char('[') + entries.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Renders the decoded start map for I10's message. An absent map and an empty map both print as
// "[:]".
QString startMapText(const std::optional<SceneStartNumbers>& starts)
{
    QStringList entries;
    if (starts) {
        for (auto it = starts->cbegin(); it != starts->cend(); ++it)
            entries.append(QLatin1Char('"') + it.key() + QStringLiteral("\": ") + QString::number(it.value()));
    }
    return entries.isEmpty() ? QStringLiteral("[:]") : QLatin1Char('[') + entries.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// ---- Section I -------------------------------------------------------------------------------

void testCustomStartNumbersTheScene(HarnessReport& r)
{
    // Scene 9 must read exactly [26, 27]. The second check confirms the custom start leaked into
    // no other scene.
    const auto state = offsetState();
    const QList<qint64> nine = ScriptFixtures::numbers(ScriptFixtures::ofScene(QStringLiteral("9"), state->keywords()));
    r.check(nine == QList<qint64>{26, 27}, QStringLiteral("I1: scene 9 is numbered from 26 (got ") + HarnessText::list(nine)
                                               + QLatin1Char(')'));
    // Groups the other scenes' numbers in script order. A line with no scene number is collected
    // under the empty key.
    QMap<QString, QList<qint64>> others;
    for (const DialogueKeyword& k : state->keywords()) {
        if (k.sceneNumber != QStringLiteral("9"))
            others[k.sceneNumber.value_or(QString())].append(k.number);
    }
    // Each group's i-th number must equal i + 1; for example, three lines in scene 8 must read [1,
    // 2, 3]. An empty group passes vacuously.
    bool fromOne = true;
    for (const QList<qint64>& numbers : std::as_const(others)) {
        for (qsizetype i = 0; i < numbers.size(); ++i)
            fromOne = fromOne && numbers[i] == i + 1;
    }
    r.check(fromOne, QStringLiteral("I2: no other scene is shifted — each still runs 1…n (") + groupingText(others)
                         + QLatin1Char(')'));
}

void testCustomStartAgreesOnAllThreeSurfaces(HarnessReport& r)
{
    const auto state = offsetState();
    // The block store is built from the same keywords. Without copying the start map into it on
    // the next line, the store would number scene 9 from 1 and disagree with the other two
    // surfaces.
    const auto store = ScriptFixtures::store(state->keywords());
    store->setSceneStartNumbers(state->sceneStartNumbers());
    const QHash<QUuid, QString> classic = state->keywordDisplayNumbers();
    QStringList entries;
    for (const DialogueKeyword& k : state->keywords()) {
        const QString stored = k.displayNumber();
        // A line missing from the classic map shows as "?", which can never equal a real number,
        // so it is reported as a mismatch.
        const QString list = classic.value(k.id, QStringLiteral("?"));
        const QString block = store->displayNumber(k.id);
        // A line is listed only when any of the three renderings differs. The message names all
        // three values so the odd one out is visible.
        if (stored != list || list != block)
            entries.append(k.dialogue + QStringLiteral(": stored ") + stored + QStringLiteral(", list ") + list
                           + QStringLiteral(", block ") + block);
    }
    QString message = QStringLiteral("I3: Classic List, Block Editor and the exported number agree under a custom start");
    if (!entries.isEmpty())
        message += QStringLiteral(" — ") + entries.join(QStringLiteral("; "));
    r.check(entries.isEmpty(), message);
    const std::optional<DialogueKeyword> first = ScriptFixtures::firstOfScene(QStringLiteral("9"), state->keywords());
    const QString badge = first ? store->displayNumber(first->id) : QStringLiteral("?");
    // Badges are three-digit, zero-padded numbers: start 26 gives "026".
    r.check(badge == QStringLiteral("026"), QStringLiteral("I4: the Block Editor badge shows 026, not 001 (got ") + badge
                                                 + QLatin1Char(')'));
}

void testCustomStartReachesFinalCut(HarnessReport& r)
{
    const auto state = offsetState();
    // The editor is wired to the state and given a no-op save action, so committing does not write
    // anywhere. It is then registered as the active editor so the export can see its clip.
    EditorState editor;
    editor.setAppState(state.get());
    editor.setSaveAction([] {});
    // A single clip belongs to scene 9. loadClip(0) selects it before blocks are set, so
    // setKeywords and commitCurrentClip act on that clip.
    editor.setClips({KeywordNumberingTests::sceneClip(QStringLiteral("9-1-1 Cam A"), QStringLiteral("9"))});
    editor.setClipNames({QStringLiteral("9-1-1 Cam A")});
    state->setActiveEditor(&editor);
    editor.loadClip(0);
    QList<EditorKeyword> blocks;
    // Two back-to-back blocks, 0–5 s and 5–10 s, for scene 9's two lines. If a lookup fails, that
    // block is left out and I5 fails on the missing prefix.
    if (const auto l1 = line(QStringLiteral("S9-L1"), *state))
        blocks.append(block(*l1, 0.0, 5.0));
    if (const auto l2 = line(QStringLiteral("S9-L2"), *state))
        blocks.append(block(*l2, 5.0, 10.0));
    editor.setKeywords(blocks);
    editor.commitCurrentClip();
    // These settings stay pinned for as long as the local object lives, which covers the export
    // call below.
    const PinnedSettings pinned({{QStringLiteral("characterNameCase"), QJsonValue(QStringLiteral("uppercase"))},
                                 {QStringLiteral("useAlternativeCommas"), QJsonValue(true)}});
    const QStringList values =
        KeywordNumberingTests::exportedKeywordValues(*state, editor.clipNames(), r).value(QStringLiteral("9-1-1 Cam A"));
    // True when any exported value for the clip begins with the prefix. The trailing space in "026
    // " keeps a value like "0260…" from matching.
    const auto startsWith = [&](const QString& prefix) {
        return std::any_of(values.cbegin(), values.cend(), [&](const QString& v) { return v.startsWith(prefix); });
    };
    r.check(startsWith(QStringLiteral("026 ")) && startsWith(QStringLiteral("027 ")),
            QStringLiteral("I5: the FCPXML markers carry 026/027, not 001/002 (exported ") + HarnessText::list(values)
                + QLatin1Char(')'));
    // The state holds a pointer to this local editor. It is detached here before the editor goes
    // out of scope.
    state->setActiveEditor(nullptr);
}

void testStartSurvivesEveryRenumber(HarnessReport& r)
{
    const auto state = offsetState();
    // Renumbering twice checks that a plain renumber neither resets the custom start nor drifts on
    // repetition.
    state->renumberAllKeywords();
    state->renumberAllKeywords();
    r.check(firstNumberOf(QStringLiteral("9"), *state) == 26,
            QStringLiteral("I6: a bare renumberAllKeywords() does not reset the scene to 1"));
    // A scene-8 line is inserted at position 3, away from scene 9. Scene 9's first number must
    // stay 26.
    state->insertKeyword(ScriptFixtures::line(0, speakerA, QStringLiteral("8"), QStringLiteral("S8-L4")), 3);
    const std::optional<qint64> first = firstNumberOf(QStringLiteral("9"), *state);
    r.check(first == 26, QStringLiteral("I7: an edit elsewhere in the script does not reset the scene to 1 (got ")
                             + optionalNumber(first) + QLatin1Char(')'));
    const QList<DialogueKeyword> lines = state->keywords();
    // Finds the index just after scene 9's last line; if scene 9 is absent, `at` stays at the end.
    // The new S9-L3 is then appended to the offset scene.
    qsizetype at = lines.size();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].sceneNumber == QStringLiteral("9"))
            at = i + 1;
    }
    state->insertKeyword(ScriptFixtures::line(0, speakerB, QStringLiteral("9"), QStringLiteral("S9-L3")), at);
    const std::optional<qint64> added = numberOf(QStringLiteral("S9-L3"), *state);
    // After 26 and 27, the next line in the offset scene must continue at 28.
    r.check(added == 28, QStringLiteral("I8: a new line in the offset scene is 028 (got ") + optionalNumber(added)
                             + QLatin1Char(')'));
}

void testStartSurvivesReparse(HarnessReport& r)
{
    const auto state = offsetState();
    // Simulates a re-parse: a fresh golden script carrying no numbering state, plus an extra
    // scene-9 line after the scene's last existing line.
    QList<DialogueKeyword> fresh = KeywordNumberingTests::goldenScript();
    qsizetype at = fresh.size();
    for (qsizetype i = 0; i < fresh.size(); ++i) {
        if (fresh[i].sceneNumber == QStringLiteral("9"))
            at = i + 1;
    }
    fresh.insert(at, ScriptFixtures::line(3, speakerA, QStringLiteral("9"), QStringLiteral("S9-L3")));
    // setKeywords replaces the lines but not the state's start map. The renumber that follows must
    // therefore still start scene 9 at 26, giving [26, 27, 28].
    state->setKeywords(fresh);
    state->renumberAllKeywords();
    const QList<qint64> nine = ScriptFixtures::numbers(ScriptFixtures::ofScene(QStringLiteral("9"), state->keywords()));
    r.check(nine == QList<qint64>{26, 27, 28},
            QStringLiteral("I9: the start survives a re-parse and the new pages continue it (got ") + HarnessText::list(nine)
                + QLatin1Char(')'));
}

void testStartSurvivesSessionRoundTrip(HarnessReport& r)
{
    SessionSettings settings;
    settings.sceneStartNumbers = SceneStartNumbers{{QStringLiteral("9"), 26}};
    std::optional<SessionSettings> decoded;
    try {
        // Round-trips through compact JSON text, as a file write and read would. If anything
        // throws, the check fails and returns before `decoded` is dereferenced.
        const QByteArray data = QJsonDocument(settings.toJson()).toJson(QJsonDocument::Compact);
        decoded = SessionSettings::fromJson(QJsonDocument::fromJson(data).object());
    } catch (const std::exception&) {
        r.fail(QStringLiteral("I10: settings.json round trip encodes and decodes"));
        return;
    }
    r.check(decoded->sceneStartNumbers == SceneStartNumbers{{QStringLiteral("9"), 26}},
            QStringLiteral("I10: settings.json carries the per-scene starts (got ") + startMapText(decoded->sceneStartNumbers)
                + QLatin1Char(')'));
    // Settings text with no per-scene start key, as written before the field existed. It must
    // decode, and its start map must come back without a value rather than as an empty map.
    const QByteArray legacy =
        "{\"similarityThreshold\":0.4,\"keywordHandleStartFrames\":0,\"keywordHandleEndFrames\":0,\"selectedScenes\":[],"
        "\"autoSequenceGenerated\":false,\"eventClipCount\":0,\"transcriptionLanguage\":\"de\",\"availableScenes\":[],"
        "\"completedClipGroups\":[]}";
    bool legacyOk = false;
    try {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(legacy, &error);
        // A JSON parse error also counts as failure, not only an exception from fromJson.
        legacyOk = error.error == QJsonParseError::NoError
            && !SessionSettings::fromJson(document.object()).sceneStartNumbers.has_value();
    } catch (const std::exception&) {
        legacyOk = false;
    }
    r.check(legacyOk, QStringLiteral("I11: a pre-#586 settings.json still decodes, with no custom starts"));
}

void testSuffixesUnderACustomStart(HarnessReport& r)
{
    const auto state = goldenState();
    state->renumberScene(QStringLiteral("9"), 26);
    // Scene 10 starts at 40, so S10-L2 is base number 41. Marking it as a "V" variant must keep
    // that number and give "041V".
    state->renumberScene(QStringLiteral("10"), 40);
    if (const auto l2 = line(QStringLiteral("S10-L2"), *state))
        state->setKeywordSuffix(l2->id, QStringLiteral("V"), true);
    const QString s10 = storedNumber(QStringLiteral("S10-L2"), *state);
    r.check(s10 == QStringLiteral("041V"),
            QStringLiteral("I12: a variant in an offset scene keeps its base's number (got ") + s10 + QLatin1Char(')'));
    // S9-L2 is scene 9's last line. Suffixing it makes it a variant of the preceding S9-L1,
    // numbered 26, so it reads "026V" rather than "027V".
    if (const auto l2 = line(QStringLiteral("S9-L2"), *state))
        state->setKeywordSuffix(l2->id, QStringLiteral("V"), true);
    const QString s9 = storedNumber(QStringLiteral("S9-L2"), *state);
    r.check(s9 == QStringLiteral("026V"),
            QStringLiteral("I12b: suffixing an offset scene's LAST line re-bases it onto the preceding line, at that line's offset "
                           "number (got ")
                + s9 + QLatin1Char(')'));
    // Three slots: a plain scene-8 line, then a scene-9 variant with no base before it in its
    // scene, then a plain scene-9 line.
    const QList<KeywordNumbering::Slot> slotList{KeywordNumbering::Slot(QString(), QStringLiteral("8"), true),
                                              KeywordNumbering::Slot(QStringLiteral("V"), QStringLiteral("9"), true),
                                              KeywordNumbering::Slot(QString(), QStringLiteral("9"), true)};
    // A slot counts as a base when its suffix is empty; the second lambda supplies the scene key
    // used to look up the start.
    const QList<qint64> numbers = KeywordNumbering::numbers(
        slotList, [](const KeywordNumbering::Slot& s) { return s.suffix.isEmpty(); },
        [](const KeywordNumbering::Slot& s) { return s.scene; }, SceneStartNumbers{{QStringLiteral("9"), 26}});
    // Expected trace: the scene-8 base gets 1. The leading scene-9 variant floors at scene 9's
    // start of 26, not 1. The following scene-9 base also gets 26.
    r.check(numbers == QList<qint64>{1, 26, 26},
            QStringLiteral("I13: a leading variant floors at the scene's OWN first number, not 1 (got ") + HarnessText::list(numbers)
                + QLatin1Char(')'));
}

void testStartFollowsASceneMerge(HarnessReport& r)
{
    const auto state = goldenState();
    state->renumberScene(QStringLiteral("9"), 26);
    // Folds scene 9 into its previous scene per displayOrder. The lines end up under the key
    // "8,9".
    state->mergeSceneIntoPrevious(QStringLiteral("9"), displayOrder);
    const QList<DialogueKeyword> merged = ScriptFixtures::ofScene(QStringLiteral("8,9"), state->keywords());
    r.check(!merged.isEmpty(), QStringLiteral("I14: the merge produced an \"8,9\" scene"));
    const QList<qint64> numbers = ScriptFixtures::numbers(merged);
    // The start set on scene 9 carries over to the merged key, so all five merged lines count up
    // from 26.
    r.check(numbers == QList<qint64>{26, 27, 28, 29, 30},
            QStringLiteral("I15: the merged scene keeps the start set on one of its halves (got ") + HarnessText::list(numbers)
                + QLatin1Char(')'));
}

void testStartCanBeResetAndIsValidated(HarnessReport& r)
{
    const auto state = offsetState();
    // Starts of 0 and below are refused with belowOne. The stored entry must stay at 26 afterwards
    // (I18).
    r.check(state->renumberScene(QStringLiteral("9"), 0) == AppState::RenumberResult::belowOne, QStringLiteral("I16: 0 is refused"));
    r.check(state->renumberScene(QStringLiteral("9"), -3) == AppState::RenumberResult::belowOne,
            QStringLiteral("I17: a negative start is refused"));
    r.check(startEntry(*state, QStringLiteral("9")) == 26, QStringLiteral("I18: a refused start changes nothing"));
    // A start of 1 is the default. It removes the entry instead of storing it, and the scene
    // renumbers from 1.
    state->renumberScene(QStringLiteral("9"), 1);
    r.check(!state->sceneStartNumbers().contains(QStringLiteral("9")),
            QStringLiteral("I19: setting 1 clears the entry rather than storing it"));
    r.check(firstNumberOf(QStringLiteral("9"), *state) == 1, QStringLiteral("I20: …and the scene is numbered from 1 again"));
}

void testUndoRestoresBothNumbersAndStart(HarnessReport& r)
{
    AppState state;
    state.setKeywords(KeywordNumberingTests::goldenScript());
    // With event grouping off, the explicit begin/end pairs below define the undo steps. Each
    // renumberScene call becomes its own undoable group.
    CountingUndoManager* undo = new CountingUndoManager(&state);
    undo->setGroupsByEvent(false);
    state.setWindowUndoManager(undo);
    undo->beginUndoGrouping();
    state.renumberScene(QStringLiteral("9"), 26);
    undo->endUndoGrouping();
    undo->beginUndoGrouping();
    state.renumberScene(QStringLiteral("9"), 40);
    undo->endUndoGrouping();
    r.check(firstNumberOf(QStringLiteral("9"), state) == 40, QStringLiteral("I21: the second start applied"));
    // A single undo reverts the 40 group. The stored start entry must return to 26, not just the
    // line numbers.
    undo->undo();
    const std::optional<qint64> entry = startEntry(state, QStringLiteral("9"));
    r.check(entry == 26, QStringLiteral("I22: ⌘Z restores the START, not just the numbers (got ") + optionalNumber(entry)
                             + QLatin1Char(')'));
    // A later renumber reads the restored start. If undo had left 40 in the map, scene 9 would
    // jump back to 40 here.
    state.renumberAllKeywords();
    const std::optional<qint64> first = firstNumberOf(QStringLiteral("9"), state);
    r.check(first == 26, QStringLiteral("I23: …so the next renumber does not resurrect the undone start (got ")
                             + optionalNumber(first) + QLatin1Char(')'));
}

// ---- Section I(b) ----------------------------------------------------------------------------

std::optional<QString> pick(bool offset, ScriptOrderLookup::GapFillPreference preferring)
{
    // Gap fixture with or without a custom start. Blocks for S10-L1 (0–5 s) and S10-L3 (15–20 s)
    // leave a gap for the lookup to fill.
    EditorFixture f = gapEditor(offset);
    const auto l1 = line(QStringLiteral("S10-L1"), *f.state);
    const auto l3 = line(QStringLiteral("S10-L3"), *f.state);
    if (!l1 || !l3)
        return std::nullopt;
    f.editor->setKeywords({block(*l1, 0, 5), block(*l3, 15, 20)});
    // Asks which script line fits the gap between the two blocks under the given preference. Only
    // the dialogue text is returned, so the two regimes compare by line rather than by number.
    const std::optional<DialogueKeyword> k = ScriptOrderLookup::insertableKeyword(*f.editor, l1, l3, preferring);
    // Detaches the fixture's editor from the state before the fixture is destroyed on return.
    f.state->setActiveEditor(nullptr);
    return k ? std::optional<QString>(k->dialogue) : std::nullopt;
}

std::optional<QString> pickNoPredecessor(bool offset)
{
    EditorFixture f = gapEditor(offset);
    const auto l3 = line(QStringLiteral("S10-L3"), *f.state);
    if (!l3)
        return std::nullopt;
    // Only S10-L3 has a block, and no previous line is passed. This exercises the lookup's
    // no-predecessor case.
    f.editor->setKeywords({block(*l3, 15, 20)});
    const std::optional<DialogueKeyword> k = ScriptOrderLookup::insertableKeyword(
        *f.editor, std::nullopt, l3, ScriptOrderLookup::GapFillPreference::continueAfterPrevious);
    f.state->setActiveEditor(nullptr);
    return k ? std::optional<QString>(k->dialogue) : std::nullopt;
}

void testGapFillIsUnaffectedByTheStart(HarnessReport& r)
{
    using Preference = ScriptOrderLookup::GapFillPreference;
    // Each pair runs the same lookup on a plain and an offset fixture. The custom start may
    // relabel lines but must not change which line is chosen.
    r.check(pick(false, Preference::continueAfterPrevious) == pick(true, Preference::continueAfterPrevious),
            QStringLiteral("I24: ⌘G's gap answer is identical with and without a custom start"));
    r.check(pick(false, Preference::leadIntoNext) == pick(true, Preference::leadIntoNext),
            QStringLiteral("I25: the ⌘+drag gap answer (#552) is identical with and without a custom start"));
    r.check(pickNoPredecessor(false) == pickNoPredecessor(true),
            QStringLiteral("I26: the no-predecessor answer (#506) is identical with and without a custom start"));
    const std::optional<QString> picked = pick(true, Preference::continueAfterPrevious);
    // Beyond agreeing, the offset answer must be S10-L2, the line that belongs between L1 and L3.
    r.check(picked == QStringLiteral("S10-L2"),
            QStringLiteral("I27: …and it is still the right line (got ") + HarnessText::orNil(pick(true, Preference::continueAfterPrevious))
                + QLatin1Char(')'));
}

// Outcome of inserting a missing line at the playhead: the line's text and its classic-list badge.
// Either may be missing if no line was inserted.
struct CmdGResult {
    std::optional<QString> dialogue;
    std::optional<QString> badge;
};

CmdGResult cmdG(bool offset)
{
    EditorFixture f = gapEditor(offset);
    CmdGResult result;
    if (const auto l1 = line(QStringLiteral("S10-L1"), *f.state))
        f.editor->setKeywords({block(*l1, 0, 5)});
    // The playhead sits at 5 s, the end of the single S10-L1 block. The insert therefore targets
    // the line after it.
    f.editor->setPlayheadSeconds(5);
    KeywordPlacement::insertMissingKeywordAtPlayhead(*f.editor);
    f.editor->commitCurrentClip();
    if (!f.editor->keywords().isEmpty()) {
        // The inserted line is read from the last block in the editor's list after the commit.
        if (const auto k = f.editor->keywords().last().keyword(f.state.get())) {
            result.dialogue = k->dialogue;
            result.badge = classicNumber(*f.state, k->id);
        }
    }
    f.state->setActiveEditor(nullptr);
    return result;
}

// Outcome of a block split: whether it split, the block count, the badges of the earliest and
// latest blocks, and the script's line count afterwards.
struct SplitResult {
    bool didSplit = false;
    qsizetype count = 0;
    std::optional<QString> head;
    std::optional<QString> tail;
    qsizetype script = 0;
};

SplitResult split(bool offset)
{
    EditorFixture f = gapEditor(offset);
    SplitResult result;
    if (const auto l1 = line(QStringLiteral("S10-L1"), *f.state))
        f.editor->setKeywords({block(*l1, 0, 10)});
    f.editor->setPlayheadSeconds(5);
    // Splits the 0–10 s block at 5 s. Both halves should stay on S10-L1.
    result.didSplit = BlockEditing::splitBlockAtPlayhead(*f.editor);
    f.editor->commitCurrentClip();
    result.count = f.editor->keywords().size();
    const auto badge = [&](const std::optional<EditorKeyword>& b) -> std::optional<QString> {
        if (!b)
            return std::nullopt;
        const std::optional<DialogueKeyword> k = b->keyword(f.state.get());
        if (!k)
            return std::nullopt;
        return classicNumber(*f.state, k->id);
    };
    // Blocks are sorted by start time so head and tail are the first and second halves. With a
    // single block, both read the same badge.
    const QList<EditorKeyword> sorted = byStart(f.editor->keywords());
    result.head = badge(sorted.isEmpty() ? std::nullopt : std::optional<EditorKeyword>(sorted.first()));
    result.tail = badge(sorted.isEmpty() ? std::nullopt : std::optional<EditorKeyword>(sorted.last()));
    // The script's size must stay at the golden script's size, showing the split created blocks
    // but wrote no new line.
    result.script = f.state->keywords().size();
    f.state->setActiveEditor(nullptr);
    return result;
}

void testCmdGAndSplitAreUnaffectedByTheStart(HarnessReport& r)
{
    const CmdGResult plain = cmdG(false);
    const CmdGResult start = cmdG(true);
    r.check(plain.dialogue && start.dialogue && plain.dialogue == start.dialogue && plain.dialogue == QStringLiteral("S10-L2"),
            QStringLiteral("I28: ⌘G inserts the same LINE either way (") + HarnessText::orNil(plain.dialogue)
                + QStringLiteral(" vs ") + HarnessText::orNil(start.dialogue) + QLatin1Char(')'));
    // The offset fixture labels S10-L2 as 027, so scene 10 starts at 26 there; the plain fixture
    // gives 002.
    r.check(plain.badge == QStringLiteral("002") && start.badge == QStringLiteral("027"),
            QStringLiteral("I29: …labelled 002 normally and 027 under the start (got ") + plain.badge.value_or(QStringLiteral("?"))
                + QStringLiteral(" / ") + start.badge.value_or(QStringLiteral("?")) + QLatin1Char(')'));
    const SplitResult plainSplit = split(false);
    const SplitResult startSplit = split(true);
    r.check(plainSplit.didSplit && startSplit.didSplit, QStringLiteral("I30: ⌘B splits in both regimes"));
    r.check(plainSplit.count == startSplit.count && plainSplit.count == 2,
            QStringLiteral("I31: ⌘B produces the same number of blocks either way (%1 vs %2)")
                .arg(plainSplit.count)
                .arg(startSplit.count));
    r.check(plainSplit.head == QStringLiteral("001") && plainSplit.tail == QStringLiteral("001"),
            QStringLiteral("I32: ⌘B leaves both halves on the same line (got ") + HarnessText::orNil(plainSplit.head)
                + QStringLiteral(" / ") + HarnessText::orNil(plainSplit.tail) + QLatin1Char(')'));
    r.check(startSplit.head == QStringLiteral("026") && startSplit.tail == QStringLiteral("026"),
            QStringLiteral("I32b: …and the custom start relabels both together (got ") + HarnessText::orNil(startSplit.head)
                + QStringLiteral(" / ") + HarnessText::orNil(startSplit.tail) + QLatin1Char(')'));
    r.check(plainSplit.script == startSplit.script && plainSplit.script == KeywordNumberingTests::goldenScript().size(),
            QStringLiteral("I32c: …without writing a single line to the script in either regime (got %1)").arg(plainSplit.script));
}

// ---- Section J -------------------------------------------------------------------------------

void testCollisionMessageUsesTheScenesOwnNumbers(HarnessReport& r)
{
    // Two scene-9 lines share page 1: S9-L1 and its alt, which is given suffix "V" below. S9-L2
    // follows on its own.
    QList<DialogueKeyword> lines{ScriptFixtures::line(1, speakerA, QStringLiteral("9"), QStringLiteral("S9-L1")),
                                 ScriptFixtures::line(1, speakerA, QStringLiteral("9"), QStringLiteral("S9-L1 alt")),
                                 ScriptFixtures::line(2, speakerB, QStringLiteral("9"), QStringLiteral("S9-L2"))};
    lines[1].suffix = QStringLiteral("V");
    const auto store = ScriptFixtures::store(lines);
    // Asks what giving S9-L2 suffix "V" would collide with. It would re-base onto S9-L1, whose "V"
    // is already taken, so the answer is that base's number, 1.
    std::optional<qint64> found = store->collidingNumber(lines[2].id, QStringLiteral("V"));
    r.check(found == 1, QStringLiteral("J1: without a custom start the refusal names 001 (got ") + optionalNumber(found)
                            + QLatin1Char(')'));
    // After scene 9 starts at 26, the taken variant shows as "026V". The collision must be
    // reported at 26 to match that badge.
    store->setSceneStartNumbers({{QStringLiteral("9"), 26}});
    const QString badge = store->displayNumber(lines[1].id);
    r.check(badge == QStringLiteral("026V"),
            QStringLiteral("J2: the badge the user is looking at reads 026V (got ") + badge + QLatin1Char(')'));
    found = store->collidingNumber(lines[2].id, QStringLiteral("V"));
    r.check(found == 26, QStringLiteral("J3: …so the refusal must name 026, not 001 (got ") + optionalNumber(found)
                             + QLatin1Char(')'));
    // No line in the scene uses "A", so that suffix has no collision with or without a start.
    r.check(!store->collidingNumber(lines[2].id, QStringLiteral("A")).has_value(),
            QStringLiteral("J4: a free suffix stays free under a custom start"));
}

void testResettingAMergedSceneActuallyResets(HarnessReport& r)
{
    const auto state = goldenState();
    state->renumberScene(QStringLiteral("9"), 26);
    state->mergeSceneIntoPrevious(QStringLiteral("9"), displayOrder);
    const QString merged = QStringLiteral("8,9");
    // Merging moves the start from scene 9 onto the "8,9" key, as I15 already requires.
    r.check(startOf(*state, merged) == 26, QStringLiteral("J5: the merged scene starts at 26 (I15)"));
    // The reset goes through the merged key itself. Setting 1 must clear it, and the lines must
    // renumber from 1.
    state->renumberScene(merged, 1);
    r.check(startOf(*state, merged) == 1,
            QStringLiteral("J6: setting 1 on the MERGED key resets it (got %1)").arg(startOf(*state, merged)));
    const std::optional<qint64> first = firstNumberOf(merged, *state);
    r.check(first == 1, QStringLiteral("J7: …and the lines are numbered from 1 again (got ") + optionalNumber(first)
                            + QLatin1Char(')'));
    // A second set and reset on the same merged key checks that the key accepts repeated changes.
    state->renumberScene(merged, 50);
    r.check(startOf(*state, merged) == 50, QStringLiteral("J8: a new start on the merged key applies"));
    state->renumberScene(merged, 1);
    r.check(startOf(*state, merged) == 1,
            QStringLiteral("J9: …and can be reset again (got %1)").arg(startOf(*state, merged)));
}

void testStartNumberDoesNotConflictWithStagedEdits(HarnessReport& r)
{
    const auto state = goldenState();
    ScriptEditingSession session;
    // The session takes a staged copy of the state's lines. The dialogue edit below exists only in
    // that staged store until Apply.
    session.begin(*state);
    const std::optional<DialogueKeyword> target = line(QStringLiteral("S10-L1"), *state);
    if (!target || !session.store().line(target->id)) {
        r.fail(QStringLiteral("J10: the staged document holds the line to edit"));
        return;
    }
    const QString rewritten = QStringLiteral("S10-L1 rewritten on set");
    session.store().updateDialogue(target->id, rewritten);
    r.check(session.hasStagedEdits(), QStringLiteral("J10: the session has staged work"));
    // The start is changed through the session while the edit is staged. It must report applied.
    const bool accepted = session.setSceneStartNumber(QStringLiteral("9"), 26) == AppState::RenumberResult::applied;
    r.check(accepted, QStringLiteral("J11: the start applies"));
    // The state's lines after the start change must not count as a structural replacement of what
    // the session began from.
    r.check(!session.isStructuralReplacement(state->keywords()),
            QStringLiteral("J12: a start change is not a structural replacement, so the observer returns early"));
    // The staged store's own start map must carry 26 so staged badges match the state.
    r.check(session.store().sceneStartNumbers().value(QStringLiteral("9")) == 26,
            QStringLiteral("J12b: the staged store's mirror carries the new start, so its badges show 026"));
    r.check(ScriptFixtures::withDialogue(session.store().keywords(), rewritten).has_value(),
            QStringLiteral("J12c: the staged edit survived the re-base"));
    // Apply must not report a conflict. If it does, the staged edit was discarded, so J13 fails
    // outright; otherwise the rewritten line must now be in the state.
    if (session.apply().isConflict())
        r.fail(QStringLiteral("J13: Apply came back as a CONFLICT — the editor's own menu item discarded the user's staged edits"));
    else
        r.check(line(rewritten, *state).has_value(), QStringLiteral("J13: the staged edit reached AppState"));
    // After Apply, the state must still hold the start of 26 and scene 9's first line must still
    // read 26.
    r.check(startOf(*state, QStringLiteral("9")) == 26,
            QStringLiteral("J14: …and the start survived the Apply (got %1)").arg(startOf(*state, QStringLiteral("9"))));
    const std::optional<qint64> first = firstNumberOf(QStringLiteral("9"), *state);
    r.check(first == 26, QStringLiteral("J15: …and is still stamped on the scene (got ") + optionalNumber(first)
                             + QLatin1Char(')'));
}

}

// Each test builds its own state or editor fixture, so the order of these calls carries no state
// from one test to the next.
void sectionI(HarnessReport& r)
{
    testCustomStartNumbersTheScene(r);
    testCustomStartAgreesOnAllThreeSurfaces(r);
    testCustomStartReachesFinalCut(r);
    testStartSurvivesEveryRenumber(r);
    testStartSurvivesReparse(r);
    testStartSurvivesSessionRoundTrip(r);
    testSuffixesUnderACustomStart(r);
    testStartFollowsASceneMerge(r);
    testStartCanBeResetAndIsValidated(r);
    testUndoRestoresBothNumbersAndStart(r);
}

void sectionIb(HarnessReport& r)
{
    testGapFillIsUnaffectedByTheStart(r);
    testCmdGAndSplitAreUnaffectedByTheStart(r);
}

void sectionJ(HarnessReport& r)
{
    testCollisionMessageUsesTheScenesOwnNumbers(r);
    testResettingAMergedSceneActuallyResets(r);
    testStartNumberDoesNotConflictWithStagedEdits(r);
}

}
