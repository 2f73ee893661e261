/*
 * Tests the EditorTitles parser: title-name grammar, Action Cut markers, frame-rate detection from
 * frameDuration, and title positions read from an FCPXML project. Projects are built with
 * titlesProject from the support header. The tests check which titles are collected, their frames,
 * lanes and order, and which documents are rejected.
 */
#include "evaluation/EditorTitles.h"

#include "app/evaluation/EvaluationTestSupport.h"

#include <gtest/gtest.h>

using namespace EvaluationTestSupport;

// Each case gives a title name and the index, speaker and text it should split into. Where a field
// is missing, the whole name stays as the text.
TEST(EditorTitlesTest, TitleNameGrammar)
{
    struct Case {
        const char* name;
        std::optional<int64_t> index;
        std::optional<QString> character;
        const char* text;
    };
    // The cases show a number is taken only when it has three digits and a speaker, and the
    // speaker only when it is in capitals and followed by text. "JÖRG" passes but "JOSÉ" and a
    // hyphenated name do not. An index too large to fit is dropped, while the speaker and text are
    // still split off. Trailing spaces in the text are kept.
    const Case cases[] = {
        { "012 ANNA  I told you so. ", 12, u("ANNA"), "I told you so. " },
        { "12 Anna hello", std::nullopt, std::nullopt, "12 Anna hello" },
        { "007 MARY-ANN Hi", std::nullopt, std::nullopt, "007 MARY-ANN Hi" },
        { "001 ANNA", std::nullopt, std::nullopt, "001 ANNA" },
        { "ANNA hello", std::nullopt, std::nullopt, "ANNA hello" },
        { "003 JÖRG Moin", 3, u("JÖRG"), "Moin" },
        { "003 JOSÉ Hola", std::nullopt, std::nullopt, "003 JOSÉ Hola" },
        { "99999999999999999999 ANNA Hallo", std::nullopt, u("ANNA"), "Hallo" },
        { "Action Cut", std::nullopt, std::nullopt, "Action Cut" },
    };
    for (const Case& c : cases) {
        const EditorTitles::ParsedName parsed = EditorTitles::parseDialogueTitle(u(c.name));
        EXPECT_EQ(parsed.index, c.index) << c.name;
        EXPECT_EQ(parsed.character, c.character) << c.name;
        EXPECT_EQ(parsed.text, u(c.text)) << c.name;
    }
    // The marker ignores case, accepts a hyphen and a trailing "!", but must match the whole name,
    // so "Action Cuts" is rejected.
    for (const char* marker : { "Action Cut", "ACTION CUT", "action-cut", "action cut!" })
        EXPECT_TRUE(EditorTitles::isActionCutName(u(marker))) << marker;
    EXPECT_FALSE(EditorTitles::isActionCutName(u("Action Cuts")));
}

TEST(EditorTitlesTest, FrameRateDetection)
{
    // The rate is the inverse of frameDuration. 100/2400 s gives 24, and 1001/24000 s gives
    // 23.976….
    EXPECT_DOUBLE_EQ(EditorTitles::detectFrameRate(u("<format frameDuration=\"100/2400s\"/>")), 24.0);
    EXPECT_DOUBLE_EQ(EditorTitles::detectFrameRate(u("<format frameDuration=\"1001/24000s\"/>")), 24000.0 / 1001.0);
    // Only the first frameDuration counts, and a missing or zero duration falls back to 24.
    EXPECT_DOUBLE_EQ(EditorTitles::detectFrameRate(u("<a frameDuration=\"1/25s\"/><b frameDuration=\"1/30s\"/>")), 25.0);
    EXPECT_DOUBLE_EQ(EditorTitles::detectFrameRate(u("<format/>")), 24.0);
    EXPECT_DOUBLE_EQ(EditorTitles::detectFrameRate(u("<format frameDuration=\"0/25s\"/>")), 24.0);
}

TEST(EditorTitlesTest, PositionsComeFromClipOffsetClipStartAndTitleOffset)
{
    // tcStart 3600 s at 25 fps, a clip at 3610 s with start 100 s, a title at 105 s: 10 s + 5 s.
    const QString xml = titlesProject(u("1/25s"), u("3600s"),
        u("<sync-clip name=\"T1\" offset=\"3610s\" start=\"100s\" duration=\"20s\">"
          "<title lane=\"1\" offset=\"105s\" duration=\"2s\" name=\"012 ANNA Hallo\"/>"
          "<title lane=\"0\" offset=\"106s\" name=\"013 ANNA lane zero\"/>"
          "<title offset=\"106s\" name=\"014 ANNA no lane\"/>"
          "<title lane=\"-1\" offset=\"104s\" name=\"015 BEN below\"/>"
          "<spine lane=\"2\" offset=\"110s\"><title offset=\"1s\" name=\"A\"/><gap offset=\"2s\"/>"
          "<title offset=\"3s\" name=\"B\"/><title offset=\"4s\" name=\"Action Cut\"/></spine>"
          "</sync-clip><asset-clip name=\"plain\" offset=\"3700s\"><title lane=\"1\" offset=\"1s\" name=\"X\"/></asset-clip>"));
    const QList<HumanTitle> titles = EditorTitles::parseHumanTitles(xml, 25.0);
    // Five titles are expected, so the lane-0 title, the title without a lane and the title in the
    // plain asset-clip are all left out. The title on lane -1 is kept.
    ASSERT_EQ(titles.size(), 5);
    // Titles come sorted by frame. "below" is at 104 s − 100 s + 10 s = 14 s = 350 frames, ahead
    // of "Hallo" at 375.
    EXPECT_EQ(titles[0].text, u("below"));
    EXPECT_EQ(titles[0].lane, -1);
    EXPECT_EQ(titles[1].text, u("Hallo"));
    // (3610 − 3600) s + (105 − 100) s = 15 s, and 15 × 25 = 375.
    EXPECT_EQ(titles[1].offsetFrames, 375);
    EXPECT_EQ(titles[1].durationFrames, 50);
    EXPECT_EQ(titles[1].index, 12);
    EXPECT_EQ(titles[1].clipName, u("T1"));
    // Storyline titles: lane of the storyline, positions relative to its offset (10 s in).
    EXPECT_EQ(titles[2].offsetFrames, 250 + 250 + 25);
    EXPECT_EQ(titles[3].offsetFrames, 250 + 250 + 75);
    EXPECT_EQ(titles[4].offsetFrames, 250 + 250 + 100);
    EXPECT_EQ(titles[2].lane, 2);
    // A storyline's Action Cut title is still collected, but it is flagged.
    EXPECT_TRUE(titles[4].isActionCut);
}

TEST(EditorTitlesTest, FractionalRatesAreNotTruncated)
{
    // 100 s at 23.976 fps is frame 2398 (not 2300 at a truncated 23 fps).
    const QString xml = titlesProject(u("1001/24000s"), u("0s"),
        u("<sync-clip name=\"T\" offset=\"0s\" start=\"0s\"><title lane=\"1\" offset=\"100s\" name=\"A\"/>"
          "<title lane=\"1\" offset=\"100s\" name=\"B\"/></sync-clip>"));
    // The rate comes from the document itself, 24000/1001, so 100 s gives 2397.6, rounded to 2398.
    const QList<HumanTitle> titles = EditorTitles::parseHumanTitles(xml, EditorTitles::detectFrameRate(xml));
    ASSERT_EQ(titles.size(), 2);
    EXPECT_EQ(titles[0].offsetFrames, 2398);
    // Same frame: collection order kept.
    EXPECT_EQ(titles[0].text, u("A"));
    EXPECT_EQ(titles[1].text, u("B"));
}

// A document without a project gives no titles. Broken XML and a DTD that declares an entity both
// throw std::runtime_error.
TEST(EditorTitlesTest, DocumentsWithoutProjectOrThatDoNotParse)
{
    EXPECT_TRUE(EditorTitles::parseHumanTitles(u("<fcpxml version=\"1.10\"><resources/></fcpxml>"), 25.0).isEmpty());
    EXPECT_THROW(EditorTitles::parseHumanTitles(u("<fcpxml><broken"), 25.0), std::runtime_error);
    EXPECT_THROW(EditorTitles::parseHumanTitles(u("<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"b\">]><fcpxml/>"), 25.0),
                 std::runtime_error);
}
