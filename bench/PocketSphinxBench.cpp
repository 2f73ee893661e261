// The built-in recogniser on a 60-second spoken English file (16 kHz mono WAV): file decode plus
// recognition. The counter "audio_s_per_s" is seconds of audio recognised per second of
// processing (above 1 is faster than real time). The speech comes from espeak-ng; without it a
// voice-like signal (pitch pulses through moving resonances, in syllable bursts) stands in.
#include "media/AudioReader.h"
#include "speech/PocketSphinxRecognizer.h"
#include "media/WavFileWriter.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kRate = PocketSphinxRecognizer::sampleRate;
constexpr double kSeconds = 60.0;

const QStringList kSentences = {
    QStringLiteral("One two three four five six seven eight nine ten."),
    QStringLiteral("The quick brown fox jumps over the lazy dog."),
    QStringLiteral("Please open the door and turn on the light in the kitchen."),
    QStringLiteral("We will meet again tomorrow morning at the station."),
    QStringLiteral("She bought some fresh bread and a bottle of milk."),
};

std::vector<float> spokenSentences(const QString& dir)
{
    if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty())
        return {};
    const QString path = dir + QStringLiteral("/sentences.wav");
    QProcess process;
    process.start(QStringLiteral("espeak-ng"), { QStringLiteral("-v"), QStringLiteral("en-us+f2"), QStringLiteral("-s"),
                                                 QStringLiteral("140"), QStringLiteral("-w"), path,
                                                 kSentences.join(QLatin1Char(' ')) });
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    QString error;
    return AudioDecode::decodeMono16k(path, &error).value_or(std::vector<float>());
}

// Roughly 4 syllables a second: 120-200 Hz pulses shaped by two resonances that move per syllable.
std::vector<float> voiceLikeSignal(double seconds)
{
    std::vector<float> out(size_t(seconds * kRate), 0.0f);
    uint32_t seed = 4242;
    auto random = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 24);
    };
    double phase = 0, y1a = 0, y2a = 0, y1b = 0, y2b = 0;
    for (size_t start = 0; start < out.size();) {
        const size_t syllable = size_t((0.15 + 0.15 * random()) * kRate);
        const size_t pause = size_t((0.03 + (random() < 0.15 ? 0.4 : 0.05)) * kRate);
        const double pitch = 120 + 80 * random();
        const double f1 = 300 + 500 * random(), f2 = 900 + 1500 * random();
        auto coefficients = [](double f, double& a1, double& a2) {
            const double r = 0.97, w = 2 * M_PI * f / kRate;
            a1 = 2 * r * std::cos(w);
            a2 = -r * r;
        };
        double a1a, a2a, a1b, a2b;
        coefficients(f1, a1a, a2a);
        coefficients(f2, a1b, a2b);
        for (size_t i = 0; i < syllable && start + i < out.size(); ++i) {
            phase += pitch / kRate;
            const double pulse = phase >= 1.0 ? 1.0 : 0.0;
            if (phase >= 1.0)
                phase -= 1.0;
            const double excitation = pulse + 0.02 * (random() - 0.5);
            const double ya = excitation + a1a * y1a + a2a * y2a;
            y2a = y1a, y1a = ya;
            const double yb = excitation + a1b * y1b + a2b * y2b;
            y2b = y1b, y1b = yb;
            const double envelope = std::sin(M_PI * double(i) / double(syllable));
            out[start + i] = float(0.02 * envelope * (ya + 0.5 * yb));
        }
        start += syllable + pause;
    }
    return out;
}

// The 60-second file, written once per run.
const QString& spokenFile()
{
    static std::unique_ptr<QTemporaryDir> dir;
    static QString path;
    if (!path.isEmpty())
        return path;
    dir = std::make_unique<QTemporaryDir>();
    std::vector<float> speech = spokenSentences(dir->path());
    if (speech.empty())
        speech = voiceLikeSignal(kSeconds);
    // Repeat the sentences with half a second of quiet in between up to exactly 60 s.
    std::vector<float> samples;
    samples.reserve(size_t(kSeconds * kRate));
    while (samples.size() < size_t(kSeconds * kRate)) {
        samples.insert(samples.end(), speech.begin(), speech.end());
        samples.resize(samples.size() + kRate / 2, 0.0f);
    }
    samples.resize(size_t(kSeconds * kRate));
    const QString target = dir->filePath(QStringLiteral("spoken_60s.wav"));
    WavFileWriter writer;
    if (writer.open(target, kRate, 1, WavFileWriter::SampleFormat::Int16)
        && writer.write(samples.data(), int64_t(samples.size())) && writer.finish())
        path = target;
    return path;
}

void BM_PocketSphinxRealTimeFactor(benchmark::State& state)
{
    const QString& path = spokenFile();
    if (path.isEmpty() || !PocketSphinxRecognizer::isAvailable()) {
        state.SkipWithError("no test file or no speech model");
        return;
    }
    PocketSphinxRecognizer& recognizer = PocketSphinxRecognizer::shared();
    QString error;
    // Load the model outside the measurement.
    recognizer.recognizeSamples(std::vector<int16_t>(kRate / 10, 0), &error);
    size_t words = 0;
    for (auto _ : state) {
        const auto output = recognizer.recognizeFile(path, &error);
        if (!output) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
        words = size_t(output->pieces.size());
        benchmark::DoNotOptimize(words);
    }
    state.counters["audio_s_per_s"] =
        benchmark::Counter(kSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["words"] = double(words);
}
BENCHMARK(BM_PocketSphinxRealTimeFactor)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}
