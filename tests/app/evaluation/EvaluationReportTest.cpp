/*
 * Tests the end-to-end evaluation report: the text blocks written to the log, and the
 * EndToEndResult that EvaluationReport::run returns. Each test fills EvaluationReport::Inputs with
 * editor titles, script keywords and match results. The report helper runs the evaluation into a
 * log in a temporary folder and reads its lines back, and section cuts a block out by its heading.
 * One golden scene checks most blocks word for word, and the other tests check recall limits,
 * strict edges and empty or large inputs.
 */
#include "evaluation/EvaluationReport.h"

#include "app/evaluation/EvaluationTestSupport.h"
#include "evaluation/EvaluationLog.h"

#include <gtest/gtest.h>

using namespace EvaluationTestSupport;

namespace {

DialogueKeyword line(const char* character, const char* dialogue)
{
    DialogueKeyword k;
    k.character = u(character);
    k.dialogue = u(dialogue);
    return k;
}

// The same score is both the result's best similarity and each instance's similarity, so the [95%]
// and [21%] samples come from it. Empty starts with noMatch model a keyword that was never found.
MatchResult placed(const DialogueKeyword& keyword, QList<int64_t> starts, MatchStatus status = MatchStatus::exactMatch,
                   double best = 0.95)
{
    MatchResult result;
    result.keywordId = keyword.id;
    result.matchStatus = status;
    result.bestSimilarity = best;
    for (const int64_t start : starts) {
        CaptionMatch m;
        m.caption.text = keyword.dialogue;
        m.caption.startTime = start;
        m.similarity = best;
        result.matches.append(m);
    }
    return result;
}

struct ReportRun {
    EndToEndResult result;
    QStringList lines;
};

// The log has no time stamp, so its lines can be compared exactly. The lines are read before the
// temporary folder is removed at the end of this function.
ReportRun report(const EvaluationReport::Inputs& inputs)
{
    QTemporaryDir dir;
    const EvaluationLog log(dir.filePath(u("log.txt")), EvaluationLog::Stamp::none);
    ReportRun run;
    run.result = EvaluationReport::run(inputs, log);
    run.lines = readLines(log.path());
    return run;
}

// Returns up to count lines starting at the heading, or an empty list when the heading is absent,
// so a missing block fails the comparison instead of crashing.
QStringList section(const QStringList& lines, const QString& heading, int count)
{
    const qsizetype start = lines.indexOf(heading);
    return start < 0 ? QStringList() : lines.mid(start, count);
}

}

// Four keywords against four titles. "Where" is placed at 136 and 1000, next to titles at 100 and
// 1000; "brother" at 412, next to 400; "extra" at 3000, which has no title; and "failed" nowhere,
// with a best score of 0.21. The title "Das glaube ich dir nicht." has no keyword.
TEST(EvaluationReportTest, GoldenBlocksOfASmallScene)
{
    const DialogueKeyword where = line("ANNA", "Wo warst du gestern Abend?");
    const DialogueKeyword brother = line("BEN", "Ich war bei meinem Bruder.");
    const DialogueKeyword extra = line("BEN", "Ganz was anderes hier");
    const DialogueKeyword failed = line("ANNA", "Nie gefunden");
    EvaluationReport::Inputs in;
    in.titles = { title(u("001 ANNA Wo warst du gestern Abend?"), 100), title(u("Wo warst du gestern Abend?"), 1000),
                  title(u("Ich war bei meinem Bruder."), 400), title(u("Das glaube ich dir nicht."), 700) };
    in.titleFps = 25.0;
    in.lines = { where, brother, extra, failed };
    in.results = { placed(where, { 136, 1000 }), placed(brother, { 412 }), placed(extra, { 3000 }),
                   placed(failed, {}, MatchStatus::noMatch, 0.21) };
    in.details = { u("Human dialogue titles: 4") };
    const ReportRun run = report(in);

    EXPECT_EQ(run.lines.mid(0, 11), (QStringList {
        u("  Matched 3/4 keywords (4 total instances)"), QString(), u("Sample SUCCESSFUL matches:"),
        u("  [95%] (2x) Wo warst du gestern Abend?..."), u("  [95%] (1x) Ich war bei meinem Bruder...."),
        u("  [95%] (1x) Ganz was anderes hier..."), QString(), u("Sample FAILED matches (best score shown):"),
        u("  [21%] Nie gefunden..."), QString(), u("=== COMPARISON ===") }));
    EXPECT_EQ(section(run.lines, u("=== PER-CLIP RECALL (per-take editor workload) ==="), 5), (QStringList {
        u("=== PER-CLIP RECALL (per-take editor workload) ==="), u("Clips with editor titles: 0"),
        u("Per-clip recall (micro ΣTP/Σtitles): 0.0%  (0/0)"), u("Per-clip recall (macro avg / median): 0.0% / 0.0%"),
        u("Clip quality: 0 clips at 100%, 0 clips ≥80%, 0 clips <50%") }));
    // The "001 ANNA" title and the plain one at 1000 count as one line, so there are 3 unique
    // lines. The match rate is 3 matched keywords over 3 unique lines, and coverage is 4 instances
    // over 4 placements.
    EXPECT_EQ(section(run.lines, u("=== METRICS ==="), 13), (QStringList {
        u("=== METRICS ==="), u("Human timeline placements: 4"), u("Human unique dialogue lines: 3"),
        u("Script keywords for this day: 4"), QString(), u("App matched keywords: 3"), u("App total match instances: 4"),
        QString(), u("Match rate (keywords vs unique human): 100.0%"),
        u("Instance coverage (app instances vs human placements): 100.0%"), QString(),
        u("Missing from app (sample):"), u("  - Das glaube ich dir nicht.") }));
    EXPECT_EQ(section(run.lines, u("Sample FAILED matches (best score shown):"), 2).last(), u("  [21%] Nie gefunden..."));
    // The seconds divide title frames by 24 as well: 100/24 = 4.2 and 1000/24 = 41.7, even though
    // the titles were given at 25 fps.
    EXPECT_EQ(section(run.lines, u("=== TIME-SCALE DEBUG ==="), 7), (QStringList {
        u("=== TIME-SCALE DEBUG ==="), u("Audio fps used for Caption.startTime: 24.0"),
        u("Frame rate detected for HumanTitle.offsetFrames: 25.0"),
        u("  HumanTitle [100 frames = 4.2 sec]  text='001 ANNA Wo warst du gestern Abend?'"),
        u("  HumanTitle [1000 frames = 41.7 sec]  text='Wo warst du gestern Abend?'"),
        u("  HumanTitle [400 frames = 16.7 sec]  text='Ich war bei meinem Bruder.'"),
        u("  AppMatch  [136 frames = 5.7 sec]  match1 of KW='Wo warst du gestern Abend?'") }));
    // The position errors are 136−100 = 36, 1000−1000 = 0 and 412−400 = 12. Their mean is 16
    // frames, which is 0.67 s at 24 fps.
    EXPECT_EQ(section(run.lines, u("=== LOOSE METRICS (substring match across entire timeline) ==="), 8), (QStringList {
        u("=== LOOSE METRICS (substring match across entire timeline) ==="),
        u("Recall:                  66.7%  (2 / 3)"),
        u("Precision:               66.7%  (2 / 3)"),
        u("F1:                      66.7%"),
        u("Avg Position Error:      16.0 frames (0.67s @ 24fps)"),
        u("Max Position Error:      36 frames"),
        u("False Positives:         1"),
        u("Pickup Recall:           100.0%  (2 / 2 pickup instances)") }));
    // Three of the four instances land near a title, which gives 75 %. F1 = 2·0.667·0.75/1.417 =
    // 70.6 %.
    EXPECT_EQ(section(run.lines, u("=== STRICT METRICS (position-aware, ±5s tolerance per match instance) ==="), 7), (QStringList {
        u("=== STRICT METRICS (position-aware, ±5s tolerance per match instance) ==="),
        u("Strict Recall:           66.7%  (2 / 3)"),
        u("Strict Precision:        75.0%  (3 TP / 4 instances)"),
        u("Strict F1:               70.6%"),
        u("Strict Wrong-Placement:  1  (app instances NOT near any human title)"),
        u("Strict Avg Pos Error:    16.0 frames (0.67s)"),
        u("Strict Max Pos Error:    36 frames") }));
    // The closing banner is 44 equals signs, and the count line is indented by 15 spaces.
    EXPECT_EQ(run.lines.mid(run.lines.size() - 4), (QStringList {
        QString(44, QLatin1Char('=')), u("END-TO-END RESULT: 100.0% keywords matched"),
        QString(15, QLatin1Char(' ')) + u("4 instances found"), QString(44, QLatin1Char('=')) }));

    const EndToEndResult& r = run.result;
    EXPECT_EQ(r.humanTitleCount, 4);
    // This counts instances (4), not matched keywords (3).
    EXPECT_EQ(r.appMatchedCount, 4);
    EXPECT_EQ(r.extraMatches, QStringList { u("BEN: Ganz was anderes hier...") });
    EXPECT_EQ(r.missingTitles, QStringList { u("Das glaube ich dir nicht.") });
    EXPECT_EQ(r.strictTP, 3);
    EXPECT_EQ(r.strictFP, 1);
    EXPECT_EQ(r.bipTP, 3);
    EXPECT_EQ(r.bipFP, 1);
    EXPECT_EQ(r.details.first(), u("Human dialogue titles: 4"));
    EXPECT_EQ(r.details.at(1), u("App matched: 3/4 keywords"));
    // Bipartite FN is 0 although "Das glaube ich dir nicht." is never placed, because titles that
    // no keyword matches stay out of the bipartite count.
    EXPECT_TRUE(r.details.at(2).startsWith(u("BIP TP=3 FN=0 FP=1")));
    EXPECT_TRUE(r.details.at(3).startsWith(u("PERCLIP micro=0.0%")));
    EXPECT_EQ(r.details.mid(4, 3), (QStringList { QString(), u("=== RESULT ==="), u("Unique human lines: 3") }));
    EXPECT_EQ(r.details.last(), u("STRICT Wrong-Placement: 1"));
}

TEST(EvaluationReportTest, LooseRecallCountsEditorLinesAndNeverExceedsAll)
{
    // Two application lines that both match the only editor line: one line found, not two.
    const DialogueKeyword a = line("ANNA", "gestern abend");
    const DialogueKeyword b = line("ANNA", "wo warst du gestern abend");
    EvaluationReport::Inputs in;
    in.titles = { title(u("Wo warst du gestern Abend"), 100) };
    in.lines = { a, b };
    in.results = { placed(a, { 100 }), placed(b, { 100 }) };
    const EndToEndResult r = report(in).result;
    EXPECT_DOUBLE_EQ(r.recall, 1.0);
    EXPECT_DOUBLE_EQ(r.precision, 1.0);
    // The match rate is 2 matched keywords over 1 unique editor line, so it can exceed 100 % while
    // recall stays capped at 1.
    EXPECT_DOUBLE_EQ(r.matchRate, 200.0);
}

TEST(EvaluationReportTest, RecallCountsOnlyEditorLinesSomethingMatched)
{
    // "Ja." has no word of four characters, so every line passes the word test against it; the
    // editor line is still one nobody placed: three of four lines found, not four.
    const DialogueKeyword where = line("ANNA", "Wo warst du gestern Abend?");
    const DialogueKeyword brother = line("BEN", "Ich war bei meinem Bruder.");
    const DialogueKeyword doubt = line("ANNA", "Das glaube ich dir nicht.");
    EvaluationReport::Inputs in;
    in.titles = { title(u("001 ANNA Wo warst du gestern Abend?"), 100), title(u("002 BEN Ja."), 250),
                  title(u("003 BEN Ich war bei meinem Bruder."), 400),
                  title(u("004 ANNA Das glaube ich dir nicht."), 700) };
    in.lines = { where, brother, doubt };
    in.results = { placed(where, { 100 }), placed(brother, { 400 }), placed(doubt, { 700 }) };
    const ReportRun run = report(in);
    EXPECT_DOUBLE_EQ(run.result.recall, 0.75);
    EXPECT_TRUE(run.lines.contains(u("Recall:                  75.0%  (3 / 4)")));
    EXPECT_DOUBLE_EQ(run.result.strictRecall, 0.75);
    EXPECT_TRUE(run.lines.contains(u("Strict Recall:           75.0%  (3 / 4)")));

    // Two application lines placed near the one editor line: strict recall stays at 100 %.
    const DialogueKeyword a = line("ANNA", "gestern abend");
    const DialogueKeyword b = line("ANNA", "wo warst du gestern abend");
    EvaluationReport::Inputs twice;
    twice.titles = { title(u("Wo warst du gestern Abend"), 100) };
    twice.lines = { a, b };
    twice.results = { placed(a, { 100 }), placed(b, { 110 }) };
    const EndToEndResult r = report(twice).result;
    EXPECT_DOUBLE_EQ(r.strictRecall, 1.0);
    EXPECT_DOUBLE_EQ(r.recall, 1.0);
}

// Only the placement at 1120, 120 frames off, counts as strict. The one at 1621 is a wrong
// placement, but its 621-frame error still sets the maximum.
TEST(EvaluationReportTest, EmptyAndStrictEdges)
{
    const DialogueKeyword a = line("ANNA", "Wo warst du gestern Abend");
    EvaluationReport::Inputs in;
    in.titles = { title(a.dialogue, 1000) };
    in.lines = { a };
    in.results = { placed(a, { 1120, 1121 + 500 }) };
    const EndToEndResult r = report(in).result;
    EXPECT_EQ(r.strictTP, 1);
    EXPECT_EQ(r.strictFP, 1);
    EXPECT_DOUBLE_EQ(r.maxPositionErrorFrames, 621);

    // There are no keywords or results: precision is 0, pickup recall is 1, no success sample
    // appears, and strict precision prints 0/0 as 0.0%.
    EvaluationReport::Inputs none;
    none.titles = { title(u("Hallo du"), 10) };
    const ReportRun empty = report(none);
    EXPECT_DOUBLE_EQ(empty.result.precision, 0);
    EXPECT_DOUBLE_EQ(empty.result.pickupRecall, 1);
    EXPECT_FALSE(empty.lines.contains(u("Sample SUCCESSFUL matches:")));
    EXPECT_TRUE(empty.lines.contains(u("Strict Precision:        0.0%  (0 TP / 0 instances)")));

    // More than 20 missing titles: no sample, the list keeps up to 50; long texts are cut at 60.
    EvaluationReport::Inputs many;
    // Titles 0–24 use the letters a to y, 61 of each, spaced 500 frames apart.
    for (int i = 0; i < 25; ++i)
        many.titles.append(title(QString(61, QLatin1Char('a' + i % 26)), i * 500));
    const ReportRun missing = report(many);
    EXPECT_FALSE(missing.lines.contains(u("Missing from app (sample):")));
    EXPECT_EQ(missing.result.missingTitles.size(), 25);
    EXPECT_EQ(missing.result.missingTitles.first(), QString(60, QLatin1Char('a')) + u("..."));
}
