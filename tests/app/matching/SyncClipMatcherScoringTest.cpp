/*
 * Tests SyncClipMatcher::buildScoreMatrix, the table of lines by captions, together with its
 * embedding support. Lexical scores come from TextSimilarity and are damped when a line's rare
 * anchor words are missing, adjacent captions can be joined, long lines are scored by their first
 * sentence, and an installed embedding provider can raise a cell. The fixture sets the static
 * match language to German before each test, and afterwards restores it and clears the static
 * provider, since both outlive a single matcher. The last test checks that prepared scoring gives
 * the same matrices and clip results as scoring every pair from its texts.
 */
#include "matching/SyncClipMatcher.h"

#include "app/matching/MatcherTestSupport.h"

#include <gtest/gtest.h>

using namespace matchertest;

namespace {

class SyncClipMatcherScoringTest : public ::testing::Test {
protected:
    void SetUp() override { SyncClipMatcher::setMatchLanguageCode(u("de")); }
    void TearDown() override
    {
        SyncClipMatcher::setEmbeddingProvider(nullptr);
        SyncClipMatcher::setMatchLanguageCode(u("de"));
    }
    const SyncClipMatcher matcher{true};
    // Expected lexical values are computed with the shared TextSimilarity, so the tests follow its
    // scores rather than fixed numbers.
    const TextSimilarity& ts = TextSimilarity::shared();
};

}

TEST_F(SyncClipMatcherScoringTest, LexicalCellsWithoutEmbedding)
{
    const QList<DialogueKeyword> lines = {line(1, u("Wo warst du gestern Abend?"))};
    const QList<Caption> captions = {caption(u("wo warst du gestern abend"), 0, 10),
                                     caption(u("Ich habe Hunger."), 10, 20)};
    // The third argument is the combine flag; here captions are scored one by one.
    const auto m = matcher.buildScoreMatrix(lines, captions, false);
    ASSERT_EQ(m.size(), 1u);
    ASSERT_EQ(m[0].size(), 2u);
    // Case and the question mark make no difference, giving an exact 1.0.
    EXPECT_EQ(m[0][0], 1.0);
    // The line's rare anchors (gestern, abend, warst) are missing from the second caption.
    const double lexical = ts.score(lines[0].dialogue, captions[1].text);
    // The 0.55 damping applies only to a lexical score strictly between 0 and 0.95; 0 and scores
    // of 0.95 or more pass unchanged.
    EXPECT_DOUBLE_EQ(m[0][1], lexical > 0 && lexical < 0.95 ? lexical * 0.55 : lexical);

    // No lines give an empty matrix; no captions give one empty row per line.
    EXPECT_TRUE(matcher.buildScoreMatrix({}, captions, true).empty());
    const auto noCaptions = matcher.buildScoreMatrix(lines, {}, true);
    ASSERT_EQ(noCaptions.size(), 1u);
    EXPECT_TRUE(noCaptions[0].empty());
}

TEST_F(SyncClipMatcherScoringTest, RareAnchorDamping)
{
    const DialogueKeyword target = line(1, u("Ich habe den Schlüssel vergessen"));   // anchors: habe, schlüssel, vergessen
    const DialogueKeyword sharing = line(2, u("Habe den Schlüssel nicht vergessen"));
    // For a caption text whose lexical score lies strictly between 0 and 0.95, checks whether the
    // cell is that score times 0.55 or the score itself.
    auto dampedOrNot = [&](const QList<DialogueKeyword>& lines, const QString& text, bool damped) {
        const double lexical = ts.score(target.dialogue, text);
        ASSERT_GT(lexical, 0.0) << qPrintable(text);
        ASSERT_LT(lexical, 0.95) << qPrintable(text);
        EXPECT_DOUBLE_EQ(matcher.buildScoreMatrix(lines, {caption(text, 0, 10)}, false)[0][0],
                         damped ? lexical * 0.55 : lexical)
            << qPrintable(text);
    };
    // "du hast den Termin" contains none of the three anchors and is damped.
    dampedOrNot({target}, u("du hast den Termin"), true);
    dampedOrNot({target}, u("ich vergesse den Termin"), false);   // a long run begins with "verge"
    dampedOrNot({target}, u("wo sind die Schlüsselbunde"), false); // substring
    dampedOrNot({target}, u("verg essen den Termin"), true);       // four letters are not enough
    // Words that another line of the same call has are nobody's rare anchors.
    dampedOrNot({target, sharing}, u("du hast den Termin"), false);
    // An exact match is never damped.
    EXPECT_EQ(matcher.buildScoreMatrix({target}, {caption(u("ich habe den schlüssel vergessen!"), 0, 1)}, false)[0][0], 1.0);
}

TEST_F(SyncClipMatcherScoringTest, CombinedCaptionsCreditTheFirstCaption)
{
    const DialogueKeyword k = line(1, u("Ich komme morgen wieder und bringe den Wagen mit"));
    // Splits the line over captions at 0–100 and 100+gap to 200+gap and returns the first
    // caption's cell with combining on.
    auto cell = [&](qint64 gap) {
        const QList<Caption> captions = {caption(u("Ich komme morgen wieder"), 0, 100),
                                         caption(u("und bringe den Wagen mit"), 100 + gap, 200 + gap)};
        return matcher.buildScoreMatrix({k}, captions, true)[0][0];
    };
    const QList<Caption> split = {caption(u("Ich komme morgen wieder"), 0, 100),
                                  caption(u("und bringe den Wagen mit"), 147, 247)};
    // Reference: the first caption scored alone without combining, with the second caption 47
    // later.
    const double single = matcher.buildScoreMatrix({k}, split, false)[0][0];
    EXPECT_LT(single, 1.0);
    EXPECT_EQ(cell(47), 1.0);           // joined text equals the line
    EXPECT_DOUBLE_EQ(cell(48), single); // gap of the merge limit: not joined
    EXPECT_DOUBLE_EQ(cell(-1), single); // overlap: not joined
}

TEST_F(SyncClipMatcherScoringTest, LongLinesAreScoredByTheirFirstSentence)
{
    const QString dialogue = u("Das ist der erste Satz, den ich heute sage. Und danach kommt noch ein ganz anderer Satz dazu.");
    // Guards the premise that the line is longer than 80 characters, the length from which only
    // its first sentence is compared.
    ASSERT_GT(dialogue.size(), 80);
    const DialogueKeyword k = line(1, dialogue);
    const QList<Caption> captions = {caption(u("Das ist der erste Satz, den ich heute sage."), 0, 10)};
    EXPECT_EQ(matcher.buildScoreMatrix({k}, captions, false)[0][0], 1.0);
}

TEST_F(SyncClipMatcherScoringTest, EmbeddingLiftAndLanguageLoading)
{
    auto provider = std::make_shared<FakeEmbeddingProvider>();
    SyncClipMatcher::setEmbeddingProvider(provider);
    const DialogueKeyword k = line(1, u("ja so"));
    const Caption lifted = caption(u("na gut"), 0, 10);
    const Caption notLifted = caption(u("oh weh"), 10, 20);
    // The line's vector is (1, 0), and the two captions sit at cosine 0.75 and 0.69 from it.
    provider->embedding->vectors.insert(k.dialogue, {1.0, 0.0});
    provider->embedding->vectors.insert(lifted.text, FakeEmbeddingProvider::atCosine(0.75));
    provider->embedding->vectors.insert(notLifted.text, FakeEmbeddingProvider::atCosine(0.69));

    const auto m = matcher.buildScoreMatrix({k}, {lifted, notLifted}, false);
    // The embedding offers 0.8 × cosine and the cell takes the larger of that and the lexical
    // score; at cosine 0.69 the cell is the lexical score alone, so the lift applies only above
    // some point past 0.69. One model load serves the whole matrix.
    EXPECT_DOUBLE_EQ(m[0][0], std::max(ts.score(k.dialogue, lifted.text), 0.8 * 0.75));
    EXPECT_DOUBLE_EQ(m[0][1], ts.score(k.dialogue, notLifted.text));
    EXPECT_EQ(provider->loads, 1);

    // A text the embedding cannot place gets a zero vector (cosine 0), cached.
    const auto vectors = SyncClipMatcher::batchEmbeddings({u("unknown"), k.dialogue});
    ASSERT_TRUE(vectors.has_value());
    EXPECT_EQ((*vectors)[0], (std::vector<double>{0.0, 0.0}));
    // Batch embedding reuses the already loaded model.
    EXPECT_EQ(provider->loads, 1);

    // A language without an embedding is tried once only.
    provider->hasModel = false;
    SyncClipMatcher::setMatchLanguageCode(u("sv"));   // English
    EXPECT_EQ(SyncClipMatcher::sentenceEmbedding(), nullptr);
    EXPECT_EQ(SyncClipMatcher::sentenceEmbedding(), nullptr);
    // Each lookup returns null and batchEmbeddings gives no value, yet loads rises by one only, to
    // 2.
    EXPECT_FALSE(SyncClipMatcher::batchEmbeddings({u("x")}).has_value());
    EXPECT_EQ(provider->loads, 2);
}

TEST_F(SyncClipMatcherScoringTest, LanguagesAndCosine)
{
    // Codes match regardless of case and region suffix, full names are accepted, and "sv" maps to
    // English.
    EXPECT_EQ(SyncClipMatcher::nlLanguage(u("EN-us")), NLLanguage::english);
    EXPECT_EQ(SyncClipMatcher::nlLanguage(u("english")), NLLanguage::english);
    EXPECT_EQ(SyncClipMatcher::nlLanguage(u("sv")), NLLanguage::english);
    EXPECT_EQ(SyncClipMatcher::nlLanguage(u("de")), NLLanguage::german);
    EXPECT_EQ(SyncClipMatcher::nlLanguage(u("zh-Hans")), NLLanguage::simplifiedChinese);

    EXPECT_DOUBLE_EQ(SyncClipMatcher::cosineSimilarity({1, 0}, {1, 0}), 1.0);
    // Vectors of different length, empty vectors and a zero vector give a cosine of 0.
    EXPECT_EQ(SyncClipMatcher::cosineSimilarity({1, 0}, {1, 0, 0}), 0.0);
    EXPECT_EQ(SyncClipMatcher::cosineSimilarity({}, {}), 0.0);
    EXPECT_EQ(SyncClipMatcher::cosineSimilarity({0, 0}, {1, 0}), 0.0);
    // Without a provider model there is no embedding and the matrix stays lexical.
    EXPECT_EQ(SyncClipMatcher::sentenceEmbedding(), nullptr);
}

TEST_F(SyncClipMatcherScoringTest, PreparedScoringEqualsScoringEveryPairFromItsTexts)
{
    // Short lines, a line above 50 characters (runs of four captions) and one above 80 (scored by
    // its first sentence), captions with pauses that break runs, a caption repeated verbatim.
    const QList<DialogueKeyword> lines = {
        line(1, u("Wo warst du gestern Abend?")),
        line(2, u("Ich war bei meiner Schwester, wir haben über die Hochzeit geredet."), u("BEN")),
        line(3, u("Das glaube ich dir nicht. Du hast doch gesagt, du musst arbeiten, und jetzt erzählst du "
                  "mir etwas von deiner Schwester?")),
        line(4, u("(leise) Okay.")),
        line(5, u("Dann ruf sie doch an, wenn du mir nicht glaubst!"), u("BEN")),
    };
    const QList<Caption> captions = {
        caption(u("wo warst du gestern"), 0, 40),       caption(u("abend"), 50, 60),
        caption(u("ich war bei meiner schwester"), 70, 120), caption(u("wir haben über die hochzeit"), 130, 170),
        caption(u("geredet"), 180, 190),               caption(u("das glaube ich dir nicht"), 300, 340),
        caption(u("du hast doch gesagt"), 350, 380),   caption(u("du musst arbeiten"), 390, 420),
        caption(u("okay"), 600, 610),                  caption(u("dann ruf sie doch an"), 620, 650),
        caption(u("wenn du mir nicht glaubst"), 655, 690), caption(u("okay"), 800, 810),
    };
    SyncClipMatcher perPair(true);
    // With preparedScoring off, every cell is computed from the raw texts; the matrices must be
    // identical with and without combining.
    perPair.preparedScoring = false;
    for (const bool combined : {false, true})
        EXPECT_EQ(matcher.buildScoreMatrix(lines, captions, combined), perPair.buildScoreMatrix(lines, captions, combined));

    // The captions are shifted by 1000 into a clip with offset 1000 and duration 1000, so
    // matchAllClips sees the same layout inside the clip.
    QList<Caption> inClip = captions;
    for (Caption& c : inClip) {
        c.startTime += 1000;
        c.endTime += 1000;
    }
    SyncClipData clip;
    clip.clipName = u("1-1-1 Cam A");
    clip.sceneNumber = u("1");
    clip.clipOffset = 1000;
    clip.clipDuration = 1000;
    for (const bool slidingWindow : {true, false}) {
        SyncClipMatcher prepared(slidingWindow);
        SyncClipMatcher reference(slidingWindow);
        reference.preparedScoring = false;
        // Both matchers run with the same threshold, flag and language, and their assignments are
        // compared field by field.
        const auto a = prepared.matchAllClips(lines, inClip, {clip}, 0.4, false, u("de"));
        const auto b = reference.matchAllClips(lines, inClip, {clip}, 0.4, false, u("de"));
        ASSERT_EQ(a.results.size(), 1);
        ASSERT_EQ(b.results.size(), 1);
        const auto& placedA = a.results[0].assignments;
        const auto& placedB = b.results[0].assignments;
        ASSERT_EQ(placedA.size(), placedB.size()) << slidingWindow;
        // At least four placements are required, so two empty results cannot pass the comparison.
        EXPECT_GE(placedA.size(), 4);
        for (qsizetype i = 0; i < placedA.size(); ++i) {
            EXPECT_EQ(placedA[i].keyword.id, placedB[i].keyword.id);
            EXPECT_EQ(placedA[i].score, placedB[i].score);
            EXPECT_EQ(placedA[i].startTime, placedB[i].startTime);
            EXPECT_EQ(placedA[i].endTime, placedB[i].endTime);
            EXPECT_EQ(placedA[i].segment, placedB[i].segment);
        }
    }
}
