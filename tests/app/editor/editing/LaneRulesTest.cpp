// Blocks under the playhead, collision resolving, the Discard cut, the coverage clear plan, the
// edit-point list and the match bookkeeping of hand edits.
#include "EditingTestSupport.h"
#include "editor/editing/LaneLookup.h"
#include "editor/editing/MatchBookkeeping.h"

#include <gtest/gtest.h>

namespace {

using namespace EditingTestSupport;

TEST(LaneRules, BlockUnderPlayheadIsHalfOpenWithLatestStart)
{
    EditingFixture f;
    f.load({f.block(1, 0, 10), f.block(2, 4, 6), f.block(3, 10, 12)});
    EXPECT_EQ(LaneLookup::keywordBlockAtPlayhead(f.editor, 5)->keywordId, f.line.value(2));
    EXPECT_EQ(LaneLookup::keywordBlockAtPlayhead(f.editor, 10)->keywordId, f.line.value(3));
    EXPECT_FALSE(LaneLookup::keywordBlockAtPlayhead(f.editor, 12));
    f.editor.setZusatztitel({EditorState::ZusatztitelBlock(QStringLiteral("outer"), 0, 10),
                             EditorState::ZusatztitelBlock(QStringLiteral("inner"), 3, 5)});
    f.editor.setPlayheadSeconds(5);
    // Both titles cover 5, and the inner one, which starts later, is the one expected.
    EXPECT_EQ(LaneLookup::zusatztitelAtPlayhead(f.editor)->label, QStringLiteral("inner"));
}

TEST(LaneRules, TitleUnderPlayheadCountsBothEdgesAndBreaksTiesByLaneOrder)
{
    using Title = EditorState::ZusatztitelBlock;
    struct Case {
        QList<Title> lane;
        double playhead;
        QString expected; // empty: none
    };
    const QList<Case> cases {
        {{Title(QStringLiteral("early"), 2, 6), Title(QStringLiteral("late"), 6, 9)}, 6, QStringLiteral("late")},
        {{Title(QStringLiteral("late"), 6, 9), Title(QStringLiteral("early"), 2, 6)}, 6, QStringLiteral("late")},
        {{Title(QStringLiteral("first"), 1, 5), Title(QStringLiteral("second"), 1, 4)}, 3, QStringLiteral("first")},
        {{Title(QStringLiteral("only"), 4, 8)}, 8, QStringLiteral("only")},
        {{Title(QStringLiteral("only"), 4, 8)}, 8.001, QString()},
    };
    for (const Case& c : cases) {
        EditingFixture f;
        f.editor.setZusatztitel(c.lane);
        f.editor.setPlayheadSeconds(c.playhead);
        const std::optional<Title> found = LaneLookup::zusatztitelAtPlayhead(f.editor);
        // Comparing labels lets a missing title line up with an empty expectation, and the
        // playhead is printed on failure.
        EXPECT_EQ(found ? found->label : QString(), c.expected) << c.playhead;
    }
}

TEST(LaneRules, CollisionsKeepTheEarlierBlock)
{
    struct Case {
        QList<std::pair<double, double>> in;
        QStringList out;
    };
    // In case one, 12-18 starts inside 10-15 and is moved to start at 15, while 13-14 lies wholly
    // inside 10-15 and is removed. In case two the remainder 15-15.3 is dropped as well, and case
    // three shows that a lone 1-1.2 block is dropped even with no collision.
    const QList<Case> cases {
        {{{10, 15}, {12, 18}, {13, 14}}, {QStringLiteral("1@10-15"), QStringLiteral("2@15-18")}},
        {{{10, 15}, {14, 15.3}}, {QStringLiteral("1@10-15")}},
        {{{1, 1.2}}, {}},
    };
    for (const Case& c : cases) {
        EditingFixture f;
        QList<EditorKeyword> lane;
        // Block ids count up from 1 in input order, so "2@15-18" in an expectation is the second
        // input block.
        for (qsizetype i = 0; i < c.in.size(); ++i)
            lane.append(f.block(int(i) + 1, c.in[i].first, c.in[i].second));
        f.load(lane);
        LaneLookup::resolveKeywordCollisions(f.editor);
        EXPECT_EQ(f.lane(), c.out);
        // The edited flag is expected in every case, including the one where only a removal
        // happens.
        EXPECT_TRUE(f.editor.clipHasBeenEdited);
    }
}

TEST(LaneRules, DiscardCutTouchesOnlyTheBlocksItCovers)
{
    EditingFixture f;
    // 4-8 keeps its tail, 3-5 goes, 4.8-5.2 is cut under 0.3 s and goes, an unrelated short
    // block far away stays, and a block spanning the range keeps its head and its tail.
    f.load({f.block(1, 4, 8), f.block(2, 3, 5), f.block(3, 4.8, 5.2), f.block(4, 20, 20.2), f.block(5, 30, 40)});
    LaneLookup::trimKeywordsForCrewTalk(f.editor, 3, 5);
    EXPECT_EQ(f.lane(), (QStringList {QStringLiteral("1@5-8"), QStringLiteral("4@20-20.2"), QStringLiteral("5@30-40")}));
    LaneLookup::trimKeywordsForCrewTalk(f.editor, 32, 35);
    EXPECT_EQ(f.lane(), (QStringList {QStringLiteral("1@5-8"), QStringLiteral("4@20-20.2"), QStringLiteral("5@30-32"),
                                      QStringLiteral("5@35-40")}));
}

TEST(LaneRules, CoverageClearPlanAndEditPoints)
{
    EditingFixture f;
    const QList<EditorKeyword> lane {f.block(1, 10, 15), f.block(2, 11.7, 15), f.block(3, 12, 15), f.block(4, 10, 12)};
    // At 12, block 1 (10-15) spans the time and is trimmed. Block 2 would keep only 11.7-12 and
    // block 3 starts at 12, so both are removed. Block 4 already ends at 12 and is in neither
    // list.
    const LaneLookup::ClearPlan plan = LaneLookup::keywordCoverageClearPlan(12, lane);
    EXPECT_EQ(plan.trimIds, QList<QUuid> {lane[0].id});
    EXPECT_EQ(plan.removeIds, (QSet<QUuid> {lane[1].id, lane[2].id}));

    f.load({f.block(1, 1, 3), f.block(2, 5, 6)});
    f.editor.setCaptions({EditorCaption {QUuid::createUuid(), QString(), 1, 2, std::nullopt}});
    // Targets for the second block leave out its own edges: the caption's 1 and 2 come first, then
    // block 1's edges 1 and 3, with the repeated 1 kept.
    EXPECT_EQ(LaneLookup::snapTargets(f.editor, f.editor.keywords()[1].id), (QList<double> {1, 2, 1, 3}));
}

TEST(MatchBookkeeping, HandPlacedBlockGetsAnExactMatchAtRoundedFrames)
{
    EditingFixture f;
    // The line starts with a noMatch result and no caption matches, so any match afterwards comes
    // from the hand edit.
    f.state.setMatchResults({MatchResult(QUuid::createUuid(), f.line.value(1), QList<CaptionMatch>(),
                                         MatchStatus::noMatch)});
    // 29/25 s times 25 is 28.999… in doubles; the frame is 29, not 28.
    EditorKeyword block = f.block(1, 29.0 / 25.0, 3.0);
    block.isUserCorrected = true;
    f.load({block});
    // The user-corrected block becomes one caption match with its times in frames: 29 for the
    // start and 3.0 × 25 = 75 for the end.
    MatchBookkeeping::updateAppStateMatches(f.editor);
    const MatchResult& r = f.state.matchResults()[0];
    ASSERT_EQ(r.matches.size(), 1);
    EXPECT_EQ(r.matches[0].caption.startTime, 29);
    EXPECT_EQ(r.matches[0].caption.endTime, 75);
    EXPECT_EQ(r.matchStatus, MatchStatus::exactMatch);
    EXPECT_EQ(r.note, QStringLiteral("User-korrigiert"));

    // Removing the block empties the match list again and records the removal in the note.
    MatchBookkeeping::removeMatchesForDeletedBlocks(f.editor, {block});
    EXPECT_TRUE(f.state.matchResults()[0].matches.isEmpty());
    EXPECT_EQ(f.state.matchResults()[0].note, QStringLiteral("All matches manually removed"));
}

}
