/*
 * Tests EventDirectEvaluation and WordBoostGate: the per-clip recall and precision report, ground
 * truth built from human titles, cache file names and storage, environment switches, the phrase
 * coverage lines of the word-boost gate, and the LLM verification gate against a fake Ollama
 * server. Small helpers build keywords, matches and titles with fixed texts and similarities, so
 * every count in the expected lines can be traced by hand.
 */
#include "evaluation/eventeval/EventDirectEvaluation.h"
#include "evaluation/eventeval/WordBoostGate.h"
#include "evaluation/EventDirectEvalHelpers.h"

#include "app/evaluation/EvaluationTestSupport.h"
#include "app/llm/FakeOllamaServer.h"
#include "llm/OllamaClient.h"

#include <gtest/gtest.h>

using namespace EvaluationTestSupport;

namespace {

// The dialogue "line n" keeps each keyword distinct by number and text.
DialogueKeyword keyword(qint64 number)
{
    DialogueKeyword k;
    k.number = number;
    k.dialogue = QStringLiteral("line %1").arg(number);
    return k;
}

// A match with text "x" at similarity 0.9, above the gate's 0.80 line, on the given clip.
CaptionMatch on(const QString& clip)
{
    CaptionMatch m;
    m.caption.text = u("x");
    m.caption.clipName = clip;
    m.similarity = 0.9;
    return m;
}

// A null character leaves the title without a speaker.
HumanTitle spoken(const char* character, const char* text, const char* clip)
{
    HumanTitle t = title(u(text), 0, u(clip));
    if (character)
        t.character = u(character);
    return t;
}

}

TEST(EventDirectEvaluationTest, PerClipReportOfTheWorkedExample)
{
    QList<DialogueKeyword> keywords;
    for (int n = 1; n <= 9; ++n)
        keywords.append(keyword(n));
    // Each result links one keyword, chosen by number, to its matches.
    auto result = [&](int number, QList<CaptionMatch> matches) {
        return MatchResult(QUuid::createUuid(), keywords[number - 1].id, matches, MatchStatus::closeMatch);
    };
    // Nine instances: 1-4 and 9 on S12_T1 (number 1 twice), 8 on an untitled clip, one without a clip.
    CaptionMatch noClip = on(u("S12_T1"));
    noClip.caption.clipName.reset();
    // There are 8 instances in all, counting the one without a clip, on two named clips. S12_T1
    // holds numbers 1 to 4 and 9. Number 1 appears twice but counts once, so recall is 4 of 5.
    // Number 9 is not in that clip's truth and is the one false positive, so precision is 4/(4+1)
    // = 80%. The S12_T3 match is in no truth clip and counts neither way. The MOS clip is left out
    // of recall; with it the raw figure is 4 of 7.
    const QList<MatchResult> results = { result(1, { on(u("S12_T1")), on(u("S12_T1")) }), result(2, { on(u("S12_T1")) }),
                                         result(3, { on(u("S12_T1")) }), result(4, { on(u("S12_T1")), noClip }),
                                         result(9, { on(u("S12_T1")) }), result(8, { on(u("S12_T3")) }) };
    QMap<QString, QSet<qint64>> truth;
    truth[u("S12_T1")] = { 1, 2, 3, 4, 5 };
    truth[u("S12_T2_MOS")] = { 6, 7 };
    const QStringList report = EventDirectEvaluation::perClipReport(results, keywords, truth);
    EXPECT_EQ(report, (QStringList {
        u("matchWithClips: 8 match instances across 2 clips"),
        u("  S12_T1           4/5 (80%)"),
        u("  S12_T2_MOS       0/2  [MOS — kein Sync-Ton, ausgeschlossen]"),
        u("=== EVENT-DIRECT PER-CLIP RECALL+PRECISION (REAL path) ==="),
        u("Recall (ohne MOS): 80.0% (4/5)  macro: 80.0%  |  0@100%, 0<50%  | 1 Clips"),
        u("  (raw inkl. MOS: 57.1% (4/7); 1 MOS-Clips / 2 KW ausgeschlossen)"),
        u("Precision (lower bound, ohne MOS): 80.0% (TP=4 FP=1) — FP zählt legit untitled-Vorkommen mit"),
    })) << qPrintable(report.join('\n'));

    // Nothing matched, no MOS clip: zeros everywhere and no raw line.
    truth.remove(u("S12_T2_MOS"));
    // A clip name longer than the column is printed in full with a single space after it.
    truth[u("Gizmo_long_clip_name")] = { 2 };
    const QStringList empty = EventDirectEvaluation::perClipReport({}, keywords, truth);
    EXPECT_EQ(empty[0], u("matchWithClips: 0 match instances across 0 clips"));
    EXPECT_EQ(empty[1], u("  Gizmo_long_clip_name 0/1 (0%)"));
    // Both clips are below 50%, with 0 of 6 over all truth numbers.
    EXPECT_EQ(empty[4], u("Recall (ohne MOS): 0.0% (0/6)  macro: 0.0%  |  0@100%, 2<50%  | 2 Clips"));
    // Without a MOS clip the raw line is dropped, so precision moves up to index 5.
    EXPECT_TRUE(empty[5].startsWith(u("Precision (lower bound, ohne MOS): 0.0% (TP=0 FP=0)")));
}

TEST(EventDirectEvaluationTest, GroundTruthKeywordsAndClipNumbers)
{
    const QList<HumanTitle> titles = {
        spoken("ANNA", "Yes, sir!", "120_3"),
        spoken("ANNA", "yes   sir", "12_1"),
        spoken("BEN", "Yes sir.", "12_1"),
        spoken(nullptr, "A", "12_2"),          // too short for a keyword
        spoken("ANNA", "Later.", "13_1"),      // other scene
        title(u("No clip"), 0),
    };
    // For scene 12, four titles count; the 13_1 title and the one without a clip are left out.
    const auto truth = EventDirectEvaluation::groundTruth(titles, u("12"));
    EXPECT_EQ(truth.titles.size(), 4);
    ASSERT_EQ(truth.keywords.size(), 2);
    // ANNA's second title has the same normalised text and speaker as her first, so only one
    // keyword is kept for her; BEN's gets its own as number 2.
    EXPECT_EQ(truth.keywords[0].dialogue, u("Yes, sir!"));
    EXPECT_EQ(truth.keywords[1].character, u("BEN"));
    EXPECT_EQ(truth.keywords[1].number, 2);
    // The shared text points at the later keyword, for both speakers' clips.
    EXPECT_EQ(truth.numberByNormText.value(u("yes sir")), 2);
    EXPECT_EQ(truth.numbersByClip.value(u("120_3")), QSet<qint64> { 2 });
    EXPECT_EQ(truth.numbersByClip.value(u("12_1")), QSet<qint64> { 2 });
    // The too-short title adds no number for its clip.
    EXPECT_FALSE(truth.numbersByClip.contains(u("12_2")));
}

TEST(EventDirectEvaluationTest, CacheNamesAndFiles)
{
    using Engine = TranscriptionModelVersion;
    EventDirectEvaluation::Switches switches;
    // The name is made of the scene or "all", then "ctx" or "noctx", then the engine tag, then a
    // tag for each further switch that is on.
    EXPECT_EQ(EventDirectEvaluation::cacheFileName(std::nullopt, switches, Engine::v3), u("all_ctx_v3.json"));
    switches.speechAnalyzer = true;
    switches.wordBoost = true;
    EXPECT_EQ(EventDirectEvaluation::cacheFileName(u("12"), switches, Engine::speechAnalyzer), u("12_ctx_sa_wb.json"));
    switches = {};
    switches.noContext = switches.channelSelect = switches.voiceIsolation = true;
    // Slashes in the scene become underscores, so "../x" stays a single file name.
    EXPECT_EQ(EventDirectEvaluation::cacheFileName(u("../x"), switches, Engine::v3), u("_.._x_noctx_v3_ch_iso.json"));

    // The files carry the name of the engine that made them: here neither engine the switches
    // ask for exists, and the built-in recogniser stands in for both.
    switches = {};
    EXPECT_EQ(EventDirectEvaluation::engineThatRuns(switches), Engine::appleSpeech);
    switches.speechAnalyzer = true;
    EXPECT_EQ(EventDirectEvaluation::engineThatRuns(switches), Engine::appleSpeech);
    // The appleSpeech engine is tagged "pocketsphinx" in the name.
    EXPECT_EQ(EventDirectEvaluation::cacheFileName(std::nullopt, {}, Engine::appleSpeech), u("all_ctx_pocketsphinx.json"));

    // The folder exists once asked for, so a run's transcripts can be kept.
    QDir(EventDirectEvaluation::cacheFolder()).removeRecursively();
    EXPECT_TRUE(QFileInfo(EventDirectEvaluation::cacheFolder()).isDir());

    qputenv("QXR_NO_CTX", "true");
    // Only "1" switches it on, not "true"; the variable is unset afterwards because it is
    // process-wide.
    EXPECT_FALSE(EventDirectEvaluation::Switches::fromEnvironment().noContext);
    qputenv("QXR_NO_CTX", "1");
    EXPECT_TRUE(EventDirectEvaluation::Switches::fromEnvironment().noContext);
    qunsetenv("QXR_NO_CTX");

    QTemporaryDir dir;
    const QString path = dir.filePath(u("c.json"));
    QMap<QString, QList<Caption>> captions;
    Caption c;
    c.text = u("Hallo");
    c.startTime = 5;
    c.endTime = 9;
    captions[u("A")] = { c };
    // Captions grouped by clip come back unchanged from the file.
    ASSERT_TRUE(EventDirectEvaluation::storeCache(path, captions));
    EXPECT_EQ(EventDirectEvaluation::loadCache(path), captions);
    QFile broken(path);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{\"A\": 3}");
    broken.close();
    // A value that is not a caption list makes the whole load fail.
    EXPECT_FALSE(EventDirectEvaluation::loadCache(path));
}

TEST(WordBoostGateTest, PhrasesCoverageAndDeltaLines)
{
    const QList<HumanTitle> titles = { spoken("A", "Hello, world!", "1"), spoken("A", "hello   world", "1"),
                                       spoken("A", "A.", "2"), spoken("A", "and", "3") };
    // Titles that normalise to the same text give one phrase, keeping the first wording; "A." is
    // dropped.
    const QStringList phrases = WordBoostGate::phrases(EventDirectEvalHelpers::titlesOnClips(titles, std::nullopt));
    EXPECT_EQ(phrases, (QStringList { u("Hello, world!"), u("and") }));

    // "and" counts inside "sandwich"; character counts are what the user sees.
    const QStringList lines = WordBoostGate::resultLines(u("all"), u("ein sandwich"), u("Hello World; sandwich é"), phrases);
    EXPECT_EQ(lines, (QStringList {
        u("=== WORD-BOOST GATE RESULT (scene all) ==="),
        u("  baseline coverage: 1/2 (50.0%)  [chars: 12]"),
        u("  boosted  coverage: 2/2 (100.0%)  [chars: 23]"),
        u("  DELTA: +1 phrases (+50.0pp)"),
        u("  (sherpa-Referenz: +1.6pp = Rauschen. >+3pp = klarer Gewinn → vollen Timing-Pfad bauen.)"),
    }));

    QStringList forty;
    for (int i = 0; i < 40; ++i)
        forty << QStringLiteral("phrase%1x").arg(i, 2, 10, QLatin1Char('0'));
    auto transcript = [&](int count) { return QStringList(forty.mid(0, count)).join(' '); };
    // Three more of 40 phrases is 3/40 = 7.5 percentage points.
    EXPECT_EQ(WordBoostGate::resultLines(u("12"), transcript(12), transcript(15), forty)[3], u("  DELTA: +3 phrases (+7.5pp)"));
    // A drop is shown with a minus sign.
    EXPECT_EQ(WordBoostGate::resultLines(u("12"), transcript(13), transcript(11), forty)[3], u("  DELTA: -2 phrases (-5.0pp)"));
    EXPECT_EQ(WordBoostGate::resultLines(u("12"), transcript(5), transcript(5), forty)[3], u("  DELTA: +0 phrases (+0.0pp)"));
    // With no phrases, coverage reads 0/0 at 0.0% and the delta is +0.
    const QStringList none = WordBoostGate::resultLines(u("x"), u("a"), u("b"), {});
    EXPECT_EQ(none[1], u("  baseline coverage: 0/0 (0.0%)  [chars: 1]"));
    EXPECT_EQ(none[3], u("  DELTA: +0 phrases (+0.0pp)"));
}

TEST(EventDirectEvaluationTest, VerificationGateLinesAndRemoval)
{
    // The fake server lists one model for /api/tags and answers every completion with NEIN to the
    // first question and JA to the second.
    FakeOllamaServer server;
    server.handler = [](const FakeOllamaServer::Request& request) {
        if (request.path == "/api/tags")
            return FakeOllamaServer::json(QJsonObject { { u("models"), QJsonArray { QJsonObject { { u("name"), u("qwen3.5:9b") } } } } });
        return FakeOllamaServer::json(QJsonObject { { u("response"), u("1. NEIN\n2. JA") }, { u("done"), true } });
    };
    // The client picks up the fake server's address from this variable, which is unset at the end.
    qputenv("KESTRUNE_LLM_BASE_URL", server.baseUrl().toUtf8());
    OllamaClient client;
    client.config.enabled = true;
    const QList<DialogueKeyword> keywords = { keyword(1), keyword(2) };
    // Keyword 1 gets three matches: "x" at 0.41 on A, "y" at 0.9 on A and "x" at 0.99 on B.
    // Keyword 2 gets one at 0.9. Only the 0.41 match is below 0.80.
    auto make = [&] {
        CaptionMatch weak = on(u("A"));
        weak.similarity = 0.41;
        CaptionMatch again = on(u("B"));   // same text in another clip
        again.similarity = 0.99;
        CaptionMatch other = on(u("A"));
        other.caption.text = u("y");
        return QList<MatchResult> { MatchResult(QUuid::createUuid(), keywords[0].id, { weak, other, again }, MatchStatus::closeMatch),
                                    MatchResult(QUuid::createUuid(), keywords[1].id, { on(u("A")) }, MatchStatus::closeMatch) };
    };
    QStringList lines;
    const auto log = [&](const QString& line) { lines << line; };

    QList<MatchResult> results = make();
    // The NEIN for "x" removes both matches with that text, including the 0.99 one on B, so 2 are
    // rejected. "y" stays, and keyword 2, with no uncertain match, is left alone.
    EventDirectEvaluation::verificationGate(results, keywords, client, log);
    EXPECT_EQ(lines, (QStringList { u("[LLM-VERIFY] gate: ollamaAvailable=true, 4 matches, 1 uncertain (<0.80), sim-range 0.41–0.99"),
                                    u("[LLM-VERIFY] qwen3.5:9b rejected 2 matches across 1 uncertain keywords") }));
    ASSERT_EQ(results[0].matches.size(), 1);
    EXPECT_EQ(results[0].matches[0].caption.text, u("y"));
    EXPECT_EQ(results[1].matches.size(), 1);

    // Every completion fails: the gate says it did not run rather than "rejected 0".
    server.handler = [](const FakeOllamaServer::Request& request) {
        if (request.path == "/api/tags")
            return FakeOllamaServer::json(QJsonObject { { u("models"), QJsonArray { QJsonObject { { u("name"), u("qwen3.5:9b") } } } } });
        // Completions fail with HTTP 500 while the model list still answers.
        return FakeOllamaServer::json(QJsonObject { { u("error"), u("model crashed") } }, 500);
    };
    lines.clear();
    results = make();
    EventDirectEvaluation::verificationGate(results, keywords, client, log);
    EXPECT_EQ(lines.last(), u("[LLM-VERIFY] gate did not run: the model answered no request"));
    // With no answer nothing is removed, and all three matches stay.
    EXPECT_EQ(results[0].matches.size(), 3);

    // Server down: the gate line and that it did not run, results untouched.
    server.close();
    lines.clear();
    results = make();
    EventDirectEvaluation::verificationGate(results, keywords, client, log);
    // With the server gone, the availability flag is false and the gate stops before any request.
    EXPECT_EQ(lines, (QStringList { u("[LLM-VERIFY] gate: ollamaAvailable=false, 4 matches, 1 uncertain (<0.80), sim-range 0.41–0.99"),
                                    u("[LLM-VERIFY] gate did not run: Ollama not available") }));
    EXPECT_EQ(results[0].matches.size(), 3);
    qunsetenv("KESTRUNE_LLM_BASE_URL");
}
