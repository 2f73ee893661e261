/*
 * Turns the application state and the sheet's fields into what the feedback sheet sends.
 * appKontext writes a plain-text status block from AppState. buildPayload puts that block, led by
 * an optional area line, through FeedbackService::sammeleDiagnose and copies the sheet's fields
 * into a Payload. senden then uploads the payload, and on a missing address or any thrown failure
 * it hands the payload to FeedbackRetryQueue and reports an Outcome for the status line.
 */
#include "feedback/FeedbackSheetModel.h"

#include "feedback/FeedbackRetryQueue.h"
#include "model/AppState.h"
#include "model/TranscriptionModelVersion.h"

#include <QFileInfo>
#include <QStringList>

namespace {

// autoSequence and transcribe share the first title; a value outside the listed cases ends with an
// empty title.
QString phaseTitle(WorkflowPhase phase)
{
    switch (phase) {
    case WorkflowPhase::autoSequence:
    case WorkflowPhase::transcribe:
        return QStringLiteral("1. Transcribe");
    case WorkflowPhase::scriptParsing:
        return QStringLiteral("2. Script");
    case WorkflowPhase::matchCaptions:
        return QStringLiteral("3. Matching");
    case WorkflowPhase::keywords:
        return QStringLiteral("4. Keywords");
    }
    return QString();
}

QString lastComponent(const QUrl& url)
{
    // A local file gives the name from its local path, any other URL the last segment of its path,
    // so only a file name, never a directory, enters the context.
    return QFileInfo(url.isLocalFile() ? url.toLocalFile() : url.path()).fileName();
}

}   // namespace

QString FeedbackSheetModel::appKontext(const AppState& appState, const std::optional<QUuid>& sessionId)
{
    QStringList lines;
    lines << QStringLiteral("--- App-Status ---");
    lines << QStringLiteral("Phase: ") + phaseTitle(appState.currentPhase());
    lines << QStringLiteral("Keywords: %1").arg(appState.keywordOrder().size());
    lines << QStringLiteral("Captions: %1").arg(appState.captions().size());
    lines << QStringLiteral("Match-Ergebnisse: %1").arg(appState.matchResults().size());
    lines << QStringLiteral("Transkript-Segmente: %1").arg(appState.transcription().result().size());
    lines << QStringLiteral("Transkriptions-Engine: ") + TranscriptionModelVersions::displayName(appState.transcription().modelVersion());
    lines << QStringLiteral("LLM aktiv: ")
            + (appState.llmEnabled() ? QStringLiteral("ja (%1)").arg(appState.llmModelName()) : QStringLiteral("nein"));
    if (appState.audioFileURL())
        lines << QStringLiteral("Audio: ") + lastComponent(*appState.audioFileURL());
    if (appState.videoFileURL())
        lines << QStringLiteral("Video: ") + lastComponent(*appState.videoFileURL());
    if (!appState.selectedScenes().isEmpty()) {
        // The selection is copied into a list so it can be sorted, which gives the same line for
        // the same scenes whatever order the selection holds them in.
        QStringList scenes(appState.selectedScenes().cbegin(), appState.selectedScenes().cend());
        scenes.sort();   // plain text order: "10" before "9"
        lines << QStringLiteral("Szenen: ") + scenes.join(QStringLiteral(", "));
    } else if (appState.selectedSceneNumber()) {
        lines << QStringLiteral("Szene: ") + *appState.selectedSceneNumber();
    }
    if (sessionId)
        lines << QStringLiteral("Session: ") + sessionId->toString(QUuid::WithoutBraces).toUpper();
    return lines.join(QLatin1Char('\n'));
}

FeedbackService::Payload FeedbackSheetModel::buildPayload(const Fields& fields, const AppState& appState,
                                                          const std::optional<QUuid>& sessionId)
{
    QString context = appKontext(appState, sessionId);
    const QString area = fields.herkunft.trimmed();
    // The area line goes in front of the status block, so it follows the diagnose header lines
    // that sammeleDiagnose adds.
    if (!area.isEmpty())
        context = QStringLiteral("Bereich: ") + area + QLatin1Char('\n') + context;
    FeedbackService::Payload payload;
    payload.text = fields.text;
    payload.userName = fields.userName;
    payload.appVersion = fields.appVersion;
    payload.osVersion = fields.osVersion;
    payload.appModule = QStringLiteral("Kestrune Pro");
    payload.diagnose = FeedbackService::sammeleDiagnose(context);
    // The screenshot bytes are copied only while the toggle is on; with the toggle on but no
    // captured data, screenshotPNG stays empty.
    if (fields.screenshotMitschicken)
        payload.screenshotPNG = fields.screenshotData;
    const QString email = fields.submitterEmail.trimmed();
    if (!email.isEmpty())
        payload.submitterEmail = email;
    return payload;
}

QCoro::Task<FeedbackSheetModel::Outcome> FeedbackSheetModel::senden(FeedbackService::Payload payload,
                                                                     FeedbackRetryQueue& queue)
{
    // Without an endpoint no request is tried; the record is still queued so a later executor can
    // deliver it.
    if (!FeedbackService::shared().endpoint()) {
        queue.enqueue(payload);
        co_return Outcome { false, noAddressStatus() };
    }
    try {
        // Any exception from send, of whatever type, is caught here, and control falls through to
        // queueing the record with the offline status.
        const QString id = co_await FeedbackService::shared().send(payload);
        co_return Outcome { true, QStringLiteral("Thanks! Feedback received (ID: %1)").arg(id) };
    } catch (...) {
    }
    queue.enqueue(payload);
    co_return Outcome { false, queuedStatus() };
}

QString FeedbackSheetModel::formatBytes(qint64 bytes)
{
    // For example, 10240 bytes is 10.0 KB and prints "10 KB", while 2097152 bytes is 2048 KB,
    // which reaches 1024 and prints "2.0 MB".
    const double kilobytes = double(bytes) / 1024.0;
    if (kilobytes >= 1024.0)
        return QString::asprintf("%.1f MB", kilobytes / 1024.0);
    return QString::asprintf("%.0f KB", kilobytes);
}

bool FeedbackSheetModel::canSend(const QString& text, bool sending)
{
    // trimmed() strips spaces, tabs and line breaks, so a message of only those keeps the button
    // off, as does a send already under way.
    return !sending && !text.trimmed().isEmpty();
}
