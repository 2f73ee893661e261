// Delete, split, merge; Discard ranges and in/out points; the clipboard; keyboard trims.
#include "EditingTestSupport.h"
#include "editor/editing/BlockEditing.h"
#include "editor/editing/DiscardEditing.h"
#include "editor/editing/KeyboardTrims.h"
#include "editor/editing/SelectionClipboard.h"
#include "editor/editing/TitleEditing.h"

#include <gtest/gtest.h>

namespace {

using namespace EditingTestSupport;

TEST(BlockEditing, SplitThenMergeRestoresTheBlock)
{
    EditingFixture f;
    f.load({f.block(1, 2, 6)});
    f.editor.setPlayheadSeconds(4.0);
    // Splitting the 2-6 block at 4.0 yields two line-1 halves that meet at the playhead.
    ASSERT_TRUE(BlockEditing::splitBlockAtPlayhead(f.editor));
    EXPECT_EQ(f.lane(), (QStringList {"1@2-4", "1@4-6"}));
    // Both halves are the user's, so a re-match of the line keeps them both.
    EXPECT_TRUE(f.editor.keywords()[0].isUserCorrected);
    EXPECT_TRUE(f.editor.keywords()[1].isUserCorrected);
    EXPECT_EQ(f.editor.corrections().last().action, QStringLiteral("split_at_playhead"));
    // Merging indices 0 and 1 joins the halves back into 2-6. The two undos then revert the merge
    // and then the split, which ends at the same lane.
    BlockEditing::mergeKeywords(f.editor, 0, 1);
    EXPECT_EQ(f.lane(), QStringList {"1@2-6"});
    f.undo.undo();
    f.undo.undo();
    EXPECT_EQ(f.lane(), QStringList {"1@2-6"});
    EXPECT_EQ(f.editor.keywords()[0].id, f.editor.keywords()[0].id);

    f.editor.setPlayheadSeconds(2.4); // 0.4 s from the start: refused
    EXPECT_FALSE(BlockEditing::splitBlockAtPlayhead(f.editor));
}

TEST(BlockEditing, MergeRemovesWhatItSpansAndRefusesBadOrder)
{
    EditingFixture f;
    f.load({f.block(1, 0, 2), f.block(2, 3, 4), f.block(1, 5, 7)});
    // Each of these three calls is expected to change nothing: a reversed pair, an index merged
    // with itself, and a pair whose blocks carry different lines (1 and 2).
    BlockEditing::mergeKeywords(f.editor, 2, 0);
    BlockEditing::mergeKeywords(f.editor, 1, 1);
    BlockEditing::mergeKeywords(f.editor, 0, 1);
    EXPECT_EQ(f.lane(), (QStringList {"1@0-2", "2@3-4", "1@5-7"}));
    EXPECT_FALSE(f.undo.canUndo());
    BlockEditing::mergeKeywords(f.editor, 0, 2);
    EXPECT_EQ(f.lane(), QStringList {"1@0-7"});
}

TEST(BlockEditing, DeleteAtPlayheadExtendsThePreviousBlock)
{
    EditingFixture f;
    f.load({f.block(1, 0, 2), f.block(2, 3, 5), f.block(3, 6, 8)});
    // The selected edge names the block that the delete will remove, and the test expects the edge
    // cleared afterwards.
    f.editor.setSelectedEdge(TimelineEdgeKind {TimelineEdgeKind::Kind::keywordStart, f.editor.keywords()[1].id});
    f.editor.setPlayheadSeconds(4.0);
    // The playhead at 4.0 lies in the 3-5 block. That block is removed, and the 0-2 block before
    // it grows to 5, the removed block's end, which leaves a gap up to 6.
    EXPECT_TRUE(BlockEditing::deleteKeywordAtPlayheadExtendingPrevious(f.editor));
    EXPECT_EQ(f.lane(), (QStringList {"1@0-5", "3@6-8"}));
    EXPECT_FALSE(f.editor.selectedEdge());
    f.undo.undo();
    EXPECT_EQ(f.lane(), (QStringList {"1@0-2", "2@3-5", "3@6-8"}));
}

TEST(DiscardRanges, ToggleFillsGapsCaptionsOrWindowsAndMerges)
{
    EditingFixture f;
    f.load({f.block(1, 0, 10), f.block(2, 20, 30)});
    DiscardEditing::toggleCrewTalk(f.editor, 15); // the gap between the blocks
    EXPECT_EQ(f.editor.crewTalkRanges(), (QList<TimeRange> {{10, 20}}));
    DiscardEditing::toggleCrewTalk(f.editor, 15); // and off again
    EXPECT_TRUE(f.editor.crewTalkRanges().isEmpty());
    DiscardEditing::toggleCrewTalk(f.editor, 40); // no successor: a window of ±1 s
    DiscardEditing::toggleCrewTalk(f.editor, 42.5); // within 1 s of it: joined
    // The toggle at 40 gives 39-41 and the one at 42.5 gives 41.5-43.5. They overlap, so the lane
    // holds one merged 39-43.5 range.
    EXPECT_EQ(f.editor.crewTalkRanges(), (QList<TimeRange> {{39, 43.5}}));
    f.editor.setCaptions({EditorCaption {QUuid::createUuid(), QString(), 50, 54, 3}});
    DiscardEditing::toggleCrewTalk(f.editor, 52); // a matched caption is not discarded
    EXPECT_EQ(f.editor.crewTalkRanges().size(), 1);
    // The four steps are the two toggles at 15 and the ones at 40 and 42.5. The refused caption
    // toggle adds none.
    EXPECT_EQ(f.undo.undoCount(), 4);
}

TEST(InOutPoints, PointsAddDiscardRangesNeverInvertAndMarkTheClipEdited)
{
    EditingFixture f;
    f.load({f.block(1, 2, 10), f.block(2, 10, 20)});
    f.editor.setPlayheadSeconds(4.0);
    // The in point at 4.0 discards everything before it (0-4) and cuts the head of the 2-10 block
    // to 4-10.
    DiscardEditing::setInPoint(f.editor);
    EXPECT_EQ(f.editor.triggerStart(), 4.0);
    EXPECT_EQ(f.editor.crewTalkRanges(), (QList<TimeRange> {{0, 4}}));
    EXPECT_EQ(f.lane(), (QStringList {"1@4-10", "2@10-20"}));

    f.editor.setPlayheadSeconds(50.0);
    DiscardEditing::setOutPoint(f.editor);
    f.editor.setPlayheadSeconds(60.0);
    const int steps = f.undo.undoCount();
    DiscardEditing::setInPoint(f.editor); // in after out: refused, nothing registered
    EXPECT_EQ(f.editor.triggerStart(), 4.0);
    EXPECT_EQ(f.editor.triggerEnd(), 50.0);
    EXPECT_EQ(f.undo.undoCount(), steps);

    f.editor.clipHasBeenEdited = false;
    // Clearing in/out marks the clip edited and also drops the start stored in the app state's
    // edits for clip A.
    DiscardEditing::clearInOut(f.editor);
    EXPECT_TRUE(f.editor.clipHasBeenEdited);
    EXPECT_FALSE(f.state.timelineEdits().value(QStringLiteral("A")).triggerStart);

    f.editor.setPlayheadSeconds(0.2); // near the edge: no range, but the point is stored
    f.editor.clipHasBeenEdited = false;
    DiscardEditing::setInPoint(f.editor);
    EXPECT_TRUE(f.editor.clipHasBeenEdited);
    EXPECT_EQ(f.state.timelineEdits().value(QStringLiteral("A")).triggerStart, 0.2);

    // The out point cannot go before the 0.2 in point, and 0.1 is expected to come back as 0.4,
    // 0.2 s past it. The in point then ignores 5.0, which lies past that out point.
    DiscardEditing::setTriggerEndLive(f.editor, 0.1);
    EXPECT_DOUBLE_EQ(*f.editor.triggerEnd(), 0.4);
    DiscardEditing::setTriggerStartLive(f.editor, 5.0);
    EXPECT_DOUBLE_EQ(*f.editor.triggerStart(), 0.2);
}

TEST(Clipboard, PasteKeepsOffsetsResolvesCollisionsAndUndoesInOneStep)
{
    EditingFixture f;
    f.load({f.block(1, 2, 4), f.block(2, 5, 6), f.block(3, 20, 30)});
    // Copied blocks keep their offsets from the first start, so 2-4 and 5-6 pasted at 17 become
    // 17-19 and 20-21.
    f.editor.setSelectedKeywordIds({f.editor.keywords()[0].id, f.editor.keywords()[1].id});
    SelectionClipboard::copySelection(f.editor);
    f.editor.setPlayheadSeconds(17.0);
    SelectionClipboard::pasteFromClipboard(f.editor);
    // The pasted 2 lands on the start of the block already there, which wins.
    EXPECT_EQ(f.lane(), (QStringList {"1@2-4", "2@5-6", "1@17-19", "3@20-30"}));
    EXPECT_EQ(f.editor.selectedKeywordIds().size(), 1);
    f.undo.undo();
    EXPECT_EQ(f.lane(), (QStringList {"1@2-4", "2@5-6", "3@20-30"}));

    f.editor.setZusatztitel({EditorState::ZusatztitelBlock(QStringLiteral("T"), 1, 3)});
    SelectionClipboard::copyZusatztitel(f.editor, f.editor.zusatztitel()[0].id);
    f.editor.setPlayheadSeconds(99.0); // would end past the clip: dropped, no step
    const int steps = f.undo.undoCount();
    SelectionClipboard::pasteFromClipboard(f.editor);
    EXPECT_EQ(f.editor.zusatztitel().size(), 1);
    EXPECT_EQ(f.undo.undoCount(), steps);
}

// A paste tidies only the stretch it covers: a short block the user keeps elsewhere on the clip
// stays, while a remnant the paste leaves under 0.5 s goes.
TEST(Clipboard, PasteSweepsShortBlocksOnlyWhereItLands)
{
    EditingFixture f;
    f.load({f.block(4, 0, 0.3), f.block(1, 2, 4), f.block(3, 19.5, 30), f.block(5, 40, 40.2)});
    f.editor.setSelectedKeywordIds({f.editor.keywords()[1].id});
    SelectionClipboard::copySelection(f.editor);
    // The 17.6-19.6 paste overlaps 19.5-30 by 0.1 s, and that block is expected to start at 19.6.
    // The 0.3 s block at 0 and the 0.2 s block at 40 lie outside the paste and stay.
    f.editor.setPlayheadSeconds(17.6);                      // pasted 1 runs 17.6-19.6
    SelectionClipboard::pasteFromClipboard(f.editor);
    EXPECT_EQ(f.lane(), (QStringList {"4@0-0.3", "1@2-4", "1@17.6-19.6", "3@19.6-30", "5@40-40.2"}));
    f.editor.setPlayheadSeconds(39.8);                      // lands across the 0.2 s block at 40
    // Pasting at 39.8 covers 40-40.2 entirely, and that block is gone.
    SelectionClipboard::pasteFromClipboard(f.editor);
    EXPECT_EQ(f.lane(), (QStringList {"4@0-0.3", "1@2-4", "1@17.6-19.6", "3@19.6-30", "1@39.8-41.8"}));

    // Two blocks pasted around a short block: it lies in the stretch the paste covers and goes.
    EditingFixture g;
    g.load({g.block(1, 2, 4), g.block(2, 5, 6), g.block(4, 52.2, 52.5), g.block(5, 70, 70.2)});
    g.editor.setSelectedKeywordIds({g.editor.keywords()[0].id, g.editor.keywords()[1].id});
    SelectionClipboard::copySelection(g.editor);
    g.editor.setPlayheadSeconds(50);
    // Pasted at 50 with their 3 s offset, the blocks run 50-52 and 53-54. The 0.3 s block at 52.2
    // lies between them and is removed, while 70-70.2 stays.
    SelectionClipboard::pasteFromClipboard(g.editor);
    EXPECT_EQ(g.lane(), (QStringList {"1@2-4", "2@5-6", "1@50-52", "2@53-54", "5@70-70.2"}));
}

TEST(KeyboardTrims, FlushNeighbourTurnsATrimIntoARoll)
{
    struct Case {
        double gap;
        bool roll;
    };
    // A 0.4 s gap before the incoming block is expected to count as flush and resolve to a roll,
    // while a 0.5 s gap stays a plain trim.
    for (const Case c : {Case {0.4, true}, Case {0.5, false}}) {
        EditingFixture f;
        f.load({f.block(1, 0, 10 - c.gap), f.block(2, 10, 20)});
        const auto trim = KeyboardTrims::resolveTrim(
            f.editor, TimelineEdgeKind {TimelineEdgeKind::Kind::keywordStart, f.editor.keywords()[1].id});
        ASSERT_TRUE(trim);
        EXPECT_EQ(trim->kind.kind == DragEngineKind::Case::rollEdit, c.roll) << c.gap;
    }

    EditingFixture f;
    f.load({f.block(1, 0, 10), f.block(2, 10, 20), f.block(3, 25, 40), f.block(4, 45, 50)});
    f.editor.setPlayheadSeconds(30.0);
    // The playhead at 30 is 5 s into the 25-40 block. The block is expected to lose 5 s and become
    // 25-35, and the block after it to move 5 s earlier to 40-45.
    KeyboardTrims::rippleTrimStartToPlayhead(f.editor);
    EXPECT_EQ(f.lane(), (QStringList {"1@0-10", "2@10-20", "3@25-35", "4@40-45"}));
    f.undo.undo();
    EXPECT_EQ(f.lane(), (QStringList {"1@0-10", "2@10-20", "3@25-40", "4@45-50"}));
    f.editor.setPlayheadSeconds(10.0); // a flush cut: the end trim takes the outgoing block
    EXPECT_EQ(KeyboardTrims::targetKeywordForDirectionalTrim(f.editor, KeyboardTrims::DirectionalTrimEdge::end)->keywordId,
              f.line.value(1));
    EXPECT_EQ(KeyboardTrims::targetKeywordForDirectionalTrim(f.editor, KeyboardTrims::DirectionalTrimEdge::start)->keywordId,
              f.line.value(2));
}

}
