/*
 * spokenOrVoiceLike tries espeak-ng through spokenSentences and falls back to voiceLikeSignal when
 * that yields no samples. writeLooped then cuts or repeats the samples to an exact length. Every
 * sample count is based on PocketSphinxRecognizer::sampleRate.
 */
#pragma once
// Speech for the recogniser benchmarks: English sentences spoken by espeak-ng, or, without it, a
// voice-like signal (pitch pulses through moving resonances, in syllable bursts); and 16 kHz
// mono WAV files of an exact length made from it.
#include "media/AudioReader.h"
#include "media/WavFileWriter.h"
#include "speech/PocketSphinxRecognizer.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <cmath>
#include <vector>

namespace BenchSpeech {

inline const QStringList kSentences = {
    QStringLiteral("One two three four five six seven eight nine ten."),
    QStringLiteral("The quick brown fox jumps over the lazy dog."),
    QStringLiteral("Please open the door and turn on the light in the kitchen."),
    QStringLiteral("We will meet again tomorrow morning at the station."),
    QStringLiteral("She bought some fresh bread and a bottle of milk."),
};

inline std::vector<float> spokenSentences(const QString& dir)
{
    // An empty result can come from four causes: espeak-ng is missing, it runs past 60 s, it exits
    // nonzero, or decoding fails. Any of these makes spokenOrVoiceLike use the synthetic signal.
    if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty())
        return {};
    const QString path = dir + QStringLiteral("/sentences.wav");
    QProcess process;
    // All sentences are joined with spaces and spoken into one file, with the en-us+f2 voice at a
    // speed of 140.
    process.start(QStringLiteral("espeak-ng"), { QStringLiteral("-v"), QStringLiteral("en-us+f2"), QStringLiteral("-s"),
                                                 QStringLiteral("140"), QStringLiteral("-w"), path,
                                                 kSentences.join(QLatin1Char(' ')) });
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    QString error;
    return AudioDecode::decodeMono16k(path, &error).value_or(std::vector<float>());
}

// Roughly 4 syllables a second: 120-200 Hz pulses shaped by two resonances that move per syllable.
inline std::vector<float> voiceLikeSignal(double seconds)
{
    std::vector<float> out(size_t(seconds * PocketSphinxRecognizer::sampleRate), 0.0f);
    // The fixed seed makes the signal identical on every run; each linear congruential step keeps
    // the top 24 bits and scales them into [0, 1).
    uint32_t seed = 4242;
    auto random = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 24);
    };
    double phase = 0, y1a = 0, y2a = 0, y1b = 0, y2b = 0;
    for (size_t start = 0; start < out.size();) {
        // Syllables last 0.15–0.30 s. About 15% of the pauses are 0.43 s and the rest are 0.08 s.
        // At 16 kHz a 0.2 s syllable is 3200 samples.
        const size_t syllable = size_t((0.15 + 0.15 * random()) * PocketSphinxRecognizer::sampleRate);
        const size_t pause = size_t((0.03 + (random() < 0.15 ? 0.4 : 0.05)) * PocketSphinxRecognizer::sampleRate);
        const double pitch = 120 + 80 * random();
        const double f1 = 300 + 500 * random(), f2 = 900 + 1500 * random();
        // Two-pole resonator with pole radius 0.97 at frequency f: y = x + 2r·cos(w)·y1 − r²·y2.
        auto coefficients = [](double f, double& a1, double& a2) {
            const double r = 0.97, w = 2 * M_PI * f / PocketSphinxRecognizer::sampleRate;
            a1 = 2 * r * std::cos(w);
            a2 = -r * r;
        };
        double a1a, a2a, a1b, a2b;
        coefficients(f1, a1a, a2a);
        coefficients(f2, a1b, a2b);
        // The loop stops at the end of the buffer, so the last syllable may be cut short; phase
        // and filter state carry over from one syllable to the next.
        for (size_t i = 0; i < syllable && start + i < out.size(); ++i) {
            phase += pitch / PocketSphinxRecognizer::sampleRate;
            // The phase accumulator gives one unit pulse each time it wraps, so at a pitch of 160
            // Hz a pulse falls every 100 samples.
            const double pulse = phase >= 1.0 ? 1.0 : 0.0;
            if (phase >= 1.0)
                phase -= 1.0;
            const double excitation = pulse + 0.02 * (random() - 0.5);
            const double ya = excitation + a1a * y1a + a2a * y2a;
            y2a = y1a, y1a = ya;
            const double yb = excitation + a1b * y1b + a2b * y2b;
            y2b = y1b, y1b = yb;
            // A half-sine over the syllable, so each burst starts and ends at zero and peaks in
            // the middle.
            const double envelope = std::sin(M_PI * double(i) / double(syllable));
            out[start + i] = float(0.02 * envelope * (ya + 0.5 * yb));
        }
        start += syllable + pause;
    }
    return out;
}

inline std::vector<float> spokenOrVoiceLike(const QString& dir, double seconds)
{
    std::vector<float> speech = spokenSentences(dir);
    return speech.empty() ? voiceLikeSignal(seconds) : speech;
}

// Writes `seconds` of the speech to path as a 16 kHz mono WAV: from offsetSeconds into it, looped
// with half a second of quiet between repeats. False when the file cannot be written.
inline bool writeLooped(const QString& path, const std::vector<float>& speech, double seconds, double offsetSeconds = 0)
{
    constexpr int rate = PocketSphinxRecognizer::sampleRate;
    if (speech.empty())
        return false;
    std::vector<float> samples;
    samples.reserve(size_t(seconds * rate) + speech.size());
    // The offset wraps modulo the speech length. Example: 10 s of speech (160000 samples) and an
    // offset of 12 s give 192000 % 160000 = 32000, which is 2 s in.
    const size_t offset = size_t(offsetSeconds * rate) % speech.size();
    samples.insert(samples.end(), speech.begin() + ptrdiff_t(offset), speech.end());
    // After the tail from the offset, each pass adds half a second of zeros (8000 samples) and the
    // whole speech until the target length is reached; the resize below trims the overshoot.
    while (samples.size() < size_t(seconds * rate)) {
        samples.resize(samples.size() + rate / 2, 0.0f);
        samples.insert(samples.end(), speech.begin(), speech.end());
    }
    samples.resize(size_t(seconds * rate));
    WavFileWriter writer;
    // True only if open, write and finish all succeed; evaluation stops at the first failure.
    return writer.open(path, rate, 1, WavFileWriter::SampleFormat::Int16)
        && writer.write(samples.data(), int64_t(samples.size())) && writer.finish();
}

}
