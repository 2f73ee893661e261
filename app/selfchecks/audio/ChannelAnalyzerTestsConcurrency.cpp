// The channel self-check's concurrency cases [12a] to [12c]: two loads of the same clip race
// into the editor's monitoring path on cold caches, and each must end with the complete mix.
#include "selfchecks/audio/ChannelAnalyzerTests.h"

#include "core/Log.h"
#include "editor/EditorState.h"
#include "media/AudioReader.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <qcoro/qcorotimer.h>

namespace {
using T = ChannelAnalyzerTests;

// Delay in milliseconds before load B starts, one entry per pair. [12a] uses all twenty and [12b]
// only the first four (0, 20, 40, 60). Five entries are at most 20 ms (indices 0, 1, 9, 14 and
// 18), so [12a] has five "close pairs" that must overlap.
const std::vector<uint64_t> raceGaps = {0, 20, 40, 60, 80, 100, 120, 140, 160, 0, 40, 80, 120, 160, 0, 60, 100, 140, 20, 160};

// The outcome of one load. It holds the audio track count and the seconds inserted on the first
// audio track. It also holds the uptime stamps taken just before and just after the insert.
struct RaceSlot {
    int trackCount = 0;
    double insertedSeconds = 0;
    double began = 0;
    double ended = 0;
};

// Two separate compositions loaded from the same file. loads[0] always belongs to a and loads[1]
// to b, and both overlaps() and judgeRace() depend on that order.
struct RacePair {
    std::shared_ptr<MediaComposition> a;
    std::shared_ptr<MediaComposition> b;
    std::vector<RaceSlot> loads;
};

// Per-pair failure tallies. judgeRace counts a load in at most one of them, because a silent load
// skips the marker check.
struct RaceCounts {
    int silent = 0;
    int wrongChannels = 0;
};

// Reads only the first audio track and adds up segments with a positive duration. began and ended
// stay 0 for the caller to fill in.
RaceSlot slotOf(const MediaComposition& composition)
{
    RaceSlot slot;
    const QList<MediaComposition::Track> audio = composition.tracks(MediaComposition::TrackKind::audio);
    slot.trackCount = static_cast<int>(audio.size());
    if (!audio.isEmpty())
        for (const MediaComposition::Segment& s : audio.first().segments)
            if (s.duration.value > 0)
                slot.insertedSeconds += s.duration.seconds();
    return slot;
}

// A pair overlaps only when B began before A ended. Any vector whose size is not exactly two
// counts as not overlapping.
bool overlaps(const std::vector<RaceSlot>& loads)
{
    return loads.size() == 2 && loads[1].began < loads[0].ended;
}

// Coroutine arguments are taken by reference and copied before the first suspension (the
// compiler in use destroys by-value coroutine parameters twice in some cases).
QCoro::Task<RaceSlot> raceLoad(const std::shared_ptr<MediaComposition>& target, const QString& file, MediaTime start,
                               MediaTime duration, uint64_t delayMs)
{
    // Copies taken before the first co_await, so the references may go stale once the caller moves
    // on.
    const std::shared_ptr<MediaComposition> composition = target;
    const QString path = file;
    if (delayMs > 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
    // The start stamp is taken after the delay, so began marks when this insert really starts, not
    // when the task was created.
    const double began = T::uptime();
    co_await EditorState::insertMonitorAudio(composition, path, start, MediaTimeOps::zero(), duration);
    // Measured after the insert completes, so a load that lost the race shows up here as zero
    // tracks or too few seconds.
    RaceSlot slot = slotOf(*composition);
    slot.began = began;
    slot.ended = T::uptime();
    co_return slot;
}

QCoro::Task<RacePair> raceLoadPair(const QString& file, MediaTime start, MediaTime duration, uint64_t gapMs)
{
    const QString path = file;
    RacePair pair;
    pair.a = std::make_shared<MediaComposition>();
    pair.b = std::make_shared<MediaComposition>();
    // Both loads start now on the main thread; B waits the gap first.
    QCoro::Task<RaceSlot> a = raceLoad(pair.a, path, start, duration, 0);
    // B is created while A is still inside its insert, so both run at once. Awaiting A first does
    // not serialise them, because each load records its own stamps.
    QCoro::Task<RaceSlot> b = raceLoad(pair.b, path, start, duration, gapMs);
    pair.loads.push_back(co_await std::move(a));
    pair.loads.push_back(co_await std::move(b));
    co_return pair;
}

// Renders each composition off the main thread for the probe length and judges its left channel. A
// load is silent if it has no track, an rms under 1e-5, or too little material; otherwise all four
// markers must be present.
QCoro::Task<RaceCounts> judgeRace(const RacePair& pair, int run, uint64_t gapMs, MediaTime probe, double expectedSeconds)
{
    RaceCounts counts;
    for (int i = 0; i < 2; ++i) {
        const RaceSlot& slot = pair.loads[static_cast<size_t>(i)];
        // A value copy, so the worker lambda owns its composition and never shares the pair's
        // objects.
        const MediaComposition composition = i == 0 ? *pair.a : *pair.b;
        const char* label = i == 0 ? "A" : "B";
        const auto work = [composition, probe]() { return T::renderStereo(composition, probe); };
        const StereoSignal rendered = co_await T::offMainThread(work);
        const std::vector<float>& left = rendered.left;
        const float rms = T::measure(left).rms;
        // A load needs at least 90 % of the expected length. For example, expected 20 s requires
        // 18 s inserted, and expected 600 s requires 540 s.
        if (slot.trackCount == 0 || rms < 1e-5f || slot.insertedSeconds < 0.9 * expectedSeconds) {
            printStdout(QString::asprintf("    ❌ run %2d gap %3d ms %s: SILENT — %d audio track(s), %.2f s inserted (want %.2f), "
                                          "rms %.6f",
                                          run, static_cast<int>(gapMs), label, slot.trackCount, slot.insertedSeconds,
                                          expectedSeconds, static_cast<double>(rms)));
            ++counts.silent;
            continue;
        }
        QStringList energies;
        bool allPresent = true;
        // Marker k identifies fixture channel k. The 0.006 threshold is a fifth of the 0.03 marker
        // level, so a channel missing from the mix fails even if others bleed in.
        for (int k = 0; k < 4; ++k) {
            const float e = T::markerEnergy(left, k);
            energies.append(QString::asprintf("%.4f", static_cast<double>(e)));
            allPresent = allPresent && e > 0.006f;
        }
        if (!allPresent) {
            printStdout(QString::asprintf("    ❌ run %2d gap %3d ms %s: WRONG CHANNELS — markers %s", run,
                                          static_cast<int>(gapMs), label, qPrintable(energies.join(QLatin1Char(' ')))));
            ++counts.wrongChannels;
        }
    }
    co_return counts;
}

// Opens a fresh reader on each attempt and needs a first chunk with frames in it. It retries every
// 100 ms, so 20 attempts give up after about 2 s of sleeping. Failure records a failed check and
// returns false instead of throwing.
QCoro::Task<bool> waitUntilReadable(const QString& file, int attempts)
{
    const QString path = file;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        AudioReader reader;
        const float* data = nullptr;
        if (reader.open(path) && reader.readChunk(&data) > 0) {
            if (attempt > 1)
                printStdout(QStringLiteral("    (source became readable on attempt %1)").arg(attempt));
            co_return true;
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(100));
    }
    T::expect(false, QStringLiteral("fixture %1 never became readable — test setup, not the code under test")
                         .arg(QFileInfo(path).fileName()));
    co_return false;
}

// Writes the race fixture (repeats × 20 s) on a worker and waits until it can be read.
QCoro::Task<QString> writeRaceFile(const QString& folder, const QString& fileName,
                                   const std::vector<std::vector<float>>& channels, int repeats)
{
    // path, channels and repeats are captured by value, so the worker keeps its own copies after
    // the coroutine suspends.
    const auto write = [path = folder + fileName, channels, repeats]() {
        return T::writeMultichannelWAV(path, channels, T::discreteFourTag, repeats);
    };
    const QString path = co_await T::offMainThread(write);
    // The write finishes on the worker, but the file is only used once a reader can actually pull
    // frames from it.
    co_await waitUntilReadable(path, 20);
    co_return path;
}

// A new modification time makes both cache keys of the file new.
void coolCaches(const QString& path, int iteration)
{
    QFile file(path);
    // Each iteration gets its own time, one hour apart from a fixed base. For example, iteration 2
    // becomes base + 7200 s. The iterations used (0–19, 1000–1003, 9999) never repeat a time.
    // setFileTime needs the file open, hence the ReadWrite open first.
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1500000000LL + static_cast<qint64>(iteration) * 3600, Qt::UTC);
    if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(when, QFileDevice::FileModificationTime))
        throw std::runtime_error(QStringLiteral("Cannot set the modification date of %1: %2")
                                     .arg(path, file.errorString())
                                     .toStdString());
}

// The result has the length of the shorter of the speech and the marker tone, as withMarker
// truncates.
std::vector<float> markedSpeech(uint64_t seed, float gain, double f0, int channel)
{
    return T::withMarker(T::speech(seed, gain, f0), channel);
}

// The four marked speech channels of the race fixture (built outside the coroutine: braced
// lists of temporaries inside one are destroyed twice by the compiler in use).
std::vector<std::vector<float>> raceFixture()
{
    // Each channel's marker index equals its position, so judgeRace's markers 0–3 map one to one
    // onto these four channels.
    return {markedSpeech(51, 1.0f, 115, 0), markedSpeech(52, 0.55f, 210, 1), markedSpeech(53, 0.4f, 115, 2),
            markedSpeech(54, 0.3f, 190, 3)};
}
}

QCoro::Task<> ChannelAnalyzerTests::runConcurrentLoadCases(const QString& folder)
{
    const QString dir = folder;
    const std::vector<std::vector<float>> fixture = raceFixture();
    // 20 × 600 at a timescale of 600 is 20 s. The same 20 s probe is rendered in [12b] too, so
    // long loads are judged on their first 20 s.
    const MediaTime shortDuration = MediaTimeOps::make(20 * 600, 600);
    const MediaTime probe = shortDuration;

    // [12a] A 20 s clip, twenty pairs.
    printStdout(QStringLiteral("\n[12a] Concurrency — 20 s 4ch clip, %1 cold-cache double loads").arg(raceGaps.size()));
    const QString shortName = QStringLiteral("/race_short.wav");
    const QString shortPath = co_await writeRaceFile(dir, shortName, fixture, 1);
    RaceCounts shortTotals;
    int overlapped = 0;
    int closePairs = 0;
    for (size_t i = 0; i < raceGaps.size(); ++i) {
        const uint64_t gap = raceGaps[i];
        // Re-dated before every pair, so each of the twenty pairs meets cold caches.
        coolCaches(shortPath, static_cast<int>(i));
        const RacePair pair = co_await raceLoadPair(shortPath, MediaTimeOps::zero(), shortDuration, gap);
        // Only gaps of 20 ms or less are required to overlap; longer gaps may legitimately run one
        // after the other.
        if (gap <= 20) {
            ++closePairs;
            if (overlaps(pair.loads))
                ++overlapped;
        }
        const RaceCounts counts = co_await judgeRace(pair, static_cast<int>(i) + 1, gap, probe, 20);
        shortTotals.silent += counts.silent;
        shortTotals.wrongChannels += counts.wrongChannels;
    }
    // Two loads per pair, 40 in all, used as the denominator in the messages.
    const int shortLoads = static_cast<int>(raceGaps.size()) * 2;
    expect(shortTotals.silent == 0,
           QStringLiteral("20 s clip: no concurrent load ends up silent (%1/%2)").arg(shortTotals.silent).arg(shortLoads));
    expect(shortTotals.wrongChannels == 0, QStringLiteral("20 s clip: every concurrent load monitors the full 4-channel sum "
                                                          "(%1/%2 wrong)")
                                               .arg(shortTotals.wrongChannels)
                                               .arg(shortLoads));
    // A guard on the case itself: if close pairs stop overlapping, the race is no longer exercised
    // and this fails.
    expect(overlapped == closePairs, QStringLiteral("20 s clip: every ≤%1 ms pair really did overlap, so this case still "
                                                    "tests the race (%2/%3)")
                                         .arg(20)
                                         .arg(overlapped)
                                         .arg(closePairs));

    // [12b] A 10-minute clip, four pairs.
    constexpr int longRuns = 4;
    printStdout(QStringLiteral("\n[12b] Concurrency — 10 min 4ch clip, %1 cold-cache double loads").arg(longRuns));
    const QString longName = QStringLiteral("/race_long.wav");
    // 30 repeats of the 20 s fixture give a 600 s (10 min) file.
    const QString longPath = co_await writeRaceFile(dir, longName, fixture, 30);
    RaceCounts longTotals;
    int longOverlapped = 0;
    for (int k = 0; k < longRuns; ++k) {
        coolCaches(longPath, 1000 + k);
        // Waits again after touching the file before loading it.
        co_await waitUntilReadable(longPath, 20);
        const uint64_t gap = raceGaps[static_cast<size_t>(k)];
        // 600 × 600 at a timescale of 600 is 600 s, the whole long file.
        const MediaTime longDuration = MediaTimeOps::make(600 * 600, 600);
        const RacePair pair = co_await raceLoadPair(longPath, MediaTimeOps::zero(), longDuration, gap);
        if (overlaps(pair.loads))
            ++longOverlapped;
        const RaceCounts counts = co_await judgeRace(pair, k + 1, gap, probe, 600);
        longTotals.silent += counts.silent;
        longTotals.wrongChannels += counts.wrongChannels;
    }
    expect(longTotals.silent == 0,
           QStringLiteral("10 min clip: no concurrent load ends up silent (%1/%2)").arg(longTotals.silent).arg(longRuns * 2));
    expect(longTotals.wrongChannels == 0, QStringLiteral("10 min clip: every concurrent load monitors the full 4-channel sum "
                                                         "(%1/%2 wrong)")
                                              .arg(longTotals.wrongChannels)
                                              .arg(longRuns * 2));
    // Here every pair must overlap, including the 40 and 60 ms gaps, as long inserts take longer
    // than any of the four gaps.
    expect(longOverlapped == longRuns, QStringLiteral("10 min clip: every pair overlapped, so this case still tests the race "
                                                      "(%1/%2)")
                                           .arg(longOverlapped)
                                           .arg(longRuns));
    QFile::remove(longPath); // 460 MB: gone as soon as it has served

    // [12c] A lone load, cold and then warm.
    printStdout(QStringLiteral("\n[12c] Regression — a lone (non-racing) load is unchanged"));
    // A time no earlier iteration used, so the first lone load runs cold.
    coolCaches(shortPath, 9999);
    const TimeRange range {MediaTimeOps::zero(), shortDuration};
    const double t0 = uptime();
    const std::shared_ptr<MediaComposition> cold = co_await monitoredComposition(shortPath, range);
    const double t1 = uptime();
    // The same 0.006 presence threshold as judgeRace. It returns the formatted energies and
    // reports completeness through the pointer.
    auto markers = [](const std::vector<float>& left, bool* allPresent) {
        QStringList values;
        *allPresent = true;
        for (int k = 0; k < 4; ++k) {
            const float e = markerEnergy(left, k);
            values.append(fmt(e));
            *allPresent = *allPresent && e > 0.006f;
        }
        return values.join(QLatin1Char(' '));
    };
    const auto renderCold = [c = *cold, probe]() { return renderStereo(c, probe); };
    const StereoSignal coldRender = co_await offMainThread(renderCold);
    bool coldComplete = false;
    const QString coldMarkers = markers(coldRender.left, &coldComplete);
    expect(coldComplete, QStringLiteral("single load still sums all four channels (%1)").arg(coldMarkers));
    const double t2 = uptime();
    const std::shared_ptr<MediaComposition> warm = co_await monitoredComposition(shortPath, range);
    const double t3 = uptime();
    // Both timings bracket only monitoredComposition; the render between t1 and t2 is excluded.
    const double coldMs = (t1 - t0) * 1000;
    const double warmMs = (t3 - t2) * 1000;
    printStdout(QString::asprintf("  solo cold %.0f ms → warm %.0f ms", coldMs, warmMs));
    // A warm load must finish under 100 ms, which the cache short-circuit is expected to meet.
    expect(warmMs < 100, QStringLiteral("the warm path still short-circuits (%1 ms vs %2 ms)")
                             .arg(static_cast<long long>(warmMs))
                             .arg(static_cast<long long>(coldMs)));
    const auto renderWarm = [c = *warm, probe]() { return renderStereo(c, probe); };
    const StereoSignal warmRender = co_await offMainThread(renderWarm);
    bool warmComplete = false;
    // Only the completeness flag is used; the formatted energies are dropped.
    markers(warmRender.left, &warmComplete);
    expect(warmComplete, QStringLiteral("the warm path returns the same complete mixdown"));
}
