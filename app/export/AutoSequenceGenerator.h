#pragma once
// AutoSequenceGenerator: the assembled sequence of takes. Builds it from an FCPXML export (a
// project's storyline, or the browser clips of an event export), merges captions into it, and
// reads the clip count and scene numbers of an event export. A stateless service bound to the
// main thread; every failure is thrown (AutosequenceError, the document model's FCPXMLError,
// XMLSecurity's refusal or read error), and nothing is written but debug-log lines.
#include "export/AutosequenceError.h"
#include "export/SpineClipInfo.h"
#include "fcpxml/FCPXMLDocument.h"
#include "model/Caption.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

class AutoSequenceGenerator {
public:
    static AutoSequenceGenerator& shared();

    // ---- building (from a project, else from an event export) ----
    QString generateAutosequence(const QString& inputPath, bool removeGaps, bool useFixedStartTC,
                                 std::optional<int> timelineFrameRate = std::nullopt);

    // ---- caption merge ----
    // The autosequence text with every caption connected to the storyline item that is on the
    // timeline at its time; the project renamed (" ✅" → " 📝") and rebuilt alone in its event.
    QString mergeCaptionsIntoAutosequence(const QString& autoSequenceXML, const QList<Caption>& captions, int fps);

    // ---- event intake ----
    qint64 countClips(const QString& inputPath);
    QSet<QString> extractSceneMetadata(const QString& inputPath);

    // ---- shared helpers ----
    // Whole frames per second of the first format with a positive frame duration; 24 without one.
    static int extractFrameRateFromFCPXML(const FCPXMLDocument& document);
    // DF / NDF from the raw bytes (the declared tcFormat, else NTSC durations at 30 or 60).
    static FCPXMLTimecodeFormat detectTCFormat(const QByteArray& raw, int fps);
    // The scene part of a clip name: "12A_03 Cam B" → "12", "7-B" → "7-", "SC4" → "SC4".
    static QString scenePrefix(const QString& name);
    // Takes of one scene whose ranges overlap or start less than 10 s after the group's end.
    static std::vector<std::vector<SpineClipInfo>> groupClipsByOverlappingRanges(std::vector<SpineClipInfo> records);
    // The first project: at the top level, else of the library's events, else of top-level events.
    static FCPXMLElement findFirstProject(const FCPXMLDocument& document);
    // Replaces the document's top-level items (or its library's items) by a copy of the event.
    static void rebuildFCPXMLWithAutosequenceEvent(FCPXMLDocument& document, const FCPXMLElement& autoSequenceEvent);
    // Wraps a copy of the project in an event "Kestrune Pro" that replaces the library's items
    // (or the top-level events; or, with only a top-level project, the top-level items).
    static void rebuildFCPXMLWithProject(FCPXMLDocument& document, const FCPXMLElement& updatedProject);

    // The source document with its events replaced by one event holding the project.
    static QString injectProjectIntoOriginalFCPXML(const QByteArray& originalXMLData, const FCPXMLElement& project,
                                                   const QString& eventName);

    // Appends "[<UTC ISO-8601>] message" to the debug log ("<data>/Logs/KestrunePro_debug.log")
    // and echoes the same line on the log stream (standard error). Write failures are ignored.
    static void log(const QString& message);
    static QString debugLogPath();

    // The whole raw document of a file, or of the first ".fcpxml" entry of a bundle.
    static QByteArray loadRawXMLData(const QString& inputPath);
    // The loaded document; the raw bytes are screened for entity declarations first.
    static FCPXMLDocument loadFCPXML(const QString& inputPath);

private:
    AutoSequenceGenerator() = default;

    // Lays the takes out on a new spine (groups, gaps, lanes); returns the end position.
    static ExactTime buildStoryline(FCPXMLElement spine, const std::vector<SpineClipInfo>& sortedRecords,
                                    const ExactTime& timelineStart, bool removeGaps, int fps);
    static QString generateAutosequenceFromEventExport(const FCPXMLDocument& fcpxml, const QByteArray& originalXMLData,
                                                       bool removeGaps, bool useFixedStartTC, int fps,
                                                       FCPXMLTimecodeFormat tcFormat);
    static std::vector<SpineClipInfo> extractClipsFromEvent(const FCPXMLElement& event);
};
