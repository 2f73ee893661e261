// The channel self-check's monitoring part: marker tones and the stereo render, cases [8] to
// [11] of the editor's monitoring mix, the summing-limiter unit cases and the fourteen-channel
// cases [13] and [13b].
#include "selfchecks/audio/ChannelAnalyzerTests.h"

#include "audio/ChannelAnalyzer.h"
#include "audio/ChannelMixdown.h"
#include "core/Log.h"
#include "core/ValueFormatter.h"
#include "editor/EditorState.h"
#include "media/MediaInfo.h"

#include <QFileInfo>
#include <cmath>
#include <numbers>

namespace {
// Amplitude of the identifying tone added to each channel. The thresholds below are fractions of
// it: 0.024 is 80 %, 0.006 is 20 % and 0.003 is 10 %.
constexpr float markerLevel = 0.03f;

// Largest absolute sample, and 0 for an empty vector.
float peakOf(const std::vector<float>& samples)
{
    float peak = 0;
    for (float x : samples)
        peak = std::max(peak, std::fabs(x));
    return peak;
}

// Inclusive bound: a peak of exactly 1.0 still counts as not clipping.
bool neverClips(const std::vector<float>& samples)
{
    return peakOf(samples) <= 1.0f;
}

// Truncates toward zero, so 99.9 ms prints as 99.
QString wholeMs(double ms)
{
    return QString::number(static_cast<long long>(ms));
}

// Loudness of the sound-bearing 0.1 s windows.
float bodyRMS(const std::vector<float>& samples)
{
    // 4800 frames is 0.1 s at 48000 Hz. A trailing partial window is ignored.
    constexpr size_t window = 4800;
    double sum = 0;
    size_t kept = 0;
    for (size_t w = 0; w + window <= samples.size(); w += window) {
        double own = 0;
        for (size_t i = w; i < w + window; ++i)
            own += static_cast<double>(samples[i]) * samples[i];
        // Windows whose own RMS is at or below 0.0056 are left out, so pauses between phrases do
        // not pull the loudness down.
        if (std::sqrt(own / window) > 0.0056) {
            sum += own;
            kept += window;
        }
    }
    // With no window kept, for example silence or fewer than 4800 samples, the result is 0.
    return kept ? static_cast<float>(std::sqrt(sum / static_cast<double>(kept))) : 0.0f;
}

QString dbLine(double ratio)
{
    // For example, a ratio of 2 gives "+6.0 dB" and 0.5 gives "-6.0 dB". Zero or negative gives
    // "-inf dB" instead of a log of zero.
    return ratio > 0 ? QString::asprintf("%+.1f dB", 20 * std::log10(ratio)) : QStringLiteral("-inf dB");
}

struct NamedChannel {
    QString name;
    std::vector<float> data;
};

// Builds one shared mix of two speech voices plus a short harmonic burst. Several channels are
// gain-scaled, clamped copies of that mix; one is a single voice, and the rest are quiet 0.03-gain
// speech. The list order fixes channel indices 0–13.
std::vector<NamedChannel> fourteenChannels(bool withMarkers)
{
    using T = ChannelAnalyzerTests;
    std::vector<float> mix = T::speech(101, 0.42f, 115);
    const std::vector<float> second = T::speech(102, 0.30f, 190);
    for (size_t i = 0; i < mix.size(); ++i)
        mix[i] += second[i];
    double a = 0;
    // The burst lasts 28800 frames (0.6 s) starting at frame 576000 (12 s). It uses a half-sine
    // envelope that rises from 0 to 1 at the midpoint and back to 0, over harmonics weighted 1,
    // 0.5 and 0.3, all scaled by 0.55.
    for (int k = 0; k < 28800; ++k) {
        a += 0.030106929596902185;
        mix[static_cast<size_t>(576000 + k)] += static_cast<float>(
            (std::sin(a) + 0.5 * std::sin(2 * a) + 0.3 * std::sin(3 * a)) * 0.55 * std::sin(std::numbers::pi * k / 28800.0));
    }
    auto view = [&mix](float gain) {
        std::vector<float> out(mix.size());
        for (size_t i = 0; i < mix.size(); ++i)
            out[i] = std::clamp(mix[i] * gain, -1.0f, 1.0f);
        return out;
    };
    auto bleed = [](uint64_t seed) { return T::speech(seed, 0.03f, 150); };
    std::vector<NamedChannel> channels = {
        {QStringLiteral("Mix Boom"), view(1.0f)},   {QStringLiteral("Mix TX"), view(0.8f)},
        {QStringLiteral("LR Mono"), view(0.95f)},   {QStringLiteral("Boom 1"), view(0.98f)},
        {QStringLiteral("------1"), bleed(210)},    {QStringLiteral("Korbin"), T::speech(102, 0.48f, 190)},
        {QStringLiteral("------2"), bleed(211)},    {QStringLiteral("Lav 6"), bleed(212)},
        {QStringLiteral("Lav 7"), bleed(213)},      {QStringLiteral("Lav 8"), bleed(214)},
        {QStringLiteral("Lav 9"), bleed(215)},      {QStringLiteral("Lav 10"), bleed(216)},
        {QStringLiteral("Lav 11"), bleed(217)},     {QStringLiteral("DNS L"), view(0.92f)},
    };
    // Channel n gets marker n + 2, so the fourteen channels use markers 2 to 15 of the sixteen.
    // The [13] loop reads them back as one-based n + 1.
    if (withMarkers)
        for (size_t n = 0; n < channels.size(); ++n)
            channels[n].data = T::withMarker(channels[n].data, static_cast<int>(n) + 2);
    return channels;
}

// Fixture files are written by plain functions: braced lists of temporaries inside a coroutine
// are destroyed twice by the compiler in use.
QString writeMonitorClean(const QString& dir)
{
    using T = ChannelAnalyzerTests;
    // Four speech channels with markers 0–3 at descending gains, one repeat, in the four-channel
    // discrete layout.
    return T::writeMultichannelWAV(dir + QStringLiteral("/monitor_clean.wav"),
                                   {T::withMarker(T::speech(21, 1.0f, 115), 0), T::withMarker(T::speech(22, 0.55f, 210), 1),
                                    T::withMarker(T::speech(23, 0.4f, 115), 2), T::withMarker(T::speech(24, 0.3f, 190), 3)},
                                   T::discreteFourTag, 1);
}

QString writeMonitorTimecodeFirst(const QString& dir)
{
    using T = ChannelAnalyzerTests;
    // Timecode at 25 fps with the same seed on channels 1 and 2, and speech on channels 3 and 4.
    // Each channel carries the marker for its position.
    return T::writeMultichannelWAV(dir + QStringLiteral("/monitor_timecode_first.wav"),
                                   {T::withMarker(T::ltc(25, 0.7f, 3735928559u), 0), T::withMarker(T::ltc(25, 0.66f, 3735928559u), 1),
                                    T::withMarker(T::speech(31, 1.0f, 115), 2), T::withMarker(T::speech(32, 0.6f, 200), 3)},
                                   T::discreteFourTag, 1);
}

QString writeMonitorStereo(const QString& dir)
{
    using T = ChannelAnalyzerTests;
    // Two speech channels in the stereo layout. Markers 0 and 1 let [10] check that L and R stay
    // apart.
    return T::writeMultichannelWAV(dir + QStringLiteral("/monitor_stereo.wav"),
                                   {T::withMarker(T::speech(41, 1.0f, 115), 0), T::withMarker(T::speech(42, 0.6f, 200), 1)},
                                   T::stereoTag, 1);
}

// True only for exactly two values in that order. Order matters, so [5, 7] matches 4, 6 only as
// [4, 6].
bool isList(const std::vector<int>& values, int first, int second)
{
    return values.size() == 2 && values[0] == first && values[1] == second;
}

// Drops the names and copies the sample vectors in channel order.
std::vector<std::vector<float>> dataOf(const std::vector<NamedChannel>& channels)
{
    std::vector<std::vector<float>> data;
    for (const NamedChannel& c : channels)
        data.push_back(c.data);
    return data;
}
}

// ---- Marker and render fixtures ---------------------------------------------------------------------

std::vector<float> ChannelAnalyzerTests::withMarker(const std::vector<float>& samples, int channel)
{
    // at() throws std::out_of_range for a channel outside 0–15.
    const std::vector<float> marker = tone(markerFrequencies.at(static_cast<size_t>(channel)), markerLevel);
    // Output length is the shorter of the two inputs, so the marker never extends the signal.
    std::vector<float> out(std::min(samples.size(), marker.size()));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = samples[i] + marker[i];
    return out;
}

// A Goertzel filter at the channel's marker frequency. c = 2·cos(2πf/fs) drives the recurrence,
// and s1² + s2² − c·s1·s2 is the squared bin magnitude. Scaling its root by 2/N yields roughly the
// amplitude of a sine at f, so a full marker reads about 0.03.
float ChannelAnalyzerTests::markerEnergy(const std::vector<float>& samples, int channel)
{
    // An empty input returns 0 before the division by the sample count.
    if (samples.empty())
        return 0;
    const double f = markerFrequencies.at(static_cast<size_t>(channel));
    const double c = 2 * std::cos(2 * std::numbers::pi * f / sampleRate);
    double s1 = 0;
    double s2 = 0;
    for (float x : samples) {
        const double s = x + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // max(0, …) keeps a rounding-negative sum out of sqrt.
    return static_cast<float>(std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / static_cast<double>(samples.size()) * 2);
}

// Reports only markers 0–3, the four-channel fixtures' channels.
QString ChannelAnalyzerTests::markerLine(const std::vector<float>& samples, const QString& label)
{
    QStringList markers;
    for (int k = 0; k < 4; ++k)
        markers.append(QString::asprintf("%.4f", markerEnergy(samples, k)));
    return QString::asprintf("    %s rms=%.4f  markers[ch1..4]=%s", qPrintable(label), measure(samples).rms,
                             qPrintable(markers.join(QLatin1Char(' '))));
}

// A plain composition without the editor's monitoring path: one audio track over the file range at
// time zero. A file without audio gives an empty composition, and probe or insert errors throw
// std::runtime_error.
MediaComposition ChannelAnalyzerTests::rawComposition(const QString& path, const MediaTime& start, const MediaTime& duration)
{
    MediaComposition composition;
    QString error;
    const std::optional<MediaInfo> info = MediaInfo::probe(path, &error);
    if (!info)
        throw std::runtime_error(error.toStdString());
    if (!info->hasAudio)
        return composition;
    const int track = composition.addTrack(MediaComposition::TrackKind::audio);
    if (!composition.insertTimeRange(track, path, start, duration, MediaTimeOps::zero(), &error))
        throw std::runtime_error(error.toStdString());
    return composition;
}

// Failure throws FixtureError code 3, and an empty error text is replaced by a placeholder word.
StereoSignal ChannelAnalyzerTests::renderStereo(const MediaComposition& composition, const MediaTime& duration)
{
    QString error;
    std::optional<StereoSignal> signal = CompositionAudioRenderer::renderStereo(composition, duration, &error);
    if (!signal)
        throw FixtureError(3, QStringLiteral("AVAssetReader failed: ") + (error.isEmpty() ? QStringLiteral("nil") : error));
    return std::move(*signal);
}

QCoro::Task<std::shared_ptr<MediaComposition>> ChannelAnalyzerTests::monitoredComposition(const QString& file,
                                                                                           const TimeRange& fileRange)
{
    // Copied before the co_await so the caller's references need not outlive the suspension.
    const QString path = file;
    const TimeRange range = fileRange;
    auto composition = std::make_shared<MediaComposition>();
    co_await EditorState::insertMonitorAudio(composition, path, range.start, MediaTimeOps::zero(), range.duration);
    co_return composition;
}

// ---- Cases [8] to [11] ------------------------------------------------------------------------------

QCoro::Task<> ChannelAnalyzerTests::runMonitoringCases(const QString& folder, const TimeRange& caseRange)
{
    const QString dir = folder;
    const TimeRange range = caseRange;
    // Captures the composition by value, so the worker renders its own copy. It returns the
    // awaitable task, not the signal.
    auto render = [range](const MediaComposition& composition) {
        return offMainThread([composition, range]() { return renderStereo(composition, range.duration); });
    };
    auto rawRender = [range, render](const QString& path) {
        return render(rawComposition(path, range.start, range.duration));
    };

    // [8] Clean four-channel set recording.
    printStdout(QStringLiteral("\n[8] Monitoring — clean 4ch set recording (the reported case, #539)"));
    // Written synchronously on the main thread by a plain function.
    const QString clean = writeMonitorClean(dir);
    const StereoSignal raw = co_await rawRender(clean);
    printStdout(QStringLiteral("  BEFORE (raw track, CoreAudio fold-down):"));
    printStdout(markerLine(raw.left, QStringLiteral("L:")));
    printStdout(markerLine(raw.right, QStringLiteral("R:")));
    const float rawL1 = markerEnergy(raw.left, 0);
    // Channels 3 and 4 count as gone only if their marker is under 10 % on both L and R.
    const float raw3 = std::max(markerEnergy(raw.left, 2), markerEnergy(raw.right, 2));
    const float raw4 = std::max(markerEnergy(raw.left, 3), markerEnergy(raw.right, 3));
    expect(rawL1 > 0.024f, QStringLiteral("before: ch1 is audible on L (%1)").arg(fmt(rawL1)));
    expect(raw3 < 0.003f && raw4 < 0.003f, QStringLiteral("before: ch3+ch4 are GONE, not merely quiet (%1, %2 vs marker %3)")
                                               .arg(fmt(raw3), fmt(raw4), fmt(markerLevel)));

    // Times the first (cold) monitored load only, not its render.
    const double firstBegan = uptime();
    const std::shared_ptr<MediaComposition> monitored = co_await monitoredComposition(clean, range);
    const double firstMs = (uptime() - firstBegan) * 1000;
    const StereoSignal after = co_await render(*monitored);
    printStdout(QStringLiteral("  AFTER (EditorState.insertMonitorAudio):"));
    printStdout(markerLine(after.left, QStringLiteral("L:")));
    printStdout(markerLine(after.right, QStringLiteral("R:")));
    float strongest = 0;
    float weakest = std::numeric_limits<float>::infinity();
    // k is one-based for the messages; marker k − 1 is channel k. Each must exceed 20 % of the
    // marker level.
    for (int k = 1; k <= 4; ++k) {
        const float e = markerEnergy(after.left, k - 1);
        strongest = std::max(strongest, e);
        weakest = std::min(weakest, e);
        expect(e > 0.006f, QStringLiteral("after: ch%1 is present in the monitored output (%2 vs %3 before)")
                               .arg(k)
                               .arg(fmt(e), fmt(raw3)));
    }
    // Skipped when no marker registered, which avoids dividing by zero. For example, strongest
    // 0.02 and weakest 0.018 give a spread of 0.1, which passes under 0.15.
    if (strongest > 0) {
        const float spread = (strongest - weakest) / strongest;
        expect(spread < 0.15f,
               QStringLiteral("after: all four channels are summed at the SAME weight (spread %1%)").arg(fmt(100 * spread)));
    }
    const float afterL = measure(after.left).rms;
    const float rawL = measure(raw.left).rms;
    // Equal RMS on L and R within 1e-4 shows a mono fold.
    expect(std::fabs(afterL - measure(after.right).rms) < 0.0001f, QStringLiteral("after: L and R carry the same sum (mono fold)"));
    // The summed level must keep at least 70 % of the raw left channel's RMS.
    expect(afterL > 0.7f * rawL, QStringLiteral("after: monitoring level is not a regression (rms %1 vs before %2)")
                                     .arg(fmt(afterL), fmt(rawL)));
    expect(neverClips(after.left), QStringLiteral("after: the sum does not clip"));

    const double secondBegan = uptime();
    // The composition is discarded; only the time matters, and it must show the cached analysis
    // and mixdown.
    co_await monitoredComposition(clean, range);
    const double cachedMs = (uptime() - secondBegan) * 1000;
    printStdout(QString::asprintf("  reload: first %.0f ms → cached %.0f ms", firstMs, cachedMs));
    expect(cachedMs < 100, QStringLiteral("second load reuses the cached analysis + mixdown (%1 ms vs %2 ms)")
                               .arg(wholeMs(cachedMs), wholeMs(firstMs)));

    // [9] Timecode on 1+2.
    printStdout(QStringLiteral("\n[9] Monitoring — LTC on 1+2, dialogue on 3+4"));
    const QString timecodeFirst = writeMonitorTimecodeFirst(dir);
    const StereoSignal rawTimecode = co_await rawRender(timecodeFirst);
    const float rawCrest = measure(rawTimecode.left).crest;
    printStdout(QStringLiteral("  BEFORE (raw track):"));
    printStdout(markerLine(rawTimecode.left, QStringLiteral("L:")));
    printStdout(QString::asprintf("    crest=%.2f", rawCrest));
    // Timecode is square-wave-like with a crest near 1, so the raw render must stay under 2.0.
    expect(rawCrest < 2.0f,
           QStringLiteral("before: the monitored output is a square wave — pure timecode (crest %1)").arg(fmt(rawCrest)));
    const float rawTimecodeL3 = markerEnergy(rawTimecode.left, 2);
    expect(rawTimecodeL3 < 0.003f,
           QStringLiteral("before: the dialogue channel ch3 never reaches the speakers (%1)").arg(fmt(rawTimecodeL3)));
    const std::shared_ptr<MediaComposition> timecodeMonitored = co_await monitoredComposition(timecodeFirst, range);
    const StereoSignal timecodeAfter = co_await render(*timecodeMonitored);
    const float afterCrest = measure(timecodeAfter.left).crest;
    printStdout(QStringLiteral("  AFTER:"));
    printStdout(markerLine(timecodeAfter.left, QStringLiteral("L:")));
    printStdout(QString::asprintf("    crest=%.2f", afterCrest));
    // Speech has a higher crest, so the monitored output must exceed 2.5.
    expect(afterCrest > 2.5f,
           QStringLiteral("after: the monitored output is speech-shaped, not timecode (crest %1)").arg(fmt(afterCrest)));
    const float l3 = markerEnergy(timecodeAfter.left, 2);
    const float l4 = markerEnergy(timecodeAfter.left, 3);
    expect(l3 > 0.006f && l4 > 0.006f, QStringLiteral("after: BOTH dialogue channels are audible (%1, %2)").arg(fmt(l3), fmt(l4)));
    const float l1 = markerEnergy(timecodeAfter.left, 0);
    // Marker 0 sits on the first timecode channel; under 10 % means it was left out of the sum.
    expect(l1 < 0.003f, QStringLiteral("after: the timecode channels are excluded, not just attenuated (%1)").arg(fmt(l1)));

    // [10] A stereo source is left alone.
    printStdout(QStringLiteral("\n[10] Regression — stereo source is left completely alone"));
    const QString stereo = writeMonitorStereo(dir);
    // monitorMix yields a mixdown path or nullopt; a stereo source must yield nullopt.
    const auto mixStereo = [stereo, range]() { return ChannelMixdown::monitorMix(stereo, range.start, range.duration); };
    const std::optional<QString> stereoMix = co_await offMainThread(mixStereo);
    expect(!stereoMix, QStringLiteral("no mixdown is produced for a stereo source"));
    const std::shared_ptr<MediaComposition> stereoMonitored = co_await monitoredComposition(stereo, range);
    const StereoSignal stereoAfter = co_await render(*stereoMonitored);
    printStdout(markerLine(stereoAfter.left, QStringLiteral("L:")));
    printStdout(markerLine(stereoAfter.right, QStringLiteral("R:")));
    expect(markerEnergy(stereoAfter.left, 0) > 0.024f && markerEnergy(stereoAfter.left, 1) < 0.003f,
           QStringLiteral("stereo L still carries ch1 only — the stereo image is untouched"));
    expect(markerEnergy(stereoAfter.right, 1) > 0.024f && markerEnergy(stereoAfter.right, 0) < 0.003f,
           QStringLiteral("stereo R still carries ch2 only"));

    // [11] The escape hatch, then the limiter.
    printStdout(QStringLiteral("\n[11] QXR_MONITOR_MIX=0 escape hatch + summing limiter"));
    // Set only around this one mix call and unset right after, so later cases run with the default
    // behaviour.
    qputenv("QXR_MONITOR_MIX", "0");
    const auto mixClean = [clean, range]() { return ChannelMixdown::monitorMix(clean, range.start, range.duration); };
    const std::optional<QString> switchedOff = co_await offMainThread(mixClean);
    qunsetenv("QXR_MONITOR_MIX");
    expect(!switchedOff, QStringLiteral("QXR_MONITOR_MIX=0 restores the pre-fix raw-track behaviour"));
    // Synchronous; no co_await is needed.
    runLimiterUnitCases();

    // Run from here, so awaiting runMonitoringCases also runs [13], [13b] and [12a]–[12c], in that
    // order.
    co_await runFourteenChannelConfigurationCase(dir, range);
    co_await runConcurrentLoadCases(dir);
}

// ---- Summing limiter --------------------------------------------------------------------------------

std::pair<std::vector<float>, float> ChannelAnalyzerTests::runLimiter(const std::vector<float>& input, float ceiling, int chunk)
{
    // The limiter is fed through process() chunk by chunk, then flush() once; the cases below
    // expect the output length to equal the input length.
    ChannelMixdown::SumLimiter limiter(ceiling, sampleRate, 120);
    std::vector<float> out;
    size_t i = 0;
    while (i < input.size()) {
        // Chunk sizes cycle through chunk to chunk + 6, so boundaries never line up with a fixed
        // block. With chunk 1024: i = 0 gives 1024, i = 1024 gives 1025, and i = 2049 gives 1026.
        const size_t size = static_cast<size_t>(chunk) + (i / static_cast<size_t>(chunk)) % 7;
        const size_t end = std::min(input.size(), i + size);
        limiter.process(input.data() + i, end - i, out);
        i = end;
    }
    limiter.flush(out);
    return {out, limiter.minGain()};
}

void ChannelAnalyzerTests::runLimiterUnitCases()
{
    // 0.5-gain speech stays under the 0.98 ceiling, so the first case expects bit-identical output
    // and a gain of 1.
    const std::vector<float> s = speech(61, 0.5f, 115);
    {
        const auto [out, gain] = runLimiter(s, 0.98f, 1024);
        expect(out.size() == s.size(), QStringLiteral("limiter returns exactly as many frames as it was given (%1 vs %2)")
                                           .arg(out.size())
                                           .arg(s.size()));
        expect(gain == 1.0f, QStringLiteral("quiet material keeps unity gain (%1)").arg(fmt(gain)));
        bool equal = true;
        for (size_t i = 0; i < std::min(out.size(), s.size()); ++i)
            equal = equal && out[i] == s[i];
        expect(equal, QStringLiteral("quiet material is passed through unchanged, sample for sample"));
    }
    {
        // Eight times louder, well over the ceiling. The peak tolerance is 0.98001 to allow float
        // rounding.
        std::vector<float> loud(s.size());
        for (size_t i = 0; i < s.size(); ++i)
            loud[i] = s[i] * 8;
        const std::vector<float> out = runLimiter(loud, 0.98f, 1024).first;
        const float peak = peakOf(out);
        expect(peak <= 0.98001f, QStringLiteral("an 8× over-scale sum never exceeds the ceiling (peak %1)").arg(fmt(peak)));
        bool firstBlock = true;
        // The first 256 output samples are checked on their own, as they come before any earlier
        // gain could apply.
        for (size_t i = 0; i < std::min<size_t>(256, out.size()); ++i)
            firstBlock = firstBlock && std::fabs(out[i]) <= 0.98001f;
        expect(firstBlock, QStringLiteral("the FIRST block is limited too — it has no gain history to ramp from"));
        const float outRms = measure(out).rms;
        const float inRms = measure(s).rms;
        // Limiting must not crush the sum: it must stay above 1.5 times the RMS of the unscaled
        // speech.
        expect(outRms > 1.5f * inRms, QStringLiteral("an over-scale sum still comes out LOUDER than one channel of it "
                                                     "(rms %1 vs %2)")
                                          .arg(fmt(outRms), fmt(inRms)));
    }
    {
        // 4000 zeros must come back as zeros with a gain of exactly 1.
        const auto [out, gain] = runLimiter(std::vector<float>(4000, 0.0f), 0.98f, 1024);
        expect(gain == 1.0f && std::all_of(out.begin(), out.end(), [](float x) { return x == 0.0f; }),
               QStringLiteral("silence stays silence and never divides by zero"));
    }
    {
        // 40 samples are fewer than one 1024 chunk, so only the single process() call and flush()
        // handle them.
        const std::vector<float> out = runLimiter(std::vector<float>(40, 0.9f), 0.98f, 1024).first;
        expect(out.size() == 40, QStringLiteral("a stream shorter than one block still comes out in full (%1)").arg(out.size()));
    }
}

// ---- Fourteen channels ------------------------------------------------------------------------------

QCoro::Task<> ChannelAnalyzerTests::runFourteenChannelConfigurationCase(const QString& folder, const TimeRange& caseRange)
{
    const QString dir = folder;
    const TimeRange range = caseRange;
    printStdout(QStringLiteral("\n[13] Monitoring — 14-channel set audio, Brisvane's Audio Configuration (#539 follow-up)"));
    const std::vector<NamedChannel> channels = fourteenChannels(true);
    const QString path = writeMultichannelWAV(dir + QStringLiteral("/monitor_brisvane_14ch.wav"), dataOf(channels),
                                              discreteFourteenTag, 1);
    // Returns the task that runs ChannelAnalyzer::analyze on a worker; file and range are captured
    // by value.
    auto analyze = [range](const QString& file) {
        return offMainThread([file, range]() { return ChannelAnalyzer::analyze(file, range.start, range.duration); });
    };
    const std::optional<ChannelAnalyzer::Analysis> analysis = co_await analyze(path);
    // With no analysis, the check fails and the rest of [13] and all of [13b] are skipped.
    if (!analysis) {
        expect(false, QStringLiteral("analyze returned nil on the 14-channel source"));
        co_return;
    }
    for (size_t i = 0; i < analysis->channels.size(); ++i) {
        const ChannelAnalyzer::ChannelInfo& c = analysis->channels[i];
        // The name is blank if the analysis reports more channels than the fixture has.
        const QString name = i < channels.size() ? channels[i].name : QString();
        printStdout(QString::asprintf("    ch%2d %-9s rms=%.4f peak=%.3f crest=%.2f lf=%.3f → ", static_cast<int>(i + 1),
                                      qPrintable(name), c.avgRMS, c.peak, c.medianWindowCrest, c.lowFrequencyRatio)
                    + (c.isNonSpeechCarrier() ? QStringLiteral("CARRIER") : QStringLiteral("speech")));
    }
    std::vector<int> flagged;
    // Carrier indices are zero-based; adding 1 matches the printed ch numbers.
    for (int i : analysis->carrierChannels())
        flagged.push_back(i + 1);
    expect(flagged.empty(), QStringLiteral("nothing is excluded on Brisvane's configuration — all 14 are dialogue-bearing "
                                           "(flagged: %1)")
                                .arg(ValueFormatter::format(flagged)));
    expect(analysis->speechChannels().size() == 14, QStringLiteral("all 14 channels go into the mix"));

    // The gain before the limiter: the sum of all peaks brought under the ceiling.
    float peaks = 0;
    for (const NamedChannel& c : channels)
        peaks += peakOf(c.data);
    // For example, channel peaks summing to 9.8 give a gain of 0.1 (−20 dB). A sum at or under
    // 0.98 keeps gain 1.
    const float preGain = peaks > 0.98f ? 0.98f / peaks : 1.0f;
    std::vector<float> preFix(channels[0].data.size(), 0.0f);
    for (const NamedChannel& c : channels)
        for (size_t i = 0; i < preFix.size() && i < c.data.size(); ++i)
            preFix[i] += c.data[i];
    for (float& x : preFix)
        x *= preGain;
    // The loudest channel by bodyRMS. A strict > keeps the earlier channel on a tie.
    size_t loudest = 0;
    float loudestRms = -1;
    for (size_t i = 0; i < channels.size(); ++i) {
        const float r = bodyRMS(channels[i].data);
        if (r > loudestRms) {
            loudestRms = r;
            loudest = i;
        }
    }
    printStdout(QString::asprintf("    Σ channel peaks = %.3f → pre-fix gain %.4f (%s)", peaks, preGain,
                                  qPrintable(dbLine(preGain))));
    const float preRms = bodyRMS(preFix);
    // A negative control: the fixed pre-gain sum must stay under 1.3 times the loudest channel,
    // showing why a limiter is needed.
    expect(preRms < 1.3f * loudestRms,
           QStringLiteral("negative control: the 1.2.65 formula left the 14-channel sum only %1 above the single loudest "
                          "channel '%2' — audibly indistinguishable from playing one channel")
               .arg(dbLine(preRms / loudestRms), channels[loudest].name));

    const auto mixAll = [path, range]() { return ChannelMixdown::monitorMix(path, range.start, range.duration); };
    const std::optional<QString> mix = co_await offMainThread(mixAll);
    if (!mix) {
        expect(false, QStringLiteral("no monitoring mixdown was produced for the 14-channel source"));
        co_return;
    }
    // readMono loads the mixdown file that monitorMix wrote.
    const std::vector<float> fixed = readMono(*mix);
    const float fixedRms = bodyRMS(fixed);
    const float fixedPeak = peakOf(fixed);
    printStdout(QString::asprintf("    loudest single channel '%s' bodyRMS %.4f", qPrintable(channels[loudest].name), loudestRms));
    printStdout(QString::asprintf("    pre-fix mix            bodyRMS %.4f  (%s vs one channel)", preRms,
                                  qPrintable(dbLine(preRms / loudestRms))));
    printStdout(QString::asprintf("    fixed mix              bodyRMS %.4f  peak %.3f  (%s vs one channel, %s vs pre-fix)",
                                  fixedRms, fixedPeak, qPrintable(dbLine(fixedRms / loudestRms)),
                                  qPrintable(dbLine(fixedRms / preRms))));

    const QString unlimited = dir + QStringLiteral("/monitor_brisvane_14ch_unlimited.wav");
    // Writes all fourteen channels at a fixed level of 1.0 to a separate file. Only its frame
    // count and reported gain are compared.
    const auto writeReference = [path, range, unlimited]() {
        std::vector<int> all(14);
        for (int i = 0; i < 14; ++i)
            all[static_cast<size_t>(i)] = i;
        return ChannelMixdown::writeMix(path, range.start, range.duration, all, 14, ChannelMixdown::Level::fixed(1.0f),
                                        unlimited);
    };
    const ChannelMixdown::MixResult reference = co_await offMainThread(writeReference);
    expect(fixed.size() == reference.frames,
           QStringLiteral("the look-ahead costs no frames — same length as the unlimited mixdown (%1 vs %2)")
               .arg(fixed.size())
               .arg(reference.frames));
    expect(reference.minGain == 1.0f, QStringLiteral("a fixed level reports its own gain unchanged"));
    // 1.8 times is about +5.1 dB over one channel; 2 times on the next line is about +6.0 dB over
    // the pre-gain sum.
    expect(fixedRms > 1.8f * loudestRms,
           QStringLiteral("summing 14 channels is now AUDIBLE: %1 over the loudest single channel").arg(dbLine(fixedRms / loudestRms)));
    expect(fixedRms > 2 * preRms, QStringLiteral("at least +6 dB on what 1.2.65 played (%1)").arg(dbLine(fixedRms / preRms)));
    expect(fixedPeak <= 1.0f, QStringLiteral("and it still cannot clip (peak %1)").arg(fmt(fixedPeak)));

    const auto renderRaw = [path, range]() {
        return renderStereo(rawComposition(path, range.start, range.duration), range.duration);
    };
    const StereoSignal before = co_await offMainThread(renderRaw);
    const std::shared_ptr<MediaComposition> monitored = co_await monitoredComposition(path, range);
    const auto renderMonitored = [composition = *monitored, range]() { return renderStereo(composition, range.duration); };
    const StereoSignal after = co_await offMainThread(renderMonitored);
    QStringList beforeText;
    QStringList afterText;
    bool othersGone = true;
    float strongest = 0;
    float weakest = std::numeric_limits<float>::infinity();
    for (int n = 1; n <= 14; ++n) {
        // Marker n + 1 is one-based channel n, the same mapping that fourteenChannels wrote as n +
        // 2 for zero-based n.
        const float b = markerEnergy(before.left, n + 1);
        const float a = markerEnergy(after.left, n + 1);
        beforeText.append(fmt(b));
        afterText.append(fmt(a));
        // Only channels 3 to 14 must be absent from the raw render; channels 1 and 2 are not
        // checked.
        if (n >= 3)
            othersGone = othersGone && b < 0.003f;
        strongest = std::max(strongest, a);
        weakest = std::min(weakest, a);
    }
    // weakest stays infinite only if the loop never ran; it is reset so the ratio stays finite.
    if (std::isinf(weakest))
        weakest = 0;
    printStdout(QStringLiteral("    markers BEFORE (raw track): ") + beforeText.join(QLatin1Char(' ')));
    printStdout(QStringLiteral("    markers AFTER  (monitored): ") + afterText.join(QLatin1Char(' ')));
    expect(othersGone, QStringLiteral("negative control: the raw track carries ch1+ch2 and nothing else — twelve channels are GONE"));
    expect(strongest > 0.0015f, QStringLiteral("the markers survive the mixdown at a measurable level"));
    // Dividing by at least the smallest normal float avoids a zero division when every marker is
    // silent.
    const float ratio = weakest / std::max(strongest, std::numeric_limits<float>::min());
    expect(ratio > 0.85f, QStringLiteral("all 14 channels are summed at the SAME weight (weakest/strongest %1)").arg(fmt(ratio)));
    expect(neverClips(after.left), QStringLiteral("the monitored output does not clip"));

    // [13b] Timecode on two of the fourteen.
    printStdout(QStringLiteral("\n[13b] 14 channels with LTC on ch5 and ch7 — the filter must take those two and nothing else"));
    // Built without markers. Channels 5 and 7 are then replaced by timecode at 25 and 24 fps, the
    // only carriers expected.
    std::vector<std::vector<float>> withTimecode = dataOf(fourteenChannels(false));
    withTimecode[4] = ltc(25, 0.72f, 3735928559u);
    withTimecode[6] = ltc(24, 0.66f, 3735928559u);
    const QString ltcPath = writeMultichannelWAV(dir + QStringLiteral("/monitor_brisvane_14ch_ltc.wav"), withTimecode,
                                                 discreteFourteenTag, 1);
    const std::optional<ChannelAnalyzer::Analysis> ltcAnalysis = co_await analyze(ltcPath);
    if (!ltcAnalysis) {
        expect(false, QStringLiteral("analyze returned nil on the 14-channel LTC source"));
        co_return;
    }
    std::vector<int> excluded;
    for (int i : ltcAnalysis->carrierChannels())
        excluded.push_back(i + 1);
    // Must be exactly zero-based [4, 6] in that order; any extra, missing or reordered carrier
    // fails.
    expect(isList(ltcAnalysis->carrierChannels(), 4, 6),
           QStringLiteral("exactly ch5+ch7 are excluded (got %1)").arg(ValueFormatter::format(excluded)));
    expect(ltcAnalysis->speechChannels().size() == 12,
           QStringLiteral("the other twelve — including every quiet lav — stay in the mix (%1)")
               .arg(ltcAnalysis->speechChannels().size()));
}
