// The timeline drag engine on a long day: a keyword lane of 2,000 blocks (about four hours of
// material at 25 fps) with titles, Discard ranges, captions and onsets. A preview runs on every
// mouse movement and must stay well under one frame at 60 Hz (16 ms); a commit runs on release.
#include "editor/drag/DragCommit.h"
#include "editor/drag/DragPreview.h"
#include "editor/drag/TimelineSnapping.h"

#include <benchmark/benchmark.h>

namespace {

// middle() is block 1000, and the selection covers blocks 1000 to 1019.
constexpr int kBlocks = 2000;
constexpr double kFps = 25.0;

// Built once and shared by every benchmark; session() copies its snapshot into each DragSession.
struct LongDay {
    DragEngineSnapshot snapshot;
    QList<double> captionEdges;
    QList<double> onsets;

    LongDay()
    {
        // Trace: block 0 spans 1.0–4.0, block 1 4.0–7.6, block 2 ends at 11.8, block 3 at 16.6 and
        // block 4 at 22.0. A 1.4 s gap then puts block 5 at 23.4.
        double t = 1.0;
        for (int i = 0; i < kBlocks; ++i) {
            const double length = 3.0 + (i % 7) * 0.6;  // 3.0 … 6.6 s
            EditorKeyword block(QUuid::createUuid(), t, t + length, ConfidenceLevel::high);
            snapshot.keywords.append(block);
            // Each block adds two caption edges and two onsets, 4,000 of each. The onsets fall 0.3
            // s before the block's start and at its midpoint.
            captionEdges << t + 0.12 << t + length - 0.2;
            onsets << t - 0.3 << t + length * 0.5;
            // Blocks 10, 30, 50 … each get a 2 s title starting with them, 100 titles in all.
            if (i % 20 == 10) {
                ZusatztitelBlockData title;
                title.label = QStringLiteral("Title %1").arg(i);
                title.startSeconds = t;
                title.endSeconds = t + 2.0;
                snapshot.zusatztitel.append(title);
            }
            t += length + ((i % 5 == 4) ? 1.4 : 0.0);  // flush runs with a gap every fifth block
            // After every fortieth block a 2 s Discard range is appended and the timeline advances
            // past it, giving 50 ranges.
            if (i % 40 == 39) {
                snapshot.crewTalk.append(TimeRange {t, t + 2.0});
                t += 2.0;
            }
        }
        // Leaves 30 s of clip after the last block or range.
        snapshot.clipDuration = t + 30.0;
        snapshot.fps = kFps;
    }

    const EditorKeyword& middle() const { return snapshot.keywords[kBlocks / 2]; }

    DragSession session(const DragEngineKind& kind, const QSet<QUuid>& group = {}) const
    {
        DragSession s;
        s.kind = kind;
        s.snapshot = snapshot;
        // 0.15 s, the same radius BM_BuildSnapTargets passes directly.
        s.snapRadiusSec = 6.0 / 40.0;  // 6 points at 40 points per second
        s.selectionGroupIds = group;
        // The dragged block never snaps to itself. Ripple kinds also exclude every keyword block
        // from the targets.
        QSet<QUuid> excluded {middle().id};
        if (kind.isRipple())
            for (const EditorKeyword& b : snapshot.keywords)
                excluded.insert(b.id);
        s.snapTargets = TimelineDragEngine::buildSnapTargets(100.0, captionEdges, snapshot, onsets, s.snapRadiusSec,
                                                             excluded, std::nullopt, {});
        return s;
    }
};

const LongDay& longDay()
{
    static const LongDay day;
    return day;
}

// Twenty neighbours of the middle block, selected together.
QSet<QUuid> selection()
{
    QSet<QUuid> ids;
    for (int i = kBlocks / 2; i < kBlocks / 2 + 20; ++i)
        ids.insert(longDay().snapshot.keywords[i].id);
    return ids;
}

void runPreview(benchmark::State& state, const DragSession& session)
{
    double delta = 0;
    for (auto _ : state) {
        // Delta climbs from 0 in steps of 0.37. Once it passes 8.0 (at 8.14, after 22 steps) it
        // wraps to -8.0 and climbs again, so offsets on both sides of the block are previewed.
        delta = delta > 8.0 ? -8.0 : delta + 0.37;  // sweeps both ways through neighbours
        benchmark::DoNotOptimize(TimelineDragEngine::preview(session, delta, true));
    }
}

void runCommit(benchmark::State& state, const DragSession& session)
{
    double delta = 0;
    for (auto _ : state) {
        delta = delta > 8.0 ? -8.0 : delta + 0.37;
        benchmark::DoNotOptimize(TimelineDragEngine::commit(session, delta, true));
    }
}

void BM_BuildSnapTargets(benchmark::State& state)
{
    const LongDay& day = longDay();
    for (auto _ : state)
        benchmark::DoNotOptimize(TimelineDragEngine::buildSnapTargets(100.0, day.captionEdges, day.snapshot, day.onsets,
                                                                      0.15, {day.middle().id}, std::nullopt, {}));
}
BENCHMARK(BM_BuildSnapTargets)->Unit(benchmark::kMillisecond);

void BM_PreviewMoveKeyword(benchmark::State& state)
{
    runPreview(state, longDay().session(DragEngineKind::moveKeyword(longDay().middle().id)));
}
BENCHMARK(BM_PreviewMoveKeyword)->Unit(benchmark::kMicrosecond);

void BM_PreviewMoveSelection(benchmark::State& state)
{
    runPreview(state, longDay().session(DragEngineKind::moveKeyword(longDay().middle().id), selection()));
}
BENCHMARK(BM_PreviewMoveSelection)->Unit(benchmark::kMicrosecond);

void BM_PreviewTrimKeywordEnd(benchmark::State& state)
{
    runPreview(state, longDay().session(DragEngineKind::trimKeywordEnd(longDay().middle().id)));
}
BENCHMARK(BM_PreviewTrimKeywordEnd)->Unit(benchmark::kMicrosecond);

void BM_PreviewMoveCrewTalk(benchmark::State& state)
{
    // The middle of the 50 Discard ranges, index 25.
    runPreview(state, longDay().session(DragEngineKind::moveCrewTalk(int(longDay().snapshot.crewTalk.size() / 2))));
}
BENCHMARK(BM_PreviewMoveCrewTalk)->Unit(benchmark::kMicrosecond);

void BM_PreviewRippleMove(benchmark::State& state)
{
    runPreview(state, longDay().session(DragEngineKind::rippleMoveKeyword(longDay().middle().id), selection()));
}
BENCHMARK(BM_PreviewRippleMove)->Unit(benchmark::kMicrosecond);

void BM_PreviewRippleTrimStart(benchmark::State& state)
{
    runPreview(state, longDay().session(DragEngineKind::rippleTrimKeywordStart(longDay().middle().id)));
}
BENCHMARK(BM_PreviewRippleTrimStart)->Unit(benchmark::kMicrosecond);

void BM_CommitMoveKeyword(benchmark::State& state)
{
    // This commit carries the selection group of twenty blocks, not just the single block.
    runCommit(state, longDay().session(DragEngineKind::moveKeyword(longDay().middle().id), selection()));
}
BENCHMARK(BM_CommitMoveKeyword)->Unit(benchmark::kMicrosecond);

void BM_CommitTrimKeywordEnd(benchmark::State& state)
{
    runCommit(state, longDay().session(DragEngineKind::trimKeywordEnd(longDay().middle().id)));
}
BENCHMARK(BM_CommitTrimKeywordEnd)->Unit(benchmark::kMicrosecond);

void BM_CommitRippleTrimEnd(benchmark::State& state)
{
    runCommit(state, longDay().session(DragEngineKind::rippleTrimKeywordEnd(longDay().middle().id)));
}
BENCHMARK(BM_CommitRippleTrimEnd)->Unit(benchmark::kMicrosecond);

}
