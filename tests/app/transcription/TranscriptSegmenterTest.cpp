/*
 * Checks TranscriptSegmenter's static helpers on their own, with no service or engine involved:
 * merging recogniser tokens into words, spotting punctuation, grouping words into sentence or
 * speaker segments, looking up a speaker in diarization turns, and choosing a grouping by mode in
 * processResults. Token lists come from the token() shorthand in the fakes header, words from the
 * local word() helper and turns from turns(). Results are compared as lists of texts built by the
 * two texts() overloads, so one expectation covers both the splitting and the joining of words.
 */
#include "transcription/TranscriptSegmenter.h"
#include "app/transcription/TranscriptionFakes.h"

#include <gtest/gtest.h>

using TranscriptionFakes::token;

namespace {

// Flattens words to their texts, so a whole result can be compared with one QStringList or printed
// when an assertion fails.
QStringList texts(const QList<TranscriptionWord>& words)
{
    QStringList out;
    for (const TranscriptionWord& w : words)
        out << w.text;
    return out;
}

// Flattens segments to their texts; these show how grouping joins words with spaces, for example
// "Hello world ." when the full stop came from a token of its own.
QStringList texts(const QList<TranscriptionSegment>& segments)
{
    QStringList out;
    for (const TranscriptionSegment& s : segments)
        out << s.text;
    return out;
}

// Confidence defaults to 1.0, so only the tests that check averaging need to pass it.
TranscriptionWord word(const QString& text, double start, double end, double confidence = 1.0)
{
    return TranscriptionWord{text, start, end, confidence};
}

// Wraps a brace list of turns in a DiarizationResult; segments is the only field it sets.
DiarizationResult turns(std::initializer_list<SpeakerTurn> list)
{
    DiarizationResult result;
    result.segments = QList<SpeakerTurn>(list);
    return result;
}

}

TEST(TranscriptSegmenterTest, MergingSubwordTokens)
{
    // An absent optional is skipped, so each case checks only the values its rule is about.
    struct Expected {
        QString text;
        std::optional<double> start; // unchecked when absent
        std::optional<double> end;
        std::optional<double> confidence;
    };
    struct Case {
        const char* name;
        QList<AsrTokenTiming> tokens;
        QList<Expected> words;
    };
    // Worked numbers: " un" (0.9), "believ" (0.6) and "able" (0.3) join into "unbelievable",
    // running from the first token's 0.0 to the last token's 0.7 with mean confidence
    // (0.9+0.6+0.3)/3 = 0.6. The bare "▁" (0.2) joined with "Go" (1.0) gives 0.6 as well, but the
    // word's times 0.5 to 0.8 come from "Go" alone.
    const Case cases[] = {
        { "punctuation tokens become words of their own",
          { token(QStringLiteral("▁Hello"), 0.0, 0.4, 0.8f), token(QStringLiteral(","), 0.4, 0.5, 0.6f),
            token(QStringLiteral("▁world"), 0.6, 1.0), token(QStringLiteral("."), 1.0, 1.1) },
          { { QStringLiteral("Hello"), 0.0, 0.4, 0.8 }, { QStringLiteral(","), {}, {}, 0.6 },
            { QStringLiteral("world"), {}, {}, {} }, { QStringLiteral("."), {}, {}, {} } } },
        // " un" + "believ" + "able" is one word; a leading space or "▁" starts the next.
        { "subword tokens join until the next word start",
          { token(QStringLiteral(" un"), 0.0, 0.2, 0.9f), token(QStringLiteral("believ"), 0.2, 0.4, 0.6f),
            token(QStringLiteral("able"), 0.4, 0.7, 0.3f), token(QStringLiteral(" story"), 0.8, 1.2, 1.0f) },
          { { QStringLiteral("unbelievable"), 0.0, 0.7, 0.6 }, { QStringLiteral("story"), {}, {}, {} } } },
        { "a marker-only token gives confidence but not time",
          { token(QStringLiteral("▁"), 0.0, 0.1, 0.2f), token(QStringLiteral("Go"), 0.5, 0.8, 1.0f) },
          { { QStringLiteral("Go"), 0.5, 0.8, 0.6 } } },
        { "empty tokens give no words", { token(QString(), 0, 1), token(QString(), 1, 2) }, {} },
    };
    for (const Case& c : cases) {
        // Labels any failure below with the case name, since all cases share one test.
        SCOPED_TRACE(c.name);
        const QList<TranscriptionWord> words = TranscriptSegmenter::mergeSubwordTokens(c.tokens);
        // ASSERT rather than EXPECT, so a size mismatch stops the case before c.words[i] is read
        // out of range; the message lists the words found, joined by "|".
        ASSERT_EQ(words.size(), c.words.size()) << texts(words).join(QLatin1Char('|')).toStdString();
        for (qsizetype i = 0; i < words.size(); ++i) {
            const Expected& expected = c.words[i];
            EXPECT_EQ(words[i].text, expected.text);
            if (expected.start) {
                EXPECT_DOUBLE_EQ(words[i].startTime, *expected.start);
            }
            if (expected.end) {
                EXPECT_DOUBLE_EQ(words[i].endTime, *expected.end);
            }
            if (expected.confidence) {
                // A tolerance is needed because confidences start as floats: 0.8f widened to
                // double is not exactly 0.8.
                EXPECT_NEAR(words[i].confidence, *expected.confidence, 1e-6);
            }
        }
    }

    // Empty tokens give no segments either.
    AsrResult result;
    // The same two empty tokens also run through processResults. Because timings are present, this
    // does not take the whole-text path seen in ProcessResultsByMode; words that merge to nothing
    // give no segments.
    result.text = QStringLiteral("");
    result.tokenTimings = QList<AsrTokenTiming>{token(QString(), 0, 1), token(QString(), 1, 2)};
    EXPECT_TRUE(TranscriptSegmenter::processResults(result, std::nullopt, SegmentationMode::sentence).isEmpty());
}

TEST(TranscriptSegmenterTest, IsPunctuation)
{
    // isPunctuation ignores surrounding spaces (" ?! " is true) but is false for whitespace alone,
    // for any letter mixed in ("a."), and for a symbol such as "+". A typographic opening quote
    // counts as punctuation.
    EXPECT_TRUE(TranscriptSegmenter::isPunctuation(QStringLiteral(",")));
    EXPECT_TRUE(TranscriptSegmenter::isPunctuation(QStringLiteral(" ?! ")));
    EXPECT_TRUE(TranscriptSegmenter::isPunctuation(QStringLiteral("\u201C")));
    EXPECT_FALSE(TranscriptSegmenter::isPunctuation(QStringLiteral("  ")));
    EXPECT_FALSE(TranscriptSegmenter::isPunctuation(QStringLiteral("a.")));
    EXPECT_FALSE(TranscriptSegmenter::isPunctuation(QStringLiteral("+"))); // a symbol, not punctuation
}

TEST(TranscriptSegmenterTest, SentenceGroupingClosesAtEndMarksOnly)
{
    // "Yes." ends in a full stop and closes its segment; "Go now" has no end mark and stays open
    // until the words run out.
    const QList<TranscriptionSegment> segments = TranscriptSegmenter::groupBySentence(
        {word("Yes.", 0, 0.5, 0.5), word("Go", 1, 1.2, 1.0), word("now", 1.3, 1.6, 0.5)}, std::nullopt);
    ASSERT_EQ(texts(segments), QStringList({"Yes.", "Go now"}));
    EXPECT_DOUBLE_EQ(segments[1].startTime, 1.0);
    EXPECT_DOUBLE_EQ(segments[1].endTime, 1.6);
    // Segment times span its words (1.0 to 1.6), and its confidence is their mean: (1.0 + 0.5) / 2
    // = 0.75.
    EXPECT_DOUBLE_EQ(segments[1].confidence, 0.75);
    ASSERT_TRUE(segments[1].words.has_value());
    EXPECT_EQ(segments[1].words->size(), 2);
    // Without a diarization result no segment gets a speaker.
    EXPECT_FALSE(segments[0].speakerId.has_value());

    // A closing quote after the full stop does not end the sentence.
    const QList<TranscriptionSegment> quoted = TranscriptSegmenter::groupBySentence(
        {word("\u201Cdone.\u201D", 0, 1), word("Next", 1, 2), word("one?", 2, 3)}, std::nullopt);
    // The word "done.” ends with a quote mark rather than an end mark, so grouping runs on until
    // "one?" and yields a single segment.
    EXPECT_EQ(texts(quoted), QStringList({"\u201Cdone.\u201D Next one?"}));
    EXPECT_TRUE(TranscriptSegmenter::groupBySentence({}, std::nullopt).isEmpty());
}

TEST(TranscriptSegmenterTest, FindSpeakerUsesTheFirstTurnContainingTheTime)
{
    const DiarizationResult result = turns({{QStringLiteral("A"), 0.0f, 2.0f}, {QStringLiteral("B"), 2.0f, 4.0f}});
    // A time of 2.0 lies in both A [0, 2] and B [2, 4]; the first turn in list order wins.
    EXPECT_EQ(TranscriptSegmenter::findSpeaker(2.0, result), QStringLiteral("A")); // both ends inclusive
    EXPECT_EQ(TranscriptSegmenter::findSpeaker(3.0, result), QStringLiteral("B"));
    // A time past every turn, or no diarization result at all, gives no speaker.
    EXPECT_EQ(TranscriptSegmenter::findSpeaker(5.0, result), std::nullopt);
    EXPECT_EQ(TranscriptSegmenter::findSpeaker(1.0, std::nullopt), std::nullopt);
}

TEST(TranscriptSegmenterTest, SpeakerGroupingSplitsAtSpeakerChangesNotAtEndMarks)
{
    // "Hi." and "there" lie inside S1 (0 to 2), "Who" and "is" inside S2 (2.1 to 4), and "that?"
    // at 5.5 inside no turn.
    const QList<TranscriptionWord> words = {word("Hi.", 0.0, 0.4), word("there", 0.5, 0.9), word("Who", 2.5, 2.8),
                                            word("is", 2.9, 3.0), word("that?", 5.5, 6.0)};
    const DiarizationResult result = turns({{QStringLiteral("S1"), 0.0f, 2.0f}, {QStringLiteral("S2"), 2.1f, 4.0f}});
    const QList<TranscriptionSegment> segments = TranscriptSegmenter::groupBySpeaker(words, result);
    // The full stop in "Hi." does not split the group, because in speaker mode only a change of
    // speaker does.
    ASSERT_EQ(texts(segments), QStringList({"Hi. there", "Who is", "that?"}));
    EXPECT_EQ(segments[0].speakerId, QStringLiteral("S1"));
    EXPECT_EQ(segments[1].speakerId, QStringLiteral("S2"));
    EXPECT_EQ(segments[2].speakerId, std::nullopt); // outside every turn: a speaker of its own

    // Without a diarization result it is the sentence grouping.
    EXPECT_EQ(texts(TranscriptSegmenter::groupBySpeaker(words, std::nullopt)),
              QStringList({"Hi.", "there Who is that?"}));
}

TEST(TranscriptSegmenterTest, ProcessResultsByMode)
{
    // No tokenTimings are set yet, so processResults cannot place any words.
    AsrResult result;
    result.text = QStringLiteral("Hello world. Bye");
    result.confidence = 0.7f;
    result.duration = 3.5;

    // No token timings: one segment 0...duration whatever the mode.
    for (SegmentationMode mode : SegmentationModes::allCases()) {
        const QList<TranscriptionSegment> one = TranscriptSegmenter::processResults(result, std::nullopt, mode);
        ASSERT_EQ(one.size(), 1);
        EXPECT_EQ(one[0].text, result.text);
        EXPECT_DOUBLE_EQ(one[0].startTime, 0);
        EXPECT_DOUBLE_EQ(one[0].endTime, 3.5);
        EXPECT_NEAR(one[0].confidence, 0.7, 1e-6);
        ASSERT_TRUE(one[0].words.has_value());
        // Even on this whole-text path, words holds a present but empty list rather than no list.
        EXPECT_TRUE(one[0].words->isEmpty());
    }

    // Each leading space starts a new word and "." becomes a word of its own. A covers 0 to 1.5,
    // which holds "Hello world ." (ending at 1.1), and B holds "Bye" at 2.0. The sentence split
    // after "." and the speaker change from A to B fall at the same place, so both modes give the
    // same two segments.
    result.tokenTimings = QList<AsrTokenTiming>{token(QStringLiteral(" Hello"), 0.0, 0.5), token(QStringLiteral(" world"), 0.6, 1.0),
                                                token(QStringLiteral("."), 1.0, 1.1), token(QStringLiteral(" Bye"), 2.0, 2.5)};
    const DiarizationResult speakers = turns({{QStringLiteral("A"), 0.0f, 1.5f}, {QStringLiteral("B"), 1.5f, 3.0f}});
    EXPECT_EQ(texts(TranscriptSegmenter::processResults(result, speakers, SegmentationMode::sentence)),
              QStringList({"Hello world .", "Bye"}));
    EXPECT_EQ(texts(TranscriptSegmenter::processResults(result, speakers, SegmentationMode::speaker)),
              QStringList({"Hello world .", "Bye"}));
    // Word mode makes one segment per word, and each segment carries that single word.
    const QList<TranscriptionSegment> words = TranscriptSegmenter::processResults(result, speakers, SegmentationMode::word);
    ASSERT_EQ(texts(words), QStringList({"Hello", "world", ".", "Bye"}));
    for (const TranscriptionSegment& segment : words) {
        ASSERT_TRUE(segment.words.has_value());
        EXPECT_EQ(segment.words->size(), 1);
        EXPECT_EQ(segment.words->first().text, segment.text);
    }
    // Word segments still get speakers: "Hello" at 0.0 falls in A and "Bye" at 2.0 in B.
    EXPECT_EQ(words[0].speakerId, QStringLiteral("A"));
    EXPECT_EQ(words[3].speakerId, QStringLiteral("B"));
}
