// Per-clip caption matching on a synthetic shooting day: 40 clip groups (one scene each),
// 600 script lines (15 per scene) and 30 captions per clip (every line spoken as two captions
// with a dropped word). Reports the time per clip group, and shows on one clip that the cost
// grows with lines × captions of the scene (linear fit in N = lines × captions).
//
// The arguments named "prepared" compare scoring prepared texts (each text normalised once per
// matrix) with scoring every pair from its raw texts, in the same run.
#include "matching/SyncClipMatcher.h"

#include <benchmark/benchmark.h>

#include <QStringList>
#include <random>

namespace {

struct SyntheticDay {
    QList<DialogueKeyword> lines;
    QList<Caption> captions;
    QList<SyncClipData> clips;
};

QStringList vocabulary()
{
    static const QStringList words = [] {
        const char* starts[] = {"ber", "hau", "sta", "kin", "wol", "fen", "mor", "tri", "gla", "spa", "lin", "dor",
                                "wei", "rau", "pel", "son", "kra", "nel", "fri", "gan"};
        const char* ends[] = {"ter", "en", "ung", "lich", "chen", "heit", "ig", "mann", "haus", "weg",
                              "stadt", "feld", "bach", "tor", "zug", "wald", "berg", "see", "hof", "turm"};
        QStringList list;
        for (const char* s : starts) {
            for (const char* e : ends)
                list.append(QString::fromLatin1(s) + QString::fromLatin1(e));
        }
        return list;
    }();
    return words;
}

SyntheticDay buildDay(int scenes, int linesPerScene, int captionsPerLine, unsigned seed = 7)
{
    std::mt19937 random(seed);
    const QStringList words = vocabulary();
    std::uniform_int_distribution<int> pickWord(0, int(words.size()) - 1);
    std::uniform_int_distribution<int> pickLength(6, 12);

    SyntheticDay day;
    for (int scene = 1; scene <= scenes; ++scene) {
        const QString sceneKey = QString::number(scene);
        SyncClipData clip;
        clip.clipName = QStringLiteral("%1-1-1 Cam A").arg(scene);
        clip.sceneNumber = sceneKey;
        clip.clipOffset = qint64(scene) * 100000;
        clip.clipDuration = 90000;
        day.clips.append(clip);

        qint64 t = clip.clipOffset + 48;
        for (int n = 1; n <= linesPerScene; ++n) {
            QStringList lineWords;
            const int length = pickLength(random);
            for (int w = 0; w < length; ++w)
                lineWords.append(words[pickWord(random)]);
            DialogueKeyword k;
            k.number = n;
            k.character = n % 2 ? QStringLiteral("ANNA") : QStringLiteral("BEN");
            k.sceneNumber = sceneKey;
            k.dialogue = lineWords.join(QLatin1Char(' ')) + QLatin1Char('.');
            day.lines.append(k);

            // Spoken in pieces, one word dropped.
            QStringList spoken = lineWords;
            spoken.removeAt(int(random() % unsigned(spoken.size())));
            const int pieceLength = std::max(1, int((spoken.size() + captionsPerLine - 1) / captionsPerLine));
            for (int piece = 0; piece < captionsPerLine; ++piece) {
                const QStringList part = spoken.mid(piece * pieceLength, pieceLength);
                Caption c;
                c.text = part.isEmpty() ? QStringLiteral("hm") : part.join(QLatin1Char(' '));
                c.startTime = t;
                c.endTime = t + 40;
                c.clipName = clip.clipName;
                day.captions.append(c);
                t += 52;
            }
            t += 30;
        }
    }
    return day;
}

// The whole day: 40 clip groups, 600 lines, 30 captions per clip.
void BM_MatchSyntheticDay(benchmark::State& state)
{
    const bool slidingWindow = state.range(0) != 0;
    const SyntheticDay day = buildDay(40, 15, 2);
    SyncClipMatcher matcher(slidingWindow);
    matcher.preparedScoring = state.range(1) != 0;
    qsizetype placed = 0;
    for (auto _ : state) {
        const auto outcome = matcher.matchAllClips(day.lines, day.captions, day.clips, 0.4, false, QStringLiteral("de"));
        placed = 0;
        for (const auto& clip : outcome.results)
            placed += clip.assignments.size();
        benchmark::DoNotOptimize(placed);
    }
    state.counters["clip_groups"] = double(day.clips.size());
    state.counters["placed_lines"] = double(placed);
    // Seconds per clip group (the inverse of a rate over 40 groups per iteration).
    state.counters["time_per_clip_group"] = benchmark::Counter(
        double(day.clips.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MatchSyntheticDay)
    ->ArgsProduct({ { 1, 0 }, { 1, 0 } })
    ->ArgNames({ "slidingWindow", "prepared" })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// One clip of L lines and L × C captions, prepared against per-pair scoring.
void BM_MatchOneClip(benchmark::State& state)
{
    const SyntheticDay day = buildDay(1, int(state.range(0)), int(state.range(1)));
    SyncClipMatcher matcher(true);
    matcher.preparedScoring = state.range(2) != 0;
    for (auto _ : state) {
        const auto outcome = matcher.matchAllClips(day.lines, day.captions, day.clips, 0.4, false, QStringLiteral("de"));
        benchmark::DoNotOptimize(outcome.results.size());
    }
    state.counters["captions"] = double(day.captions.size());
}
BENCHMARK(BM_MatchOneClip)
    ->ArgsProduct({ { 60 }, { 1, 2 }, { 1, 0 } })
    ->ArgNames({ "lines", "captionsPerLine", "prepared" })
    ->Unit(benchmark::kMillisecond);

// One clip group with L lines and 2·L captions: N = L × 2L cells of its score matrix.
void BM_MatchOneClipScaling(benchmark::State& state)
{
    const int linesPerScene = int(state.range(0));
    const SyntheticDay day = buildDay(1, linesPerScene, 2);
    const SyncClipMatcher matcher(true);
    for (auto _ : state) {
        const auto outcome = matcher.matchAllClips(day.lines, day.captions, day.clips, 0.4, false, QStringLiteral("de"));
        benchmark::DoNotOptimize(outcome.results.size());
    }
    state.SetComplexityN(int64_t(linesPerScene) * int64_t(day.captions.size()));
}
BENCHMARK(BM_MatchOneClipScaling)
    ->Arg(8)
    ->Arg(15)
    ->Arg(30)
    ->Arg(60)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}
