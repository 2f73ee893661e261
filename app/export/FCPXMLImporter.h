#pragma once
// FCPXMLImporter: hands a finished FCPXML document to the editing application. The text is
// made ready (FCPXMLFolderExporter::fcpReadyXML), written atomically under a clean, unique name
// into "Handoff_FCPXML" of our private temporary folder, and opened with the program named in
// KESTRUNE_OPEN_COMMAND (started directly, the file as its one argument) or else with the
// desktop's default handler. Files stay in place after the hand-off, whatever its outcome.
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

struct FCPXMLImportError {
    enum class Case { fileWriteError, appleScriptError, fcpNotRunning };
    Case errorCase = Case::fileWriteError;
    QString message;

    static FCPXMLImportError fileWriteError(const QString& message) { return {Case::fileWriteError, message}; }
    static FCPXMLImportError appleScriptError(const QString& message) { return {Case::appleScriptError, message}; }
    // "Failed to write FCPXML file: …", "AppleScript error: …", "Final Cut Pro is not running".
    QString description() const;
};

// Success (no error) or one failure; path is the written file when there is one.
struct FCPXMLImportResult {
    std::optional<FCPXMLImportError> error;
    QString path;
    bool succeeded() const { return !error.has_value(); }
};

class FCPXMLImporter {
public:
    static FCPXMLImporter& shared();

    // Writes the document and opens it; returns 0.5 s after the application accepted it.
    // libraryPath is accepted and not used: the file is always opened with the application.
    QCoro::Task<FCPXMLImportResult> importXML(QString xml, std::optional<QString> filename = std::nullopt,
                                             std::optional<QString> libraryPath = std::nullopt);
    // Opens an existing file with the editing application.
    QCoro::Task<FCPXMLImportResult> importXMLFile(QString path);

    // "<private temporary folder>/Handoff_FCPXML".
    static QString handoffFolder();
    // The caller's file name without any ".fcpxml", cleaned for a file name; "FCPXMLImport"
    // without a name.
    static QString baseName(const std::optional<QString>& filename);
    // Writes the ready text as "<base>_<seconds>.fcpxml" (or "_2", "_3", … when that name is
    // taken, so no earlier hand-off is replaced). Returns the path, or the failure.
    static FCPXMLImportResult writeHandoffFile(const QString& readyXML, const QString& base, qint64 secondsSince1970);

private:
    FCPXMLImporter() = default;
};
