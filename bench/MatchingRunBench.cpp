// A whole-session matching run on a synthetic shooting day in event-direct mode: 40 clip groups
// (one clip each, one scene each), 600 script lines (15 per scene) and seeded per-clip
// transcripts (every line spoken once, with a dropped word). The run covers matching, storing,
// the match baseline and the placement of every block. The placement step alone is measured
// over growing numbers of blocks to show that it stays linear in them.
#include "matchingrun/MatchingEngine.h"
#include "matchingrun/TimelinePlacements.h"
#include "model/AppState.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QTimer>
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

void BM_WholeSessionRun(benchmark::State& bench)
{
    AppState state;
    seedDay(state, kScenes, kLinesPerScene);
    MatchingEngine engine;
    qsizetype blocks = 0;
    for (auto _ : bench) {
        bool finished = false;
        QEventLoop loop;
        QObject::connect(&engine, &MatchingEngine::runFinished, &loop, [&] {
            finished = true;
            loop.quit();
        });
        engine.performMatching(state, MatchingEngine::MatchScope::wholeSession());
        if (!finished)
            loop.exec();
        blocks = 0;
        for (const ClipTimelineEdits& entry : state.timelineEdits())
            blocks += entry.keywords.size();
    }
    bench.counters["clips"] = kScenes;
    bench.counters["lines"] = kScenes * kLinesPerScene;
    bench.counters["blocks"] = static_cast<double>(blocks);
}
// Wall time counts: the matching itself runs on a worker thread.
BENCHMARK(BM_WholeSessionRun)->Unit(benchmark::kMillisecond)->UseRealTime();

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
