// Drawing the timeline editor's lanes on a long day: a main lane of 2,000 keyword blocks (about
// three hours at 40 points per second) with titles, Discard ranges and captions, scrolled to the
// middle. Painting the visible part of the lane, a scrub frame (the skimmer moves and every lane
// and the marker lines redraw) and a drag-preview frame (the drag engine's preview of a move and
// the lane redrawn from it), and a mouse-drag frame through the interaction layer (the pointer
// moves, the hit test runs, the drag engine previews the move and the lane redraws) must each
// stay well under one frame at 60 Hz (16 ms).
#include "editor/EditorState.h"
#include "editor/TimelineScrollView.h"
#include "editor/drag/DragPreview.h"
#include "editor/drag/DragPreviewState.h"
#include "views/timeline/MiniTimelineCaptionTrack.h"
#include "views/timeline/MiniTimelineMainTrack.h"
#include "views/timeline/MiniTimelineRulerTrack.h"
#include "views/timeline/MiniTimelineZusatztitelTrack.h"
#include "views/timeline/TimelineGeometry.h"
#include "views/timeline/TimelineInteractionView.h"
#include "views/timeline/TimelineMarkerLines.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <ctime>
#include <string>
#include <memory>

namespace {

constexpr int kBlocks = 2000;
constexpr double kPps = 40;
constexpr int kViewport = 1600;
constexpr double kFrameBudgetMs = 16.0;

class FixedScroll : public TimelineScrollView {
public:
    bool hasDocumentView() const override { return true; }
    double documentWidth() const override { return width; }
    void setDocumentWidth(double w) override { width = w; }
    double frameWidth() const override { return kViewport; }
    double scrollOffset() const override { return offset; }
    void scrollToOffset(double o) override { offset = o; }
    double width = 0;
    double offset = 0;
};

struct LongDay {
    AppState state;
    EditorState editor;
    FixedScroll scroll;
    DragPreviewState preview;
    std::unique_ptr<MiniTimelineMainTrack> main;
    std::unique_ptr<MiniTimelineZusatztitelTrack> titles;
    std::unique_ptr<MiniTimelineCaptionTrack> captions;
    std::unique_ptr<MiniTimelineRulerTrack> ruler;
    std::unique_ptr<TimelineMarkerLines> markers;
    QImage frame {kViewport, int(TimelineGeometry::contentHeight), QImage::Format_ARGB32_Premultiplied};
    double duration = 0;

    LongDay()
    {
        const QStringList speakers {"MAYA", "JONAS", "ELIF", "TOMASZ", "RUTH"};
        QList<DialogueKeyword> lines;
        for (int i = 0; i < kBlocks; ++i) {
            DialogueKeyword k;
            k.number = i + 1;
            k.character = speakers[i % speakers.size()];
            k.dialogue = QStringLiteral("Line %1 of the day, long enough to wrap over two rows in a block.").arg(i + 1);
            k.sceneNumber = QStringLiteral("%1").arg(1 + i / 40);
            lines.append(k);
        }
        state.setKeywords(lines);
        editor.setAppState(&state);
        editor.setVideoFrameRate(TimecodeFrameRate::fps25());
        QList<EditorKeyword> blocks;
        QList<EditorState::ZusatztitelBlock> zt;
        QList<TimeRange> crew;
        QList<EditorCaption> caps;
        double t = 1.0;
        for (int i = 0; i < kBlocks; ++i) {
            const double length = 3.0 + (i % 7) * 0.6;
            blocks.append(EditorKeyword(lines[i], t, t + length, ConfidenceLevel::high));
            caps.append(EditorCaption {QUuid::createUuid(), lines[i].dialogue, t + 0.1, t + length - 0.2, std::nullopt});
            if (i % 20 == 10)
                zt.append(EditorState::ZusatztitelBlock(QStringLiteral("Title %1").arg(i), t, t + 2.0));
            t += length + ((i % 5 == 4) ? 1.4 : 0.0);
            if (i % 40 == 39) {
                crew.append(TimeRange {t, t + 2.0});
                t += 2.0;
            }
        }
        duration = t + 30;
        editor.isLoadingClip = true;
        editor.setClipDuration(duration);
        editor.setKeywords(blocks);
        editor.setZusatztitel(zt);
        editor.setCrewTalkRanges(crew);
        editor.setCaptions(caps);
        editor.isLoadingClip = false;
        editor.setViewportWidth(kViewport);
        editor.timelineScrollView = &scroll;
        scroll.width = duration * kPps;
        scroll.offset = blocks[kBlocks / 2].startSeconds * kPps;

        main = std::make_unique<MiniTimelineMainTrack>(editor, preview);
        titles = std::make_unique<MiniTimelineZusatztitelTrack>(editor, preview);
        captions = std::make_unique<MiniTimelineCaptionTrack>(editor);
        ruler = std::make_unique<MiniTimelineRulerTrack>(editor);
        markers = std::make_unique<TimelineMarkerLines>(editor);
        const int width = int(scroll.width);
        for (TimelineLane* lane : std::initializer_list<TimelineLane*> {main.get(), titles.get(), captions.get(), ruler.get()}) {
            lane->resize(width, int(lane->laneHeight()));
            lane->setPps(kPps);
        }
        markers->resize(width, int(TimelineGeometry::contentHeight));
        markers->setPps(kPps);
        // The first drawing loads the fonts; that is start-up, not a frame.
        paintAll();
    }

    ~LongDay() { editor.timelineScrollView = nullptr; }

    // Draws the visible part of one widget at a height in the frame.
    void draw(QPainter& painter, QWidget& widget, double y)
    {
        const int s = int(scroll.offset);
        widget.render(&painter, QPoint(0, int(y)), QRegion(s, 0, kViewport, widget.height()), QWidget::DrawChildren);
    }

    void paintMainLane()
    {
        frame.fill(Qt::black);
        QPainter painter(&frame);
        painter.translate(-scroll.offset, TimelineGeometry::mainTrackY);
        main->paintLane(painter, QRectF(scroll.offset, 0, kViewport, TimelineGeometry::mainTrackHeight));
    }

    void paintAll()
    {
        frame.fill(Qt::black);
        QPainter painter(&frame);
        draw(painter, *ruler, TimelineGeometry::rulerY);
        draw(painter, *titles, TimelineGeometry::zusatztitelY);
        draw(painter, *main, TimelineGeometry::mainTrackY);
        draw(painter, *captions, TimelineGeometry::captionTrackY);
        draw(painter, *markers, 0);
    }
};

LongDay& day()
{
    static LongDay instance;
    return instance;
}

// Processor time of this thread in milliseconds: the work of a frame, not the time the machine
// spent on other processes.
double threadMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// Marks the run failed when the mean processor time of an iteration is over the frame budget.
template <typename Body>
void timedFrames(benchmark::State& state, Body body)
{
    double total = 0;
    int64_t n = 0;
    for (auto _ : state) {
        const double start = threadMs();
        body();
        total += threadMs() - start;
        ++n;
    }
    const double mean = n > 0 ? total / double(n) : 0;
    state.counters["ms_per_frame"] = mean;
    if (mean > kFrameBudgetMs) {
        const std::string message = "a frame takes " + std::to_string(mean) + " ms, over the 16 ms of a frame";
        state.SkipWithError(message.c_str());
    }
}

void BM_PaintMainLane2000Blocks(benchmark::State& state)
{
    LongDay& d = day();
    timedFrames(state, [&] { d.paintMainLane(); });
}
BENCHMARK(BM_PaintMainLane2000Blocks)->Unit(benchmark::kMillisecond);

void BM_ScrubFrame(benchmark::State& state)
{
    LongDay& d = day();
    const double visibleStart = d.scroll.offset / kPps;
    int step = 0;
    timedFrames(state, [&] {
        d.editor.setSkimmerSeconds(visibleStart + (step++ % 400) * 0.1);
        d.paintAll();
    });
    d.editor.setSkimmerSeconds(std::nullopt);
}
BENCHMARK(BM_ScrubFrame)->Unit(benchmark::kMillisecond);

void BM_DragPreviewFrame(benchmark::State& state)
{
    LongDay& d = day();
    DragSession session;
    const EditorKeyword& grabbed = d.editor.keywords()[kBlocks / 2];
    session.kind = DragEngineKind::moveKeyword(grabbed.id);
    session.snapshot.keywords = d.editor.keywords();
    session.snapshot.crewTalk = d.editor.crewTalkRanges();
    session.snapshot.clipDuration = d.duration;
    session.snapshot.fps = 25;
    int step = 0;
    timedFrames(state, [&] {
        const double delta = ((step++ % 40) - 20) * 0.05;
        d.preview.apply(TimelineDragEngine::preview(session, delta, true));
        d.paintMainLane();
    });
    d.preview.clear();
}
BENCHMARK(BM_DragPreviewFrame)->Unit(benchmark::kMillisecond);

}

void BM_InteractionDragFrame(benchmark::State& state)
{
    LongDay& d = day();
    TimelineInteractionView view(d.editor, d.preview);
    view.pps = kPps;
    view.resize(int(d.scroll.width), int(TimelineGeometry::interactionHeight));
    const EditorKeyword& grabbed = d.editor.keywords()[kBlocks / 2];
    const double y = 100;
    const QPointF start(((grabbed.startSeconds + grabbed.endSeconds) / 2) * kPps, y);
    view.pressAt(start, {});
    int step = 0;
    timedFrames(state, [&] {
        const QPointF at(start.x() + ((step++ % 40) - 20) * 2.0 + 0.5, y);
        view.dragTo(at, {});
        benchmark::DoNotOptimize(view.timelineHit(at));
        d.paintMainLane();
    });
    view.releaseAt(start, {}, 1);
    d.preview.clear();
}
BENCHMARK(BM_InteractionDragFrame)->Unit(benchmark::kMillisecond);
