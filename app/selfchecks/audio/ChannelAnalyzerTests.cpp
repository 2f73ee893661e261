// The channel self-check's runner, check record, signal fixtures and cases [1] to [7]:
// carrier detection, the pre-fix scoring control, extraction of the dialogue channels, the
// all-carrier refusal, the manual channel override and the clean-recording regression.
#include "selfchecks/audio/ChannelAnalyzerTests.h"
#include "selfchecks/audio/ChannelTestScratch.h"

#include "audio/ChannelAnalyzer.h"
#include "audio/ClipAudioExtractor.h"
#include "audio/MonitorMixCache.h"
#include "core/AppPaths.h"
#include "core/Log.h"
#include "core/TaskWaiter.h"
#include "core/ValueFormatter.h"
#include "media/AacFileWriter.h"
#include "media/AudioReader.h"
#include "media/WavFileWriter.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

// The report that the static helpers write to; runAll creates it, and until then expect records
// nothing and report returns false.
std::unique_ptr<HarnessReport> ChannelAnalyzerTests::s_report;

const std::array<double, 16> ChannelAnalyzerTests::markerFrequencies = {
    421, 907, 1733, 2609, 3181, 3767, 4373, 4931, 5527, 6113, 6737, 7331, 7919, 8527, 9127, 9721};

namespace {
constexpr double twoPi = 2.0 * std::numbers::pi;

// Removes the manual channel choice whichever way the run leaves.
struct ManualChannelsGuard {
    // Clears the manual channel choice on destruction, so the value set in case [6] cannot outlive
    // the run even when an exception leaves early.
    ~ManualChannelsGuard() { qunsetenv("QXR_AUDIO_CHANNELS"); }
};

// Shifts zero-based channel indices to the one-based numbers the messages use: {2, 3} is formatted
// as 3 and 4.
QString oneBasedList(const std::vector<int>& indices)
{
    std::vector<int> numbers;
    for (int i : indices)
        numbers.push_back(i + 1);
    return ValueFormatter::format(numbers);
}

// Fixture files are written by plain functions: braced lists of temporaries inside a coroutine
// are destroyed twice by the compiler in use.
QString writeFour(const QString& path, const std::vector<float>& a, const std::vector<float>& b,
                  const std::vector<float>& c, const std::vector<float>& d)
{
    // Every four-channel fixture uses the discrete four-channel tag and a single repeat of the
    // buffers.
    return ChannelAnalyzerTests::writeMultichannelWAV(path, {a, b, c, d}, ChannelAnalyzerTests::discreteFourTag, 1);
}

bool isList(const std::vector<int>& values, int first, int second)
{
    // True only for exactly two entries in the given order; {3, 2} or a list of three fails.
    return values.size() == 2 && values[0] == first && values[1] == second;
}

QString errorText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}
}

// ---- Record and report ----------------------------------------------------------------------------

void ChannelAnalyzerTests::expect(bool condition, const QString& label)
{
    if (s_report)
        s_report->check(condition, label);
}

bool ChannelAnalyzerTests::report()
{
    // Returns false when no report exists, so a run without one never reads as passed.
    return s_report && s_report->finishWithCheckCount(QStringLiteral("==="));
}

QString ChannelAnalyzerTests::fmt(float value)
{
    // Infinite values are written "inf"; every other value gets three decimals, so 2.5 becomes
    // "2.500".
    if (std::isinf(value))
        return QStringLiteral("inf");
    return QString::asprintf("%.3f", static_cast<double>(value));
}

double ChannelAnalyzerTests::uptime()
{
    using namespace std::chrono;
    // Seconds on the steady clock; only differences between two readings carry meaning.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// ---- Signal fixtures ------------------------------------------------------------------------------


std::function<float()> ChannelAnalyzerTests::lcg(uint64_t seed)
{
    // The state sits behind a shared pointer, so every copy of the returned function advances one
    // common sequence.
    auto state = std::make_shared<uint64_t>(seed);
    return [state]() {
        *state = *state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 31 bits of the state divided by 2^31 give a value in [0, 1).
        return static_cast<float>(*state >> 33) / 2147483648.0f;
    };
}

// Builds a voice-like signal: a four-harmonic tone whose pitch swings ±13% around f0 at 0.9 Hz,
// shaped by a 4 Hz syllable envelope while inside a phrase. Between phrases the level drops to a
// near-silent floor. Short noise bursts and a constant low noise floor come from the seeded
// generator, so the same seed always gives the same samples.
std::vector<float> ChannelAnalyzerTests::speech(uint64_t seed, float gain, double f0, double phrase, double cycle)
{
    std::vector<float> out(frameCount);
    auto next = lcg(seed);
    double phi = 0;
    for (int64_t i = 0; i < frameCount; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        // Position within the current phrase cycle; values below phrase are voiced, the rest is
        // the pause.
        const double p = std::fmod(t, cycle);
        // During a phrase the envelope never falls below 0.05, so the tone keeps sounding between
        // syllables; in the pause it is a fixed 0.0008.
        const float e = p < phrase ? static_cast<float>(std::max(0.5 + 0.5 * std::sin(twoPi * 4 * t), 0.05)) : 0.0008f;
        const double f = f0 + 0.13 * f0 * std::sin(twoPi * 0.9 * t);
        // The phase is accumulated rather than computed from t, so the pitch swing changes
        // frequency without jumps in the waveform.
        phi += twoPi * f / sampleRate;
        const float v = static_cast<float>(std::sin(phi) + 0.6 * std::sin(2 * phi) + 0.45 * std::sin(3 * phi)
                                           + 0.18 * std::sin(7 * phi));
        float b = 0;
        // A noise burst fills the first 0.09 s of every 0.8 s within the phrase.
        if (p < phrase && std::fmod(p, 0.8) < 0.09)
            b = 0.5f * next();
        out[static_cast<size_t>(i)] = e * gain * (0.24f * v + b) + 0.0008f * next();
    }
    return out;
}

// Builds a two-level square wave of ±level that flips at the start of every bit and flips again at
// the middle of each one bit, with 80 bits per frame at fps frames per second. At 48000 Hz and 25
// fps each bit would span 24 samples.
std::vector<float> ChannelAnalyzerTests::ltc(double fps, float level, uint64_t seed)
{
    std::vector<float> out(frameCount, 0.0f);
    auto next = lcg(seed);
    float v = level;
    const double s = static_cast<double>(sampleRate) / (fps * 80);
    for (int64_t i = 0;; ++i) {
        // Bits 64 to 79 of each frame follow a fixed pattern: zero at 64, 65 and 79, one
        // everywhere else.
        const int64_t j = i % 80;
        bool bit = true;
        if (j < 64)
            bit = next() > 0;
        else
            bit = !(j == 64 || j == 65 || j == 79);
        // The bit bounds are rounded from a fractional width, so rounding errors do not build up
        // over the length of the signal.
        const int64_t start = std::llround(s * static_cast<double>(i));
        const int64_t middle = std::llround(s * 0.5 + s * static_cast<double>(i));
        const int64_t end = std::llround(s + s * static_cast<double>(i));
        v = -v;
        for (int64_t k = start; k < std::min(end, frameCount); ++k) {
            if (bit && k == middle)
                v = -v;
            out[static_cast<size_t>(k)] = v;
        }
        // The loop stops after the bit that reaches the end of the buffer, and that last bit is
        // cut short.
        if (end >= frameCount)
            break;
    }
    return out;
}

std::vector<float> ChannelAnalyzerTests::tone(double hz, float level)
{
    std::vector<float> out(frameCount);
    for (int64_t i = 0; i < frameCount; ++i)
        out[static_cast<size_t>(i)] = static_cast<float>(std::sin(twoPi * hz * static_cast<double>(i) / sampleRate)) * level;
    return out;
}

// Measures the overall RMS and the median crest factor (peak over RMS) across full 24000-sample
// windows. A trailing partial window is skipped, and windows with RMS at or below 0.003 give no
// crest. A ±0.72 square wave gives a crest of 1.0 and a sine about 1.41, while the speech fixtures
// rise well above both.
ChannelAnalyzerTests::Measurement ChannelAnalyzerTests::measure(const std::vector<float>& samples)
{
    constexpr size_t window = 24000;
    std::vector<float> crests;
    for (size_t w = 0; w + window <= samples.size(); w += window) {
        double sum = 0;
        float peak = 0;
        for (size_t i = w; i < w + window; ++i) {
            sum += static_cast<double>(samples[i]) * samples[i];
            peak = std::max(peak, std::fabs(samples[i]));
        }
        const double rms = std::sqrt(sum / window);
        if (rms > 0.003)
            crests.push_back(static_cast<float>(peak / rms));
    }
    double total = 0;
    for (float x : samples)
        total += static_cast<double>(x) * x;
    Measurement m;
    // Dividing by at least 1 keeps an empty input at RMS 0 instead of dividing by zero.
    m.rms = static_cast<float>(std::sqrt(total / static_cast<double>(std::max<size_t>(samples.size(), 1))));
    if (!crests.empty()) {
        std::sort(crests.begin(), crests.end());
        // The element at size / 2 is the upper middle value when the count is even; with no loud
        // window, crest keeps the value Measurement starts with.
        m.crest = crests[crests.size() / 2];
    }
    return m;
}

QString ChannelAnalyzerTests::writeMultichannelWAV(const QString& path, const std::vector<std::vector<float>>& channels,
                                                   uint32_t layoutTag, int repeats)
{
    // An old file at the path is removed first, so a failed write cannot leave a stale fixture
    // behind.
    QFile::remove(path);
    // Tags of the layouts this self-check writes: discrete channels in order (the count in the
    // low 16 bits), stereo and mono.
    const uint32_t kind = layoutTag >> 16;
    // The upper 16 bits give the layout kind and the lower 16 bits the count: a tag of 147 << 16 |
    // 4 means four discrete channels.
    const uint32_t count = layoutTag & 0xFFFF;
    const bool known = (kind == 147 && count > 0) || layoutTag == stereoTag || layoutTag == (100u << 16 | 1);
    // The tag's count must match the number of buffers passed in.
    if (!known || count != channels.size())
        throw FixtureError(1, QStringLiteral("bad layout tag"));
    // Every buffer must hold at least frameCount samples; any samples beyond that are not written.
    for (const std::vector<float>& c : channels)
        if (static_cast<int64_t>(c.size()) < frameCount)
            throw FixtureError(2, QStringLiteral("cannot allocate buffer"));
    const int n = static_cast<int>(channels.size());
    // Frame-major interleaving: channel c of frame i sits at i * n + c.
    std::vector<float> interleaved(static_cast<size_t>(frameCount) * n);
    for (int64_t i = 0; i < frameCount; ++i)
        for (int c = 0; c < n; ++c)
            interleaved[static_cast<size_t>(i * n + c)] = channels[static_cast<size_t>(c)][static_cast<size_t>(i)];
    WavFileWriter writer;
    if (!writer.open(path, sampleRate, n, WavFileWriter::SampleFormat::Float32))
        throw std::runtime_error(writer.errorString().toStdString());
    // The same block is written repeats times, and at least once, so the file holds repeats ×
    // frameCount frames.
    for (int r = 0; r < std::max(repeats, 1); ++r) {
        if (!writer.write(interleaved.data(), frameCount)) {
            // The writer is abandoned before throwing, so no half-finished file is closed as if it
            // were complete.
            writer.abandon();
            throw std::runtime_error(writer.errorString().toStdString());
        }
    }
    if (!writer.finish())
        throw std::runtime_error(writer.errorString().toStdString());
    return path;
}

// Averages all channels of each frame into one sample. It throws when the file cannot be opened or
// readChunk returns a negative count; a count of 0 ends the read normally.
std::vector<float> ChannelAnalyzerTests::readMono(const QString& path)
{
    AudioReader reader;
    if (!reader.open(path))
        throw std::runtime_error(reader.errorString().toStdString());
    const int channels = reader.sourceChannelCount();
    std::vector<float> out;
    const float* data = nullptr;
    int64_t frames = 0;
    while ((frames = reader.readChunk(&data)) > 0) {
        for (int64_t i = 0; i < frames; ++i) {
            float sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += data[i * channels + c];
            out.push_back(sum / static_cast<float>(channels));
        }
    }
    if (frames < 0)
        throw std::runtime_error(reader.errorString().toStdString());
    return out;
}

QCoro::Task<std::optional<ChannelAnalyzerTests::Measurement>>
ChannelAnalyzerTests::exportWithDefaultPath(const QString& sourcePath, const QString& destinationPath,
                                            const TimeRange& exportRange)
{
    // The arguments are copied into locals before the first suspension, so the referenced strings
    // and range need not outlive the caller's statement.
    const QString source = sourcePath;
    const QString destination = destinationPath;
    const TimeRange range = exportRange;
    // The player's untouched export: the first two channels as left and right, into AAC.
    const auto work = [source, destination, range]() { return exportFirstTwoChannels(source, destination, range); };
    std::optional<Measurement> result = co_await offMainThread(work);
    co_return result;
}

std::optional<ChannelAnalyzerTests::Measurement>
ChannelAnalyzerTests::exportFirstTwoChannels(const QString& source, const QString& destination, const TimeRange& range)
{
    // The destination is removed up front, so a failed export cannot be measured from an earlier
    // file.
    QFile::remove(destination);
    AudioReader reader;
    if (!reader.open(source) || !reader.setRange(range.start, range.duration))
        return std::nullopt;
    const int channels = reader.sourceChannelCount();
    AacFileWriter writer;
    if (!writer.open(destination, reader.sourceSampleRate(), 2, 192000)) {
        klogWarning(QStringLiteral("ChannelAnalyzerTests"), writer.errorString());
        return std::nullopt;
    }
    const float* data = nullptr;
    int64_t frames = 0;
    std::vector<float> interleaved;
    while ((frames = reader.readChunk(&data)) > 0) {
        // A fresh folded signal for each chunk, so foldDownAdd starts from empty buffers every
        // time.
        StereoSignal folded;
        CompositionAudioRenderer::foldDownAdd(data, frames, channels, 0, folded);
        interleaved.resize(static_cast<size_t>(frames) * 2);
        for (int64_t i = 0; i < frames; ++i) {
            interleaved[static_cast<size_t>(2 * i)] = folded.left[static_cast<size_t>(i)];
            interleaved[static_cast<size_t>(2 * i + 1)] = folded.right[static_cast<size_t>(i)];
        }
        if (!writer.write(interleaved.data(), frames)) {
            klogWarning(QStringLiteral("ChannelAnalyzerTests"), writer.errorString());
            return std::nullopt;
        }
    }
    // A read error or a failed finish gives no measurement, so the caller treats the export as
    // unavailable.
    if (frames < 0 || !writer.finish())
        return std::nullopt;
    // The read-back happens inside try, so a problem with the written file becomes no measurement
    // rather than an exception on the worker.
    try {
        const std::vector<float> mono = readMono(destination);
        if (mono.empty())
            return std::nullopt;
        return measure(mono);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// ---- Runner ---------------------------------------------------------------------------------------

bool ChannelAnalyzerTests::run()
{
    // Blocks until the coroutine finishes and hands back its result.
    return TaskWaiter::wait(runAll());
}

QCoro::Task<bool> ChannelAnalyzerTests::runAll()
{
    // The report is created before any fixture, so every expect in the run records into it.
    s_report = std::make_unique<HarnessReport>(
        QStringLiteral("=== ChannelAnalyzer / ClipAudioExtractor — LTC channel handling (#278/#279) ==="),
        HarnessReport::Marks::emoji);
    // The run's fixtures (over a gigabyte) and the mixes made of them live in a scratch folder
    // on disk, removed whichever way the run leaves.
    const ChannelTestScratch scratch;
    const QString dir = scratch.path();
    ManualChannelsGuard manualChannels;
    bool passed = false;
    // An exception from any case is recorded as one failure, and the summary is printed here
    // because runCases never reached its own call to report.
    try {
        passed = co_await runCases(dir);
    } catch (const std::exception& e) {
        s_report->fail(QStringLiteral("unexpected error: ") + errorText(e),
                       QStringLiteral("  ❌ unexpected error: ") + errorText(e));
        passed = report();
    }
    co_return passed;
}

QCoro::Task<bool> ChannelAnalyzerTests::runCases(const QString& folder)
{
    // Copied before the first co_await, so the folder text stays valid while the coroutine is
    // suspended.
    const QString dir = folder;
    const std::vector<float> dialogueA = speech(11, 1.0f, 115);
    const std::vector<float> dialogueB = speech(77, 0.6f, 115);
    const std::vector<float> timecodeA = ltc(25, 0.72f, 0xDEADBEEF);
    // Both timecode channels share one seed and differ only in level, so they carry the same bit
    // pattern.
    const std::vector<float> timecodeB = ltc(25, 0.68f, 0xDEADBEEF);
    // Twenty seconds, as 12000 units at a timescale of 600.
    const TimeRange range {MediaTimeOps::zero(), MediaTimeOps::make(20 * 600, 600)};

    const Measurement dialogueLevel = measure(dialogueA);
    // The LTC reference level serves as the bar in case [3]: dialogue output must stay below half
    // of it.
    const Measurement ltcLevel = measure(timecodeA);
    printStdout(QStringLiteral("\n[reference] dialogue rms=") + fmt(dialogueLevel.rms) + QStringLiteral(" crest=")
                + fmt(dialogueLevel.crest) + QStringLiteral("  |  LTC rms=") + fmt(ltcLevel.rms)
                + QStringLiteral(" crest=") + fmt(ltcLevel.crest));

    // The path and range are captured by value, so the worker thread owns its own copies.
    auto analyze = [range](const QString& path) {
        return offMainThread([path, range]() { return ChannelAnalyzer::analyze(path, range.start, range.duration); });
    };
    auto extract = [range](const QString& path, const QString& clipName) {
        return offMainThread([path, clipName, range]() {
            return ClipAudioExtractor::shared().extractAudio(path, range.start, range.duration, clipName);
        });
    };

    // [1] Carrier detection.
    printStdout(QStringLiteral("\n[1] Carrier detection on 4ch (dialogue 1+2, LTC 3+4)"));
    const QString dialogueFirst = writeFour(dir + QStringLiteral("/dialogue_first.wav"), dialogueA, dialogueB, timecodeA, timecodeB);
    const std::optional<ChannelAnalyzer::Analysis> analysis = co_await analyze(dialogueFirst);
    // Without the analysis none of the later cases can be judged, so the summary is printed right
    // away.
    if (!analysis) {
        s_report->fail(QStringLiteral("analyze returned nil"), QStringLiteral("  ❌ ChannelAnalyzer returned nil"));
        co_return report();
    }
    for (const ChannelAnalyzer::ChannelInfo& c : analysis->channels) {
        printStdout(QString::asprintf("    ch%d rms=%.4f crest=%.2f lowFrac=%.2f spread=%.2fdB lf=%.3f → ",
                                      static_cast<int>(c.index + 1), c.avgRMS, c.medianWindowCrest,
                                      c.lowCrestWindowFraction, c.rmsSpreadDB, c.lowFrequencyRatio)
                    + (c.isNonSpeechCarrier() ? QStringLiteral("CARRIER") : QStringLiteral("speech")));
    }
    // Indices 2 and 3 are the third and fourth channels, where the timecode was written.
    expect(isList(analysis->carrierChannels(), 2, 3),
           QStringLiteral("LTC channels detected as ch3+ch4 (got %1)").arg(oneBasedList(analysis->carrierChannels())));
    expect(isList(analysis->speechChannels(), 0, 1),
           QStringLiteral("dialogue channels kept as ch1+ch2 (got %1)").arg(oneBasedList(analysis->speechChannels())));

    // [2] The scoring before the carrier filter would have picked timecode.
    printStdout(QStringLiteral("\n[2] Negative control — pre-fix scoring (speechRatio × avgRMS, no carrier filter)"));
    // Rebuilds the older selection: the highest score() wins whether or not the channel is a
    // carrier. The first channel seeds the search, and a tie keeps the earlier channel.
    int preFix = -1;
    float best = 0;
    for (size_t i = 0; i < analysis->channels.size(); ++i) {
        if (preFix < 0 || analysis->channels[i].score() > best) {
            preFix = static_cast<int>(i);
            best = analysis->channels[i].score();
        }
    }
    // An index above 1 means the third or fourth channel, one of the timecode channels.
    expect(preFix > 1, QStringLiteral("old best-score fallback would have picked a TIMECODE channel (picked ch%1)").arg(preFix + 1));
    expect(analysis->bestIndex < 2,
           QStringLiteral("fixed selection picks a dialogue channel (ch%1)").arg(analysis->bestIndex + 1));
    printStdout(QStringLiteral("    reason: ") + analysis->reason);
    // Matched as an exact substring, so any change to the reason's wording or channel list fails
    // this check.
    expect(analysis->reason.contains(QStringLiteral("timecode/tone excluded: ch3,ch4")),
           QStringLiteral("reason names the two excluded LTC channels"));

    // [3] Extraction of the dialogue-first recording.
    printStdout(QStringLiteral("\n[3] Extraction (dialogue on 1+2)"));
    {
        const ClipAudioExtractor::ExtractionResult result = co_await extract(dialogueFirst, QStringLiteral("TEST_dialogue_first"));
        // readMono throws when the output is missing or unreadable, which ends the run through the
        // catch in runAll.
        const std::vector<float> out = readMono(result.audioURL);
        const Measurement m = measure(out);
        printStdout(QString::asprintf("    output rms=%.4f crest=%.2f (%d samples)", m.rms, m.crest, static_cast<int>(out.size())));
        expect(!out.empty(), QStringLiteral("extraction produced audio"));
        // 2.5 sits between a square wave's crest near 1 and the speech fixtures' higher crest.
        expect(m.crest > 2.5f,
               QStringLiteral("output has a speech-like crest factor, not a square wave (%1)").arg(fmt(m.crest)));
        expect(m.rms < 0.5f * ltcLevel.rms, QStringLiteral("output level is dialogue-level, not LTC-level (%1 vs LTC %2)")
                                                 .arg(fmt(m.rms), fmt(ltcLevel.rms)));
        QFile::remove(result.audioURL);
    }

    // [4] Timecode on 1+2: the untouched export loses the dialogue, the extraction does not.
    printStdout(QStringLiteral("\n[4] Extraction with LTC on 1+2, dialogue on 3+4"));
    const QString timecodeFirst = writeFour(dir + QStringLiteral("/timecode_first.wav"), timecodeA, timecodeB, dialogueA, dialogueB);
    const QString naivePath = dir + QStringLiteral("/timecode_first_naive.m4a");
    // When the plain export cannot be produced, the negative control is skipped and nothing is
    // recorded as a failure.
    const std::optional<Measurement> naive = co_await exportWithDefaultPath(timecodeFirst, naivePath, range);
    if (!naive) {
        printStdout(QStringLiteral("    (naive export unavailable — skipping negative control)"));
    } else {
        printStdout(QString::asprintf("    naive AVAssetExportSession downmix: rms=%.4f crest=%.2f", naive->rms, naive->crest));
        // A crest below 2.0 means the square wave of the timecode reached the output instead of
        // the dialogue.
        expect(naive->crest < 2.0f, QStringLiteral("negative control: the untouched export path yields a square wave — "
                                                   "the dialogue is GONE (crest %1)")
                                        .arg(fmt(naive->crest)));
    }
    {
        const ClipAudioExtractor::ExtractionResult result = co_await extract(timecodeFirst, QStringLiteral("TEST_timecode_first"));
        const Measurement m = measure(readMono(result.audioURL));
        printStdout(QString::asprintf("    fixed output: rms=%.4f crest=%.2f", m.rms, m.crest));
        expect(m.crest > 2.5f, QStringLiteral("fixed path recovers the dialogue from ch3+ch4 (crest %1)").arg(fmt(m.crest)));
        QFile::remove(result.audioURL);
    }

    // [5] Every channel a carrier.
    printStdout(QStringLiteral("\n[5] All four channels are timecode/tone"));
    // The third carrier runs at 24 fps and the fourth is a steady 1 kHz tone, so every channel in
    // this fixture is a carrier.
    const std::vector<float> timecode24 = ltc(24, 0.5f, 0xDEADBEEF);
    const std::vector<float> testTone = tone(1000, 0.5f);
    const QString allCarrier = writeFour(dir + QStringLiteral("/all_carrier.wav"), timecodeA, timecodeB, timecode24, testTone);
    const std::optional<ChannelAnalyzer::Analysis> carriers = co_await analyze(allCarrier);
    if (!carriers) {
        expect(false, QStringLiteral("analyze returned nil on the all-carrier source"));
    } else {
        printStdout(QStringLiteral("    reason: ") + carriers->reason);
        expect(carriers->carrierChannels().size() == 4,
               QStringLiteral("negative control: the pre-fix expression WOULD list all 4 channels as excluded"));
        expect(carriers->speechChannels().empty(), QStringLiteral("no channel survives the carrier test on an all-carrier source"));
        // Searches for the ChannelInfo whose index matches bestIndex instead of using bestIndex as
        // a position in the vector.
        const auto picked = std::find_if(carriers->channels.begin(), carriers->channels.end(),
                                         [&](const ChannelAnalyzer::ChannelInfo& c) { return c.index == carriers->bestIndex; });
        expect(picked != carriers->channels.end() && picked->isNonSpeechCarrier(),
               QStringLiteral("the fallback really did pick a carrier channel (ch%1)").arg(carriers->bestIndex + 1));
        expect(!carriers->reason.contains(QStringLiteral("excluded")),
               QStringLiteral("reason claims NO exclusion, because none happened: \"%1\"").arg(carriers->reason));
    }
    // The extraction is expected to throw noSpeechChannels; a success, another error case or
    // another exception type each count as a failure.
    try {
        const ClipAudioExtractor::ExtractionResult result = co_await extract(allCarrier, QStringLiteral("TEST_all_carrier"));
        QFile::remove(result.audioURL);
        expect(false, QStringLiteral("expected noSpeechChannels, but extraction succeeded"));
    } catch (const ClipAudioExtractor::ExtractionError& e) {
        if (e.errorCase() == ClipAudioExtractor::ExtractionError::Case::noSpeechChannels) {
            printStdout(QStringLiteral("    message: ") + e.description());
            expect(e.channelCount() == 4, QStringLiteral("noSpeechChannels reports the channel count"));
            expect(e.description().contains(QStringLiteral("QXR_AUDIO_CHANNELS")),
                   QStringLiteral("error names the manual-selection escape hatch"));
        } else {
            expect(false, QStringLiteral("expected noSpeechChannels, got ") + e.description());
        }
    } catch (const std::exception& e) {
        expect(false, QStringLiteral("expected noSpeechChannels, got ") + errorText(e));
    }

    // [6] The manual channel choice.
    printStdout(QStringLiteral("\n[6] Manual override QXR_AUDIO_CHANNELS"));
    // The one-based list "3,4" is set before the extraction reads it and names the dialogue
    // channels of the timecode-first fixture.
    qputenv("QXR_AUDIO_CHANNELS", "3,4");
    {
        const ClipAudioExtractor::ExtractionResult result = co_await extract(timecodeFirst, QStringLiteral("TEST_manual"));
        const Measurement m = measure(readMono(result.audioURL));
        printStdout(QString::asprintf("    output rms=%.4f crest=%.2f", m.rms, m.crest));
        expect(m.crest > 2.5f, QStringLiteral("manual ch3,4 delivers the dialogue"));
        QFile::remove(result.audioURL);
    }
    // "9" lies beyond the four channels, so the extraction must throw invalidChannelSelection.
    qputenv("QXR_AUDIO_CHANNELS", "9");
    try {
        const ClipAudioExtractor::ExtractionResult result = co_await extract(timecodeFirst, QStringLiteral("TEST_manual_bad"));
        QFile::remove(result.audioURL);
        expect(false, QStringLiteral("out-of-range manual channel should be rejected"));
    } catch (const ClipAudioExtractor::ExtractionError& e) {
        if (e.errorCase() == ClipAudioExtractor::ExtractionError::Case::invalidChannelSelection)
            expect(true, QStringLiteral("out-of-range manual channel rejected: ") + e.description());
        else
            expect(false, QStringLiteral("expected invalidChannelSelection, got ") + e.description());
    } catch (const std::exception& e) {
        expect(false, QStringLiteral("expected invalidChannelSelection, got ") + errorText(e));
    }
    // Cleared here so that case [7] and the monitoring cases run with the automatic choice.
    qunsetenv("QXR_AUDIO_CHANNELS");

    // [7] A clean set recording keeps every channel.
    printStdout(QStringLiteral("\n[7] Regression — 4ch set recording without any timecode"));
    // Four voices with different seeds, gains and pitches; none should be taken for a carrier.
    const std::vector<float> set1 = speech(1, 1.0f, 115);
    const std::vector<float> set2 = speech(2, 0.5f, 210);
    const std::vector<float> set3 = speech(3, 0.3f, 115);
    const std::vector<float> set4 = speech(4, 0.15f, 190);
    const QString clean = writeFour(dir + QStringLiteral("/clean_set.wav"), set1, set2, set3, set4);
    const std::optional<ChannelAnalyzer::Analysis> cleanAnalysis = co_await analyze(clean);
    if (!cleanAnalysis) {
        expect(false, QStringLiteral("analyze returned nil on the clean set recording"));
    } else {
        expect(cleanAnalysis->carrierChannels().empty(),
               QStringLiteral("no channel flagged on a clean set recording (flagged: %1)")
                   .arg(oneBasedList(cleanAnalysis->carrierChannels())));
        expect(cleanAnalysis->speechChannels().size() == 4, QStringLiteral("all four channels stay eligible"));
    }

    // The monitoring cases reuse the scratch folder and the range, and report through the same
    // s_report, so their checks appear in the final count.
    co_await runMonitoringCases(dir, range);
    // The summary covers every case of the run, including the monitoring cases.
    co_return report();
}
