/*
 * Keeps a copy of an export in the user's configured folder and prepares FCPXML text for the
 * editing application. saveIfConfigured reads the settings at each call, resolves the folder, and
 * builds a sanitized, optionally timestamped file name. It then writes fcpReadyXML's output there.
 * Each failure is logged and returned as the user's message through the failure helper.
 */
#include "export/FCPXMLFolderExporter.h"

#include "core/JsonEncoding.h"
#include "core/Log.h"
#include "core/UserDefaults.h"
#include "fcpxml/FCPXMLDocument.h"

#include <QDir>
#include <QFileInfo>

namespace {

std::optional<QString> failure(const QString& message)
{
    // The message is logged at warning level and the same text is returned, so each error path is
    // a single return.
    klogLine(QStringLiteral("[FolderExport] %1").arg(message), LogLevel::Warning);
    return message;
}

}   // namespace

QString FCPXMLFolderExporter::fcpReadyXML(const QString& xml)
{
    // The version is changed on the document, so no other text that happens to read
    // version="1.11" (a name, a note, a metadata value) is touched.
    try {
        FCPXMLDocument document = FCPXMLDocument::fromXmlString(xml);
        // Only version 1.11 is raised. Other versions are written back as they are, just without
        // the doctype.
        if (document.version() == QStringLiteral("1.11"))
            document.setVersion(QStringLiteral("1.13"));
        return document.toXmlString(QString(), FCPXMLDocument::DocumentType::Omit);
    } catch (const std::exception&) {
        // Not an FCPXML document (an empty text, say): handed on as it is, without the doctype.
        QString text = xml;
        static const QString doctype = QStringLiteral("<!DOCTYPE fcpxml>");
        // Removing the doctype together with its newline first leaves no blank line. The next line
        // then drops any copy without a newline.
        text.replace(doctype + QLatin1Char('\n'), QString());
        text.remove(doctype);
        return text;
    }
}

QString FCPXMLFolderExporter::sanitize(const QString& baseName)
{
    QString name = baseName;
    // 7 is the length of ".fcpxml", so "Cut/Final.FCPXML" becomes "Cut_Final".
    if (name.toLower().endsWith(QStringLiteral(".fcpxml")))
        name.chop(7);
    static const QString unsafe = QStringLiteral("/\\:?%*|\"<>\n\x0B\x0C\r\u0085\u2028\u2029");
    for (QChar& c : name) {
        if (unsafe.contains(c))
            c = QLatin1Char('_');
    }
    // Trimming comes after replacement, so a name made only of blanks becomes "Export".
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("Export") : name;
}

std::optional<QString> FCPXMLFolderExporter::saveIfConfigured(const QString& xml, const QString& baseName,
                                                              const QDateTime& now)
{
    const UserDefaults& defaults = UserDefaults::shared();
    QString folder = defaults.string(QStringLiteral("defaultExportPath")).trimmed();
    if (folder.isEmpty())
        return std::nullopt;
    // An unset timestamp setting counts as on.
    const bool includeTimestamp = defaults.optionalBool(QStringLiteral("includeTimestamp")).value_or(true);
    // Only a leading "~" or "~/" is expanded: "~/Exports" becomes the home path plus "/Exports".
    if (folder == QStringLiteral("~"))
        folder = QDir::homePath();
    else if (folder.startsWith(QStringLiteral("~/")))
        folder = QDir::homePath() + folder.mid(1);

    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        return failure(QStringLiteral("Export path is not a folder: %1").arg(folder));
    if (!info.exists() && !QDir().mkpath(folder))
        return failure(QStringLiteral("Could not create export folder %1: %2")
                           .arg(folder, QStringLiteral("the folder could not be created")));

    QString fileName = sanitize(baseName);
    // The stamp has the form _yyyy-MM-dd_HHmmss and goes before the extension.
    if (includeTimestamp)
        fileName += QLatin1Char('_') + now.toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
    fileName += QStringLiteral(".fcpxml");
    const QString path = QDir(folder).filePath(fileName);
    QString error;
    if (!JsonEncoding::writeFileAtomically(path, fcpReadyXML(xml).toUtf8(), &error))
        return failure(QStringLiteral("Could not write FCPXML to %1: %2").arg(path, error));
    klogLine(QStringLiteral("[FolderExport] Wrote %1").arg(path));
    // Success returns nothing, just like an unset folder, so callers show text only on failure.
    return std::nullopt;
}
