/*
 * Checks NonDialogueFilter: isLikelyNonDialogue judges whether one caption is crew talk, filler or
 * blank rather than dialogue, and filter splits a list into the two kinds. The tests set or clear
 * QXR_KEEP_FRAGMENTS first, because the classifier reads it on each call.
 */
#include "matching/NonDialogueFilter.h"

#include "app/matching/MatcherTestSupport.h"

#include <gtest/gtest.h>

using namespace matchertest;

namespace {
bool nonDialogue(const QString& text) { return NonDialogueFilter::isLikelyNonDialogue(caption(text, 0, 10)); }
}

TEST(NonDialogueFilterTest, Verdicts)
{
    // Cleared so the fragment rules apply even if another test left the variable set.
    qunsetenv("QXR_KEEP_FRAGMENTS");
    // Matching is exact on accents and punctuation: "Ton läuft" is crew talk but "Ton lauft" is
    // not, and "Cut." is filtered while "Cut!" is kept as dialogue.
    struct Case { const char* text; bool nonDialogue; } cases[] = {
        {"", true},  {"  \n\t ", true}, {"., ..", true},
        {"Ja", true}, {"Oh", true}, {"A", true}, {"Nein", false},
        {"Cut.", true}, {"Set, ready.", true}, {"Cut!", false},
        {"Und bitte!", true}, {"Ton läuft", true}, {"Ton lauft", false},
        {"Wir stoppen jetzt", true},
        {"Okay, stopp, noch mal von vorne bitte", false},
        {"Wir gehen jetzt nach Hause", false}, {"Das war's dann", false},
        {"That's it for today", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nonDialogue(u(c.text)), c.nonDialogue) << c.text;
}

TEST(NonDialogueFilterTest, KeepFragmentsIsReadOnEveryCall)
{
    // With exactly 1, short fragments such as Ja count as dialogue, while crew calls stay
    // filtered. The value true does not turn this on.
    qputenv("QXR_KEEP_FRAGMENTS", "1");
    EXPECT_FALSE(nonDialogue(u("Ja")));
    EXPECT_TRUE(nonDialogue(u("Cut")));
    EXPECT_TRUE(nonDialogue(u("Und bitte")));
    qputenv("QXR_KEEP_FRAGMENTS", "true");
    EXPECT_TRUE(nonDialogue(u("Ja")));
    qunsetenv("QXR_KEEP_FRAGMENTS");
    EXPECT_TRUE(nonDialogue(u("Ja")));
}

TEST(NonDialogueFilterTest, FilterKeepsOrderAndLosesNothing)
{
    // The two kinds are interleaved, so each side of the split must keep input order.
    const QList<Caption> input = {caption(u("Ton läuft"), 0, 5), caption(u("Wo warst du gestern?"), 5, 9),
                                  caption(u("Ja"), 9, 10), caption(u("Bei meiner Schwester."), 10, 20)};
    const auto split = NonDialogueFilter::filter(input);
    ASSERT_EQ(split.dialogue.size(), 2);
    ASSERT_EQ(split.nonDialogue.size(), 2);
    EXPECT_EQ(split.dialogue[0], input[1]);
    EXPECT_EQ(split.dialogue[1], input[3]);
    EXPECT_EQ(split.nonDialogue[0], input[0]);
    EXPECT_EQ(split.nonDialogue[1], input[2]);
    EXPECT_TRUE(NonDialogueFilter::filter({}).dialogue.isEmpty());
}
