// The editing session between the working document and the application state: apply as one
// undo step, conflicts, adoption, the three-way rebase and the numbering relays.
#include "scripteditor/ScriptEditingSession.h"

#include "ScriptEditorTestSupport.h"
#include "core/UndoManager.h"

#include <gtest/gtest.h>
#include <limits>

using scriptEditorTest::dialogues;
using scriptEditorTest::labelled;
using scriptEditorTest::line;

namespace {

// An application state with an undo manager (one group per registration) and a begun session.
struct Fixture {
    // The undo manager is declared first, so it outlives the state that holds a pointer to it. The
    // session begins only after the state is filled.
    UndoManager undo;
    AppState state;
    ScriptEditingSession session;

    explicit Fixture(const QList<DialogueKeyword>& lines)
    {
        // With event grouping off, each registration becomes its own undo step, so undoCount can
        // show that apply adds exactly one.
        undo.setGroupsByEvent(false);
        state.setWindowUndoManager(&undo);
        state.setKeywords(lines);
        // The lines are numbered before begin, so the session's snapshot starts with the labels
        // that appNumbers expects.
        state.renumberAllKeywords();
        session.begin(state);
    }
    ScriptDocumentStore& store() { return session.store(); }
    // id reads the application state, not the store, so an index keeps naming the same original
    // line while staged edits reorder the store.
    QUuid id(int i) const { return state.keywords()[i].id; }
    QStringList appNumbers() const
    {
        QStringList out;
        for (const DialogueKeyword& k : state.keywords())
            out << k.displayNumber() + QLatin1Char(' ') + k.dialogue;
        return out;
    }
};

// Two lines in scene 1, two in scene 2 and one in scene 3.
QList<DialogueKeyword> threeScenes()
{
    return {line("ANNA", "a1", "1"), line("BEN", "a2", "1"), line("ANNA", "b1", "2"), line("BEN", "b2", "2"),
            line("CARL", "c1", "3")};
}

}

TEST(ScriptEditingSessionTest, BeginStagesAndAppliesBlankLinesAsNothing)
{
    Fixture f(threeScenes());
    EXPECT_FALSE(f.session.hasStagedEdits());
    // begin opens every scene as a tab and activates the first.
    EXPECT_EQ(f.store().selectedScenes(), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(f.store().activeScene(), QStringLiteral("1"));
    EXPECT_TRUE(f.store().offersStartNumber());
    EXPECT_TRUE(f.store().offersNumberOverride());

    // A blank line counts as a staged edit, but apply writes nothing: there is no undo step and
    // the state keeps five lines.
    const QUuid blank = f.store().insertLineAfter(f.id(0), "1");
    EXPECT_TRUE(f.session.hasStagedEdits());
    const int steps = f.undo.undoCount();
    EXPECT_EQ(f.session.apply(), ScriptEditingSession::ApplyOutcome::applied({}));
    EXPECT_EQ(f.undo.undoCount(), steps);
    EXPECT_TRUE(f.store().line(blank)); // the blank line stays on screen
    EXPECT_EQ(f.state.keywords().size(), 5);

    // Without an application state nothing is written.
    ScriptEditingSession loose;
    loose.store().insertLineAfter(std::nullopt, "1");
    EXPECT_EQ(loose.apply(), ScriptEditingSession::ApplyOutcome::applied({}));
    // These are the results the session returns when no state is attached.
    EXPECT_EQ(loose.setSceneStartNumber("1", 5), AppState::RenumberResult::belowOne);
    EXPECT_EQ(loose.setNumberOverride(QUuid::createUuid(), 5), AppState::KeywordNumberOverrideResult::success());
}

TEST(ScriptEditingSessionTest, ApplyIsOneUndoStep)
{
    Fixture f(threeScenes());
    const QList<DialogueKeyword> before = f.state.keywords();
    f.store().deleteLine(f.id(1));
    f.store().updateDialogue(f.id(2), QStringLiteral("b1 edited"));
    const QUuid added = f.store().insertLineAfter(f.id(0), "1");
    f.store().updateCharacter(added, QStringLiteral("dora"));
    f.store().updateDialogue(added, QStringLiteral("new"));
    f.store().insertLineAfter(f.id(4), "3"); // blank: dropped

    const int steps = f.undo.undoCount();
    const auto outcome = f.session.apply();
    // The outcome lists the added lines that reached the state, which is only "added"; the
    // trailing blank line is dropped.
    EXPECT_EQ(outcome, ScriptEditingSession::ApplyOutcome::applied({added}));
    EXPECT_EQ(f.undo.undoCount(), steps + 1);
    // a2 is deleted and "new" sits after a1 as 002. Scene 2 keeps its own count from 001.
    EXPECT_EQ(f.appNumbers(), (QStringList{"001 a1", "002 new", "001 b1 edited", "002 b2", "001 c1"}));
    // After apply, the store, the state and the snapshot agree, and nothing is left staged.
    EXPECT_EQ(f.store().keywords(), f.state.keywords());
    EXPECT_EQ(f.session.originalSnapshot(), f.state.keywords());
    EXPECT_FALSE(f.session.hasStagedEdits());

    // A single undo restores every change from the apply.
    f.undo.undo();
    EXPECT_EQ(f.state.keywords(), before);
}

TEST(ScriptEditingSessionTest, StagedSceneMergeReachesTheStateOnApply)
{
    Fixture f(threeScenes());
    f.state.setSelectedScenes({"1", "2", "3"});
    ASSERT_EQ(f.store().mergeScene("2", "1"), QStringLiteral("1,2"));
    EXPECT_EQ(f.state.keywords()[2].sceneNumber, QStringLiteral("2")); // staged only
    f.session.apply();
    // Scenes 1 and 2 are numbered as one run from 001 to 004, and scene 3 stays at 001.
    EXPECT_EQ(f.appNumbers(), (QStringList{"001 a1", "002 a2", "003 b1", "004 b2", "001 c1"}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f.state.keywords()[i].sceneNumber, QStringLiteral("1,2"));
    EXPECT_EQ(f.state.selectedScenes(), (QSet<QString>{"1,2", "3"}));
}

TEST(ScriptEditingSessionTest, OutsideChangesConflictOrAreAdopted)
{
    Fixture f(threeScenes());
    f.store().updateDialogue(f.id(0), QStringLiteral("staged"));
    // The state changes line b2 outside the session while an edit to a1 is staged. apply refuses,
    // names b2, adds no undo step, and keeps both the outside state and the staged edit.
    f.state.updateKeyword(f.id(3), std::nullopt, QStringLiteral("classic list edit"));
    const int steps = f.undo.undoCount();
    const QList<DialogueKeyword> outside = f.state.keywords();
    EXPECT_EQ(f.session.apply(), ScriptEditingSession::ApplyOutcome::conflict({f.id(3)}));
    EXPECT_EQ(f.undo.undoCount(), steps);
    EXPECT_EQ(f.state.keywords(), outside);
    EXPECT_EQ(f.store().keywords()[0].dialogue, QStringLiteral("staged"));

    // Nothing staged: the outside state is adopted.
    Fixture g(threeScenes());
    g.state.updateKeyword(g.id(3), std::nullopt, QStringLiteral("classic list edit"));
    EXPECT_EQ(g.session.apply(), ScriptEditingSession::ApplyOutcome::applied({}));
    EXPECT_EQ(g.store().keywords(), g.state.keywords());
    EXPECT_EQ(g.session.originalSnapshot(), g.state.keywords());

    // A pure reordering names the lines at every position where the orders differ.
    Fixture h(threeScenes());
    const QList<DialogueKeyword> lines = h.state.keywords();
    h.store().updateDialogue(h.id(4), QStringLiteral("staged"));
    h.state.setKeywords({lines[1], lines[0], lines[2], lines[3], lines[4]});
    // Swapping the first two lines names both of their ids.
    EXPECT_EQ(h.session.apply(), ScriptEditingSession::ApplyOutcome::conflict({lines[0].id, lines[1].id}));
}

TEST(ScriptEditingSessionTest, StructuralReplacements)
{
    Fixture f(threeScenes());
    QList<DialogueKeyword> renumbered = f.state.keywords();
    renumbered[0].number = 40;
    renumbered[1].dialogue = QStringLiteral("new text");
    QList<DialogueKeyword> longer = f.state.keywords();
    longer << line("X", "x", "4");
    // A new number or new text on the same lines is not structural. An empty list, an extra line
    // or a missing first line is.
    EXPECT_FALSE(f.session.isStructuralReplacement(renumbered));
    EXPECT_TRUE(f.session.isStructuralReplacement({}));
    EXPECT_TRUE(f.session.isStructuralReplacement(longer));
    EXPECT_TRUE(f.session.isStructuralReplacement(f.state.keywords().mid(1)));
}

TEST(ScriptEditingSessionTest, ThreeWayMergeOfOneLine)
{
    DialogueKeyword base = line("ANNA", "base text", "1");
    base.provenance = ScriptProvenance::authored();
    DialogueKeyword incoming = base;
    incoming.number = 9;
    incoming.sceneNumber = QStringLiteral("1,2");
    incoming.numberOverride = 12;
    incoming.character = QStringLiteral("ANNA B");
    incoming.dialogue = QStringLiteral("reparsed text");
    DialogueKeyword staged = base;
    staged.dialogue = QStringLiteral("staged text");
    staged.suffix = QStringLiteral("A");
    staged.isSelected = false;
    staged.sceneNumber = QStringLiteral("7");
    staged.number = 3;

    // A field the staged line changed from the base wins, otherwise the incoming value is used.
    // Scene and number always come from incoming, so staged's "7" and 3 are discarded.
    const DialogueKeyword m = ScriptEditingSession::merging(base, staged, incoming);
    EXPECT_EQ(m.id, incoming.id);
    EXPECT_EQ(m.number, 9);                              // always incoming
    EXPECT_EQ(m.sceneNumber, QStringLiteral("1,2"));     // always incoming
    EXPECT_EQ(m.numberOverride, 12);                     // always incoming
    EXPECT_EQ(m.character, QStringLiteral("ANNA B"));    // untouched: incoming
    EXPECT_EQ(m.dialogue, QStringLiteral("staged text")); // staged wins
    EXPECT_EQ(m.suffix, QStringLiteral("A"));
    EXPECT_FALSE(m.isSelected);
    EXPECT_EQ(m.isManuallyAdded, incoming.isManuallyAdded);
}

TEST(ScriptEditingSessionTest, RebaseCarriesStagedWorkOverAReparse)
{
    Fixture f(threeScenes());
    const QList<DialogueKeyword> old = f.state.keywords();
    f.store().updateDialogue(old[0].id, QStringLiteral("a1 staged"));
    f.store().deleteLine(old[3].id);
    const QUuid added = f.store().insertLineAfter(old[2].id, "2");
    f.store().updateDialogue(added, QStringLiteral("added"));
    f.store().setActiveScene(QStringLiteral("2"));

    // The re-parse keeps every line, rewords an untouched one and adds scene 4.
    QList<DialogueKeyword> reparsed = old;
    reparsed[1].dialogue = QStringLiteral("a2 reparsed");
    reparsed << line("DORA", "d1", "4");
    f.state.setKeywords(reparsed);
    f.state.renumberAllKeywords();

    // The staged edit survives, the deleted b2 stays deleted, and "added" stays in scene 2 after
    // b1. The new scene 4 gets a tab, and the active scene is kept.
    const auto outcome = f.session.rebase(f.state.keywords());
    EXPECT_FALSE(outcome.droppedStagedEdits);
    EXPECT_EQ(dialogues(f.store().keywords()), (QStringList{"a1 staged", "a2 reparsed", "b1", "added", "c1", "d1"}));
    EXPECT_EQ(f.store().line(added)->sceneNumber, QStringLiteral("2"));
    EXPECT_EQ(f.store().selectedScenes(), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(f.store().activeScene(), QStringLiteral("2"));

    // The snapshot now matches the reparsed state, so apply finds no conflict.
    EXPECT_FALSE(f.session.apply().isConflict());
    EXPECT_EQ(dialogues(f.state.keywords()), (QStringList{"a1 staged", "a2 reparsed", "b1", "added", "c1", "d1"}));
}

TEST(ScriptEditingSessionTest, RebaseReportsOnlyWorkWithNowhereToGo)
{
    struct Case {
        const char* name;
        std::function<void(ScriptDocumentStore&, const QList<DialogueKeyword>&)> stage;
        std::function<QList<DialogueKeyword>(const QList<DialogueKeyword>&)> reparse;
        bool dropped;
    };
    // Takes the lines by value and removes those that match, leaving the caller's list as it was.
    const auto without = [](QList<DialogueKeyword> lines, std::function<bool(const DialogueKeyword&)> gone) {
        lines.removeIf(gone);
        return lines;
    };
    // Loss is reported when the staged work's line or scene is gone, or when the work is a scene
    // merge. An edit to a line that survives is not reported even when another scene disappears.
    const QList<Case> cases = {
        {"an edited line the re-parse removes",
         [](ScriptDocumentStore& s, const QList<DialogueKeyword>& l) { s.updateDialogue(l[4].id, "edited"); },
         [&](const QList<DialogueKeyword>& l) { return without(l, [&](const DialogueKeyword& k) { return k.id == l[4].id; }); },
         true},
        {"an untouched scene the re-parse removes",
         [](ScriptDocumentStore& s, const QList<DialogueKeyword>& l) { s.updateDialogue(l[0].id, "edited"); },
         [&](const QList<DialogueKeyword>& l) { return without(l, [](const DialogueKeyword& k) { return k.sceneNumber == "3"; }); },
         false},
        {"a line added to a scene the re-parse removes",
         [](ScriptDocumentStore& s, const QList<DialogueKeyword>& l) { s.updateDialogue(s.insertLineAfter(l[4].id, "3"), "new"); },
         [&](const QList<DialogueKeyword>& l) { return without(l, [](const DialogueKeyword& k) { return k.sceneNumber == "3"; }); },
         true},
        {"a staged scene merge",
         [](ScriptDocumentStore& s, const QList<DialogueKeyword>&) { s.setSelectedScenes(s.scenes()); s.mergeScene("1", "2"); },
         [](const QList<DialogueKeyword>& l) { return l; }, true},
    };
    for (const Case& c : cases) {
        Fixture f(threeScenes());
        const QList<DialogueKeyword> old = f.state.keywords();
        c.stage(f.store(), old);
        const auto outcome = f.session.rebase(c.reparse(old));
        EXPECT_EQ(outcome.droppedStagedEdits, c.dropped) << c.name;
        // Every scene stays one contiguous run.
        QStringList runs;
        for (const DialogueKeyword& k : f.store().keywords()) {
            // A key that shows up again after a different key means its scene was split into two
            // runs.
            const QString key = ScriptDocumentStore::keyForScene(k.sceneNumber);
            if (runs.isEmpty() || runs.last() != key) {
                EXPECT_FALSE(runs.contains(key)) << c.name;
                runs << key;
            }
        }
    }
}

TEST(ScriptEditingSessionTest, StartNumberWithAnEditStagedThenApplied)
{
    Fixture f(threeScenes());
    f.store().updateDialogue(f.id(3), QStringLiteral("b2 staged"));
    // The outcome starts as true, so the test can see that the call writes false.
    ScriptEditingSession::RebaseOutcome rebased{true};
    // The start number goes to the state and the store is rebased onto it, and the staged edit to
    // b2 survives: 026 b1, 027 b2 staged.
    EXPECT_EQ(f.session.setSceneStartNumber("2", 26, &rebased), AppState::RenumberResult::applied);
    EXPECT_FALSE(rebased.droppedStagedEdits);
    EXPECT_EQ(labelled(f.store()), (QStringList{"001 a1", "002 a2", "026 b1", "027 b2 staged", "001 c1"}));
    EXPECT_TRUE(f.session.hasStagedEdits());
    EXPECT_FALSE(f.session.apply().isConflict());
    EXPECT_EQ(f.appNumbers(), (QStringList{"001 a1", "002 a2", "026 b1", "027 b2 staged", "001 c1"}));

    // 0 is refused as below one. In scene 2 the second line would need max + 1, so that start is
    // refused as too large.
    EXPECT_EQ(f.session.setSceneStartNumber("2", 0), AppState::RenumberResult::belowOne);
    EXPECT_EQ(f.session.setSceneStartNumber("2", std::numeric_limits<qint64>::max()),
              AppState::RenumberResult::tooLarge);
    EXPECT_EQ(f.session.setSceneStartNumber("3", std::numeric_limits<qint64>::max()),
              AppState::RenumberResult::applied); // one line: the largest number still fits
}

TEST(ScriptEditingSessionTest, NumberingDropsAStagedMergeOrReorderAndSaysSo)
{
    Fixture merged(threeScenes());
    merged.store().mergeScene("1", "2");
    ScriptEditingSession::RebaseOutcome outcome;
    // The override forces a rebase that throws away the staged merge and reports it. Scenes 1 and
    // 2 are separate again, and c1 shows 007.
    merged.session.setNumberOverride(merged.id(4), 7, &outcome);
    EXPECT_TRUE(outcome.droppedStagedEdits);
    EXPECT_EQ(merged.store().scenes(), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(merged.store().displayNumber(merged.id(4)), QStringLiteral("007"));

    Fixture reordered(threeScenes());
    reordered.store().moveLineDown(reordered.id(0));
    outcome = {};
    // Renumbering throws away the staged reorder, so a1 is back before a2.
    reordered.session.setSceneStartNumber("3", 5, &outcome);
    EXPECT_TRUE(outcome.droppedStagedEdits);
    EXPECT_EQ(dialogues(reordered.store().keywords()), (QStringList{"a1", "a2", "b1", "b2", "c1"}));
}
