/*
 * Checks ScriptAnalyzer::analyze, which sorts scripted lines into found and missing by similarity
 * to transcription segments and reports long unscripted segments as improvisations. It also checks
 * formatTime. Two helpers build keywords and segments. The found/missing split depends on
 * missingThreshold, the improvisation list on improvisationThreshold, a minimum segment length and
 * a cap of twenty results ordered by start time.
 */
#include "script/ScriptAnalyzer.h"
#include "matching/TextSimilarity.h"

#include <gtest/gtest.h>

namespace {

// The literals hold umlauts and ß, so they are read as UTF-8.
QString u(const char* text) { return QString::fromUtf8(text); }

DialogueKeyword line(const char* character, const char* dialogue)
{
    DialogueKeyword keyword;
    keyword.character = u(character);
    keyword.dialogue = u(dialogue);
    return keyword;
}

// A negative end (the default) gives a one-second segment starting at `start`.
TranscriptionSegment segment(const char* text, double start, double end = -1)
{
    TranscriptionSegment s;
    s.text = u(text);
    s.startTime = start;
    s.endTime = end < 0 ? start + 1 : end;
    return s;
}

}

TEST(ScriptAnalyzerTest, EmptyInputs)
{
    const ScriptAnalyzer& analyzer = ScriptAnalyzer::shared();
    // With no keywords, even an unrelated segment yields no improvisation; every list stays empty.
    auto result = analyzer.analyze({}, { segment("Ein ganz anderer Satz hier.", 0) });
    EXPECT_TRUE(result.foundKeywords.isEmpty());
    EXPECT_TRUE(result.missingKeywords.isEmpty());
    EXPECT_TRUE(result.improvisations.isEmpty());

    // With no segments, each keyword is missing in input order, with score 0 and no best match.
    result = analyzer.analyze({ line("ANNA", "Hallo"), line("BEN", "Tschüss") }, {});
    ASSERT_EQ(result.missingKeywords.size(), 2);
    EXPECT_FALSE(result.missingKeywords[0].bestMatch);
    EXPECT_EQ(result.missingKeywords[0].score, 0.0);
    EXPECT_EQ(result.missingKeywords[1].keyword.dialogue, u("Tschüss"));
    EXPECT_TRUE(result.foundKeywords.isEmpty());
    EXPECT_TRUE(result.improvisations.isEmpty());
}

TEST(ScriptAnalyzerTest, FoundMissingAndImprovised)
{
    const QList<DialogueKeyword> keywords = { line("ANNA", "Wo warst du gestern Abend?"),
                                              line("BEN", "Ich war im Kino mit Paul."),
                                              line("ANNA", "Das glaube ich dir nicht.") };
    const QList<TranscriptionSegment> segments = { segment("wo warst du gestern abend", 1.0),
                                                   segment("Ich war mit Paul im Kino", 3.0),
                                                   segment("Kaffee?", 5.0),                       // 7 characters
                                                   segment("Regnet es draußen noch immer so stark", 7.0, 9.5) };
    const ScriptAnalyzer::AnalysisResult result = ScriptAnalyzer::shared().analyze(keywords, segments);

    const TextSimilarity& ts = TextSimilarity::shared();
    ASSERT_EQ(result.foundKeywords.size() + result.missingKeywords.size(), 3);
    ASSERT_GE(result.foundKeywords.size(), 2);
    EXPECT_EQ(result.foundKeywords[0].keyword.dialogue, keywords[0].dialogue);
    // The match is made case-insensitively, so the lower-cased segment scores exactly 1.0.
    EXPECT_EQ(result.foundKeywords[0].bestMatch, segments[0].text);
    EXPECT_EQ(result.foundKeywords[0].score, 1.0);
    EXPECT_EQ(result.foundKeywords[1].bestMatch, segments[1].text);
    // The reported score equals TextSimilarity on both texts lower-cased.
    EXPECT_DOUBLE_EQ(result.foundKeywords[1].score, ts.score(keywords[1].dialogue.toLower(), segments[1].text.toLower()));
    for (const auto& found : result.foundKeywords)
        EXPECT_GE(found.score, ScriptAnalyzer::missingThreshold);
    for (const auto& missing : result.missingKeywords) {
        EXPECT_LT(missing.score, ScriptAnalyzer::missingThreshold);
        EXPECT_TRUE(missing.bestMatch);
    }

    // The long unscripted segment is an improvisation; the 7-character one never is.
    ASSERT_EQ(result.improvisations.size(), 1);
    const ScriptAnalyzer::Improvisation& improvisation = result.improvisations[0];
    EXPECT_EQ(improvisation.text, segments[3].text);
    EXPECT_EQ(improvisation.startTime, 7.0);
    EXPECT_EQ(improvisation.endTime, 9.5);
    EXPECT_LT(improvisation.score, ScriptAnalyzer::improvisationThreshold);
    ASSERT_TRUE(improvisation.bestScriptMatch);
    // The best script match is a formatted line containing ": ", not the bare dialogue.
    EXPECT_TRUE(improvisation.bestScriptMatch->contains(u(": ")));
}

TEST(ScriptAnalyzerTest, SegmentLengthAndImprovisationLimit)
{
    const QList<DialogueKeyword> keywords = { line("ANNA", "Guten Morgen") };
    // 10 characters: never; 11: may be.
    auto result = ScriptAnalyzer::shared().analyze(keywords, { segment("Xyzw vbnmq", 0), segment("Xyzw vbnmqr", 1) });
    ASSERT_EQ(result.improvisations.size(), 1);
    EXPECT_EQ(result.improvisations[0].text, u("Xyzw vbnmqr"));

    // 25 improvisations: the 20 earliest, equal starts in transcription order.
    QList<TranscriptionSegment> segments;
    for (int i = 0; i < 25; ++i) {
        TranscriptionSegment s;
        s.text = QStringLiteral("Unbekannter Satz Nummer %1").arg(i);
        // Integer division: i = 23 and 24 both start at 0, and i = 0 starts at 12. The twenty
        // earliest are i = 24 down to 5, so the last start is (24 - 5) / 2 = 9.
        s.startTime = (24 - i) / 2;   // descending, pairs share a start
        segments.append(s);
    }
    result = ScriptAnalyzer::shared().analyze(keywords, segments);
    ASSERT_EQ(result.improvisations.size(), 20);
    // Equal starts keep transcription order, so segment 23 (earlier in the list) precedes 24.
    EXPECT_EQ(result.improvisations[0].text, u("Unbekannter Satz Nummer 23"));
    EXPECT_EQ(result.improvisations[1].text, u("Unbekannter Satz Nummer 24"));
    for (int i = 1; i < 20; ++i)
        EXPECT_LE(result.improvisations[i - 1].startTime, result.improvisations[i].startTime);
    EXPECT_EQ(result.improvisations.last().startTime, 9.0);
}

TEST(ScriptAnalyzerTest, FormatTime)
{
    // Fractions are cut off (59.9 → "0:59"). Hours appear only from 3600 seconds, and then minutes
    // take two digits.
    struct Case { double seconds; const char* text; } cases[] = {
        { 59.9, "0:59" }, { 125, "2:05" }, { 3725.5, "1:02:05" }, { 3599, "59:59" }, { 3600, "1:00:00" }, { 0, "0:00" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScriptAnalyzer::formatTime(c.seconds), u(c.text)) << c.seconds;
}
