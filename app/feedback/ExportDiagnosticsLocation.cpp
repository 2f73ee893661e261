/*
 * Locates and maintains the diagnostics folder. Each listing goes through topLevelFiles, which
 * yields nothing for an empty or missing folder. The program's own files are recognised by name:
 * export copies by the "export-" prefix with ".fcpxml", manifests with ".json", and baselines by
 * their fixed names. The newest export, rotation and clearing act on those names alone and only at
 * the top level; only the size descends into subfolders. File removals ignore their results.
 */
#include "feedback/ExportDiagnosticsLocation.h"

#include "core/UserDefaults.h"
#include "sessions/SessionManager.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace {
const QString kFcpxmlSuffix = QStringLiteral(".fcpxml");
const QString kJsonSuffix = QStringLiteral(".json");

QFileInfoList topLevelFiles(const QString& folder)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return {};
    // Hidden and system files are listed too, in no order; callers that need an order sort for
    // themselves.
    return dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
}

bool isExportCopy(const QString& name)
{
    // A manifest (".json") is not a copy; only the ".fcpxml" side decides which exports exist.
    return name.startsWith(ExportDiagnosticsLocation::exportPrefix()) && name.endsWith(kFcpxmlSuffix);
}
}

const QList<ExportDiagnosticsLocation::BaselineKind>& ExportDiagnosticsLocation::allBaselineKinds()
{
    static const QList<BaselineKind> kinds { BaselineKind::script, BaselineKind::match };
    return kinds;
}

QString ExportDiagnosticsLocation::rawValue(BaselineKind kind)
{
    return kind == BaselineKind::script ? QStringLiteral("script") : QStringLiteral("match");
}

QString ExportDiagnosticsLocation::baselineFileName(BaselineKind kind)
{
    return QStringLiteral("baseline-") + rawValue(kind) + kJsonSuffix;
}

QString ExportDiagnosticsLocation::directory(const QUuid& sessionId)
{
    const QString custom = UserDefaults::shared().string(customFolderKey());
    // The custom folder replaces the session folder for every session, so all sessions share it
    // while it is set.
    const QString folder = !custom.isEmpty()
        ? custom
        : SessionManager::shared().sessionFolder(sessionId) + QStringLiteral("/.exports");
    // The result of mkpath is ignored, so the path is returned even when it could not be created.
    QDir().mkpath(folder);
    return folder;
}

QString ExportDiagnosticsLocation::baselineURL(const QUuid& sessionId, BaselineKind kind)
{
    return QDir(directory(sessionId)).filePath(baselineFileName(kind));
}

bool ExportDiagnosticsLocation::isExportFileName(const QString& name)
{
    return name.startsWith(exportPrefix()) && (name.endsWith(kFcpxmlSuffix) || name.endsWith(kJsonSuffix));
}

std::optional<ExportDiagnosticsLocation::ExportPair> ExportDiagnosticsLocation::mostRecentExport(const QString& folder)
{
    std::optional<QFileInfo> newest;
    for (const QFileInfo& info : topLevelFiles(folder)) {
        if (!isExportCopy(info.fileName()))
            continue;
        // File times are coarse (several exports can share one); equal times go by the stamp in
        // the name, which sorts in time order.
        if (!newest || info.lastModified() > newest->lastModified()
            || (info.lastModified() == newest->lastModified() && info.fileName() > newest->fileName()))
            newest = info;
    }
    if (!newest)
        return std::nullopt;
    const QString path = newest->absoluteFilePath();
    // The manifest path swaps the ".fcpxml" suffix for ".json": "export-a.fcpxml" gives
    // "export-a.json", whether or not that file exists.
    return ExportPair { path, path.left(path.size() - kFcpxmlSuffix.size()) + kJsonSuffix };
}

void ExportDiagnosticsLocation::rotate(const QString& folder, int keepLast)
{
    // The set keeps each base name once.
    QSet<QString> unique;
    for (const QFileInfo& info : topLevelFiles(folder)) {
        const QString name = info.fileName();
        if (isExportCopy(name))
            unique.insert(name.left(name.size() - kFcpxmlSuffix.size()));
    }
    QStringList bases(unique.begin(), unique.end());
    // Names sort ascending, so the oldest stamps come first, and those are the ones removed.
    std::sort(bases.begin(), bases.end());
    // A negative keepLast counts as 0, which removes all copies. Example: five copies with
    // keepLast 3 give excess 2, so the first two names go; three or fewer copies give excess ≤ 0,
    // and nothing is removed.
    const qsizetype excess = bases.size() - std::max(keepLast, 0);
    const QDir dir(folder);
    for (qsizetype i = 0; i < excess; ++i) {
        QFile::remove(dir.filePath(bases.at(i) + kFcpxmlSuffix));
        // The manifest is removed together with its copy; when it does not exist the remove simply
        // fails and is ignored.
        QFile::remove(dir.filePath(bases.at(i) + kJsonSuffix));
    }
}

int ExportDiagnosticsLocation::count(const QString& folder)
{
    const QFileInfoList files = topLevelFiles(folder);
    // Unlike rotation and clearing, any ".fcpxml" at the top level counts here, not only "export-"
    // copies.
    return static_cast<int>(std::count_if(files.begin(), files.end(),
                                          [](const QFileInfo& info) { return info.fileName().endsWith(kFcpxmlSuffix); }));
}

qint64 ExportDiagnosticsLocation::sizeBytes(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return 0;
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // Symbolic links are skipped, so the size of a linked file is not added.
        if (info.isFile() && !info.isSymLink())
            total += info.size();
    }
    return total;
}

void ExportDiagnosticsLocation::clear(const QString& folder)
{
    const QDir dir(folder);
    for (const QFileInfo& info : topLevelFiles(folder)) {
        const QString name = info.fileName();
        // Compares against the exact names "baseline-script.json" and "baseline-match.json".
        const bool baseline = std::any_of(allBaselineKinds().begin(), allBaselineKinds().end(),
                                          [&name](BaselineKind kind) { return baselineFileName(kind) == name; });
        // Anything else, including subfolders of a custom folder, stays in place.
        if (isExportFileName(name) || baseline)
            QFile::remove(dir.filePath(name));
    }
}
