// The classic list's sections and counts, and the move and insert buttons' rules.
#include "scriptintake/KeywordListSections.h"

#include "ScriptIntakeTestSupport.h"
#include "scriptintake/ScriptLineButtons.h"

#include <gtest/gtest.h>

using namespace scriptIntakeTest;

// build puts hand-added lines only in manualIds, never in a scene's rowIds or count, even when a
// group lists them. Scene 2 has an empty group and scene 3's group holds only a hand-added line.
TEST(KeywordListSectionsTest, HandAddedLinesAreListedApartAndDoNotCount)
{
    DialogueKeyword manualOnly = line("X", "m1", "3");
    manualOnly.isManuallyAdded = true;
    DialogueKeyword manualIn1 = line("Y", "m2", "1");
    manualIn1.isManuallyAdded = true;
    const QList<DialogueKeyword> lines { line("A", "a", "1"), manualOnly, manualIn1, line("B", "b", "1") };
    // Scene 1's group holds three lines, including the hand-added manualIn1. The expectations
    // below show build keeps only the two parsed ones there, so the count is 2, not 3.
    const QList<ScriptParsingScreen::SceneGroup> groups {
        { "1", { lines[0], lines[2], lines[3] } }, { "2", {} }, { "3", { manualOnly } } };
    const KeywordListSections::Sections sections = KeywordListSections::build(groups, lines);
    ASSERT_EQ(sections.scenes.size(), 3);
    EXPECT_EQ(sections.scenes[0].count, 2);
    EXPECT_TRUE(sections.scenes[0].isFirstScene);
    EXPECT_EQ(sections.scenes[0].rowIds, (QList<QUuid> { lines[0].id, lines[3].id }));
    // A selected scene without lines shows the placeholder; one of only hand-added lines does not.
    EXPECT_TRUE(sections.scenes[1].showsPlaceholder);
    EXPECT_FALSE(sections.scenes[1].isFirstScene);
    EXPECT_EQ(sections.scenes[2].count, 0);
    EXPECT_FALSE(sections.scenes[2].showsPlaceholder);
    // manualIds follows the order of lines, not the order of the groups: manualOnly comes before
    // manualIn1, although its scene 3 group comes after scene 1.
    EXPECT_EQ(sections.manualIds, (QList<QUuid> { manualOnly.id, manualIn1.id }));

    // The word is singular for exactly one line and plural otherwise.
    EXPECT_EQ(KeywordListSections::manualCountText(1), "(1 line)");
    EXPECT_EQ(KeywordListSections::manualCountText(2), "(2 lines)");
}

TEST(KeywordListSectionsTest, FloatingButtonsCountIdsAndScenes)
{
    const QList<DialogueKeyword> lines { line("A", "a", "1"), line("B", "b", "1"), line("C", "c", "2"),
                                         line("D", "d", std::nullopt) };
    const QUuid gone = QUuid::createUuid();
    // A single selected id shows no floating merge buttons. Two ids do, even when one of them
    // matches no line.
    EXPECT_FALSE(KeywordListSections::showsFloatingMergeButtons({ lines[0].id }));
    EXPECT_TRUE(KeywordListSections::showsFloatingMergeButtons({ lines[0].id, gone }));
    // Only distinct scene numbers of lines whose ids are selected are counted. A line without a
    // scene (lines[3]) and an unknown id add nothing, so the last case is 1.
    EXPECT_EQ(KeywordListSections::selectedSceneCount(lines, { lines[0].id, lines[1].id }), 1);
    EXPECT_EQ(KeywordListSections::selectedSceneCount(lines, { lines[0].id, lines[2].id }), 2);
    EXPECT_EQ(KeywordListSections::selectedSceneCount(lines, { lines[0].id, lines[3].id, gone }), 1);
    // Note the casing as asserted: lower-case "lines" but capitalised "Scenes".
    EXPECT_EQ(KeywordListSections::mergeLinesText(3), "Merge 3 lines");
    EXPECT_EQ(KeywordListSections::mergeScenesText(2), "Merge 2 Scenes");
}

TEST(KeywordListSectionsTest, MoveTargetIsClampedToTheList)
{
    // Each pair is a position typed from 1 and the 0-based index expected in a 12-line list. 5
    // becomes 4, 40 is clamped to 11, and 0 or any negative becomes 0. The qint64 extremes still
    // land on the two ends.
    const QList<std::pair<qint64, qsizetype>> cases { { 1, 0 }, { 5, 4 }, { 12, 11 }, { 40, 11 }, { 0, 0 }, { -2, 0 },
                                                      { std::numeric_limits<qint64>::min(), 0 },
                                                      { std::numeric_limits<qint64>::max(), 11 } };
    for (const auto& [typed, target] : cases) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(ScriptLineButtons::moveTarget(typed, 12), target);
    }
    // With an empty list the target is 0.
    EXPECT_EQ(ScriptLineButtons::moveTarget(3, 0), 0);
}

TEST(KeywordListSectionsTest, InsertNameAndItsAddButton)
{
    // When the first flag is set, the typed name is used and upper-cased. Otherwise the picked
    // name is returned exactly as given.
    EXPECT_EQ(ScriptLineButtons::insertName(true, "dr. ward", "NURSE"), "DR. WARD");
    EXPECT_EQ(ScriptLineButtons::insertName(false, "dr. ward", "Nurse"), "Nurse");
    // canInsert fails for "Custom..." with an empty typed name. A whitespace-only dialogue passes,
    // while an empty one does not.
    EXPECT_FALSE(ScriptLineButtons::canInsert(true, "", "Custom...", "Hello"));
    EXPECT_TRUE(ScriptLineButtons::canInsert(false, "", "NURSE", "   "));
    EXPECT_FALSE(ScriptLineButtons::canInsert(false, "", "NURSE", ""));
}
