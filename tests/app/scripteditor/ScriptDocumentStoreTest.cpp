// The block editor's working document: its queries, its change notification and the line and
// scene operations.
#include "scripteditor/ScriptDocumentStore.h"

#include "ScriptEditorTestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using scriptEditorTest::labelled;
using scriptEditorTest::line;

namespace {

// A store holding the given lines.
struct Doc {
    // The fixture fills the store through setKeywords. id(i) and order() read the store's current
    // order, so after an insert or a move the same index can name a different line.
    ScriptDocumentStore store;
    explicit Doc(const QList<DialogueKeyword>& lines) { store.setKeywords(lines); }
    QUuid id(int i) const { return store.keywords()[i].id; }
    QStringList order() const { return scriptEditorTest::dialogues(store.keywords()); }
};

// Builds lines that are all spoken by ANNA, all in one scene, in the given order.
QList<DialogueKeyword> sceneOf(const QString& scene, const QStringList& texts)
{
    QList<DialogueKeyword> out;
    for (const QString& t : texts)
        out << line(QStringLiteral("ANNA"), t, scene);
    return out;
}

}

TEST(ScriptDocumentStoreTest, EmptyStoreHasNothingToOffer)
{
    ScriptDocumentStore store;
    EXPECT_TRUE(store.scenes().isEmpty());
    EXPECT_TRUE(store.existingCharacters().isEmpty());
    EXPECT_TRUE(store.keywordDisplayNumbers().isEmpty());
    EXPECT_TRUE(store.mergeTargets(QStringLiteral("1")).isEmpty());
    // For an unknown id, displayNumber returns the placeholder "?" and collidingNumber returns no
    // value.
    EXPECT_EQ(store.displayNumber(QUuid::createUuid()), QStringLiteral("?"));
    EXPECT_FALSE(store.collidingNumber(QUuid::createUuid(), QStringLiteral("A")));
}

TEST(ScriptDocumentStoreTest, ScenesLinesAndCharacters)
{
    // Scenes in order of the lines: 10, 9, none, 10, the literal "Unassigned", 10.
    Doc d({line("X", "a", "10"), line("Y", "b", "9"), line("Y", "c", std::nullopt), line("", "d", "10"),
           line("X", "e", QStringLiteral("Unassigned")), line("Z", "f", "10")});
    // Scenes are listed in the order they first appear, not sorted, so "10" comes before "9". The
    // scene-less line and the literal "Unassigned" give a single entry.
    EXPECT_EQ(d.store.scenes(), (QStringList{"10", "9", "Unassigned"}));
    // Only lines without scene are unassigned; a scene literally named so is not among them.
    EXPECT_EQ(scriptEditorTest::dialogues(d.store.linesForScene("Unassigned")), QStringList{"c"});
    // Lines of a scene keep their document order, even with line "b" of scene 9 between them.
    EXPECT_EQ(scriptEditorTest::dialogues(d.store.linesForScene("10")), (QStringList{"a", "d", "f"}));
    // X and Y tie at two, X was met first; the empty name is not offered.
    EXPECT_EQ(d.store.existingCharacters(), (QStringList{"X", "Y", "Z"}));
}

TEST(ScriptDocumentStoreTest, LabelsPadToThreeDigitsAndCarryTheSuffix)
{
    Doc d({line("A", "one", "4"), line("B", "two", "5"), line("C", "three", "5"), line("C", "variant", "5", "V")});
    // Scene 4 starts at 1234, which is wider than three digits and printed in full. Scene 5 keeps
    // the default start, 001.
    d.store.setSceneStartNumbers({{"4", 1234}});
    // The variant takes the base of the line before it: "three" is 002 and the suffixed line is
    // "002V". It does not advance the count.
    EXPECT_EQ(labelled(d.store), (QStringList{"1234 one", "001 two", "002 three", "002V variant"}));
    EXPECT_EQ(d.store.displayNumber(QUuid::createUuid()), QStringLiteral("?"));
}

TEST(ScriptDocumentStoreTest, NotifiesOnlyOnRealChangeAndCachesDisplayNumbers)
{
    Doc d({line("A", "one"), line("B", "two")});
    // The spy records every emission of changed, together with the Member that changed.
    QSignalSpy spy(&d.store, &ScriptDocumentStore::changed);
    // Builds the display-number cache so the test can see when it is dropped.
    d.store.keywordDisplayNumbers();
    ASSERT_TRUE(d.store.hasCachedDisplayNumbers());

    d.store.setKeywords(d.store.keywords()); // equal: silent, but the cache goes
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(d.store.hasCachedDisplayNumbers());

    d.store.keywordDisplayNumbers();
    // The second call with the same scene emits nothing, and neither does the prompt setting, so
    // only one emission is counted.
    d.store.setActiveScene(QStringLiteral("1"));
    d.store.setActiveScene(QStringLiteral("1"));
    d.store.setShowCustomSuffixPrompt(false);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<ScriptDocumentStore::Member>(), ScriptDocumentStore::Member::activeScene);
    EXPECT_TRUE(d.store.hasCachedDisplayNumbers()); // tabs and prompts keep it

    // A text edit emits and drops the cache.
    d.store.updateDialogue(d.id(0), QStringLiteral("changed"));
    EXPECT_EQ(spy.count(), 2);
    EXPECT_FALSE(d.store.hasCachedDisplayNumbers());
    d.store.keywordDisplayNumbers();
    // A new start number also drops the cache, and the scene's labels then count from 5: 005, 006.
    d.store.setSceneStartNumbers({{"1", 5}});
    EXPECT_FALSE(d.store.hasCachedDisplayNumbers());
    EXPECT_EQ(labelled(d.store), (QStringList{"005 changed", "006 two"}));
}

TEST(ScriptDocumentStoreTest, MergePartnersOfScenesAndLines)
{
    Doc d({line("A", "a", "8"), line("B", "b", "9"), line("C", "c", "10"), line("D", "d", std::nullopt),
           line("E", "e", "10")});
    // The selection includes "Unassigned" and "77", a scene that has no lines.
    d.store.setSelectedScenes({"8", "9", "10", "Unassigned", "77"});
    // Scene 9 can merge into the other open tabs that have lines, in selection order. "Unassigned"
    // and "77" are left out.
    EXPECT_EQ(d.store.mergeTargets("9"), (QStringList{"8", "10"}));
    EXPECT_TRUE(d.store.mergeTargets("Unassigned").isEmpty());
    EXPECT_TRUE(d.store.mergeTargets("77").isEmpty()); // a tab without lines
    d.store.removeFromSelection("8");
    EXPECT_EQ(d.store.mergeTargets("8"), (QStringList{"9", "10"})); // still computed for a closed tab
    EXPECT_EQ(d.store.mergeTargets("9"), QStringList{"10"});        // never offered to others
    d.store.setSelectedScenes({"9"});
    // With a single tab open, there is nothing to merge into.
    EXPECT_TRUE(d.store.mergeTargets("9").isEmpty());

    // Line c, in scene 10, can merge only with e, the other line of scene 10. Line a is alone in
    // scene 8, and an unknown id gives no candidates.
    EXPECT_EQ(scriptEditorTest::dialogues(d.store.mergeCandidates(d.id(2))), QStringList{"e"});
    EXPECT_TRUE(d.store.mergeCandidates(d.id(0)).isEmpty());
    EXPECT_TRUE(d.store.mergeCandidates(QUuid::createUuid()).isEmpty());
}

TEST(ScriptDocumentStoreTest, SuffixCollisions)
{
    // 001 X, 001B Y, 002 Z: giving Z the suffix B makes it 001B as well.
    Doc d({line("X", "x"), line("Y", "y", "1", "B"), line("Z", "z"), line("W", "other scene", "2")});
    struct Case {
        int line;
        QString suffix;
        std::optional<qint64> expected;
    };
    // Cases: Z with "B" collides with number 1, and so does lower-case "b". "C" and an empty
    // suffix do not collide. W is in scene 2, which numbers separately, so "B" there collides with
    // nothing.
    const QList<Case> cases = {
        {2, "B", 1}, {2, "b", 1}, {2, "C", std::nullopt}, {2, "", std::nullopt}, {3, "B", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(d.store.collidingNumber(d.id(c.line), c.suffix), c.expected) << c.suffix.toStdString();
    // An unknown id never collides.
    EXPECT_FALSE(d.store.collidingNumber(QUuid::createUuid(), "B"));
}

TEST(ScriptDocumentStoreTest, InsertingRenumbersTheScene)
{
    Doc above(sceneOf("3", {"a", "b", "c", "d"}));
    // The blank line lands before c and takes 003, and c and d move down to 004 and 005. Labels
    // come from position, not from stored numbers.
    const QUuid added = above.store.insertLineBefore(above.id(2), "3");
    EXPECT_EQ(labelled(above.store), (QStringList{"001 a", "002 b", "003 ", "004 c", "005 d"}));
    const DialogueKeyword blank = *above.store.line(added);
    // The new line keeps number 0; its label is computed from its place in the scene.
    EXPECT_EQ(blank.number, 0);
    EXPECT_TRUE(blank.isAuthored());
    EXPECT_TRUE(blank.isSelected);
    EXPECT_FALSE(blank.isManuallyAdded);

    Doc below(sceneOf("3", {"a", "b", "c", "d"}));
    // insertLineAfter puts the blank after c instead.
    below.store.insertLineAfter(below.id(2), "3");
    EXPECT_EQ(labelled(below.store), (QStringList{"001 a", "002 b", "003 c", "004 ", "005 d"}));

    // Unknown ids append at the end; "Unassigned" and "" give a line without scene.
    Doc ends(sceneOf("3", {"a"}));
    // Both the unknown id here and the missing id below append at the end.
    ends.store.insertLineBefore(QUuid::createUuid(), "Unassigned");
    ends.store.insertLineAfter(std::nullopt, "");
    ASSERT_EQ(ends.store.keywords().size(), 3);
    EXPECT_FALSE(ends.store.keywords()[1].sceneNumber);
    EXPECT_FALSE(ends.store.keywords()[2].sceneNumber);
    EXPECT_EQ(ends.store.linesForScene("Unassigned").size(), 2);

    // A blank line above a variant takes the variant's base: 002V becomes 003V.
    Doc variant({line("A", "a"), line("A", "b"), line("A", "v", "1", "V")});
    // Before the insert the labels are 001 a, 002 b, 002V v. The blank takes 003, and the variant
    // follows it as 003V.
    variant.store.insertLineBefore(variant.id(2), "1");
    EXPECT_EQ(labelled(variant.store), (QStringList{"001 a", "002 b", "003 ", "003V v"}));
}

TEST(ScriptDocumentStoreTest, SuffixesReanchorTheLine)
{
    struct Case {
        const char* name;
        QList<DialogueKeyword> lines;
        int target;
        QString suffix;
        QStringList expected;
    };
    // Each case gives the line index, the new suffix and the labels expected afterwards.
    const QList<Case> cases = {
        {"middle line moves behind the next unsuffixed one", sceneOf("1", {"a", "b", "c"}), 1, "A",
         {"001 a", "002 c", "002A b"}},
        {"last line of a scene stays and joins the line before", sceneOf("1", {"a", "b", "c"}), 2, "V",
         {"001 a", "002 b", "002V c"}},
        {"nothing moves across a scene boundary", sceneOf("1", {"a", "b"}) + sceneOf("2", {"c"}), 1, "A",
         {"001 a", "001A b", "001 c"}},
        {"another letter on a variant does not move it",
         {line("A", "a"), line("A", "v", "1", "V"), line("A", "b")}, 1, "B", {"001 a", "001B v", "002 b"}},
        {"clearing moves the line behind its variants",
         {line("A", "a"), line("A", "b", "1", "A"), line("A", "c", "1", "V"), line("A", "d")}, 1, "",
         {"001 a", "001V c", "002 b", "003 d"}},
        {"clearing without following variants leaves the line in place",
         {line("A", "a"), line("A", "b", "1", "A"), line("A", "d")}, 1, "", {"001 a", "002 b", "003 d"}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh document, so the cases cannot affect one another.
        Doc d(c.lines);
        d.store.setSuffix(d.id(c.target), c.suffix);
        EXPECT_EQ(labelled(d.store), c.expected) << c.name;
    }
}

TEST(ScriptDocumentStoreTest, SplitMergeAndDelete)
{
    Doc d({line("ANNA", "Hello there", "2"), line("BEN", "Hi", "2"), line("ANNA", "Bye", "2")});
    const QUuid ghost = QUuid::createUuid();
    // Splitting an unknown id returns that id unchanged and adds no line.
    EXPECT_EQ(d.store.splitDialogue(ghost, "x", "y"), ghost);
    EXPECT_EQ(d.store.keywords().size(), 3);
    // The returned id is the new second half, which inherits the speaker and the scene.
    const QUuid added = d.store.splitDialogue(d.id(0), "Hello", " there");
    EXPECT_EQ(d.order(), (QStringList{"Hello", " there", "Hi", "Bye"}));
    EXPECT_EQ(d.store.line(added)->character, QStringLiteral("ANNA"));
    EXPECT_EQ(d.store.line(added)->sceneNumber, QStringLiteral("2"));

    // Either direction folds the later line into the earlier one.
    Doc forward({line("A", " one ", std::nullopt), line("B", "two", "5"), line("C", "three", "5")});
    // The backward copy holds the same ids, so the two documents can be compared whole after
    // merging.
    Doc backward(forward.store.keywords());
    // Whatever the argument order, mergeLine returns the id of the earlier line, which survives.
    EXPECT_EQ(forward.store.mergeLine(forward.id(0), forward.id(1)), forward.id(0));
    EXPECT_EQ(backward.store.mergeLine(backward.id(1), backward.id(0)), backward.id(0));
    EXPECT_EQ(forward.store.keywords(), backward.store.keywords());
    // Both texts are trimmed and joined with one space: " one " and "two" give "one two".
    EXPECT_EQ(forward.store.keywords()[0].dialogue, QStringLiteral("one two"));
    EXPECT_EQ(forward.store.keywords()[0].sceneNumber, QStringLiteral("5")); // taken from the absorbed line
    // Merging a line with itself, or with an unknown id, returns no value.
    EXPECT_FALSE(forward.store.mergeLine(forward.id(0), forward.id(0)));
    EXPECT_FALSE(forward.store.mergeLine(forward.id(0), QUuid::createUuid()));

    Doc blanks({line(" ", "text"), line(" \n", "\t "), line("A", "b")});
    // Only a line whose speaker and dialogue are both whitespace goes. The first line keeps
    // "text", so it stays; the second is removed.
    blanks.store.deleteLineIfEmpty(blanks.id(0));
    blanks.store.deleteLineIfEmpty(blanks.id(1));
    EXPECT_EQ(blanks.order(), (QStringList{"text", "b"}));
    // After that removal, index 1 is line "b", and deleteLine removes it without any check.
    blanks.store.deleteLine(blanks.id(1));
    EXPECT_EQ(blanks.order(), QStringList{"text"});

    // The speaker is upper-cased, ü included, but its leading space is kept. The dialogue is
    // stored untrimmed.
    d.store.updateCharacter(d.id(1), QStringLiteral(" ben müller"));
    d.store.updateDialogue(d.id(1), QStringLiteral("  spaced  "));
    EXPECT_EQ(d.store.keywords()[1].character, QStringLiteral(" BEN MÜLLER"));
    EXPECT_EQ(d.store.keywords()[1].dialogue, QStringLiteral("  spaced  "));
}

TEST(ScriptDocumentStoreTest, MovesCountPositionsWithinTheScene)
{
    // Scene 1 holds a and b, scene 2 holds c, d and e, at document indices 0 to 4.
    const QList<DialogueKeyword> base = sceneOf("1", {"a", "b"}) + sceneOf("2", {"c", "d", "e"});
    struct Case {
        const char* name;
        int moved;
        qsizetype to;
        QString scene;
        QStringList expected;
    };
    // The target position counts lines within the target scene and is clamped to its range. A
    // scene with no lines places the moved line at the end of the document.
    const QList<Case> cases = {
        {"negative position goes first", 4, -3, "2", {"a", "b", "e", "c", "d"}},
        {"past the end goes last", 2, 99, "2", {"a", "b", "d", "e", "c"}},
        {"into another scene's list", 0, 1, "2", {"b", "c", "a", "d", "e"}},
        {"into a scene without lines: end of the document", 0, 0, "7", {"b", "c", "d", "e", "a"}},
    };
    for (const Case& c : cases) {
        Doc d(base);
        d.store.moveLine(d.id(c.moved), c.to, c.scene);
        EXPECT_EQ(d.order(), c.expected) << c.name;
        // The moved line takes the stored scene value that sceneNumberForKey gives for the target
        // key.
        EXPECT_EQ(d.store.line(base[c.moved].id)->sceneNumber, ScriptDocumentStore::sceneNumberForKey(c.scene));
    }

    Doc d(base);
    // c is first and e is last in scene 2, so neither move crosses the scene boundary and the
    // order is unchanged.
    d.store.moveLineUp(d.id(2));
    d.store.moveLineDown(d.id(4));
    EXPECT_EQ(d.order(), (QStringList{"a", "b", "c", "d", "e"}));
    d.store.moveLineDown(d.id(2));
    EXPECT_EQ(d.order(), (QStringList{"a", "b", "d", "c", "e"}));
    // Index 4 is now e, which moves above c.
    d.store.moveLineUp(d.id(4));
    EXPECT_EQ(d.order(), (QStringList{"a", "b", "d", "e", "c"}));
}

TEST(ScriptDocumentStoreTest, SceneMergesGiveOneKeyAndOneTab)
{
    Doc d(sceneOf("8", {"a"}) + sceneOf("9", {"b"}) + sceneOf("10", {"c"}));
    d.store.setSelectedScenes({"8", "9", "10"});
    // The merged key joins both names, and the merged tab takes the first tab's place and becomes
    // active. c moves next to a, and both are numbered as one scene: 001 a, 002 c.
    EXPECT_EQ(d.store.mergeScene("10", "8"), QStringLiteral("10,8"));
    EXPECT_EQ(d.store.selectedScenes(), (QStringList{"10,8", "9"}));
    EXPECT_EQ(d.store.activeScene(), QStringLiteral("10,8"));
    EXPECT_EQ(d.order(), (QStringList{"a", "c", "b"}));
    EXPECT_EQ(labelled(d.store), (QStringList{"001 a", "002 c", "001 b"}));

    // Either tab gives the same result.
    for (const auto& [source, target] : QList<QPair<QString, QString>>{{"8", "9"}, {"9", "8"}}) {
        Doc e(sceneOf("8", {"a"}) + sceneOf("9", {"b"}) + sceneOf("10", {"c"}));
        e.store.setSelectedScenes({"8", "9", "10"});
        EXPECT_EQ(e.store.mergeScene(source, target), QStringLiteral("8,9"));
        EXPECT_EQ(e.store.selectedScenes(), (QStringList{"8,9", "10"}));
        EXPECT_EQ(e.store.activeScene(), QStringLiteral("8,9"));
    }

    Doc refused(sceneOf("8", {"a"}) + sceneOf("9", {"b"}) + QList<DialogueKeyword>{line("X", "x", std::nullopt)});
    refused.store.setSelectedScenes({"8", "Unassigned"});
    const QList<DialogueKeyword> before = refused.store.keywords();
    // Merging a scene with itself, or with "Unassigned" in either direction, returns no value and
    // leaves the lines untouched.
    EXPECT_FALSE(refused.store.mergeScene("8", "8"));
    EXPECT_FALSE(refused.store.mergeScene("8", "Unassigned"));
    EXPECT_FALSE(refused.store.mergeScene("Unassigned", "8"));
    EXPECT_FALSE(refused.store.mergeScene("8", "9")); // 9 has no tab
    EXPECT_EQ(refused.store.keywords(), before);
}

TEST(ScriptDocumentStoreTest, ClosingTabs)
{
    Doc d(sceneOf("1", {"a"}) + sceneOf("2", {"b"}));
    d.store.setSelectedScenes({"1", "2"});
    d.store.setActiveScene(QStringLiteral("2"));
    // Closing the active tab activates the tab that is left. Closing that one leaves no active
    // scene, but the lines stay.
    d.store.removeFromSelection("2");
    EXPECT_EQ(d.store.activeScene(), QStringLiteral("1"));
    d.store.removeFromSelection("1");
    EXPECT_FALSE(d.store.activeScene());
    EXPECT_EQ(d.store.keywords().size(), 2);
}
