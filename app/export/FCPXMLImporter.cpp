/*
 * Hands an FCPXML document to an outside application. importXML makes the text ready, writes it
 * into a private hand-off folder under a name no earlier hand-off holds, awaits importXMLFile, and
 * after a successful open waits another half second before returning. importXMLFile checks that
 * the file exists, then opens it with the program named by the KESTRUNE_OPEN_COMMAND environment
 * variable or, when that is unset, with the desktop's default handler. Every outcome comes back as
 * an FCPXMLImportResult whose path is set whenever a name was reserved, even on failure, and each
 * step is logged under one fixed prefix.
 */
#include "export/FCPXMLImporter.h"

#include "core/AppPaths.h"
#include "core/JsonEncoding.h"
#include "core/Log.h"
#include "export/FCPXMLFolderExporter.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <qcoro/qcorotimer.h>

#include <chrono>

namespace {

void logLine(const QString& message, LogLevel level = LogLevel::Info)
{
    klogLine(QStringLiteral("[FCPXMLImporter] ") + message, level);
}

// The program of KESTRUNE_OPEN_COMMAND as an executable path, or empty when it is not found.
QString openCommandProgram(const QString& command)
{
    // A command containing a slash is taken as a path and must be an executable regular file. A
    // bare name is looked up on the executable search path instead.
    if (command.contains(QLatin1Char('/'))) {
        const QFileInfo info(command);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(command);
}

}   // namespace

QString FCPXMLImportError::description() const
{
    // Both error cases prefix their message, and fcpNotRunning ignores it. The trailing return is
    // reached only for a value outside the three cases.
    switch (errorCase) {
    case Case::fileWriteError: return QStringLiteral("Failed to write FCPXML file: ") + message;
    case Case::appleScriptError: return QStringLiteral("AppleScript error: ") + message;
    case Case::fcpNotRunning: return QStringLiteral("Final Cut Pro is not running");
    }
    return message;
}

FCPXMLImporter& FCPXMLImporter::shared()
{
    static FCPXMLImporter instance;
    return instance;
}

QString FCPXMLImporter::handoffFolder()
{
    return AppPaths::privateTempFolder() + QStringLiteral("/Handoff_FCPXML");
}

QString FCPXMLImporter::baseName(const std::optional<QString>& filename)
{
    if (!filename)
        return QStringLiteral("FCPXMLImport");
    QString base = *filename;
    // remove deletes every occurrence, not just a trailing one, so "a.fcpxml.fcpxml" and
    // "x.fcpxmlcut" both lose each ".fcpxml". The match is case-sensitive.
    base.remove(QStringLiteral(".fcpxml"));
    // No path separator or other unsafe character reaches the file name.
    return FCPXMLFolderExporter::sanitize(base);
}

FCPXMLImportResult FCPXMLImporter::writeHandoffFile(const QString& readyXML, const QString& base, qint64 secondsSince1970)
{
    const QString folder = handoffFolder();
    // mkpath also succeeds when the folder already exists. The isDir check then confirms that the
    // path really is a directory.
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        return {FCPXMLImportError::fileWriteError(QStringLiteral("Failed to create temp directory: ")
                                                  + QStringLiteral("could not create %1").arg(folder)), QString()};
    // The folder is set to owner-only access on every call, not only when it is created.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // For example, base "Cut" at 1234 seconds gives stem "Cut_1234". The candidates are
    // "Cut_1234.fcpxml", then "Cut_1234_2.fcpxml", and so on up to "_999".
    const QString stem = QStringLiteral("%1_%2").arg(base).arg(secondsSince1970);
    QString path;
    // The name is reserved by creating the file exclusively; the text then replaces it whole.
    for (int n = 1; n < 1000 && path.isEmpty(); ++n) {
        const QString candidate = QDir(folder).filePath(n == 1 ? stem + QStringLiteral(".fcpxml")
                                                               : QStringLiteral("%1_%2.fcpxml").arg(stem).arg(n));
        QFile reservation(candidate);
        // NewOnly fails when the name is taken, which moves on to the next number. A failure while
        // the file is still absent is a real error and ends the search. The reserved file is left
        // empty when the QFile is destroyed.
        if (reservation.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            path = candidate;
        else if (!reservation.exists())
            return {FCPXMLImportError::fileWriteError(reservation.errorString()), QString()};
    }
    // All 999 candidate names already exist.
    if (path.isEmpty())
        return {FCPXMLImportError::fileWriteError(QStringLiteral("No free file name for %1 in %2").arg(stem, folder)), QString()};
    QString error;
    // The write replaces the empty reservation. On failure the reserved path is still returned, so
    // the caller knows which file was left behind.
    if (!JsonEncoding::writeFileAtomically(path, readyXML.toUtf8(), &error))
        return {FCPXMLImportError::fileWriteError(error), path};
    return {std::nullopt, path};
}

QCoro::Task<FCPXMLImportResult> FCPXMLImporter::importXML(QString xml, std::optional<QString> filename,
                                                         std::optional<QString> libraryPath)
{
    Q_UNUSED(libraryPath);
    const QString ready = FCPXMLFolderExporter::fcpReadyXML(xml);
    // The count is of "<sync-clip" substrings in the ready text, not of parsed elements.
    logLine(QStringLiteral("DEBUG: Received XML with %1 sync-clips, length: %2")
                .arg(ready.count(QStringLiteral("<sync-clip")))
                .arg(ready.size()));
    // The time has one-second resolution, so two hand-offs in the same second are told apart only
    // by the numbered suffix.
    FCPXMLImportResult written = writeHandoffFile(ready, baseName(filename),
                                                  QDateTime::currentSecsSinceEpoch());
    if (!written.succeeded()) {
        logLine(QStringLiteral("ERROR: ") + written.error->description(), LogLevel::Error);
        co_return written;
    }
    logLine(QStringLiteral("Wrote FCPXML to temp file: ") + written.path);
    FCPXMLImportResult opened = co_await importXMLFile(written.path);
    opened.path = written.path;
    if (!opened.succeeded())
        co_return opened;
    // Coarse timers may fire a little early: wait until the full half second has passed.
    QElapsedTimer waited;
    waited.start();
    // Each sleep asks for the time still missing plus one millisecond. For example, after 480 ms
    // it sleeps 21 ms and then checks again.
    while (waited.elapsed() < 500)
        co_await QCoro::sleepFor(std::chrono::milliseconds(500 - waited.elapsed() + 1));
    logLine(QStringLiteral("File handoff to FCP complete: ") + written.path);
    co_return opened;
}

QCoro::Task<FCPXMLImportResult> FCPXMLImporter::importXMLFile(QString path)
{
    const QFileInfo info(path);
    // A missing file is reported with the fileWriteError case and returns before anything is
    // launched.
    if (!info.exists()) {
        logLine(QStringLiteral("ERROR: File does not exist at path: ") + path, LogLevel::Error);
        co_return FCPXMLImportResult{FCPXMLImportError::fileWriteError(QStringLiteral("FCPXML file does not exist at: ") + path), path};
    }
    // The suffix check ignores case, so "X.FCPXML" passes. A wrong suffix only logs a warning, and
    // the file is still opened.
    if (info.suffix().toLower() != QStringLiteral("fcpxml"))
        logLine(QStringLiteral("WARNING: File does not have .fcpxml extension: ") + info.fileName(), LogLevel::Warning);

    // Surrounding blanks are trimmed. An unset variable, or one holding only blanks, selects the
    // desktop-handler branch.
    const QString command = qEnvironmentVariable("KESTRUNE_OPEN_COMMAND").trimmed();
    if (!command.isEmpty()) {
        const QString program = openCommandProgram(command);
        if (program.isEmpty()) {
            logLine(QStringLiteral("ERROR: Final Cut Pro is not installed (KESTRUNE_OPEN_COMMAND names no program: %1)")
                        .arg(command), LogLevel::Error);
            // Launch failures use the appleScriptError case, so description() shows them as
            // "AppleScript error: …".
            co_return FCPXMLImportResult{FCPXMLImportError::appleScriptError(QStringLiteral("Final Cut Pro is not installed")), path};
        }
        logLine(QStringLiteral("Found Final Cut Pro at: ") + program);
        logLine(QStringLiteral("Opening FCPXML file: ") + path);
        // Started directly with the path as its one argument: no shell sees the name.
        if (!QProcess::startDetached(program, {path})) {
            const QString message = QStringLiteral("Could not start %1").arg(program);
            logLine(QStringLiteral("ERROR: Failed to open file with FCP: ") + message, LogLevel::Error);
            co_return FCPXMLImportResult{FCPXMLImportError::appleScriptError(message), path};
        }
    } else {
        logLine(QStringLiteral("Opening FCPXML file: ") + path);
        // openUrl returning true means only that the desktop accepted the request, not that any
        // particular application opened the file.
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
            const QString message = QStringLiteral("No application could open %1").arg(path);
            logLine(QStringLiteral("ERROR: Failed to open file with FCP: ") + message, LogLevel::Error);
            co_return FCPXMLImportResult{FCPXMLImportError::appleScriptError(message), path};
        }
    }
    logLine(QStringLiteral("Successfully initiated FCP import for: ") + info.fileName());
    co_return FCPXMLImportResult{std::nullopt, path};
}
