#pragma once
// The screenplay drop zone's rules apart from its widget: the status line of its loaded face,
// and the copy of a dropped file into the program's private temporary folder.
#include <QString>
#include <QStringList>
#include <optional>

namespace DroppedPDF {

// A file is loaded, or the screenplay's scenes are known.
bool isLoaded(bool hasLoadedFile, const QStringList& availableScenes);
// "12 script lines", "Loading...", or "3 scenes found - select and parse".
QString displayText(qsizetype keywordCount, const QStringList& availableScenes);

struct Copy {
    QString path;                 // the copy, under the dropped file's own name
    std::optional<QString> error; // why no copy exists
};
// Copies the file into the private temporary folder, replacing an earlier copy of the same
// name. Reads and writes files: run it off the main thread.
Copy copyToPrivateTemp(const QString& source);

}
