/*
 * Brings an FCPXML event, chosen in a file dialog or dropped as text, into the app state. Both
 * routes defer their work through a zero-delay timer and count clips through the injected Steps.
 * Only on a positive count do they point the state at the event, reset the generated sequence, set
 * the clip count and status, read scene numbers and autosave. intakeFinished is emitted after each
 * deferred run and when dropped text cannot be written. A chosen file also clears every derived
 * cache and reads its library path from the document, while dropped text is saved to a fixed temp
 * file that becomes the event URL.
 */
#include "import/EventIntake.h"

#include "core/AppPaths.h"
#include "core/Log.h"
#include "export/AutoSequenceGenerator.h"
#include "fcpxml/FCPXMLDocument.h"
#include "model/AppState.h"
#include "model/EventErrorText.h"
#include "sessions/SessionManager.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <limits>

namespace {
// Shown by both routes whenever the clip count is zero or less.
const QString kNoClips = QStringLiteral(
    "No synced clips found in the Event. Please load an FCP Event with sync clips and/or multicam clips.");

QString describe(const std::exception& error) { return QString::fromUtf8(error.what()); }

// Scene numbers ascending as text.
QString sortedScenes(const QSet<QString>& scenes)
{
    // Sorted as text, so "10" comes before "9".
    QStringList list(scenes.begin(), scenes.end());
    std::sort(list.begin(), list.end());
    return list.join(QStringLiteral(", "));
}
}

// Steps wired to the shared generator and session manager. Other callables can be passed to the
// constructor instead.
EventIntake::Steps EventIntake::Steps::live()
{
    Steps steps;
    steps.countClips = [](QString path) { return AutoSequenceGenerator::shared().countClips(path); };
    steps.extractSceneMetadata = [](QString path) { return AutoSequenceGenerator::shared().extractSceneMetadata(path); };
    steps.autosaveNow = []() { SessionManager::shared().autosaveNow(); };
    return steps;
}

// Only the addresses of the state and error text are kept, so both must outlive the intake.
EventIntake::EventIntake(AppState& appState, EventErrorText& errorMessage, Steps steps, QObject* parent)
    : QObject(parent)
    , m_state(&appState)
    , m_error(&errorMessage)
    , m_steps(std::move(steps))
{
}

// A fixed name, so each drop overwrites the previously dropped event file.
QString EventIntake::droppedEventPath() { return AppPaths::privateTempPath(QStringLiteral("Dropped_Event.fcpxml")); }

QString EventIntake::debugLogPath() { return AutoSequenceGenerator::debugLogPath(); }

// Appends one UTC-timestamped line to the log file. If the open fails, the file write is skipped
// but the line is still printed, without its trailing newline.
void EventIntake::debugLog(const QString& message)
{
    const QString line = QLatin1Char('[') + QDateTime::currentDateTimeUtc().toString(Qt::ISODate)
        + QStringLiteral("] AutosequenceView: ") + message + QLatin1Char('\n');
    QFile file(debugLogPath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line.toUtf8());
    printStdout(line.chopped(1));
}

// Emits clipCountChanged on every call, even when the count is unchanged.
void EventIntake::setClipCount(int count)
{
    m_clipCount = count;
    emit clipCountChanged();
}

// A chooser error is shown and nothing else happens, with no intakeFinished. Only the first URL is
// used, and an empty selection does nothing.
void EventIntake::handleFileImport(const ChooserResult& result)
{
    if (result.error) {
        if (m_error)
            m_error->set(*result.error);
        return;
    }
    if (!result.urls.isEmpty())
        processSelectedFile(result.urls.first());
}

void EventIntake::processSelectedFile(const QUrl& url)
{
    debugLog(QStringLiteral("processSelectedFile: Starting with URL: ") + url.path());
    // Linux grants no per-file access: reading is allowed or not, and a failure shows when read.
    debugLog(QStringLiteral("processSelectedFile: Security scoped access: false"));
    // The work runs on a later event-loop turn. The QPointer check skips the call if the intake is
    // gone by then.
    QPointer<EventIntake> self(this);
    QTimer::singleShot(0, this, [self, url]() {
        if (!self)
            return;
        self->processSelectedFileNow(url);
        debugLog(QStringLiteral("processSelectedFile: In defer block"));
        emit self->intakeFinished();
    });
}

void EventIntake::processSelectedFileNow(const QUrl& url)
{
    // Without a state nothing is changed, yet the caller still emits intakeFinished.
    if (!m_state)
        return;
    AppState& state = *m_state;
    debugLog(QStringLiteral("processSelectedFile: Inside Task"));
    debugLog(QStringLiteral("processSelectedFile: About to call countClips"));
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    qint64 count = 0;
    try {
        // A non-file URL is reported the same way as a load failure. Only the intake's own count
        // is reset; the state keeps the previous event.
        if (!url.isLocalFile())
            throw FCPXMLError(FCPXMLError::Code::NotAFileURL, QStringLiteral("Not a file URL: ") + url.toString());
        count = m_steps.countClips(path);
    } catch (const std::exception& error) {
        if (m_error)
            m_error->set(QStringLiteral("Failed to load FCPXML: ") + describe(error));
        setClipCount(0);
        return;
    }
    debugLog(QStringLiteral("processSelectedFile: countClips returned ") + QString::number(count));
    // The previous event's state stays in place when nothing is found.
    if (count <= 0) {
        if (m_error)
            m_error->set(kNoClips);
        setClipCount(0);
        return;
    }

    // Caches are cleared only after a positive count, so a failed load keeps the previous event's
    // data.
    state.setEventXMLURL(url);
    state.setAutoSequenceGenerated(false);
    state.setAutoSequenceXML(QString());
    state.transcription().setResult({});
    state.setCaptions({});
    state.setEventDirectCaptions({});
    state.setMatchResults({});
    state.setGeneratedTitlesXML(QString());
    state.setGeneratedKeywordsXML(QString());
    state.setCaptionsXMLContent(QString());
    state.setAudioFileURL(std::nullopt);
    klogLine(QStringLiteral("[AutosequenceView] Cleared ALL caches for new Event: ") + QFileInfo(path).fileName());

    // The stored count is clamped to int range, while the status message shows the full count.
    const int clips = static_cast<int>(std::min<qint64>(count, std::numeric_limits<int>::max()));
    setClipCount(clips);
    state.setEventClipCount(clips);
    state.setStatusMessage(QStringLiteral("FCPXML loaded: ") + QFileInfo(path).fileName() + QStringLiteral(" (")
                           + QString::number(count) + QStringLiteral(" clips)"));
    if (m_error)
        m_error->clear();

    // Scene numbers are read after the error is cleared. A failure there changes nothing else.
    readScenes(path);

    // A failed library extraction is only logged; the event stays loaded.
    try {
        printStdout(QStringLiteral("[AutoSequenceView] Loading FCPXML for library extraction, extension: ")
                    + QFileInfo(path).suffix());
        const std::optional<QString> location = libraryLocation(url);
        if (location) {
            state.setOriginatingLibraryPath(*location);
            printStdout(QStringLiteral("[AutoSequenceView] ✅ Extracted library path: ") + *location);
            debugLog(QStringLiteral("Extracted library path: ") + *location);
        } else {
            debugLog(QStringLiteral("No library location found in FCPXML"));
        }
    } catch (const std::exception& error) {
        printStdout(QStringLiteral("[AutoSequenceView] ❌ Failed to extract library path: ") + describe(error));
        debugLog(QStringLiteral("Failed to extract library path: ") + describe(error));
    }

    // Autosave runs only when a step was supplied.
    if (m_steps.autosaveNow)
        m_steps.autosaveNow();
}

// When the step throws, the previously detected scenes remain.
void EventIntake::readScenes(const QString& path)
{
    if (!m_state || !m_steps.extractSceneMetadata)
        return;
    try {
        const QSet<QString> scenes = m_steps.extractSceneMetadata(path);
        m_state->setDetectedScenesFromClips(scenes);
        debugLog(QStringLiteral("Detected ") + QString::number(scenes.size()) + QStringLiteral(" scenes from clips: ")
                 + sortedScenes(scenes));
    } catch (const std::exception&) {
        // The scene numbers stay as they were.
    }
}

// Throws for a non-file URL or a failed load, and the caller catches both. It returns empty when
// there is no library element or it lacks a location attribute.
std::optional<QString> EventIntake::libraryLocation(const QUrl& url)
{
    if (!url.isLocalFile())
        throw FCPXMLError(FCPXMLError::Code::NotAFileURL, QStringLiteral("Not a file URL: ") + url.toString());
    const QString path = url.toLocalFile();
    const bool bundle = FCPXMLDocument::isBundlePath(path);
    printStdout(bundle ? QStringLiteral("[AutoSequenceView] Loading as bundle (.fcpxmld)")
                       : QStringLiteral("[AutoSequenceView] Loading as single file (.fcpxml)"));
    const FCPXMLDocument document = FCPXMLDocument::load(path, QStringLiteral("AutosequenceView library extraction"));
    const FCPXMLElement library = document.library();
    printStdout(QStringLiteral("[AutoSequenceView] FCPXML loaded, library: ")
                + (library ? QStringLiteral("present") : QStringLiteral("nil")));
    if (!library)
        return std::nullopt;
    const std::optional<QString> location = library.location();
    if (!location)
        printStdout(QStringLiteral("[AutoSequenceView] ⚠️ Library present but no location attribute"));
    return location;
}

// A parse failure yields no path instead of an error, so a drop still goes ahead.
std::optional<QString> EventIntake::libraryLocationFromText(const QString& text)
{
    try {
        const FCPXMLDocument document = FCPXMLDocument::fromXmlString(text);
        const FCPXMLElement library = document.library();
        if (!library)
            return std::nullopt;
        return library.location();
    } catch (const std::exception&) {
        printStdout(QStringLiteral("[AutosequenceView] ⚠️ Could not parse FCPXML for library path"));
        return std::nullopt;
    }
}

void EventIntake::handleFCPXMLData(const QString& text)
{
    // The text and its library path become the state's only together with the event itself.
    const std::optional<QString> library = libraryLocationFromText(text);
    if (library)
        printStdout(QStringLiteral("[AutosequenceView] ✅ Extracted library path from XML: ") + *library);

    const QString path = droppedEventPath();
    // QSaveFile writes to a temporary file and replaces the target only on commit. Commit runs
    // even after a short write, and either failure counts as not written.
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly);
    if (written) {
        const QByteArray bytes = text.toUtf8();
        written = file.write(bytes) == bytes.size();
        written = file.commit() && written;
    }
    if (!written) {
        if (m_error)
            m_error->set(QStringLiteral("Failed to write temporary FCPXML: ") + file.errorString());
        emit intakeFinished();
        return;
    }
    QPointer<EventIntake> self(this);
    // The text and library path are captured by value for the deferred run.
    QTimer::singleShot(0, this, [self, path, text, library]() {
        if (!self)
            return;
        self->processDroppedFileNow(path, text, library);
        emit self->intakeFinished();
    });
}

void EventIntake::processDroppedFileNow(const QString& path, const QString& text, const std::optional<QString>& library)
{
    if (!m_state)
        return;
    AppState& state = *m_state;
    qint64 count = 0;
    try {
        // A counting failure shows its error but leaves the clip count as it was.
        count = m_steps.countClips(path);
    } catch (const std::exception& error) {
        if (m_error)
            m_error->set(QStringLiteral("Failed to process FCP content: ") + describe(error));
        return;
    }
    if (count <= 0) {
        if (m_error)
            m_error->set(kNoClips);
        setClipCount(0);
        return;
    }
    state.setCachedSourceEventXML(text);
    if (library)
        state.setOriginatingLibraryPath(*library);
    // The event URL names the written temp copy, not any file the text came from.
    state.setEventXMLURL(QUrl::fromLocalFile(path));
    state.setAutoSequenceGenerated(false);
    state.setAutoSequenceXML(QString());
    const int clips = static_cast<int>(std::min<qint64>(count, std::numeric_limits<int>::max()));
    setClipCount(clips);
    state.setEventClipCount(clips);
    state.setStatusMessage(QStringLiteral("FCP content loaded: ") + QString::number(count) + QStringLiteral(" clips"));
    if (m_error)
        m_error->clear();
    readScenes(path);
    if (m_steps.autosaveNow)
        m_steps.autosaveNow();
}
