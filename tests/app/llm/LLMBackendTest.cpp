/*
 * Tests the language-model configuration and the Ollama client against the fake server.
 * OllamaClientTest points the client at the fake server through KESTRUNE_LLM_BASE_URL before each
 * test and removes the variable afterwards. Each test sets a handler, probes with checkStatus(),
 * and checks both what the client reports and which requests reached the server. Calls are awaited
 * through TaskWaiter::wait, which returns the task's result or lets its LLMBackendError reach the
 * test.
 */
#include "core/TaskWaiter.h"
#include "app/llm/FakeOllamaServer.h"

#include "llm/LLMConfig.h"
#include "llm/OllamaClient.h"

#include <QJsonArray>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

namespace {
// Points the client at a fake server for one test.
class OllamaClientTest : public ::testing::Test {
protected:
    // The server member is already listening when SetUp runs, so the URL carries its real port.
    void SetUp() override { qputenv("KESTRUNE_LLM_BASE_URL", server.baseUrl().toUtf8()); }
    void TearDown() override { qunsetenv("KESTRUNE_LLM_BASE_URL"); }

    // Declared before client, so it is constructed first and destroyed last.
    FakeOllamaServer server;
    OllamaClient client;
};

// Builds a /api/tags reply of the form {"models":[{"name":...},...]}.
QJsonObject tags(const QStringList& names)
{
    QJsonArray models;
    for (const QString& name : names)
        models.append(QJsonObject { { "name", name } });
    return QJsonObject { { "models", models } };
}
}

TEST(LLMConfigTest, RecommendationByPhysicalMemory)
{
    // The cases fix the boundaries: below 16 GiB gives the 2b model, 16 GiB up to just under 48
    // GiB gives 9b, and 48 GiB or more gives qwen3.6. The 16 GiB minus one byte case pins the
    // lower boundary to the exact byte.
    const std::vector<std::pair<uint64_t, QString>> cases = {
        { uint64_t(15) << 30, "qwen3.5:2b" },
        { uint64_t(16) << 30, "qwen3.5:9b" },
        { (uint64_t(16) << 30) - 1, "qwen3.5:2b" },
        { uint64_t(47) << 30, "qwen3.5:9b" },
        { uint64_t(48) << 30, "qwen3.6" },
    };
    for (const auto& [bytes, name] : cases)
        EXPECT_EQ(LLMConfig::recommendedModel(bytes).name, name) << bytes;
    EXPECT_EQ(LLMConfig::recommendedModels().at(1).note, QStringLiteral("Good \u2014 best efficiency"));
}

TEST(LLMConfigTest, JsonNeedsEveryKeyAndAKnownProvider)
{
    LLMConfig config;
    QJsonObject json = config.toJson();
    // The default config must survive a toJson/fromJson round trip unchanged; a rejected object
    // makes fromJson return an empty result.
    EXPECT_EQ(LLMConfig::fromJson(json), config);
    json["provider"] = "lmstudio";
    EXPECT_EQ(LLMConfig::fromJson(json)->provider, LLMConfig::LLMProvider::lmstudio);
    json["provider"] = "openai";
    EXPECT_FALSE(LLMConfig::fromJson(json));
    json = config.toJson();
    json.remove("useForExplanations");
    EXPECT_FALSE(LLMConfig::fromJson(json));
    json = config.toJson();
    // A number stored as a string is rejected, so value types are checked and not only key
    // presence.
    json["maxTokens"] = "100";
    EXPECT_FALSE(LLMConfig::fromJson(json));
}

TEST(LLMConfigTest, BaseAddressPerProvider)
{
    // Cleared first so an override left by another test cannot change the expected default
    // addresses.
    qunsetenv("KESTRUNE_LLM_BASE_URL");
    LLMConfig config;
    EXPECT_EQ(config.baseURL(), QUrl("http://localhost:11434"));
    config.provider = LLMConfig::LLMProvider::lmstudio;
    EXPECT_EQ(config.baseURL(), QUrl("http://localhost:1234"));
}

TEST_F(OllamaClientTest, ProbeChoosesTheActiveModel)
{
    // Of the two listed models the test expects the one whose name begins with qwen3.5:9b, and it
    // expects a single GET to /api/tags.
    server.handler = [](const FakeOllamaServer::Request&) { return FakeOllamaServer::json(tags({ "llama3:8b", "qwen3.5:9b-instruct" })); };
    TaskWaiter::wait(client.checkStatus());
    EXPECT_TRUE(client.isAvailable());
    EXPECT_EQ(client.loadedModel(), QStringLiteral("qwen3.5:9b-instruct"));
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests.first().method, "GET");
    EXPECT_EQ(server.requests.first().path, "/api/tags");

    // When no name matches, the only listed model is still chosen; an empty list gives no model.
    EXPECT_EQ(OllamaClient::chooseLoadedModel({ "llama3:8b" }, "qwen3.5:9b"), QStringLiteral("llama3:8b"));
    EXPECT_EQ(OllamaClient::chooseLoadedModel({}, "qwen3.5:9b"), std::nullopt);
}

TEST_F(OllamaClientTest, ProbeOutcomes)
{
    // An empty model list still counts as available, just with no loaded model; HTTP 503 and a
    // body that is not JSON both count as unavailable.
    server.handler = [](const FakeOllamaServer::Request&) { return FakeOllamaServer::json(tags({})); };
    TaskWaiter::wait(client.checkStatus());
    EXPECT_TRUE(client.isAvailable());
    EXPECT_EQ(client.loadedModel(), std::nullopt);

    server.handler = [](const FakeOllamaServer::Request&) { return FakeOllamaServer::Reply { 503, "{}", false }; };
    TaskWaiter::wait(client.checkStatus());
    EXPECT_FALSE(client.isAvailable());

    server.handler = [](const FakeOllamaServer::Request&) { return FakeOllamaServer::Reply { 200, "not json", false }; };
    TaskWaiter::wait(client.checkStatus());
    EXPECT_FALSE(client.isAvailable());
}

TEST_F(OllamaClientTest, CompletionBeforeAnyProbeSendsNothing)
{
    try {
        // No checkStatus() has run, so the client must refuse before contacting the server, which
        // the empty request list confirms.
        TaskWaiter::wait(client.complete("hi", std::nullopt));
        FAIL() << "expected an error";
    } catch (const LLMBackendError& error) {
        EXPECT_EQ(error.description(), QStringLiteral("Ollama is not running. Start it with: ollama serve"));
    }
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(OllamaClientTest, GenerateRequestAndTrimmedReply)
{
    server.handler = [](const FakeOllamaServer::Request& request) {
        if (request.path == "/api/tags")
            return FakeOllamaServer::json(tags({ "qwen3.5:9b" }));
        return FakeOllamaServer::json({ { "response", "\n 1 JA 90\n" }, { "done", true } });
    };
    // The model name and token limit set here must show up in the generate body, and the reply's
    // surrounding whitespace and newlines must be trimmed.
    client.config.modelName = "DeepSeek-R1";
    client.config.maxTokens = 240;
    TaskWaiter::wait(client.checkStatus());
    EXPECT_EQ(TaskWaiter::wait(client.complete("Frage", QString())), QStringLiteral("1 JA 90"));
    const FakeOllamaServer::Request& request = server.requests.last();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/generate");
    const QJsonObject body = request.json();
    EXPECT_EQ(body["model"].toString(), "DeepSeek-R1");
    EXPECT_EQ(body["prompt"].toString(), "Frage");
    EXPECT_EQ(body["stream"], QJsonValue(false));
    // With this model name and an empty QString system prompt, the body carries think:false and an
    // empty system string; with llama3 and no system prompt, neither key is sent.
    EXPECT_EQ(body["think"], QJsonValue(false));
    EXPECT_EQ(body["system"], QJsonValue(QString()));
    EXPECT_EQ(body["options"].toObject()["num_predict"].toInteger(), 240);
    EXPECT_DOUBLE_EQ(body["options"].toObject()["temperature"].toDouble(), 0.1);

    client.config.modelName = "llama3";
    const QJsonObject plain = client.generateRequestBody("p", std::nullopt);
    EXPECT_FALSE(plain.contains("think"));
    EXPECT_FALSE(plain.contains("system"));
}

TEST_F(OllamaClientTest, ServerErrorsAndTimeouts)
{
    bool hang = false;
    server.handler = [&hang](const FakeOllamaServer::Request& request) {
        if (request.path == "/api/tags")
            return FakeOllamaServer::json(tags({ "qwen3.5:9b" }));
        if (hang)
            return FakeOllamaServer::Reply { 200, {}, true };
        return FakeOllamaServer::Reply { 404, "{}", false };
    };
    TaskWaiter::wait(client.checkStatus());
    try {
        TaskWaiter::wait(client.complete("p", std::nullopt));
        FAIL() << "expected an error";
    } catch (const LLMBackendError& error) {
        EXPECT_EQ(error.description(), QStringLiteral("LLM server error: HTTP 404"));
    }
    hang = true;
    // The hanging reply never answers, so the 300 ms completion timeout has to end the call with
    // LLMBackendError.
    client.completionTimeoutMs = 300;
    EXPECT_THROW(TaskWaiter::wait(client.complete("p", std::nullopt)), LLMBackendError);

    // A reply without "response" is a decoding failure.
    hang = false;
    server.handler = [](const FakeOllamaServer::Request&) { return FakeOllamaServer::json({ { "done", true } }); };
    EXPECT_THROW(TaskWaiter::wait(client.complete("p", std::nullopt)), LLMBackendError);
}

TEST(OllamaClientUnreachable, ProbeReportsNotAvailable)
{
    // The test expects port 1 on loopback to refuse the connection, so the probe must end with the
    // client unavailable and not throw.
    qputenv("KESTRUNE_LLM_BASE_URL", "http://127.0.0.1:1");
    OllamaClient client;
    TaskWaiter::wait(client.checkStatus());
    EXPECT_FALSE(client.isAvailable());
    qunsetenv("KESTRUNE_LLM_BASE_URL");
}
