// The edit gate, the undo steps (five lanes, match results, the script, the clip they belong to)
// and the drag-commit entry.
#include "EditingTestSupport.h"
#include "editor/editing/BlockEditing.h"
#include "editor/editing/ClipNavigation.h"
#include "editor/editing/DiscardEditing.h"
#include "editor/editing/EditGate.h"
#include "editor/editing/KeywordPlacement.h"
#include "editor/editing/SelectionClipboard.h"
#include "matchingrun/MatchResultMerge.h"

#include <gtest/gtest.h>

namespace {

using namespace EditingTestSupport;

TEST(EditGate, GroupLabelFromEventGroupOrIndexAndLabel)
{
    EditingFixture f;
    // Without event groups the label is groupIndex, a dash and groupLabel, giving "0-5-1". This is
    // the same form markDone stores to mark a group done.
    EXPECT_EQ(EditGate::currentGroupLabel(f.editor), QStringLiteral("0-5-1"));
    EventClipGroup group;
    group.groupName = QStringLiteral("5-1");
    // Once eventGroups is set, the label comes from its groupName. At index 7, past both clips,
    // there is no label and the timeline is not locked.
    f.editor.eventGroups = {group};
    EXPECT_EQ(EditGate::currentGroupLabel(f.editor), QStringLiteral("5-1"));
    f.editor.setCurrentClipIndex(7);
    EXPECT_FALSE(EditGate::currentGroupLabel(f.editor));
    EXPECT_FALSE(EditGate::isTimelineLocked(f.editor));
}

TEST(EditGate, DoneGroupRefusesEveryEditWithoutStepOrDirtyFlag)
{
    EditingFixture f;
    f.load({f.block(1, 2, 6)});
    // Marking the current group done locks the timeline, and each of the four edits below is
    // refused and counted.
    f.markDone();
    f.editor.setPlayheadSeconds(4.0);
    BlockEditing::splitBlockAtPlayhead(f.editor);
    f.editor.setSelectedKeywordIds({f.editor.keywords()[0].id});
    BlockEditing::removeSelectedKeywords(f.editor);
    DiscardEditing::toggleCrewTalk(f.editor, 20.0);
    DiscardEditing::setInPoint(f.editor);
    // Refused edits leave the lane, the undo stack and the edited flag as they were.
    EXPECT_EQ(f.lane(), QStringList {QStringLiteral("1@2-6")});
    EXPECT_FALSE(f.undo.canUndo());
    EXPECT_FALSE(f.editor.clipHasBeenEdited);
    // The four rejections are the split, the remove, the toggle and the in point.
    EXPECT_EQ(f.editor.lockedEditRejections(), 4);

    // Reading still works and counts nothing; unticking lets the same edit through at once.
    SelectionClipboard::selectAllKeywords(f.editor);
    SelectionClipboard::copySelectedKeywords(f.editor);
    EXPECT_EQ(f.editor.keywordClipboard.size(), 1);
    EXPECT_EQ(f.editor.lockedEditRejections(), 4);
    EditGate::toggleCurrentGroupDone(f.editor);
    EXPECT_TRUE(BlockEditing::splitBlockAtPlayhead(f.editor));
    EXPECT_EQ(f.lane(), (QStringList {QStringLiteral("1@2-4"), QStringLiteral("1@4-6")}));
}

TEST(EditGate, UndoAndRedoRestoreAllFiveLanes)
{
    EditingFixture f;
    f.load({f.block(1, 2, 6)}, {EditorState::ZusatztitelBlock(QStringLiteral("T"), 1, 3)}, {TimeRange {30, 31}});
    // beginEdit opens the step that all the lane changes below fall into, since one undo reverts
    // them all. The undo stack keeps 50 levels.
    ASSERT_TRUE(EditGate::beginEdit(f.editor));
    EXPECT_EQ(f.undo.levelsOfUndo(), 50);
    f.editor.setKeywords({f.block(2, 10, 12)});
    f.editor.setZusatztitel({});
    f.editor.setCrewTalkRanges({TimeRange {40, 42}});
    f.editor.setTriggerStart(1.0);
    f.editor.setTriggerEnd(50.0);
    // s2 captures all five lanes after the edit, so the redo below can be checked in one
    // comparison.
    const EditGate::Snapshot s2 = EditGate::snapshot(f.editor);

    f.undo.undo();
    EXPECT_EQ(f.lane(), QStringList {QStringLiteral("1@2-6")});
    EXPECT_EQ(f.editor.zusatztitel().size(), 1);
    EXPECT_EQ(f.editor.crewTalkRanges(), (QList<TimeRange> {TimeRange {30, 31}}));
    EXPECT_FALSE(f.editor.triggerStart());
    EXPECT_FALSE(f.editor.triggerEnd());
    // The undo also writes the restored keywords back to the app state's stored edits for clip A.
    EXPECT_EQ(f.state.timelineEdits().value(QStringLiteral("A")).keywords, f.editor.keywords());

    f.undo.redo();
    EXPECT_EQ(EditGate::snapshot(f.editor), s2);
}

TEST(EditGate, DragCommitSyncsOnceMarksMovedBlocksAndIgnoresEqualLanes)
{
    EditingFixture f;
    EditorKeyword moved = f.block(1, 2, 6);
    EditorKeyword kept = f.block(2, 8, 10);
    f.load({moved, kept}, {EditorState::ZusatztitelBlock(QStringLiteral("T"), 1, 3)}, {TimeRange {30, 31}});
    const int syncs = f.editor.syncScheduledCount;
    // Committing lanes equal to the current ones schedules no sync and leaves the clip unedited.
    EditGate::applyDragCommit(f.editor, f.editor.keywords(), f.editor.crewTalkRanges(), f.editor.zusatztitel());
    EXPECT_EQ(f.editor.syncScheduledCount, syncs);
    EXPECT_FALSE(f.editor.clipHasBeenEdited);

    moved.startSeconds = 3;
    EditorKeyword fresh = f.block(3, 12, 14);
    QList<EditorState::ZusatztitelBlock> titles = f.editor.zusatztitel();
    titles[0].endSeconds = 4;
    // The changed keyword, title and range lanes cause a single sync. Only the block whose times
    // moved is marked user-corrected, not the unchanged block and not the new one.
    EditGate::applyDragCommit(f.editor, QList<EditorKeyword> {moved, kept, fresh}, QList<TimeRange> {{29, 31}}, titles);
    EXPECT_EQ(f.editor.syncScheduledCount, syncs + 1);
    EXPECT_TRUE(f.editor.keywords()[0].isUserCorrected);
    EXPECT_FALSE(f.editor.keywords()[1].isUserCorrected);
    EXPECT_FALSE(f.editor.keywords()[2].isUserCorrected);
}

TEST(EditGate, EditThatChangesNothingRegistersNoStep)
{
    EditingFixture f;
    f.load({f.block(1, 2, 6)});
    f.editor.setSelectedKeywordIds({QUuid::createUuid()}); // names no block
    BlockEditing::removeSelectedKeywords(f.editor);
    // Neither this removal of an unknown id nor the selection-based one above changes the lane, so
    // no step is registered.
    BlockEditing::removeKeyword(f.editor, QUuid::createUuid());
    EXPECT_FALSE(f.undo.canUndo());
}

TEST(EditGate, UndoAfterClipSwitchGoesBackToItsClip)
{
    EditingFixture f;
    f.load({f.block(1, 2, 6)});
    // The step is recorded on clip A before the switch. Clip B is then loaded, edited and
    // committed.
    BlockEditing::removeKeyword(f.editor, f.editor.keywords()[0].id);
    ClipNavigation::nextClip(f.editor);
    f.load({f.block(7, 1, 9)});
    f.editor.clipHasBeenEdited = true;
    f.editor.commitCurrentClip();

    // Undo returns to clip A and restores its block, while B's committed edit with its line-7
    // block stays.
    f.undo.undo();
    EXPECT_EQ(f.editor.currentClipIndex(), 0);
    EXPECT_EQ(f.lane(), QStringList {QStringLiteral("1@2-6")});
    EXPECT_EQ(f.state.timelineEdits().value(QStringLiteral("A")).keywords.size(), 1);
    EXPECT_EQ(f.state.timelineEdits().value(QStringLiteral("B")).keywords.size(), 1);
    EXPECT_EQ(f.state.timelineEdits().value(QStringLiteral("B")).keywords[0].keywordId, f.line.value(7));
}

TEST(EditGate, UndoRestoresMatchResultsOfDeleteAndCaptionAssignment)
{
    EditingFixture f;
    Caption caption;
    caption.startTime = 50;
    caption.endTime = 150;
    caption.clipName = QStringLiteral("A");
    CaptionMatch match;
    match.caption = caption;
    match.similarity = 0.9;
    match.matchStatus = MatchStatus::exactMatch;
    const MatchResult result(QUuid::createUuid(), f.line.value(1), QList<CaptionMatch> {match}, MatchStatus::exactMatch);
    f.state.setMatchResults({result});
    f.load({f.block(1, 2, 6)});

    BlockEditing::removeKeyword(f.editor, f.editor.keywords()[0].id);
    EXPECT_EQ(f.state.matchResults()[0].matchStatus, MatchStatus::noMatch);
    f.undo.undo();
    // The restored result equals the original, including its match list and status.
    EXPECT_EQ(f.state.matchResults(), QList<MatchResult> {result});

    f.editor.setCaptions({EditorCaption {QUuid::createUuid(), QStringLiteral("x"), 20, 24, std::nullopt}});
    KeywordPlacement::assignKeyword(f.editor, f.line.value(1), f.editor.captions()[0].id);
    ASSERT_EQ(f.editor.keywords().size(), 2);
    EXPECT_EQ(f.state.matchResults()[0].note, QStringLiteral("User-korrigiert"));
    ASSERT_TRUE(f.undo.canUndo());
    f.undo.undo();
    EXPECT_EQ(f.lane(), QStringList {QStringLiteral("1@2-6")});
    EXPECT_EQ(f.state.matchResults(), QList<MatchResult> {result});
}

// A matching run of clip B after an edit of clip A: undoing A's edit puts back A's matches and
// keeps the run's results on B, also on a line both clips share.
TEST(EditGate, UndoRestoresTheMatchResultsOfItsOwnClipOnly)
{
    EditingFixture f;
    // Builds an exact match on a caption of the given clip that runs from start to start + 100.
    const auto matchOn = [](const QString& clip, qint64 start, double similarity) {
        Caption caption;
        caption.startTime = start;
        caption.endTime = start + 100;
        caption.clipName = clip;
        CaptionMatch match;
        match.caption = caption;
        match.similarity = similarity;
        match.matchStatus = MatchStatus::exactMatch;
        return match;
    };
    const QString a = QStringLiteral("A"), b = QStringLiteral("B");
    const MatchResult shared(QUuid::createUuid(), f.line.value(1), QList<CaptionMatch> {matchOn(a, 50, 0.9), matchOn(b, 500, 0.7)},
                             MatchStatus::exactMatch);
    const MatchResult onlyB(QUuid::createUuid(), f.line.value(2), QList<CaptionMatch> {matchOn(b, 700, 0.8)},
                            MatchStatus::exactMatch);
    f.state.setMatchResults({shared, onlyB});
    f.load({f.block(1, 2, 6)});
    BlockEditing::removeKeyword(f.editor, f.editor.keywords()[0].id);
    // Removing A's block leaves only the B match on the shared line.
    ASSERT_EQ(f.state.matchResults()[0].matches.size(), 1);

    // A later run of clip B finds other captions on B.
    const MatchResult runShared(QUuid::createUuid(), f.line.value(1), QList<CaptionMatch> {matchOn(b, 520, 0.95)},
                                MatchStatus::exactMatch);
    const MatchResult runOnlyB(QUuid::createUuid(), f.line.value(2), QList<CaptionMatch> {matchOn(b, 720, 0.85)},
                               MatchStatus::exactMatch);
    // The merge takes the run's results for clip B only. afterRun is the state the undo must leave
    // clip B in.
    f.state.setMatchResults(MatchResultMerge::merged(f.state.matchResults(), {runShared, runOnlyB}, b));
    const QList<MatchResult> afterRun = f.state.matchResults();

    f.undo.undo();
    const QList<MatchResult> restored = f.state.matchResults();
    ASSERT_EQ(restored.size(), 2);
    EXPECT_EQ(restored[1], afterRun[1]);                 // B's line: the run's result
    EXPECT_EQ(restored[0].id, shared.id);
    ASSERT_EQ(restored[0].matches.size(), 2);            // A's match back, B's from the run
    EXPECT_EQ(restored[0].matches[0].caption.startTime, 50);
    EXPECT_EQ(restored[0].matches[0].caption.clipName, a);
    EXPECT_EQ(restored[0].matches[1].caption.startTime, 520);
    // bestSimilarity is the higher of A's 0.9 and the run's 0.95.
    EXPECT_DOUBLE_EQ(restored[0].bestSimilarity, 0.95);
    // Redo removes A's match again and still keeps B's.
    f.undo.redo();
    ASSERT_EQ(f.state.matchResults()[0].matches.size(), 1);
    EXPECT_EQ(f.state.matchResults()[0].matches[0].caption.startTime, 520);
    EXPECT_EQ(f.state.matchResults()[1], afterRun[1]);
}

TEST(EditGate, UndoOfQuickAddRemovesTheMintedLine)
{
    // With three script lines, the quick add mints a fourth line and adds its block to the lane.
    EditingFixture f(3);
    f.load({f.block(1, 0, 4)});
    f.editor.setPlayheadSeconds(10.0);
    KeywordPlacement::quickAddNextKeywordAtPlayhead(f.editor);
    ASSERT_EQ(f.state.keywords().size(), 4);
    EXPECT_EQ(f.editor.keywords().size(), 2);
    // One undo removes both the minted line and its block, and redo brings both back.
    f.undo.undo();
    EXPECT_EQ(f.state.keywords().size(), 3);
    EXPECT_EQ(f.editor.keywords().size(), 1);
    f.undo.redo();
    EXPECT_EQ(f.state.keywords().size(), 4);
    EXPECT_EQ(f.editor.keywords().size(), 2);
}

}
