// The "LLM" tab at several installed memory sizes and against a fake language-model server on
// 127.0.0.1.
#include "SettingsTestSupport.h"

#include "ScopedEnv.h"
#include "app/llm/FakeOllamaServer.h"
#include "views/settings/LLMSettingsTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

using namespace settingstest;

// Fixture that opens the LLM tab at a chosen installed memory size.
class LLMSettingsTabTest : public SettingsFixture {
protected:
    // open's memory lambda reads this field on each call, so setting it here gives the new window
    // the chosen size in bytes, for example 16 → 17179869184.
    LLMSettingsTab& showTab(uint64_t gib)
    {
        memory = gib * GiB;
        SettingsView& window = open();
        window.selectTab(SettingsView::LLM);
        QApplication::processEvents();
        return *window.llmTab();
    }
    // The picker's row texts in order, including suffixes such as "(needs 32GB+)".
    static QStringList pickerRows(const LLMSettingsTab& tab)
    {
        QStringList rows;
        for (int i = 0; i < tab.modelPicker()->count(); ++i)
            rows.append(tab.modelPicker()->itemText(i));
        return rows;
    }
};

TEST_F(LLMSettingsTabTest, EnableSwitchAloneWhenOff)
{
    LLMSettingsTab& tab = showTab(16);
    EXPECT_FALSE(tab.enableToggle()->isChecked());
    EXPECT_FALSE(tab.modelPicker()->isVisibleTo(&tab));
    EXPECT_FALSE(tab.statusSection()->isVisibleTo(&tab));

    // Switching on shows the last known state; no check starts until asked.
    tab.enableToggle()->click();
    EXPECT_TRUE(state->llmEnabled());
    EXPECT_TRUE(tab.modelPicker()->isVisibleTo(&tab));
    EXPECT_TRUE(tab.statusSection()->isVisibleTo(&tab));
    EXPECT_EQ(tab.statusLabel()->text(), "Not running");
}

TEST_F(LLMSettingsTabTest, MemorySizes)
{
    // Each case gives the installed GiB, the expected memory and recommendation lines, the model
    // stored after the tab shows, the picker rows, and whether the warning is visible.
    struct Case {
        uint64_t gib;
        const char* memoryLine;
        const char* recommended;
        const char* modelAfterShowing;
        QStringList rows;
        bool warning;
    };
    // 48 GiB recommends qwen3.6 but 47 does not. At 64 and 48 showing the tab changes the stored
    // qwen3.5:9b to qwen3.6. At 8 the stored qwen3.5:9b stays chosen although the smaller model is
    // recommended, and the warning shows.
    const QList<Case> cases {
        { 64, "This Mac: 64 GB RAM", "Recommended: qwen3.6", "qwen3.6", { "qwen3.5:2b", "qwen3.5:9b", "qwen3.6" }, false },
        { 48, "This Mac: 48 GB RAM", "Recommended: qwen3.6", "qwen3.6", { "qwen3.5:2b", "qwen3.5:9b", "qwen3.6" }, false },
        { 47, "This Mac: 47 GB RAM", "Recommended: qwen3.5:9b", "qwen3.5:9b", { "qwen3.5:2b", "qwen3.5:9b", "qwen3.6" }, false },
        { 16, "This Mac: 16 GB RAM", "Recommended: qwen3.5:9b", "qwen3.5:9b",
          { "qwen3.5:2b", "qwen3.5:9b", "qwen3.6 (needs 32GB+)" }, false },
        { 8, "This Mac: 8 GB RAM", "Recommended: qwen3.5:2b", "qwen3.5:9b",
          { "qwen3.5:2b", "qwen3.5:9b (needs 16GB+)", "qwen3.6 (needs 32GB+)" }, true },
    };
    // Points the client at a loopback address for the table, so any status check the tab starts
    // stays on this machine.
    ScopedEnv server("KESTRUNE_LLM_BASE_URL", "http://127.0.0.1:9");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gib);
        // Reset on each pass because an earlier case may have changed the stored model or the
        // switch.
        state->setLlmModelName("qwen3.5:9b");
        state->setLlmEnabled(true);
        LLMSettingsTab& tab = showTab(c.gib);
        EXPECT_EQ(tab.memoryLabel()->text(), c.memoryLine);
        EXPECT_EQ(tab.recommendedLabel()->text(), c.recommended);
        EXPECT_EQ(state->llmModelName(), c.modelAfterShowing);
        EXPECT_EQ(pickerRows(tab), c.rows);
        EXPECT_EQ(tab.modelPicker()->currentData().toString(), c.modelAfterShowing);
        EXPECT_EQ(tab.warningLabel()->isVisibleTo(&tab), c.warning);
        if (c.gib == 8) {
            EXPECT_EQ(tab.warningLabel()->text(), "This model needs 16+ GB RAM. Your Mac has 8 GB.");
        }
    }

    // On 16 GiB, choosing the big model shows its details and the warning.
    LLMSettingsTab& tab = showTab(16);
    // setCurrentIndex alone does not emit activated, so the signal is emitted to run the tab's
    // handler.
    tab.modelPicker()->setCurrentIndex(2);
    emit tab.modelPicker()->activated(2);
    EXPECT_EQ(state->llmModelName(), "qwen3.6");
    EXPECT_EQ(tab.detailTexts(), (QStringList { "23 GB", "F1: 91.2%", "Very good \u2014 highest quality" }));
    EXPECT_EQ(tab.warningLabel()->text(), "This model needs 32+ GB RAM. Your Mac has 16 GB.");
    EXPECT_TRUE(tab.warningLabel()->isVisibleTo(&tab));
    // A model outside the catalogue shows no details.
    state->setLlmModelName("llama3");
    EXPECT_TRUE(tab.detailTexts().isEmpty());
    // The use switches write into the client's settings.
    tab.explanationsToggle()->click();
    EXPECT_FALSE(client->config.useForExplanations);
    EXPECT_TRUE(client->config.useForVerification);
}

TEST_F(LLMSettingsTabTest, StatusAgainstALoopbackServer)
{
    FakeOllamaServer server;
    QJsonArray models;
    int status = 200;
    // Only /api/tags is answered, with the current models array and status. Both are captured by
    // reference, so each later check sees the values set just before it.
    server.handler = [&](const FakeOllamaServer::Request& request) {
        if (request.path != "/api/tags")
            return FakeOllamaServer::Reply { 404, {}, false };
        return FakeOllamaServer::json(QJsonObject { { "models", models } }, status);
    };
    ScopedEnv env("KESTRUNE_LLM_BASE_URL", server.baseUrl().toUtf8());
    state->setLlmEnabled(true);

    // Connected: the client compares the name it holds, not the one picked since.
    models = QJsonArray { QJsonObject { { "name", "qwen3.5:9b" } }, QJsonObject { { "name", "qwen3.6" } } };
    // The spy exists before the tab is shown, because showing it starts a check. The count test
    // covers a signal that arrived during showing, and the wait covers a later one.
    QSignalSpy statuses(client.get(), &OllamaClient::statusChanged);
    LLMSettingsTab& tab = showTab(16);  // showing the tab checks once
    ASSERT_TRUE(statuses.count() > 0 || statuses.wait(10000));
    // Notes the current signal count, starts a check, and waits up to 10 s for one more
    // statusChanged.
    auto checkAndWait = [&](const std::function<void()>& start) {
        const qsizetype seen = statuses.count();
        start();
        EXPECT_TRUE(QTest::qWaitFor([&]() { return statuses.count() > seen; }, 10000));
    };
    state->setLlmModelName("qwen3.6");
    checkAndWait([&]() { tab.checkButton()->click(); });
    EXPECT_EQ(tab.statusLabel()->text(), "Connected \u2014 qwen3.5:9b");
    EXPECT_TRUE(tab.statusDotIsGreen());
    EXPECT_FALSE(tab.installHintLabel()->isVisibleTo(&tab));

    // A listed name that begins with the held one is the active model (the client's rule: the
    // listed name, as the server's own tags name it).
    models = QJsonArray { QJsonObject { { "name", "llama3" } }, QJsonObject { { "name", "qwen3.5:9b-instruct-q4" } } };
    checkAndWait([&]() { tab.check(); });
    EXPECT_EQ(tab.statusLabel()->text(), "Connected \u2014 qwen3.5:9b-instruct-q4");

    // No models: connected, "no model".
    models = QJsonArray {};
    checkAndWait([&]() { tab.check(); });
    EXPECT_EQ(tab.statusLabel()->text(), "Connected \u2014 no model");

    // HTTP 404: red, "Not running", both hints naming the picked model.
    status = 404;
    checkAndWait([&]() { tab.check(); });
    EXPECT_EQ(tab.statusLabel()->text(), "Not running");
    EXPECT_FALSE(tab.statusDotIsGreen());
    EXPECT_TRUE(tab.startHintLabel()->isVisibleTo(&tab));
    EXPECT_EQ(tab.startHintLabel()->text(), "Start Ollama: open Terminal, run `ollama serve`");
    // The install hint names qwen3.6, the picked model, even though the connected line named the
    // model the client holds.
    EXPECT_EQ(tab.installHintLabel()->text(), "Install model: `ollama pull qwen3.6`");
}
