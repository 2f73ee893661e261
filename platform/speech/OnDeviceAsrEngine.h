#pragma once
// The on-device speech recognition engine with downloadable models (versions 2 and 3: English
// and European multilingual). The engine itself is not part of this system: this header is the
// boundary the transcription service talks to. On this platform no such engine is installed,
// so UnavailableOnDeviceAsrEngine answers every request with OnDeviceAsrError and a reason that
// says so; tests drive the service through scripted engines of their own.
//
// Input of the recogniser: one array of 32-bit float samples, 16 kHz, mono. Token texts carry a
// leading space or "▁" (U+2581) where a word starts.
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>
#include <vector>

class OfflineDiarizer;
class VocabularyBooster;

enum class OnDeviceModelVersion { v2, v3 };

// Audio handed to the engine: shared so that the recogniser, the diarizer and the keyword
// spotter read one decoded copy.
using SampleBuffer = std::shared_ptr<const std::vector<float>>;

// An error reported by the engine (download, load, recognition), with a readable text.
class OnDeviceAsrError : public std::runtime_error {
public:
    explicit OnDeviceAsrError(const QString& description)
        : std::runtime_error(description.toStdString()), m_description(description) {}
    QString description() const { return m_description; }

private:
    QString m_description;
};

// One token of a recognition result with its time in the audio.
struct AsrTokenTiming {
    QString token;      // " word", "▁word", "ing", "," ...
    int tokenId = 0;
    double startTime = 0; // seconds
    double endTime = 0;
    float confidence = 0;
};

struct AsrResult {
    QString text;
    float confidence = 0; // 0...1
    double duration = 0;  // seconds of audio
    std::optional<QList<AsrTokenTiming>> tokenTimings;
};

// The loaded models of one version; opaque to the service.
class OnDeviceAsrModels {
public:
    virtual ~OnDeviceAsrModels() = default;
    virtual OnDeviceModelVersion version() const = 0;
};

// A recogniser built from loaded models.
class OnDeviceRecognizer {
public:
    virtual ~OnDeviceRecognizer() = default;
    // Hands the models to the recogniser.
    virtual QCoro::Task<void> initialize(std::shared_ptr<OnDeviceAsrModels> models) = 0;
    // Layer count of the decoder; every transcription starts from a fresh decoder state with it.
    virtual int decoderLayerCount() const = 0;
    // Transcribes the whole array with a fresh decoder state of `decoderLayers` layers and no
    // language hint.
    virtual QCoro::Task<AsrResult> transcribe(SampleBuffer samples, int decoderLayers) = 0;
};

class OnDeviceAsrEngine {
public:
    virtual ~OnDeviceAsrEngine() = default;

    virtual bool isAvailable() const = 0;
    // Why the engine cannot be used ("" when it can).
    virtual QString unavailableReason() const = 0;

    // Whether the models of the version are present in the folder.
    virtual bool modelsExist(const QString& folder, OnDeviceModelVersion version) const = 0;
    // Downloads the models of the version into the folder (skipping what is present unless
    // forced); answers the folder that holds them.
    virtual QCoro::Task<QString> downloadModels(OnDeviceModelVersion version, QString folder, bool force) = 0;
    // Loads the models of the version from the folder with the engine's default settings; may
    // answer nullptr when nothing could be loaded.
    virtual QCoro::Task<std::shared_ptr<OnDeviceAsrModels>> loadModels(OnDeviceModelVersion version,
                                                                       QString folder) = 0;
    // A recogniser with the engine's default configuration.
    virtual std::unique_ptr<OnDeviceRecognizer> makeRecognizer() = 0;
    // The offline speaker diarizer with the stock preset for every stage, re-embedding of
    // zero-vote regions off and no export. It keeps its models in the engine's own place.
    virtual std::unique_ptr<OfflineDiarizer> makeDiarizer() = 0;
    // The keyword spotter and vocabulary rescorer of the engine.
    virtual std::shared_ptr<VocabularyBooster> vocabularyBooster() = 0;
};

// The engine on this platform: not installed. Every request fails with OnDeviceAsrError
// carrying kUnavailableReason; modelsExist answers false.
class UnavailableOnDeviceAsrEngine : public OnDeviceAsrEngine {
public:
    static const QString kUnavailableReason; // "On-device recognition engine is not available on this system"

    bool isAvailable() const override { return false; }
    QString unavailableReason() const override { return kUnavailableReason; }
    bool modelsExist(const QString& folder, OnDeviceModelVersion version) const override;
    QCoro::Task<QString> downloadModels(OnDeviceModelVersion version, QString folder, bool force) override;
    QCoro::Task<std::shared_ptr<OnDeviceAsrModels>> loadModels(OnDeviceModelVersion version, QString folder) override;
    std::unique_ptr<OnDeviceRecognizer> makeRecognizer() override;
    std::unique_ptr<OfflineDiarizer> makeDiarizer() override;
    std::shared_ptr<VocabularyBooster> vocabularyBooster() override;
};
