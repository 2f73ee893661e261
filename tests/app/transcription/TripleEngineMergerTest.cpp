/*
 * Tests two parts of a transcription pipeline. The first is the merger: it keeps recogniser
 * segments as the base and swaps in analyser text when word overlap and timing allow. It then
 * swaps in dictation text only when bias strings are given and the dictation covers them clearly
 * better. The second is the vocabulary boost, which applies word replacements in order through a
 * forward-moving cursor over normalised word text. The helpers build minimal segments and words so
 * that each test varies only text, timing or flags.
 */
#include "app/transcription/TranscriptionFakes.h"
#include "transcription/TripleEngineMerger.h"
#include "transcription/VocabularyBoost.h"

#include <gtest/gtest.h>

namespace {

// Each segment gets confidence 0.9, speaker S1 and a single word spanning the whole segment with
// the full text, so comparing word lists compares these one-entry lists.
TranscriptionSegment segment(const QString& text, double start, double end)
{
    TranscriptionSegment s;
    s.text = text;
    s.startTime = start;
    s.endTime = end;
    s.confidence = 0.9;
    s.speakerId = QStringLiteral("S1");
    s.words = QList<TranscriptionWord>{{text, start, end, 0.9}};
    return s;
}

// Timing and confidence are fixed, so two words built here differ only in text and list equality
// depends on text alone.
TranscriptionWord word(const QString& text)
{
    return TranscriptionWord{text, 0, 1, 1};
}

// apply defaults to true; passing false shows that an unmarked replacement is skipped.
VocabularyReplacement replacement(const QString& original, std::optional<QString> by, bool apply = true)
{
    return VocabularyReplacement{original, std::move(by), apply};
}

}

TEST(TripleEngineMergerTest, WordOverlapUsesTheSmallerSetAndIgnoresOneLetterWords)
{
    // "Ok, go!" gives {ok, go} and "go now" gives {go, now}; one shared word over the smaller set
    // size 2 is 0.5.
    EXPECT_DOUBLE_EQ(TripleEngineMerger::wordOverlap(QStringLiteral("Ok, go!"), QStringLiteral("go now")), 0.5);
    // Every word here has one letter, so both sets are empty and the result is 0 rather than a
    // division by zero.
    EXPECT_DOUBLE_EQ(TripleEngineMerger::wordOverlap(QStringLiteral("a b c"), QStringLiteral("a b c")), 0.0);
    // Both words of the smaller set appear in the larger one: 2/2 = 1.0, even though the larger
    // set has four words.
    EXPECT_DOUBLE_EQ(TripleEngineMerger::wordOverlap(QStringLiteral("Hello World"), QStringLiteral("hello there world again")), 1.0);
    EXPECT_DOUBLE_EQ(TripleEngineMerger::wordOverlap(QString(), QStringLiteral("go now")), 0.0);
    // Letters with diacritics are word characters.
    EXPECT_EQ(TripleEngineMerger::wordSet(QStringLiteral("Grüße, Jörg!"), 2),
              (QSet<QString>{QStringLiteral("grüße"), QStringLiteral("jörg")}));
}

TEST(TripleEngineMergerTest, AnalyserTextReplacesWhenOverlapReachesThreshold)
{
    // 3 of 10 words shared (0.3) is enough; timing and words stay the recogniser's.
    const TranscriptionSegment pk = segment(QStringLiteral("one two three four five six seven eight nine ten"), 10, 14);
    const TranscriptionSegment sa = segment(QStringLiteral("one two three xx yy zz ww vv uu tt"), 10.5, 14.2);
    // No dictation segments and no bias strings, so only the analyser pass can change anything.
    const auto merged = TripleEngineMerger::mergeTripleEngine({pk}, {sa}, {}, {});
    ASSERT_EQ(merged.segments.size(), 1);
    EXPECT_EQ(merged.segments[0].text, sa.text);
    EXPECT_DOUBLE_EQ(merged.segments[0].startTime, 10);
    EXPECT_DOUBLE_EQ(merged.segments[0].endTime, 14);
    EXPECT_EQ(merged.segments[0].speakerId, QStringLiteral("S1"));
    EXPECT_EQ(merged.segments[0].words, pk.words);
    // The replaced segment carries a different id from the recogniser segment it came from.
    EXPECT_NE(merged.segments[0].id, pk.id);
    EXPECT_EQ(merged.replacedCount, 1);
}

TEST(TripleEngineMergerTest, CandidateWindowUsesTheSmallerOfStartAndEndDistance)
{
    const TranscriptionSegment pk = segment(QStringLiteral("we need to go now"), 20, 30);
    // Starts 7 s away but ends within 4 s: a candidate.
    const TranscriptionSegment near = segment(QStringLiteral("we need to leave now"), 27, 26);
    // Start distance |27-20| = 7, end distance |26-30| = 4; the minimum, 4, is inside the window,
    // and overlap is 4/5 = 0.8.
    EXPECT_EQ(TripleEngineMerger::mergeTripleEngine({pk}, {near}, {}, {}).segments[0].text, near.text);
    // Both 5 s or more away: not a candidate.
    const TranscriptionSegment far = segment(QStringLiteral("we need to leave now"), 25, 35);
    // Both distances are exactly 5, so the window bound is strict and the segment is skipped
    // despite the same 0.8 overlap.
    EXPECT_EQ(TripleEngineMerger::mergeTripleEngine({pk}, {far}, {}, {}).segments[0].text, pk.text);
}

TEST(TripleEngineMergerTest, TiesKeepTheEarlierCandidate)
{
    const TranscriptionSegment pk = segment(QStringLiteral("alpha beta gamma delta"), 0, 4);
    const TranscriptionSegment first = segment(QStringLiteral("alpha beta first"), 0, 4);
    const TranscriptionSegment second = segment(QStringLiteral("alpha beta second"), 0, 4);
    // Both candidates overlap 2/3 with the recogniser text; since the second is not strictly
    // better, the first stays chosen.
    EXPECT_EQ(TripleEngineMerger::mergeTripleEngine({pk}, {first, second}, {}, {}).segments[0].text, first.text);
}

TEST(TripleEngineMergerTest, ShortTextRule)
{
    // The shared word is only "hide": 1 of 4 gives 0.25, below the 0.3 that sufficed earlier. The
    // two-piece case is accepted only because its text splits into few whitespace pieces, while
    // its hyphenated parts still count as separate words.
    const TranscriptionSegment candidate = segment(QStringLiteral("we played hide there"), 0, 3);
    // Two pieces (four words), overlap 1/4: the candidate's text is taken.
    const auto taken = TripleEngineMerger::mergeTripleEngine({segment(QStringLiteral("hide-and-seek again"), 0, 3)},
                                                             {candidate}, {}, {});
    EXPECT_EQ(taken.segments[0].text, candidate.text);
    EXPECT_EQ(taken.replacedCount, 1);
    // Four pieces: keeps its own.
    const auto kept = TripleEngineMerger::mergeTripleEngine({segment(QStringLiteral("hide and seek again"), 0, 3)},
                                                            {candidate}, {}, {});
    EXPECT_EQ(kept.segments[0].text, QStringLiteral("hide and seek again"));
    EXPECT_EQ(kept.replacedCount, 0);
}

TEST(TripleEngineMergerTest, DictationCorrectionNeedsBetterCoverageByMoreThanATenth)
{
    const TranscriptionSegment pk = segment(QStringLiteral("alpha bravo charlie delta echo"), 0, 5);
    const QStringList bias = {QStringLiteral("alpha bravo charlie delta foxtrot")};
    // Chosen text covers 4/5 of the bias string.
    // Dictation covering 5/5: 1.0 - 0.8 > 0.1 → replaces.
    const TranscriptionSegment better = segment(QStringLiteral("alpha bravo charlie delta foxtrot"), 1, 5);
    const auto replaced = TripleEngineMerger::mergeTripleEngine({pk}, {}, {better}, bias);
    EXPECT_EQ(replaced.segments[0].text, better.text);
    EXPECT_EQ(replaced.replacedCount, 1);

    // Coverage 3/5 against 1/2 does not replace; 2/3 against 1/2 does.
    const TranscriptionSegment p2 = segment(QStringLiteral("ann bob cat dan eve"), 0, 5);
    // 0.6 - 0.5 equals 0.1 exactly, which is not more than a tenth, so the comparison is strict.
    const auto notEnough = TripleEngineMerger::mergeTripleEngine(
        {p2}, {}, {segment(QStringLiteral("ann bob cat dan eve kim leo"), 0, 5)},
        {QStringLiteral("ann bob xxx yyy"), QStringLiteral("kim leo ann zzz qqq")});
    // chosen: max(2/4, 1/5) = 0.5; dictation: max(2/4, 3/5) = 0.6 → no replacement.
    EXPECT_EQ(notEnough.segments[0].text, p2.text);
    const auto enough = TripleEngineMerger::mergeTripleEngine(
        {p2}, {}, {segment(QStringLiteral("ann bob cat dan eve kim leo"), 0, 5)},
        {QStringLiteral("ann bob xxx yyy"), QStringLiteral("kim leo ann")});
    // chosen: max(2/4, 1/3) = 0.5; dictation: max(2/4, 3/3) = 1.0 → replaced.
    EXPECT_EQ(enough.segments[0].text, QStringLiteral("ann bob cat dan eve kim leo"));

    // Without bias strings dictation segments are never looked at.
    EXPECT_EQ(TripleEngineMerger::mergeTripleEngine({pk}, {}, {better}, {}).segments[0].text, pk.text);
}

TEST(TripleEngineMergerTest, NoOtherPassesGiveTheRecogniserTexts)
{
    // Empty analyser and dictation lists pass the recogniser segments through, keeping their count
    // and order.
    const auto merged = TripleEngineMerger::mergeTripleEngine(
        {segment(QStringLiteral("first"), 0, 1), segment(QStringLiteral("second"), 1, 2)}, {}, {}, {});
    ASSERT_EQ(merged.segments.size(), 2);
    EXPECT_EQ(merged.segments[0].text, QStringLiteral("first"));
    EXPECT_EQ(merged.segments[1].text, QStringLiteral("second"));
    EXPECT_EQ(merged.replacedCount, 0);
}

TEST(VocabularyBoostTest, ReplacementsMoveForwardWithACursor)
{
    // Matching uses the normalised word, so "Cathrin!" matches "cathrin". The cursor sits past
    // index 0 after the first replacement and past index 2 after the second, so the third
    // "kathrin" finds nothing.
    const QList<TranscriptionWord> words = {word("Kathrin"), word("said,"), word("Cathrin!"), word("no")};
    // Two replacements of the same word change two successive occurrences.
    auto applied = VocabularyBoost::applyReplacements(
        words, {replacement(QStringLiteral("kathrin"), QStringLiteral("Katrin")),
                replacement(QStringLiteral("cathrin"), QStringLiteral("Katrin!")),
                replacement(QStringLiteral("kathrin"), QStringLiteral("X"))});
    EXPECT_EQ(applied.words[0].text, QStringLiteral("Katrin"));
    EXPECT_EQ(applied.words[2].text, QStringLiteral("Katrin!"));
    EXPECT_EQ(applied.words[3].text, QStringLiteral("no"));
    EXPECT_EQ(applied.replacedCount, 2);
    // appliedCount counts all three marked replacements, including the one that found no word;
    // replacedCount counts only the two changed words.
    EXPECT_EQ(applied.appliedCount, 3);

    const QList<TranscriptionWord> twice = {word("Tom"), word("and"), word("Tom.")};
    applied = VocabularyBoost::applyReplacements(twice, {replacement(QStringLiteral("tom"), QStringLiteral("Thom")),
                                                         replacement(QStringLiteral("tom"), QStringLiteral("Thom"))});
    // The second "tom" replacement starts after index 0 and reaches "Tom." at index 2, which
    // becomes "Thom" with its trailing period dropped.
    EXPECT_EQ(applied.words[0].text, QStringLiteral("Thom"));
    EXPECT_EQ(applied.words[2].text, QStringLiteral("Thom"));

    // Not found, not marked, or without a replacement word: unchanged.
    applied = VocabularyBoost::applyReplacements(
        twice, {replacement(QStringLiteral("zed"), QStringLiteral("Z")), replacement(QStringLiteral("tom"), QStringLiteral("T"), false),
                replacement(QStringLiteral("and"), std::nullopt)});
    EXPECT_EQ(applied.words, twice);
    EXPECT_EQ(applied.replacedCount, 0);
    // An empty replacement list returns the input words as they are.
    EXPECT_TRUE(VocabularyBoost::applyReplacements(twice, {}).words == twice);
}

TEST(VocabularyBoostTest, Norm)
{
    // Curly quotes and the comma are stripped and the rest is lowercased.
    EXPECT_EQ(VocabularyBoost::norm(QStringLiteral("\u201CHello,\u201D")), QStringLiteral("hello"));
    // Apostrophes inside the word are kept; only the trailing punctuation is removed.
    EXPECT_EQ(VocabularyBoost::norm(QStringLiteral("rock'n'roll!")), QStringLiteral("rock'n'roll"));
    // A token made only of punctuation is stripped down to nothing.
    EXPECT_EQ(VocabularyBoost::norm(QStringLiteral("...")), QString());
}
