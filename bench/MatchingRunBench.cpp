// A whole-session matching run on a synthetic shooting day in event-direct mode: 40 clip groups
// (one clip each, one scene each), 600 script lines (15 per scene) and seeded per-clip
// transcripts (every line spoken once, with a dropped word). The run covers matching, storing,
// the match baseline and the placement of every block. The clip groups are matched side by
// side: BM_WholeSessionRun/<groups>/<jobs> runs with one job and with one job per core (0), and
// BM_WholeSessionRunAllCoresVersusOne interleaves both in one run and fails when, on a machine
// of at least 8 cores, all cores take more than a quarter of the one-core time. A day of 200
// groups must match in well under a second, and the re-match of one line on the 40-group day
// in under 50 ms (BM_SingleLineRematch fails above). The placement step alone is measured over
// growing numbers of blocks to show that it stays linear in them.
#include "matchingrun/MatchingEngine.h"
#include "matchingrun/TimelinePlacements.h"
#include "model/AppState.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <random>

namespace {

constexpr int kScenes = 40;
constexpr int kLinesPerScene = 15;
constexpr double kFps = 25.0;

QString word(std::mt19937& random)
{
    static const char* syllables[] = { "ber", "hau", "sta", "kin", "wol", "fen", "mor", "tri", "gla", "spa",
                                       "lin", "dor", "ter", "en", "ung", "lich", "chen", "heit", "mann", "weg" };
    QString text;
    for (int i = 0; i < 3; ++i)
        text += QString::fromLatin1(syllables[random() % 20]);
    return text;
}

EventClipInfo clipInfo(const QString& name, const QString& scene, qint64 seconds)
{
    EventClipInfo::Init init;
    init.clipName = name;
    init.sceneNumber = scene;
    init.sourceStartTC = ExactTime(3600);
    init.duration = ExactTime(seconds);
    return EventClipInfo(init);
}

// Lines, the event and each clip's transcript, from the clip's own start.
void seedDay(AppState& state, int scenes, int linesPerScene)
{
    std::mt19937 random(11);
    QList<DialogueKeyword> lines;
    EventImportResult::Init event;
    event.eventName = QStringLiteral("Synthetic day");
    event.frameRate = kFps;
    event.schemaVersion = EventImportResult::kCurrentSchemaVersion;
    event.takes = QList<EventTake>();
    EventDirectCaptions transcripts;
    for (int s = 0; s < scenes; ++s) {
        const QString scene = QString::number(s + 1);
        const QString clip = scene + QStringLiteral("-1-1 Cam A");
        QList<Caption> captions;
        qint64 frame = 50;
        for (int l = 0; l < linesPerScene; ++l) {
            DialogueKeyword line;
            line.number = l + 1;
            line.character = l % 2 ? QStringLiteral("BEN") : QStringLiteral("ANNA");
            line.sceneNumber = scene;
            QStringList words;
            for (int w = 0; w < 8; ++w)
                words << word(random);
            line.dialogue = words.join(QLatin1Char(' ')) + QLatin1Char('.');
            lines.append(line);
            words.removeAt(static_cast<int>(random() % 8));
            captions.append(Caption { .text = words.join(QLatin1Char(' ')), .startTime = frame, .endTime = frame + 75,
                                      .clipName = std::nullopt });
            frame += 100;
        }
        transcripts.insert(clip, captions);
        event.clips.append(clipInfo(clip, scene, frame / 25 + 10));
    }
    state.setKeywords(lines);
    state.setIsEventDirectMode(true);
    state.setEventDirectResult(EventImportResult(event));
    state.setEventDirectCaptions(transcripts);
}

// Runs until the engine reports the end of the run the start function began.
template <typename Start>
void runToEnd(MatchingEngine& engine, Start start)
{
    bool finished = false;
    QEventLoop loop;
    const auto connection = QObject::connect(&engine, &MatchingEngine::runFinished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    start();
    if (!finished)
        loop.exec();
    QObject::disconnect(connection);
}

void wholeSessionRun(MatchingEngine& engine, AppState& state)
{
    runToEnd(engine, [&] { engine.performMatching(state, MatchingEngine::MatchScope::wholeSession()); });
}

// The per-clip log lines are not what is measured (and would bury the bench's own output).
void quietLog()
{
    QLoggingCategory::setFilterRules(QStringLiteral("kestrune.info=false"));
}

void BM_WholeSessionRun(benchmark::State& bench)
{
    quietLog();
    const int groups = static_cast<int>(bench.range(0));
    const int jobs = static_cast<int>(bench.range(1));
    AppState state;
    seedDay(state, groups, kLinesPerScene);
    MatchingEngine engine;
    engine.setMatchingJobs(jobs);
    qsizetype blocks = 0;
    for (auto _ : bench) {
        wholeSessionRun(engine, state);
        blocks = 0;
        for (const ClipTimelineEdits& entry : state.timelineEdits())
            blocks += entry.keywords.size();
    }
    bench.counters["clips"] = groups;
    bench.counters["lines"] = groups * kLinesPerScene;
    bench.counters["blocks"] = static_cast<double>(blocks);
    bench.counters["jobs"] = jobs > 0 ? jobs : QThread::idealThreadCount();
}
// Wall time counts: the matching itself runs on worker threads. Jobs 0: one per core.
BENCHMARK(BM_WholeSessionRun)
    ->ArgNames({ "groups", "jobs" })
    ->Args({ kScenes, 1 })
    ->Args({ kScenes, 0 })
    ->Args({ 200, 0 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One core and all cores, interleaved in one run, with the ratio as a counter.
void BM_WholeSessionRunAllCoresVersusOne(benchmark::State& bench)
{
    quietLog();
    using Clock = std::chrono::steady_clock;
    AppState state;
    seedDay(state, kScenes, kLinesPerScene);
    MatchingEngine engine;
    double oneSeconds = 0;
    double allSeconds = 0;
    for (auto _ : bench) {
        engine.setMatchingJobs(1);
        const auto t0 = Clock::now();
        wholeSessionRun(engine, state);
        const auto t1 = Clock::now();
        engine.setMatchingJobs(0);
        wholeSessionRun(engine, state);
        const auto t2 = Clock::now();
        oneSeconds += std::chrono::duration<double>(t1 - t0).count();
        allSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double ratio = oneSeconds > 0 ? allSeconds / oneSeconds : 0;
    const int cores = QThread::idealThreadCount();
    bench.counters["cores"] = cores;
    bench.counters["one_core_ms"] = 1000.0 * oneSeconds / double(bench.iterations());
    bench.counters["all_cores_ms"] = 1000.0 * allSeconds / double(bench.iterations());
    bench.counters["ratio"] = ratio;
    if (cores >= 8 && ratio > 0.25) {
        const std::string why = "all cores take more than a quarter of the one-core time (ratio "
            + std::to_string(ratio) + ")";
        bench.SkipWithError(why.c_str());
    }
}
BENCHMARK(BM_WholeSessionRunAllCoresVersusOne)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The re-match of one line (scene 20, line 8) on the matched 40-group day, placements included.
void BM_SingleLineRematch(benchmark::State& bench)
{
    quietLog();
    AppState state;
    seedDay(state, kScenes, kLinesPerScene);
    MatchingEngine engine;
    wholeSessionRun(engine, state);
    const QUuid lineId = state.keywords().at(19 * kLinesPerScene + 7).id;
    double seconds = 0;
    for (auto _ : bench) {
        const auto t0 = std::chrono::steady_clock::now();
        runToEnd(engine, [&] { auto task = engine.rematchSingleKeyword(lineId, state); });
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const double meanMs = 1000.0 * seconds / double(bench.iterations());
    bench.counters["rematch_ms"] = meanMs;
    if (meanMs > 50.0)
        bench.SkipWithError("the re-match of one line takes more than 50 ms");
}
BENCHMARK(BM_SingleLineRematch)->Unit(benchmark::kMillisecond)->UseRealTime();

// Regeneration of every clip's blocks from stored results; N = blocks placed.
void BM_PlacementStep(benchmark::State& bench)
{
    const int scenes = static_cast<int>(bench.range(0));
    AppState state;
    seedDay(state, scenes, kLinesPerScene);
    // One result per line, matched to its own caption in its clip's slot.
    QList<MatchResult> results;
    const QList<DialogueKeyword> lines = state.keywords();
    const auto transcripts = state.eventDirectCaptions();
    for (int i = 0; i < lines.size(); ++i) {
        const int scene = i / kLinesPerScene;
        const QString clip = QString::number(scene + 1) + QStringLiteral("-1-1 Cam A");
        CaptionMatch match;
        match.caption = transcripts.value(clip).at(i % kLinesPerScene);
        match.caption.startTime += static_cast<qint64>(scene) * 100000;
        match.caption.endTime += static_cast<qint64>(scene) * 100000;
        match.caption.clipName = clip;
        match.similarity = 0.85;
        results.append(MatchResult(QUuid::createUuid(), lines[i].id, { match }, MatchStatus::closeMatch));
    }
    state.setMatchResults(results);
    const QList<ClipRegenInfo> infos = TimelinePlacements::clipRegenInfos(state);
    for (auto _ : bench) {
        state.setTimelineEdits({});
        TimelinePlacements::applyRegenerated(infos, state, false);
        benchmark::DoNotOptimize(state.timelineEdits().size());
    }
    bench.SetComplexityN(static_cast<int64_t>(lines.size()));
}
BENCHMARK(BM_PlacementStep)->RangeMultiplier(2)->Range(40, 640)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

}
