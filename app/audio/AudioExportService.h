#pragma once
// Turns one audio or video file into a WAV file suited to speech recognition: decodes it whole,
// converts rate and channel count, optionally passes it through a soft noise gate (the voice
// isolation level) and a peak normalisation, and writes 16-bit PCM. Main thread for the
// published state; the decoding and the writing run on worker threads.
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include <qcoro/qcorotask.h>

// A failed export; what() is the readable description.
class AudioExportError : public std::runtime_error {
public:
    enum class Kind { conversionError, writeError, fileNotFound, noSourceFiles, invalidFormat, bufferCreationFailed, conversionFailed };
    AudioExportError(Kind kind, const QString& payload = {});
    Kind kind() const { return m_kind; }
    QString description() const { return QString::fromStdString(what()); }
    static QString describe(Kind kind, const QString& payload);

private:
    Kind m_kind;
};

class AudioExportService : public QObject {
    Q_OBJECT
public:
    struct ExportConfig {
        double sampleRate = 16000;
        uint32_t channels = 1;
        int bitDepth = 16;
        uint32_t format = 0x57415645; // 'WAVE', for information only
        bool normalizeAudio = false;
        float normalizationTarget = 0.7f;
        float voiceIsolationLevel = 0;
    };

    // Per-channel float samples of one rate.
    struct Buffer {
        int sampleRate = 0;
        std::vector<std::vector<float>> channels;
        int64_t frameCount() const { return channels.empty() ? 0 : static_cast<int64_t>(channels.front().size()); }
    };

    static AudioExportService& shared();

    bool isExporting() const { return m_isExporting; }
    double exportProgress() const { return m_exportProgress; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }

    // Decodes, processes and writes; throws AudioExportError (or the reader's and writer's own
    // errors as AudioExportError with their text) and leaves errorMessage set.
    QCoro::Task<void> exportToWAV(QString source, QString destination, ExportConfig config);

    // The effects, in the order they run.
    static void processAudioBuffer(Buffer& buffer, const ExportConfig& config);
    static void applyVoiceEnhancement(Buffer& buffer, float level);
    static void applyNoiseGate(Buffer& buffer, float threshold, float attenuation);
    static void normalizeBuffer(Buffer& buffer, float targetLevel);

    // Whole-file decode at the configured rate and channel count (synchronous).
    static Buffer loadAndConvert(const QString& source, const ExportConfig& config);
    static void writeWAVFile(const Buffer& buffer, const QString& destination, const ExportConfig& config);

signals:
    void stateChanged();

private:
    void setState(bool exporting, double progress);
    bool m_isExporting = false;
    double m_exportProgress = 0;
    std::optional<QString> m_errorMessage;
};
