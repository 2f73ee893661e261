// Clip-group rows (natural order, multicam takes, dissolving), clip steps, playhead jumps and the
// replace picker's candidate groups.
#include "EditingTestSupport.h"
#include "editor/editing/ClipNavigation.h"
#include "editor/editing/KeyboardTrims.h"
#include "editor/editing/KeywordChange.h"
#include "editor/editing/PlayheadNavigation.h"
#include "editor/editing/TitleEditing.h"

#include <gtest/gtest.h>

namespace {

using namespace EditingTestSupport;
using EditorTestSupport::eventClipNamed;

// Builds clip data under the given name; the test expects the group index and label to appear in
// row ids, as in "0-10" for index 0 and label "10".
SyncClipData clip(const QString& name, int groupIndex, const QString& label)
{
    SyncClipData c = EditorTestSupport::clipData(name);
    c.groupIndex = groupIndex;
    c.groupLabel = label;
    return c;
}

// Natural order puts group "2" before "10", the reverse of a plain string comparison. The three
// clips of group 2 form one take row, labelled by its two cameras plus the multicam clip shown as
// "MC (MC)".
TEST(ClipGroups, NaturalOrderMulticamRowsAndDissolve)
{
    EditingFixture f;
    f.editor.setClips({clip(QStringLiteral("Solo"), 0, QStringLiteral("10")), clip(QStringLiteral("CamA"), 1, QStringLiteral("2")),
                       clip(QStringLiteral("CamB"), 1, QStringLiteral("2")), clip(QStringLiteral("MC"), 1, QStringLiteral("2"))});
    EventClipGroup group;
    group.groupName = QStringLiteral("2");
    group.cameras = {eventClipNamed(QStringLiteral("CamA")), eventClipNamed(QStringLiteral("CamB"))};
    group.mcClip = eventClipNamed(QStringLiteral("MC"));
    f.editor.eventGroups = {group};

    const QList<ClipGroup> takes = ClipNavigation::buildClipGroups(f.editor, {});
    ASSERT_EQ(takes.size(), 2);
    EXPECT_EQ(takes[0].id, QStringLiteral("2"));
    EXPECT_EQ(takes[0].cameraLabels, (QStringList {"CamA", "CamB", "MC (MC)"}));
    EXPECT_EQ(takes[0].clips.size(), 3);
    EXPECT_EQ(takes[1].id, QStringLiteral("0-10"));

    // Dissolving group 2 gives its clips separate rows, so together with the solo row the list
    // grows from 2 rows to 4.
    ClipNavigation::toggleClipGroupDissolved(f.editor, QStringLiteral("2"));
    ClipNavigation::toggleClipGroupDissolved(f.editor, QStringLiteral("0-10")); // one clip: no effect
    const QList<ClipGroup> angles = ClipNavigation::buildClipGroups(f.editor, f.editor.dissolvedClipGroupIDs());
    ASSERT_EQ(angles.size(), 4);
    EXPECT_EQ(angles[2].displayName, QStringLiteral("MC (MC)"));
    // The multicam row points at clip index 3, the fourth clip set above.
    EXPECT_EQ(angles[2].clips.first().first, 3);
    EXPECT_EQ(angles[1].id, QStringLiteral("2"));
    EXPECT_EQ(angles[0].browserClipNames, takes[0].browserClipNames);

    // Clip 1 is CamA. One step in the angle rows lands on CamB (2), one step in the take rows
    // leaves group 2 for the solo row (0), and a previous step from the first clip stays at 0.
    f.editor.loadClip(1);
    ClipNavigation::selectAdjacentClipGroup(f.editor, angles, 1);
    EXPECT_EQ(f.editor.currentClipIndex(), 2);
    ClipNavigation::selectAdjacentClipGroup(f.editor, takes, 1);
    EXPECT_EQ(f.editor.currentClipIndex(), 0);
    ClipNavigation::prevClip(f.editor);
    EXPECT_EQ(f.editor.currentClipIndex(), 0);
}

// From 10, block 1's start at 10.005 lies within the jump tolerance and is passed over, so the
// first jump reaches 12, where block 1 ends and block 2 starts. At 20, the last keyword edge, a
// further jump does not move. The title jump looks only at the title lane and reaches 25.
TEST(PlayheadJumps, PointsWithinTheToleranceArePassedOver)
{
    EditingFixture f;
    f.load({f.block(1, 10.005, 12), f.block(2, 12, 20)}, {EditorState::ZusatztitelBlock(QStringLiteral("T"), 25, 27)});
    f.editor.setPlayheadSeconds(10.0);
    PlayheadNavigation::jumpToNextKeywordEdge(f.editor);
    EXPECT_DOUBLE_EQ(f.editor.playheadSeconds(), 12.0);
    PlayheadNavigation::jumpToNextKeywordEdge(f.editor);
    EXPECT_DOUBLE_EQ(f.editor.playheadSeconds(), 20.0);
    PlayheadNavigation::jumpToNextKeywordEdge(f.editor);
    EXPECT_DOUBLE_EQ(f.editor.playheadSeconds(), 20.0);
    PlayheadNavigation::jumpToNextTitleEdge(f.editor);
    EXPECT_DOUBLE_EQ(f.editor.playheadSeconds(), 25.0);

    f.editor.setCaptions({EditorCaption {QUuid::createUuid(), QString(), 30.05, 31, std::nullopt},
                          EditorCaption {QUuid::createUuid(), QString(), 33, 34, std::nullopt}});
    f.editor.setPlayheadSeconds(30.0);
    // The caption at 30.05 is likewise passed over; the jump lands on 33 and selects that caption.
    PlayheadNavigation::nextCaption(f.editor);
    EXPECT_DOUBLE_EQ(f.editor.playheadSeconds(), 33.0);
    EXPECT_EQ(f.editor.selectedCaptionId(), f.editor.captions()[1].id);
}

// In the assembled sequence the player's time is the clip's start in the sequence plus the
// playhead: jumps and an armed edge move the player there, the same way every seek does.
TEST(PlayheadJumps, JumpsAndArmedEdgesMoveThePlayerToTheClipsTimeInTheSequence)
{
    EditingFixture f;
    f.editor.loadClip(1);                                  // clip B starts 200 s into the sequence
    f.load({f.block(1, 10, 12), f.block(2, 12, 20)});
    auto player = std::make_shared<EditorTestSupport::FakePlayer>();
    f.editor.setVideoPlayer(player);
    f.editor.setPlayheadSeconds(10.0);
    PlayheadNavigation::jumpToNextKeywordEdge(f.editor);
    EXPECT_DOUBLE_EQ(f.editor.playheadSeconds(), 12.0);
    // The clip's 200 s start in the sequence plus the playhead at 12.
    EXPECT_DOUBLE_EQ(player->position, 212.0);
    PlayheadNavigation::jumpToPrevEditPoint(f.editor);
    // Going back to the previous edit point, block 1's start at 10, puts the player at 210.
    EXPECT_DOUBLE_EQ(player->position, 210.0);

    // Arming block 2's end moves the playhead to 20 and the player to 200 + 20 = 220.
    KeyboardTrims::selectEdge(f.editor, TimelineEdgeKind {TimelineEdgeKind::Kind::keywordEnd, f.editor.keywords()[1].id});
    EXPECT_DOUBLE_EQ(f.editor.playheadSeconds(), 20.0);
    EXPECT_DOUBLE_EQ(player->position, 220.0);
}

TEST(ReplacePicker, CandidatesGroupTheClipsSceneFirst)
{
    EditingFixture f(0);
    QList<DialogueKeyword> script;
    for (const auto& [scene, number] : QList<std::pair<QString, int>> {{"9", 1}, {"5", 1}, {"5", 2}, {"2", 1}}) {
        DialogueKeyword k;
        k.number = number;
        k.sceneNumber = scene;
        script.append(k);
    }
    f.state.setKeywords(script);
    f.load({EditorKeyword(script[1].id, 0, 2, ConfidenceLevel::high)});
    const QList<KeywordChange::SceneRun> groups =
        KeywordChange::keywordReplaceCandidateGroups(f.editor, f.editor.keywords()[0].id, QString());
    QStringList scenes;
    for (const KeywordChange::SceneRun& run : groups)
        scenes << run.scene + QLatin1Char(':') + QString::number(run.keywords.size());
    // Scene 5 comes first with a count of 1, although it has two lines and one of them is on the
    // block; the other scenes follow in script order.
    EXPECT_EQ(scenes, (QStringList {"5:1", "9:1", "2:1"}));
    EXPECT_EQ(KeywordChange::keywordForDigit(f.editor, 1)->id, script[1].id);
    EXPECT_FALSE(KeywordChange::keywordForDigit(f.editor, 3));

    // The dragged title's suggestion (the free line of the scene) comes first.
    const QList<DialogueKeyword> suggestions = TitleEditing::zusatztitelDragKeywordSuggestions(f.editor, QString(), 5, 8);
    ASSERT_EQ(suggestions.size(), 2);
    EXPECT_EQ(suggestions[0].id, script[2].id);
}

TEST(ReplacePicker, CommitTakesTheLineAndClosesThePicker)
{
    EditingFixture f;
    f.load({f.block(1, 2, 4), f.block(2, 6, 8)});
    const QUuid target = f.editor.keywords()[0].id;
    KeywordChange::openKeywordReplacePicker(f.editor, target);
    KeywordChange::commitKeywordReplace(f.editor, target, *f.state.keywordFor(f.line.value(5)));

    EXPECT_EQ(f.lane(), (QStringList {"5@2-4", "2@6-8"}));
    EXPECT_TRUE(f.editor.keywords()[0].isUserCorrected);
    EXPECT_FALSE(f.editor.showKeywordReplacePicker());
    EXPECT_FALSE(f.editor.keywordReplaceTargetBlockId());
    EXPECT_TRUE(f.undo.canUndo());

    // A pick for a block that is gone changes nothing but still closes the picker.
    KeywordChange::openKeywordReplacePicker(f.editor, QUuid::createUuid());
    KeywordChange::commitKeywordReplace(f.editor, QUuid::createUuid(), *f.state.keywordFor(f.line.value(3)));
    EXPECT_EQ(f.lane(), (QStringList {"5@2-4", "2@6-8"}));
    EXPECT_FALSE(f.editor.showKeywordReplacePicker());
}

}
