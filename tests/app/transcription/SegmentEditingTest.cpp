/*
 * Tests SegmentEditing's in-place edits of a segment list (splitting at a word, merging with the
 * next segment, replacing text) plus its time and confidence labels. Each edit that applies is
 * expected to keep the first segment's id and drop its word timings. Each request that does not
 * apply must return false and leave the list as it was.
 */
#include "transcription/SegmentEditing.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// Each helper segment carries one word entry covering its whole span, so the tests can see an edit
// discard word timings.
TranscriptionSegment segment(const QString& text, double start, double end, std::optional<QString> speaker = std::nullopt,
                             double confidence = 0.9)
{
    TranscriptionSegment s;
    s.text = text;
    s.startTime = start;
    s.endTime = end;
    s.speakerId = speaker;
    s.confidence = confidence;
    s.words = QList<TranscriptionWord> {TranscriptionWord {text, start, end, 1}};
    return s;
}

TEST(SegmentEditingTest, SplitBeforeAWordKeepsTheIdInTheFirstPartAndDividesTheTime)
{
    QList<TranscriptionSegment> list {segment(QStringLiteral("a b c"), 0, 3, QStringLiteral("A"), 0.7)};
    const QUuid id = list.first().id;
    // Splitting before word 1 of 3 over 0–3 s gives the first part a third of the time, 0–1 s;
    // speaker and confidence are copied to both parts.
    ASSERT_TRUE(SegmentEditing::splitSegment(list, 0, 1));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].id, id);
    EXPECT_EQ(list[0].text, QStringLiteral("a"));
    EXPECT_DOUBLE_EQ(list[0].startTime, 0);
    EXPECT_DOUBLE_EQ(list[0].endTime, 1);
    EXPECT_NE(list[1].id, id);
    EXPECT_EQ(list[1].text, QStringLiteral("b c"));
    EXPECT_DOUBLE_EQ(list[1].startTime, 1);
    EXPECT_DOUBLE_EQ(list[1].endTime, 3);
    for (const auto& s : list) {
        EXPECT_EQ(s.speakerId, QStringLiteral("A"));
        EXPECT_DOUBLE_EQ(s.confidence, 0.7);
        EXPECT_FALSE(s.words.has_value());
    }

    // Runs of spaces are one separator: n = 2.
    QList<TranscriptionSegment> spaced {segment(QStringLiteral("one  two"), 10, 12)};
    // Two words over 10–12 s put the split at 11 s.
    ASSERT_TRUE(SegmentEditing::splitSegment(spaced, 0, 1));
    EXPECT_EQ(spaced[0].text, QStringLiteral("one"));
    EXPECT_EQ(spaced[1].text, QStringLiteral("two"));
    EXPECT_DOUBLE_EQ(spaced[1].startTime, 11);
}

TEST(SegmentEditingTest, RequestsThatDoNotApplyChangeNothing)
{
    QList<TranscriptionSegment> list {segment(QStringLiteral("a b"), 0, 2), segment(QStringLiteral("single"), 2, 3)};
    const auto before = list;
    // A split must fall strictly between words: index 0 and the word count 2 are refused.
    EXPECT_FALSE(SegmentEditing::splitSegment(list, 0, 0));
    EXPECT_FALSE(SegmentEditing::splitSegment(list, 0, 2));
    EXPECT_FALSE(SegmentEditing::splitSegment(list, 1, 1)); // one word cannot be split
    EXPECT_FALSE(SegmentEditing::splitSegment(list, 2, 1));
    EXPECT_FALSE(SegmentEditing::mergeSegments(list, 1)); // the last one has no next
    EXPECT_FALSE(SegmentEditing::mergeSegments(list, -1));
    EXPECT_FALSE(SegmentEditing::updateSegmentText(list, 2, QStringLiteral("x")));
    EXPECT_EQ(list, before);
    // Only spaces separate words; a tab stays inside the word.
    EXPECT_EQ(SegmentEditing::words(QStringLiteral("tab\there  x")), (QStringList {QStringLiteral("tab\there"), QStringLiteral("x")}));
}

TEST(SegmentEditingTest, MergeJoinsTextsTimesSpeakerAndAveragesConfidence)
{
    struct Case {
        std::optional<QString> a, b, expected;
    };
    const QList<Case> cases {{std::nullopt, QStringLiteral("B"), QStringLiteral("B")},
                             {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")},
                             {std::nullopt, std::nullopt, std::nullopt}};
    for (const Case& c : cases) {
        QList<TranscriptionSegment> list {segment(QStringLiteral("x"), 0, 1, c.a, 0.9), segment(QStringLiteral("y z"), 1, 4, c.b, 0.6),
                                          segment(QStringLiteral("after"), 4, 5)};
        const QUuid id = list[0].id;
        // The first segment's speaker wins and the second's fills in when the first has none;
        // confidence is the mean, (0.9 + 0.6) / 2 = 0.75.
        ASSERT_TRUE(SegmentEditing::mergeSegments(list, 0));
        ASSERT_EQ(list.size(), 2);
        EXPECT_EQ(list[0].id, id);
        EXPECT_EQ(list[0].text, QStringLiteral("x y z"));
        EXPECT_DOUBLE_EQ(list[0].startTime, 0);
        EXPECT_DOUBLE_EQ(list[0].endTime, 4);
        EXPECT_EQ(list[0].speakerId, c.expected);
        EXPECT_DOUBLE_EQ(list[0].confidence, 0.75);
        EXPECT_FALSE(list[0].words.has_value());
        EXPECT_EQ(SegmentEditing::confidenceLabel(list[0].confidence), QStringLiteral("75%"));
        EXPECT_EQ(SegmentEditing::confidenceLevel(list[0].confidence), SegmentEditing::ConfidenceLevel::medium);
        EXPECT_EQ(list[1].text, QStringLiteral("after"));
    }
}

TEST(SegmentEditingTest, UpdateTakesTheTextAsGivenAndKeepsTheRest)
{
    QList<TranscriptionSegment> list {segment(QStringLiteral("old"), 1, 2, QStringLiteral("S"), 0.4)};
    const TranscriptionSegment before = list[0];
    // Text is stored as given, empty or padded, without trimming; id and speaker stay and word
    // timings go.
    ASSERT_TRUE(SegmentEditing::updateSegmentText(list, 0, QString()));
    EXPECT_EQ(list[0].text, QString());
    EXPECT_EQ(list[0].id, before.id);
    EXPECT_EQ(list[0].speakerId, before.speakerId);
    EXPECT_FALSE(list[0].words.has_value());
    EXPECT_TRUE(SegmentEditing::words(list[0].text).isEmpty());
    ASSERT_TRUE(SegmentEditing::updateSegmentText(list, 0, QStringLiteral("  padded ")));
    EXPECT_EQ(list[0].text, QStringLiteral("  padded "));
}

TEST(SegmentEditingTest, Labels)
{
    // Seconds keep two decimals cut off, not rounded, so 59.999 stays below a minute; minutes do
    // not roll into hours, so 4500.5 s is 75:00.50; NaN gives a placeholder.
    EXPECT_EQ(SegmentEditing::formatTime(59.999), QStringLiteral("00:59.99"));
    EXPECT_EQ(SegmentEditing::formatTime(60), QStringLiteral("01:00.00"));
    EXPECT_EQ(SegmentEditing::formatTime(4500.5), QStringLiteral("75:00.50"));
    EXPECT_EQ(SegmentEditing::formatTime(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("--:--.--"));
    EXPECT_EQ(SegmentEditing::confidenceLabel(0.8), QStringLiteral("80%"));
    EXPECT_EQ(SegmentEditing::confidenceLevel(0.8), SegmentEditing::ConfidenceLevel::medium);
    // The label shows whole percent, yet the level uses the exact value: 0.8 is medium, 0.801
    // already high.
    EXPECT_EQ(SegmentEditing::confidenceLabel(0.801), QStringLiteral("80%"));
    EXPECT_EQ(SegmentEditing::confidenceLevel(0.801), SegmentEditing::ConfidenceLevel::high);
    EXPECT_EQ(SegmentEditing::confidenceLevel(0.5), SegmentEditing::ConfidenceLevel::low);
    // A non-finite confidence gives a dash instead of a percentage.
    EXPECT_EQ(SegmentEditing::confidenceLabel(std::numeric_limits<double>::infinity()), QStringLiteral("–"));
}

}
