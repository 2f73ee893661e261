/*
 * Runs one keyword export from the export sheet and reports the outcome in the sheet's result
 * text. run commits the editor's current clip, reads the cached source event XML and builds
 * exporter options from the sheet. It then exports either from the event-direct clips or from the
 * auto-sequence XML. The result is stored on the app state, copied for diagnostics and into the
 * configured export folder, then either written to a path the user chooses or handed to the
 * importer, which run awaits.
 */
#include "export/ExportRun.h"

#include "editor/EditorState.h"
#include "export/CaptionGenerator.h"
#include "export/ExportSheetState.h"
#include "export/FCPXMLFolderExporter.h"
#include "export/FCPXMLImporter.h"
#include "export/KeywordExporter.h"
#include "feedback/ExportDiagnosticsWriter.h"
#include "model/AppState.h"

#include <QFileInfo>
#include <QSaveFile>

QString ExportRun::handOffMessage(int keywordCount, int clipCount, const QString& scopeNote)
{
    return QStringLiteral("Handed off %1 keywords for %2 clips%3 to Final Cut Pro. If FCP asked which library to "
                          "import into, complete that dialog \u2014 then check the Keywords field in the Info Inspector.")
        .arg(keywordCount)
        .arg(clipCount)
        .arg(scopeNote);
}

QString ExportRun::savedMessage(int keywordCount, int clipCount, const QString& scopeNote, const QString& fileName)
{
    // The two-argument arg fills %3 with scopeNote and %4 with the file name in one pass, so a %
    // marker inside the note is not substituted again.
    return QStringLiteral("Saved %1 keywords for %2 clips%3 to %4.").arg(keywordCount).arg(clipCount).arg(scopeNote, fileName);
}

std::optional<QString> ExportRun::saveToChosenLocation(const QString& xml, int keywordCount, int clipCount,
                                                       const QString& scopeNote,
                                                       const ChooseSaveLocation& chooseSaveLocation)
{
    // No chooser, a cancelled choice or an empty path all give no message, and the caller then
    // leaves the result text alone.
    const std::optional<QString> path = chooseSaveLocation ? chooseSaveLocation() : std::nullopt;
    if (!path || path->isEmpty())
        return std::nullopt;
    const QByteArray bytes = FCPXMLFolderExporter::fcpReadyXML(xml).toUtf8();
    QSaveFile file(*path);
    // A short write counts as a failure, and commit replaces the target only after all the bytes
    // are in.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("Error: Could not write %1: %2").arg(*path, file.errorString());
    return savedMessage(keywordCount, clipCount, scopeNote, QFileInfo(*path).fileName());
}

QCoro::Task<void> ExportRun::run(QPointer<ExportSheetState> sheet, QPointer<EditorState> editor,
                                 ExportDestination destination, ChooseSaveLocation chooseSaveLocation, Clock clock)
{
    // The sheet is held weakly; if it is already gone, nothing starts, not even the exporting
    // flag.
    if (!sheet)
        co_return;
    sheet->setIsExporting(true);
    if (editor)
        editor->commitCurrentClip();

    AppState& appState = sheet->appState();
    const std::optional<QString> source = appState.cachedSourceEventXML();
    // Without a source event there is nothing to add keywords to, so the run ends with a message
    // and no diagnostics.
    if (!source || source->isEmpty()) {
        sheet->setExportResult(noSourceEventMessage());
        sheet->setIsExporting(false);
        co_return;
    }
    const auto scope = sheet->scopedClipNames();
    KeywordExporter::Options options;
    options.handleStartFrames = sheet->handleStartFrames();
    options.handleEndFrames = sheet->handleEndFrames();
    options.includeZusatztitel = sheet->includeZusatztitel();
    options.includeActionCut = sheet->includeActionCut();
    options.includeRejectedOutsideActionCut = sheet->markRejectedOutsideActionCut();

    KeywordExporter::ExportResult result;
    double frameRate = 0;
    try {
        // Event-direct mode is used only when its result exists, and its rate comes from that
        // result. The other path detects the rate from the auto-sequence XML, falling back to 24
        // when none is found.
        if (appState.isEventDirectMode() && appState.eventDirectResult()) {
            frameRate = appState.eventDirectResult()->frameRate;
            result = KeywordExporter::exportKeywordsFromEventDirect(*source, appState.eventDirectResult()->clips,
                                                                    appState.timelineEdits(), appState.keywordStore(),
                                                                    options, frameRate, scope);
        } else {
            frameRate = CaptionGenerator::detectFrameRate(appState.autoSequenceXML());
            result = KeywordExporter::exportKeywordsToEvent(*source, appState.autoSequenceXML(), appState.timelineEdits(),
                                                            appState.keywordStore(), options, frameRate, scope);
        }
    } catch (const std::exception& failure) {
        sheet->setExportResult(QStringLiteral("Error: %1").arg(QString::fromUtf8(failure.what())));
        sheet->setIsExporting(false);
        co_return;
    }

    // Record it and keep the diagnostics copy (written only while a session is current).
    appState.setGeneratedKeywordsXML(result.xml);
    const QString trigger = destination == ExportDestination::finalCut ? ExportDiagnosticsWriter::exportTriggerFCP()
                                                                       : ExportDiagnosticsWriter::exportTriggerDisk();
    const QDateTime now = clock ? clock() : QDateTime::currentDateTime();
    ExportDiagnosticsWriter::saveExportCopy(result.xml, result.keywordCount, result.clipCount, options.includeZusatztitel,
                                            options.includeActionCut, options.includeRejectedOutsideActionCut,
                                            options.handleStartFrames, options.handleEndFrames, frameRate,
                                            sheet->exportScopeText(), trigger, now);

    // A failed copy into the export folder never stops the export, but the user hears of it.
    const std::optional<QString> folderCopyFailure = FCPXMLFolderExporter::saveIfConfigured(result.xml, baseName());
    // Appends the folder-copy failure on its own line to whichever message is shown.
    const auto withCopyNote = [&](const QString& message) {
        return folderCopyFailure ? message + QLatin1Char('\n') + *folderCopyFailure : message;
    };
    const QString scopeNote = sheet->scopeNote();

    if (destination == ExportDestination::disk) {
        const auto message = saveToChosenLocation(result.xml, result.keywordCount, result.clipCount, scopeNote,
                                                  chooseSaveLocation);
        // The sheet is checked again once the save chooser returns. When the user cancels, only a
        // folder-copy failure is shown; otherwise the earlier result text stays.
        if (sheet) {
            if (message)
                sheet->setExportResult(withCopyNote(*message));
            else if (folderCopyFailure)
                sheet->setExportResult(*folderCopyFailure);
            sheet->setIsExporting(false);
        }
        co_return;
    }

    const FCPXMLImportResult handOff = co_await FCPXMLImporter::shared().importXML(
        result.xml, baseName() + QStringLiteral(".fcpxml"), appState.originatingLibraryPath());
    // The sheet may be destroyed while the import is awaited, so it is checked before any further
    // use.
    if (!sheet)
        co_return;
    if (handOff.succeeded())
        sheet->setExportResult(withCopyNote(handOffMessage(result.keywordCount, result.clipCount, scopeNote)));
    else
        sheet->setExportResult(withCopyNote(QStringLiteral("Error: ") + handOff.error->description()));
    sheet->setIsExporting(false);
}
