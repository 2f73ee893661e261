// Fix 1 of the cross-fix review: one set of scene-merge rules whichever way a merge is made —
// the classic list, the block editor written back by apply, across a re-parse, and on stores
// that still carry the inconsistent keys of older versions. Objects in memory only.
#include "selfchecks/offscreen/AdversarialReviewSections.h"

#include "model/AppState.h"
#include "script/ScriptParser.h"
#include "scripteditor/ScriptDocumentStore.h"
#include "scripteditor/ScriptEditingSession.h"
#include "selfchecks/HarnessText.h"
#include "selfchecks/script/ScriptFixtures.h"

#include <memory>

namespace AdversarialReview {

namespace {

// Plain scene keys; merged keys such as "8,9" are compared against these and built as string
// literals in the checks.
const QString S1 = QStringLiteral("1");
const QString S2 = QStringLiteral("2");
const QString S3 = QStringLiteral("3");
const QString S4 = QStringLiteral("4");
const QString S8 = QStringLiteral("8");
const QString S9 = QStringLiteral("9");
const QString S10 = QStringLiteral("10");
const QString S12 = QStringLiteral("12");

// The scene keys of the lines as a set, "nil" standing for a line without scene.
QSet<QString> sceneKeySet(const QList<DialogueKeyword>& lines, bool leaveOutUnassigned = false)
{
    QSet<QString> keys;
    for (const DialogueKeyword& line : lines) {
        // sceneNumber is optional; a line without one counts as "nil" unless leaveOutUnassigned is
        // set, which lets a check ignore manual lines.
        if (line.sceneNumber)
            keys.insert(*line.sceneNumber);
        else if (!leaveOutUnassigned)
            keys.insert(QStringLiteral("nil"));
    }
    return keys;
}

QString sceneList(const QList<DialogueKeyword>& lines)
{
    return HarnessText::list(ScriptFixtures::sceneTexts(lines));
}

QString numberList(const QList<DialogueKeyword>& lines)
{
    return HarnessText::list(ScriptFixtures::numbers(lines));
}

// The state is heap-owned through unique_ptr; its lines and selected scenes are set in this order
// before any merge.
std::unique_ptr<AppState> stateWith(const QList<DialogueKeyword>& lines, const QSet<QString>& selected)
{
    auto state = std::make_unique<AppState>();
    state->setKeywords(lines);
    state->setSelectedScenes(selected);
    return state;
}

// What a re-parse of the screenplay delivers: new ids at every call.
QList<DialogueKeyword> freshParse()
{
    // Lines #1 and #2 in scene 8, #3 in scene 9, #4 in scene 12; both merge paths below fold 9
    // into 8 on this shape.
    return {kw(1, S8), kw(2, S8), kw(3, S9), kw(4, S12)};
}

}

void fix1_nonAdjacentMergeThroughApply()
{
    // Line #2 is a "V" variant in scene 1; scene 2 lies between scenes 1 and 3, so merging 3 into
    // 1 is not between neighbours.
    const QList<DialogueKeyword> lines = {kw(1, S1), kw(2, S1, QStringLiteral("V")), kw(3, S2), kw(4, S2),
                                          kw(5, S3), kw(6, S3), kw(7, S4)};
    const auto state = stateWith(lines, {S1, S2, S3, S4});
    ScriptEditingSession session;
    session.begin(*state);
    // The merge runs on the session's own store only; the state sees it after apply, which reports
    // applied or a conflict.
    const std::optional<QString> key = session.store().mergeScene(S3, S1);
    const ScriptEditingSession::ApplyOutcome outcome = session.apply();

    check(outcome.kind == ScriptEditingSession::ApplyOutcome::Kind::applied,
          QStringLiteral("1a non-adjacent Block-Editor merge applies without conflict"));
    check(key == QStringLiteral("1,3"), QStringLiteral("1a merged key is 1,3 (got ") + HarnessText::orNil(key) + QLatin1Char(')'));
    const QList<DialogueKeyword> after = state->keywords();
    // Scene 3's lines move up behind scene 1's, so the ids run 0, 1, 4, 5, 2, 3, 6 while scene 2
    // and scene 4 keep their relative order.
    const QStringList merged = {QStringLiteral("1,3"), QStringLiteral("1,3"), QStringLiteral("1,3"),
                                QStringLiteral("1,3"), S2, S2, S4};
    check(ScriptFixtures::sceneTexts(after) == merged
              && ScriptFixtures::ids(after)
                     == QList<QUuid>{lines[0].id, lines[1].id, lines[4].id, lines[5].id, lines[2].id, lines[3].id, lines[6].id},
          QStringLiteral("1a AppState order gathered: ") + sceneList(after));
    check(isSceneContiguous(after), QStringLiteral("1a AppState scene-contiguous after apply"));
    // Worked numbers: in "1,3" line #1 gets 1, the variant keeps 1, then 2 and 3; scene 2 restarts
    // at 1, 2; scene 4 gets 1.
    check(ScriptFixtures::numbers(after) == QList<qint64>{1, 1, 2, 3, 1, 2, 1},
          QStringLiteral("1a numbers re-derived per scene (variant keeps base number, each scene resets): ")
              + numberList(after));
    // Scenes 1 and 3 are replaced in the selection by the one merged key.
    check(state->selectedScenes() == QSet<QString>{QStringLiteral("1,3"), S2, S4},
          QStringLiteral("1a Block-Editor apply folds AppState.selectedScenes too: ") + HarnessText::set(state->selectedScenes()));
}

void fix1_chainedClassicMergeLeavesStaleSelectedScene()
{
    const auto state = stateWith({kw(1, S8), kw(2, S9), kw(3, S10)}, {S8, S9, S10});
    // The second argument is the current selection; the call returns the merged key or nullopt.
    const std::optional<QString> first = state->mergeSceneIntoPrevious(S9, {S8, S9, S10});
    check(first == QStringLiteral("8,9"), QStringLiteral("1b first merge yields 8,9"));
    check(state->selectedScenes() == QSet<QString>{QStringLiteral("8,9"), S10},
          QStringLiteral("1b selectedScenes after first merge: ") + HarnessText::set(state->selectedScenes()));
    // The selection passed here is the one the first merge left; string order puts "10" before "8"
    // and "9", hence "10,8,9".
    const std::optional<QString> second = state->mergeSceneIntoPrevious(S10, {QStringLiteral("8,9"), S10});
    check(second == QStringLiteral("10,8,9"),
          QStringLiteral("1b second merge key (string-sorted, documented): ") + HarnessText::orNil(second));
    check(sceneKeySet(state->keywords()) == QSet<QString>{QStringLiteral("10,8,9")},
          QStringLiteral("1b all lines carry the merged key"));
    check(state->selectedScenes() == QSet<QString>{QStringLiteral("10,8,9")},
          QStringLiteral("1b EXPECTATION: selectedScenes holds only the final merged key — got ")
              + HarnessText::set(state->selectedScenes()));
}

void fix1_blockEditorMergeDoesNotSurviveReparse()
{
    // Expected after the re-parse: lines #1–#3 under "8,9", #4 still in 12.
    const QStringList expected = {QStringLiteral("8,9"), QStringLiteral("8,9"), QStringLiteral("8,9"), S12};

    const auto classic = stateWith(freshParse(), {S8, S9, S12});
    classic->mergeSceneIntoPrevious(S9, {S8, S9, S12});
    // The freshly parsed lines carry only plain keys and new ids, so the merge can reach them only
    // through the selected scenes kept in the state.
    const QList<DialogueKeyword> classicRestricted = ScriptParser::restrict(freshParse(), classic->selectedScenes(), {});
    check(ScriptFixtures::sceneTexts(classicRestricted) == expected,
          QStringLiteral("1c Classic-List merge survives a re-parse: ") + sceneList(classicRestricted));

    const auto blockEditor = stateWith(freshParse(), {S8, S9, S12});
    ScriptEditingSession session;
    session.begin(*blockEditor);
    session.store().mergeScene(S9, S8);
    session.apply();
    // Leaves out lines without a scene, so only the scene keys of assigned lines are compared.
    check(sceneKeySet(blockEditor->keywords(), true) == QSet<QString>{QStringLiteral("8,9"), S12},
          QStringLiteral("1c Block-Editor merge is in AppState.keywords"));
    const QList<DialogueKeyword> restricted = ScriptParser::restrict(freshParse(), blockEditor->selectedScenes(), {});
    check(ScriptFixtures::sceneTexts(restricted) == expected,
          QStringLiteral("1c EXPECTATION: Block-Editor merge survives a re-parse too — got ") + sceneList(restricted));
}

void fix1_legacyInconsistentKeys()
{
    const QString key89 = QStringLiteral("8,9");
    // Two lines already carry "8,9" and one still carries "9", the mixed keys a store from older
    // versions can hold.
    const QList<DialogueKeyword> lines = {kw(1, key89), kw(2, S9), kw(3, S10), kw(4, key89)};
    ScriptDocumentStore store;
    store.setKeywords(lines);
    // Every scene selected, and the first listed one made active.
    store.setSelectedScenes(store.scenes());
    store.setActiveScene(store.scenes().value(0));

    // Scenes listed once each in order of first appearance: "8,9", then 9, then 10.
    check(store.scenes() == QStringList{key89, S9, S10}, QStringLiteral("1d fixture scenes: ") + HarnessText::list(store.scenes()));
    const QStringList targets = store.mergeTargets(key89);
    check(targets == QStringList{S9, S10}, QStringLiteral("1d targets for 8,9: ") + HarnessText::list(targets));
    const std::optional<QString> key = store.mergeScene(key89, S9);
    check(key == key89, QStringLiteral("1d folding 8,9 with 9 yields 8,9 (got ") + HarnessText::orNil(key) + QLatin1Char(')'));
    // Line #4 ("8,9") and line #2 (was 9) are gathered behind line #1, so ids run 0, 1, 3, 2 and
    // scene 10 moves last.
    check(ScriptFixtures::sceneTexts(store.keywords()) == QStringList{key89, key89, key89, S10}
              && ScriptFixtures::ids(store.keywords()) == QList<QUuid>{lines[0].id, lines[1].id, lines[3].id, lines[2].id},
          QStringLiteral("1d lines gathered and relabelled: ") + sceneList(store.keywords()));
    check(store.selectedScenes() == QStringList{key89, S10}, QStringLiteral("1d tabs: ") + HarnessText::list(store.selectedScenes()));
    check(store.keywords().size() == 4, QStringLiteral("1d no line lost"));
}

void fix1_classicMergeAcrossUnassignedLine()
{
    // A manual line, number 0, with no scene and no suffix.
    const DialogueKeyword manual = kw(0, std::nullopt, QString(), true);
    // It sits between scene 8's lines and scene 9's, so the merge must pass over it.
    const auto state = stateWith({kw(1, S8), kw(2, S8), manual, kw(3, S9)}, {S8, S9});
    state->mergeSceneIntoPrevious(S9, {S8, S9});
    const QList<DialogueKeyword> after = state->keywords();
    check(ScriptFixtures::sceneTexts(after)
              == QStringList{QStringLiteral("8,9"), QStringLiteral("8,9"), QStringLiteral("8,9"), QStringLiteral("nil")},
          QStringLiteral("1e manual line pushed after the merged block: ") + sceneList(after));
    // The manual line is looked up by id, since the merge moves it.
    const auto manualAfter = std::find_if(after.cbegin(), after.cend(), [&](const DialogueKeyword& k) { return k.id == manual.id; });
    check(manualAfter == after.cend() || !manualAfter->sceneNumber, QStringLiteral("1e manual line keeps nil scene"));
    // The merged scene numbers 1, 2, 3; the manual line alone in its nil group is expected as 1,
    // though built with 0.
    check(ScriptFixtures::numbers(after) == QList<qint64>{1, 2, 3, 1}, QStringLiteral("1e numbers per scene: ") + numberList(after));
}

}
