/*
 * Tests the static text helpers of EvaluationText: key normalisation, matching a title to a
 * keyword line, stripping title prefixes, picking the best keyword, and searching for captions,
 * positions and titles around a time. Each test calls the helpers directly with small literal
 * inputs, so the expected values pin the window, overlap and tie rules.
 */
#include "evaluation/EvaluationText.h"

#include "app/evaluation/EvaluationTestSupport.h"

#include <gtest/gtest.h>

using namespace EvaluationTestSupport;

namespace {

// Builds a keyword that carries only its dialogue text.
DialogueKeyword line(const char* dialogue)
{
    DialogueKeyword k;
    k.dialogue = u(dialogue);
    return k;
}

// Each caption lasts 24 units, so caption("…", 150) spans 150 to 174.
Caption caption(const char* text, int64_t start)
{
    Caption c;
    c.text = u(text);
    c.startTime = start;
    c.endTime = start + 24;
    return c;
}

}

TEST(EvaluationTextTest, NormKeyAndCleanTab)
{
    // Case is folded, punctuation and dashes become word breaks and runs of spaces collapse; a
    // string of only punctuation gives an empty QString.
    EXPECT_EQ(EvaluationText::normKey(u("Don't GO—now!")), u("don t go now"));
    EXPECT_EQ(EvaluationText::normKey(u("Hallo, Welt!  2x")), u("hallo welt 2x"));
    EXPECT_EQ(EvaluationText::normKey(u("?! --")), QString());
    // Only tabs and newlines turn into spaces; the carriage return is kept.
    EXPECT_EQ(EvaluationText::cleanTab(u("a\tb\rc\nd")), u("a b\rc d"));
}

TEST(EvaluationTextTest, TitleMatchesKeyword)
{
    struct Case {
        const char* title;
        const char* line;
        bool expected;
    };
    // The cases pin that an empty title or an empty line gives no match, that the one-word title
    // "Ok." matches even an unrelated line, and that the same two words in swapped order do not
    // match.
    const Case cases[] = {
        { "", "anything", false },
        { "go home", "We go home now.", true },
        { "Where were you yesterday", "where have you been yesterday evening", true },
        { "Hello, Maria", "Maria, hello there", false },
        { "Ok.", "Something entirely different", true },
        { "yesterday", "I saw him yesterday morning", true },
        { "Wait -- what?", "", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(EvaluationText::titleMatchesKeyword(u(c.title), u(c.line)), c.expected) << c.title << " / " << c.line;
}

TEST(EvaluationTextTest, NormalizedTitleText)
{
    // A leading number and upper-case name are removed with the spaces around them before
    // lower-casing; without such a prefix the text is only lower-cased and its spaces stay.
    EXPECT_EQ(EvaluationText::normalizedTitleText(u("012 ANNA  Where is it? ")), u("where is it?"));
    EXPECT_EQ(EvaluationText::normalizedTitleText(u(" Where is it? ")), u(" where is it? "));
    // stripTitlePrefix removes the same prefix and the trailing space but keeps the original case.
    EXPECT_EQ(EvaluationText::stripTitlePrefix(u("012 ANNA See you tomorrow. ")), u("See you tomorrow."));
}

TEST(EvaluationTextTest, BestKeywordIdPrefersMoreSharedWordsThenTheEarlierLine)
{
    const QList<DialogueKeyword> lines = { line("unrelated words only"), line("where were they"),
                                           line("where were you yesterday"), line("Where were you yesterday") };
    EXPECT_EQ(EvaluationText::bestKeywordId(u("where were you yesterday"), lines), lines[2].id);
    // One passing line with score 0 is taken.
    const QList<DialogueKeyword> single = { line("ok then") };
    EXPECT_EQ(EvaluationText::bestKeywordId(u("ok"), single), single[0].id);
    EXPECT_EQ(EvaluationText::bestKeywordId(u("nothing alike here"), { line("completely other words") }), std::nullopt);
}

TEST(EvaluationTextTest, TranscriptTextNearAPosition)
{
    const QList<Caption> captions = { caption("Gestern war es kalt", 100), caption("Gestern war es kalt draussen", 173),
                                      caption("Yesterday!", 150), caption("kalt gestern", 120) };
    // One frame outside the window is ignored even with the best overlap.
    EXPECT_EQ(EvaluationText::bestCaptionNear(100, u("gestern kalt draussen"), 72, captions), u("Gestern war es kalt"));
    // The caption at 173 is 73 frames from 100, so a window of 73 admits it, and its three shared
    // words beat the two of the first caption.
    EXPECT_EQ(EvaluationText::bestCaptionNear(100, u("gestern kalt draussen"), 73, captions), u("Gestern war es kalt draussen"));
    // No caption shares a word with "a b c", so nothing is returned even inside the window.
    EXPECT_EQ(EvaluationText::bestCaptionNear(100, u("a b c"), 72, captions), std::nullopt);
    // "Yesterday!" at 150 is 10 frames from 140 and shares "yesterday"; from 300 every caption
    // starts more than 72 frames away.
    EXPECT_TRUE(EvaluationText::asrHasKeywordNear(140, u("I saw him yesterday"), 72, captions));
    EXPECT_FALSE(EvaluationText::asrHasKeywordNear(300, u("I saw him yesterday"), 72, captions));
    // Both words occur in the caption at 100, yet this pair is not counted as a keyword hit.
    EXPECT_FALSE(EvaluationText::asrHasKeywordNear(100, u("war es"), 72, captions));
}

TEST(EvaluationTextTest, NearestSearchesTakeTheFirstOnTies)
{
    EXPECT_EQ(EvaluationText::nearestPosition({ 100, 300, 200 }, 200), 200);
    // 100 and 300 are both 100 away from 200; the earlier list entry wins.
    EXPECT_EQ(EvaluationText::nearestPosition({ 100, 300 }, 200), 100);
    EXPECT_EQ(EvaluationText::nearestPosition({}, 200), std::nullopt);
    const QList<HumanTitle> titles = { title(u("a"), 100), title(u("b"), 190), title(u("c"), 210) };
    // firstTitleNear takes the first title in list order inside the window, not the nearest: "a"
    // at 100 is 100 away and precedes "b"; from 331, "c" at 210 is 121 away, one past the window.
    EXPECT_EQ(EvaluationText::firstTitleNear(titles, 200, 120)->text, u("a"));
    EXPECT_EQ(EvaluationText::nearestTitle(titles, 200)->text, u("b"));
    EXPECT_FALSE(EvaluationText::firstTitleNear(titles, 331, 120).has_value());
}
