#pragma once
// One run of the keyword export started from the export sheet: commits the editor's clip, writes
// the keywords onto the source event with the event-direct exporter or through the autosequence,
// records the text in the application state, keeps a diagnostics copy for the current session,
// copies the file into the configured export folder and hands it to the editing application or
// saves it where the user chooses. The outcome goes into the sheet's result text; the sheet stays
// open, and a sheet closed meanwhile only misses the text (the run still ends its work).
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class EditorState;
class ExportSheetState;

enum class ExportDestination { finalCut, disk };

class ExportRun {
public:
    ExportRun() = delete;

    // The save panel: the chosen file, or nothing when the user cancelled.
    using ChooseSaveLocation = std::function<std::optional<QString>()>;
    using Clock = std::function<QDateTime()>;

    static QString noSourceEventMessage()
    {
        return QStringLiteral("Error: No source event. Import your Event on the Transcribe page first.");
    }
    static QString baseName() { return QStringLiteral("Keywords_Export"); }

    // "Handed off 12 keywords for 4 clips<note> to Final Cut Pro. If FCP asked …".
    static QString handOffMessage(int keywordCount, int clipCount, const QString& scopeNote);
    // "Saved 12 keywords for 4 clips<note> to cut.fcpxml."
    static QString savedMessage(int keywordCount, int clipCount, const QString& scopeNote, const QString& fileName);

    // Starts the run and returns at its first wait; isExporting is set at once and cleared at
    // the end. editor may be null.
    static QCoro::Task<void> run(QPointer<ExportSheetState> sheet, QPointer<EditorState> editor,
                                 ExportDestination destination, ChooseSaveLocation chooseSaveLocation,
                                 Clock clock = {});

    // The "Save to Disk…" delivery: the ready text written to the chosen file. Nothing when the
    // user cancelled; else the message (or "Error: …").
    static std::optional<QString> saveToChosenLocation(const QString& xml, int keywordCount, int clipCount,
                                                       const QString& scopeNote,
                                                       const ChooseSaveLocation& chooseSaveLocation);
};
