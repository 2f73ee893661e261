// Placing lines at the playhead, by drag, by quick add, and from typed numbers.
#include "EditingTestSupport.h"
#include "editor/editing/EditorAlert.h"
#include "editor/editing/KeywordPlacement.h"

#include <gtest/gtest.h>

namespace {

using namespace EditingTestSupport;

TEST(Placement, PlayheadInsertForwardAndGapPaths)
{
    struct Case {
        const char* name;
        QList<std::tuple<int, double, double>> lane;
        double playhead;
        QStringList expected;
    };
    const QList<Case> cases {
        // Forward: the line after 001 runs from the playhead to the next block.
        {"forward", {{1, 0, 4}, {5, 20, 24}}, 10, {"1@0-4", "2@10-20", "5@20-24"}},
        // The block under the playhead is cut back when the playhead is 0.5 s or more inside it.
        {"cut", {{1, 0, 10}, {5, 20, 24}}, 6, {"1@0-6", "2@6-20", "5@20-24"}},
        // A block that began less than 0.5 s ago keeps its span; the line fills the gap in front.
        {"gap", {{1, 0, 4}, {3, 9.8, 14}}, 10, {"1@0-4", "2@4-9.8", "3@9.8-14"}},
    };
    for (const Case& c : cases) {
        EditingFixture f(5);
        QList<EditorKeyword> lane;
        for (const auto& [n, s, e] : c.lane)
            lane.append(f.block(n, s, e));
        f.load(lane);
        f.editor.setPlayheadSeconds(c.playhead);
        KeywordPlacement::insertMissingKeywordAtPlayhead(f.editor);
        QStringList expected;
        for (const QString& s : c.expected)
            expected << s;
        EXPECT_EQ(f.lane(), expected) << c.name;
        EXPECT_EQ(f.undo.undoCount(), 1) << c.name;
    }
}

TEST(Placement, DragGapFillsCountBackAndRepeatWhenFull)
{
    EditingFixture f(5);
    f.load({f.block(1, 0, 2), f.block(5, 40, 42)});
    for (double start : {30.0, 10.0, 20.0, 34.0})
        KeywordPlacement::addKeywordByDrag(f.editor, start, start + 3);
    EXPECT_EQ(f.lane(), (QStringList {"1@0-2", "3@10-13", "2@20-23", "4@30-33", "4@34-37", "5@40-42"}));
    EXPECT_TRUE(f.editor.keywords()[1].filledGapFromSuccessor);
    EXPECT_EQ(f.state.keywords().size(), 5);
}

TEST(Placement, DragRemovesOnlyShortBlocksItTouched)
{
    EditingFixture f(5);
    f.load({f.block(1, 0, 0.3), f.block(2, 10, 22), f.block(5, 40, 42)});
    KeywordPlacement::addKeywordByDrag(f.editor, 20, 26);
    // The block it cut to 10-20 stays; the unrelated 0.3 s block at 0 stays too.
    EXPECT_EQ(f.lane(), (QStringList {"1@0-0.3", "2@10-20", "4@20-26", "5@40-42"}));

    EditingFixture g(5);
    g.load({g.block(1, 0, 10), g.block(5, 10.4, 20)});
    const int beeps = EditorAlert::count();
    KeywordPlacement::addKeywordByDrag(g.editor, 9.5, 10.9); // the edges snap to 10 and 10.4: too short
    EXPECT_EQ(g.lane(), (QStringList {"1@0-10", "5@10.4-20"}));
    EXPECT_EQ(EditorAlert::count(), beeps + 1);
    EXPECT_FALSE(g.undo.canUndo());
}

// Assigning a line to a caption: the block runs to the clip's end at most; a caption that starts
// past the clip's end (a 100 s clip here) places nothing rather than a block that runs backwards.
TEST(Placement, CaptionAssignmentStaysInsideTheClip)
{
    EditingFixture f(5);
    ASSERT_DOUBLE_EQ(f.editor.clipDuration(), 100);
    f.load({f.block(1, 0, 2)});
    f.editor.setCaptions({EditorCaption {QUuid::createUuid(), QStringLiteral("late"), 98, 99, std::nullopt},
                          EditorCaption {QUuid::createUuid(), QStringLiteral("past"), 101, 102, std::nullopt}});
    KeywordPlacement::assignKeyword(f.editor, f.line.value(2), f.editor.captions()[0].id);
    EXPECT_EQ(f.lane(), (QStringList {"1@0-2", "2@98-100"}));
    const int beeps = EditorAlert::count();
    const int steps = f.undo.undoCount();
    KeywordPlacement::assignKeyword(f.editor, f.line.value(3), f.editor.captions()[1].id);
    EXPECT_EQ(f.lane(), (QStringList {"1@0-2", "2@98-100"}));
    EXPECT_EQ(EditorAlert::count(), beeps + 1);
    EXPECT_EQ(f.undo.undoCount(), steps);
    EXPECT_FALSE(f.editor.captions()[1].assignedKeywordNumber);
    for (const EditorKeyword& b : f.editor.keywords())
        EXPECT_LE(b.startSeconds, b.endSeconds);
}

TEST(Placement, QuickAddMintsALineAndNeverOverlapsTheBlockUnderThePlayhead)
{
    EditingFixture f(3);
    f.load({f.block(1, 0, 10)});
    f.editor.setPlayheadSeconds(4.0);
    KeywordPlacement::quickAddNextKeywordAtPlayhead(f.editor);
    ASSERT_EQ(f.state.keywords().size(), 4);
    const DialogueKeyword minted = f.state.keywords().last();
    EXPECT_EQ(minted.number, 4);
    EXPECT_EQ(minted.sceneNumber, QStringLiteral("5"));
    EXPECT_EQ(f.editor.keywords()[1].keywordId, minted.id);
    EXPECT_DOUBLE_EQ(f.editor.keywords()[0].endSeconds, 4.0);

    f.editor.setPlayheadSeconds(4.2); // 0.2 s inside the new block: refused, not overlapped
    KeywordPlacement::quickAddNextKeywordAtPlayhead(f.editor);
    EXPECT_EQ(f.state.keywords().size(), 4);
    EXPECT_EQ(f.editor.keywords().size(), 2);
}

TEST(Placement, TypedNumbersRenumberOrMakeVariants)
{
    EditingFixture f(5);
    f.load({});
    KeywordPlacement::insertNewKeyword(f.editor, QStringLiteral("5"), f.line.value(1), QStringLiteral("ANNA"),
                                       QStringLiteral("new five"), std::nullopt);
    QStringList order;
    for (const DialogueKeyword& k : f.state.keywords())
        order << k.displayNumber() + QLatin1Char(' ') + k.dialogue;
    EXPECT_EQ(order, (QStringList {"001 Line 1", "002 Line 2", "003 Line 3", "004 Line 4", "005 new five", "006 Line 5"}));

    KeywordPlacement::insertNewKeyword(f.editor, QStringLiteral("4A"), f.line.value(1), QStringLiteral("ANNA"),
                                       QStringLiteral("variant"), 30.0);
    order.clear();
    for (const DialogueKeyword& k : f.state.keywords())
        order << k.displayNumber();
    EXPECT_EQ(order, (QStringList {"001", "002", "003", "004", "004a", "005", "006"}));
    ASSERT_EQ(f.editor.keywords().size(), 1);
    EXPECT_DOUBLE_EQ(f.editor.keywords()[0].startSeconds, 30.0);
    EXPECT_DOUBLE_EQ(f.editor.keywords()[0].endSeconds, 35.0);

    // One undo takes back the block and the line.
    f.undo.undo();
    EXPECT_EQ(f.state.keywords().size(), 6);
    EXPECT_TRUE(f.editor.keywords().isEmpty());
}

}
