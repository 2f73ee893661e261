// The built-in recogniser on a 60-second spoken English file (16 kHz mono WAV): file decode plus
// recognition. The counter "audio_s_per_s" is seconds of audio recognised per second of
// processing (above 1 is faster than real time). The speech comes from espeak-ng; without it a
// voice-like signal (pitch pulses through moving resonances, in syllable bursts) stands in.
#include "BenchSpeech.h"
#include "speech/PocketSphinxRecognizer.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kRate = PocketSphinxRecognizer::sampleRate;
constexpr double kSeconds = 60.0;

// The 60-second file, written once per run.
const QString& spokenFile()
{
    static std::unique_ptr<QTemporaryDir> dir;
    static QString path;
    if (!path.isEmpty())
        return path;
    dir = std::make_unique<QTemporaryDir>();
    const std::vector<float> speech = BenchSpeech::spokenOrVoiceLike(dir->path(), kSeconds);
    // The sentences repeated with half a second of quiet in between up to exactly 60 s.
    const QString target = dir->filePath(QStringLiteral("spoken_60s.wav"));
    if (BenchSpeech::writeLooped(target, speech, kSeconds))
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
