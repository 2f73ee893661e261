/*
 * Self-checks for merging two scenes into one, run through runAll, which passes one HarnessReport
 * to every check in sections and returns its verdict. The checks cover four paths: the SceneMerge
 * primitive (plan, components, folds, apply) on plain keyword lists; the block editor's
 * ScriptDocumentStore merge; ScriptEditingSession staging a merge and applying it into AppState;
 * and AppState::mergeSceneIntoPrevious with its undo grouping. A last group checks that
 * ScriptParser::restrict keeps a merge on a fresh parse in All-Scenes mode. Each check builds its
 * own fixture from the small scripts defined at the end, so the report is the only state the
 * checks share.
 */
#include "selfchecks/script/SceneMergeTests.h"

#include "selfchecks/script/ScriptFixtures.h"

#include "core/Log.h"
#include "model/AppState.h"
#include "model/keywords/SceneMerge.h"
#include "script/ScriptParser.h"
#include "scripteditor/ScriptDocumentStore.h"
#include "scripteditor/ScriptEditingSession.h"
#include "selfchecks/HarnessReport.h"
#include "selfchecks/PrivateHome.h"
#include "selfchecks/HarnessText.h"
#include "selfchecks/editor/CountingUndoManager.h"

#include <algorithm>
#include <memory>

namespace {

// Three speaker names used by the fixture lines. The checks compare speakers only as part of whole
// keyword arrays, never on their own.
const QString A = QStringLiteral("ELKE");
const QString B = QStringLiteral("JONAS");
const QString C = QStringLiteral("FRIEDA");

using ScriptFixtures::dialogues;
using ScriptFixtures::ids;
using ScriptFixtures::line;
using ScriptFixtures::sceneTexts;
using ScriptFixtures::store;

// Builds an improvised line: no scene key and isManuallyAdded set. The caller picks the number (0
// in the availability and Unassigned checks). The store lists such a line under the "Unassigned"
// pseudo-scene, as check 12g expects.
DialogueKeyword manualLine(qint64 number, const QString& dialogue)
{
    DialogueKeyword k = line(number, A, std::nullopt, dialogue);
    k.isManuallyAdded = true;
    return k;
}

// A one-line document with only scene "8". Check 12f uses it to show that a lone scene has no
// merge partner.
QList<DialogueKeyword> singleSceneScript()
{
    return {line(1, A, QStringLiteral("8"), QStringLiteral("Allein in der Küche, wie immer."))};
}

// The store's display number for each line, in array order. Examples are "001" or "004V"; a
// suffixed variant shares its base line's number.
QStringList numbers(const ScriptDocumentStore& s)
{
    QStringList out;
    for (const DialogueKeyword& k : s.keywords())
        out.append(s.displayNumber(k.id));
    return out;
}

// True when every line's sceneNumber equals key. A nil sceneNumber never matches. An empty list
// gives true, because std::all_of is vacuously true.
bool allInScene(const QList<DialogueKeyword>& lines, const QString& key)
{
    return std::all_of(lines.cbegin(), lines.cend(), [&](const DialogueKeyword& k) { return k.sceneNumber == key; });
}

// Linear search by id that returns the array index, or -1 when the id is gone. The checks use it
// because merges and setSuffix may move lines.
qsizetype indexOf(const QList<DialogueKeyword>& lines, const QUuid& id)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].id == id)
            return i;
    }
    return -1;
}

// A state holding the lines, All-Scenes mode unless the check selects scenes.
std::unique_ptr<AppState> state(const QList<DialogueKeyword>& lines)
{
    // Each check gets its own AppState, so no check sees another's merges or selection.
    auto s = std::make_unique<AppState>();
    s->setKeywords(lines);
    // An empty selection is what the All-Scenes checks (13b, 25b, 26c, 27) expect to stay
    // untouched after a merge.
    s->setSelectedScenes({});
    return s;
}

// What a re-parse of the script keeps: a fresh parse (new ids) narrowed to the state's selection
// with the state's merges re-applied. Only reports.
QStringList simulateReparse(const AppState& s)
{
    // The fixture is parsed again, so every line gets a new id. Only the selection and the merges
    // carried by the state's keywords decide what survives. Example: after merging 9 into 8 with
    // no selection, the result is "8,9" three times, then "12" twice.
    return sceneTexts(ScriptParser::restrict(SceneMergeTests::threeSceneScriptWithGap(), s.selectedScenes(), s.keywords()));
}

// ---- Section 1: the merge primitive ----------------------------------------------------------

void testPlanFoldsTwoPlainScenes(HarnessReport& r)
{
    // plan(source, target): the source is the scene being merged and the target is its partner.
    // The key lists the union of components in sorted order, so "9" into "8" gives "8,9".
    const SceneMerge::Plan plan = SceneMerge::plan(QStringLiteral("9"), QStringLiteral("8"));
    r.check(plan.mergedKey == QStringLiteral("8,9"),
            QStringLiteral("1a plan(9 into 8) key is \"8,9\" (got \"") + plan.mergedKey + QStringLiteral("\")"));
    r.check(plan.scenes == QSet<QString>{QStringLiteral("8"), QStringLiteral("9")},
            QStringLiteral("1b plan(9 into 8) covers {8,9}"));
}

void testPlanFoldsIntoAlreadyMergedScene(HarnessReport& r)
{
    // The target is already a merged key. Its components are split out and joined with the new
    // one, giving a flat key "12,13,14" rather than a nested one.
    const SceneMerge::Plan plan = SceneMerge::plan(QStringLiteral("14"), QStringLiteral("12,13"));
    r.check(plan.mergedKey == QStringLiteral("12,13,14"),
            QStringLiteral("2a merging into \"12,13\" folds components, no nesting (got \"") + plan.mergedKey
                + QStringLiteral("\")"));
    r.check(plan.scenes == QSet<QString>{QStringLiteral("12"), QStringLiteral("13"), QStringLiteral("14")},
            QStringLiteral("2b covered set is the union of components"));
    // components splits on commas and trims, so "12, 13" yields the same set as "12,13".
    r.check(SceneMerge::components(QStringLiteral("12, 13")) == QSet<QString>{QStringLiteral("12"), QStringLiteral("13")},
            QStringLiteral("2c components trim whitespace"));
}

void testPlanKeyIsStringSorted(HarnessReport& r)
{
    // The sort compares strings, not numbers. "10" sorts before "9", so the key is "10,9" and not
    // "9,10".
    const SceneMerge::Plan plan = SceneMerge::plan(QStringLiteral("10"), QStringLiteral("9"));
    r.check(plan.mergedKey == QStringLiteral("10,9"),
            QStringLiteral("3 key sort is lexicographic (\"10,9\"), matching existing data"));
}

void testFoldsIgnoresUnrelatedMergedKey(HarnessReport& r)
{
    // folds asks whether a scene key belongs to the plan. These checks expect whole components to
    // be matched: "89" shares digits with 8 and 9 but is not folded, and neither is "12,13" or
    // "Unassigned".
    const SceneMerge::Plan plan = SceneMerge::plan(QStringLiteral("9"), QStringLiteral("8"));
    r.check(SceneMerge::folds(QStringLiteral("8"), plan), QStringLiteral("4a folds its own source scene"));
    r.check(SceneMerge::folds(QStringLiteral("9"), plan), QStringLiteral("4b folds its own target scene"));
    r.check(!SceneMerge::folds(QStringLiteral("12,13"), plan), QStringLiteral("4c does NOT fold an unrelated merged scene"));
    r.check(!SceneMerge::folds(QStringLiteral("89"), plan),
            QStringLiteral("4d does NOT fold a scene whose NAME merely looks similar"));
    r.check(!SceneMerge::folds(QStringLiteral("Unassigned"), plan),
            QStringLiteral("4e does NOT fold the Unassigned pseudo-scene"));
}

// The manual line is appended last so that lines.last() after apply is the nil-scene line.
void testApplyNeverTouchesNilScene(HarnessReport& r)
{
    QList<DialogueKeyword> lines = SceneMergeTests::twoSceneScript();
    lines.append(manualLine(6, QStringLiteral("Spontan: Noch jemand Kaffee?")));
    // apply edits the list in place, relabelling the lines the plan folds.
    SceneMerge::apply(SceneMerge::plan(QStringLiteral("9"), QStringLiteral("8")), lines);
    const QString message =
        QStringLiteral("5 a nil sceneNumber stays nil (a manual line is not pulled into the merged scene)");
    // This guard keeps last() from being called on an empty list. A merge that drops every line is
    // reported as not run instead of crashing.
    if (lines.isEmpty())
        r.notRun(message + QStringLiteral(" — the merge left no line to look at"));
    else
        r.check(!lines.last().sceneNumber.has_value(), message);
}

// ---- Section 2: the block editor's store -----------------------------------------------------

void testStoreMergeRelabelsBothScenes(HarnessReport& r)
{
    // The five-line fixture: three lines in scene 8, then two in scene 9.
    const QList<DialogueKeyword> fixture = SceneMergeTests::twoSceneScript();
    auto s = store(fixture);
    // mergeScene returns the merged key, or an empty optional when the merge is refused (see 12c
    // and 12d).
    const std::optional<QString> key = s->mergeScene(QStringLiteral("9"), QStringLiteral("8"));
    r.check(key == QStringLiteral("8,9"), QStringLiteral("6a merge returns the merged key"));
    r.check(allInScene(s->keywords(), QStringLiteral("8,9")), QStringLiteral("6b every line of both scenes carries \"8,9\""));
    r.check(s->scenes() == QStringList{QStringLiteral("8,9")}, QStringLiteral("6c the document now has exactly one scene key"));
    // Comparing the dialogue texts checks both membership and order under the merged key.
    r.check(dialogues(s->linesForScene(QStringLiteral("8,9"))) == dialogues(fixture),
            QStringLiteral("6d the merged scene lists all five lines in unchanged script order"));
    r.check(s->linesForScene(QStringLiteral("8")).isEmpty() && s->linesForScene(QStringLiteral("9")).isEmpty(),
            QStringLiteral("6e neither original key resolves any more"));
}

// The ids are taken before the merge so check 7b can prove the merge only relabelled lines.
void testStoreMergeKeepsEveryDerivedNumber(HarnessReport& r)
{
    auto s = store(SceneMergeTests::twoSceneScript());
    const QList<QUuid> before = ids(s->keywords());
    s->mergeScene(QStringLiteral("9"), QStringLiteral("8"));
    const QStringList got = numbers(*s);
    // Per 21i, display numbers are derived per scene from position. After the fold, scene 9's two
    // lines continue the merged run as 004 and 005 instead of restarting.
    r.check(got == QStringList{"001", "002", "003", "004", "005"},
            QStringLiteral("7a the merged scene is one continuous run 001…005 (got ") + HarnessText::list(got)
                + QLatin1Char(')'));
    r.check(ids(s->keywords()) == before, QStringLiteral("7b no line moved — only the scene key changed"));
}

void testStoreMergeCollapsesTabsInPlace(HarnessReport& r)
{
    // A third scene "10" is appended so the tab bar has a neighbour that must keep its slot.
    QList<DialogueKeyword> lines = SceneMergeTests::twoSceneScript();
    lines.append(line(6, A, QStringLiteral("10"), QStringLiteral("Draußen regnet es schon wieder.")));
    auto s = store(lines);
    // Scene 9 is made active first, so 8b shows the active tab moving to the merged key rather
    // than staying on a removed one.
    s->setActiveScene(QStringLiteral("9"));
    s->mergeScene(QStringLiteral("9"), QStringLiteral("8"));
    r.check(s->selectedScenes() == QStringList{QStringLiteral("8,9"), QStringLiteral("10")},
            QStringLiteral("8a the two tabs collapse into one, in the earlier tab's slot (got ")
                + HarnessText::list(s->selectedScenes()) + QLatin1Char(')'));
    r.check(s->activeScene() == QStringLiteral("8,9"), QStringLiteral("8b the user lands on the merged tab"));
}

void testStoreMergeKeepsSuffixRunIntact(HarnessReport& r)
{
    QList<DialogueKeyword> lines = SceneMergeTests::twoSceneScript();
    DialogueKeyword variant = line(4, C, QStringLiteral("9"), QStringLiteral("Oder anders gesagt: nein."));
    variant.suffix = QStringLiteral("V");
    lines.insert(4, variant);
    auto s = store(lines);
    const QList<QUuid> before = ids(s->keywords());
    s->mergeScene(QStringLiteral("9"), QStringLiteral("8"));
    const QStringList got = numbers(*s);
    // The expected display numbers read 001…004, 004V, 005. The variant keeps sharing number 004
    // with the line in front of it.
    r.check(got == QStringList{"001", "002", "003", "004", "004V", "005"},
            QStringLiteral("9a the variant still shares its base's number after the fold (got ") + HarnessText::list(got)
                + QLatin1Char(')'));
    r.check(ids(s->keywords()) == before, QStringLiteral("9b array order is untouched"));
    QStringList suffixes;
    // The suffixes are read in merged-scene order, so the "V" must land in the fifth slot,
    // directly behind its base line.
    for (const DialogueKeyword& k : s->linesForScene(QStringLiteral("8,9")))
        suffixes.append(k.suffix);
    r.check(suffixes == QStringList{"", "", "", "", "V", ""},
            QStringLiteral("9c the variant still sits directly behind the line it varies (got ") + HarnessText::list(suffixes)
                + QLatin1Char(')'));
}

void testStoreMergeUnifiesSuffixReanchorBoundary(HarnessReport& r)
{
    // First store, without a merge. Index 2 is the last line of scene 8, and the next line already
    // belongs to scene 9.
    auto first = store(SceneMergeTests::twoSceneScript());
    const QUuid firstTarget = first->keywords().at(2).id;
    // The next line is in another scene, so there is no line to re-anchor to and the variant keeps
    // index 2.
    first->setSuffix(firstTarget, QStringLiteral("V"));
    r.check(indexOf(first->keywords(), firstTarget) == 2,
            QStringLiteral("10a across a scene boundary the variant deliberately stays put"));

    // Second store, merged first. Now the line at index 3 is in the same scene.
    auto second = store(SceneMergeTests::twoSceneScript());
    const QUuid target = second->keywords().at(2).id;
    second->mergeScene(QStringLiteral("9"), QStringLiteral("8"));
    // Worked example: the target showed 003 at index 2. setSuffix moves it behind the following
    // unsuffixed line, which now becomes the third line and shows 003. The variant then shows 003V
    // at index 3.
    second->setSuffix(target, QStringLiteral("V"));
    const qsizetype at = indexOf(second->keywords(), target);
    r.check(at == 3, QStringLiteral("10b inside the merged scene it re-anchors one unsuffixed line forward (got index %1)").arg(at));
    const QString shown = second->displayNumber(target);
    r.check(shown == QStringLiteral("003V"), QStringLiteral("10c and keeps the number it showed (got ") + shown + QLatin1Char(')'));
}

void testStoreMergeLeavesUnrelatedMergedSceneAlone(HarnessReport& r)
{
    // A scene key that is already merged ("12,13", two lines) is appended. The fold of 9 into 8
    // must not confuse it with its own key.
    QList<DialogueKeyword> lines = SceneMergeTests::twoSceneScript();
    lines.append(line(6, A, QStringLiteral("12,13"), QStringLiteral("Wir sind zu spät, wie immer.")));
    lines.append(line(7, B, QStringLiteral("12,13"), QStringLiteral("Dann laufen wir eben.")));
    auto s = store(lines);
    s->mergeScene(QStringLiteral("9"), QStringLiteral("8"));
    const QStringList expected{QStringLiteral("8,9"), QStringLiteral("12,13")};
    // Only the two new merges exist: "8,9" from the fold and the untouched "12,13".
    r.check(s->scenes() == expected,
            QStringLiteral("11a an already-merged scene elsewhere is untouched, no key collision (got ")
                + HarnessText::list(s->scenes()) + QLatin1Char(')'));
    r.check(s->linesForScene(QStringLiteral("12,13")).size() == 2, QStringLiteral("11b its lines still resolve under their own key"));
    r.check(s->selectedScenes() == expected, QStringLiteral("11c and its tab survives"));
}

void testStoreMergeAvailability(HarnessReport& r)
{
    {
        // The array is saved before the refused merges so 12e can show they changed nothing.
        auto s = store(SceneMergeTests::twoSceneScript());
        const QList<DialogueKeyword> before = s->keywords();
        // mergeTargets(source) lists the visible tabs the source could merge with. In a two-scene
        // document each scene offers the other one.
        const QStringList targets = s->mergeTargets(QStringLiteral("9"));
        r.check(targets == QStringList{QStringLiteral("8")},
                QStringLiteral("12a the second tab offers the first (got ") + HarnessText::list(targets) + QLatin1Char(')'));
        r.check(s->mergeTargets(QStringLiteral("8")) == QStringList{QStringLiteral("9")},
                QStringLiteral("12b and the FIRST tab offers the second — a merge the old previous-only gesture could not express"));
        // Merging a scene with itself must be refused; the empty optional converts to false.
        r.check(!s->mergeScene(QStringLiteral("8"), QStringLiteral("8")), QStringLiteral("12c a scene cannot be merged with itself"));
        // "7" has no tab in this document, so the merge by name is refused too.
        r.check(!s->mergeScene(QStringLiteral("9"), QStringLiteral("7")),
                QStringLiteral("12d nor with a scene that is not a visible tab"));
        r.check(s->keywords() == before, QStringLiteral("12e refused merges changed nothing"));
    }
    {
        // With a single scene there is no other tab, so the list of targets is empty.
        auto s = store(singleSceneScript());
        r.check(s->mergeTargets(QStringLiteral("8")).isEmpty(),
                QStringLiteral("12f a one-scene document offers no merge at all (so no menu is attached)"));
    }
    {
        QList<DialogueKeyword> lines = SceneMergeTests::twoSceneScript();
        // The improvised line goes in at index 3, between the last line of scene 8 and the first
        // of scene 9. The store therefore lists "Unassigned" between the two scenes.
        lines.insert(3, manualLine(0, QStringLiteral("Improvisiert: Moment mal!")));
        auto s = store(lines);
        r.check(s->scenes() == QStringList{QStringLiteral("8"), QStringLiteral("Unassigned"), QStringLiteral("9")},
                QStringLiteral("12g fixture really does put Unassigned between the scenes (got ") + HarnessText::list(s->scenes())
                    + QLatin1Char(')'));
        // The pseudo-scene must be neither a source, a target, nor a name accepted by mergeScene.
        r.check(s->mergeTargets(QStringLiteral("Unassigned")).isEmpty(), QStringLiteral("12h Unassigned is never a merge source"));
        r.check(!s->mergeTargets(QStringLiteral("8")).contains(QStringLiteral("Unassigned")),
                QStringLiteral("12i and never a candidate either"));
        r.check(!s->mergeScene(QStringLiteral("8"), QStringLiteral("Unassigned")), QStringLiteral("12j nor performable by name"));
    }
    {
        QList<DialogueKeyword> lines = SceneMergeTests::twoSceneScript();
        lines.append(line(6, A, QStringLiteral("10"), QStringLiteral("Draußen regnet es schon wieder.")));
        auto s = store(lines);
        // Hides scene 9 from the selection while its lines stay in the document.
        s->removeFromSelection(QStringLiteral("9"));
        r.check(s->selectedScenes() == QStringList{QStringLiteral("8"), QStringLiteral("10")},
                QStringLiteral("12k fixture: scene 9 is hidden from the tab bar"));
        const QStringList targets = s->mergeTargets(QStringLiteral("10"));
        r.check(targets == QStringList{QStringLiteral("8")},
                QStringLiteral("12l a hidden scene is not a candidate (got ") + HarnessText::list(targets) + QLatin1Char(')'));
        r.check(!s->mergeScene(QStringLiteral("10"), QStringLiteral("9")),
                QStringLiteral("12m and cannot be merged with even by name"));
        // sceneTexts gives each line's scene label, so this shows no line was relabelled by the
        // refused merge.
        r.check(sceneTexts(s->keywords()) == QStringList{"8", "8", "8", "9", "9", "10"},
                QStringLiteral("12n and nothing was relabelled"));
    }
    {
        auto s = store(SceneMergeTests::twoSceneScript());
        // Adds a tab "99" that no line belongs to. The check expects a tab without lines to be
        // neither a target nor a source.
        s->setSelectedScenes(s->selectedScenes() + QStringList{QStringLiteral("99")});
        r.check(!s->mergeTargets(QStringLiteral("8")).contains(QStringLiteral("99")),
                QStringLiteral("12o a tab with no lines is not a candidate"));
        r.check(s->mergeTargets(QStringLiteral("99")).isEmpty(), QStringLiteral("12p nor a source"));
    }
}

// ---- Section 3: staging and apply ------------------------------------------------------------

void testStoreMergeStagesOnly(HarnessReport& r)
{
    const QList<DialogueKeyword> fixture = SceneMergeTests::twoSceneScript();
    auto s = state(fixture);
    // begin copies the state into the session's store. Edits on session.store() are staged there
    // until apply.
    ScriptEditingSession session;
    session.begin(*s);
    session.store().mergeScene(QStringLiteral("9"), QStringLiteral("8"));
    // The staged merge must leave both the keywords and the empty selection of AppState unchanged.
    r.check(s->keywords() == fixture, QStringLiteral("13a AppState is untouched while the merge is only staged"));
    r.check(s->selectedScenes().isEmpty(), QStringLiteral("13b and so is the Scene Selection model"));
    r.check(session.hasStagedEdits(), QStringLiteral("13c the session knows it has staged work"));
    r.check(session.store().scenes() == QStringList{QStringLiteral("8,9")},
            QStringLiteral("13d while the staged copy already shows the merged scene"));
}

void testApplyWritesMergedSceneThrough(HarnessReport& r)
{
    const QList<DialogueKeyword> fixture = SceneMergeTests::twoSceneScript();
    auto s = state(fixture);
    ScriptEditingSession session;
    session.begin(*s);
    session.store().mergeScene(QStringLiteral("9"), QStringLiteral("8"));
    // apply writes the staged store back into AppState. A conflict is reported as a failure of
    // 14a, because the state was not changed behind the session.
    const ScriptEditingSession::ApplyOutcome outcome = session.apply();
    if (outcome.isConflict())
        r.fail(QStringLiteral("14a Apply reported a conflict for a purely staged merge"));
    else
        r.check(outcome.addedIds.isEmpty(), QStringLiteral("14a Apply adds no keyword — a merge only relabels"));
    const QList<DialogueKeyword> after = s->keywords();
    r.check(allInScene(after, QStringLiteral("8,9")), QStringLiteral("14b every line carries the merged key in AppState"));
    r.check(ids(after) == ids(fixture), QStringLiteral("14c same keywords, same order — nothing added, dropped or moved"));
    // These are the stored number fields, not the display numbers. A relabel must leave them at
    // 1…5.
    QList<qint64> got;
    for (const DialogueKeyword& k : after)
        got.append(k.number);
    r.check(got == QList<qint64>{1, 2, 3, 4, 5}, QStringLiteral("14d numbering is still 1…5"));
    r.check(dialogues(after) == dialogues(fixture), QStringLiteral("14e no text changed"));
}

// ---- Section 4: Classic List and block editor agree ------------------------------------------

void testClassicListAndBlockEditorProduceIdenticalResult(HarnessReport& r)
{
    const QList<DialogueKeyword> fixture = SceneMergeTests::twoSceneScript();
    // Both scenes are selected up front so 16d and 16e can check that each path folds the
    // selection into the merged key.
    const QSet<QString> both{QStringLiteral("8"), QStringLiteral("9")};
    auto a = state(fixture);
    a->setSelectedScenes(both);
    // Classic List path: AppState merges scene 9 into the scene before it in the given order,
    // which is 8.
    const std::optional<QString> keyA =
        a->mergeSceneIntoPrevious(QStringLiteral("9"), QStringList{QStringLiteral("8"), QStringLiteral("9")});
    auto b = state(fixture);
    b->setSelectedScenes(both);
    ScriptEditingSession session;
    session.begin(*b);
    // Block editor path: the same merge made on the staged store and then applied. The apply
    // outcome is not inspected here.
    const std::optional<QString> keyB = session.store().mergeScene(QStringLiteral("9"), QStringLiteral("8"));
    session.apply();
    r.check(keyA == keyB, QStringLiteral("16a both mechanisms produce the same merged key (") + HarnessText::orNil(keyA)
                              + QStringLiteral(" vs ") + HarnessText::orNil(keyB) + QLatin1Char(')'));
    r.check(a->keywords() == b->keywords(),
            QStringLiteral("16b and the identical resulting keyword array (ids, order, numbers, scene, text)"));
    r.check(allInScene(a->keywords(), QStringLiteral("8,9")), QStringLiteral("16c which is the merged scene"));
    r.check(a->selectedScenes() == QSet<QString>{QStringLiteral("8,9")}, QStringLiteral("16d Classic List folds its scene selection"));
    r.check(b->selectedScenes() == QSet<QString>{QStringLiteral("8,9")},
            QStringLiteral("16e and so does the Block Editor's apply() (got ") + HarnessText::set(b->selectedScenes())
                + QLatin1Char(')'));
}

// ---- Section 5: undo -------------------------------------------------------------------------

struct UndoFixture {
    std::unique_ptr<AppState> app;
    std::unique_ptr<CountingUndoManager> undo;
    std::optional<QString> key;
};

// Builds a state on the two-scene script with a counting undo manager and runs one merge inside
// one explicit undo group. Grouping by event is turned off, so only the begin/end pair below
// bounds the group.
UndoFixture mergeInOneGroup(const QString& scene)
{
    UndoFixture f{state(SceneMergeTests::twoSceneScript()), std::make_unique<CountingUndoManager>(), std::nullopt};
    f.undo->setGroupsByEvent(false);
    f.app->setWindowUndoManager(f.undo.get());
    f.undo->beginUndoGrouping();
    // The order list makes 8 the first scene. Merging "9" therefore has a previous scene, and
    // merging "8" has none.
    f.key = f.app->mergeSceneIntoPrevious(scene, QStringList{QStringLiteral("8"), QStringLiteral("9")});
    f.undo->endUndoGrouping();
    return f;
}

void testAppStateMergeIsOneUndoCheckpoint(HarnessReport& r)
{
    // One group around the merge should yield exactly one checkpoint. Undoing it must bring back
    // the separate 8 and 9 labels.
    UndoFixture f = mergeInOneGroup(QStringLiteral("9"));
    r.check(f.undo->checkpointCount() == 1,
            QStringLiteral("17a the whole merge is ONE undo checkpoint (got %1)").arg(f.undo->checkpointCount()));
    f.undo->undo();
    const QStringList scenes = sceneTexts(f.app->keywords());
    r.check(scenes == QStringList{"8", "8", "8", "9", "9"},
            QStringLiteral("17b and undo restores both scenes (got ") + HarnessText::list(scenes) + QLatin1Char(')'));
    // Detaches the manager. The fixture's members are destroyed in reverse order, so the manager
    // goes before the state, and the state would otherwise still hold its pointer.
    f.app->setWindowUndoManager(nullptr);
}

void testRefusedAppStateMergeLeavesNoCheckpoint(HarnessReport& r)
{
    // Scene 8 has no previous scene in the order list, so the merge is refused. The empty group
    // around it must not count as a checkpoint.
    UndoFixture f = mergeInOneGroup(QStringLiteral("8"));
    r.check(!f.key.has_value(), QStringLiteral("18a merging the first scene is refused"));
    r.check(f.undo->checkpointCount() == 0,
            QStringLiteral("18b and leaves no phantom undo step behind (got %1)").arg(f.undo->checkpointCount()));
    f.app->setWindowUndoManager(nullptr);
}

// ---- Section 6: explicit partner -------------------------------------------------------------

void testEitherDirectionProducesTheSameMerge(HarnessReport& r)
{
    // Two stores from the same fixture, merged in opposite directions, must end identical in key,
    // lines, tabs and active tab.
    const QList<DialogueKeyword> fixture = SceneMergeTests::twoSceneScript();
    auto a = store(fixture);
    auto b = store(fixture);
    const std::optional<QString> keyA = a->mergeScene(QStringLiteral("9"), QStringLiteral("8"));
    const std::optional<QString> keyB = b->mergeScene(QStringLiteral("8"), QStringLiteral("9"));
    r.check(keyA == QStringLiteral("8,9") && keyB == QStringLiteral("8,9"),
            QStringLiteral("19a both directions produce \"8,9\" (got ") + HarnessText::orNil(keyA) + QStringLiteral(" / ")
                + HarnessText::orNil(keyB) + QLatin1Char(')'));
    r.check(a->keywords() == b->keywords(), QStringLiteral("19b and the identical keyword array"));
    r.check(a->selectedScenes() == b->selectedScenes(), QStringLiteral("19c and the identical tab layout"));
    r.check(b->activeScene() == QStringLiteral("8,9"),
            QStringLiteral("19d whichever tab was right-clicked, the user lands on the merged one"));
}

void testChainingTwoMergesEqualsOneThreeWayFold(HarnessReport& r)
{
    const QList<DialogueKeyword> fixture = SceneMergeTests::threeSceneScript();
    auto s = store(fixture);
    // Chains two merges. The first leaves a tab "2,3", and the second folds that merged key into
    // "1".
    s->mergeScene(QStringLiteral("3"), QStringLiteral("2"));
    const std::optional<QString> key = s->mergeScene(QStringLiteral("2,3"), QStringLiteral("1"));
    r.check(key == QStringLiteral("1,2,3"),
            QStringLiteral("20a 3-with-2, then that tab with 1, yields \"1,2,3\" (got ") + HarnessText::orNil(key) + QLatin1Char(')'));
    // Reference result: the original fixture relabelled by a single apply with an explicit plan of
    // all three components. This skips the store entirely.
    QList<DialogueKeyword> folded = fixture;
    SceneMerge::apply(SceneMerge::Plan{{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}, QStringLiteral("1,2,3")},
                      folded);
    r.check(s->keywords() == folded,
            QStringLiteral("20b byte-identical to one three-way fold — ids, order, numbers, scene, text"));
    r.check(s->selectedScenes() == QStringList{QStringLiteral("1,2,3")},
            QStringLiteral("20c one tab left (got ") + HarnessText::list(s->selectedScenes()) + QLatin1Char(')'));
    r.check(s->mergeTargets(QStringLiteral("1,2,3")).isEmpty(), QStringLiteral("20d which offers no further merge"));
    r.check(s->linesForScene(QStringLiteral("1,2,3")).size() == 6, QStringLiteral("20e holding all six lines"));
}

void testNonAdjacentMergeGathersTheScene(HarnessReport& r)
{
    // Merging scene 3 into scene 1 across scene 2 gathers the lines. The expected array is 1a, 1b,
    // 3a, 3b, 2a, 2b.
    const QList<DialogueKeyword> fixture = SceneMergeTests::threeSceneScript();
    auto s = store(fixture);
    const std::optional<QString> key = s->mergeScene(QStringLiteral("3"), QStringLiteral("1"));
    r.check(key == QStringLiteral("1,3"),
            QStringLiteral("21a merging 3 with 1 across scene 2 yields \"1,3\" (got ") + HarnessText::orNil(key) + QLatin1Char(')'));
    r.check(s->selectedScenes() == QStringList{QStringLiteral("1,3"), QStringLiteral("2")},
            QStringLiteral("21b merged tab takes scene 1's slot, scene 2 keeps its own (got ")
                + HarnessText::list(s->selectedScenes()) + QLatin1Char(')'));
    r.check(dialogues(s->linesForScene(QStringLiteral("1,3")))
                == QStringList{fixture[0].dialogue, fixture[1].dialogue, fixture[4].dialogue, fixture[5].dialogue},
            QStringLiteral("21c the merged tab lists both blocks in unchanged relative order"));
    r.check(dialogues(s->linesForScene(QStringLiteral("2"))) == QStringList{fixture[2].dialogue, fixture[3].dialogue},
            QStringLiteral("21d scene 2's own lines are untouched"));
    const QStringList scenes = sceneTexts(s->keywords());
    r.check(scenes == QStringList{"1,3", "1,3", "1,3", "1,3", "2", "2"},
            QStringLiteral("21e scene 3's lines were gathered behind scene 1's, scene 2's pushed after them (got ")
                + HarnessText::list(scenes) + QLatin1Char(')'));
    // isSceneContiguous confirms that no scene key appears in two separate runs after the gather.
    r.check(SceneMergeTests::isSceneContiguous(s->keywords()), QStringLiteral("21f the keyword array is still scene-contiguous"));
    r.check(s->keywords().size() == fixture.size(), QStringLiteral("21g nothing added or dropped"));
    const QList<QUuid> after = ids(s->keywords());
    const QList<QUuid> before = ids(fixture);
    // The arrays are compared as sets, because the gather reorders the lines but must neither add
    // nor drop one.
    r.check(QSet<QUuid>(after.cbegin(), after.cend()) == QSet<QUuid>(before.cbegin(), before.cend()),
            QStringLiteral("21h same keywords, only reordered"));
    const QStringList got = numbers(*s);
    // Numbers follow the new positions: the merged scene counts 001…004 and scene 2 restarts at
    // 001.
    r.check(got == QStringList{"001", "002", "003", "004", "001", "002"},
            QStringLiteral("21i numbers re-derive from the new positions, restarting in scene 2 (got ") + HarnessText::list(got)
                + QLatin1Char(')'));
}

void testCandidatesUpdateAfterAMerge(HarnessReport& r)
{
    QList<DialogueKeyword> lines = SceneMergeTests::threeSceneScript();
    // A scene "23" is appended. Its name resembles the later merged key "2,3" but must stay a
    // separate tab.
    lines.append(line(7, A, QStringLiteral("23"), QStringLiteral("Ganz am Ende noch ein Wort.")));
    auto s = store(lines);
    QStringList targets = s->mergeTargets(QStringLiteral("3"));
    r.check(targets == QStringList{"1", "2", "23"},
            QStringLiteral("22a every other visible tab is a candidate, in tab-bar order (got ") + HarnessText::list(targets)
                + QLatin1Char(')'));
    s->mergeScene(QStringLiteral("3"), QStringLiteral("2"));
    r.check(s->selectedScenes() == QStringList{"1", "2,3", "23"},
            QStringLiteral("22b tabs after the merge (got ") + HarnessText::list(s->selectedScenes()) + QLatin1Char(')'));
    // After the fold, the merged tab's targets are every other tab, without itself.
    targets = s->mergeTargets(QStringLiteral("2,3"));
    r.check(targets == QStringList{"1", "23"},
            QStringLiteral("22c the merged tab offers the rest, never itself (got ") + HarnessText::list(targets) + QLatin1Char(')'));
    r.check(s->mergeTargets(QStringLiteral("1")) == QStringList{"2,3", "23"},
            QStringLiteral("22d and is itself an ordinary candidate for the others"));
    // "2" and "3" no longer exist as keys, so merging with either by name is refused.
    r.check(!s->mergeScene(QStringLiteral("1"), QStringLiteral("2")), QStringLiteral("22e a swallowed key is not mergeable with by name"));
    r.check(!s->mergeScene(QStringLiteral("1"), QStringLiteral("3")), QStringLiteral("22f neither of the two"));
    r.check(s->scenes() == QStringList{"1", "2,3", "23"},
            QStringLiteral("22g and no stale scene key is left in the document (got ") + HarnessText::list(s->scenes())
                + QLatin1Char(')'));
}

void testMergeAcrossAnUnassignedLine(HarnessReport& r)
{
    QList<DialogueKeyword> lines = SceneMergeTests::twoSceneScript();
    // The improvised line is kept in a variable so its id and dialogue can be found again after
    // the merge moves it.
    const DialogueKeyword improv = manualLine(0, QStringLiteral("Improvisiert: Moment mal!"));
    lines.insert(3, improv);
    auto s = store(lines);
    const QStringList targets = s->mergeTargets(QStringLiteral("9"));
    r.check(targets == QStringList{QStringLiteral("8")},
            QStringLiteral("23a scene 8 is offered despite the Unassigned tab between them (got ") + HarnessText::list(targets)
                + QLatin1Char(')'));
    s->mergeScene(QStringLiteral("9"), QStringLiteral("8"));
    const qsizetype at = indexOf(s->keywords(), improv.id);
    const QString message23b = QStringLiteral("23b the improv line still has no scene");
    // The line is reported as not run rather than read at index -1 when the merge lost it.
    if (at < 0)
        r.notRun(message23b + QStringLiteral(" — the improvised line is gone from the document"));
    else
        r.check(!s->keywords().at(at).sceneNumber.has_value(), message23b);
    const QStringList scenes = sceneTexts(s->keywords());
    // sceneTexts shows "nil" for the line without a scene. It must end up after the merged block,
    // so it does not split the block in two.
    r.check(scenes == QStringList{"8,9", "8,9", "8,9", "8,9", "8,9", "nil"},
            QStringLiteral("23c it is pushed past the merged block instead of splitting it (got ") + HarnessText::list(scenes)
                + QLatin1Char(')'));
    r.check(SceneMergeTests::isSceneContiguous(s->keywords()), QStringLiteral("23d array stays scene-contiguous"));
    r.check(dialogues(s->linesForScene(QStringLiteral("Unassigned"))) == QStringList{improv.dialogue},
            QStringLiteral("23e and it still has its own tab content"));
    r.check(s->selectedScenes() == QStringList{QStringLiteral("8,9"), QStringLiteral("Unassigned")},
            QStringLiteral("23f the Unassigned tab survives the merge (got ") + HarnessText::list(s->selectedScenes())
                + QLatin1Char(')'));
}

void testNonAdjacentMergeRemovesTheSuffixSeam(HarnessReport& r)
{
    const QList<DialogueKeyword> fixture = SceneMergeTests::threeSceneScript();
    auto s = store(fixture);
    // fixture[1] is scene 1's second line, at index 1.
    const QUuid target = fixture[1].id;
    s->mergeScene(QStringLiteral("3"), QStringLiteral("1"));
    // Worked example: after the merge the array is 1a, 1b, 3a, 3b, 2a, 2b. setSuffix moves 1b
    // behind 3a, which now shows 002, so 1b sits at index 2 as 002V. Before the merge, 1b was at a
    // scene boundary.
    s->setSuffix(target, QStringLiteral("V"));
    const qsizetype at = indexOf(s->keywords(), target);
    r.check(at == 2, QStringLiteral("24a the variant re-anchors across the former 1/3 seam (got index %1)").arg(at));
    const QString shown = s->displayNumber(target);
    r.check(shown == QStringLiteral("002V"), QStringLiteral("24b keeping the number it showed (got ") + shown + QLatin1Char(')'));
    r.check(SceneMergeTests::isSceneContiguous(s->keywords()),
            QStringLiteral("24c and the array is still scene-contiguous afterwards"));
}

// ---- Section 7: All-Scenes mode --------------------------------------------------------------

const QStringList mergedReparse{"8,9", "8,9", "8,9", "12", "12"};

// The Classic List merge of 9 into its previous scene. The order list 8, 9, 12 makes 8 the
// previous scene.
std::optional<QString> classicMerge(AppState& s)
{
    return s.mergeSceneIntoPrevious(QStringLiteral("9"), QStringList{QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("12")});
}

void testClassicListMergeInAllScenesModeKeepsEveryOtherScene(HarnessReport& r)
{
    auto s = state(SceneMergeTests::threeSceneScriptWithGap());
    const std::optional<QString> key = classicMerge(*s);
    r.check(key == QStringLiteral("8,9"),
            QStringLiteral("25a the merge itself still happens (got ") + HarnessText::orNil(key) + QLatin1Char(')'));
    // The state started in All-Scenes mode, and a merge must not turn it into a selection of the
    // merged scene alone.
    r.check(s->selectedScenes().isEmpty(),
            QStringLiteral("25b All-Scenes mode is NOT silently turned into a one-scene selection (got ")
                + HarnessText::set(s->selectedScenes()) + QLatin1Char(')'));
    const QStringList reparsed = simulateReparse(*s);
    // The merged scene and scene 12 must both come back from the fresh parse.
    r.check(reparsed == mergedReparse,
            QStringLiteral("25c the re-parse keeps the merge AND every other scene (got ") + HarnessText::list(reparsed)
                + QLatin1Char(')'));
}

void testBlockEditorMergeInAllScenesModeSurvivesReparse(HarnessReport& r)
{
    auto s = state(SceneMergeTests::threeSceneScriptWithGap());
    ScriptEditingSession session;
    session.begin(*s);
    // The same merge through the block editor's staged store, applied into AppState.
    const std::optional<QString> key = session.store().mergeScene(QStringLiteral("9"), QStringLiteral("8"));
    session.apply();
    r.check(key == QStringLiteral("8,9"), QStringLiteral("26a merged key (got ") + HarnessText::orNil(key) + QLatin1Char(')'));
    QSet<QString> keys;
    // Collects the scene keys now in AppState, skipping lines without a scene, to show that apply
    // reached the state's keywords.
    for (const DialogueKeyword& k : s->keywords()) {
        if (k.sceneNumber)
            keys.insert(*k.sceneNumber);
    }
    r.check(keys == QSet<QString>{QStringLiteral("8,9"), QStringLiteral("12")},
            QStringLiteral("26b the merge reached AppState.keywords (got ") + HarnessText::set(keys) + QLatin1Char(')'));
    r.check(s->selectedScenes().isEmpty(), QStringLiteral("26c and left All-Scenes mode alone"));
    const QStringList reparsed = simulateReparse(*s);
    r.check(reparsed == mergedReparse,
            QStringLiteral("26d the merge survives the re-parse (got ") + HarnessText::list(reparsed) + QLatin1Char(')'));
}

void testAllScenesChipStaysOnAfterAMerge(HarnessReport& r)
{
    auto s = state(SceneMergeTests::threeSceneScriptWithGap());
    classicMerge(*s);
    r.check(s->selectedScenes().isEmpty(), QStringLiteral("27 the \"All\" chip stays on after a merge"));
}

// The merge happens in All-Scenes mode, and only component 8 is selected afterwards.
void testMergedSceneIsIndivisibleWhenSelectingOneComponent(HarnessReport& r)
{
    auto s = state(SceneMergeTests::threeSceneScriptWithGap());
    classicMerge(*s);
    s->setSelectedScenes({QStringLiteral("8")});
    const QStringList reparsed = simulateReparse(*s);
    // Selecting a component brings the whole merged scene back: both lines of 8 and the one line
    // of 9, all labelled "8,9".
    r.check(reparsed == QStringList{"8,9", "8,9", "8,9"},
            QStringLiteral("28 selecting one component selects the whole merged scene (got ") + HarnessText::list(reparsed)
                + QLatin1Char(')'));
}

// The merge happens in All-Scenes mode, and only the unrelated scene 12 is selected afterwards.
// The merged scene must then stay out of the re-parse.
void testAllScenesMergeDoesNotResurrectDeselectedScenes(HarnessReport& r)
{
    auto s = state(SceneMergeTests::threeSceneScriptWithGap());
    classicMerge(*s);
    s->setSelectedScenes({QStringLiteral("12")});
    const QStringList reparsed = simulateReparse(*s);
    r.check(reparsed == QStringList{"12", "12"},
            QStringLiteral("29 a document merge does not pull back deselected scenes (got ") + HarnessText::list(reparsed)
                + QLatin1Char(')'));
}

}

// Five lines: indices 0–2 in scene 8 and 3–4 in scene 9, numbered 1–5. The checks rely on these
// indices, such as at(2) as the last line of scene 8 and insert(3) at the boundary.
QList<DialogueKeyword> SceneMergeTests::twoSceneScript()
{
    const QString eight = QStringLiteral("8");
    const QString nine = QStringLiteral("9");
    return {
        line(1, A, eight, QStringLiteral("Hast du den Schlüssel eingesteckt?")),
        line(2, B, eight, QStringLiteral("Der liegt doch auf dem Tisch.")),
        line(3, A, eight, QStringLiteral("Dann hol ihn bitte, wir müssen los.")),
        line(4, C, nine, QStringLiteral("Ihr seid ja immer noch hier.")),
        line(5, B, nine, QStringLiteral("Wir gehen gleich, versprochen.")),
    };
}

// Six lines, two per scene 1, 2 and 3 in order. The non-adjacent and chained merges use it.
QList<DialogueKeyword> SceneMergeTests::threeSceneScript()
{
    return {
        line(1, A, QStringLiteral("1"), QStringLiteral("Guten Morgen, schon wach?")),
        line(2, B, QStringLiteral("1"), QStringLiteral("Seit Stunden, der Hund bellt.")),
        line(3, C, QStringLiteral("2"), QStringLiteral("Im Büro brennt noch Licht.")),
        line(4, A, QStringLiteral("2"), QStringLiteral("Dann ist der Chef noch da.")),
        line(5, B, QStringLiteral("3"), QStringLiteral("Der Zug fährt in zehn Minuten.")),
        line(6, C, QStringLiteral("3"), QStringLiteral("Wir schaffen das nie im Leben.")),
    };
}

// Scenes 8 (two lines), 9 (one line) and 12 (two lines). This is the script simulateReparse parses
// again, so the expected re-parse lists are built on these counts.
QList<DialogueKeyword> SceneMergeTests::threeSceneScriptWithGap()
{
    return {
        line(1, A, QStringLiteral("8"), QStringLiteral("Wer hat die Tür offen gelassen?")),
        line(2, B, QStringLiteral("8"), QStringLiteral("Ich war es sicher nicht.")),
        line(3, C, QStringLiteral("9"), QStringLiteral("Es zieht hier wie Hechtsuppe.")),
        line(4, A, QStringLiteral("12"), QStringLiteral("Morgen fangen wir früher an.")),
        line(5, B, QStringLiteral("12"), QStringLiteral("Um sechs bin ich da.")),
    };
}

// True when each scene key occupies one unbroken run. Lines without a scene count as the key
// "Unassigned". The set closed holds the keys whose run has ended, and seeing one of them again
// returns false. For 8, 9, 8 the second 8 is already closed, so the result is false. An empty list
// gives true.
bool SceneMergeTests::isSceneContiguous(const QList<DialogueKeyword>& lines)
{
    QSet<QString> closed;
    std::optional<QString> current;
    for (const DialogueKeyword& k : lines) {
        const QString key = k.sceneNumber.value_or(QStringLiteral("Unassigned"));
        if (current == key)
            continue;
        if (closed.contains(key))
            return false;
        if (current)
            closed.insert(*current);
        current = key;
    }
    return true;
}

bool SceneMergeTests::runAll()
{
    // The states the checks build read and write settings: never the user's.
    const PrivateHome home;
    // Every check writes into this report, and runAll's return value is its verdict.
    HarnessReport r(QStringLiteral("\n=== SceneMerge Tests ==="));

    r.section(QStringLiteral("[SceneMerge primitive]"));
    testPlanFoldsTwoPlainScenes(r);
    testPlanFoldsIntoAlreadyMergedScene(r);
    testPlanKeyIsStringSorted(r);
    testFoldsIgnoresUnrelatedMergedKey(r);
    testApplyNeverTouchesNilScene(r);

    r.section(QStringLiteral("[Block Editor store]"));
    testStoreMergeRelabelsBothScenes(r);
    testStoreMergeKeepsEveryDerivedNumber(r);
    testStoreMergeCollapsesTabsInPlace(r);
    testStoreMergeKeepsSuffixRunIntact(r);
    testStoreMergeUnifiesSuffixReanchorBoundary(r);
    testStoreMergeLeavesUnrelatedMergedSceneAlone(r);
    testStoreMergeAvailability(r);

    r.section(QStringLiteral("[Staging + Apply]"));
    testStoreMergeStagesOnly(r);
    testApplyWritesMergedSceneThrough(r);

    r.section(QStringLiteral("[Both mechanisms agree]"));
    testClassicListAndBlockEditorProduceIdenticalResult(r);

    r.section(QStringLiteral("[Undo]"));
    testAppStateMergeIsOneUndoCheckpoint(r);
    testRefusedAppStateMergeLeavesNoCheckpoint(r);

    r.section(QStringLiteral("[Explicit partner, picked off the tab bar]"));
    testEitherDirectionProducesTheSameMerge(r);
    testChainingTwoMergesEqualsOneThreeWayFold(r);
    testNonAdjacentMergeGathersTheScene(r);
    testCandidatesUpdateAfterAMerge(r);
    testMergeAcrossAnUnassignedLine(r);
    testNonAdjacentMergeRemovesTheSuffixSeam(r);

    r.section(QStringLiteral("[All-Scenes mode: a merge survives a re-parse without a selection]"));
    testClassicListMergeInAllScenesModeKeepsEveryOtherScene(r);
    testBlockEditorMergeInAllScenesModeSurvivesReparse(r);
    testAllScenesChipStaysOnAfterAMerge(r);
    testMergedSceneIsIndivisibleWhenSelectingOneComponent(r);
    testAllScenesMergeDoesNotResurrectDeselectedScenes(r);

    // The report combines the results of every check into the returned value. The success and
    // failure texts given here belong to the report.
    return r.finishWithJoinedFailures(QStringLiteral("✅ All SceneMerge tests passed"),
                                      QStringLiteral(" SceneMerge test(s) failed: "), true);
}
