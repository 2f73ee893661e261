// The classic list's line operations of the script screen.
#include "scriptintake/ScriptParsingScreen.h"

#include "ScriptIntakeTestSupport.h"
#include "core/UndoManager.h"

#include <gtest/gtest.h>

using namespace scriptIntakeTest;

namespace {

// The members are built in declaration order, so the undo manager and state exist before the
// screen takes the state by reference. On teardown the screen goes first, and the undo manager
// goes last, after the state that points at it.
struct Fixture {
    UndoManager undo;
    AppState state;
    ScriptParsingScreen screen { state };

    explicit Fixture(const QList<DialogueKeyword>& lines = {})
    {
        // The tests compare undoCount around single calls and expect a rise of one or none, with
        // undo grouping by event switched off.
        undo.setGroupsByEvent(false);
        state.setWindowUndoManager(&undo);
        state.setKeywords(lines);
        state.renumberAllKeywords();
    }
    // Reads the id at the current index, so after an insert or move the same index can name a
    // different line. Tests that need one line across a change keep its id first, as moved does
    // below.
    QUuid id(int i) const { return state.keywords()[i].id; }
    // Group labels in the order groupKeywordsByScene returns them, used to check both which groups
    // exist and how they are sorted.
    QStringList groupKeys() const
    {
        QStringList out;
        for (const ScriptParsingScreen::SceneGroup& g : screen.groupKeywordsByScene())
            out << g.scene;
        return out;
    }
};

// Indexes 0 and 1 are in scene 1, index 2 is in scene 2 and index 3 has no scene, which the insert
// cases below rely on.
QList<DialogueKeyword> fourLines()
{
    return { line("A", "a1", "1"), line("B", "a2", "1"), line("A", "b1", "2"), line("B", "b2", std::nullopt) };
}

}

TEST(ScriptParsingScreenLinesTest, GroupsOrderNumbersFirstAndShowSelectedScenesWithoutLines)
{
    // Expected order is numeric keys by value (2 before 10), then 12A, then the scene-less group
    // shown as Unknown, then the combined 12,13 last. Selected 7 has no line yet gets an empty
    // group at index 1, while selected 12 and 13 get no group of their own.
    Fixture f({ line("A", "x", "12A"), line("A", "y", std::nullopt), line("A", "z", "10"), line("A", "w", "2"),
                line("A", "v", "12,13") });
    f.state.setSelectedScenes({ "7", "12", "13" });
    EXPECT_EQ(f.groupKeys(), (QStringList { "2", "7", "10", "12A", "Unknown", "12,13" }));
    EXPECT_TRUE(f.screen.groupKeywordsByScene()[1].keywords.isEmpty());
}

TEST(ScriptParsingScreenLinesTest, InsertPositionsAndScenes)
{
    struct Case {
        const char* name;
        std::function<void(Fixture&)> act;
        int position;
        std::optional<QString> scene;
        bool editing;
    };
    // With four lines, insertAbove(0) lands at index 1 (below the first row), insertAbove(2) takes
    // index 2 and insertBelow(3) appends at 4. A scene of empty text or Unknown is stored as no
    // scene, and insertKeywordBelow(-1) with its text filled puts the line at index 0 without
    // opening it for editing.
    const QList<Case> cases {
        { "above the first row goes below it", [](Fixture& f) { f.screen.insertAbove(0, "1"); }, 1, QString("1"), true },
        { "above the third row takes its place", [](Fixture& f) { f.screen.insertAbove(2, "2"); }, 2, QString("2"), true },
        { "below the last row appends", [](Fixture& f) { f.screen.insertBelow(3, ""); }, 4, std::nullopt, true },
        { "the Unknown group stores no scene", [](Fixture& f) { f.screen.insertBelow(3, "Unknown"); }, 4, std::nullopt, true },
        { "with dialogue it does not open for editing",
          [](Fixture& f) { f.screen.insertKeywordBelow(-1, "2", "C", "Text"); }, 0, QString("2"), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture per case, so every position is counted from the same four lines.
        Fixture f(fourLines());
        const int steps = f.undo.undoCount();
        c.act(f);
        ASSERT_EQ(f.state.keywords().size(), 5);
        const DialogueKeyword inserted = f.state.keywords()[c.position];
        EXPECT_EQ(inserted.sceneNumber, c.scene);
        EXPECT_TRUE(inserted.isAuthored());
        EXPECT_EQ(f.screen.scrollToKeywordId(), inserted.id);
        EXPECT_EQ(f.screen.editingKeywordId().has_value(), c.editing);
        // Each insert, whichever call made it, is exactly one undo step.
        EXPECT_EQ(f.undo.undoCount(), steps + 1);
    }
}

TEST(ScriptParsingScreenLinesTest, AddNewKeywordFollowsTheSelection)
{
    Fixture f(fourLines());
    // With nothing selected, the placeholder line goes to the end without a scene and opens for
    // editing at once.
    f.screen.addNewKeyword();
    EXPECT_EQ(f.state.keywords().last().character, QStringLiteral("CHARACTER"));
    EXPECT_EQ(f.state.keywords().last().dialogue, QStringLiteral("Dialogue text here..."));
    EXPECT_FALSE(f.state.keywords().last().sceneNumber);
    EXPECT_TRUE(f.state.keywords().last().isManuallyAdded);
    EXPECT_EQ(f.screen.editingKeywordId(), f.state.keywords().last().id);
    // The scroll target arrives only after events are processed, unlike the editing id checked
    // above, so it is waited for.
    ASSERT_TRUE(waitFor([&]() { return f.screen.scrollToKeywordId() == f.state.keywords().last().id; }));

    f.screen.setSelectedKeywordIds({ f.id(0), f.id(1) });
    // With rows 0 and 1 selected (both scene 1), the new line lands at index 2, just after the
    // selection, and takes scene 1.
    f.screen.addNewKeyword();
    EXPECT_EQ(f.state.keywords()[2].character, QStringLiteral("CHARACTER"));
    EXPECT_EQ(f.state.keywords()[2].sceneNumber, std::optional<QString>("1"));
}

TEST(ScriptParsingScreenLinesTest, SplitChecksAndParts)
{
    Fixture f({ line("A", "x", "1"), line("A", "Hallo Welt", "1"), line("A", "Eins", "1"),
                line("A", "ein zwei drei vier", "1") });
    f.screen.splitKeyword(f.state.keywords()[0]);
    EXPECT_EQ(f.state.statusMessage(), QStringLiteral("Cannot split: dialogue is empty"));
    // A single word cannot be cut, so the status says so and no split sheet opens.
    f.screen.splitKeyword(f.state.keywords()[2]);
    EXPECT_EQ(f.state.statusMessage(), QStringLiteral("Cannot split: only one word"));
    EXPECT_FALSE(f.screen.showingSplitSheet());
    // Two words open the sheet, together with a hint that the text is short.
    f.screen.splitKeyword(f.state.keywords()[1]);
    EXPECT_EQ(f.state.statusMessage(), QStringLiteral("Text is very short - consider using character position mode"));
    EXPECT_TRUE(f.screen.showingSplitSheet());
    f.state.setStatusMessage({});
    f.screen.splitKeyword(f.state.keywords()[3]);
    EXPECT_TRUE(f.state.statusMessage().isEmpty()); // four words, 18 characters

    // Cuts at 0 and past the end leave one part: nothing changes, no undo step.
    const int steps = f.undo.undoCount();
    f.screen.performSplit(f.state.keywords()[1], { 0, 99 });
    EXPECT_EQ(f.state.keywords().size(), 4);
    EXPECT_EQ(f.undo.undoCount(), steps);

    DialogueKeyword variant = f.state.keywords()[3];
    f.state.setKeywordSuffix(variant.id, QStringLiteral("A"), false);
    variant = *f.state.keywordFor(variant.id);
    // The cuts are given out of order. For "ein zwei drei vier", 4 ends "ein " and 13 ends "ein
    // zwei drei", giving three parts with their spaces trimmed. The suffix A is dropped from every
    // part, and the first part is not authored while the second is.
    f.screen.performSplit(variant, { 13, 4 });
    EXPECT_EQ(dialogues(f.state.keywords()).mid(3), (QStringList { "ein", "zwei drei", "vier" }));
    EXPECT_EQ(f.state.statusMessage(), QStringLiteral("Split script line into 3 parts"));
    for (const DialogueKeyword& part : f.state.keywords().mid(3))
        EXPECT_TRUE(part.suffix.isEmpty());
    EXPECT_FALSE(f.state.keywords()[3].isAuthored());
    EXPECT_TRUE(f.state.keywords()[4].isAuthored());
    // The whole split is a single undo step back to four lines.
    f.undo.undo();
    EXPECT_EQ(f.state.keywords().size(), 4);
}

TEST(ScriptParsingScreenLinesTest, MergesAndDrops)
{
    Fixture f({ line("A", "eins", "9"), line("B", "zwei", "10"), line("C", "drei", "11"), line("D", "vier", std::nullopt) });
    // One id selected: nothing.
    f.screen.setSelectedKeywordIds({ f.id(0) });
    const int steps = f.undo.undoCount();
    // A merge needs at least two selected ids; with only one, no undo step is recorded.
    f.screen.mergeSelectedKeywords();
    EXPECT_EQ(f.undo.undoCount(), steps);

    // Scenes 9 and 10 move into "10" (sorted as text) and scene matching goes off.
    f.screen.setSelectedKeywordIds({ f.id(0), f.id(1) });
    f.screen.mergeScenesForSelected();
    EXPECT_EQ(scenesOf(f.state.keywords()), (QStringList { "10", "10", "11", "-" }));
    EXPECT_FALSE(f.state.enforceSceneMatching());
    EXPECT_TRUE(f.screen.selectedKeywordIds().isEmpty());

    // Dropping onto the Unknown group clears the scene; onto the own scene moves nothing.
    const int before = f.undo.undoCount();
    // The string that is not a uuid is skipped, so only one line is counted in the status.
    f.screen.handleKeywordDrop({ f.id(2).toString(), QStringLiteral("not-a-uuid") }, QStringLiteral("Unknown"));
    EXPECT_FALSE(f.state.keywords()[2].sceneNumber);
    EXPECT_EQ(f.state.statusMessage(), QStringLiteral("Moved 1 line to Scene Unknown"));
    f.screen.handleKeywordDrop({ f.id(0).toString(), f.id(1).toString() }, QStringLiteral("12"));
    EXPECT_EQ(f.state.statusMessage(), QStringLiteral("Moved 2 lines to Scene 12"));
    f.state.setStatusMessage({});
    f.screen.handleKeywordDrop({ f.id(0).toString() }, QStringLiteral("12"));
    EXPECT_TRUE(f.state.statusMessage().isEmpty());
    EXPECT_EQ(f.undo.undoCount(), before + 3);

    // Two selected lines, one of them gone: one step, the count 1.
    const QUuid gone = QUuid::createUuid();
    f.screen.setSelectedKeywordIds({ f.id(3), gone });
    f.screen.mergeSelectedKeywords();
    EXPECT_EQ(f.state.statusMessage(), QStringLiteral("Merged 1 script lines into one"));
    EXPECT_TRUE(f.screen.selectedKeywordIds().isEmpty());

    f.screen.setSelectedKeywordIds({ f.id(0), f.id(1) });
    f.screen.mergeSelectedKeywords();
    EXPECT_EQ(f.state.keywords().size(), 3);
    EXPECT_EQ(f.state.statusMessage(), QStringLiteral("Merged 2 script lines into one"));
}

TEST(ScriptParsingScreenLinesTest, ActivationMoveAndSceneMerge)
{
    Fixture f(fourLines());
    // Deactivation is applied asynchronously, so the test waits until the last line shows it
    // before checking every line.
    f.screen.deactivateAll();
    ASSERT_TRUE(waitFor([&]() { return !f.state.keywords()[3].isSelected; }));
    for (const DialogueKeyword& k : f.state.keywords())
        EXPECT_FALSE(k.isSelected);
    f.screen.activateAll();
    ASSERT_TRUE(waitFor([&]() { return f.state.keywords()[3].isSelected; }));

    // Toggling one line applies at once. The wait that follows lets any running analysis finish
    // before the next step.
    f.screen.toggleKeywordActive(f.state.keywords()[0]);
    EXPECT_FALSE(f.state.keywords()[0].isSelected);
    ASSERT_TRUE(waitFor([&]() { return !f.screen.isAnalyzing(); }));

    const QUuid moved = f.id(0);
    f.screen.moveKeywordTo(moved, 2);
    EXPECT_EQ(f.id(2), moved);
    EXPECT_EQ(f.screen.scrollToKeywordId(), moved);

    // Scene 2 joins scene 1: a2 and a1 from scene 1 and b1 from scene 2 all get the combined key
    // 1,2.
    f.screen.mergeSceneIntoPrevious(QStringLiteral("2"));
    EXPECT_EQ(scenesOf(f.state.keywords()).mid(0, 3), (QStringList { "1,2", "1,2", "1,2" }));
}
