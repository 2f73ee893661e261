#pragma once
// Files handed to the running program (paths on the command line at start, and the paths a
// second start passes on through the instance channel) routed into the workflow: audio or video
// to transcription, an FCPXML event (file or ".fcpxmld" bundle) to transcription as the event to
// import. Files that arrive before the main window has attached the application state wait in
// order and are opened once it has.
//
// Main thread only. Lines beginning "KestruneProApp: " go to standard output, "[AppState] " to
// the log.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class AppState;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    // Blocking audio extraction of a video file: the extracted file's path; throws on failure.
    using AudioExtraction = std::function<QString(const QString& videoPath)>;

    explicit AppDelegate(QObject* parent = nullptr);
    // The process-wide delegate.
    static AppDelegate& shared();

    static const QStringList& videoExtensions();  // mov, mp4, m4v
    static const QStringList& audioExtensions();  // wav, wave, m4a, mp3, aac, aiff, aif, flac
    static const QStringList& eventExtensions();  // fcpxml, fcpxmld

    AppState* appState() const;
    // Attaches the state (null detaches) and then opens the waiting files in their order.
    void setAppState(AppState* state);
    const QStringList& pendingFiles() const { return m_pending; }

    // An open request: every path in order; they wait while no state is attached.
    void openFiles(const QStringList& paths);
    // Routes one path by its lower-cased extension.
    void handleOpenedFile(const QString& path);
    void handleAudioFile(const QString& path);
    void handleFCPXMLFile(const QString& path);

    // Tests replace the extraction (default: AudioExtractor, run off the main thread).
    void setAudioExtraction(AudioExtraction extraction);
    int extractionsRunning() const { return m_extractionsRunning; }

signals:
    // After an extraction has finished and its outcome is in the state.
    void audioExtractionFinished(bool succeeded);

private:
    // Announces the file; the attached state, or null (reported) without one or for a missing file.
    AppState* receive(const QString& announcement, const QString& path);
    void startExtraction(const QString& videoPath);

    QPointer<AppState> m_appState;
    QStringList m_pending;
    AudioExtraction m_extraction;
    int m_extractionsRunning = 0;
};
