/*
 * Writes the current session's diagnostics folder and gathers its contents into a feedback
 * payload. Each public entry point except diagnosticsAttachments first asks SessionManager for the
 * current session and does nothing without one. ExportDiagnosticsLocation supplies the folder and
 * baseline paths, the export prefix and the rotation. An export copy gets a UTC stamp and a base
 * name that is free for both its .fcpxml and .json files; both files are written atomically, then
 * the folder is rotated. A baseline is written only while its file is absent, and
 * diagnosticsAttachments reads back the baselines and the newest export pair for
 * buildDiagnosticsTicketPayload.
 */
#include "feedback/ExportDiagnosticsWriter.h"

#include "core/JsonEncoding.h"
#include "feedback/ExportDiagnosticsRecords.h"
#include "sessions/SessionManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace {
// Serializes on a single line; every diagnostics JSON file goes through here.
QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Returns none when the file cannot be opened, for example when it does not exist, so callers can
// simply skip that attachment.
std::optional<QByteArray> readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// The first free base name for the stamp: "export-<stamp>", then "export-<stamp>-001", ...
QString freeExportBase(const QDir& dir, const QString& stamp)
{
    const QString base = ExportDiagnosticsLocation::exportPrefix() + stamp;
    // A name counts as taken if either extension exists, so an export copy and its manifest always
    // share one base name and never pair with another export's file.
    auto taken = [&dir](const QString& name) {
        return QFileInfo::exists(dir.filePath(name + QStringLiteral(".fcpxml")))
            || QFileInfo::exists(dir.filePath(name + QStringLiteral(".json")));
    };
    if (!taken(base))
        return base;
    for (int n = 1;; ++n) {
        // Pads to three digits: n = 1 gives "-001" and n = 12 gives "-012"; past 999 the suffix
        // grows to four digits. The loop ends only at a free name.
        const QString candidate = base + QStringLiteral("-%1").arg(n, 3, 10, QLatin1Char('0'));
        if (!taken(candidate))
            return candidate;
    }
}
}

QString ExportDiagnosticsWriter::stamp(const QDateTime& now)
{
    // Converts to UTC before formatting so the local zone cannot change the name; "zzz" adds the
    // milliseconds.
    return now.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HHmmss-zzz"));
}

std::optional<QUuid> ExportDiagnosticsWriter::currentSessionId()
{
    return SessionManager::shared().currentSessionId();
}

void ExportDiagnosticsWriter::saveExportCopy(const QString& xml, qint64 keywordCount, qint64 clipCount,
                                             bool includeZusatztitel, bool includeActionCut,
                                             bool markRejectedOutsideActionCut, qint64 handleStartFrames,
                                             qint64 handleEndFrames, double frameRate,
                                             const std::optional<QString>& exportScope, const QString& trigger,
                                             const QDateTime& now)
{
    const auto session = currentSessionId();
    if (!session)
        return;
    const QDir dir(ExportDiagnosticsLocation::directory(*session));
    const QString when = stamp(now);
    // Aggregate initialization follows the field order of ExportDiagnosticsManifest, so the
    // parameters must stay in that order, with the app version placed third.
    ExportDiagnosticsManifest manifest { when, trigger, FeedbackService::appVersion(), keywordCount, clipCount, includeZusatztitel,
                                         includeActionCut, markRejectedOutsideActionCut, handleStartFrames,
                                         handleEndFrames, frameRate, exportScope };
    // The base name is chosen once, before either write, so both files use it.
    const QString base = freeExportBase(dir, when);
    JsonEncoding::writeFileAtomically(dir.filePath(base + QStringLiteral(".fcpxml")), xml.toUtf8());
    JsonEncoding::writeFileAtomically(dir.filePath(base + QStringLiteral(".json")), compact(manifest.toJson()));
    // Rotation runs only after both files exist, so the new export is among the copies it counts
    // and keeps.
    ExportDiagnosticsLocation::rotate(dir.path(), 20);
}

// The path of a baseline that is still to be written: none without a current session or when
// the file exists already (a baseline is written once).
std::optional<QString> ExportDiagnosticsWriter::missingBaseline(ExportDiagnosticsLocation::BaselineKind kind)
{
    const auto session = currentSessionId();
    if (!session)
        return std::nullopt;
    const QString path = ExportDiagnosticsLocation::baselineURL(*session, kind);
    // The existence check alone makes a baseline write-once: later calls in the same session
    // return here.
    if (QFileInfo::exists(path))
        return std::nullopt;
    return path;
}

void ExportDiagnosticsWriter::saveScriptBaselineIfNeeded(const QList<DialogueKeyword>& lines, const QDateTime& now)
{
    const auto path = missingBaseline(ExportDiagnosticsLocation::BaselineKind::script);
    if (!path)
        return;
    // The count comes from lines.size(), and the loop below appends one snapshot per line in the
    // same order.
    ExportDiagnosticsScriptBaseline baseline { stamp(now), FeedbackService::appVersion(), lines.size(), {} };
    for (const DialogueKeyword& line : lines)
        baseline.keywords.append(BaselineScriptKeywordSnapshot::of(line));
    JsonEncoding::writeFileAtomically(*path, compact(baseline.toJson()));
}

void ExportDiagnosticsWriter::saveMatchBaselineIfNeeded(const QList<MatchResult>& results,
                                                        const QHash<QUuid, DialogueKeyword>& keywordStore,
                                                        const QDateTime& now)
{
    const auto path = missingBaseline(ExportDiagnosticsLocation::BaselineKind::match);
    if (!path)
        return;
    // ExportDiagnosticsMatchBaseline::of builds the snapshots and the per-status counts from the
    // results and the store.
    const auto baseline = ExportDiagnosticsMatchBaseline::of(results, keywordStore, stamp(now), FeedbackService::appVersion());
    JsonEncoding::writeFileAtomically(*path, compact(baseline.toJson()));
}

QList<FeedbackService::FileAttachment> ExportDiagnosticsWriter::diagnosticsAttachments(const QUuid& sessionId)
{
    QList<FeedbackService::FileAttachment> attachments;
    // Baselines come first, in the order allBaselineKinds gives; a baseline that cannot be read is
    // skipped without an error.
    for (const auto kind : ExportDiagnosticsLocation::allBaselineKinds()) {
        const QString path = ExportDiagnosticsLocation::baselineURL(sessionId, kind);
        if (const auto data = readWhole(path))
            attachments.append({ QFileInfo(path).fileName(), *data });
    }
    const auto newest = ExportDiagnosticsLocation::mostRecentExport(ExportDiagnosticsLocation::directory(sessionId));
    if (newest) {
        // The newest export's .fcpxml is added before its manifest, and each is skipped if it
        // cannot be read.
        for (const QString& path : { newest->fcpxml, newest->manifest }) {
            if (const auto data = readWhole(path))
                attachments.append({ QFileInfo(path).fileName(), *data });
        }
    }
    return attachments;
}

std::optional<FeedbackService::Payload> ExportDiagnosticsWriter::buildDiagnosticsTicketPayload()
{
    const auto session = currentSessionId();
    if (!session)
        return std::nullopt;
    const QList<FeedbackService::FileAttachment> attachments = diagnosticsAttachments(*session);
    // Without a single readable file there is nothing to send, so no payload is built.
    if (attachments.isEmpty())
        return std::nullopt;
    // Used as the session name when the current session is not in the session list.
    QString name = QStringLiteral("Untitled session");
    for (const SessionInfo& info : SessionManager::shared().sessions()) {
        if (info.id == *session) {
            name = info.name;
            break;
        }
    }
    QStringList files;
    for (const auto& attachment : attachments)
        files << attachment.filename;
    // Each field goes on its own line; the file names are joined with ", " in attachment order.
    const QString context = QStringLiteral("Bereich: Diagnostics\nSession: ") + name + QStringLiteral("\nFiles: ")
        + files.join(QStringLiteral(", "));

    FeedbackService::Payload payload;
    payload.text = QStringLiteral("Automated diagnostics for session \"") + name
        + QStringLiteral("\". Sent via Send Diagnostics Ticket (Diagnostics), no manual report attached.");
    payload.userName = FeedbackService::userName();
    payload.appVersion = FeedbackService::appVersion();
    payload.osVersion = FeedbackService::osVersion();
    payload.appModule = QStringLiteral("Kestrune Pro");
    payload.diagnose = FeedbackService::sammeleDiagnose(context);
    // Because the attachment list is never empty here, send posts this payload as multipart rather
    // than JSON.
    payload.files = attachments;
    return payload;
}
