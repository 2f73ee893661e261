// Saving and loading a large session: 3,000 script lines, 200 clips with their captions,
// placements and match results.
#include "model/AppState.h"
#include "sessions/SessionManager.h"

#include <QLoggingCategory>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// 200 clips × 20 captions gives 4,000 captions and blocks. Results stop at 3,000, one per line.
constexpr int kLines = 3000;
constexpr int kClips = 200;
constexpr int kCaptionsPerClip = 20;

// Per-user files of this run go to a private folder.
QTemporaryDir& benchHome()
{
    // The home variable is set only when it is empty, so a value already present takes precedence.
    // Both benchmarks call this before building their SessionManager. The filter silences the info
    // and warning messages of the app's log category.
    static QTemporaryDir dir;
    if (qEnvironmentVariableIsEmpty("KESTRUNE_HOME"))
        qputenv("KESTRUNE_HOME", dir.path().toUtf8());
    QLoggingCategory::setFilterRules(QStringLiteral("kestrune.info=false\nkestrune.warning=false"));
    return dir;
}

void fill(AppState& state)
{
    QList<DialogueKeyword> lines;
    lines.reserve(kLines);
    for (int i = 0; i < kLines; ++i) {
        DialogueKeyword k;
        // A new scene every 50 lines gives 60 scenes. A suffix is added where i mod 13 is 5.
        k.sceneNumber = QString::number(1 + i / 50);
        k.character = QStringLiteral("CHARACTER %1").arg(i % 7);
        k.dialogue = QStringLiteral("This is the spoken line number %1 of the screenplay, long enough to matter.").arg(i);
        k.suffix = i % 13 == 5 ? QStringLiteral("A") : QString();
        lines.append(k);
    }
    state.setKeywords(lines);
    state.renumberAllKeywords();

    EventImportResult event;
    event.eventName = QStringLiteral("Bench Event");
    event.frameRate = 25;
    event.schemaVersion = EventImportResult::kCurrentSchemaVersion;
    EventDirectCaptions clipCaptions;
    TimelineEditsMap edits;
    QList<Caption> allCaptions;
    QList<MatchResult> results;
    for (int c = 0; c < kClips; ++c) {
        // For example, c = 47 gives "A2_C47 Take 2".
        const QString clipName = QStringLiteral("A%1_C%2 Take %3").arg(c / 20).arg(c).arg(c % 5);
        EventClipInfo::Init init;
        init.clipName = clipName;
        init.sceneNumber = QString::number(1 + c / 4);
        event.clips.append(EventClipInfo(init));
        QList<Caption> captions;
        ClipTimelineEdits clip;
        for (int n = 0; n < kCaptionsPerClip; ++n) {
            Caption caption;
            caption.text = QStringLiteral("caption %1 of clip %2 with some words").arg(n).arg(c);
            // Captions start 50 apart within a clip and last 45, so they never overlap. Each clip
            // begins 100,000 after the previous one.
            caption.startTime = qint64(c) * 100000 + n * 50;
            caption.endTime = caption.startTime + 45;
            caption.clipName = clipName;
            captions.append(caption);
            // (c·20 + n) runs from 0 to 3,999, so modulo 3,000 the first 1,000 lines receive two
            // blocks each.
            const DialogueKeyword& line = lines[(c * kCaptionsPerClip + n) % kLines];
            clip.keywords.append(EditorKeyword(line.id, n * 2.0, n * 2.0 + 1.9, ConfidenceLevel::high));
            // Only the captions of the first 150 clips get a result, one per line in order.
            if (results.size() < kLines) {
                CaptionMatch match;
                match.caption = caption;
                match.similarity = 0.9;
                results.append(MatchResult(QUuid::createUuid(), line.id, {match}, MatchStatus::noMatch));
            }
        }
        allCaptions.append(captions);
        clipCaptions.insert(clipName, captions);
        edits.insert(clipName, clip);
    }
    state.setIsEventDirectMode(true);
    state.setEventDirectResult(event);
    state.setEventDirectCaptions(clipCaptions);
    state.setCaptions(allCaptions);
    state.setMatchResults(results);
    state.setTimelineEdits(edits);
    // A 200,000-character script text adds bulk to the saved session.
    state.setScriptText(QString(200000, QLatin1Char('x')));
}

}

static void BM_SessionSave(benchmark::State& bench)
{
    benchHome();
    QTemporaryDir root;
    SessionManager store(root.path());
    AppState state;
    fill(state);
    // Every iteration writes a new session folder from scratch.
    for (auto _ : bench) {
        store.setCurrentSessionId(std::nullopt);
        store.save(state, QStringLiteral("Bench"));
    }
}
BENCHMARK(BM_SessionSave)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_SessionLoad(benchmark::State& bench)
{
    benchHome();
    QTemporaryDir root;
    SessionManager store(root.path());
    QUuid id;
    {
        // The source state exists only in this scope, so each load fills a separate, empty-started
        // AppState. The id comes from the store after the save.
        AppState source;
        fill(source);
        store.save(source, QStringLiteral("Bench"));
        id = *store.currentSessionId();
    }
    AppState state;
    for (auto _ : bench) {
        // The same target state is loaded again in each iteration.
        store.load(id, state);
        benchmark::DoNotOptimize(state.keywords().size());
    }
    // Checked once after the loop: the last load must have produced all 3,000 lines and 200 clip
    // entries.
    if (state.keywords().size() != kLines || state.timelineEdits().size() != kClips)
        bench.SkipWithError("session did not load completely");
}
BENCHMARK(BM_SessionLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
