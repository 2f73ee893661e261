/*
 * Tests the verifier, the gap filler and the on-device client, using fakes in place of real
 * models. FakeBackend answers text completions from a queue and records every prompt and system
 * prompt. FakeModel hands out sessions that record instructions and prompts and answer guided
 * requests from a queue of JSON objects. A session throws when it meets an empty object. The tests
 * check prompt layout and reply parsing, and they check that failed requests keep their captions
 * instead of rejecting them. The smoke tests run the CLI check in-process and as a separate
 * binary.
 */
#include "cli/CLIAdapter.h"
#include "core/TaskWaiter.h"
#include "llm/FoundationLLMClient.h"
#include "llm/LLMGapFiller.h"
#include "llm/LLMVerifier.h"
#include "llm/OllamaClient.h"

#include <QJsonArray>
#include <QProcess>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

namespace {
// A backend that answers from a list and records prompts.
class FakeBackend : public LLMBackend {
public:
    bool available = true;
    QStringList replies;   // "!error" fails the request
    QStringList prompts;
    QList<std::optional<QString>> systems;

    bool isAvailable() const override { return available; }
    QCoro::Task<QString> complete(QString prompt, std::optional<QString> systemPrompt) override
    {
        prompts << prompt;
        systems << systemPrompt;
        // An exhausted queue answers with an empty string rather than failing, so a test may queue
        // fewer replies than requests.
        const QString reply = replies.isEmpty() ? QString() : replies.takeFirst();
        // This marker makes one queued entry throw the same error type that a real server failure
        // raises.
        if (reply == QStringLiteral("!error"))
            throw LLMBackendError(QStringLiteral("LLM server error: HTTP 500"));
        co_return reply;
    }
};

// An on-device model whose sessions answer guided requests from a list of records.
class FakeModel : public OnDeviceLanguageModel {
public:
    struct Log {
        QList<std::optional<QString>> instructions;
        QStringList prompts;
    };
    Availability state = Availability::available;
    QList<QJsonObject> replies;  // an empty object fails the turn
    Log log;

    Availability availability() const override { return state; }
    // Each new session adds its instructions here, so the entry count tells how many sessions a
    // client opened.
    std::unique_ptr<OnDeviceLanguageModelSession> makeSession(std::optional<QString> instructions) override
    {
        log.instructions << instructions;
        return std::make_unique<Session>(this);
    }

private:
    class Session : public OnDeviceLanguageModelSession {
    public:
        explicit Session(FakeModel* model) : m_model(model) { }
        QCoro::Task<QString> respond(QString prompt, OnDeviceGenerationOptions) override
        {
            m_model->log.prompts << prompt;
            // The plain-text turn always answers a padded JA; complete() is expected to return it
            // unchanged, while the smoke test prints it trimmed.
            co_return QStringLiteral("  JA \n");
        }
        QCoro::Task<QJsonObject> respond(QString prompt, GuidedSchema, OnDeviceGenerationOptions) override
        {
            m_model->log.prompts << prompt;
            // An exhausted queue also yields an empty object and so also throws.
            const QJsonObject reply = m_model->replies.isEmpty() ? QJsonObject() : m_model->replies.takeFirst();
            if (reply.isEmpty())
                throw OnDeviceModelError(QStringLiteral("context too long"));
            co_return reply;
        }

    private:
        // Plain pointer back to the creating model, which therefore has to outlive every session
        // it made.
        FakeModel* m_model;
    };
};

// Builds {"decisions":[{"index":i, valueKey:v},...]}; the tests use "answer" for verification
// replies and "keyword" for alignment replies.
QJsonObject decisions(const QList<std::pair<int, QJsonValue>>& entries, const QString& valueKey)
{
    QJsonArray array;
    for (const auto& [index, value] : entries)
        array.append(QJsonObject { { "index", index }, { valueKey, value } });
    return QJsonObject { { "decisions", array } };
}
}

TEST(LLMVerifierParsing, AnswerLines)
{
    // A leading number is the caption number, and a whole-word JA, NEIN or NO in any case gives
    // the verdict. A trailing number from 0 to 100 is the confidence, which otherwise falls back
    // to 50.
    struct Case { QString line; std::optional<bool> verdict; int confidence; std::optional<int> caption; };
    const std::vector<Case> cases = {
        { "3 JA 92", true, 92, 3 },
        { "2 NEIN 95", false, 95, 2 },
        { "4 ja", true, 50, 4 },             // the caption number is not a confidence
        { "JA", true, 50, std::nullopt },
        { "1 JA 150", true, 50, 1 },         // out of range
        { "3 JA 90 (Take 2)", true, 90, 3 },
        { "1 JAHR", std::nullopt, 50, 1 },   // "JA" inside a word is no answer
        { "2 NO 80", false, 80, 2 },
        { "2 NOCHMAL", std::nullopt, 50, 2 },
    };
    for (const Case& c : cases) {
        const auto parsed = LLMVerifier::parseAnswerLine(c.line);
        EXPECT_EQ(parsed.verdict, c.verdict) << c.line.toStdString();
        EXPECT_EQ(parsed.confidence, c.confidence) << c.line.toStdString();
        EXPECT_EQ(parsed.captionNumber, c.caption) << c.line.toStdString();
    }
}

TEST(LLMVerifierParsing, RepliesPairByNumberAndLeaveUnansweredCaptionsUnverified)
{
    // Three captions get only two answer lines and the blank line between them is skipped; the
    // unanswered third caption yields no result at all.
    LLMVerifier::KeywordVerificationInput input { QUuid::createUuid(), 7, "ANNA", "Hallo", { "a", "b", "c" }, {}, {} };
    auto results = LLMVerifier::resultsForReply(input, "1 JA 90\n\n2 NEIN 80");
    ASSERT_EQ(results.size(), 2);
    EXPECT_TRUE(results[0].isMatch);
    EXPECT_FALSE(results[1].isMatch);
    EXPECT_EQ(results[1].captionText, "b");
    // Numbered answers out of order land on their captions; extra lines are ignored.
    results = LLMVerifier::resultsForReply(input, "3 NEIN 60\n1 JA 70\n9 JA 99");
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].captionText, "a");
    EXPECT_TRUE(results[0].isMatch);
    EXPECT_EQ(results[1].captionText, "c");
    EXPECT_FALSE(results[1].isMatch);
}

TEST(LLMVerifierRequests, PromptLayoutAndSequentialRequests)
{
    // In the prompt the 100-character caption is cut to 70, while the result keeps the full text;
    // the neighbour block appears only because the last field is set.
    LLMVerifier::KeywordVerificationInput first { QUuid::createUuid(), 12, "ANNA", "Ich kann heute nicht.",
                                                  { QString(100, QLatin1Char('x')), "nein" }, std::nullopt,
                                                  QStringLiteral("KW#13 TOM: \"Dann geh.\"") };
    LLMVerifier::KeywordVerificationInput empty { QUuid::createUuid(), 13, "TOM", "Dann geh.", {}, {}, {} };
    EXPECT_EQ(LLMVerifier::verificationPrompt(first),
              QStringLiteral("KEYWORD: KW#12 ANNA: \"Ich kann heute nicht.\"\n\n"
                             "NACHBAR-KEYWORDS (für Cross-Check):\n  KW#13 TOM: \"Dann geh.\"\n\n"
                             "Gehört jede Caption zu diesem Keyword?\n\n1. \"")
                  + QString(70, QLatin1Char('x')) + QStringLiteral("\"\n2. \"nein\"\n"));
    // With no captions the prompt ends after the question line, yet this keyword is still sent, as
    // the two recorded prompts show.
    EXPECT_EQ(LLMVerifier::verificationPrompt(empty),
              QStringLiteral("KEYWORD: KW#13 TOM: \"Dann geh.\"\n\nGehört jede Caption zu diesem Keyword?\n\n"));

    FakeBackend backend;
    // The second request fails, and it is the captionless keyword's, so only the first keyword's
    // two results remain and the run carries on to the end.
    backend.replies = { "1 JA 88\n2 NEIN 90", "!error" };
    QList<std::pair<int, int>> progress;
    const auto results = TaskWaiter::wait(LLMVerifier::shared().verifyAllPerKeyword(
        { first, empty }, LLMVerifier::PromptStyle::multiTakeFrame, &backend,
        [&progress](int done, int total) { progress.append({ done, total }); }));
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].captionText, QString(100, QLatin1Char('x')));
    EXPECT_EQ(backend.prompts.size(), 2);
    EXPECT_TRUE(backend.systems.first()->endsWith("Antworte pro Zeile NUR: NUMMER JA/NEIN CONFIDENCE(0-100)"));
    // Progress is reported once per keyword, the failed one included.
    EXPECT_EQ(progress, (QList<std::pair<int, int>> { { 1, 2 }, { 2, 2 } }));

    backend.available = false;
    // An unavailable backend yields no results at all instead of kept captions.
    EXPECT_TRUE(TaskWaiter::wait(LLMVerifier::shared().verifyAllPerKeyword({ first }, LLMVerifier::PromptStyle::multiTakeFrame, &backend)).isEmpty());
}

TEST(LLMVerifierPrompts, EveryStyleEndsWithTheFormatLine)
{
    // The loop relies on the styles being numbered from 0 up to fewShotExamples with no gaps.
    for (int s = 0; s <= static_cast<int>(LLMVerifier::PromptStyle::fewShotExamples); ++s) {
        const auto style = static_cast<LLMVerifier::PromptStyle>(s);
        const QString prompt = LLMVerifier::systemPrompt(style);
        EXPECT_TRUE(prompt.endsWith("\nAntworte pro Zeile NUR: NUMMER JA/NEIN CONFIDENCE(0-100)")) << s;
        EXPECT_FALSE(LLMVerifier::holisticSystemPrompt(style).endsWith('\n'));
    }
}

TEST(LLMVerifierHolistic, ReplyFlags)
{
    // rejected lists the 1-based numbers of the candidates, out of 10, whose flag came back false.
    struct Case { QString reply; QList<int> rejected; bool defensive; };
    // KEINE anywhere overrides listed numbers; numbers outside 1 to 10 set the defensive flag and
    // reject nothing; a repeated number counts once; words around the numbers are ignored.
    const std::vector<Case> cases = {
        { "3, 7", { 3, 7 }, false },
        { "Keine", {}, false },
        { "3, 7 KEINE", {}, false },
        { "0, 11, 99", {}, true },
        { "Nummer 4 und 4", { 4 }, false },
    };
    for (const Case& c : cases) {
        bool defensive = false;
        const QList<bool> flags = LLMVerifier::holisticFlagsForReply(c.reply, 10, &defensive);
        QList<int> rejected;
        for (int i = 0; i < flags.size(); ++i) {
            if (!flags[i])
                rejected << i + 1;
        }
        EXPECT_EQ(rejected, c.rejected) << c.reply.toStdString();
        EXPECT_EQ(defensive, c.defensive) << c.reply.toStdString();
    }
}

TEST(LLMVerifierHolistic, RaisesAndRestoresTheTokenLimit)
{
    qputenv("KESTRUNE_LLM_BASE_URL", "http://127.0.0.1:1");
    OllamaClient client;  // never probed: the call fails and keeps everything
    client.config.enabled = true;
    LLMVerifier::HolisticInput input;
    // The holistic prompt cuts the keyword dialogue to 120 characters and each candidate to 80,
    // and it follows each candidate with its keyword number.
    input.keywords = { { 1, "ANNA", QString(200, QLatin1Char('d')) } };
    for (int i = 0; i < 20; ++i)
        input.candidates.append({ QString(100, QLatin1Char('c')), 1, 0.8 });
    const QString prompt = LLMVerifier::holisticPrompt(input);
    EXPECT_TRUE(prompt.contains(QStringLiteral("[KW#1] ANNA: \"") + QString(120, QLatin1Char('d')) + "\"\n"));
    EXPECT_TRUE(prompt.contains(QStringLiteral("1. \"") + QString(80, QLatin1Char('c')) + QStringLiteral("\" \u2192 KW#1\n")));
    EXPECT_TRUE(prompt.endsWith("Antworte mit Komma-Liste oder \"KEINE\":"));

    // Not available: all kept, no change to the settings.
    auto flags = TaskWaiter::wait(LLMVerifier::shared().holisticSceneVerify(input, LLMVerifier::PromptStyle::multiTakeFrame, &client));
    EXPECT_EQ(flags, QList<bool>(20, true));
    // The limit still reads 100, the default, after the failed call, so the raised token limit was
    // not left behind.
    EXPECT_EQ(client.config.maxTokens, 100);
    qunsetenv("KESTRUNE_LLM_BASE_URL");

    FakeBackend backend;
    backend.replies = { "2, 5" };
    // The reply "2, 5" rejects the candidates at indices 1 and 4, leaving 18 of the 20 kept.
    flags = TaskWaiter::wait(LLMVerifier::shared().holisticSceneVerify(input, LLMVerifier::PromptStyle::lenientContent, &backend));
    EXPECT_FALSE(flags[1]);
    EXPECT_FALSE(flags[4]);
    EXPECT_EQ(std::count(flags.begin(), flags.end(), true), 18);
}

TEST(LLMGapFillerTest, WindowPromptAndReplies)
{
    // The clip runs from 1000 to 1500. The test expects 998 and 1501 inside the window and 997 and
    // 1502 outside it, with the result sorted by start time.
    SyncClipData clip;
    clip.clipName = "3-1-1 Cam A";
    clip.clipOffset = 1000;
    clip.clipDuration = 500;
    auto caption = [](qint64 start, const QString& text) {
        Caption c;
        c.startTime = start;
        c.endTime = start + 50;
        c.text = text;
        c.clipName = QStringLiteral("3-1-1 Cam A");
        return c;
    };
    const QList<Caption> all = { caption(1502, "after"), caption(998, "edge"), caption(997, "before"),
                                 caption(1501, "last"), caption(1100, "middle") };
    const QList<Caption> window = LLMGapFiller::clipCaptions(all, clip);
    QStringList texts;
    for (const Caption& c : window)
        texts << c.text;
    EXPECT_EQ(texts, (QStringList { "edge", "middle", "last" }));

    DialogueKeyword a;
    a.number = 12;
    a.character = "ANNA";
    a.dialogue = "Ich kann nicht.";
    DialogueKeyword b = a;
    b.id = QUuid::createUuid();
    b.number = 13;
    const QList<DialogueKeyword> missing = { a, b };
    const QString prompt = LLMGapFiller::prompt(clip, missing, {}, missing, window, 25.0);
    EXPECT_TRUE(prompt.startsWith("Clip: 3-1-1 Cam A\n\nBereits zugeordnete Keywords:\n(keine)\n\nFehlende Keywords (nicht zugeordnet):\nKW#12 ANNA: \"Ich kann nicht.\"\n"));
    // Times are relative to the clip start at the given rate: (1100 - 1000) / 25 = 4.0 s.
    EXPECT_TRUE(prompt.contains("[4.0s] \"middle\""));

    struct Case { QString reply; int count; QString text; };
    // 4.1 s is 1000 + 4.1 × 25 = 1102.5, closest to middle at 1100; a comma serves as the decimal
    // point; 34.5 s lies past the clip, so the last caption is taken. 12.9 still reads as keyword
    // 12, and 0 s lands on edge at 998. No time, an unknown keyword, or a trailing text line each
    // give nothing.
    const std::vector<Case> cases = {
        { "KW#12 \u2192 4.1s", 1, "middle" },
        { "12 34,5", 1, "last" },          // 34 s lies past the clip: its last caption
        { "12.9 0", 1, "edge" },
        { "12", 0, {} },
        { "12 4\nkeine weiteren", 0, {} },
        { "99 4", 0, {} },
    };
    for (const Case& c : cases) {
        const auto results = LLMGapFiller::parseReply(c.reply, clip, missing, window, 25.0);
        ASSERT_EQ(results.size(), c.count) << c.reply.toStdString();
        if (c.count) {
            EXPECT_EQ(results[0].suggestedCaptionText, c.text) << c.reply.toStdString();
            EXPECT_EQ(results[0].missingKeywordId, a.id);
            // Each accepted suggestion points at keyword 12's id and carries the fixed confidence
            // 70.
            EXPECT_EQ(results[0].confidence, 70);
        }
    }
}

TEST(LLMGapFillerTest, SwitchedOffSendsNothing)
{
    OllamaClient client;
    client.config.enabled = true;
    client.config.useForGapFilling = false;
    // With gap filling switched off the call must return an empty list, even though the client is
    // enabled.
    const auto results = TaskWaiter::wait(LLMGapFiller::shared().fillGaps(client, { DialogueKeyword() }, {}, {}, {}, 24.0));
    EXPECT_TRUE(results.isEmpty());
}

TEST(FoundationClientTest, UnavailableOnThisSystem)
{
    // The shared instance on a system without on-device model support.
    FoundationLLMClient& client = FoundationLLMClient::shared();
    EXPECT_FALSE(client.isAvailable());
    EXPECT_EQ(client.statusDescription(), QStringLiteral("macOS-Version unterstützt FoundationModels nicht (benötigt macOS 26+)"));
    try {
        TaskWaiter::wait(client.complete("p", std::nullopt));
        FAIL();
    } catch (const LLMBackendError& error) {
        EXPECT_EQ(error.description(), QStringLiteral("FoundationModels nicht verfügbar: macOS 26+ benötigt"));
    }
    // When unavailable, each caption list comes back as all true with one flag per caption, and an
    // empty list stays empty, so nothing is rejected.
    const auto verdicts = TaskWaiter::wait(client.verifyAllPerKeywordWithSession({}, { { 1, { "a", "b" } }, { 2, {} }, { 3, { "a", "b", "c", "d", "e" } } }));
    ASSERT_EQ(verdicts.size(), 3);
    EXPECT_EQ(verdicts[0], QList<bool>(2, true));
    EXPECT_TRUE(verdicts[1].isEmpty());
    EXPECT_EQ(verdicts[2], QList<bool>(5, true));
}

TEST(FoundationClientTest, StatusTexts)
{
    FakeModel model;
    // Availability is read on each call, so changing model.state in the middle of the test takes
    // effect.
    FoundationLLMClient client(&model);
    model.state = OnDeviceLanguageModel::Availability::appleIntelligenceNotEnabled;
    EXPECT_EQ(client.statusDescription(), QStringLiteral("Apple Intelligence ist nicht aktiviert (Systemeinstellungen \u2192 Apple Intelligence)"));
    try {
        TaskWaiter::wait(client.complete("p", std::nullopt));
        FAIL();
    } catch (const LLMBackendError& error) {
        EXPECT_EQ(error.description(), QStringLiteral("FoundationModels nicht verfügbar: ") + client.statusDescription());
    }
    model.state = OnDeviceLanguageModel::Availability::available;
    EXPECT_EQ(TaskWaiter::wait(client.complete("p", QString())), QStringLiteral("  JA \n"));
    // An empty QString system prompt reaches the session as empty instructions, not as nullopt.
    EXPECT_EQ(model.log.instructions.last(), QString());
}

TEST(FoundationClientTest, SessionVerifyDecisions)
{
    FakeModel model;
    FoundationLLMClient client(&model);
    // In the first reply, indices 0 and 9 are out of range and ignored, and captions 3 and 4 stay
    // true. The second turn throws, so "x" stays true. In the third reply the same index gets JA
    // then NO, and the caption ends false.
    model.replies = {
        decisions({ { 1, "JA" }, { 2, "nein" }, { 0, "NEIN" }, { 9, "NEIN" }, { 3, "JA \u2013 NOCHMAL" } }, "answer"),
        QJsonObject(),  // the second turn fails: its captions stay
        decisions({ { 1, "JA" }, { 1, "NO" } }, "answer"),
    };
    const QList<FoundationLLMClient::ScriptKeywordRef> refs = { { 1, "ANNA", QString(200, QLatin1Char('d')) } };
    const auto verdicts = TaskWaiter::wait(client.verifyAllPerKeywordWithSession(
        refs, { { 1, { "a", "b", "c", "d" } }, { 2, { "x" } }, { 5, { QString(100, QLatin1Char('c')) } } }));
    EXPECT_EQ(verdicts[0], (QList<bool> { true, false, true, true }));
    EXPECT_EQ(verdicts[1], QList<bool> { true });
    EXPECT_EQ(verdicts[2], QList<bool> { false });
    // One session serves all three keywords; its instructions list the keywords with dialogue cut
    // to 140 characters, as in the prompts.
    ASSERT_EQ(model.log.instructions.size(), 1);
    EXPECT_TRUE(model.log.instructions[0]->contains(QStringLiteral("\n[KW#1] ANNA: \"") + QString(140, QLatin1Char('d')) + "\""));
    EXPECT_TRUE(model.log.prompts[0].startsWith(QStringLiteral("Aktuelles Keyword: KW#1 ANNA: \"") + QString(140, QLatin1Char('d')) + "\"\n\nCaption-Vorschläge:\n1. \"a\"\n"));
    // Keyword 5 has no entry in refs, so its prompt names only the number.
    EXPECT_TRUE(model.log.prompts[2].startsWith("Aktuelles Keyword: KW#5\n"));
    // The prompt states how many decisions are expected, here 4 for four captions.
    EXPECT_TRUE(model.log.prompts[0].endsWith("Liefere genau 4 Entscheidungen in der gegebenen Reihenfolge."));
}

TEST(FoundationClientTest, AlignmentBlocksAndTimecodes)
{
    using Candidate = FoundationLLMClient::AlignCandidate;
    // The second field is the start in frames, as the startTimeFrames assignment below shows. With
    // arguments 24, 30 and 40, a start of 720 = 24 × 30 keeps both candidates in one block, and
    // 721 splits them.
    QList<Candidate> pair = { { "a", 0, 1, 0 }, { "b", 720, 2, 0 } };
    EXPECT_EQ(FoundationLLMClient::alignBlocks(pair, 24, 30, 40).size(), 1);
    pair[1].startTimeFrames = 721;
    EXPECT_EQ(FoundationLLMClient::alignBlocks(pair, 24, 30, 40).size(), 2);

    QList<Candidate> hundred;
    for (int i = 0; i < 100; ++i)
        hundred.append({ "c", i * 10, 1, 0 });
    // Candidates 10 apart would not split on time within 40 entries, so the 40, 40, 20 blocks come
    // from the last argument capping the block size.
    const auto blocks = FoundationLLMClient::alignBlocks(hundred, 24, 30, 40);
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_EQ(blocks[0].size(), 40);
    EXPECT_EQ(blocks[2].size(), 20);

    // 90000 frames at 25 per second is 3600 s, printed as 01:00:00; 100 at 24 is about 4.17 s,
    // printed as 00:00:04.
    EXPECT_EQ(FoundationLLMClient::alignTimecode(90000, 25), QStringLiteral("01:00:00"));
    EXPECT_EQ(FoundationLLMClient::alignTimecode(100, 24), QStringLiteral("00:00:04"));
}

TEST(FoundationClientTest, AlignmentVerdictsFollowInputOrder)
{
    FakeModel model;
    FoundationLLMClient client(&model);
    using Candidate = FoundationLLMClient::AlignCandidate;
    // Passed out of time order: the prompt numbers them by time.
    const QList<Candidate> candidates = { { "late", 2000, 2, 0 }, { "early", 100, 1, 0 }, { "mid", 500, 3, 0 } };
    model.replies = { decisions({ { 1, 1 }, { 2, 3 }, { 2, 0 }, { 3, 7 } }, "keyword") };
    const auto verdicts = TaskWaiter::wait(client.sequentialTakeAlignmentVerify({}, candidates, 24, 100, 40, true));
    EXPECT_EQ(verdicts, (QList<bool> { false, true, false }));
    ASSERT_EQ(model.log.prompts.size(), 1);
    // 100 frames at 24 is shown as 00:00:04, followed by the keyword the matcher suggested.
    EXPECT_TRUE(model.log.prompts[0].startsWith("TIMELINE-BLOCK 1/1 (Captions in Zeitreihenfolge):\n1. [00:00:04] \"early\"  (Matcher schlägt KW#1 vor)\n"));

    // A failing block keeps its captions; later blocks are still sent.
    model.replies = { decisions({ { 1, 0 } }, "keyword"), QJsonObject(), decisions({ { 1, 0 } }, "keyword") };
    // Candidates 10000 frames apart form three blocks with one request each; the middle request
    // fails and keeps "b", while the outer ones answer keyword 0 against the suggested 1 and are
    // rejected.
    const QList<Candidate> spread = { { "a", 0, 1, 0 }, { "b", 10000, 1, 0 }, { "c", 20000, 1, 0 } };
    EXPECT_EQ(TaskWaiter::wait(client.sequentialTakeAlignmentVerify({}, spread, 24, 30, 40, false)),
              (QList<bool> { false, true, false }));
}

TEST(FoundationSmokeMode, AsksTheFixedQuestion)
{
    FakeModel model;
    FoundationLLMClient client(&model);
    // runFoundationSmoke prints to stdout, which is captured so the final lines can be checked.
    testing::internal::CaptureStdout();
    const int status = CLIAdapter::runFoundationSmoke(client);
    const QString output = QString::fromStdString(testing::internal::GetCapturedStdout());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(model.log.prompts,
              QStringList { QStringLiteral("Antworte nur mit dem Wort JA oder NEIN: Ist Berlin die Hauptstadt von Deutschland?") });
    // Exactly one session with the fixed instruction and one prompt.
    EXPECT_EQ(model.log.instructions, QList<std::optional<QString>> { QStringLiteral("Du antwortest extrem knapp.") });
    // The padded reply from the fake session has to appear trimmed after RESPONSE:.
    EXPECT_TRUE(output.endsWith(QStringLiteral("RESPONSE: JA\n\u2705 FoundationModels läuft on-device.\n"))) << qPrintable(output);
}

TEST(FoundationSmokeMode, ReportsUnavailableAndFails)
{
    QProcess process;
    // The built binary runs as its own process without the fake model, so it sees the system's
    // unsupported status, prints the failure and has to exit with 1 within 30000 ms.
    process.start(QStringLiteral(KESTRUNE_BINARY), { QStringLiteral("--foundation-smoke") });
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()),
              QStringLiteral("=== Apple FoundationModels Smoke-Test ===\n"
                             "Status: macOS-Version unterstützt FoundationModels nicht (benötigt macOS 26+)\n"
                             "isAvailable: false\n"
                             "FAIL: Apple Intelligence nicht verfügbar auf diesem System.\n"));
}
