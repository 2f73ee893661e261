/*
 * Tests the static clean-up stages of SyncClipMatcher on hand-built assignment lists: a crew-talk
 * filter, a low-score filter that depends on word count and segment, an isolation filter over
 * script ordinals, the speaker-change boundary adjustment, and out-of-order removal through a
 * longest increasing subsequence. Each test builds assignments with the shared line and assignment
 * helpers, derives ordinals with scriptOrdinals where a stage needs them, and checks which entries
 * or end times survive.
 */
#include "matching/SyncClipMatcher.h"

#include "app/matching/MatcherTestSupport.h"

#include <gtest/gtest.h>

using namespace matchertest;

namespace {

using Assignments = QList<SyncClipMatcher::KeywordAssignment>;

Assignments withScores(const QList<double>& scores, const QString& dialogue = u("vier Wörter im Satz"))
{
    Assignments list;
    for (int i = 0; i < scores.size(); ++i)
        list.append(assignment(line(i + 1, dialogue), i * 10, i * 10 + 5, scores[i], i));
    return list;
}

}

TEST(SyncClipMatcherFiltersTest, CrewTalk)
{
    // A top score of 0.69 drops the whole list, while 0.70 keeps both entries; the pair 0.60 and
    // 0.50 is also kept, so a low maximum alone does not drop a list. An empty input comes back
    // empty.
    EXPECT_TRUE(SyncClipMatcher::crewTalkFilter(withScores({0.69, 0.31}), 0, u("c")).isEmpty());
    EXPECT_EQ(SyncClipMatcher::crewTalkFilter(withScores({0.70, 0.10}), 0, u("c")).size(), 2);
    EXPECT_EQ(SyncClipMatcher::crewTalkFilter(withScores({0.60, 0.50}), 0, u("c")).size(), 2);
    EXPECT_TRUE(SyncClipMatcher::crewTalkFilter({}, 0, u("c")).isEmpty());
}

TEST(SyncClipMatcherFiltersTest, LowScore)
{
    // Each row gives one dialogue, score and segment, and kept says whether the single assignment
    // survives. Four words need 0.40 in segment 0 but 0.50 in segment 1, two words need 0.70, and
    // an empty dialogue fails at 0.69.
    struct Case { const char* dialogue; double score; int segment; bool kept; } cases[] = {
        {"vier Wörter im Satz", 0.40, 0, true},  {"vier Wörter im Satz", 0.39, 0, false},
        {"vier Wörter im Satz", 0.49, 1, false}, {"vier Wörter im Satz", 0.50, 1, true},
        {"zwei Wörter", 0.69, 0, false},         {"zwei Wörter", 0.70, 0, true},
        {"zwei Wörter", 0.69, 3, false},         {"", 0.69, 0, false},
        {"drei  Wörter  hier", 0.40, 0, true},   // double blanks: 5 pieces
        {"a\nb\nc", 0.69, 0, false},             // line breaks do not split
    };
    for (const Case& c : cases) {
        const Assignments kept = SyncClipMatcher::lowScoreFilter(withScores({c.score}, u(c.dialogue)), c.segment, u("c"));
        // The streamed fields name the failing row, since every row runs through the same
        // expectation.
        EXPECT_EQ(kept.size() == 1, c.kept) << c.dialogue << " " << c.score << " seg" << c.segment;
    }
}

TEST(SyncClipMatcherFiltersTest, Isolation)
{
    // Twelve lines numbered 1 to 12 give the ordinal table that every call below shares.
    QList<DialogueKeyword> lines;
    for (int i = 1; i <= 12; ++i)
        lines.append(line(i, QStringLiteral("Zeile %1").arg(i)));
    const auto ordinals = SyncClipMatcher::scriptOrdinals(lines);
    // Places the given line numbers in list order at steps of 10, with scores defaulting to 0.8
    // where the score list is shorter, and returns the numbers isolationFilter keeps.
    auto keptNumbers = [&](const QList<int>& numbers, const QList<double>& scores) {
        Assignments list;
        for (int i = 0; i < numbers.size(); ++i)
            list.append(assignment(lines[numbers[i] - 1], i * 10, i * 10 + 5, scores.value(i, 0.8), i));
        QList<qint64> kept;
        for (const auto& a : SyncClipMatcher::isolationFilter(list, 0, u("c"), ordinals))
            kept.append(a.keyword.number);
        return kept;
    };
    EXPECT_EQ(keptNumbers({3, 4, 5, 9, 10}, {}), (QList<qint64>{3, 4, 5}));
    EXPECT_EQ(keptNumbers({3, 4, 5, 8}, {}), (QList<qint64>{3, 4, 5, 8}));
    // Two pairs of equal size compete: at 0.9 against 0.8 the pair 10, 11 wins; on a tie at 0.8
    // the pair 1, 2 wins. With two entries eight ordinals apart nothing is removed.
    EXPECT_EQ(keptNumbers({10, 11, 1, 2}, {0.9, 0.9, 0.8, 0.8}), (QList<qint64>{10, 11}));
    EXPECT_EQ(keptNumbers({10, 11, 1, 2}, {0.8, 0.8, 0.8, 0.8}), (QList<qint64>{1, 2}));
    EXPECT_EQ(keptNumbers({1, 9}, {}), (QList<qint64>{1, 9}));
}

TEST(SyncClipMatcherFiltersTest, SpeakerBoundaries)
{
    const SyncClipMatcher matcher(false);
    const DialogueKeyword a1 = line(1, u("eins"), u("ANNA"));
    const DialogueKeyword a2 = line(2, u("zwei"), u("ANNA"));
    const DialogueKeyword b2 = line(2, u("zwei"), u("BEN"));
    const DialogueKeyword a4 = line(4, u("vier"), u("ANNA"));
    const DialogueKeyword a1v = line(1, u("eins b"), u("BEN"), u("1"), u("a"));
    // Places first at 0–100 and second from 100+gap to 300, checks that the second end never
    // moves, and returns the first end after adjustment.
    auto endAfter = [&](const DialogueKeyword& first, const DialogueKeyword& second, qint64 gap) {
        const auto ordinals = SyncClipMatcher::scriptOrdinals({first, second});
        const Assignments list = {assignment(first, 0, 100, 0.9), assignment(second, 100 + gap, 300, 0.9)};
        const auto adjusted = matcher.adjustBoundariesForSpeakerChanges(list, ordinals);
        EXPECT_EQ(adjusted[1].endTime, 300);
        return adjusted[0].endTime;
    };
    // Same speaker: a pause of 50 is absorbed, so the end moves from 100 to 150; a pause of 100,
    // no pause and an overlap of -10 leave 100.
    EXPECT_EQ(endAfter(a1, a2, 50), 150);
    EXPECT_EQ(endAfter(a1, a2, 100), 100);
    EXPECT_EQ(endAfter(a1, a2, 0), 100);
    EXPECT_EQ(endAfter(a1, a2, -10), 100);
    // Speaker change: with a pause of 100 the end moves 72 into it, to 172; with an overlap of -10
    // it is pulled back to 90, the second line's start.
    EXPECT_EQ(endAfter(a1, b2, 100), 172);
    EXPECT_EQ(endAfter(a1, b2, -10), 90);
    EXPECT_EQ(endAfter(a1, a1v, 50), 150);   // a variant follows its base line
    EXPECT_EQ(endAfter(a1v, a1, 50), 100);              // not the other way round

    // Non-consecutive ordinals: unchanged.
    const auto ordinals = SyncClipMatcher::scriptOrdinals({a1, a2, line(3, u("x")), a4});
    const Assignments gapped = {assignment(a1, 0, 100, 0.9), assignment(a4, 150, 300, 0.9)};
    EXPECT_EQ(matcher.adjustBoundariesForSpeakerChanges(gapped, ordinals)[0].endTime, 100);
}

TEST(SyncClipMatcherFiltersTest, OrderCleanUp)
{
    // The result holds indices, not values: from 1, 2, 7, 3, 4 the 7 at index 2 is dropped. Equal
    // values do not count as increasing, so only one of the two 3s survives, here index 2; a
    // falling list keeps just its last index.
    EXPECT_EQ(SyncClipMatcher::longestIncreasingSubsequence({1, 2, 7, 3, 4}), (QList<int>{0, 1, 3, 4}));
    EXPECT_EQ(SyncClipMatcher::longestIncreasingSubsequence({1, 3, 3, 4}), (QList<int>{0, 2, 3}));
    EXPECT_EQ(SyncClipMatcher::longestIncreasingSubsequence({5, 4, 3}), (QList<int>{2}));
    EXPECT_TRUE(SyncClipMatcher::longestIncreasingSubsequence({}).isEmpty());

    QList<DialogueKeyword> lines;
    for (int i = 1; i <= 7; ++i)
        lines.append(line(i, QStringLiteral("Zeile %1").arg(i)));
    const auto ordinals = SyncClipMatcher::scriptOrdinals(lines);
    Assignments list;
    for (int n : {1, 2, 7, 3, 4})
        list.append(assignment(lines[n - 1], n * 10, n * 10 + 5, 0.8));
    const auto kept = SyncClipMatcher::removeOutOfOrderKeywords(list, ordinals);
    ASSERT_EQ(kept.size(), 4);
    EXPECT_EQ(kept[2].keyword.number, 3);
    EXPECT_EQ(SyncClipMatcher::removeOutOfOrderKeywords(list.mid(0, 1), ordinals).size(), 1);
}
