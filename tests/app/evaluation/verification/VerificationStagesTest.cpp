/*
 * Drives the LLM verification stages against a fake Ollama server whose replies each test sets,
 * then checks what the stages leave in the match results, the log file and the details list. Every
 * test builds a Scene, and run() hands the Scene's lines, results, details and log to a stage. The
 * stage's removals and messages are then read back from that same Scene. The expectations cover
 * per-keyword and holistic rejection, the 0.8 certainty limit, an unreachable server, a model that
 * fails every completion, and the sequence stage without an on-device model.
 */
#include "evaluation/verification/VerificationStages.h"

#include "app/evaluation/EvaluationTestSupport.h"
#include "app/llm/FakeOllamaServer.h"
#include "evaluation/EvaluationLog.h"
#include "llm/FoundationLLMClient.h"
#include "llm/OllamaClient.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace EvaluationTestSupport;

namespace {

// Every line is spoken by ANNA, so lines differ only in number and text. The id keeps the
// DialogueKeyword default, and the Scene's MatchResults refer to it.
DialogueKeyword line(qint64 number, const QString& dialogue)
{
    DialogueKeyword k;
    k.number = number;
    k.character = u("ANNA");
    k.dialogue = dialogue;
    return k;
}

// Each caption lasts 24 units from its start. Similarity is what the per-keyword stage compares
// with its 0.8 limit: 0.7 counts as uncertain, and 0.8 or more counts as sure.
CaptionMatch captionMatch(const QString& text, double similarity, qint64 start)
{
    CaptionMatch m;
    m.caption.text = text;
    m.caption.startTime = start;
    m.caption.endTime = start + 24;
    m.similarity = similarity;
    return m;
}

// Returns caption texts in match order, so an expectation checks both which matches survive and
// the order they come in.
QStringList texts(const MatchResult& result)
{
    QStringList list;
    for (const CaptionMatch& m : result.matches)
        list << m.caption.text;
    return list;
}

// Two lines; the first uncertain with the same text in two takes, the second sure and holding
// that text too. The server answers every completion with `reply`.
struct Scene {
    QTemporaryDir dir;
    // Written without a stamp, so tests can compare whole log lines as exact strings.
    EvaluationLog log { dir.filePath(u("log.txt")), EvaluationLog::Stamp::none };
    QList<DialogueKeyword> lines { line(1, u("Wo warst du?")), line(2, u("Bei Ben.")) };
    QList<MatchResult> results;
    QStringList details;
    FakeOllamaServer server;
    OllamaClient client;
    FoundationLLMClient onDevice;
    QString reply;

    Scene()
    {
        results = { MatchResult(QUuid::createUuid(), lines[0].id,
                                { captionMatch(u("wo warst du"), 0.7, 10), captionMatch(u("bei ben"), 0.95, 50),
                                  captionMatch(u("wo warst du"), 0.9, 900) },
                                MatchStatus::closeMatch),
                    MatchResult(QUuid::createUuid(), lines[1].id, { captionMatch(u("wo warst du"), 0.9, 70) },
                                MatchStatus::closeMatch) };
        // Captures this, so a test may set reply after construction. The tags path is the status
        // probe and names the one model the log expects. Every other path is answered as a
        // finished completion carrying reply.
        server.handler = [this](const FakeOllamaServer::Request& request) {
            if (request.path == "/api/tags")
                return FakeOllamaServer::json(QJsonObject { { u("models"), QJsonArray { QJsonObject { { u("name"), u("qwen3.5:9b") } } } } });
            return FakeOllamaServer::json(QJsonObject { { u("response"), reply }, { u("done"), true } });
        };
        // Points the clients at the fake server. The destructor removes the variable so it does
        // not reach later tests.
        qputenv("KESTRUNE_LLM_BASE_URL", server.baseUrl().toUtf8());
    }
    ~Scene() { qunsetenv("KESTRUNE_LLM_BASE_URL"); }
    // The stages write into these members, so tests read scene.results, scene.details and the log
    // once the stage returns.
    VerificationStages::Run run() { return { lines, results, details, log }; }
    QStringList logLines() const { return readLines(log.path()); }
};

EndToEndOptions options(bool perKeyword, bool holistic)
{
    EndToEndOptions o;
    o.useLLMVerification = perKeyword;
    o.useLLMHolistic = holistic;
    return o;
}

}

TEST(VerificationStagesTest, PerKeywordRejectionRemovesTheTextAcrossTakesOfThatLineOnly)
{
    Scene scene;
    scene.reply = u("1. NEIN 90\n2. JA 80\n3. JA 70");
    VerificationStages::runPerKeyword(options(true, false), scene.run(), scene.client, scene.onDevice);
    EXPECT_EQ(texts(scene.results[0]), QStringList { u("bei ben") });
    EXPECT_EQ(texts(scene.results[1]), QStringList { u("wo warst du") });
    EXPECT_EQ(scene.results[0].matchStatus, MatchStatus::closeMatch);
    const QStringList log = scene.logLines();
    ASSERT_EQ(log.size(), 3) << qPrintable(log.join('\n'));
    EXPECT_EQ(log[0], u("[LLM] Activating Ollama verifier with model: qwen3.5:9b"));
    EXPECT_EQ(log[1], u("[LLM] Verifying 3 matches across 1 keywords... (backend: ollama)"));
    EXPECT_TRUE(QRegularExpression(u("^\\[LLM\\] Verifier rejected 1 matches in \\d+\\.\\ds$")).match(log[2]).hasMatch()) << qPrintable(log[2]);
    ASSERT_EQ(scene.details.size(), 1);
    EXPECT_TRUE(scene.details[0].startsWith(u("LLM rejected: 1 matches in ")));
    EXPECT_EQ(scene.client.config.maxTokens, 2000);
}

TEST(VerificationStagesTest, HolisticCountsEveryRemovedInstance)
{
    Scene scene;
    scene.reply = u("1");
    ASSERT_TRUE(VerificationStages::runHolistic(options(false, true), scene.run(), scene.client, scene.onDevice));
    EXPECT_EQ(texts(scene.results[0]), QStringList { u("bei ben") });
    EXPECT_EQ(texts(scene.results[1]), QStringList { u("wo warst du") });
    const QStringList log = scene.logLines();
    ASSERT_EQ(log.size(), 3) << qPrintable(log.join('\n'));
    EXPECT_EQ(log[1], u("[LLM-Holistic] One-shot scene verify: 4 candidates across 2 keywords"));
    EXPECT_TRUE(log[2].startsWith(u("[LLM-Holistic] Rejected 2 of 4 matches in "))) << qPrintable(log[2]);
    ASSERT_EQ(scene.details.size(), 1);
    EXPECT_TRUE(scene.details[0].startsWith(u("Holistic rejected: 2/4 in ")));
    EXPECT_EQ(scene.client.config.maxTokens, 4000);
}

// Three scenes. A closed server makes each stage in runAll log its probe, give up and add a NOT
// RUN detail. Raising the lone 0.7 to 0.8 leaves nothing uncertain, so only the probe is sent. No
// results at all gives the holistic stage no candidates.
TEST(VerificationStagesTest, ServerDownOrNothingUncertainLeavesTheResults)
{
    {
        Scene scene;
        scene.server.close();
        VerificationStages::runAll(options(true, true), scene.run(), 24.0);
        const QStringList log = scene.logLines();
        EXPECT_EQ(log, (QStringList { u("[LLM] Activating Ollama verifier with model: qwen3.5:9b"),
                                      u("[LLM] Ollama not available, skipping verification"),
                                      u("[LLM-Holistic] Activating Ollama with model: qwen3.5:9b"),
                                      u("[LLM-Holistic] Ollama not available") }));
        EXPECT_EQ(scene.details, (QStringList { u("NOT RUN: LLM verification — Ollama not available"),
                                                u("NOT RUN: Holistic check — Ollama not available") }));
        EXPECT_EQ(scene.results[0].matches.size(), 3);
    }
    {
        Scene scene;
        scene.results[0].matches[0].similarity = 0.8; // exactly the limit counts as sure
        VerificationStages::runPerKeyword(options(true, false), scene.run(), scene.client, scene.onDevice);
        EXPECT_EQ(scene.logLines().last(), u("[LLM] No uncertain matches to verify (all >= 0.8)"));
        EXPECT_EQ(scene.server.requests.size(), 1); // the status probe only
    }
    {
        Scene scene;
        scene.results.clear();
        VerificationStages::runHolistic(options(false, true), scene.run(), scene.client, scene.onDevice);
        EXPECT_EQ(scene.logLines().last(), u("[LLM-Holistic] No candidates to verify"));
    }
}

// The on-device client is expected to be unavailable in the test process. The sequence stage
// therefore logs one line, adds a NOT RUN detail and leaves all three matches.
TEST(VerificationStagesTest, SequenceStageSaysItDidNotRunWithoutTheOnDeviceModel)
{
    Scene scene;
    EndToEndOptions o;
    o.useLLMSequence = true;
    VerificationStages::runSequence(o, scene.run(), 24.0, scene.onDevice);
    EXPECT_EQ(scene.logLines(), QStringList { u("[LLM-Sequence] On-device model not available, alignment did not run") });
    EXPECT_EQ(scene.details, QStringList { u("NOT RUN: Sequence alignment — on-device model not available") });
    EXPECT_EQ(scene.results[0].matches.size(), 3);
}

TEST(VerificationStagesTest, AModelThatNeverAnswersIsNoVerdict)
{
    // The server answers its status probe and fails every completion: nothing was judged, so
    // neither stage may report "rejected 0".
    Scene scene;
    scene.server.handler = [](const FakeOllamaServer::Request& request) {
        if (request.path == "/api/tags")
            return FakeOllamaServer::json(QJsonObject { { u("models"), QJsonArray { QJsonObject { { u("name"), u("qwen3.5:9b") } } } } });
        return FakeOllamaServer::json(QJsonObject { { u("error"), u("model crashed") } }, 500);
    };
    VerificationStages::runAll(options(true, true), scene.run(), 24.0);
    const QStringList log = scene.logLines();
    EXPECT_TRUE(log.contains(u("[LLM] The model answered no request, verification did not run"))) << qPrintable(log.join('\n'));
    EXPECT_TRUE(log.contains(u("[LLM-Holistic] The model did not answer, the check did not run"))) << qPrintable(log.join('\n'));
    // Checked line by line, so neither spelling of a zero rejection count may appear anywhere in
    // the log.
    for (const QString& line : log) {
        EXPECT_FALSE(line.contains(u("rejected 0")) || line.contains(u("Rejected 0"))) << qPrintable(line);
    }
    EXPECT_EQ(scene.details, (QStringList { u("NOT RUN: LLM verification — the model answered no request"),
                                            u("NOT RUN: Holistic check — the model did not answer") }));
    EXPECT_EQ(scene.results[0].matches.size(), 3);
}
