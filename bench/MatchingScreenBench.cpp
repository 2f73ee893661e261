// The matching page on a day of 40 clips and 1,200 script lines, each line matched to one
// caption of its clip, every clip with stored blocks. BM_MatchingPageShowsResults measures a run
// arriving on the shown page until the page is drawn (fails above 1 s); BM_ManualAssignment
// measures a caption assigned by hand on the shown page, with the result rebuilt, the block
// patched into its clip, the clip mirrored to an angle and the page redrawn (fails above 50 ms);
// BM_ManualRemoval the inverse edit.
#include "matchingrun/MatchEditTarget.h"
#include "matchingrun/MatchingScreenModel.h"
#include "model/AppState.h"
#include "views/matching/MatchingView.h"
#include "views/window/WindowMatching.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>

namespace {

// Forty clips of thirty lines give the 1,200 lines and results, and manualEdit wraps its line
// index at kClips * kLinesPerClip.
constexpr int kClips = 40;
constexpr int kLinesPerClip = 30;

// The run, rematch and prompt hooks do nothing, and the queries report no pending or last scope
// and no prompts. The view can therefore be shown without any matching run, and results reach it
// only through the AppState setters.
class IdleMatching : public WindowMatching {
public:
    using WindowMatching::WindowMatching;
    void requestMatching(AppState&, const Scope&) override { }
    void confirmPendingMatching(AppState&) override { }
    void resolveForkedMirrorChoice(bool, AppState&) override { }
    void rematchSingleKeyword(const QUuid&, AppState&) override { }
    std::optional<Scope> pendingScope() const override { return std::nullopt; }
    std::optional<Scope> lastRunScope() const override { return std::nullopt; }
    bool showRematchConfirmation() const override { return false; }
    void setShowRematchConfirmation(bool) override { }
    bool showForkedMirrorChoice() const override { return false; }
    QStringList forkedMirrorClipNames() const override { return {}; }
};

// Mirrors every edited clip onto one angle entry, as a clip group of two would.
class AngleMirror : public MatchEditTarget {
public:
    explicit AngleMirror(AppState& state) : m_state(state) { }
    // Copies the clip's entry in timelineEdits() to a key made of the clip name plus " Cam B" and
    // writes the whole map back. Each edit therefore costs one extra map copy and one
    // setTimelineEdits call. The only name returned is that angle.
    QStringList syncEditToCameraAngles(const QString& clipName) override
    {
        TimelineEditsMap edits = m_state.timelineEdits();
        const QString angle = clipName + QStringLiteral(" Cam B");
        edits.insert(angle, edits.value(clipName));
        m_state.setTimelineEdits(edits);
        return { angle };
    }
    // Fixed answers: the current clip is index 0, named "C1", and reloading does nothing, so no
    // editor reload is part of the timing.
    int currentClipIndex() const override { return 0; }
    QStringList clipNames() const override { return { QStringLiteral("C1") }; }
    void reloadCurrentClipFromCanonical() override { }

private:
    // Held by reference, so an AngleMirror must not outlive its AppState. In both benchmarks the
    // state is declared before the view and is destroyed after it.
    AppState& m_state;
};

// Lines, captions, one result per line and each clip's stored blocks.
void seed(AppState& state)
{
    // The takes list is set explicitly to empty, and one clip per loop pass is appended below.
    EventImportResult::Init event;
    event.eventName = QStringLiteral("Bench day");
    event.frameRate = 25;
    event.schemaVersion = EventImportResult::kCurrentSchemaVersion;
    event.takes = QList<EventTake>();
    QList<DialogueKeyword> lines;
    QList<Caption> captions;
    QList<MatchResult> results;
    TimelineEditsMap edits;
    for (int c = 0; c < kClips; ++c) {
        const QString clip = QStringLiteral("C%1").arg(c + 1);
        EventClipInfo::Init info;
        info.clipName = clip;
        info.sceneNumber = QString::number(c + 1);
        info.sourceStartTC = ExactTime(3600);
        info.duration = ExactTime(600);
        event.clips.append(EventClipInfo(info));
        ClipTimelineEdits entry;
        for (int l = 0; l < kLinesPerClip; ++l) {
            DialogueKeyword line;
            line.number = l + 1;
            line.character = l % 2 ? QStringLiteral("BEN") : QStringLiteral("ANNA");
            line.dialogue = QStringLiteral("Line %1 of scene %2, spoken once and matched.").arg(l + 1).arg(c + 1);
            line.sceneNumber = QString::number(c + 1);
            lines.append(line);
            Caption caption;
            caption.text = line.dialogue;
            // Line l's caption starts at 50 + 400·l. For example, line index 3 runs from 1250 to
            // 1350, its spare from 1450 to 1550, and line index 4 starts at 1650, so no two
            // captions of a clip overlap.
            caption.startTime = 50 + l * 400;
            caption.endTime = caption.startTime + 100;
            caption.clipName = clip;
            captions.append(caption);
            // A spare caption per line for the manual assignment.
            Caption spare = caption;
            // The copy carries the original's id, so the spare gets a new one. Captions are
            // appended in pairs, which puts line i's caption at 2·i and its spare at 2·i + 1;
            // manualEdit relies on this.
            spare.id = QUuid::createUuid();
            spare.startTime += 200;
            spare.endTime += 200;
            spare.text = QStringLiteral("spare");
            captions.append(spare);
            // The matched copy is shifted by c·100,000, so each clip's matches lie in their own
            // span. For example, c = 2 adds 200,000. The result holds this shifted copy, not the
            // caption stored in the captions list.
            Caption onTimeline = caption;
            onTimeline.startTime += static_cast<qint64>(c) * 100000;
            onTimeline.endTime += static_cast<qint64>(c) * 100000;
            CaptionMatch match;
            match.caption = onTimeline;
            match.similarity = 0.9;
            match.matchStatus = MatchStatus::exactMatch;
            results.append(MatchResult(QUuid::createUuid(), line.id, { match }, MatchStatus::exactMatch));
            // The block's times are the caption times divided by 25, the same number as the event
            // frameRate. For example, line index 0 gives 2.0 to 6.0.
            entry.keywords.append(EditorKeyword(line.id, caption.startTime / 25.0, caption.endTime / 25.0, ConfidenceLevel::high));
        }
        edits.insert(clip, entry);
    }
    state.setKeywords(lines);
    state.setEventDirectResult(EventImportResult(event));
    state.setIsEventDirectMode(true);
    state.setCaptions(captions);
    state.setTimelineEdits(edits);
    state.setMatchResults(results);
}

void BM_MatchingPageShowsResults(benchmark::State& bench)
{
    AppState state;
    seed(state);
    // The seeded results, put back in each iteration after the view has been built with none.
    const QList<MatchResult> results = state.matchResults();
    IdleMatching matching;
    double seconds = 0;
    for (auto _ : bench) {
        // The view is built and shown with empty results while timing is paused. Only the arrival
        // of the results and the redraw are measured.
        bench.PauseTiming();
        state.setMatchResults({});
        MatchingView view(state, std::make_unique<AngleMirror>(state), matching);
        view.resize(1200, 800);
        view.show();
        QApplication::processEvents();
        bench.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        state.setMatchResults(results);
        // The run id grows by one each iteration, so each arrival carries a run id the view has
        // not yet seen.
        state.setMatchRunId(state.matchRunId() + 1);
        QApplication::processEvents();
        // grab() paints the widget into a pixmap, so the measured time includes drawing and not
        // only event handling.
        const QPixmap drawn = view.grab();
        benchmark::DoNotOptimize(drawn);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    // Mean over the five iterations. For example, 3.5 s in total gives 700 ms, which is under the
    // 1,000 ms limit.
    const double meanMs = 1000.0 * seconds / double(bench.iterations());
    bench.counters["show_ms"] = meanMs;
    if (meanMs > 1000.0)
        bench.SkipWithError("1,200 results take more than 1 s to show");
}
BENCHMARK(BM_MatchingPageShowsResults)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// One edit on the shown page, repeated over the lines of several clips.
template <bool Assign>
void manualEdit(benchmark::State& bench)
{
    AppState state;
    seed(state);
    IdleMatching matching;
    MatchingView view(state, std::make_unique<AngleMirror>(state), matching);
    view.resize(1200, 800);
    view.show();
    // The run id is set after show and before processEvents, so the page displays the seeded
    // results before the first edit.
    state.setMatchRunId(1);
    QApplication::processEvents();
    MatchingScreenModel& model = view.model();
    const QList<Caption> captions = state.captions();
    double seconds = 0;
    int line = 0;
    for (auto _ : bench) {
        // A step of 37 modulo 1,200 visits 0, 37, 74 and so on, spreading the edits over many
        // clips (index 37 is in C2). Because 37 and 1,200 share no factor, the 40 iterations never
        // repeat a line.
        const int index = (line * 37) % (kClips * kLinesPerClip);
        ++line;
        const QUuid resultId = state.matchResults().at(index).id;
        model.selectResultId(resultId);
        // seed appends one result per line in caption-pair order, so index picks both the result
        // and, at 2·index + 1, the spare caption of the same line.
        const Caption spare = captions.at(2 * index + 1);
        // For removal, the spare is first assigned with timing paused, so the result has a second
        // match to remove.
        if (!Assign) {
            bench.PauseTiming();
            model.assignCaptionToResult(resultId, spare);
            bench.ResumeTiming();
        }
        const auto t0 = std::chrono::steady_clock::now();
        if (Assign) {
            model.assignCaptionToResult(resultId, spare);
        } else {
            const MatchResult& r = state.matchResults().at(index);
            model.removeIndividualMatch(resultId, r.matches.last().id);
        }
        QApplication::processEvents();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // After an assignment, the result's last match is removed with timing paused. Each
        // iteration therefore starts from the same number of matches per result.
        if (Assign) {
            bench.PauseTiming();
            const MatchResult& r = state.matchResults().at(index);
            model.removeIndividualMatch(resultId, r.matches.last().id);
            bench.ResumeTiming();
        }
    }
    const double meanMs = 1000.0 * seconds / double(bench.iterations());
    bench.counters["edit_ms"] = meanMs;
    if (meanMs > 50.0)
        bench.SkipWithError("a manual edit takes more than 50 ms");
}

void BM_ManualAssignment(benchmark::State& bench)
{
    // Assign = true times the assignment and undoes it untimed; BM_ManualRemoval passes false for
    // the reverse.
    manualEdit<true>(bench);
}
BENCHMARK(BM_ManualAssignment)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

void BM_ManualRemoval(benchmark::State& bench)
{
    manualEdit<false>(bench);
}
BENCHMARK(BM_ManualRemoval)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

} // namespace
