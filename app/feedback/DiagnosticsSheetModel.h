#pragma once
// What the diagnostics sheet shows and does, apart from its widgets: the folder it describes
// (the custom folder, the current session's folder, or the default place without a session),
// its counts and captures, the texts of its rows, clearing it, and handing the diagnostics
// ticket of the current session to the feedback retry queue. Main thread.
#include <QString>
#include <optional>

class FeedbackRetryQueue;

class DiagnosticsSheetModel {
public:
    DiagnosticsSheetModel() = delete;

    struct Stats {
        int fileCount = 0;
        qint64 sizeBytes = 0;
        bool hasScriptBaseline = false;
        bool hasMatchBaseline = false;
        std::optional<QString> mostRecentExportName;
        bool operator==(const Stats&) const = default;
    };

    // The setting "developer.diagnostics.customFolderPath" ("" = none).
    static QString customFolderPath();
    static void setCustomFolderPath(const QString& path);
    // The custom folder; else the current session's folder (created); else "<data folder>/.exports"
    // (not created).
    static QString currentDiagnosticsDirectory();
    static Stats refreshDiagnosticsStats();
    // Removes the export copies, manifests and baselines of the shown folder.
    static void clear();

    static QString locationText();   // the custom path, or "Default (with session)"
    static QString statsText(const Stats& stats);   // "On disk: 3 exports, 1.2 MB"
    static QString latestExportLabel(const Stats& stats);
    static QString introText();
    static QString clearingNote();
    static QString sendNote();
    static QString nothingToSendStatus()
    {
        return QStringLiteral("Nothing to send yet \u2014 no active session or no diagnostics captured.");
    }
    // "Sent (1 file)." / "Sent (3 files)."; with no feedback address, that it waits in the queue.
    static QString sentStatus(int fileCount, bool addressConfigured);

    // Queues the current session's ticket. The status text for the send row.
    static QString sendDiagnosticsTicket(FeedbackRetryQueue& queue);
};
