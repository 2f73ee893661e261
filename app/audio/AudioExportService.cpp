/*
 * Exports an audio file to a 16-bit WAV through a fixed pipeline. loadAndConvert reads and
 * converts the source into per-channel float vectors. processAudioBuffer optionally gates and
 * normalises them, and writeWAVFile interleaves and writes them in chunks. exportToWAV runs the
 * two halves on worker threads as a coroutine and publishes the exporting flag and progress
 * through setState. It reports a failure both as a stored message and as the rethrown exception,
 * which workers carry back as exception_ptr values.
 */
#include "audio/AudioExportService.h"

#include "media/AudioReader.h"
#include "media/WavFileWriter.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <qcoro/qcorofuture.h>

AudioExportError::AudioExportError(Kind kind, const QString& payload)
    : std::runtime_error(describe(kind, payload).toStdString()), m_kind(kind)
{
}

QString AudioExportError::describe(Kind kind, const QString& payload)
{
    switch (kind) {
    case Kind::conversionError: return QStringLiteral("Audio conversion error: ") + payload;
    case Kind::writeError: return QStringLiteral("Failed to write audio file: ") + payload;
    // Only the file name, not the full path, goes into the message.
    case Kind::fileNotFound: return QStringLiteral("Audio file not found: ") + QFileInfo(payload).fileName();
    case Kind::noSourceFiles: return QStringLiteral("No source audio files provided for export.");
    case Kind::invalidFormat: return QStringLiteral("Invalid audio format configuration.");
    case Kind::bufferCreationFailed: return QStringLiteral("Failed to create audio buffer.");
    case Kind::conversionFailed: return QStringLiteral("Audio format conversion failed.");
    }
    // Reached only for a value outside the enumerators.
    return {};
}

AudioExportService& AudioExportService::shared()
{
    static AudioExportService service;
    return service;
}

void AudioExportService::setState(bool exporting, double progress)
{
    m_isExporting = exporting;
    m_exportProgress = progress;
    // Emits on every call, even when nothing changed.
    emit stateChanged();
}

AudioExportService::Buffer AudioExportService::loadAndConvert(const QString& source, const ExportConfig& config)
{
    // The rate is rounded, so 47999.6 becomes 48000; only mono or stereo passes.
    const int rate = static_cast<int>(std::lround(config.sampleRate));
    const int channels = static_cast<int>(config.channels);
    if (rate <= 0 || channels <= 0 || channels > 2)
        throw AudioExportError(AudioExportError::Kind::invalidFormat);
    AudioReader reader;
    if (!reader.open(source))
        throw AudioExportError(AudioExportError::Kind::conversionError, reader.errorString());
    // A source already at the target format is read as it is.
    if (reader.sourceSampleRate() != rate || reader.sourceChannelCount() != channels)
        reader.setOutputFormat(rate, channels);
    Buffer buffer;
    buffer.sampleRate = rate;
    buffer.channels.assign(channels, {});
    const float* data = nullptr;
    int64_t frames = 0;
    // Chunks arrive interleaved, with frame f's sample for channel c at f * channels + c, and are
    // split into channel vectors. A count of 0 ends the loop normally; a negative count is an
    // error.
    while ((frames = reader.readChunk(&data)) > 0) {
        for (int64_t f = 0; f < frames; ++f) {
            for (int c = 0; c < channels; ++c)
                buffer.channels[c].push_back(data[f * channels + c]);
        }
    }
    if (frames < 0)
        throw AudioExportError(AudioExportError::Kind::conversionError, reader.errorString());
    return buffer;
}

void AudioExportService::processAudioBuffer(Buffer& buffer, const ExportConfig& config)
{
    // Gating runs before normalisation, so the gain comes from the gated peak.
    if (config.voiceIsolationLevel > 0)
        applyVoiceEnhancement(buffer, config.voiceIsolationLevel);
    if (config.normalizeAudio)
        normalizeBuffer(buffer, config.normalizationTarget);
}

void AudioExportService::applyVoiceEnhancement(Buffer& buffer, float level)
{
    // The level maps linearly: 0.5 gives threshold 0.06 and attenuation 0.06, and 1.0 gives 0.10
    // and 0.02.
    applyNoiseGate(buffer, 0.02f + 0.08f * level, 0.1f - 0.08f * level);
}

void AudioExportService::applyNoiseGate(Buffer& buffer, float threshold, float attenuation)
{
    // Samples below half the threshold are scaled by attenuation, and those above 1.5 times it are
    // untouched. Between, the factor rises linearly from attenuation to 1, as the band is one
    // threshold wide. Example: threshold 0.06, attenuation 0.06 and |x| 0.06 give 0.06 + 0.94 ×
    // 0.5 = 0.53.
    const float lower = threshold - threshold / 2;
    const float upper = threshold + threshold / 2;
    for (std::vector<float>& channel : buffer.channels) {
        for (float& x : channel) {
            const float magnitude = std::fabs(x);
            if (magnitude < lower)
                x *= attenuation;
            else if (magnitude < upper)
                x *= attenuation + (1 - attenuation) * (magnitude - lower) / threshold;
        }
    }
}

void AudioExportService::normalizeBuffer(Buffer& buffer, float targetLevel)
{
    // One peak over all channels, so their relative levels are kept.
    float peak = 0;
    for (const std::vector<float>& channel : buffer.channels) {
        for (float x : channel)
            peak = std::max(peak, std::fabs(x));
    }
    // Near-silent buffers are left alone rather than amplified; otherwise, a peak of 0.5 with
    // target 0.9 gives gain 1.8.
    if (peak <= 0.001f)
        return;
    const float gain = targetLevel / peak;
    for (std::vector<float>& channel : buffer.channels) {
        for (float& x : channel)
            x *= gain;
    }
}

void AudioExportService::writeWAVFile(const Buffer& buffer, const QString& destination, const ExportConfig& config)
{
    if (config.bitDepth != 16 || buffer.channels.empty())
        throw AudioExportError(AudioExportError::Kind::invalidFormat);
    WavFileWriter writer;
    if (!writer.open(destination, buffer.sampleRate, static_cast<int>(buffer.channels.size()), WavFileWriter::SampleFormat::Int16))
        throw AudioExportError(AudioExportError::Kind::writeError, writer.errorString());
    const size_t channels = buffer.channels.size();
    const int64_t total = buffer.frameCount();
    // 65536-frame chunks bound the interleave buffer; 150000 frames go out as 65536, 65536 and
    // 18928.
    constexpr int64_t kChunk = 65536;
    std::vector<float> interleaved;
    for (int64_t start = 0; start < total; start += kChunk) {
        const int64_t count = std::min(kChunk, total - start);
        interleaved.resize(static_cast<size_t>(count) * channels);
        for (int64_t f = 0; f < count; ++f) {
            for (size_t c = 0; c < channels; ++c)
                interleaved[static_cast<size_t>(f) * channels + c] = buffer.channels[c][static_cast<size_t>(start + f)];
        }
        if (!writer.write(interleaved.data(), count)) {
            // The partly written file is abandoned before the error is thrown.
            writer.abandon();
            throw AudioExportError(AudioExportError::Kind::writeError, writer.errorString());
        }
    }
    if (!writer.finish())
        throw AudioExportError(AudioExportError::Kind::writeError, writer.errorString());
}

namespace {

// Worker exceptions do not cross a QFuture intact: the work hands its exception back instead.
template <typename Work>
std::exception_ptr capture(Work&& work)
{
    try {
        // A null exception_ptr means success.
        work();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

}

namespace {

std::exception_ptr loadStep(const QString& source, const AudioExportService::ExportConfig& config,
                            AudioExportService::Buffer* buffer)
{
    return capture([&] {
        *buffer = AudioExportService::loadAndConvert(source, config);
        AudioExportService::processAudioBuffer(*buffer, config);
    });
}

std::exception_ptr writeStep(const AudioExportService::Buffer* buffer, const QString& destination,
                             const AudioExportService::ExportConfig& config)
{
    return capture([&] { AudioExportService::writeWAVFile(*buffer, destination, config); });
}

}

QCoro::Task<void> AudioExportService::exportToWAV(QString source, QString destination, ExportConfig config)
{
    m_errorMessage.reset();
    setState(true, 0);
    // The buffer lives in this frame; each step is a named future (no lambda inside co_await).
    Buffer buffer;
    QFuture<std::exception_ptr> loading = QtConcurrent::run(loadStep, source, config, &buffer);
    std::exception_ptr error = co_await loading;
    if (!error) {
        // Progress is 0.8 after loading and processing, and 1.0 on success.
        setState(true, 0.8);
        QFuture<std::exception_ptr> writing = QtConcurrent::run(writeStep, &buffer, destination, config);
        error = co_await writing;
    }
    if (error) {
        // The message comes from what() before the exporting flag clears. Progress stays where it
        // stopped (0 or 0.8), and the original exception goes on to the awaiting caller.
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& failure) {
            m_errorMessage = QString::fromUtf8(failure.what());
        }
        setState(false, m_exportProgress);
        std::rethrow_exception(error);
    }
    setState(false, 1.0);
}
