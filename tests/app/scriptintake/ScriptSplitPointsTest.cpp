// The split sheet's rules: sentences, split points, and characters as grapheme clusters.
#include "scriptintake/ScriptSplitPoints.h"

#include <gtest/gtest.h>

using ScriptSplitPoints::SplitMode;

namespace {

// The tests below share this text: three sentences ending in '.', '?' and '.', 28 characters long,
// with sentences starting at 0, 10 and 23.
const QString hiThere = QStringLiteral("Hi there. How are you? Fine.");

}

// Taken together, the cases fix these rules. A mark ends a sentence only when whitespace (a space
// or a newline) follows it, so "end.Next" stays joined and "Mr." splits. That whitespace belongs
// to neither sentence, so each splitOffset is where the next sentence starts: "Hi.  Bye." gives 5,
// past both spaces. The last offset is always the text length. Text with no mark, or only
// whitespace, comes back as one sentence.
TEST(ScriptSplitPointsTest, SentencesKeepTheirMarkAndDropTheSpaceBetween)
{
    struct Case {
        QString text;
        QStringList sentences;
        QList<qsizetype> offsets;
    };
    const QList<Case> cases {
        { hiThere, { "Hi there.", "How are you?", "Fine." }, { 10, 23, 28 } },
        { "Hi.  Bye.", { "Hi.", "Bye." }, { 5, 9 } },
        { "Mr. Smith", { "Mr.", "Smith" }, { 4, 9 } },
        { "1.5 and end.Next", { "1.5 and end.Next" }, { 16 } },
        { "Wait.\nWhat", { "Wait.", "What" }, { 6, 10 } },
        { "no mark\nhere", { "no mark\nhere" }, { 12 } },
        { "  ", { "  " }, { 2 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QStringList texts;
        QList<qsizetype> offsets;
        // The texts and offsets go into two lists so that each can be compared with a single
        // expectation.
        for (const auto& sentence : ScriptSplitPoints::splitIntoSentences(c.text)) {
            texts << sentence.text;
            offsets << sentence.splitOffset;
        }
        EXPECT_EQ(texts, c.sentences);
        EXPECT_EQ(offsets, c.offsets);
    }
}

// In bySentence mode, a typed number is a 1-based sentence index mapped to that sentence's
// splitOffset. Duplicates collapse, giving "2, 1, 2" → {10, 23}, and the last sentence maps to the
// text end (28). In byPosition mode, numbers are character offsets kept in typed order, with
// duplicates kept. Offsets at 0, at the length or beyond it, non-numbers and overflowing numbers
// are dropped, while a leading '+' is accepted.
TEST(ScriptSplitPointsTest, TypedListsBecomePoints)
{
    struct Case {
        QString dialogue;
        SplitMode mode;
        QString typed;
        QList<qsizetype> points;
    };
    const QList<Case> cases {
        { hiThere, SplitMode::bySentence, "1", { 10 } },
        { hiThere, SplitMode::bySentence, "2, 1, 2", { 10, 23 } },
        { hiThere, SplitMode::bySentence, "3", { 28 } },
        { hiThere, SplitMode::bySentence, "4, 0, -1", {} },
        { hiThere, SplitMode::bySentence, "x", {} },
        { "Hi.  Bye.", SplitMode::bySentence, "1", { 5 } },
        { hiThere, SplitMode::byPosition, "5, 30, 5,abc, 27", { 5, 5, 27 } },
        { hiThere, SplitMode::byPosition, "28,0", {} },
        { hiThere, SplitMode::byPosition, "+5", { 5 } },
        { hiThere, SplitMode::byPosition, "   ", {} },
        { hiThere, SplitMode::byPosition, "99999999999999999999", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(ScriptSplitPoints::calculateSplitPoints(c.dialogue, c.typed, c.mode), c.points);
    }
    // Sentence mode needs at least two sentences to offer a split; position mode does not.
    EXPECT_TRUE(ScriptSplitPoints::canSplit(hiThere, SplitMode::bySentence));
    EXPECT_FALSE(ScriptSplitPoints::canSplit("One sentence only", SplitMode::bySentence));
    EXPECT_TRUE(ScriptSplitPoints::canSplit("One sentence only", SplitMode::byPosition));
}

TEST(ScriptSplitPointsTest, AnEmojiAndACombiningMarkCountAsOneCharacter)
{
    // "Yes 👍🏽 é." : the thumbs-up with its skin tone and e with a combining acute are one each.
    const QString text = QStringLiteral("Yes \U0001F44D\U0001F3FD e\u0301. No.");
    // "Yes " is 4 characters, the emoji makes 5, the space 6, e with its mark 7, '.' 8, the space
    // 9, and "No." brings the count to 12.
    EXPECT_EQ(ScriptSplitPoints::characterCount(text), 12);
    // The first sentence's offset is 9, just past ". ", counted in characters rather than UTF-16
    // units.
    EXPECT_EQ(ScriptSplitPoints::splitIntoSentences(text).first().splitOffset, 9);
    // 11 falls inside the text; 12 equals the character count and is dropped like any end
    // position.
    EXPECT_EQ(ScriptSplitPoints::calculateSplitPoints(text, "11,12", SplitMode::byPosition), (QList<qsizetype> { 11 }));
    // The host cuts at the UTF-16 position of a character offset; past the end is the end.
    EXPECT_EQ(ScriptSplitPoints::utf16Position(text, 5), 8);
    EXPECT_EQ(text.left(ScriptSplitPoints::utf16Position(text, 9)), QStringLiteral("Yes \U0001F44D\U0001F3FD e\u0301. "));
    EXPECT_EQ(ScriptSplitPoints::utf16Position(text, 99), text.size());
}
