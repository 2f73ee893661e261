#include "selfchecks/audio/ChannelAnalyzerTests.h"

#include "media/WavFileWriter.h"

#include <QFile>
#include <cmath>
#include <memory>

std::function<float()> ChannelAnalyzerTests::lcg(uint64_t seed)
{
    auto state = std::make_shared<uint64_t>(seed);
    return [state]() {
        *state = *state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<float>(static_cast<double>(*state >> 33) / 2147483648.0);
    };
}

std::vector<float> ChannelAnalyzerTests::speech(uint64_t seed, float gain, double f0, double phrase, double cycle)
{
    auto next = lcg(seed);
    std::vector<float> out(static_cast<size_t>(frameCount));
    double phase = 0;
    for (int64_t i = 0; i < frameCount; ++i) {
        const double time = static_cast<double>(i) / sampleRate;
        const double p = std::fmod(time, cycle);
        const bool voiced = p < phrase;
        const float envelope =
            voiced ? static_cast<float>(std::max(0.5 + 0.5 * std::sin(2 * M_PI * 4 * time), 0.05)) : 0.0008f;
        const double f = f0 + 0.13 * f0 * std::sin(2 * M_PI * 0.9 * time);
        phase += 2 * M_PI * f / sampleRate;
        const float voice = static_cast<float>(std::sin(phase) + 0.6 * std::sin(2 * phase) + 0.45 * std::sin(3 * phase)
                                               + 0.18 * std::sin(7 * phase));
        float burst = 0;
        if (voiced && std::fmod(p, 0.8) < 0.09)
            burst = 0.5f * next();
        out[static_cast<size_t>(i)] = envelope * gain * (0.24f * voice + burst) + 0.0008f * next();
    }
    return out;
}

QString ChannelAnalyzerTests::writeMultichannelWAV(const QString& path, const std::vector<std::vector<float>>& channels,
                                                   uint32_t layoutTag, int repeats)
{
    QFile::remove(path);
    const int count = static_cast<int>(channels.size());
    const bool stereo = layoutTag == stereoTag && count == 2;
    const bool discrete = (layoutTag >> 16) == 147 && static_cast<int>(layoutTag & 0xFFFF) == count;
    if (count < 1 || !(stereo || discrete))
        throw FixtureError(1, QStringLiteral("bad layout tag"));
    for (const auto& channel : channels) {
        if (static_cast<int64_t>(channel.size()) < frameCount)
            throw FixtureError(2, QStringLiteral("cannot allocate buffer"));
    }
    std::vector<float> interleaved(static_cast<size_t>(frameCount * count));
    for (int64_t i = 0; i < frameCount; ++i) {
        for (int c = 0; c < count; ++c)
            interleaved[static_cast<size_t>(i * count + c)] = channels[static_cast<size_t>(c)][static_cast<size_t>(i)];
    }
    WavFileWriter writer;
    bool ok = writer.open(path, sampleRate, count, WavFileWriter::SampleFormat::Float32);
    for (int r = 0; ok && r < std::max(repeats, 1); ++r)
        ok = writer.write(interleaved.data(), frameCount);
    ok = ok && writer.finish();
    if (!ok) {
        const QString error = writer.errorString();
        writer.abandon();
        QFile::remove(path);
        throw std::runtime_error(error.toStdString());
    }
    return path;
}
