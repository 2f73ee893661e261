#pragma once
// The one façade through which screens, the command line and the event-direct transcription
// reach speech recognition. It prepares one of the four engine families on request
// (loadModels), keeps the on-device recogniser and speaker diarizer between requests, owns the
// observable state the transcription screens show while an engine is prepared, and routes each
// request (transcribeFromData):
//   - appleSpeech: the built-in file recogniser (AppleSpeechService);
//   - v2 / v3: the on-device recognition engine (OnDeviceAsrEngine; not installed on this
//     system, so loading fails with its reason), with optional diarization and vocabulary boost;
//   - speechAnalyzer: the triple-engine pass (v3 timing + speech analyser text + dictation
//     corrections); needs the speech analyser, which this system does not have.
// Main thread only; audio decoding runs on a worker thread.
#include "model/Caption.h"
#include "speech/OfflineDiarizer.h"
#include "speech/OnDeviceAsrEngine.h"
#include "transcription/TranscriptionError.h"
#include "model/TranscriptionModelVersion.h"
#include "model/TranscriptionSegment.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class TranscriptionService : public QObject {
    Q_OBJECT
public:
    using ProgressHandler = std::function<void(double)>;

    // UserDefaults key of the custom model folder (stored as its path).
    static const QString kModelPathBookmarkKey; // "TranscriptionModelPathBookmark"
    static constexpr double kTargetSampleRate = 16000.0;

    static TranscriptionService& shared();
    // A service of its own (tests). nullptr means the platform's on-device engine (unavailable
    // here). Restores the custom model folder and checks for the v3 models, like shared().
    explicit TranscriptionService(std::shared_ptr<OnDeviceAsrEngine> engine = nullptr, QObject* parent = nullptr);

    // Replaces the on-device engine (tests); unloads what the old one had loaded.
    void setOnDeviceEngine(std::shared_ptr<OnDeviceAsrEngine> engine);
    std::shared_ptr<OnDeviceAsrEngine> onDeviceEngine() const { return m_engine; }

    // MARK: Observable state (stateChanged() after every change)
    bool isModelLoaded() const { return m_isModelLoaded; }
    bool isLoading() const { return m_isLoading; }
    double modelLoadProgress() const { return m_modelLoadProgress; }
    // Status line while preparing, error text after a failure, nullopt when all is well.
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    bool modelsExist() const { return m_modelsExist; }
    std::optional<QString> customModelPath() const { return m_customModelPath; }
    // v2 or v3 while a recogniser is loaded.
    std::optional<TranscriptionModelVersion> loadedParakeetVersion() const { return m_loadedVersion; }

    // MARK: Model folder
    // Download size texts: "Auto-download", "Built-in", "~1.2 GB", "~1.5 GB".
    static const QMap<TranscriptionModelVersion, QString>& modelSizes();
    // modelSizes()[version], "~1.5 GB" when missing.
    static QString modelSize(TranscriptionModelVersion version);
    // "<data folder>/TranscriptionModels", created (with parents) on every read; failures ignored.
    static QString sandboxSafeModelDirectory();
    // customModelPath when set, else sandboxSafeModelDirectory().
    QString modelStorageLocation() const;
    // nullopt clears the custom folder. A folder must exist and be readable; otherwise
    // errorMessage becomes "Failed to save folder access: <reason>" and the old folder stays.
    // Always re-checks the v3 models afterwards. True when the folder was taken.
    bool setCustomModelPath(const std::optional<QString>& folder);

    // MARK: Readiness
    // Sets modelsExist for the version: appleSpeech true; speechAnalyzer whether the speech
    // analyser exists; v2/v3 whether the engine finds the models in modelStorageLocation().
    void checkModelsExist(TranscriptionModelVersion version);
    // The engine that runs when this one is chosen: the chosen engine when this system has it,
    // else the built-in recogniser (appleSpeech) that stands in for it.
    TranscriptionModelVersion engineThatRuns(TranscriptionModelVersion chosen) const;
    // Without side effects: appleSpeech authorised; speechAnalyzer available; v2/v3 isModelLoaded.
    bool isModelReady(TranscriptionModelVersion version) const;

    // Prepares one engine family. Throws TranscriptionError::modelLoadFailed (speechAnalyzer
    // unavailable, on-device download/load/diarizer failure); errorMessage tells the user.
    // A refused appleSpeech authorisation is reported through errorMessage only.
    QCoro::Task<void> loadModels(TranscriptionModelVersion version);
    // Drops the recogniser, models and diarizer; isModelLoaded false.
    void unloadModels();

    // MARK: Requests
    // Bytes of an audio file → segments in time order. Throws CancellationError when cancelled,
    // TranscriptionError (modelNotLoaded, transcriptionFailed ...) or the appleSpeech engine's
    // AppleSpeechError unchanged.
    QCoro::Task<QList<TranscriptionSegment>> transcribeFromData(QByteArray audioData, QString filename,
                                                                bool enableDiarization,
                                                                SegmentationMode segmentationMode,
                                                                TranscriptionModelVersion version,
                                                                QString languageCode, QStringList contextualStrings,
                                                                ProgressHandler progressHandler = {},
                                                                const std::atomic_bool* cancel = nullptr);

    // One caption per segment: same id and text, start/end = seconds × frame rate rounded to
    // the nearest frame (halves away from zero), clip name = the speaker. Throws
    // std::invalid_argument for a frame rate that is zero, negative or not finite.
    static QList<Caption> segmentsToCaptions(const QList<TranscriptionSegment>& segments, double frameRate);

    // MARK: Audio decoding (used by the on-device path; public for tests)
    // The file name with everything but letters, digits, ".", "-" and "_" removed; "audio.wav"
    // when nothing is left.
    static QString safeTemporaryName(const QString& filename);
    // Decodes a file to 16 kHz mono float samples (channels averaged). Throws
    // TranscriptionError::invalidAudioFormat for an empty or over-long file,
    // audioConversionFailed for a decode error, CancellationError when cancelled.
    static std::vector<float> processAudioFileSync(const QString& path, const std::atomic_bool* cancel = nullptr);

signals:
    void stateChanged();

private:
    QCoro::Task<QList<TranscriptionSegment>> transcribeOnDevice(QByteArray audioData, QString filename,
                                                                bool enableDiarization,
                                                                SegmentationMode segmentationMode,
                                                                QStringList contextualStrings,
                                                                ProgressHandler progressHandler,
                                                                const std::atomic_bool* cancel);
    QCoro::Task<QList<TranscriptionSegment>> tripleEngineTranscribe(QByteArray audioData, QString filename,
                                                                    QString languageCode, QStringList biasStrings,
                                                                    bool enableDiarization,
                                                                    ProgressHandler progressHandler,
                                                                    const std::atomic_bool* cancel);
    QCoro::Task<SampleBuffer> loadAudioSamplesFromData(QByteArray audioData, QString filename,
                                                       const std::atomic_bool* cancel);
    QCoro::Task<void> loadOnDeviceModels(TranscriptionModelVersion version);
    void restoreCustomPathFromBookmark();

    void setModelLoaded(bool value);
    void setLoading(bool value);
    void setModelLoadProgress(double value);
    void setErrorMessage(const std::optional<QString>& value);
    void setModelsExist(bool value);
    void setCustomModelPathValue(const std::optional<QString>& value);

    std::shared_ptr<OnDeviceAsrEngine> m_engine;
    std::shared_ptr<OnDeviceAsrModels> m_models;
    std::shared_ptr<OnDeviceRecognizer> m_recognizer;
    std::shared_ptr<OfflineDiarizer> m_diarizer;
    std::optional<TranscriptionModelVersion> m_loadedVersion;

    bool m_isModelLoaded = false;
    bool m_isLoading = false;
    double m_modelLoadProgress = 0;
    std::optional<QString> m_errorMessage;
    bool m_modelsExist = false;
    std::optional<QString> m_customModelPath;
};
