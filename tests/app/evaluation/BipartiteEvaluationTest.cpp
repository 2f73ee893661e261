/*
 * Tests the 1:1 pairing of app placements with editor titles and how each result is sorted into
 * hits, misses and extras. A local helper builds a keyword spoken by ANNA, and another turns
 * (start, similarity) pairs into one exact match whose captions all carry the keyword's own text.
 * Each test passes titles, keywords, results and captions to BipartiteEvaluation::evaluate, then
 * checks the counters, the sample lists, or the text from detailsLine and reportLines. A
 * PerClipRecall case at the end reuses the same helpers to score hits per take.
 */
#include "evaluation/BipartiteEvaluation.h"
#include "evaluation/PerClipRecall.h"

#include "app/evaluation/EvaluationTestSupport.h"

#include <gtest/gtest.h>

using namespace EvaluationTestSupport;

namespace {

// Every keyword gets the same speaker, so only the dialogue tells two keywords apart.
DialogueKeyword line(const char* dialogue)
{
    DialogueKeyword k;
    k.character = u("ANNA");
    k.dialogue = u(dialogue);
    return k;
}

// Every instance becomes one CaptionMatch whose caption text is the keyword's dialogue. A nonempty
// clip gives each caption that take's name, which the per-clip test needs.
MatchResult placed(const DialogueKeyword& keyword, const QList<std::pair<int64_t, double>>& instances,
                   std::optional<QString> clip = std::nullopt)
{
    MatchResult result;
    result.keywordId = keyword.id;
    result.matchStatus = MatchStatus::exactMatch;
    for (const auto& [start, similarity] : instances) {
        CaptionMatch m;
        m.caption.text = keyword.dialogue;
        m.caption.startTime = start;
        m.caption.clipName = clip;
        m.similarity = similarity;
        result.matches.append(m);
    }
    return result;
}

}

// One title at frame 1000 is paired against a single placement, or two, at varying distances and
// scores.
TEST(BipartiteEvaluationTest, PairingWindowAndExtraClassification)
{
    const DialogueKeyword kw = line("Wo warst du gestern Abend");
    const QList<HumanTitle> titles = { title(kw.dialogue, 1000) };
    struct Case {
        QList<std::pair<int64_t, double>> instances;
        int tp, duplicate, otherTake, legit, error;
    };
    const Case cases[] = {
        { { { 1120, 0.9 } }, 1, 0, 0, 0, 0 },                    // exactly 120 frames: a hit
        { { { 1121, 0.9 } }, 0, 0, 1, 0, 0 },                    // 121: an extra in the same take
        { { { 1000, 0.9 }, { 1030, 0.9 } }, 1, 1, 0, 0, 0 },      // second instance 30 frames on: duplicate
        { { { 1600, 0.9 } }, 0, 0, 1, 0, 0 },
        { { { 1720, 0.9 } }, 0, 0, 1, 0, 0 },
        { { { 1721, 0.6 } }, 0, 0, 0, 1, 0 },                    // orphan, score 0.6 counts as legit
        { { { 1800, 0.5 } }, 0, 0, 0, 0, 1 },
    };
    // Each case is evaluated on its own, and the first start is streamed into every expectation so
    // a failure names its case.
    for (const Case& c : cases) {
        // The caption list is empty, so no caption can rescue a missed title.
        const auto out = BipartiteEvaluation::evaluate(titles, { kw }, { placed(kw, c.instances) }, {}, false);
        EXPECT_EQ(out.tp, c.tp) << c.instances.first().first;
        EXPECT_EQ(out.duplicate, c.duplicate) << c.instances.first().first;
        EXPECT_EQ(out.otherTake, c.otherTake) << c.instances.first().first;
        EXPECT_EQ(out.legit, c.legit) << c.instances.first().first;
        EXPECT_EQ(out.error, c.error) << c.instances.first().first;
        // Each extra is exactly one of duplicate, other take or orphan. Legit and error only split
        // the orphans, so they are not added again.
        EXPECT_EQ(out.fp, out.duplicate + out.otherTake + out.orphan);
        // There is one title and the keyword is always placed, so the title is a partial miss
        // whenever it is not hit.
        EXPECT_EQ(out.partialFN, 1 - c.tp);
    }
}

// Titles at 1000 and 1100 are both 50 frames from the placement at 1050. The expected error of 50
// and one partial miss show the tie goes to the earlier title.
TEST(BipartiteEvaluationTest, EqualDistancePairsWithTheEarlierPosition)
{
    const DialogueKeyword kw = line("Das glaube ich dir nicht");
    const auto out = BipartiteEvaluation::evaluate({ title(kw.dialogue, 1000), title(kw.dialogue, 1100) }, { kw },
                                                   { placed(kw, { { 1050, 0.9 } }) }, {}, false);
    EXPECT_EQ(out.tp, 1);
    EXPECT_EQ(out.positionErrors, QList<int64_t> { 50 });
    EXPECT_EQ(out.partialFN, 1);
    EXPECT_EQ(out.asrGap, 1);   // no captions at all: no sample
    EXPECT_TRUE(out.gapSamples.isEmpty());
}

// The titled keyword has titles at 100, 2000 and 5000, and its placement at 110 hits the first.
// The untitled keyword has no title, so its two placements count as two ghosts but one ghost line.
// The third keyword is never placed, which makes its two titles missed lines.
TEST(BipartiteEvaluationTest, GhostsMissedLinesAndMissClassification)
{
    const DialogueKeyword titled = line("Ich war bei meinem Bruder");
    const DialogueKeyword untitled = line("Frag ihn doch selbst");
    const DialogueKeyword never = line("Seid ihr endlich fertig");
    const QList<HumanTitle> titles = { title(titled.dialogue, 100), title(titled.dialogue, 2000), title(titled.dialogue, 5000),
                                       title(never.dialogue, 300), title(never.dialogue, 900), title(u("nothing alike whatsoever"), 50) };
    Caption near;
    near.text = u("war bei meinem Bruder");
    near.startTime = 2060;
    Caption inTake;
    inTake.text = u("meinem Bruder");
    inTake.startTime = 5600;
    const auto out = BipartiteEvaluation::evaluate(
        titles, { titled, untitled, never },
        { placed(titled, { { 110, 0.9 } }), placed(untitled, { { 50, 0.9 }, { 4000, 0.9 } }) }, { near, inTake }, true);
    // The title "nothing alike whatsoever" matches no keyword. With TP 1 and FN 4 only five of the
    // six titles are counted, so that title is in neither.
    EXPECT_EQ(out.tp, 1);
    EXPECT_EQ(out.ghost, 2);
    EXPECT_EQ(out.ghostLines.size(), 1);
    // The caption at 2060 is 60 frames from the missed title at 2000, which is within the ±3 s
    // matcher band (72 frames at 24 fps). The caption at 5600 is 600 frames from 5000, which falls
    // in the ±30 s in-take band.
    EXPECT_EQ(out.nearMatcher, 1);
    EXPECT_EQ(out.inTake, 1);
    EXPECT_EQ(out.missedFN, 2);
    // Two partial misses (2000 and 5000) plus two missed-keyword titles.
    EXPECT_EQ(out.fn(), 4);
    EXPECT_EQ(out.missedSamples, QStringList { u("2× 'Seid ihr endlich fertig'") });
    EXPECT_EQ(out.dumpRows, (QStringList { u("TP\tIch war bei meinem Bruder\tIch war bei meinem Bruder"),
                                           u("FN_matcher\tIch war bei meinem Bruder\twar bei meinem Bruder"),
                                           u("FN_intake\tIch war bei meinem Bruder\tmeinem Bruder") }));
    // R = 1/(1+4) = 20 %, P = 1/(1+2) = 33.3 %, and F1 = 2·0.2·0.333/0.533 = 25 %.
    EXPECT_EQ(BipartiteEvaluation::detailsLine(out), u("BIP TP=1 FN=4 FP=2 R=20.0% P=33.3% F1=25.0%"));
}

TEST(BipartiteEvaluationTest, ReportBlockText)
{
    const DialogueKeyword kw = line("Wo warst du gestern Abend");
    Caption far;
    far.text = u("ganz woanders");
    far.startTime = 2400;
    const auto out = BipartiteEvaluation::evaluate({ title(kw.dialogue, 1000), title(kw.dialogue, 1300) }, { kw },
                                                   { placed(kw, { { 1036, 0.9 }, { 3000, 0.4 } }) }, { far }, false);
    const QStringList expected = {
        u("=== BIPARTITE 1:1 EVAL (editor workload) ==="),
        u("Bip TP (hit):     1"),
        u("Bip FN (missed):  1   → editor must place manually"),
        u("  FN split:       partial-take=1 (KW gefunden, anderer Take verpasst)  missed-KW=0 (KW NIE gefunden)"),
        u("  FN-HOLBARKEIT (partial): Matcher(±3s)=0 (nah, holbar)  imTake-Alignment(±30s)=0 (im Take, falsch platziert → holbar)  ASR-Lücke=1 (nirgends → hart)"),
        u("  → HOLBAR gesamt: 0 von 1 partial-FN  (wenn alle geholt: +0 TP)"),
        u("  ASR-fehlt Stichproben (Verifikation: echte Lücke vs Fenster-Artefakt):"),
        u("    'Wo warst du gestern Ab' @54s → nächste Cap 45.8s entf: 'ganz woanders'"),
        u("Bip FP (extra):   1   → editor must delete"),
        u("  FP breakdown:   duplicate=0 (same spot 2×)  other-take=0 (untitled take)  orphan=1 (real error)"),
        u("  ORPHAN split:   ghost=0 (von 0 Müll-Keywords)  real=1"),
        u("  REAL split:     legit=0 (Score≥0.6 = korrekter Treffer in untiteltem Take, KEIN Fehler)  error=1 (Score<0.6 = echter Cross-KW-Fehler)"),
        u("  → ECHTE FEHLER der App gesamt: ghost-noise + real-error = 1 von 1 FP. Rest sind legit Mehrfach-Vorkommen."),
        u("  ORPHAN-Beispiele (echte Fehler? oder Eval-Artefakt?):"),
        u("    • REAL ov=3 KW 'Wo warst du gestern Aben' ← 'Wo warst du gestern Abend' @125s (echte Pos @54s)"),
        u("Bip Recall:       50.0%  (1/2 editor positions hit)"),
        u("Bip Precision:    50.0%"),
        u("Bip F1:           50.0%"),
        u("Bip AvgPosErr:    36.0 frames (1.50s)"),
        u("Editor net save:  0 (TP minus FP)"),
    };
    // The whole block is compared line by line, so any change in wording or spacing shows up here.
    EXPECT_EQ(BipartiteEvaluation::reportLines(out), expected);
}

// Take T1 has titles at 100 and 400, and T2 has one at 1000. The title at 2000 has no clip, so it
// adds no take. The placement at 220 is 120 frames from 100, a hit; 1010 hits 1000, and 1121 is
// spare.
TEST(PerClipRecallTest, HitsPerTakeAndTheSummaryFigures)
{
    const DialogueKeyword a = line("Wo warst du gestern Abend");
    const DialogueKeyword b = line("Ich war bei meinem Bruder");
    const QList<HumanTitle> titles = { title(a.dialogue, 100, u("T1")), title(a.dialogue, 400, u("T1")),
                                       title(b.dialogue, 1000, u("T2")), title(b.dialogue, 2000) };
    const auto out = PerClipRecall::evaluate(titles, { a, b },
                                             { placed(a, { { 220, 0.9 } }, u("T1")), placed(b, { { 1121, 0.9 }, { 1010, 0.9 } }, u("T2")) });
    EXPECT_EQ(out.clips, 2);
    EXPECT_EQ(out.hits, 2);
    EXPECT_EQ(out.entries, 3);
    // T1 scores 1/2 = 50 % and T2 scores 1/1 = 100 %. The macro figure is their mean, 75, and
    // micro is 2/3 = 66.7 %.
    EXPECT_DOUBLE_EQ(out.macro, 75.0);
    // With two takes the expected median is 100, not 75, so the upper of the two values is used.
    EXPECT_DOUBLE_EQ(out.median, 100.0);
    EXPECT_EQ(out.fullClips, 1);
    EXPECT_EQ(out.goodClips, 1);
    // T1 sits at exactly 50 %, which does not count as poor.
    EXPECT_EQ(out.poorClips, 0);
    EXPECT_EQ(PerClipRecall::detailsLine(out), u("PERCLIP micro=66.7% macro=75.0% clips=2 (2/3)"));

    // Captions without clip names (the lexical path): every clip at 0.
    const auto none = PerClipRecall::evaluate(titles, { a, b }, { placed(a, { { 100, 0.9 } }) });
    // None of the captions carries a clip name, so no placement can be credited to a take.
    EXPECT_EQ(none.hits, 0);
    EXPECT_EQ(PerClipRecall::reportLines(none).last(), u("Clip quality: 0 clips at 100%, 0 clips ≥80%, 2 clips <50%"));
}
