/*
 * Tests the gap-filling and boundary-expansion stages of SyncClipMatcher: forceFillGaps places
 * unassigned script lines between already placed neighbours, using a matrix of lines by captions;
 * expandKeywordTails and expandKeywordHeads widen an assignment over an adjacent caption; and
 * sentences splits dialogue at terminators. The fixture builds numbered captions 100 apart, script
 * lines, zero matrices for hand-set cells, and placed assignments that carry their caption.
 * TearDown clears the static embedding provider so a test that installs one does not leak it into
 * the next.
 */
#include "matching/SyncClipMatcher.h"

#include "app/matching/MatcherTestSupport.h"

#include <gtest/gtest.h>

using namespace matchertest;

namespace {

class SyncClipMatcherGapFillTest : public ::testing::Test {
protected:
    // The embedding provider is static on SyncClipMatcher and outlives this fixture's matcher, so
    // it is reset after every test.
    void TearDown() override { SyncClipMatcher::setEmbeddingProvider(nullptr); }

    const SyncClipMatcher matcher{true};

    // Caption i spans i*100 to i*100+80, leaving a pause of 20 before the next, and has distinct
    // text.
    static QList<Caption> captions(int count)
    {
        QList<Caption> list;
        for (int i = 0; i < count; ++i)
            list.append(caption(QStringLiteral("caption number %1 here").arg(i), i * 100, i * 100 + 80));
        return list;
    }
    // Index i holds script line i+1, so kws[k] has number k+1.
    static QList<DialogueKeyword> lines(int count)
    {
        QList<DialogueKeyword> list;
        for (int i = 0; i < count; ++i)
            list.append(line(i + 1, QStringLiteral("this is script line number %1").arg(i + 1)));
        return list;
    }
    // Rows are script lines and columns are captions, all starting at 0.
    static SyncClipMatcher::ScoreMatrix zeros(int rows, int columns)
    {
        return SyncClipMatcher::ScoreMatrix(size_t(rows), std::vector<double>(size_t(columns), 0.0));
    }
    // Pins an assignment to caption index with that caption's times and sets matchedCaptions to
    // that single caption, as a placed line has it.
    static SyncClipMatcher::KeywordAssignment placed(const DialogueKeyword& k, const QList<Caption>& caps, int index,
                                                     double score)
    {
        auto a = assignment(k, caps[index].startTime, caps[index].endTime, score, index);
        a.matchedCaptions = {caps[index]};
        return a;
    }
    // Caption index of the first assignment with k's id, or nullopt when k was not placed.
    static std::optional<int> captionOf(const QList<SyncClipMatcher::KeywordAssignment>& list, const DialogueKeyword& k)
    {
        for (const auto& a : list) {
            if (a.keyword.id == k.id)
                return a.captionIndex;
        }
        return std::nullopt;
    }
    static bool has(const QList<SyncClipMatcher::KeywordAssignment>& list, const DialogueKeyword& k)
    {
        return std::any_of(list.begin(), list.end(), [&](const auto& a) { return a.keyword.id == k.id; });
    }
};

}

TEST_F(SyncClipMatcherGapFillTest, FillsOnlyBetweenTheNeighboursCaptions)
{
    const auto caps = captions(14);
    const auto kws = lines(4);
    // kws[1] scores 0.5 at caption 11, between its neighbours at 10 and 12, and 0.9 at caption 5
    // outside them; the fill must take 11 despite the lower score.
    auto m = zeros(4, 14);
    m[1][11] = 0.5;
    m[1][5] = 0.9;   // outside the neighbours' captions
    const auto filled = matcher.forceFillGaps({placed(kws[0], caps, 10, 0.9), placed(kws[2], caps, 12, 0.9)}, kws, caps,
                                              m, u("clip"));
    // The result is ordered by keyword, so the filled line sits in the middle; it takes the cell's
    // 0.5 as its score, is marked closeMatch and takes caption 11's start time.
    ASSERT_EQ(filled.size(), 3);
    EXPECT_EQ(filled[1].keyword.id, kws[1].id);   // keyword order
    EXPECT_EQ(filled[1].captionIndex, 11);
    EXPECT_DOUBLE_EQ(filled[1].score, 0.5);
    EXPECT_EQ(filled[1].status, MatchStatus::closeMatch);
    EXPECT_EQ(filled[1].startTime, caps[11].startTime);

    // Caption 11 already claimed: the line stays unplaced.
    const auto claimed = matcher.forceFillGaps(
        {placed(kws[0], caps, 10, 0.9), placed(kws[2], caps, 12, 0.9), placed(kws[3], caps, 11, 0.9)}, kws, caps, m,
        u("clip"));
    // The 0.9 cell at caption 5 is not used as a fallback either.
    EXPECT_FALSE(has(claimed, kws[1]));
}

TEST_F(SyncClipMatcherGapFillTest, FirstAndLastCaptionAreNeverTargets)
{
    const auto caps = captions(5);
    const auto kws = lines(3);
    // kws[0] has 0.9 at caption 0 and 0.3 at 1, and kws[2] has 0.9 at caption 4 and 0.3 at 3; with
    // only kws[1] placed at 2, the edge lines land on 1 and 3, passing over the higher cells.
    auto m = zeros(3, 5);
    m[0][0] = 0.9;
    m[0][1] = 0.3;
    m[2][4] = 0.9;
    m[2][3] = 0.3;
    const auto filled = matcher.forceFillGaps({placed(kws[1], caps, 2, 0.9)}, kws, caps, m, u("clip"));
    EXPECT_EQ(captionOf(filled, kws[0]), 1);
    EXPECT_EQ(captionOf(filled, kws[2]), 3);
}

TEST_F(SyncClipMatcherGapFillTest, AnchorGapFillAndCompression)
{
    const auto caps = captions(6);
    const auto kws = lines(3);
    auto m = zeros(3, 6);
    // kws[1] has only 0.05 at caption 2, between neighbours at captions 1 and 3.
    m[1][2] = 0.05;
    // The required score depends on the neighbours: with anchors at 0.8 and 0.9 a 0.05 cell fills,
    // with 0.7 and 0.9 it does not, and 0.2 does.
    EXPECT_EQ(captionOf(matcher.forceFillGaps({placed(kws[0], caps, 1, 0.8), placed(kws[2], caps, 3, 0.9)}, kws, caps, m,
                                              u("c")),
                        kws[1]),
              2);
    EXPECT_FALSE(has(matcher.forceFillGaps({placed(kws[0], caps, 1, 0.7), placed(kws[2], caps, 3, 0.9)}, kws, caps, m,
                                           u("c")),
                     kws[1]));
    m[1][2] = 0.2;
    EXPECT_TRUE(has(matcher.forceFillGaps({placed(kws[0], caps, 1, 0.7), placed(kws[2], caps, 3, 0.9)}, kws, caps, m,
                                          u("c")),
                    kws[1]));

    // A six-word line on a two-word caption needs the compression minimum (0.5).
    QList<Caption> shortCaps = caps;
    const auto sixWords = line(2, u("I will be there very soon"));
    const QList<DialogueKeyword> kws2 = {kws[0], sixWords, kws[2]};
    // Both caption texts are tried against anchors at 0.7 and 0.9, where 0.2 was enough for the
    // short line: the six-word line is refused at 0.45 and accepted at 0.5.
    for (const char* text : {"Yes, sure.", "Yes, I am."}) {
        shortCaps[2].text = u(text);
        m[1][2] = 0.45;
        EXPECT_FALSE(has(matcher.forceFillGaps({placed(kws[0], shortCaps, 1, 0.7), placed(kws[2], shortCaps, 3, 0.9)},
                                               kws2, shortCaps, m, u("c")),
                         sixWords))
            << text;
        m[1][2] = 0.5;
        EXPECT_TRUE(has(matcher.forceFillGaps({placed(kws[0], shortCaps, 1, 0.7), placed(kws[2], shortCaps, 3, 0.9)},
                                              kws2, shortCaps, m, u("c")),
                        sixWords))
            << text;
    }
}

TEST_F(SyncClipMatcherGapFillTest, SemanticScoreNeedsAnEmbedding)
{
    const auto caps = captions(6);
    const auto kws = lines(3);
    auto m = zeros(3, 6);
    m[1][2] = 0.1;
    const QList<SyncClipMatcher::KeywordAssignment> input = {placed(kws[0], caps, 1, 0.7), placed(kws[2], caps, 3, 0.9)};
    // Without a provider the lexical 0.1 cell is too low to fill between anchors at 0.7 and 0.9.
    EXPECT_FALSE(has(matcher.forceFillGaps(input, kws, caps, m, u("c")), kws[1]));

    auto provider = std::make_shared<FakeEmbeddingProvider>();
    SyncClipMatcher::setEmbeddingProvider(provider);
    // The line's vector is (1, 0); at cosine 0.5 the formula below gives a similarity of 0.75, and
    // the filled score comes out at 0.6.
    provider->embedding->vectors.insert(kws[1].dialogue, {1.0, 0.0});
    // similarity = 1 - 0.5 × cosine distance = (1 + cos) / 2
    provider->embedding->vectors.insert(caps[2].text, FakeEmbeddingProvider::atCosine(0.5));
    const auto filled = matcher.forceFillGaps(input, kws, caps, m, u("c"));
    ASSERT_TRUE(has(filled, kws[1]));
    EXPECT_NEAR(filled[1].score, 0.6, 1e-12);
    provider->embedding->vectors.insert(caps[2].text, FakeEmbeddingProvider::atCosine(0.38));
    SyncClipMatcher::setEmbeddingProvider(provider);   // forget cached state
    // At cosine 0.38, a similarity of 0.69 by the same formula, the fill is refused again.
    EXPECT_FALSE(has(matcher.forceFillGaps(input, kws, caps, m, u("c")), kws[1]));
}

TEST_F(SyncClipMatcherGapFillTest, RangeAroundThePlacedLines)
{
    const auto caps = captions(20);
    const auto kws = lines(14);
    // Every cell is 0.9, so only the search range around the placed lines limits what is filled.
    SyncClipMatcher::ScoreMatrix m(14, std::vector<double>(20, 0.9));
    const DialogueKeyword stranger = line(99, u("not in the list"));
    // The input holds kws[4] twice, at captions 5 and 7, and one line that is not in kws.
    const auto filled = matcher.forceFillGaps(
        {placed(kws[4], caps, 5, 0.9), placed(stranger, caps, 6, 0.9), placed(kws[4], caps, 7, 0.9)}, kws, caps, m,
        u("c"));
    // Keywords 1..9 (index 1..9): first placed index 4 - 3 = 1, + 5 = 9.
    EXPECT_FALSE(has(filled, kws[0]));
    EXPECT_TRUE(has(filled, kws[1]));
    EXPECT_TRUE(has(filled, kws[9]));
    EXPECT_FALSE(has(filled, kws[10]));
    EXPECT_FALSE(has(filled, stranger));
    // The duplicate kws[4] collapses to one entry, the one at caption 5, and the stranger is
    // dropped.
    EXPECT_EQ(std::count_if(filled.begin(), filled.end(), [&](const auto& a) { return a.keyword.id == kws[4].id; }), 1);
    EXPECT_EQ(captionOf(filled, kws[4]), 5);
    // No input assignment: nothing to fill.
    EXPECT_TRUE(matcher.forceFillGaps({}, kws, caps, m, u("c")).isEmpty());
}

TEST_F(SyncClipMatcherGapFillTest, TailExpansion)
{
    const DialogueKeyword k = line(1, u("We meet again tonight at the station"));
    // The first caption holds the line's opening three words at 0–100; the second starts pause
    // after it and lasts 100. Runs expandKeywordTails on an assignment matched to the first
    // caption only.
    auto tail = [&](qint64 pause, const QString& nextText) {
        const QList<Caption> caps = {caption(u("We meet again"), 0, 100), caption(nextText, 100 + pause, 200 + pause)};
        auto a = assignment(k, 0, 100, 0.8, 0);
        a.matchedCaptions = {caps[0]};
        return SyncClipMatcher::expandKeywordTails({a}, caps, {k});
    };
    // A pause of 144 still joins the next caption and extends the end to 200 + 144 = 344. A pause
    // of 145 does not, and neither does an overlap of -1.
    EXPECT_EQ(tail(144, u("tonight at noon"))[0].matchedCaptions.size(), 2);
    EXPECT_EQ(tail(144, u("tonight at noon"))[0].endTime, 344);
    EXPECT_EQ(tail(145, u("tonight at noon"))[0].matchedCaptions.size(), 1);
    EXPECT_EQ(tail(10, u("not tonight."))[0].matchedCaptions.size(), 1);   // "tonight." is another word
    EXPECT_EQ(tail(-1, u("tonight at noon"))[0].matchedCaptions.size(), 1);
}

TEST_F(SyncClipMatcherGapFillTest, HeadExpansion)
{
    // Two-sentence line; the assignment sits on the caption holding the second sentence, and
    // caption 0 holds "Now?".
    const DialogueKeyword k = line(1, u("Now? We leave at once."));
    // pause is the distance from caption 0's end at 100 to caption 1's start; usedElsewhere
    // prepends an assignment of another line to caption 0. The result's last element is the
    // assignment for k.
    auto head = [&](qint64 pause, bool usedElsewhere) {
        const QList<Caption> caps = {caption(u("Now?"), 0, 100), caption(u("We leave at once."), 100 + pause, 300)};
        auto a = assignment(k, caps[1].startTime, caps[1].endTime, 0.8, 1);
        a.matchedCaptions = {caps[1]};
        QList<SyncClipMatcher::KeywordAssignment> list = {a};
        if (usedElsewhere) {
            auto other = assignment(line(2, u("Now?")), 0, 100, 1.0, 0);
            other.matchedCaptions = {caps[0]};
            list.prepend(other);
        }
        return SyncClipMatcher::expandKeywordHeads(list, caps).last();
    };
    // At a pause of 72 the start moves to caption 0's start at 0 and both captions are matched,
    // while the end stays 300 and captionIndex stays 1.
    const auto moved = head(72, false);
    EXPECT_EQ(moved.startTime, 0);
    EXPECT_EQ(moved.matchedCaptions.size(), 2);
    EXPECT_EQ(moved.endTime, 300);
    EXPECT_EQ(moved.captionIndex, 1);
    // A pause of 96 still pulls the start forward, but 97 does not, so the start stays at 100 + 97
    // = 197. A caption 0 held by another line also blocks the move, leaving 172.
    EXPECT_EQ(head(96, false).startTime, 0);
    EXPECT_EQ(head(97, false).startTime, 197);
    EXPECT_EQ(head(72, true).startTime, 172);

    // A single-sentence line never moves.
    const DialogueKeyword single = line(3, u("We leave at once."));
    // The preceding caption is only 10 earlier and repeats the line's opening words, yet the start
    // stays at 110.
    const QList<Caption> caps = {caption(u("We leave"), 0, 100), caption(u("We leave at once."), 110, 300)};
    auto a = assignment(single, 110, 300, 0.8, 1);
    a.matchedCaptions = {caps[1]};
    EXPECT_EQ(SyncClipMatcher::expandKeywordHeads({a}, caps)[0].startTime, 110);
}

TEST(SyncClipMatcherSentencesTest, Splitting)
{
    // Terminator runs stay with their sentence ("?!", "..."), text without a terminator is one
    // sentence, a terminator run with nothing before it is dropped, empty text gives no sentences,
    // and blanks and line breaks around sentences are trimmed.
    struct Case { const char* text; QStringList sentences; } cases[] = {
        {"Really?! Fine.", {u("Really?!"), u("Fine.")}},
        {"no terminator here", {u("no terminator here")}},
        {"Wait ... what?", {u("Wait ..."), u("what?")}},
        {"?! Ok.", {u("Ok.")}},
        {"", {}},
        {"  One.\nTwo!  ", {u("One."), u("Two!")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SyncClipMatcher::sentences(u(c.text)), c.sentences) << c.text;
}
