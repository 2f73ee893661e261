/*
 * Checks each public TextSimilarity measure against hand-worked values. The checks cover
 * normalising dialogue lines, exact matches, status thresholds, character measures, fuzzy word
 * matching and stems, and word-level measures. They also cover fragment scores, the weighted
 * blend, difference lists, tokenising including CJK, scene-id normalising and spelling variants
 * for indexing. Instance calls all go through the shared instance from ts().
 */
#include "matching/TextSimilarity.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const TextSimilarity& ts() { return TextSimilarity::shared(); }

QString u(const char* text) { return QString::fromUtf8(text); }

}

TEST(TextSimilarityTest, NormalizeRemovesRemarksLabelsAndFoldsGerman)
{
    EXPECT_EQ(ts().normalize(u("KOMMISSAR: Was? (lacht) Nein...")), u("was nein"));
    // The expected text shows more than lowercasing: ß becomes "ss", umlauts become plain vowels,
    // and some words are shortened, such as "neue" to "neu" and "feuer" to "feur".
    EXPECT_EQ(ts().normalize(u("Speaker 2: Die Straße, äh... Müller sagt: Neue Feuer!")),
              u("die strasse ah muller sagt neu feur"));
    // The name label is only removed at the very start, and only with a capital initial.
    EXPECT_EQ(ts().normalize(u("anna: hallo")), u("anna hallo"));
    // Tabs, newlines and repeated spaces collapse to single spaces, and the ends are trimmed.
    EXPECT_EQ(ts().normalize(u("  Wer  ist\tda?\n")), u("wer ist da"));
    // Apostrophes stay; other punctuation goes.
    EXPECT_EQ(ts().normalize(u("Geht's? \"Ja\"")), u("geht's ja"));
}

TEST(TextSimilarityTest, EqualAfterNormalisationIsExact)
{
    const SimilarityResult r = ts().compare(u("Was? Nein!"), u("was nein"));
    EXPECT_EQ(r.score, 1.0);
    EXPECT_EQ(r.matchStatus, MatchStatus::exactMatch);
    EXPECT_TRUE(r.differences.isEmpty());
    // Both normalise to the empty text.
    const SimilarityResult empty = ts().compare(u("(lacht)"), u("..."));
    EXPECT_EQ(empty.score, 1.0);
    EXPECT_EQ(empty.levenshteinScore, 1.0);
    EXPECT_TRUE(empty.differences.isEmpty());
    // Canonically equal texts (decomposed umlaut) are equal.
    EXPECT_EQ(ts().compare(u("Grüße"), QStringLiteral("Gru\u0308\u00dfe")).score, 1.0);
}

TEST(TextSimilarityTest, StatusThresholds)
{
    const MatchStatusClassifier classifier;
    // Each threshold is an inclusive lower bound: 0.92 for exact, 0.5 for close, 0.35 for minor
    // and 0.25 for major. Anything below, and NaN, is no match.
    struct Case { double score; MatchStatus status; } cases[] = {
        { 1.0, MatchStatus::exactMatch },  { 0.92, MatchStatus::exactMatch },
        { 0.9199, MatchStatus::closeMatch }, { 0.5, MatchStatus::closeMatch },
        { 0.4999, MatchStatus::minorDifference }, { 0.35, MatchStatus::minorDifference },
        { 0.3499, MatchStatus::majorDifference }, { 0.25, MatchStatus::majorDifference },
        { 0.2499, MatchStatus::noMatch }, { 0.0, MatchStatus::noMatch }, { std::nan(""), MatchStatus::noMatch },
    };
    for (const Case& c : cases)
        EXPECT_EQ(classifier.classify(c.score), c.status) << c.score;
    // The shared instance uses the default thresholds.
    EXPECT_EQ(ts().statusClassifier().thresholds, MatchStatusClassifier::Thresholds {});
}

TEST(TextSimilarityTest, CharacterMeasures)
{
    EXPECT_EQ(TextSimilarity::levenshteinDistance(u("kommen"), u("gekommen")), 2);
    EXPECT_EQ(TextSimilarity::levenshteinDistance(u(""), u("abc")), 3);
    // Grapheme clusters: a decomposed ü counts as one character.
    EXPECT_EQ(TextSimilarity::levenshteinDistance(QStringLiteral("mu\u0308de"), u("mude")), 1);
    // "martha"/"marhta" has 6 matches and 2 transpositions, so (1 + 1 + 5/6) / 3 ≈ 0.9444. The
    // shared prefix "mar" adds 0.0556 × 0.3 for Jaro–Winkler.
    EXPECT_NEAR(TextSimilarity::jaroSimilarity(u("martha"), u("marhta")), 0.9444, 0.00005);
    EXPECT_NEAR(TextSimilarity::jaroWinklerSimilarity(u("martha"), u("marhta")), 0.9611, 0.00005);
    EXPECT_EQ(TextSimilarity::jaroSimilarity(u(""), u("")), 1.0);
    EXPECT_EQ(TextSimilarity::jaroSimilarity(u("a"), u("")), 0.0);
    EXPECT_EQ(TextSimilarity::jaroSimilarity(u("abc"), u("xyz")), 0.0);
}

TEST(TextSimilarityTest, FuzzyWordsAndStems)
{
    // "ja"/"je" and "du"/"dur" fail because words of 2 clusters or fewer match only when equal.
    // "haus"/"hose" needs 2 edits where 1 is allowed. "gesprochen"/"besprochen" needs 1 edit,
    // within the allowance of 3 for 20 clusters.
    struct Case { const char* a; const char* b; bool match; } cases[] = {
        { "ja", "ja", true },   { "ja", "je", false },  { "du", "dur", false },
        { "sagte", "gesagt", true },      // equivalence table
        { "kommt", "gekommen", true },    // equivalence table
        { "tisch", "tische", true },      // common prefix of 0.7 x 5 = 3 characters
        { "haus", "maus", true },         // one edit, short words
        { "haus", "hose", false },
        { "gesprochen", "besprochen", true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ts().fuzzyWordMatch(u(c.a), u(c.b)), c.match) << c.a << " / " << c.b;

    EXPECT_EQ(TextSimilarity::extractGermanStem(u("gesprochen")), u("sproch"));
    EXPECT_EQ(TextSimilarity::extractGermanStem(u("erzahlten")), u("zahl"));
    // Unlike "gesprochen", "gesagt" keeps its "ge", so the stem rule cannot be predicted from the
    // prefix alone.
    EXPECT_EQ(TextSimilarity::extractGermanStem(u("gesagt")), u("gesag"));
    EXPECT_TRUE(ts().semanticMatch(u("gesprochen"), u("gesprochen")));
}

TEST(TextSimilarityTest, WordMeasures)
{
    EXPECT_EQ(ts().extractContentWords(u("ich habe das wirklich nicht gewusst")), QStringList { u("gewusst") });
    // Only "gewusst" is a content word on either side, so coverage is full and the score is capped
    // at 1.
    EXPECT_EQ(ts().contentWordSimilarity(u("ich habe das wirklich nicht gewusst"), u("das habe ich nicht gewusst")), 1.0);
    EXPECT_EQ(ts().contentWordSimilarity(u("ja ich"), u("du")), 1.0);   // no content on either side

    EXPECT_EQ(ts().bigramSimilarity(u("hallo"), u("hallo")), 1.0);
    EXPECT_EQ(ts().bigramSimilarity(u(""), u("")), 1.0);
    // The sets are {ja, gut, "ja gut"} and {gut, ja, "gut ja"}, sharing 2 of 4 entries.
    EXPECT_EQ(ts().bigramSimilarity(u("ja gut"), u("gut ja")), 0.5);
    EXPECT_EQ(ts().bigramSimilarity(u("hallo"), u("")), 0.0);

    EXPECT_EQ(ts().wordOverlapSimilarity(u(""), u("")), 1.0);
    EXPECT_EQ(ts().wordOverlapSimilarity(u("a b"), u("")), 0.0);
    // Only "ich" pairs, so the result is 1 over a union of 2 + 3 − 1.
    EXPECT_DOUBLE_EQ(ts().wordOverlapSimilarity(u("ich komme"), u("ich gehe nicht")), 1.0 / 4.0);
}

TEST(TextSimilarityTest, FragmentScores)
{
    // "hallo" has 5 clusters and gives 0.6. The 4-word prefix over 8 words gives 0.7 + 0.15. "ich
    // komme morgen" is a run at offset 1, giving 0.6 + 0.3 × 0.6 = 0.78. The 5-word line is found
    // scattered across a span of 7, giving 0.6 + 0.3 × 0.625 = 0.7875.
    struct Case { const char* a; const char* b; double expected; } cases[] = {
        { "hallo", "ja hallo du", 0.6 },
        { "wunderbar", "das ist wunderbar", 0.75 },
        { "ich komme morgen wieder", "ich komme morgen wieder und dann gehen wir", 0.85 },
        { "ich komme morgen", "ja ich komme morgen wieder", 0.78 },
        { "ich komme heute abend nicht", "ich komme vielleicht heute abend doch nicht mehr", 0.7875 },
        { "a b c d e", "a x b y c z d", 0.56 },
        { "hallo", "", 0.0 },
        { "x y", "a b c d e f g h i j k l m n", 0.0 },   // ratio below 0.15
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ts().fragmentMatchSimilarity(u(c.a), u(c.b)), c.expected, 1e-9) << c.a;
    // The shorter text is the fragment, whichever side it stands on.
    EXPECT_NEAR(ts().fragmentMatchSimilarity(u("ja hallo du"), u("hallo")), 0.6, 1e-9);
}

TEST(TextSimilarityTest, BlendAndFragmentLift)
{
    // A fragment score of exactly 0.6 does not lift the blend.
    const QString a = u("hallo"), b = u("ja hallo wie geht es dir heute morgen mein freund");
    // The lift requires a fragment score above 0.6, so this pair keeps its plain blend.
    ASSERT_NEAR(ts().fragmentMatchSimilarity(a, b), 0.6, 1e-12);
    const SimilarityResult plain = ts().compare(a, b);
    const double blend = 0.15 * plain.levenshteinScore + 0.20 * plain.wordOverlapScore + 0.10 * plain.jaroWinklerScore
        + 0.35 * ts().contentWordSimilarity(a, b) + 0.20 * ts().bigramSimilarity(a, b);
    EXPECT_NEAR(plain.score, blend, 1e-12);
    EXPECT_LT(plain.score, 0.57);
    // 0.75 lifts it to at least 0.95 x 0.75.
    EXPECT_GE(ts().compare(u("wunderbar"), u("das ist wunderbar")).score, 0.95 * 0.75 - 1e-12);
    // The full blend of the components.
    const SimilarityResult r = ts().compare(u("Ich gehe jetzt nach Hause."), u("ich gehe nach hause"));
    const QString x = ts().normalize(u("Ich gehe jetzt nach Hause.")), y = u("ich gehe nach hause");
    const double expected = 0.15 * r.levenshteinScore + 0.20 * r.wordOverlapScore + 0.10 * r.jaroWinklerScore
        + 0.35 * ts().contentWordSimilarity(x, y) + 0.20 * ts().bigramSimilarity(x, y);
    EXPECT_NEAR(r.score, std::max(expected, 0.95 * ts().fragmentMatchSimilarity(x, y)), 1e-12);
    // "ich gehe jetzt nach hause" has 25 characters. Deleting "jetzt " costs 6 edits, giving 0.76.
    EXPECT_NEAR(r.levenshteinScore, 1.0 - 6.0 / 25.0, 1e-12);
    EXPECT_EQ(ts().score(u("Ich gehe jetzt nach Hause."), u("ich gehe nach hause")), r.score);
}

TEST(TextSimilarityTest, DifferencesListMissingBeforeAdded)
{
    const SimilarityResult r = ts().compare(u("ich gehe jetzt heim"), u("du gehst heim jetzt ja"));
    // "jetzt" and "heim" occur on both sides despite the reordering and give no entry. The two
    // missing script words come before the three added caption words, and each position indexes
    // into its own side's word list.
    ASSERT_EQ(r.differences.size(), 5);
    const auto& d = r.differences;
    EXPECT_EQ(d[0].type, TextDifference::DifferenceType::missing);
    EXPECT_EQ(d[0].text, u("ich"));
    EXPECT_EQ(d[0].position, 0);
    EXPECT_EQ(d[0].context, u("Script has 'ich' not in caption"));
    EXPECT_EQ(d[1].text, u("gehe"));
    EXPECT_EQ(d[1].position, 1);
    EXPECT_EQ(d[2].type, TextDifference::DifferenceType::added);
    EXPECT_EQ(d[2].text, u("du"));
    EXPECT_EQ(d[3].text, u("gehst"));
    EXPECT_EQ(d[4].text, u("ja"));
    EXPECT_EQ(d[4].position, 4);
    EXPECT_EQ(d[4].context, u("Caption has 'ja' not in script"));
}

TEST(TextSimilarityTest, TokensAndCJK)
{
    EXPECT_EQ(TextSimilarity::tokens(u("  a  b ")), (QStringList { u("a"), u("b") }));
    // In a text with CJK characters, even Latin letters become single-character tokens, and CJK
    // punctuation is dropped. Hangul stays split on spaces.
    EXPECT_EQ(TextSimilarity::tokens(u("OK中文")), (QStringList { u("O"), u("K"), u("中"), u("文") }));
    EXPECT_EQ(TextSimilarity::tokens(u("はい、 そう。")), (QStringList { u("は"), u("い"), u("そ"), u("う") }));
    EXPECT_EQ(TextSimilarity::tokens(u("안녕 하세요")), (QStringList { u("안녕"), u("하세요") }));
    EXPECT_FALSE(TextSimilarity::hasCJKIdeographs(u("")));
    EXPECT_FALSE(TextSimilarity::hasCJKIdeographs(u("안녕")));
    // Katakana counts here, but Hangul does not.
    EXPECT_TRUE(TextSimilarity::hasCJKIdeographs(u("abc カ")));
}

TEST(TextSimilarityTest, NormalizeSceneId)
{
    struct Case { const char* in; const char* out; } cases[] = {
        { " 012a ", "12A" }, { "A007", "A7" }, { "000", "0" }, { "12-3", "12-3" }, { "", "" },
        { "\n7\t", "7" }, { "12b", "12B" }, { "99999999999999999999", "99999999999999999999" },
        { "sc12", "SC12" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextSimilarity::normalizeSceneId(u(c.in)), u(c.out)) << c.in;
}

TEST(TextSimilarityTest, IndexVariants)
{
    // Each form is lowercased and gets spelling alternates, such as umlaut to "ue", "ss" to "ß"
    // and back. "muessen" gives both a ü form and a ß form. A word with nothing to swap yields
    // only its lowercase form.
    EXPECT_EQ(ts().indexVariants(u("Grüße")), (QSet<QString> { u("grüße"), u("gruesse") }));
    EXPECT_EQ(ts().indexVariants(u("Strasse")), (QSet<QString> { u("strasse"), u("straße") }));
    EXPECT_EQ(ts().indexVariants(u("muessen")), (QSet<QString> { u("muessen"), u("müssen"), u("mueßen") }));
    EXPECT_EQ(ts().indexVariants(u("Tag")), (QSet<QString> { u("tag") }));
}
