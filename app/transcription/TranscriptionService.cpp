/*
 * Central service for transcription: it keeps the model folder, tracks readiness and load
 * progress, and runs requests. transcribeFromData routes by model version to the platform speech
 * service, to the on-device recogniser, or to a triple-engine path. That path runs an on-device
 * pass and analyser passes over one temp file and merges their results. On-device requests need
 * loadModels first; they decode audio on a worker thread into mono samples at the target rate,
 * then recognise, optionally diarize, and segment. Every state change goes through a setter that
 * emits stateChanged, and requests copy the shared engine parts so an unload cannot pull them away
 * mid-request.
 */
#include "transcription/TranscriptionService.h"

#include "core/ObservableSetter.h"
#include "core/AppPaths.h"
#include "transcription/AppleSpeechService.h"
#include "audio/AudioEnvironment.h"
#include "media/AudioReader.h"
#include "core/CancellationError.h"
#include "time/FrameMath.h"
#include "core/Log.h"
#include "transcription/SpeechAnalyzerService.h"
#include "transcription/TranscriptSegmenter.h"
#include "transcription/TripleEngineMerger.h"
#include "core/UserDefaults.h"
#include "transcription/VocabularyBoost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <limits>
#include <qcoro/qcorofuture.h>
#include <stdexcept>

// User-defaults key of the custom model folder; setCustomModelPath stores it as a cleaned absolute
// path.
const QString TranscriptionService::kModelPathBookmarkKey = QStringLiteral("TranscriptionModelPathBookmark");

namespace {

const QString kComponent = QStringLiteral("TranscriptionService");
constexpr qint64 kMaxFrameCount = 4294967295LL; // the largest 32-bit frame count

void log(const QString& message)
{
    klog(kComponent, message);
}

// Runs the action when the scope ends, also when it ends by an exception.
class ScopeExit {
public:
    explicit ScopeExit(std::function<void()> action) : m_action(std::move(action)) {}
    ~ScopeExit() { m_action(); }
    // Copying is deleted so the action runs exactly once, from the one object that owns it.
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    std::function<void()> m_action;
};

// Only v2 and v3 map to an engine version, and callers dereference the result only in those cases.
std::optional<OnDeviceModelVersion> onDeviceVersion(TranscriptionModelVersion version)
{
    switch (version) {
    case TranscriptionModelVersion::v2:
        return OnDeviceModelVersion::v2;
    case TranscriptionModelVersion::v3:
        return OnDeviceModelVersion::v3;
    default:
        return std::nullopt;
    }
}

QString upperUuid()
{
    // A fresh upper-case UUID without braces makes each temp file name unique, so two concurrent
    // requests never write the same file.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Why a folder cannot serve as the model folder ("" when it can).
QString folderProblem(const QString& path)
{
    const QFileInfo info(path);
    // A path such as "/" or one ending in a slash has an empty file name, so the whole path is
    // shown instead.
    const QString name = info.fileName().isEmpty() ? path : info.fileName();
    if (!info.exists())
        return QStringLiteral("The folder \u201C%1\u201D does not exist.").arg(name);
    if (!info.isDir())
        return QStringLiteral("\u201C%1\u201D is not a folder.").arg(name);
    // Execute permission is what lets a folder be entered, so both permissions are required.
    if (!info.isReadable() || !info.isExecutable())
        return QStringLiteral("The folder \u201C%1\u201D cannot be read.").arg(name);
    return QString();
}

// What the decoding worker hands back to the main thread.
struct DecodedAudio {
    // The error travels as a value rather than as a throw, so a failure on the worker thread
    // reaches the awaiting coroutine.
    SampleBuffer samples;
    // Set when any step fails, cancellation included; samples then stays empty.
    std::exception_ptr error;
};

// Writes the bytes to a uniquely named temp file and opens it once, only to validate and log its
// format. It then decodes the file with processAudioFileSync. Every exception, including
// cancellation, is caught into result.error.
DecodedAudio decodeAudioData(const QByteArray& audioData, const QString& filename, const std::atomic_bool* cancel)
{
    DecodedAudio result;
    try {
        const QString path =
            AppPaths::privateTempPath(upperUuid() + QLatin1Char('_') + TranscriptionService::safeTemporaryName(filename));
        log(QStringLiteral("Writing to temp: %1").arg(path));
        {
            QFile file(path);
            // A short write also counts as a failure. The partial file is removed by hand before
            // throwing, because the cleanup guard does not exist yet.
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(audioData) != audioData.size()) {
                const QString reason = file.errorString();
                file.close();
                QFile::remove(path);
                log(QStringLiteral("FAILED to write temp file: %1").arg(reason));
                throw TranscriptionDomainError(QStringLiteral("TranscriptionService"), 2,
                                               QStringLiteral("Cannot write the temporary audio file: ") + reason);
            }
        }
        // Created only after the file is complete, so every later exit, by return or by exception,
        // removes it.
        ScopeExit cleanup([path]() {
            QFile::remove(path);
            log(QStringLiteral("Cleaned up temp file"));
        });
        log(QStringLiteral("Wrote temp file successfully"));
        log(QStringLiteral("Temp file exists: %1").arg(QFileInfo::exists(path) ? 1 : 0));
        log(QStringLiteral("Opening AVAudioFile..."));
        {
            // The inner block closes this reader before processAudioFileSync opens the file again.
            AudioReader reader;
            if (!reader.open(path)) {
                const QFileInfo info(path);
                // -1 marks a file that vanished between writing and opening.
                const qint64 size = info.exists() ? info.size() : -1;
                log(QStringLiteral("FAILED to open AVAudioFile (input was %1 bytes as '%2'): %3")
                        .arg(size)
                        .arg(filename, reader.errorString()));
                throw TranscriptionDomainError(QStringLiteral("AudioReader"), 1, reader.errorString());
            }
            log(QStringLiteral("AVAudioFile opened successfully"));
            log(QStringLiteral("Format: %1 ch, %2 Hz, Float32")
                    .arg(reader.sourceChannelCount())
                    .arg(reader.sourceSampleRate()));
            log(QStringLiteral("Length: %1 frames")
                    .arg(static_cast<qint64>(std::llround(reader.durationSeconds() * reader.sourceSampleRate()))));
        }
        // Wrapped in a shared pointer to a const vector, so the later stages share one read-only
        // buffer.
        result.samples =
            std::make_shared<const std::vector<float>>(TranscriptionService::processAudioFileSync(path, cancel));
    } catch (...) {
        result.error = std::current_exception();
    }
    return result;
}

}

// MARK: - Creation

TranscriptionService& TranscriptionService::shared()
{
    // Created on the first call and never deleted, so it stays usable during program shutdown; the
    // language initialises the local static once.
    static TranscriptionService* instance = new TranscriptionService;
    return *instance;
}

TranscriptionService::TranscriptionService(std::shared_ptr<OnDeviceAsrEngine> engine, QObject* parent)
    : QObject(parent), m_engine(engine ? std::move(engine) : std::make_shared<UnavailableOnDeviceAsrEngine>())
{
    // The stored folder is restored first, so the readiness check looks in the folder actually in
    // use.
    restoreCustomPathFromBookmark();
    checkModelsExist(TranscriptionModelVersion::v3);
}

void TranscriptionService::setOnDeviceEngine(std::shared_ptr<OnDeviceAsrEngine> engine)
{
    // Models loaded by the old engine are released before the swap, so none of them end up paired
    // with the new engine.
    unloadModels();
    m_engine = engine ? std::move(engine) : std::make_shared<UnavailableOnDeviceAsrEngine>();
}

// MARK: - Model folder

const QMap<TranscriptionModelVersion, QString>& TranscriptionService::modelSizes()
{
    static const QMap<TranscriptionModelVersion, QString> sizes = {
        {TranscriptionModelVersion::speechAnalyzer, QStringLiteral("Auto-download")},
        {TranscriptionModelVersion::appleSpeech, QStringLiteral("Built-in")},
        {TranscriptionModelVersion::v2, QStringLiteral("~1.2 GB")},
        {TranscriptionModelVersion::v3, QStringLiteral("~1.5 GB")},
    };
    return sizes;
}

QString TranscriptionService::modelSize(TranscriptionModelVersion version)
{
    // A version absent from the table falls back to "~1.5 GB".
    return modelSizes().value(version, QStringLiteral("~1.5 GB"));
}

QString TranscriptionService::sandboxSafeModelDirectory()
{
    const QString base = AppPaths::dataFolder();
    // Without a data folder, the models go under the temp directory.
    if (base.isEmpty()) {
        klogError(kComponent, QStringLiteral("ERROR: Could not find Application Support directory"));
        return AppPaths::temporaryDirectoryWithSlash() + QStringLiteral("TranscriptionModels");
    }
    const QString folder = base + QStringLiteral("/TranscriptionModels");
    QDir().mkpath(folder); // a failure shows when the engine downloads into it
    return folder;
}

QString TranscriptionService::modelStorageLocation() const
{
    return m_customModelPath ? *m_customModelPath : sandboxSafeModelDirectory();
}

void TranscriptionService::restoreCustomPathFromBookmark()
{
    UserDefaults& defaults = UserDefaults::shared();
    // No key means no custom folder. A key whose value is missing, empty or not a usable folder is
    // deleted, so later starts do not try it again.
    if (!defaults.contains(kModelPathBookmarkKey))
        return;
    const std::optional<QString> stored = defaults.optionalString(kModelPathBookmarkKey);
    if (!stored || stored->isEmpty() || !folderProblem(*stored).isEmpty()) {
        log(QStringLiteral("Stored model folder cannot be used; using the default folder"));
        defaults.remove(kModelPathBookmarkKey);
        return;
    }
    setCustomModelPathValue(*stored);
}

bool TranscriptionService::setCustomModelPath(const std::optional<QString>& folder)
{
    bool taken = true;
    UserDefaults& defaults = UserDefaults::shared();
    if (!folder) {
        defaults.remove(kModelPathBookmarkKey);
        setCustomModelPathValue(std::nullopt);
    } else {
        // The folder is stored as a cleaned absolute path, e.g. "models/../m" with working
        // directory /w becomes "/w/m".
        const QString path = QDir::cleanPath(QFileInfo(*folder).absoluteFilePath());
        QString problem = folderProblem(path);
        if (problem.isEmpty()) {
            // The previous value is kept so that a write reporting an error can be rolled back,
            // leaving the stored folder as it was.
            const QJsonValue previous = defaults.value(kModelPathBookmarkKey);
            defaults.set(kModelPathBookmarkKey, path);
            if (!defaults.lastError().isEmpty()) {
                problem = defaults.lastError();
                defaults.set(kModelPathBookmarkKey, previous);
            }
        }
        if (problem.isEmpty()) {
            setCustomModelPathValue(path);
        } else {
            setErrorMessage(QStringLiteral("Failed to save folder access: ") + problem);
            taken = false;
        }
    }
    // Readiness is rechecked for v3 whatever the outcome, since the folder in use may have
    // changed.
    checkModelsExist(TranscriptionModelVersion::v3);
    return taken;
}

// MARK: - Readiness

void TranscriptionService::checkModelsExist(TranscriptionModelVersion version)
{
    // appleSpeech always counts as present, and speechAnalyzer whenever the platform offers it.
    // Only the on-device versions look in the model folder.
    switch (version) {
    case TranscriptionModelVersion::appleSpeech:
        setModelsExist(true);
        break;
    case TranscriptionModelVersion::speechAnalyzer:
        setModelsExist(SpeechAnalyzerService::platformAvailable());
        break;
    case TranscriptionModelVersion::v2:
    case TranscriptionModelVersion::v3:
        setModelsExist(m_engine->modelsExist(modelStorageLocation(), *onDeviceVersion(version)));
        break;
    }
}

TranscriptionModelVersion TranscriptionService::engineThatRuns(TranscriptionModelVersion chosen) const
{
    switch (chosen) {
    case TranscriptionModelVersion::appleSpeech:
        return chosen;
    case TranscriptionModelVersion::speechAnalyzer:
        // An engine that cannot run here falls back to appleSpeech, e.g. v3 when the on-device
        // engine is unavailable.
        return SpeechAnalyzerService::platformAvailable() ? chosen : TranscriptionModelVersion::appleSpeech;
    case TranscriptionModelVersion::v2:
    case TranscriptionModelVersion::v3:
        return m_engine->isAvailable() ? chosen : TranscriptionModelVersion::appleSpeech;
    }
    return TranscriptionModelVersion::appleSpeech;
}

bool TranscriptionService::isModelReady(TranscriptionModelVersion version) const
{
    switch (version) {
    case TranscriptionModelVersion::appleSpeech:
        return AppleSpeechService::shared().isAuthorized();
    case TranscriptionModelVersion::speechAnalyzer:
        return SpeechAnalyzerService::platformAvailable();
    case TranscriptionModelVersion::v2:
    case TranscriptionModelVersion::v3:
        // For the on-device versions, ready means loaded, not merely present on disk.
        return m_isModelLoaded;
    }
    return false;
}

// MARK: - Preparation

QCoro::Task<void> TranscriptionService::loadModels(TranscriptionModelVersion version)
{
    // speechAnalyzer has nothing to load, so the state steps from loading to loaded at once, with
    // each setter notifying observers. It throws when the platform lacks it.
    switch (version) {
    case TranscriptionModelVersion::speechAnalyzer:
        if (SpeechAnalyzerService::platformAvailable()) {
            setLoading(true);
            setErrorMessage(QStringLiteral("Checking SpeechAnalyzer availability..."));
            setModelLoadProgress(0.5);
            setModelLoaded(true);
            setModelsExist(true);
            setErrorMessage(std::nullopt);
            setLoading(false);
            setModelLoadProgress(1.0);
            co_return;
        }
        setErrorMessage(QStringLiteral("SpeechAnalyzer requires macOS 26 or later."));
        throw TranscriptionError::modelLoadFailed(std::make_exception_ptr(TranscriptionDomainError(
            QStringLiteral("TranscriptionService"), 1, QStringLiteral("SpeechAnalyzer requires macOS 26 or later"))));

    case TranscriptionModelVersion::appleSpeech: {
        setLoading(true);
        setErrorMessage(QStringLiteral("Requesting speech recognition authorization..."));
        setModelLoadProgress(0.5);
        bool authorized = false;
        // A failed request is logged and treated as not authorized, so this branch reports through
        // errorMessage and never throws.
        try {
            authorized = co_await AppleSpeechService::shared().requestAuthorization();
        } catch (const std::exception& error) {
            klogWarning(kComponent, QStringLiteral("Authorization request failed: %1").arg(QString::fromUtf8(error.what())));
        }
        if (authorized) {
            setModelLoaded(true);
            setModelsExist(true);
            setErrorMessage(std::nullopt);
        } else {
            setErrorMessage(QStringLiteral("Speech recognition not authorized. Please enable in System Preferences."));
        }
        setLoading(false);
        setModelLoadProgress(authorized ? 1.0 : 0.0);
        co_return;
    }

    case TranscriptionModelVersion::v2:
    case TranscriptionModelVersion::v3:
        co_await loadOnDeviceModels(version);
        co_return;
    }
}

QCoro::Task<void> TranscriptionService::loadOnDeviceModels(TranscriptionModelVersion version)
{
    // Already loaded with the same version, so there is nothing to do. m_loadedVersion is reset on
    // failure and on unload, so a later call loads again.
    if (m_recognizer && m_loadedVersion == version)
        co_return;
    const OnDeviceModelVersion engineVersion = *onDeviceVersion(version);
    // A local copy keeps this engine for the whole load, even if setOnDeviceEngine replaces
    // m_engine during an await.
    std::shared_ptr<OnDeviceAsrEngine> engine = m_engine;

    setModelLoaded(false);
    setLoading(true);
    setErrorMessage(std::nullopt);
    setModelLoadProgress(0);

    const QString folder = modelStorageLocation();
    setModelLoadProgress(0.1);
    // errorMessage doubles as the status line while loading and is cleared on success.
    setErrorMessage(QStringLiteral("Downloading models (") + modelSize(version) + QStringLiteral(")..."));

    std::exception_ptr failure;
    try {
        const QString modelFolder = co_await engine->downloadModels(engineVersion, folder, false);
        m_models = co_await engine->loadModels(engineVersion, modelFolder);

        setModelLoadProgress(0.5);
        setErrorMessage(QStringLiteral("Initializing ASR engine..."));
        std::shared_ptr<OnDeviceRecognizer> recognizer = engine->makeRecognizer();
        // Stored before the null check. The failure branch below resets it, and m_isModelLoaded
        // stays false until success, so a half-initialised recogniser never counts as loaded.
        m_recognizer = recognizer;
        if (!m_models || !recognizer)
            throw TranscriptionDomainError(QStringLiteral("TranscriptionService"), -1,
                                           QStringLiteral("ASR models failed to load"));
        co_await recognizer->initialize(m_models);

        setModelLoadProgress(0.8);
        setErrorMessage(QStringLiteral("Loading speaker diarization..."));
        std::shared_ptr<OfflineDiarizer> diarizer = engine->makeDiarizer();
        m_diarizer = diarizer;
        // A null diarizer is allowed; on-device requests then skip diarization.
        if (diarizer)
            co_await diarizer->prepareModels();
    } catch (...) {
        failure = std::current_exception();
    }

    // The recogniser and version are cleared so that the early return at the top cannot skip a
    // retry.
    if (failure) {
        m_recognizer.reset();
        m_loadedVersion.reset();
        setLoading(false);
        setModelLoadProgress(0);
        const QString description = TranscriptionError::localizedDescription(failure);
        // The message is chosen by case-sensitive substring matches on the description, e.g. one
        // containing "connection" reads "Download failed: Check internet connection". The network
        // words are tested first, so a description that matches both groups gets the network
        // message.
        if (description.contains(QLatin1String("network")) || description.contains(QLatin1String("connection"))
            || description.contains(QLatin1String("offline")))
            setErrorMessage(QStringLiteral("Download failed: Check internet connection"));
        else if (description.contains(QLatin1String("disk")) || description.contains(QLatin1String("space"))
                 || description.contains(QLatin1String("storage")))
            setErrorMessage(QStringLiteral("Download failed: Insufficient disk space"));
        else
            setErrorMessage(QStringLiteral("Failed to load models: ") + description);
        klogWarning(kComponent, QStringLiteral("Loading %1 failed: %2")
                                    .arg(TranscriptionModelVersions::rawValue(version), description));
        // Rethrown as modelLoadFailed carrying the original exception, so callers see both the
        // kind and the cause.
        throw TranscriptionError::modelLoadFailed(failure);
    }

    setModelLoadProgress(1.0);
    m_loadedVersion = version;
    setModelLoaded(true);
    setLoading(false);
    setModelsExist(true);
    setErrorMessage(std::nullopt);
}

void TranscriptionService::unloadModels()
{
    // Requests already running hold their own copies of these parts and finish with them.
    m_recognizer.reset();
    m_models.reset();
    m_diarizer.reset();
    m_loadedVersion.reset();
    setModelLoaded(false);
}

// MARK: - Requests

QCoro::Task<QList<TranscriptionSegment>> TranscriptionService::transcribeFromData(
    QByteArray audioData, QString filename, bool enableDiarization, SegmentationMode segmentationMode,
    TranscriptionModelVersion version, QString languageCode, QStringList contextualStrings,
    ProgressHandler progressHandler, const std::atomic_bool* cancel)
{
    log(QStringLiteral("===== transcribeFromData CALLED ====="));
    log(QStringLiteral("Data size: %1 bytes, filename: %2, version: %3")
            .arg(audioData.size())
            .arg(filename, TranscriptionModelVersions::rawValue(version)));
    // Cancellation is checked before any routing or loading.
    CancellationError::throwIfCancelled(cancel);

    switch (version) {
    case TranscriptionModelVersion::speechAnalyzer:
        if (!SpeechAnalyzerService::platformAvailable()) {
            klogError(kComponent, QStringLiteral("ERROR: SpeechAnalyzer requires macOS 26+"));
            throw TranscriptionError::modelNotLoaded();
        }
        log(QStringLiteral("Using TRIPLE-ENGINE: Parakeet(timestamps) + SpeechTranscriber(text) + Dict(bias)"));
        // The triple engine's first pass is an on-device v3 request, which requires loaded models,
        // so they are loaded here. This returns at once when v3 is already loaded.
        co_await loadModels(TranscriptionModelVersion::v3);
        log(QStringLiteral("Parakeet models loaded for Triple-Engine"));
        co_return co_await tripleEngineTranscribe(std::move(audioData), std::move(filename), std::move(languageCode),
                                                  std::move(contextualStrings), enableDiarization,
                                                  std::move(progressHandler), cancel);

    case TranscriptionModelVersion::appleSpeech:
        log(QStringLiteral("Using Apple Speech framework"));
        // The platform speech path ignores the diarization and segmentation arguments and the
        // context strings.
        co_return co_await AppleSpeechService::shared().transcribeFromData(
            std::move(audioData), std::move(filename), AppleSpeechService::localeIdentifier(languageCode),
            std::move(progressHandler), cancel);

    case TranscriptionModelVersion::v2:
    case TranscriptionModelVersion::v3:
        break;
    }
    // Only v2 and v3 reach this point.
    co_return co_await transcribeOnDevice(std::move(audioData), std::move(filename), enableDiarization,
                                          segmentationMode, std::move(contextualStrings), std::move(progressHandler),
                                          cancel);
}

QCoro::Task<QList<TranscriptionSegment>> TranscriptionService::transcribeOnDevice(
    QByteArray audioData, QString filename, bool enableDiarization, SegmentationMode segmentationMode,
    QStringList contextualStrings, ProgressHandler progressHandler, const std::atomic_bool* cancel)
{
    log(QStringLiteral("isModelLoaded: %1, asrManager: %2")
            .arg(m_isModelLoaded ? QStringLiteral("true") : QStringLiteral("false"),
                 m_recognizer ? QStringLiteral("exists") : QStringLiteral("nil")));
    // Unlike the triple-engine path, this does not load models; the caller must have run
    // loadModels for an on-device version.
    if (!m_isModelLoaded || !m_recognizer) {
        klogError(kComponent, QStringLiteral("ERROR: Model not loaded!"));
        throw TranscriptionError::modelNotLoaded();
    }
    // Hold the engine parts for the whole request, also if the models are unloaded meanwhile.
    std::shared_ptr<OnDeviceRecognizer> recognizer = m_recognizer;
    std::shared_ptr<OfflineDiarizer> diarizer = m_diarizer;
    std::shared_ptr<OnDeviceAsrEngine> engine = m_engine;
    // A missing progress handler is skipped, so every step can report without a check.
    auto progress = [&progressHandler](double value) {
        if (progressHandler)
            progressHandler(value);
    };

    setErrorMessage(std::nullopt);
    progress(0.1);

    SampleBuffer samples;
    AsrResult asrResult;
    std::optional<DiarizationResult> diarization;
    std::exception_ptr failure;
    try {
        samples = co_await loadAudioSamplesFromData(std::move(audioData), filename, cancel);
        progress(0.2);
        CancellationError::throwIfCancelled(cancel);

        // The recogniser is asked for its decoder layer count and given it back for decoding.
        const int layers = recognizer->decoderLayerCount();
        asrResult = co_await recognizer->transcribe(samples, layers);
        progress(0.6);
        CancellationError::throwIfCancelled(cancel);

        // Without diarization the segments carry no speaker, and speaker mode falls back to
        // sentence grouping.
        if (enableDiarization && diarizer)
            diarization = co_await diarizer->process(samples);
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        setErrorMessage(QStringLiteral("Transcription failed: ") + TranscriptionError::localizedDescription(failure));
        throw TranscriptionError::transcriptionFailed(failure);
    }
    progress(0.8);

    QList<TranscriptionSegment> segments;
    bool grouped = false;
    // Word boost applies only when it is enabled, context strings are given, the mode is sentence
    // and token timings exist. The boosted words are then grouped by sentence directly.
    if (AudioEnvironment::wordBoostEnabled() && !contextualStrings.isEmpty()
        && segmentationMode == SegmentationMode::sentence && asrResult.tokenTimings) {
        try {
            const QList<TranscriptionWord> words = TranscriptSegmenter::mergeSubwordTokens(*asrResult.tokenTimings);
            const QList<TranscriptionWord> boosted = co_await VocabularyBoost::vocabBoostWords(
                engine->vocabularyBooster(), words, asrResult.text, *asrResult.tokenTimings, samples, contextualStrings);
            segments = TranscriptSegmenter::groupBySentence(boosted, diarization);
            grouped = true;
        } catch (const std::exception& error) {
            klogWarning(kComponent,
                        QStringLiteral("Word boost failed, using plain grouping: %1").arg(QString::fromUtf8(error.what())));
        }
    }
    if (!grouped)
        segments = TranscriptSegmenter::processResults(asrResult, diarization, segmentationMode);
    progress(1.0);
    co_return segments;
}

QCoro::Task<SampleBuffer> TranscriptionService::loadAudioSamplesFromData(QByteArray audioData, QString filename,
                                                                         const std::atomic_bool* cancel)
{
    log(QStringLiteral("Loading audio from data: %1 bytes").arg(audioData.size()));
    // The lambda copies the bytes and the name. The cancel flag is captured as a pointer, so it
    // must outlive the decoding.
    QFuture<DecodedAudio> future = QtConcurrent::run([audioData, filename, cancel]() {
        return decodeAudioData(audioData, filename, cancel);
    });
    DecodedAudio decoded = co_await future;
    // Errors from the worker, cancellation included, are rethrown here on the awaiting side.
    if (decoded.error)
        std::rethrow_exception(decoded.error);
    co_return decoded.samples;
}

QString TranscriptionService::safeTemporaryName(const QString& filename)
{
    QString safe;
    for (const uint codePoint : filename.toUcs4()) {
        const char32_t c = static_cast<char32_t>(codePoint);
        // Keeps letters, digits, combining marks, '.', '-' and '_', e.g. "my take #2.wav" becomes
        // "mytake2.wav". Slashes are dropped, so the name cannot leave the temp folder, and a name
        // with nothing left becomes "audio.wav".
        if (QChar::isLetterOrNumber(c) || QChar::isMark(c) || c == U'.' || c == U'-' || c == U'_')
            safe += QString::fromUcs4(&c, 1);
    }
    if (safe.isEmpty())
        return QStringLiteral("audio.wav");
    return safe;
}

// Reads the file in chunks converted to mono at kTargetSampleRate and checks cancellation once per
// chunk. The length is bounded twice: by the declared duration before reading, and by the running
// sample count while reading.
std::vector<float> TranscriptionService::processAudioFileSync(const QString& path, const std::atomic_bool* cancel)
{
    AudioReader reader;
    if (!reader.open(path))
        throw TranscriptionDomainError(QStringLiteral("AudioReader"), 1, reader.errorString());
    const int sourceRate = reader.sourceSampleRate();
    const int sourceChannels = reader.sourceChannelCount();
    // A zero or negative rate or channel count is rejected, so the ratio below always divides by a
    // positive rate.
    if (sourceRate <= 0 || sourceChannels <= 0)
        throw TranscriptionError::invalidAudioFormat();
    // Example: a 48000 Hz source gives 16000/48000 = 1/3, one output sample per three source
    // frames.
    const double ratio = kTargetSampleRate / static_cast<double>(sourceRate);

    // The declared length: above 0 and at most the largest 32-bit frame count.
    const double declared = reader.durationSeconds() * sourceRate;
    // Checked on the unrounded value, before any conversion to an integer.
    if (declared > static_cast<double>(kMaxFrameCount))
        throw TranscriptionError::invalidAudioFormat();
    const qint64 declaredFrames = static_cast<qint64>(std::llround(declared));
    // Upper bound on converted samples for the largest allowed frame count, plus one for rounding.
    // At ratio 1/3 it is 1431655765 + 1 = 1431655766. The read loop enforces it even when the
    // declared length is wrong.
    const qint64 sampleLimit = static_cast<qint64>(std::ceil(static_cast<double>(kMaxFrameCount) * ratio)) + 1;

    reader.setOutputFormat(static_cast<int>(kTargetSampleRate), 1);
    std::vector<float> samples;
    if (declaredFrames > 0)
        samples.reserve(static_cast<size_t>(std::floor(ratio * static_cast<double>(declaredFrames))) + 16);
    const float* data = nullptr;
    int64_t frames = 0;
    while ((frames = reader.readChunk(&data)) > 0) {
        CancellationError::throwIfCancelled(cancel);
        samples.insert(samples.end(), data, data + frames);
        if (static_cast<qint64>(samples.size()) > sampleLimit)
            throw TranscriptionError::invalidAudioFormat();
    }
    // A negative count is a read error. Input already mono at the target rate needed no
    // conversion, so its error is raised as is; any other input has it wrapped as
    // audioConversionFailed.
    if (frames < 0) {
        const auto error = std::make_exception_ptr(
            TranscriptionDomainError(QStringLiteral("AudioReader"), 2, reader.errorString()));
        if (sourceRate == static_cast<int>(kTargetSampleRate) && sourceChannels == 1)
            std::rethrow_exception(error);
        throw TranscriptionError::audioConversionFailed(error);
    }
    // An empty result means the file held no audio and is rejected as an invalid format.
    if (samples.empty())
        throw TranscriptionError::invalidAudioFormat();

    // A converted buffer holds at most floor(16000 / rate × frames) samples; trim the
    // resampler's rounding overshoot against the declared length.
    const bool converted = sourceRate != static_cast<int>(kTargetSampleRate) || sourceChannels != 1;
    if (converted && declaredFrames > 0) {
        const size_t capacity = static_cast<size_t>(std::floor(ratio * static_cast<double>(declaredFrames)));
        // Only an overshoot of exactly one sample is trimmed. For example, 48000 Hz with 480000
        // declared frames gives a capacity of 160000, so 160001 samples become 160000 while 160002
        // stay.
        if (samples.size() > capacity && samples.size() - capacity <= 1)
            samples.resize(capacity);
    }
    return samples;
}

// MARK: - Triple engine

QCoro::Task<QList<TranscriptionSegment>> TranscriptionService::tripleEngineTranscribe(
    QByteArray audioData, QString filename, QString languageCode, QStringList biasStrings, bool enableDiarization,
    ProgressHandler progressHandler, const std::atomic_bool* cancel)
{
    auto progress = [&progressHandler](double value) {
        if (progressHandler)
            progressHandler(value);
    };
    const QString locale = SpeechAnalyzerService::localeIdentifier(languageCode);
    // A filename without an extension gets "wav". The extension is sanitised like a filename, so
    // it cannot break the temp path.
    QString extension = QFileInfo(filename).suffix();
    if (extension.isEmpty())
        extension = QStringLiteral("wav");
    const QString tempPath = AppPaths::privateTempPath(QStringLiteral("TripleEngine_") + upperUuid()
                                                       + QLatin1Char('.') + TranscriptionService::safeTemporaryName(extension));
    {
        QFile file(tempPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(audioData) != audioData.size()) {
            const QString reason = file.errorString();
            file.close();
            QFile::remove(tempPath);
            throw TranscriptionDomainError(QStringLiteral("TranscriptionService"), 2,
                                           QStringLiteral("Cannot write the temporary audio file: ") + reason);
        }
    }
    // The temp file lives until this coroutine finishes, whether it returns or throws.
    ScopeExit cleanup([tempPath]() { QFile::remove(tempPath); });

    klog(QStringLiteral("TripleEngine"), QStringLiteral("Pass 1+2: Parakeet + SpeechTranscriber parallel"));
    progress(0.05);

    // Both passes start now and run interleaved on the main thread.
    QCoro::Task<QList<TranscriptionSegment>> recogniserPass =
        transcribeFromData(audioData, filename, enableDiarization, SegmentationMode::sentence,
                           TranscriptionModelVersion::v3, languageCode, {}, {}, cancel);
    QCoro::Task<QList<TranscriptionSegment>> analyserPass =
        SpeechAnalyzerService::shared().transcribe(tempPath, locale, {}, {});

    QList<TranscriptionSegment> pk;
    std::exception_ptr failure;
    try {
        pk = co_await std::move(recogniserPass);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The analyser pass still runs: let it end before the file goes away.
        try {
            co_await std::move(analyserPass);
        } catch (...) {
        }
        // The analyser's own outcome is discarded; the caller sees the on-device failure.
        std::rethrow_exception(failure);
    }
    klog(QStringLiteral("TripleEngine"), QStringLiteral("Parakeet: %1 segments").arg(pk.size()));
    progress(0.4);

    // An analyser failure propagates from here, and the cleanup guard still removes the temp file.
    const QList<TranscriptionSegment> sa = co_await std::move(analyserPass);
    klog(QStringLiteral("TripleEngine"), QStringLiteral("SpeechTranscriber: %1 segments").arg(sa.size()));
    progress(0.5);

    QList<TranscriptionSegment> dict;
    if (!biasStrings.isEmpty()) {
        klog(QStringLiteral("TripleEngine"),
             QStringLiteral("Pass 3: DictationTranscriber + bias (%1 strings)").arg(biasStrings.size()));
        dict = co_await SpeechAnalyzerService::shared().dictationTranscribe(
            tempPath, locale, biasStrings, [&progress](double p) { progress(0.5 + 0.35 * p); });
        klog(QStringLiteral("TripleEngine"), QStringLiteral("DictationTranscriber: %1 segments").arg(dict.size()));
    }
    progress(0.9);

    klog(QStringLiteral("TripleEngine"), QStringLiteral("Merging: PK timestamps + SA text + Dict corrections"));
    // The bias strings are passed on to the merge as well; replacedCount and the segment count are
    // only logged.
    const TripleEngineMerger::MergeResult merged = TripleEngineMerger::mergeTripleEngine(pk, sa, dict, biasStrings);
    klog(QStringLiteral("TripleEngine"), QStringLiteral("Merge: %1/%2 texts replaced by SA/Dict (text-based alignment)")
                                             .arg(merged.replacedCount)
                                             .arg(merged.segments.size()));
    klog(QStringLiteral("TripleEngine"), QStringLiteral("Result: %1 segments").arg(merged.segments.size()));
    progress(1.0);
    co_return merged.segments;
}

// MARK: - Captions

QList<Caption> TranscriptionService::segmentsToCaptions(const QList<TranscriptionSegment>& segments, double frameRate)
{
    // An invalid frame rate throws std::invalid_argument before any caption is built.
    if (!FrameMath::isValidRate(frameRate))
        throw std::invalid_argument(FrameMath::invalidRateMessage(frameRate).toStdString());
    QList<Caption> captions;
    captions.reserve(segments.size());
    for (const TranscriptionSegment& segment : segments) {
        Caption caption;
        caption.id = segment.id;
        caption.text = segment.text;
        // Seconds become frame counts at the given rate through FrameMath's rounding helper.
        caption.startTime = FrameMath::framesRoundedOrZero(segment.startTime, frameRate);
        caption.endTime = FrameMath::framesRoundedOrZero(segment.endTime, frameRate);
        // The speaker id, if any, becomes the caption's clip name.
        caption.clipName = segment.speakerId;
        captions.append(caption);
    }
    return captions;
}

// MARK: - State

void TranscriptionService::setModelLoaded(bool value)
{
    // Every state setter goes through setObservable with stateChanged as its signal, so observers
    // learn of loading, progress, error and folder changes the same way.
    setObservable(this, m_isModelLoaded, value, &TranscriptionService::stateChanged);
}

void TranscriptionService::setLoading(bool value)
{
    setObservable(this, m_isLoading, value, &TranscriptionService::stateChanged);
}

void TranscriptionService::setModelLoadProgress(double value)
{
    setObservable(this, m_modelLoadProgress, value, &TranscriptionService::stateChanged);
}

void TranscriptionService::setErrorMessage(const std::optional<QString>& value)
{
    setObservable(this, m_errorMessage, value, &TranscriptionService::stateChanged);
}

void TranscriptionService::setModelsExist(bool value)
{
    setObservable(this, m_modelsExist, value, &TranscriptionService::stateChanged);
}

void TranscriptionService::setCustomModelPathValue(const std::optional<QString>& value)
{
    setObservable(this, m_customModelPath, value, &TranscriptionService::stateChanged);
}
