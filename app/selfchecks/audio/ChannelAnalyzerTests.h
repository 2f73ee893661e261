#pragma once
// The channel self-check ("--run-channel-test"): synthetic multichannel recordings with
// timecode, tones and speech-like channels drive the channel analysis, the per-clip extraction,
// the editor's monitoring path with its mixdown and limiter, and their caches. One line per
// check, a summary, and true when every check held.
//
// The cases live in ChannelAnalyzerTests*.cpp: the runner, fixtures and cases [1] to [7] here;
// the monitoring cases, the limiter and the fourteen-channel cases; the concurrent loads.
#include "media/CompositionAudioRenderer.h"
#include "media/MediaComposition.h"
#include "selfchecks/HarnessReport.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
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

    struct Measurement {
        float rms = 0;
        float crest = std::numeric_limits<float>::infinity();
    };

    struct TimeRange {
        MediaTime start;
        MediaTime duration;
    };

    static constexpr int sampleRate = 48000;
    static constexpr int64_t frameCount = 960000;
    static constexpr uint32_t discreteFourTag = 9633796;
    static constexpr uint32_t discreteFourteenTag = 9633806;
    static constexpr uint32_t stereoTag = 6619138;
    static const std::array<double, 16> markerFrequencies;

    // Runs the self-check on the main thread's event loop; true when nothing failed.
    static bool run();
    static QCoro::Task<bool> runAll();

    // ---- Fixtures -----------------------------------------------------------------------------
    static QString writeMultichannelWAV(const QString& path, const std::vector<std::vector<float>>& channels,
                                        uint32_t layoutTag, int repeats);
    static std::function<float()> lcg(uint64_t seed);
    static std::vector<float> speech(uint64_t seed, float gain, double f0, double phrase = 2.0, double cycle = 3.2);
    static std::vector<float> ltc(double fps, float level, uint64_t seed);
    static std::vector<float> tone(double hz, float level);
    static Measurement measure(const std::vector<float>& samples);
    static QString fmt(float value);
    static void expect(bool condition, const QString& label);
    static std::vector<float> readMono(const QString& path);
    // Coroutines here take their arguments by reference (callers pass values that outlive the
    // await) and copy what they keep before the first suspension.
    static QCoro::Task<std::optional<Measurement>> exportWithDefaultPath(const QString& source,
                                                                        const QString& destination,
                                                                        const TimeRange& range);
    static bool report();
    // The blocking part of exportWithDefaultPath.
    static std::optional<Measurement> exportFirstTwoChannels(const QString& source, const QString& destination,
                                                             const TimeRange& range);

    // ---- Monitoring fixtures ------------------------------------------------------------------
    static std::vector<float> withMarker(const std::vector<float>& samples, int channel);
    static float markerEnergy(const std::vector<float>& samples, int channel);
    static QString markerLine(const std::vector<float>& samples, const QString& label);
    static MediaComposition rawComposition(const QString& path, const MediaTime& start, const MediaTime& duration);
    static StereoSignal renderStereo(const MediaComposition& composition, const MediaTime& duration);

    // ---- Cases --------------------------------------------------------------------------------
    static QCoro::Task<> runMonitoringCases(const QString& dir, const TimeRange& range);
    static std::pair<std::vector<float>, float> runLimiter(const std::vector<float>& input, float ceiling, int chunk);
    static void runLimiterUnitCases();
    static QCoro::Task<> runFourteenChannelConfigurationCase(const QString& dir, const TimeRange& range);
    static QCoro::Task<> runConcurrentLoadCases(const QString& dir);

    // The monitoring path of the editor for one file: a new composition with its sound.
    static QCoro::Task<std::shared_ptr<MediaComposition>> monitoredComposition(const QString& path,
                                                                           const TimeRange& range);
    // Runs blocking work on a worker thread; its exception comes back to the caller.
    template <typename Function>
    static auto offMainThread(const Function& work) -> QCoro::Task<decltype(work())>;

    static double uptime();

private:
    static QCoro::Task<bool> runCases(const QString& dir);

    // The run's check record (made by runAll()).
    static std::unique_ptr<HarnessReport> s_report;
};

#include "selfchecks/audio/ChannelAnalyzerTestsOffMain.h"
