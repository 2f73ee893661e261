/*
 * Drives the alignment stages of SyncClipMatcher with hand-written score matrices, indexed
 * [line][caption], so no text similarity is computed. The stages are optimalAlignment (the DP
 * path), slidingWindowMatch, resolveWindowMatches (which merges window results into segments
 * ordered by script ordinals) and semanticRecovery (which fills runs between placed lines through
 * an embedding provider). Captions come from spacedCaptions, so times follow from indices. The
 * shared matcher is built with the sliding-window flag set.
 */
#include "matching/SyncClipMatcher.h"

#include "app/matching/MatcherTestSupport.h"

#include <gtest/gtest.h>

using namespace matchertest;

namespace {

// Built once on first use and shared by every test in this file; true selects the sliding-window
// path.
const SyncClipMatcher& sw()
{
    static const SyncClipMatcher matcher(true);
    return matcher;
}

// Caption i spans i × (50 + pause) to that value plus 50. With the default pause of 100, caption 2
// runs from 300 to 350 and captions start 150 frames apart.
QList<Caption> spacedCaptions(int count, qint64 pause = 100)
{
    QList<Caption> captions;
    for (int i = 0; i < count; ++i)
        captions.append(caption(QStringLiteral("caption %1").arg(i), i * (50 + pause), i * (50 + pause) + 50));
    return captions;
}

// Lines numbered from 1 with distinct texts, all on ANNA in scene 1.
QList<DialogueKeyword> numberedLines(int count)
{
    QList<DialogueKeyword> lines;
    for (int i = 0; i < count; ++i)
        lines.append(line(i + 1, QStringLiteral("line %1").arg(i + 1)));
    return lines;
}

}

TEST(SyncClipMatcherAlignmentTest, DPTieKeepsOrderAndSkipsTheKeyword)
{
    // Under the 0.3 minimum, B on caption 1 (0.0) is not allowed. Placing A on caption 0 alone
    // gives 0.5. A on caption 1 and B on caption 0 each give 0.9 but would cross, so only one can
    // stay. The expected result keeps A and skips B.
    const QList<DialogueKeyword> lines = {line(1, u("A")), line(2, u("B"))};
    const QList<Caption> captions = spacedCaptions(2);
    const auto result = sw().optimalAlignment(lines, captions, matrix({{0.5, 0.9}, {0.9, 0.0}}), 0.3, u("clip"));
    ASSERT_EQ(result.size(), 1);
    EXPECT_EQ(result[0].keyword.id, lines[0].id);
    EXPECT_EQ(result[0].captionIndex, 1);
    EXPECT_DOUBLE_EQ(result[0].score, 0.9);
    EXPECT_EQ(result[0].status, MatchStatus::closeMatch);
    EXPECT_EQ(result[0].startTime, captions[1].startTime);
    EXPECT_EQ(result[0].clipName, u("clip"));
}

TEST(SyncClipMatcherAlignmentTest, DPMinimumAndEndTrimming)
{
    const QList<DialogueKeyword> one = {line(1, u("A"))};
    // A single pair at 0.29 is below the 0.3 minimum, so nothing is placed. No lines with an empty
    // matrix also give an empty result.
    EXPECT_TRUE(sw().optimalAlignment(one, spacedCaptions(1), matrix({{0.29}}), 0.3, u("c")).isEmpty());
    EXPECT_TRUE(sw().optimalAlignment({}, spacedCaptions(1), {}, 0.3, u("c")).isEmpty());

    // With a minimum of 0.15 a first pair of 0.2 is trimmed; the same score between two better
    // pairs stays.
    const QList<DialogueKeyword> three = numberedLines(3);
    const auto trimmed =
        sw().optimalAlignment(three, spacedCaptions(3), matrix({{0.2, 0, 0}, {0, 0.8, 0}, {0, 0, 0.8}}), 0.15, u("c"));
    ASSERT_EQ(trimmed.size(), 2);
    EXPECT_EQ(trimmed[0].keyword.id, three[1].id);
    const auto inner =
        sw().optimalAlignment(three, spacedCaptions(3), matrix({{0.8, 0, 0}, {0, 0.2, 0}, {0, 0, 0.8}}), 0.15, u("c"));
    // The kept middle pair still carries the noMatch status for its score of 0.2.
    ASSERT_EQ(inner.size(), 3);
    EXPECT_DOUBLE_EQ(inner[1].score, 0.2);
    EXPECT_EQ(inner[1].status, MatchStatus::noMatch);
}

TEST(SyncClipMatcherAlignmentTest, DPSpanExtension)
{
    const DialogueKeyword k = line(1, u("Ich komme morgen wieder und bringe den Wagen mit"));
    // Two captions that together say the line; pause is the frame gap between them, and a negative
    // pause makes them overlap.
    auto align = [&](qint64 pause) {
        const QList<Caption> captions = {caption(u("Ich komme morgen wieder"), 0, 100),
                                         caption(u("und bringe den Wagen mit"), 100 + pause, 200 + pause)};
        return sw().optimalAlignment({k}, captions, matrix({{0.6, 0.1}}), 0.15, u("c"));
    };
    // A gap of 30 joins the second caption, so endTime is 200 + 30. A gap of 48, or an overlap of
    // 5, keeps only the first caption, with endTime at 100.
    const auto joined = align(30);
    ASSERT_EQ(joined.size(), 1);
    EXPECT_EQ(joined[0].matchedCaptions.size(), 2);
    EXPECT_EQ(joined[0].endTime, 230);
    EXPECT_DOUBLE_EQ(joined[0].score, 0.6);   // the matrix cell, not the joined text's score
    EXPECT_EQ(align(48)[0].matchedCaptions.size(), 1);
    EXPECT_EQ(align(-5)[0].matchedCaptions.size(), 1);
    EXPECT_EQ(align(48)[0].endTime, 100);
}

TEST(SyncClipMatcherAlignmentTest, SlidingWindowsCoverTheLines)
{
    // 7 lines, 12 captions, each line exactly on caption 1 + 1.5 × index (rounded).
    const QList<DialogueKeyword> lines = numberedLines(7);
    const QList<Caption> captions = spacedCaptions(12);
    // Line k scores 0.9 only on caption k + 2; every other cell is 0.
    SyncClipMatcher::ScoreMatrix m(7, std::vector<double>(12, 0.0));
    for (int k = 0; k < 7; ++k)
        m[size_t(k)][size_t(k + 2)] = 0.9;
    // The trailing arguments are 5 lines per window and the minimum window score and match ratio,
    // 0.45 and 0.4, the same values as the swMinAvgScore and swMinMatchRatio defaults.
    const auto windows = sw().slidingWindowMatch(lines, captions, m, u("c"), 5, 0.45, 0.4);
    ASSERT_FALSE(windows.isEmpty());
    QSet<std::pair<int, int>> keywordWindows;
    for (const auto& w : windows) {
        keywordWindows.insert({w.kwStart, w.kwEnd});
        // Each caption window spans at least 2 captions and at most four per line of its keyword
        // window.
        EXPECT_LE(w.capEnd - w.capStart, 4 * (w.kwEnd - w.kwStart));
        EXPECT_GE(w.capEnd - w.capStart, 2);
        for (const auto& a : w.assignments) {
            ASSERT_TRUE(a.captionIndex.has_value());
            // Caption indices are clip-relative.
            const qsizetype k = lines.indexOf(a.keyword);
            EXPECT_EQ(*a.captionIndex, k + 2);
        }
    }
    // Keyword windows of up to 5 lines start every 2 lines (0–5, 2–7, 4–7), and the tail 6–7 still
    // gets its own window.
    for (const auto& expected : {std::pair{0, 5}, std::pair{2, 7}, std::pair{4, 7}, std::pair{6, 7}})
        EXPECT_TRUE(keywordWindows.contains(expected)) << expected.first << "-" << expected.second;

    // With 5 captions the caption windows start at 0, 2 and 4; the one at 4 holds one caption
    // and is never aligned, so the last caption is found only through the window at 2.
    SyncClipMatcher::ScoreMatrix lastOnly(1, std::vector<double>(5, 0.0));
    lastOnly[0][4] = 1.0;
    const auto last = sw().slidingWindowMatch({lines[0]}, spacedCaptions(5), lastOnly, u("c"), 5, 0.45, 0.4);
    ASSERT_EQ(last.size(), 1);
    EXPECT_EQ(last[0].capStart, 2);
    EXPECT_EQ(last[0].capEnd, 5);
    EXPECT_EQ(last[0].assignments[0].captionIndex, 4);
    // Windows that are not convincing are dropped.
    SyncClipMatcher::ScoreMatrix weak(1, std::vector<double>(4, 0.0));
    weak[0][1] = 0.4;
    EXPECT_TRUE(sw().slidingWindowMatch({lines[0]}, spacedCaptions(4), weak, u("c"), 5, 0.45, 0.4).isEmpty());
}

namespace {

// Sets score to the given mean and matchCount to the number of assignments. The keyword and
// caption ranges keep their defaults.
SyncClipMatcher::WindowMatch window(double mean, QList<SyncClipMatcher::KeywordAssignment> assignments)
{
    SyncClipMatcher::WindowMatch w;
    w.score = mean;
    w.matchCount = int(assignments.size());
    w.assignments = std::move(assignments);
    return w;
}

}

TEST(SyncClipMatcherAlignmentTest, ResolveClaimsAndFloors)
{
    const DialogueKeyword shortLine = line(1, u("Ja gut so"));
    const DialogueKeyword longLine = line(2, u("Das ist ein langer Satz"));
    const DialogueKeyword other = line(3, u("Noch ein anderer langer Satz"));
    // Maps each line id to its script position, which resolve uses to order and split segments.
    const auto ordinals = SyncClipMatcher::scriptOrdinals({shortLine, longLine, other});

    // The higher mean keeps caption 0; the other claim on it is dropped, not moved. A caption
    // covered only as an extension claims nothing.
    auto a = assignment(longLine, 0, 10, 0.9, 0);
    a.matchedCaptions = {caption(u("x"), 0, 5), caption(u("y"), 5, 10)};
    const auto resolved = SyncClipMatcher::resolveWindowMatches(
        {window(0.5, {assignment(other, 0, 10, 0.9, 0)}),
         window(0.9, {a, assignment(other, 5, 10, 0.8, 1), assignment(longLine, 20, 30, 0.7, 2),
                      assignment(other, 40, 50, 0.7, 3)})},
        ordinals);
    // One segment is left. longLine keeps caption 0 from the stronger window, and other keeps
    // caption 1 at 0.8. other's claim in the weaker window, longLine's 0.7 placement and other's
    // 0.7 placement on caption 3 are all gone.
    ASSERT_EQ(resolved.size(), 1);
    ASSERT_EQ(resolved[0].size(), 2);
    EXPECT_EQ(resolved[0][0].keyword.id, longLine.id);   // the best of the two placements of the line
    EXPECT_EQ(resolved[0][0].captionIndex, 0);
    EXPECT_EQ(resolved[0][1].keyword.id, other.id);
    EXPECT_EQ(resolved[0][1].captionIndex, 1);

    // Floors: a 3-word line at 0.35 is dropped, a 4-word line at 0.35 passes (4 assignments keep
    // the segment from the junk rule).
    const DialogueKeyword four = line(4, u("eins zwei drei vier"));
    QList<DialogueKeyword> extra = {line(5, u("fünf sechs sieben acht")), line(6, u("neun zehn elf zwölf")),
                                    line(7, u("a b c d"))};
    const auto ordinals2 = SyncClipMatcher::scriptOrdinals({shortLine, four, extra[0], extra[1], extra[2]});
    const auto floors = SyncClipMatcher::resolveWindowMatches(
        {window(0.35, {assignment(shortLine, 0, 5, 0.35, 0), assignment(four, 10, 15, 0.35, 1),
                       assignment(extra[0], 20, 25, 0.35, 2), assignment(extra[1], 30, 35, 0.35, 3),
                       assignment(extra[2], 40, 45, 0.35, 4)})},
        ordinals2);
    ASSERT_EQ(floors.size(), 1);
    // Four of the five remain; only the three-word line is under its floor.
    EXPECT_EQ(floors[0].size(), 4);
    EXPECT_FALSE(std::any_of(floors[0].begin(), floors[0].end(),
                             [&](const auto& x) { return x.keyword.id == shortLine.id; }));
    EXPECT_TRUE(SyncClipMatcher::resolveWindowMatches({}, ordinals).isEmpty());
}

TEST(SyncClipMatcherAlignmentTest, ResolveSegmentsByScriptOrder)
{
    QList<DialogueKeyword> lines;
    for (int i = 1; i <= 12; ++i)
        lines.append(line(i, QStringLiteral("Das ist die Zeile Nummer %1").arg(i)));
    const auto ordinals = SyncClipMatcher::scriptOrdinals(lines);
    // Puts the given line numbers on consecutive captions in one window at the given score, then
    // resolves that single window.
    auto resolve = [&](const QList<int>& numbers, double score) {
        QList<SyncClipMatcher::KeywordAssignment> list;
        for (int i = 0; i < numbers.size(); ++i)
            list.append(assignment(lines[numbers[i] - 1], i * 10, i * 10 + 5, score, i));
        return SyncClipMatcher::resolveWindowMatches({window(score, list)}, ordinals);
    };
    EXPECT_EQ(resolve({7, 8, 10, 11, 9}, 0.8).size(), 1);      // back by two: same segment
    const auto split = resolve({7, 8, 10, 11, 8}, 0.8);        // back by three: a new segment
    ASSERT_EQ(split.size(), 2);
    EXPECT_EQ(split[0].size(), 4);
    EXPECT_EQ(split[1].size(), 1);
    // Junk: short segments below the junk minimum go; four assignments always stay.
    EXPECT_TRUE(resolve({5}, 0.44).isEmpty());
    EXPECT_EQ(resolve({1, 2, 3, 4}, 0.41).size(), 1);
}

TEST(SyncClipMatcherAlignmentTest, ResolveKeepsTheEarlierOfEqualPlacements)
{
    // Both windows and both placements score 0.8. The placement starting at 10 wins even though
    // its window comes second in the input.
    const DialogueKeyword k = line(1, u("Das ist ein langer Satz"));
    const auto ordinals = SyncClipMatcher::scriptOrdinals({k});
    const auto resolved = SyncClipMatcher::resolveWindowMatches(
        {window(0.8, {assignment(k, 50, 60, 0.8, 5)}), window(0.8, {assignment(k, 10, 20, 0.8, 1)})}, ordinals);
    ASSERT_EQ(resolved.size(), 1);
    ASSERT_EQ(resolved[0].size(), 1);
    EXPECT_EQ(resolved[0][0].startTime, 10);
}

namespace {

class SemanticRecoveryTest : public ::testing::Test {
protected:
    // The provider is process-wide static state, so it is reset after each test to keep a fake out
    // of later tests.
    void TearDown() override { SyncClipMatcher::setEmbeddingProvider(nullptr); }
};

}

TEST_F(SemanticRecoveryTest, RecoversRunsBetweenPlacedLines)
{
    QList<DialogueKeyword> lines;
    const char* texts[] = {"Guten Morgen zusammen", "Wir fangen heute früh an", "Der Kaffee ist fertig",
                           "Wer hat die Schlüssel", "Ich fahre gleich los", "Bis später dann"};
    for (int i = 0; i < 6; ++i)
        lines.append(line(i + 1, u(texts[i])));
    const auto ordinals = SyncClipMatcher::scriptOrdinals(lines);
    // Captions that say lines 2–4 in other words, between the captions of lines 1 and 5.
    const QList<Caption> captions = {caption(u("Guten Morgen zusammen"), 0, 40),
                                     caption(u("heute geht es zeitig los"), 50, 90),
                                     caption(u("frischer Kaffee steht bereit"), 100, 140),
                                     caption(u("wo liegt mein Bund"), 150, 190),
                                     caption(u("Ich fahre gleich los"), 200, 240)};
    const QList<SyncClipMatcher::KeywordAssignment> placed = {assignment(lines[4], 200, 240, 1.0, 4),
                                                              assignment(lines[0], 0, 40, 1.0, 0)};
    auto withCaptions = placed;
    withCaptions[0].matchedCaptions = {captions[4]};
    withCaptions[1].matchedCaptions = {captions[0]};

    // Without an embedding nothing is placed, and the result is sorted by script position.
    const auto none = sw().semanticRecovery(withCaptions, lines, captions, ordinals, u("clip"));
    ASSERT_EQ(none.size(), 2);
    EXPECT_EQ(none[0].keyword.id, lines[0].id);

    auto provider = std::make_shared<FakeEmbeddingProvider>();
    SyncClipMatcher::setEmbeddingProvider(provider);
    // Line i and caption i both get the vector (i, 1), so each paraphrase pair has cosine 1.
    // Neighbours score lower; for example, (1, 1) against (2, 1) gives 3 / √10 ≈ 0.95.
    for (int i = 1; i <= 3; ++i) {
        provider->embedding->vectors.insert(lines[i].dialogue, {1.0 * i, 1.0});
        provider->embedding->vectors.insert(captions[i].text, {1.0 * i, 1.0});
    }
    const auto recovered = sw().semanticRecovery(withCaptions, lines, captions, ordinals, u("clip"));
    // The two placed lines come first in script order, then the three recovered lines in order at
    // positions 2 to 4.
    ASSERT_EQ(recovered.size(), 5);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(recovered[1 + i].keyword.id, lines[i].id);
        EXPECT_EQ(recovered[1 + i].captionIndex, i - 1);   // counts within the window's captions
        EXPECT_EQ(recovered[1 + i].matchedCaptions.first().id, captions[i].id);
    }

    // A run of two is left alone; a run after the last placed line is never re-aligned.
    const auto shortRun = sw().semanticRecovery(
        {withCaptions[1], assignment(lines[3], 150, 190, 0.9, 3)}, lines.mid(0, 4), captions, ordinals, u("clip"));
    EXPECT_EQ(shortRun.size(), 2);
    const auto trailing = sw().semanticRecovery({withCaptions[1]}, lines.mid(0, 4), captions, ordinals, u("clip"));
    EXPECT_EQ(trailing.size(), 1);
}
