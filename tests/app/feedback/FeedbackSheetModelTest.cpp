// The feedback sheet's context text, record and size text, and the diagnostics sheet's folder,
// figures, clearing and ticket, without widgets.
#include "feedback/DiagnosticsSheetModel.h"
#include "feedback/FeedbackSheetModel.h"

#include "ScopedEnv.h"
#include "core/AppPaths.h"
#include "core/UserDefaults.h"
#include "feedback/ExportDiagnosticsLocation.h"
#include "feedback/FeedbackRetryQueue.h"
#include "model/AppState.h"
#include "sessions/SessionManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void write(const QString& path, const QByteArray& bytes = "x")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class SessionScope {
public:
    explicit SessionScope(std::optional<QUuid> id) : m_previous(SessionManager::shared().currentSessionId())
    {
        SessionManager::shared().setCurrentSessionId(id);
        UserDefaults::shared().remove(ExportDiagnosticsLocation::customFolderKey());
    }
    ~SessionScope()
    {
        SessionManager::shared().setCurrentSessionId(m_previous);
        UserDefaults::shared().remove(ExportDiagnosticsLocation::customFolderKey());
    }

private:
    std::optional<QUuid> m_previous;
};

}   // namespace

TEST(FeedbackSheetModelTest, ContextListsPhaseCountsFilesScenesAndSession)
{
    AppState app;
    app.setCurrentPhase(WorkflowPhase::autoSequence);
    app.setLlmEnabled(false);
    QString context = FeedbackSheetModel::appKontext(app, std::nullopt);
    QStringList lines = context.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.first(), QStringLiteral("--- App-Status ---"));
    EXPECT_EQ(lines.at(1), QStringLiteral("Phase: 1. Transcribe"));
    EXPECT_TRUE(lines.contains(QStringLiteral("LLM aktiv: nein")));
    EXPECT_EQ(lines.size(), 8);

    app.setCurrentPhase(WorkflowPhase::keywords);
    app.setLlmEnabled(true);
    app.setLlmModelName(QStringLiteral("m1"));
    app.setAudioFileURL(QUrl::fromLocalFile(QStringLiteral("/media/x/day1/take.wav")));
    app.setSelectedScenes({ QStringLiteral("9"), QStringLiteral("10") });
    app.setSelectedSceneNumber(QStringLiteral("4"));
    const QUuid session = QUuid::fromString(QStringLiteral("{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}"));
    lines = FeedbackSheetModel::appKontext(app, session).split(QLatin1Char('\n'));
    EXPECT_EQ(lines.at(1), QStringLiteral("Phase: 4. Keywords"));
    EXPECT_TRUE(lines.contains(QStringLiteral("LLM aktiv: ja (m1)")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Audio: take.wav")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Szenen: 10, 9")));
    EXPECT_EQ(lines.last(), QStringLiteral("Session: 0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"));
    app.setSelectedScenes({});
    EXPECT_TRUE(FeedbackSheetModel::appKontext(app, std::nullopt).contains(QStringLiteral("\nSzene: 4")));
}

TEST(FeedbackSheetModelTest, RecordTakesTheFieldsAsTheSheetHoldsThem)
{
    AppState app;
    FeedbackSheetModel::Fields fields;
    fields.text = QStringLiteral("  it broke  \n");
    fields.submitterEmail = QStringLiteral("   ");
    fields.herkunft = QStringLiteral(" About ");
    fields.screenshotMitschicken = false;
    fields.screenshotData = QByteArray("png");
    FeedbackService::Payload payload = FeedbackSheetModel::buildPayload(fields, app, std::nullopt);
    EXPECT_EQ(payload.text, fields.text);   // as typed
    EXPECT_EQ(payload.submitterEmail, std::nullopt);
    EXPECT_EQ(payload.screenshotPNG, std::nullopt);
    EXPECT_EQ(payload.appModule, QStringLiteral("Kestrune Pro"));
    EXPECT_TRUE(payload.diagnose.contains(QStringLiteral("Bereich: About\n--- App-Status ---")));

    fields.herkunft.clear();
    fields.screenshotMitschicken = true;
    fields.submitterEmail = QStringLiteral(" me@example.org ");
    payload = FeedbackSheetModel::buildPayload(fields, app, std::nullopt);
    EXPECT_EQ(payload.screenshotPNG, QByteArray("png"));
    EXPECT_EQ(payload.submitterEmail, QStringLiteral("me@example.org"));
    EXPECT_FALSE(payload.diagnose.contains(QStringLiteral("Bereich:")));

    EXPECT_FALSE(FeedbackSheetModel::canSend(QStringLiteral(" \n\t "), false));
    EXPECT_TRUE(FeedbackSheetModel::canSend(QStringLiteral(" x "), false));
    EXPECT_FALSE(FeedbackSheetModel::canSend(QStringLiteral("x"), true));
    EXPECT_EQ(FeedbackSheetModel::formatBytes(2097152), QStringLiteral("2.0 MB"));
    EXPECT_EQ(FeedbackSheetModel::formatBytes(10240), QStringLiteral("10 KB"));
    EXPECT_FALSE(FeedbackSheetModel::contextNote().contains(QStringLiteral("personal data")));
}

TEST(FeedbackSheetModelTest, DiagnosticsWithoutSessionShowTheDefaultPlaceAndSendNothing)
{
    SessionScope none(std::nullopt);
    QTemporaryDir dir;
    FeedbackRetryQueue queue(dir.filePath("queue.json"), [](FeedbackService::Payload) -> QCoro::Task<QString> { co_return QString(); });
    EXPECT_EQ(DiagnosticsSheetModel::locationText(), QStringLiteral("Default (with session)"));
    EXPECT_EQ(DiagnosticsSheetModel::currentDiagnosticsDirectory(),
              QDir(AppPaths::applicationSupportFolder()).filePath(QStringLiteral("Kestrune Pro/.exports")));
    const auto stats = DiagnosticsSheetModel::refreshDiagnosticsStats();
    EXPECT_EQ(stats, DiagnosticsSheetModel::Stats {});
    EXPECT_EQ(DiagnosticsSheetModel::latestExportLabel(stats), QStringLiteral("Latest export XML (none yet \u2014 export to FCP first)"));
    EXPECT_EQ(DiagnosticsSheetModel::statsText(stats), QStringLiteral("On disk: 0 exports, 0 bytes"));
    EXPECT_EQ(DiagnosticsSheetModel::sendDiagnosticsTicket(queue), DiagnosticsSheetModel::nothingToSendStatus());
    EXPECT_TRUE(queue.queue().entries().isEmpty());
    EXPECT_FALSE(DiagnosticsSheetModel::introText().contains(QStringLiteral("personal data")));
    EXPECT_TRUE(DiagnosticsSheetModel::sendNote().contains(QStringLiteral("media paths")));
}

TEST(FeedbackSheetModelTest, DiagnosticsOfACustomFolderClearAndTicket)
{
    QTemporaryDir dir;
    const QUuid session = QUuid::createUuid();
    SessionScope scope(session);
    const QString custom = dir.filePath("custom");
    QDir().mkpath(custom);
    write(custom + "/export-2025-03-02T140307-045.fcpxml", "<fcpxml/>");
    write(custom + "/export-2025-03-02T140307-045.json", "{}");
    write(custom + "/notes.txt", "mine");
    DiagnosticsSheetModel::setCustomFolderPath(custom);
    EXPECT_EQ(DiagnosticsSheetModel::locationText(), custom);
    auto stats = DiagnosticsSheetModel::refreshDiagnosticsStats();
    EXPECT_EQ(stats.fileCount, 1);
    EXPECT_EQ(stats.mostRecentExportName, QStringLiteral("export-2025-03-02T140307-045.fcpxml"));
    EXPECT_FALSE(stats.hasScriptBaseline);

    FeedbackRetryQueue queue(dir.filePath("queue.json"), [](FeedbackService::Payload) -> QCoro::Task<QString> {
        throw FeedbackError::transport(QStringLiteral("offline"));
        co_return QString();
    }, [](double) -> QCoro::Task<void> { co_return; });
    {
        ScopedEnv url("KESTRUNE_FEEDBACK_URL", nullptr);
        EXPECT_EQ(DiagnosticsSheetModel::sendDiagnosticsTicket(queue),
                  QStringLiteral("Queued (2 files) \u2014 no feedback address is set; it will be sent once one is."));
    }
    EXPECT_EQ(queue.queue().entries().size(), 1);
    EXPECT_EQ(DiagnosticsSheetModel::sentStatus(1, true), QStringLiteral("Sent (1 file)."));
    EXPECT_EQ(DiagnosticsSheetModel::sentStatus(3, true), QStringLiteral("Sent (3 files)."));

    DiagnosticsSheetModel::clear();
    stats = DiagnosticsSheetModel::refreshDiagnosticsStats();
    EXPECT_EQ(stats.fileCount, 0);
    EXPECT_EQ(stats.mostRecentExportName, std::nullopt);
    EXPECT_TRUE(QFile::exists(custom + "/notes.txt"));   // only our files go

    // Back to the session folder: the baselines show there.
    DiagnosticsSheetModel::setCustomFolderPath(QString());
    write(ExportDiagnosticsLocation::baselineURL(session, ExportDiagnosticsLocation::BaselineKind::script), "{}");
    stats = DiagnosticsSheetModel::refreshDiagnosticsStats();
    EXPECT_TRUE(stats.hasScriptBaseline);
    EXPECT_FALSE(stats.hasMatchBaseline);
    DiagnosticsSheetModel::clear();
    EXPECT_FALSE(DiagnosticsSheetModel::refreshDiagnosticsStats().hasScriptBaseline);
}
