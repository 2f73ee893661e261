// The channel-analysis cache and the monitoring-mix cache.
#include "audio/ChannelAnalysisCache.h"
#include "audio/MonitorMixCache.h"

#include "app/audio/MediaTestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <sys/time.h>

using namespace MediaTestSupport;

namespace {
// Only bestIndex and a fixed reason are filled in, so a test can tell which analysis a caller
// received from its bestIndex alone.
ChannelAnalyzer::Analysis fakeAnalysis(int best)
{
    ChannelAnalyzer::Analysis a;
    a.bestIndex = best;
    a.reason = QStringLiteral("fake");
    return a;
}

// Sets both the access and the modification time of path to now minus secondsAgo, so files can be
// given distinct ages without waiting; the utimes result is not checked.
void setAge(const QString& path, qint64 secondsAgo)
{
    const qint64 t = QDateTime::currentSecsSinceEpoch() - secondsAgo;
    struct timeval times[2] = {{static_cast<time_t>(t), 0}, {static_cast<time_t>(t), 0}};
    ::utimes(QFile::encodeName(path).constData(), times);
}

// Creates or truncates the file and writes content; a failed open records a fatal assertion that
// returns from this helper only, and the QFile destructor closes the file. Writing other content
// later changes the file's size and time, and the analysis cache treats that as a new file
// version.
void touchFile(const QString& path, const QByteArray& content = "x")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}
}

TEST(ChannelAnalysisCacheTest, ConcurrentRequestsShareOneAnalysis)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("a.wav");
    touchFile(file);
    // Analyzer calls come from four threads at once, so the counter must be atomic.
    std::atomic_int calls {0};
    ChannelAnalysisCache cache([&](const QString&, const MediaTime&, const MediaTime&) {
        ++calls;
        // The 200 ms sleep keeps the first analysis running while the other three threads arrive,
        // so they have to wait on it rather than find a finished entry.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return std::optional<ChannelAnalyzer::Analysis>(fakeAnalysis(2));
    });
    std::vector<std::thread> threads;
    std::atomic_int answers {0};
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            const auto a = cache.analysis(file, MediaTimeOps::make(1, 1), MediaTimeOps::make(5, 1));
            if (a && a->bestIndex == 2)
                ++answers;
        });
    for (auto& t : threads)
        t.join();
    // One call and four correct answers means the waiting threads got the first thread's result
    // instead of starting analyses of their own.
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(answers.load(), 4);
}

TEST(ChannelAnalysisCacheTest, KeysRoundRangesAndFollowFileVersions)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("a.wav");
    touchFile(file);
    int calls = 0;
    ChannelAnalysisCache cache([&](const QString&, const MediaTime&, const MediaTime&) {
        ++calls;
        return std::optional<ChannelAnalyzer::Analysis>();
    });
    const MediaTime d = MediaTimeOps::make(5, 1);
    // Starts are keyed in 1/600 s ticks: 10000/10000 s is tick 600.0, 10005/10000 s is 600.3 and
    // rounds to the same key, while 10017/10000 s is 601.02 and becomes a new key.
    cache.analysis(file, MediaTimeOps::make(10000, 10000), d);
    cache.analysis(file, MediaTimeOps::make(10005, 10000), d); // 600 counts as well
    EXPECT_EQ(calls, 1);  // a failed ("none") analysis stays cached too
    cache.analysis(file, MediaTimeOps::make(10017, 10000), d); // 601 counts
    EXPECT_EQ(calls, 2);
    // The next request uses 1 s, the same 600-tick start as the first, so its miss comes only from
    // the rewritten file's new version.
    touchFile(file, "rewritten, longer");
    cache.analysis(file, MediaTimeOps::make(1, 1), d);
    EXPECT_EQ(calls, 3);
}

TEST(ChannelAnalysisCacheTest, OldestKeyIsEvictedAfter256)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("a.wav");
    touchFile(file);
    int calls = 0;
    ChannelAnalysisCache cache([&](const QString&, const MediaTime&, const MediaTime&) {
        ++calls;
        return std::optional<ChannelAnalyzer::Analysis>(fakeAnalysis(0));
    });
    const MediaTime d = MediaTimeOps::make(1, 1);
    // Fills the cache with 256 distinct starts, 0 through 255 s, each one a miss.
    cache.analysis(file, MediaTimeOps::make(0, 1), d);
    for (int i = 1; i < 256; ++i)
        cache.analysis(file, MediaTimeOps::make(i, 1), d);
    cache.analysis(file, MediaTimeOps::make(0, 1), d); // a hit does not refresh the order
    EXPECT_EQ(calls, 256);
    // This 257th key evicts the oldest insertion, start 0, even though it was hit just before, and
    // the entry count stays at 256.
    cache.analysis(file, MediaTimeOps::make(256, 1), d);
    EXPECT_EQ(cache.entryCount(), 256);
    // Start 0 is analysed again: 256 first misses, plus start 256, plus this one, make 258.
    cache.analysis(file, MediaTimeOps::make(0, 1), d);
    EXPECT_EQ(calls, 258);
}

TEST(MonitorMixCacheTest, StableFileNameHash)
{
    // The expected hex strings are fixed, so the mix file name derived from a key stays the same
    // across runs and processes; the empty string hashes too.
    EXPECT_EQ(MonitorMixCache::stableHash(QString()), QStringLiteral("cbf29ce484222325"));
    EXPECT_EQ(MonitorMixCache::stableHash(QStringLiteral("a")), QStringLiteral("af63dc4c8601ec8c"));
    EXPECT_EQ(MonitorMixCache::stableHash(QStringLiteral("foobar")), QStringLiteral("85944171f73967e8"));
}

TEST(MonitorMixCacheTest, OneJobPerKeyAndRemadeWhenTheFileVanishes)
{
    MonitorMixCache cache;
    std::atomic_int jobs {0};
    // Replaces the real mix step. The sleep keeps the first job running while the second thread
    // asks for the same key, and the job writes its output file because the cache later checks
    // that the file exists.
    cache.setPerformMixForTesting([&](const QString&, const MediaTime&, const MediaTime&, const std::vector<int>&, int,
                                      const ChannelMixdown::Level&, const QString& out, const QString&) {
        ++jobs;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        touchFile(out);
        return std::optional<QString>(out);
    });
    const auto level = ChannelMixdown::Level::limitedSum(0.98f);
    // The current milliseconds make the key unique, so mix files left in the shared cache folder
    // by earlier runs cannot count as hits.
    const QString key = QStringLiteral("test-key-%1").arg(QDateTime::currentMSecsSinceEpoch());
    std::optional<QString> first, second;
    std::thread t1([&] { first = cache.mixdown(key, QStringLiteral("/src.wav"), MediaTimeOps::zero(), MediaTimeOps::make(1, 1), {0, 1}, 4, level, QStringLiteral("r")); });
    std::thread t2([&] { second = cache.mixdown(key, QStringLiteral("/src.wav"), MediaTimeOps::zero(), MediaTimeOps::make(1, 1), {0, 1}, 4, level, QStringLiteral("r")); });
    t1.join();
    t2.join();
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(jobs.load(), 1);
    // The published name is mix_ followed by the key's stable hash and .wav.
    EXPECT_EQ(QFileInfo(*first).fileName(), QStringLiteral("mix_") + MonitorMixCache::stableHash(key) + QStringLiteral(".wav"));

    // Deleting the published file makes the next request for the same key run a second job, which
    // publishes to the same path.
    QFile::remove(*first);
    const auto again = cache.mixdown(key, QStringLiteral("/src.wav"), MediaTimeOps::zero(), MediaTimeOps::make(1, 1), {0, 1}, 4, level, QStringLiteral("r"));
    EXPECT_EQ(again, first);
    EXPECT_EQ(jobs.load(), 2);
    QFile::remove(*first);
}

TEST(MonitorMixCacheTest, FailedJobsRestartOnceThenGiveUp)
{
    MonitorMixCache cache;
    int jobs = 0;
    cache.setPerformMixForTesting([&](const QString&, const MediaTime&, const MediaTime&, const std::vector<int>&, int,
                                      const ChannelMixdown::Level&, const QString&, const QString&) {
        ++jobs;
        // Every job fails by returning no path.
        return std::optional<QString>();
    });
    EXPECT_FALSE(cache.mixdown(QStringLiteral("failing"), QStringLiteral("/src.wav"), MediaTimeOps::zero(), MediaTimeOps::make(1, 1),
                               {0}, 3, ChannelMixdown::Level::limitedSum(0.98f), QString()));
    // Two jobs mean the first failure is retried once; after that the cache gives up, returns
    // nothing and keeps no entry.
    EXPECT_EQ(jobs, 2);
    EXPECT_EQ(cache.entryCount(), 0);
}

TEST(MonitorMixCacheTest, PruneKeepsTheNewestAndRemovesStalePartFiles)
{
    // Works in the real mix folder, so it is emptied before the test and removed afterwards.
    const QString dir = MonitorMixCache::directory();
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    // Thirty mixes aged 1000 down to 971 seconds, so mix_29 is the newest.
    for (int i = 0; i < 30; ++i) {
        const QString path = dir + QStringLiteral("/mix_%1.wav").arg(i);
        touchFile(path);
        setAge(path, 1000 - i); // higher numbers are newer
    }
    // Two part files, one just under an hour old and one just over.
    touchFile(dir + QStringLiteral("/mix_a.wav.1.part"));
    setAge(dir + QStringLiteral("/mix_a.wav.1.part"), 59 * 60);
    touchFile(dir + QStringLiteral("/mix_b.wav.2.part"));
    setAge(dir + QStringLiteral("/mix_b.wav.2.part"), 61 * 60);
    MonitorMixCache cache;
    cache.prune();
    const QStringList left = QDir(dir).entryList(QDir::Files);
    // filter(".wav") also matches mix_a.wav.1.part, hence the minus one. The 24 newest mixes,
    // mix_6 through mix_29, remain, and mix_0 to mix_5 are removed.
    EXPECT_EQ(left.filter(QStringLiteral(".wav")).filter(QStringLiteral("mix_")).size() - 1, 24); // the 59-min part too
    EXPECT_FALSE(left.contains(QStringLiteral("mix_0.wav")));
    EXPECT_FALSE(left.contains(QStringLiteral("mix_5.wav")));
    EXPECT_TRUE(left.contains(QStringLiteral("mix_6.wav")));
    EXPECT_TRUE(left.contains(QStringLiteral("mix_a.wav.1.part")));
    EXPECT_FALSE(left.contains(QStringLiteral("mix_b.wav.2.part")));
    QDir(dir).removeRecursively();
}

TEST(MonitorMixCacheTest, MonitorMixOfARecordingWithTimecode)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    const QString a = speech(d, QStringLiteral("a"), QStringLiteral("Turn off the lights before you leave."));
    const QString ltc = tone(d, QStringLiteral("ltc"), QStringLiteral("square"), 1200, 4.0, 0.5);
    const QString four = merge(d, QStringLiteral("four"), {a, a, ltc, ltc});
    const QString stereo = merge(d, QStringLiteral("stereo"), {a, a});
    const QString three = merge(d, QStringLiteral("three"), {a, ltc, a});
    const MediaTime start = MediaTimeOps::zero();
    const MediaTime length = MediaTimeOps::make(4, 1);

    // With the variable set to exactly "0" no mix is made, while "00" is not read as off and lets
    // the four-channel mix through.
    qputenv("QXR_MONITOR_MIX", "0");
    EXPECT_FALSE(ChannelMixdown::monitorMix(four, start, length));
    qputenv("QXR_MONITOR_MIX", "00");
    const auto mix = ChannelMixdown::monitorMix(four, start, length);
    qunsetenv("QXR_MONITOR_MIX");
    ASSERT_TRUE(mix);
    EXPECT_TRUE(QFileInfo(*mix).fileName().startsWith(QStringLiteral("mix_")));
    int channels = 0;
    // The mix is mono and covers the full 4 s at 48000 frames per second.
    const auto samples = readAll(*mix, &channels);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(samples.size(), 4u * 48000);
    EXPECT_EQ(ChannelMixdown::monitorMix(four, start, length), mix); // the same file again

    // Two speech channels with no timecode channel get no monitor mix, the three-channel file with
    // a square-tone channel gets one, and a missing source gets none.
    EXPECT_FALSE(ChannelMixdown::monitorMix(stereo, start, length));
    EXPECT_TRUE(ChannelMixdown::monitorMix(three, start, length));
    EXPECT_FALSE(ChannelMixdown::monitorMix(dir.filePath("gone.wav"), start, length));
}
