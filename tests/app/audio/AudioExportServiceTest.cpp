/*
 * Tests the voice-enhancement noise gate, peak normalisation and their order on small in-memory
 * buffers. A further test runs a full WAV export from a generated file, checking the output
 * format, progress and the errors raised.
 */
#include "audio/AudioExportService.h"

#include "core/TaskWaiter.h"
#include "media/AudioReader.h"
#include "media/WavFileWriter.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// One channel at 16 kHz, the rate the export produces.
AudioExportService::Buffer mono(std::vector<float> samples)
{
    AudioExportService::Buffer buffer;
    buffer.sampleRate = 16000;
    buffer.channels = { std::move(samples) };
    return buffer;
}

}

TEST(AudioExportServiceTest, NoiseGateKneesAndSigns)
{
    // Level 0.4: threshold 0.052, attenuation 0.068, knees at 0.026 and 0.078.
    struct Case { float in; float gain; };
    // The gain depends only on the magnitude, so ±0.052 match. At the threshold it is the midpoint
    // (0.068 + 1) / 2 = 0.534. Below the lower knee, gain stays at the attenuation; from the upper
    // knee on, it is 1.
    const std::vector<Case> cases = { { 0.02f, 0.068f }, { 0.026f, 0.068f }, { 0.052f, 0.534f }, { -0.052f, 0.534f },
                                      { 0.0779f, 0.9991f }, { 0.078f, 1.0f }, { -0.5f, 1.0f } };
    std::vector<float> samples;
    for (const Case& c : cases)
        samples.push_back(c.in);
    AudioExportService::Buffer buffer = mono(samples);
    AudioExportService::applyVoiceEnhancement(buffer, 0.4f);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_NEAR(buffer.channels[0][i], cases[i].in * cases[i].gain, 1e-4) << cases[i].in;
}

TEST(AudioExportServiceTest, NormalisationAndEffectOrder)
{
    // The peak 0.35 is scaled to the 0.7 target, a factor of 2 applied to every sample.
    AudioExportService::Buffer loud = mono({ 0.35f, -0.1f });
    AudioExportService::normalizeBuffer(loud, 0.7f);
    EXPECT_FLOAT_EQ(loud.channels[0][0], 0.7f);
    EXPECT_FLOAT_EQ(loud.channels[0][1], -0.2f);
    // A buffer peaking at only 0.001 is left unscaled.
    AudioExportService::Buffer quiet = mono({ 0.001f, -0.0005f });
    AudioExportService::normalizeBuffer(quiet, 0.7f);
    EXPECT_FLOAT_EQ(quiet.channels[0][0], 0.001f);

    // The gate runs first; the normalisation then raises the gated passage again.
    AudioExportService::ExportConfig config;
    config.voiceIsolationLevel = 0.4f;
    config.normalizeAudio = true;
    // 0.35 lies above the upper knee and passes the gate untouched, so the peak is still 0.35.
    // Normalisation then doubles the gated 0.02 × 0.068.
    AudioExportService::Buffer both = mono({ 0.02f, 0.35f });
    AudioExportService::processAudioBuffer(both, config);
    EXPECT_FLOAT_EQ(both.channels[0][1], 0.7f);
    EXPECT_NEAR(both.channels[0][0], 0.02f * 0.068f * 2, 1e-6);
}

TEST(AudioExportServiceTest, ExportsSixteenKilohertzMonoPcmAndReportsFailures)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.wav"));
    WavFileWriter writer;
    ASSERT_TRUE(writer.open(source, 48000, 2, WavFileWriter::SampleFormat::Float32));
    std::vector<float> frames;
    // One second of a 0.25-amplitude sine, written as identical interleaved left/right pairs at 48
    // kHz.
    for (int i = 0; i < 48000; ++i) {
        const float x = 0.25f * std::sin(static_cast<float>(i) * 0.05f);
        frames.push_back(x);
        frames.push_back(x);
    }
    ASSERT_TRUE(writer.write(frames.data(), 48000));
    ASSERT_TRUE(writer.finish());

    AudioExportService service;
    AudioExportService::ExportConfig config;
    config.normalizeAudio = true;
    const QString destination = dir.filePath(QStringLiteral("out.wav"));
    TaskWaiter::wait(service.exportToWAV(source, destination, config));
    EXPECT_FALSE(service.isExporting());
    // Progress reaches exactly 1.0 after a successful export.
    EXPECT_EQ(service.exportProgress(), 1.0);
    EXPECT_FALSE(service.errorMessage());
    AudioReader reader;
    ASSERT_TRUE(reader.open(destination));
    EXPECT_EQ(reader.sourceSampleRate(), 16000);
    EXPECT_EQ(reader.sourceChannelCount(), 1);
    EXPECT_NEAR(reader.durationSeconds(), 1.0, 0.01);
    float peak = 0;
    const float* data = nullptr;
    int64_t count = 0;
    while ((count = reader.readChunk(&data)) > 0) {
        for (int64_t i = 0; i < count; ++i)
            peak = std::max(peak, std::fabs(data[i]));
    }
    EXPECT_NEAR(peak, 0.7f, 0.01f);

    // A destination that cannot be created: the error is kept and rethrown after the decoding.
    EXPECT_THROW(TaskWaiter::wait(service.exportToWAV(source, dir.filePath(QStringLiteral("missing/out.wav")), config)),
                 AudioExportError);
    EXPECT_FALSE(service.isExporting());
    // Progress stops at 0.8, the point reached before writing failed.
    EXPECT_EQ(service.exportProgress(), 0.8);
    ASSERT_TRUE(service.errorMessage());
    EXPECT_TRUE(service.errorMessage()->startsWith(QStringLiteral("Failed to write audio file: ")));
    // A missing source also throws.
    EXPECT_THROW(TaskWaiter::wait(service.exportToWAV(dir.filePath(QStringLiteral("none.wav")), destination, config)),
                 AudioExportError);
}
