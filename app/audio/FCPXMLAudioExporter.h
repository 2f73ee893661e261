#pragma once
// Renders the sound of an FCPXML project (normally the assembled sequence of takes) into one
// WAV file: 16-bit little-endian PCM, 48 kHz, two channels. It checks media access, loads the
// document, collects the timeline clips (asset clips of the spine, the primary clip of each
// sync-clip and the audio connected to it), places each clip's audio at its timeline position
// (clips that overlap are summed) with silence where nothing sounds, and writes the file under
// a temporary name that becomes the output name only when it is complete.
// Publishes progress and a status text; main thread.
#include "time/ExactTime.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>
#include <stdexcept>
#include <vector>

class FCPXMLDocument;
class MediaAccessManager;

class FCPXMLAudioExporter : public QObject {
    Q_OBJECT
public:
    static FCPXMLAudioExporter& shared();
    // An exporter on another access manager (tests); nullptr uses MediaAccessManager::shared().
    explicit FCPXMLAudioExporter(MediaAccessManager* access = nullptr, QObject* parent = nullptr);

    struct TimelineClip {
        QUrl assetURL;            // the media file (the asset's original-media src)
        MediaTime timelineStart;  // where the clip begins on the project timeline
        MediaTime sourceStart;    // where playback begins in the file's own time
        MediaTime duration;
        bool isAudioOnly = false; // audio connected to a sync-clip
    };

    class ExportError : public std::runtime_error {
    public:
        enum class Case { noProjectFound, noAudioTracks, writeFailed };
        explicit ExportError(Case c) : std::runtime_error(describe(c).toStdString()), m_case(c) {}
        Case errorCase() const { return m_case; }
        QString errorDescription() const { return describe(m_case); }
        static QString describe(Case c);

    private:
        Case m_case;
    };

    struct ExportResult {
        bool success = false;
        std::optional<QString> outputURL; // path of the written file
        double duration = 0;              // seconds from zero to the latest end of the added clips
        int clipCount = 0;
        std::optional<QString> errorMessage;
    };

    bool isExporting() const { return m_isExporting; }
    double progress() const { return m_progress; }
    QString statusMessage() const { return m_statusMessage; }
    std::optional<QString> lastExportedURL() const { return m_lastExportedURL; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }

    // Renders the project of the FCPXML text to outputPath (or generateOutputURL()). Never
    // throws: a failure is a result with success false and the message. Blocking.
    ExportResult exportAudio(const QString& fcpxmlText, const std::optional<QString>& outputPath = std::nullopt);

    // "<private temp>/KestrunePro_Audio/Autosequence_Audio_<unix time>.wav" (folder created).
    static QString generateOutputURL();

    // The timeline clips of the document's project, sorted by timelineStart (stable).
    // Throws ExportError(noProjectFound).
    static std::vector<TimelineClip> extractTimelineClips(const FCPXMLDocument& document);
    // FCPXML time text ("1001/24000s", "5s") to a media time: value/timescale for a fraction,
    // else seconds at timescale 48000, else 0/1.
    static MediaTime toCMTime(const QString& fcpxmlTimeText);
    static MediaTime toCMTime(const ExactTime& time) { return toCMTime(time.toString()); }
    // Appends "[<ISO-8601>] [AudioExporter] <message>" to the debug log ("<data>/Logs/
    // KestrunePro_debug.log") and prints "[AudioExporter] <message>" to standard output.
    static void log(const QString& message);
    static QString debugLogPath();

signals:
    void stateChanged();

private:
    ExportResult fail(const QString& message, int clipCount);
    void setStatus(const QString& status);
    void setProgress(double progress);

    MediaAccessManager* m_access;
    bool m_isExporting = false;
    double m_progress = 0;
    QString m_statusMessage;
    std::optional<QString> m_lastExportedURL;
    std::optional<QString> m_errorMessage;
};
