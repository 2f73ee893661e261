#pragma once
// The synthetic recordings of the audio self-checks: a seeded generator, a speech-like voiced
// signal with syllables, bursts and pauses, and a multichannel WAV writer (32-bit float,
// 48 kHz, 20 s per repetition) that records a stereo or discrete-in-order channel layout.
#include <QString>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

class ChannelAnalyzerTests {
public:
    // An error of the self-check's own fixtures.
    class FixtureError : public std::runtime_error {
    public:
        FixtureError(int code, const QString& description)
            : std::runtime_error(QStringLiteral("ChannelAnalyzerTests error %1: %2").arg(code).arg(description).toStdString()) {}
    };

    static constexpr int sampleRate = 48000;
    static constexpr int64_t frameCount = 960000;   // 20 s
    static constexpr uint32_t stereoTag = 6619138;   // 101 × 65536 + 2

    // Values in [0, 1) from a 64-bit linear congruential generator that starts at the seed.
    static std::function<float()> lcg(uint64_t seed);
    // frameCount samples of the speech-like signal.
    static std::vector<float> speech(uint64_t seed, float gain, double f0, double phrase = 2.0, double cycle = 3.2);
    // Writes the channels (each at least frameCount samples) max(repeats, 1) times over; the
    // layout tag must be the stereo tag with two channels or a discrete-in-order tag
    // (147 × 65536 + channel count). Throws FixtureError; returns the path.
    static QString writeMultichannelWAV(const QString& path, const std::vector<std::vector<float>>& channels,
                                        uint32_t layoutTag, int repeats);
};
