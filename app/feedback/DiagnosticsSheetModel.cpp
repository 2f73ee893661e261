/*
 * Backs the diagnostics sheet with static helpers. The folder is the custom setting when set, else
 * the current session's folder, else a fixed place under the application support folder. Counts,
 * size, baseline flags and the newest export name are all read from ExportDiagnosticsLocation for
 * that folder. Row texts are fixed English strings, and statsText and sentStatus fill in the
 * numbers. Sending builds the ticket with ExportDiagnosticsWriter and hands it to the retry queue;
 * the returned text only reports whether a feedback endpoint is configured.
 */
#include "feedback/DiagnosticsSheetModel.h"

#include "core/AppPaths.h"
#include "core/UserDefaults.h"
#include "feedback/ExportDiagnosticsLocation.h"
#include "feedback/ExportDiagnosticsWriter.h"
#include "feedback/FeedbackRetryQueue.h"
#include "sessions/SessionManager.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

QString DiagnosticsSheetModel::customFolderPath()
{
    return UserDefaults::shared().string(ExportDiagnosticsLocation::customFolderKey());
}

void DiagnosticsSheetModel::setCustomFolderPath(const QString& path)
{
    UserDefaults::shared().set(ExportDiagnosticsLocation::customFolderKey(), path);
}

QString DiagnosticsSheetModel::currentDiagnosticsDirectory()
{
    const QString custom = customFolderPath();
    // A set custom folder wins even without a session, and it is returned as stored without being
    // created.
    if (!custom.isEmpty())
        return custom;
    // ExportDiagnosticsLocation::directory creates the session folder as a side effect of this
    // lookup.
    if (const auto session = SessionManager::shared().currentSessionId())
        return ExportDiagnosticsLocation::directory(*session);
    // Without a session this fallback path is only computed, never created, so the stats read as
    // zero while it does not exist.
    return QDir(AppPaths::applicationSupportFolder()).filePath(QStringLiteral("Kestrune Pro/.exports"));
}

DiagnosticsSheetModel::Stats DiagnosticsSheetModel::refreshDiagnosticsStats()
{
    const QString folder = currentDiagnosticsDirectory();
    Stats stats;
    // count takes every top-level ".fcpxml" file, while sizeBytes adds every regular file in and
    // below the folder, baselines and unrelated files included.
    stats.fileCount = ExportDiagnosticsLocation::count(folder);
    stats.sizeBytes = ExportDiagnosticsLocation::sizeBytes(folder);
    // Both baseline flags stay false without a session; baselineURL goes through directory(), so
    // checking them can create the session folder.
    if (const auto session = SessionManager::shared().currentSessionId()) {
        using Kind = ExportDiagnosticsLocation::BaselineKind;
        stats.hasScriptBaseline = QFileInfo::exists(ExportDiagnosticsLocation::baselineURL(*session, Kind::script));
        stats.hasMatchBaseline = QFileInfo::exists(ExportDiagnosticsLocation::baselineURL(*session, Kind::match));
    }
    // Only the file name of the newest copy is kept; with no copy, latestExportLabel falls back to
    // its none-yet text.
    if (const auto newest = ExportDiagnosticsLocation::mostRecentExport(folder))
        stats.mostRecentExportName = QFileInfo(newest->fcpxml).fileName();
    return stats;
}

void DiagnosticsSheetModel::clear()
{
    // Clears the same folder that the stats and the location row describe.
    ExportDiagnosticsLocation::clear(currentDiagnosticsDirectory());
}

QString DiagnosticsSheetModel::locationText()
{
    const QString custom = customFolderPath();
    return custom.isEmpty() ? QStringLiteral("Default (with session)") : custom;
}

QString DiagnosticsSheetModel::statsText(const Stats& stats)
{
    // English locale and SI units with one decimal: 1 200 000 bytes reads "1.2 MB".
    return QStringLiteral("On disk: %1 exports, %2")
        .arg(stats.fileCount)
        .arg(QLocale(QLocale::English).formattedDataSize(stats.sizeBytes, 1, QLocale::DataSizeSIFormat));
}

QString DiagnosticsSheetModel::latestExportLabel(const Stats& stats)
{
    return stats.mostRecentExportName ? QStringLiteral("Latest export: ") + *stats.mostRecentExportName
                                      : QStringLiteral("Latest export XML (none yet \u2014 export to FCP first)");
}

QString DiagnosticsSheetModel::introText()
{
    return QStringLiteral("Always on, automatic \u2014 no data to type, nothing to pick. Every \"Send to Final Cut Pro\" "
                          "saves a local copy of the exact XML that went out, and the first script parse / first match "
                          "run each save a one-time baseline of the raw automatic result, before any manual edit. "
                          "Purely local: no network call until you press Send below.");
}

QString DiagnosticsSheetModel::clearingNote()
{
    return QStringLiteral("Only the current session's folder is shown here (or the custom folder above, if set) \u2014 "
                          "clearing only removes saved diagnostics, never your actual export files. Clearing also "
                          "re-arms the two baselines (they'll be captured fresh on the next parse/match).");
}

QString DiagnosticsSheetModel::sendNote()
{
    return QStringLiteral("Send Diagnostics Ticket sends exactly the diagnostics ticked above to the feedback inbox, the "
                          "same place where every other report lands: your script lines, the matched transcript texts, "
                          "the newest export with its clip names and media paths, and your account name.");
}

QString DiagnosticsSheetModel::sentStatus(int fileCount, bool addressConfigured)
{
    // The singular is used only for exactly one file; 0 reads "0 files".
    const QString files = QStringLiteral("%1 file%2").arg(fileCount).arg(fileCount == 1 ? QString() : QStringLiteral("s"));
    if (!addressConfigured)
        return QStringLiteral("Queued (%1) \u2014 no feedback address is set; it will be sent once one is.").arg(files);
    return QStringLiteral("Sent (%1).").arg(files);
}

QString DiagnosticsSheetModel::sendDiagnosticsTicket(FeedbackRetryQueue& queue)
{
    const auto ticket = ExportDiagnosticsWriter::buildDiagnosticsTicketPayload();
    // When no ticket can be built, nothing is queued and the nothing-to-send text is returned.
    if (!ticket)
        return nothingToSendStatus();
    // The ticket is queued whether or not an endpoint is set; the status text only tells which
    // case applies.
    queue.enqueue(*ticket);
    // An absent file list counts as zero files.
    return sentStatus(int(ticket->files.value_or(QList<FeedbackService::FileAttachment> {}).size()),
                      FeedbackService::shared().endpoint().has_value());
}
