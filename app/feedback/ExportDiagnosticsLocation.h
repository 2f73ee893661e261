#pragma once
// Where the diagnostics of keyword exports and the one-time baselines of a session live, and the
// housekeeping of that folder: the newest export, keeping the newest exports, count, size and
// clearing. The folder is the custom folder of the user setting
// "developer.diagnostics.customFolderPath" when it is set, else ".exports" inside the session's
// own folder.
//
// Only files this program writes take part in rotation, clearing and the choice of the newest
// export ("export-*" copies and their manifests, the two baselines): a custom folder may hold
// anything else, and that is never removed or picked. No operation reports a failure; file
// system errors are absorbed where they occur.
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

class ExportDiagnosticsLocation {
public:
    enum class BaselineKind { script, match };

    // An export copy and the manifest path that belongs to it (which may not exist).
    struct ExportPair {
        QString fcpxml;
        QString manifest;
    };

    static QString customFolderKey() { return QStringLiteral("developer.diagnostics.customFolderPath"); }
    static QString exportPrefix() { return QStringLiteral("export-"); }

    // script, then match.
    static const QList<BaselineKind>& allBaselineKinds();
    static QString rawValue(BaselineKind kind);           // "script", "match"
    static QString baselineFileName(BaselineKind kind);   // "baseline-<kind>.json"

    // The folder to write into for the session; created when missing (a failure is ignored).
    static QString directory(const QUuid& sessionId);
    // directory(sessionId) + the baseline's file name.
    static QString baselineURL(const QUuid& sessionId, BaselineKind kind);

    // The export copy ("export-*.fcpxml") with the latest modification time (ties: the latest stamp)
    // and its manifest path; none when there is none or the folder cannot be listed.
    static std::optional<ExportPair> mostRecentExport(const QString& folder);
    // Removes all but the keepLast newest export copies (by name), each with its manifest.
    static void rotate(const QString& folder, int keepLast);
    // The ".fcpxml" files at the top of the folder; 0 when it cannot be listed.
    static int count(const QString& folder);
    // Bytes of every regular file in the folder and below; 0 when it does not exist.
    static qint64 sizeBytes(const QString& folder);
    // Removes the export copies, manifests and baselines; everything else stays.
    static void clear(const QString& folder);

    // True for the name of an export copy or manifest this program writes.
    static bool isExportFileName(const QString& name);
};
