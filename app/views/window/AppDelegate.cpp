/*
 * Takes paths opened into the program and routes each one by its lower-cased extension. Until a
 * state is attached, paths wait in m_pending, and setAppState drains them in order. Audio and
 * video files set the state's URLs, clear every result derived from earlier audio and switch to
 * the transcribe phase. For a video, a QtConcurrent job also extracts the audio, and a
 * QFutureWatcher applies the outcome on the main thread. FCPXML files become the event to import
 * and trigger an immediate autosave.
 */
#include "AppDelegate.h"

#include "audio/AudioExtractor.h"
#include "core/Log.h"
#include "model/AppState.h"
#include "sessions/SessionManager.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QUrl>
#include <QtConcurrent>
#include <exception>

namespace {
const QString prefix = QStringLiteral("KestruneProApp: ");

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

QString describe(const std::exception& error)
{
    // Extractor errors give their localized description; any other std::exception falls back to
    // what().
    if (const auto* extractorError = dynamic_cast<const AudioExtractor::Error*>(&error))
        return extractorError->localizedDescription();
    return QString::fromStdString(error.what());
}
}

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent)
    , m_extraction([](const QString& path) { return AudioExtractor::extractAudio(path); })
{
}

AppDelegate& AppDelegate::shared()
{
    // Created on first use and never deleted, so the instance has no parent and lasts until the
    // process ends.
    static AppDelegate* instance = new AppDelegate();
    return *instance;
}

const QStringList& AppDelegate::videoExtensions()
{
    static const QStringList list { "mov", "mp4", "m4v" };
    return list;
}

const QStringList& AppDelegate::audioExtensions()
{
    static const QStringList list { "wav", "wave", "m4a", "mp3", "aac", "aiff", "aif", "flac" };
    return list;
}

const QStringList& AppDelegate::eventExtensions()
{
    static const QStringList list { "fcpxml", "fcpxmld" };
    return list;
}

AppState* AppDelegate::appState() const
{
    return m_appState.data();
}

void AppDelegate::setAppState(AppState* state)
{
    m_appState = state;
    // Detaching with null leaves any waiting paths queued for the next attach.
    if (!state)
        return;
    // The queue is emptied before any path is handled, so each waiting path is opened exactly
    // once, in arrival order.
    const QStringList waiting = std::exchange(m_pending, {});
    for (const QString& path : waiting)
        handleOpenedFile(path);
}

void AppDelegate::openFiles(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (!m_appState) {
            // The window has not attached the state yet: open it once it has.
            m_pending.append(path);
            printStdout(prefix + QStringLiteral("Opening once the window is ready: ") + path);
            continue;
        }
        handleOpenedFile(path);
    }
}

void AppDelegate::handleOpenedFile(const QString& path)
{
    // suffix() is the text after the last dot, so "Clip.MOV" gives "mov", and a ".fcpxmld" bundle
    // path gives "fcpxmld".
    const QString extension = QFileInfo(path).suffix().toLower();
    // Video and audio share one handler; the split between them is made there by
    // AudioExtractor::isVideoFile, not by these lists.
    if (videoExtensions().contains(extension) || audioExtensions().contains(extension)) {
        handleAudioFile(path);
    } else if (eventExtensions().contains(extension)) {
        handleFCPXMLFile(path);
    } else {
        printStdout(prefix + QStringLiteral("Unhandled file type: ") + extension);
    }
}

AppState* AppDelegate::receive(const QString& announcement, const QString& path)
{
    printStdout(prefix + announcement + path);
    AppState* state = m_appState.data();
    if (!state) {
        printStdout(prefix + QStringLiteral("AppState not available"));
        return nullptr;
    }
    // A missing file is reported twice: the full path on standard output, and only the file name
    // in the status message.
    if (!QFileInfo::exists(path)) {
        printStdout(prefix + QStringLiteral("File not found: ") + path);
        state->setStatusMessage(QStringLiteral("File not found: ") + fileName(path));
        return nullptr;
    }
    return state;
}

void AppDelegate::handleAudioFile(const QString& path)
{
    AppState* state = receive(QStringLiteral("Received audio file: "), path);
    if (!state)
        return;
    const QUrl url = QUrl::fromLocalFile(path);
    if (AudioExtractor::isVideoFile(path)) {
        klogLine(QStringLiteral("[AppState] Video file detected — extracting audio + setting video URL"));
        // Both URLs point at the video for now; the audio URL is replaced by the extracted file
        // only if the extraction succeeds.
        state->setVideoFileURL(url);
        state->setAudioFileURL(url);
        startExtraction(path);
    } else {
        state->setAudioFileURL(url);
    }

    // What belonged to the previous audio goes.
    state->transcription().setResult({});
    state->setCaptions({});
    state->setMatchResults({});
    state->setGeneratedTitlesXML(QString());
    state->setGeneratedKeywordsXML(QString());
    state->setCaptionsXMLContent(QString());
    state->transcription().setProgress(0);
    klogLine(QStringLiteral("[AppState] Cleared ALL caches for new audio: ") + fileName(path));

    state->setCurrentPhase(WorkflowPhase::transcribe);
    state->setStatusMessage(QStringLiteral("Audio file loaded: ") + fileName(path));
    printStdout(prefix + QStringLiteral("Navigated to transcription with audio: ") + fileName(path));
}

void AppDelegate::startExtraction(const QString& videoPath)
{
    // The outcome of one extraction: the extracted file, or the reason it failed.
    struct Outcome {
        QString path;
        QString error;
    };
    // The counter rises before the job starts and falls in the finished handler, so it counts the
    // extractions whose outcome has not yet been applied.
    ++m_extractionsRunning;
    auto* watcher = new QFutureWatcher<Outcome>(this);
    // The worker gets a copy, so a later setAudioExtraction does not touch a running job, and the
    // worker never reads the member.
    const AudioExtraction extraction = m_extraction;
    // The state is captured when the job starts. If it is gone by the time the job finishes, a
    // success is not applied, but the signal still fires.
    connect(watcher, &QFutureWatcher<Outcome>::finished, this, [this, watcher, state = QPointer<AppState>(m_appState)]() {
        // deleteLater is used because the watcher is still emitting the signal being handled here.
        watcher->deleteLater();
        --m_extractionsRunning;
        const Outcome outcome = watcher->result();
        // The worker leaves a null error string on success, and that is the only test of success.
        const bool succeeded = outcome.error.isNull();
        if (!succeeded) {
            klogLine(QStringLiteral("[AppState] Audio extraction failed: ") + outcome.error, LogLevel::Warning);
        } else if (state) {
            state->setAudioFileURL(QUrl::fromLocalFile(outcome.path));
            state->setStatusMessage(QStringLiteral("Audio extracted from video: ") + fileName(outcome.path));
        }
        // Emitted on every path, after any success has been written into the state.
        emit audioExtractionFinished(succeeded);
    });
    watcher->setFuture(QtConcurrent::run([extraction, videoPath]() -> Outcome {
        try {
            // Exceptions derived from std::exception are turned into an Outcome, so a failure
            // reaches the main thread as an error string.
            return { extraction(videoPath), QString() };
        } catch (const std::exception& error) {
            return { QString(), describe(error) };
        }
    }));
}

void AppDelegate::handleFCPXMLFile(const QString& path)
{
    AppState* state = receive(QStringLiteral("Received FCPXML file: "), path);
    if (!state)
        return;
    state->setEventXMLURL(QUrl::fromLocalFile(path));
    state->setCurrentPhase(WorkflowPhase::transcribe);
    state->setStatusMessage(QStringLiteral("FCPXML loaded: ") + fileName(path));
    // Saving straight away keeps the newly loaded event in the session.
    SessionManager::shared().autosaveNow();
    printStdout(prefix + QStringLiteral("Navigated to Transcribe with FCPXML: ") + fileName(path));
}

void AppDelegate::setAudioExtraction(AudioExtraction extraction)
{
    m_extraction = std::move(extraction);
}
