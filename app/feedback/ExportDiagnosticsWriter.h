#pragma once
// Writes the diagnostics folder of the current session: a copy of every keyword export with its
// manifest, and the one-time baselines of the first script parse and the first matching run.
// Gathers the baselines and the newest export into a diagnostics ticket (a feedback record).
//
// Stamps are UTC ("yyyy-MM-dd'T'HHmmss-SSS"), so names sort in time order whatever the time
// zone or daylight saving; an export whose stamp is already taken gets "-NNN" appended, so two
// exports in one millisecond never overwrite each other. Nothing here reports a failure; without
// a current session nothing is written. Main thread.
#include "feedback/ExportDiagnosticsLocation.h"
#include "feedback/FeedbackService.h"
#include "model/MatchResult.h"
#include "model/keywords/DialogueKeyword.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

class ExportDiagnosticsWriter {
public:
    static QString exportTriggerFCP() { return QStringLiteral("Export to FCP"); }
    static QString exportTriggerDisk() { return QStringLiteral("Save FCPXML to Disk"); }

    // "2025-03-14T091502-123" for 14 March 2025 09:15:02.123 UTC.
    static QString stamp(const QDateTime& now);

    // Writes "export-<stamp>.fcpxml" and its manifest, then keeps the 20 newest exports.
    static void saveExportCopy(const QString& xml, qint64 keywordCount, qint64 clipCount, bool includeZusatztitel,
                               bool includeActionCut, bool markRejectedOutsideActionCut, qint64 handleStartFrames,
                               qint64 handleEndFrames, double frameRate, const std::optional<QString>& exportScope,
                               const QString& trigger, const QDateTime& now);
    // Writes "baseline-script.json" unless it exists.
    static void saveScriptBaselineIfNeeded(const QList<DialogueKeyword>& lines, const QDateTime& now);
    // Writes "baseline-match.json" unless it exists.
    static void saveMatchBaselineIfNeeded(const QList<MatchResult>& results,
                                          const QHash<QUuid, DialogueKeyword>& keywordStore, const QDateTime& now);

    // The baselines (script, match), then the newest export copy and its manifest, each when it
    // can be read.
    static QList<FeedbackService::FileAttachment> diagnosticsAttachments(const QUuid& sessionId);
    // The diagnostics ticket of the current session: its attachments, a context naming the
    // session and the files, and a fixed message; none without a session or without files.
    static std::optional<FeedbackService::Payload> buildDiagnosticsTicketPayload();

private:
    static std::optional<QUuid> currentSessionId();
    static std::optional<QString> missingBaseline(ExportDiagnosticsLocation::BaselineKind kind);
};
