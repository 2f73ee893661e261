/*
 * Decides the drop zone's status text and copies a dropped file into the private temporary folder.
 * The copy result carries either a usable path or an error; on a failed copy the path is cleared,
 * so callers can test either field.
 */
#include "scriptintake/DroppedPDF.h"

#include "core/AppPaths.h"

#include <QFile>
#include <QFileInfo>

bool DroppedPDF::isLoaded(bool hasLoadedFile, const QStringList& availableScenes)
{
    return hasLoadedFile || !availableScenes.isEmpty();
}

QString DroppedPDF::displayText(qsizetype keywordCount, const QStringList& availableScenes)
{
    // A parsed line count takes priority over scenes. For example, 0 lines and 3 scenes give "3
    // scenes found - select and parse".
    if (keywordCount >= 1)
        return QStringLiteral("%1 script lines").arg(keywordCount);
    if (availableScenes.isEmpty())
        return QStringLiteral("Loading...");
    return QStringLiteral("%1 scenes found - select and parse").arg(availableScenes.size());
}

DroppedPDF::Copy DroppedPDF::copyToPrivateTemp(const QString& source)
{
    Copy copy;
    const QFileInfo info(source);
    if (!info.isFile()) {
        copy.error = QStringLiteral("Could not copy the dropped file \"%1\": it is not a readable file.").arg(info.fileName());
        return copy;
    }
    copy.path = AppPaths::privateTempPath(info.fileName());
    // When the dropped file already is the private copy, removing it would delete the source, so
    // its path is returned unchanged.
    if (QFileInfo(copy.path).canonicalFilePath() == info.canonicalFilePath())
        return copy; // dropped from the folder itself
    // QFile::copy does not overwrite an existing file, so any earlier copy of the same name is
    // removed first.
    QFile::remove(copy.path);
    QFile file(source);
    if (!file.copy(copy.path)) {
        copy.error = QStringLiteral("Could not copy the dropped file \"%1\": %2").arg(info.fileName(), file.errorString());
        copy.path.clear();
    }
    return copy;
}
