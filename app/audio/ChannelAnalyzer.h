#pragma once
// Measures every channel of one time range of a multichannel recording, names the channels
// from the file's iXML track list, classifies them (boom, lav, mix, unknown), flags timecode
// and tone carriers, and picks the most speech-like channel with a readable reason.
// A pure function of file and range: no state, no cache (ChannelAnalysisCache wraps it).
#include "time/ExactTime.h"

#include <QMap>
#include <QString>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

class ChannelAnalyzer {
public:
    enum class Kind { boom, lav, mix, unknown };
    static QString rawValue(Kind kind);

    struct ChannelInfo {
        int64_t index = 0;
        std::optional<QString> name;
        Kind kind = Kind::unknown;
        float avgRMS = 0;
        float speechRatio = 0;
        float peak = 0;
        float medianWindowCrest = 0;
        float lowCrestWindowFraction = 0;
        float rmsSpreadDB = 0;
        float lowFrequencyRatio = 1;
        int64_t analyzedWindows = 0;

        // avgRMS × speechRatio.
        float score() const { return avgRMS * speechRatio; }
        // All six carrier tests hold: at least 4 windows, RMS above 0.01, median crest below
        // 1.6, more than 90 % low-crest windows, level spread below 3 dB, little energy below
        // 250 Hz (ratio below 0.25).
        bool isNonSpeechCarrier() const;
    };

    struct Analysis {
        std::vector<ChannelInfo> channels;
        int bestIndex = 0;
        QString reason;

        // 0-based indices, ascending.
        std::vector<int> speechChannels() const;
        std::vector<int> carrierChannels() const;
    };

    // Opening the media or reading its samples failed (FFmpeg's text in the message).
    class AnalysisError : public std::runtime_error {
    public:
        explicit AnalysisError(const QString& message) : std::runtime_error(message.toStdString()) {}
        QString message() const { return QString::fromStdString(what()); }
    };

    // Analyses [startTime, startTime + duration) of the file's first audio stream. std::nullopt
    // when the file has no audio stream, fewer than two channels, no frames or no complete
    // 0.5-second window. Throws AnalysisError when the file cannot be opened or a read fails
    // part-way (partial data is never analysed as if the range had ended). Blocking: call it
    // off the main thread.
    static std::optional<Analysis> analyze(const QString& path, const MediaTime& startTime, const MediaTime& duration);

    static Kind classify(const std::optional<QString>& name);
    // 0-based channel index → track name from the file's iXML chunk; empty on any problem.
    static QMap<int, QString> ixmlTrackNames(const QString& path);
    static QMap<int, QString> parseIXMLTracks(const QString& text);

    // The choice of the best channel (sets bestIndex and reason) over measured channels.
    static Analysis choose(std::vector<ChannelInfo> channels);

    // The measurement itself, fed with interleaved float frames (usable on synthetic arrays).
    class Accumulator {
    public:
        Accumulator(double sampleRate, int channelCount);
        void add(const float* interleaved, int64_t frames);
        // The metrics, named from names; std::nullopt for fewer than 2 channels, no frames or
        // no complete window.
        std::optional<Analysis> finish(const QMap<int, QString>& names = {}) const;

    private:
        void completeWindow();
        void accumulateAny(const float* x, int64_t n);

        double m_rate;
        int m_channels;
        int64_t m_windowLength;
        int64_t m_fill = 0;
        int64_t m_totalFrames = 0;
        int64_t m_windows = 0;
        float m_alpha;
        std::vector<double> m_winEnergy, m_energy, m_lfEnergy;
        std::vector<float> m_winPeak, m_peak, m_s1, m_s2, m_s3, m_s4;
        std::vector<int64_t> m_active;
        std::vector<std::vector<float>> m_levels, m_crests;
    };
};
