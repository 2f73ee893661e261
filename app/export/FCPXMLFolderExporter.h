#pragma once
// FCPXMLFolderExporter: keeps a copy of each export in the folder the user named in the settings
// ("defaultExportPath"), optionally with a timestamp in the file name ("includeTimestamp").
// Static operations, no state; the settings are read at every call.
#include <QDateTime>
#include <QString>
#include <optional>

class FCPXMLFolderExporter {
public:
    FCPXMLFolderExporter() = delete;

    // Writes the copy when a folder is set. Returns nothing when no folder is set or the copy
    // was written, otherwise the message for the user (also logged). Callers show the message:
    // a failed copy never stops the export itself, but it is never silent either.
    static std::optional<QString> saveIfConfigured(const QString& xml, const QString& baseName,
                                                   const QDateTime& now = QDateTime::currentDateTime());

    // The file-name-safe form of a base name: a trailing ".fcpxml" (any case) dropped, path and
    // shell characters and line breaks replaced by "_", blanks trimmed, "Export" when empty.
    static QString sanitize(const QString& baseName);

    // The text as the editing application is handed it: a document of version 1.11 becomes
    // version 1.13 (changed on the document model, then written again) and the
    // "<!DOCTYPE fcpxml>" line is removed. A text that is not FCPXML only loses that line.
    static QString fcpReadyXML(const QString& xml);
};
