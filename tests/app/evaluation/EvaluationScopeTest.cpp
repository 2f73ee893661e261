/*
 * Tests the EvaluationScope helpers that prepare an evaluation run: scene numbers from folder
 * names, which keywords are in scope, ASR bias phrases, keywords derived from titles, conversions
 * between time bases, and inputs built from aligner and verification results. Each test calls the
 * static functions directly on small keywords, titles and matches built by the local helpers.
 */
#include "evaluation/EvaluationScope.h"

#include "app/evaluation/EvaluationTestSupport.h"
#include "fcpxml/FCPXMLDocument.h"

#include <gtest/gtest.h>

using namespace EvaluationTestSupport;

namespace {

DialogueKeyword line(qint64 number, const char* character, const char* dialogue, std::optional<QString> scene = std::nullopt)
{
    DialogueKeyword k;
    k.number = number;
    k.character = u(character);
    k.dialogue = u(dialogue);
    k.sceneNumber = std::move(scene);
    return k;
}

// The caption text includes the score, so each match stays distinct.
CaptionMatch match(double similarity)
{
    CaptionMatch m;
    m.similarity = similarity;
    m.caption.text = QStringLiteral("caption %1").arg(similarity);
    return m;
}

}

TEST(EvaluationScopeTest, SceneNumbersFromFolderName)
{
    using Set = QSet<QString>;
    // Every digit run is a scene. A range is expanded with both ends included, even when written
    // backwards ("9-7"), and leading zeros are dropped ("015" → "15").
    EXPECT_EQ(EvaluationScope::sceneNumbersFromFolderName(u("Day 3 Scenes 7-9")), (Set { u("3"), u("7"), u("8"), u("9") }));
    EXPECT_EQ(EvaluationScope::sceneNumbersFromFolderName(u("Scene 015")), Set { u("15") });
    EXPECT_EQ(EvaluationScope::sceneNumbersFromFolderName(u("4-5-6")), (Set { u("4"), u("5"), u("6") }));
    EXPECT_EQ(EvaluationScope::sceneNumbersFromFolderName(u("9-7")), (Set { u("7"), u("8"), u("9") }));
    EXPECT_TRUE(EvaluationScope::sceneNumbersFromFolderName(u("no digits")).isEmpty());
    // No scene is mapped to another, and huge ranges are not expanded.
    EXPECT_EQ(EvaluationScope::sceneNumbersFromFolderName(u("Scene 21")), Set { u("21") });
    // The endpoints of a huge range are kept without filling it in, and a number too long to fit
    // is dropped.
    EXPECT_EQ(EvaluationScope::sceneNumbersFromFolderName(u("1-4000000000")), (Set { u("1"), u("4000000000") }));
    EXPECT_TRUE(EvaluationScope::sceneNumbersFromFolderName(u("99999999999999999999")).isEmpty());
}

TEST(EvaluationScopeTest, LinesInScopeAndBiasPhrases)
{
    const QSet<QString> characters = { u("ANNA") };
    // Speaker names are compared without case. A keyword with no scene number is never in scope,
    // even for a listed speaker.
    EXPECT_TRUE(EvaluationScope::keywordOfCharacters(line(1, "Anna", "x"), characters));
    EXPECT_FALSE(EvaluationScope::keywordInScope(line(1, "ANNA", "x"), characters, { u("15") }));
    EXPECT_TRUE(EvaluationScope::keywordInScope(line(1, "ANNA", "x", u("15")), characters, { u("15") }));
    EXPECT_FALSE(EvaluationScope::keywordInScope(line(1, "BEN", "x", u("15")), characters, { u("15") }));

    QList<HumanTitle> titles = { title(u("Hi"), 0), title(u(" hi "), 1), title(u("x"), 2), title(u("Hello"), 3), title(u("Action Cut"), 4) };
    titles[4].isActionCut = true;
    // Phrases are trimmed and repeats are dropped without regard to case, so " hi " vanishes after
    // "Hi". The one-letter "x" and the Action Cut title are left out, and passing false gives no
    // phrases at all.
    EXPECT_EQ(EvaluationScope::asrBiasPhrases(titles, true), (QStringList { u("Hi"), u("Hello") }));
    EXPECT_TRUE(EvaluationScope::asrBiasPhrases(titles, false).isEmpty());
}

TEST(EvaluationScopeTest, KeywordsFromTitlesAreDistinctPerSpeakerAndNormalisedText)
{
    QList<HumanTitle> titles = { title(u("Where is it?"), 0), title(u("WHERE is it"), 5), title(u("Where is it?"), 9), title(u("k"), 12) };
    titles[0].character = u("ANNA");
    titles[1].character = u("ANNA");
    titles[2].character = u("BEN");
    // The first two titles differ only in case and a question mark, so they merge for ANNA. The
    // same text for BEN stays separate, "k" yields nothing, and the keywords are numbered from 1
    // in title order.
    const QList<DialogueKeyword> lines = EvaluationScope::keywordsFromTitles(titles);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].number, 1);
    EXPECT_EQ(lines[1].number, 2);
    EXPECT_EQ(lines[1].character, u("BEN"));
}

TEST(EvaluationScopeTest, TimeBases)
{
    TranscriptionSegment segment;
    segment.startTime = 1.999;
    segment.endTime = 2.5;
    // 1.999 s × 24 = 47.98, and the expected 47 shows the start is truncated; 2.5 s × 24 = 60.
    const Caption caption = EvaluationScope::captionFromSegment(segment, 24);
    EXPECT_EQ(caption.startTime, 47);
    EXPECT_EQ(caption.endTime, 60);

    // Titles move onto the captions' 24 fps timeline from their own rate.
    const QList<HumanTitle> moved = EvaluationScope::titlesOnCaptionTimeline({ title(u("a"), 15000) }, 25.0);
    EXPECT_EQ(moved[0].offsetFrames, 14400);   // 600 s
    // 17982 × 1001/30000 = 600.0 s, and 600 × 24 = 14400.
    EXPECT_EQ(EvaluationScope::toCaptionFrames(17982, 30000.0 / 1001.0), 14400);   // 600 s at 29.97
    // 14386 × 1001/24000 = 600.02 s, which gives 14400.4 frames and an expected 14400.
    EXPECT_EQ(EvaluationScope::toCaptionFrames(14386, 24000.0 / 1001.0), 14400);   // 600 s at 23.976

    MatchResult result;
    CaptionMatch m = match(0.9);
    m.caption.startTime = 100;
    m.caption.endTime = 130;
    result.matches = { m };
    // The expectations show shiftMatchResult moves 100 back to 60, while shiftCaption with the
    // same 40 moves it forward again, so the two functions shift in opposite directions.
    const MatchResult back = EvaluationScope::shiftMatchResult(result, 40);
    EXPECT_EQ(back.matches[0].caption.startTime, 60);
    EXPECT_EQ(EvaluationScope::shiftCaption(back.matches[0].caption, 40), m.caption);

    const FCPXMLDocument document = FCPXMLDocument::fromXmlString(titlesProject(u("1/25s"), u("3600s"), QString()));
    // tcStart is 3600 s, and 3600 × 24 = 86400 frames, so it is measured at the caption rate, not
    // the project's 25 fps.
    EXPECT_EQ(EvaluationScope::sequenceStartFrames(document, 24.0), 86400);
}

TEST(EvaluationScopeTest, AlignerOutput)
{
    const QList<DialogueKeyword> lines = { line(3, "ANNA", "Hallo") };
    CTCForcedAligner::KeywordAlignment entry;
    entry.keyword_number = 3;
    entry.keyword_text = u("Hallo");
    entry.start_time = 1.5;
    entry.end_time = 2.02;
    entry.confidence = 0.4;
    // A confidence of 0.4 is expected to become similarity 0.85 with status closeMatch, and 1.3 is
    // capped at 1.0. The start is 1.5 s × 24 = 36. A negative start or an unknown keyword number
    // gives no result.
    const auto low = EvaluationScope::alignmentToMatchResult(entry, lines, 24);
    ASSERT_TRUE(low.has_value());
    EXPECT_DOUBLE_EQ(low->bestSimilarity, 0.85);
    EXPECT_EQ(low->keywordId, lines[0].id);
    EXPECT_EQ(low->matches[0].caption.startTime, 36);
    EXPECT_EQ(low->matchStatus, MatchStatus::closeMatch);
    entry.confidence = 1.3;
    EXPECT_DOUBLE_EQ(EvaluationScope::alignmentToMatchResult(entry, lines, 24)->bestSimilarity, 1.0);
    entry.start_time = -1;
    EXPECT_FALSE(EvaluationScope::alignmentToMatchResult(entry, lines, 24).has_value());
    entry.start_time = 1;
    entry.keyword_number = 4;
    EXPECT_FALSE(EvaluationScope::alignmentToMatchResult(entry, lines, 24).has_value());
}

TEST(EvaluationScopeTest, VerificationInputs)
{
    const QList<DialogueKeyword> lines = { line(12, "ANNA", "I told you so."), line(12, "BEN", "Same number"),
                                           line(11, "BEN", "Before"), line(14, "ANNA", "After") };
    // Two lines share number 12; the neighbours found are still 11 and 14.
    const QList<DialogueKeyword> byNumber = EvaluationScope::linesByNumber(lines);
    MatchResult result;
    result.keywordId = lines[0].id;
    result.matches = { match(0.95), match(0.79) };
    // The scores 0.95 and 0.79 give an input with both caption texts. {0.8, 0.95} and an empty
    // list give none, so an input needs at least one score below the threshold, and 0.8 itself is
    // not below it.
    const auto input = EvaluationScope::verificationInput(result, lines, byNumber, 0.8);
    ASSERT_TRUE(input.has_value());
    EXPECT_EQ(input->keywordNumber, 12);
    EXPECT_EQ(input->captionTexts.size(), 2);
    EXPECT_EQ(input->prevKeyword, u("KW#11 BEN: \"Before\""));
    EXPECT_EQ(input->nextKeyword, u("KW#14 ANNA: \"After\""));
    result.matches = { match(0.8), match(0.95) };
    EXPECT_FALSE(EvaluationScope::verificationInput(result, lines, byNumber, 0.8).has_value());
    result.matches.clear();
    EXPECT_FALSE(EvaluationScope::verificationInput(result, lines, byNumber, 0.8).has_value());
    result.keywordId = lines[2].id;
    result.matches = { match(0.1) };
    // Number 11 is the lowest, so it has no previous keyword.
    EXPECT_FALSE(EvaluationScope::verificationInput(result, lines, byNumber, 0.8)->prevKeyword.has_value());
    // The key is the UUID in upper case without braces, a hyphen, then the text.
    EXPECT_EQ(EvaluationScope::verificationKey(QUuid(u("{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}")), u("Hi there")),
              u("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0-Hi there"));
}
