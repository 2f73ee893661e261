#pragma once
// Sums a chosen subset of the channels of one time range of a recording into one mono
// 32-bit float WAV file, at a fixed gain or through a look-ahead peak limiter (SumLimiter).
// The file takes its final name only when it is complete (".part" file, then rename).
#include "time/ExactTime.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

class ChannelMixdown {
public:
    // How the sum is brought to level.
    struct Level {
        enum class Type { fixed, limitedSum };
        Type type = Type::fixed;
        float value = 1.0f; // the gain (fixed) or the ceiling (limitedSum)

        static Level fixed(float gain) { return {Type::fixed, gain}; }
        static Level limitedSum(float ceiling) { return {Type::limitedSum, ceiling}; }
        // "fixed 0.500" / "limited sum ≤ 0.98".
        QString label() const;
    };

    class MixError : public std::runtime_error {
    public:
        enum class Case { readerFailed, invalidChannels, publishFailed, emptyOutput, cancelled };
        MixError(Case c, const QString& message) : std::runtime_error(message.toStdString()), m_case(c) {}
        Case errorCase() const { return m_case; }
        QString message() const { return QString::fromStdString(what()); }

    private:
        Case m_case;
    };

    struct MixResult {
        uint64_t frames = 0; // mono frames in the published file
        float minGain = 1;   // the limiter's lowest gain, or the fixed gain
    };

    // Look-ahead peak limiter for one continuous signal: 256-sample blocks, attack one block
    // ahead (a straight gain ramp across the block before a loud block), release limited to
    // releasePerBlock per block. After flush() it has emitted exactly as many samples as it was
    // given, in order, none above the ceiling in magnitude.
    class SumLimiter {
    public:
        static constexpr int blockSize = 256;

        SumLimiter(float ceiling, double sampleRate, float releaseDBPerSecond);
        // Appends the samples emitted for this input to out (whole 256-sample blocks).
        void process(const float* samples, size_t count, std::vector<float>& out);
        std::vector<float> process(const std::vector<float>& samples);
        // Appends everything still held, limited; afterwards nothing is held.
        void flush(std::vector<float>& out);
        std::vector<float> flush();

        float ceiling() const { return m_ceiling; }
        float releasePerBlock() const { return m_releasePerBlock; }
        std::optional<float> gain() const { return m_gain; }
        float minGain() const { return m_minGain; }

    private:
        float allowed(float peak) const { return peak > m_ceiling ? m_ceiling / peak : 1.0f; }
        void emitPending(float next, std::vector<float>& out);

        float m_ceiling;
        float m_releasePerBlock;
        std::vector<float> m_pending;
        float m_pendingMax = 0;
        std::vector<float> m_filling;
        float m_fillingMax = 0;
        std::optional<float> m_gain;
        float m_minGain = 1;
    };

    // Reads [startTime, startTime + duration) of the file's first audio stream, sums the given
    // 0-based channels (in the given order) of its channelCount interleaved channels, levels
    // the sum and publishes a mono float32 WAV at the source's sample rate at destination.
    // Throws MixError; a read or write error never publishes a shorter file. Blocking.
    static MixResult writeMix(const QString& sourcePath, const MediaTime& startTime, const MediaTime& duration,
                              const std::vector<int>& channels, int channelCount, const Level& level,
                              const QString& destination, const std::atomic_bool* cancel = nullptr);

    // The monitoring mix of a clip's range of a multichannel file: the URL of a mono file that
    // sums the speech channels through the limiter (ceiling 0.98), or std::nullopt to play the
    // raw track (switched off by QXR_MONITOR_MIX=0, fewer than 3 channels, no analysis, no
    // speech channel, or a failed mix). Blocking; served by MonitorMixCache.
    static std::optional<QString> monitorMix(const QString& path, const MediaTime& startTime, const MediaTime& duration);
};
