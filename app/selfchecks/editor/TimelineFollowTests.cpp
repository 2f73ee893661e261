/*
 * Checks how the timeline follows the playhead by building real editor models and scroll views in
 * memory, ticking or seeking the playhead, and reading back the scroll offset against values
 * computed from the rig's own geometry. Each test builds its rigs with makeRig, which stores the
 * owning objects in a run-long list so that the raw pointers in each Rig stay valid. Every check
 * goes through one report that runAll installs before the tests and clears afterwards. runAll then
 * tears down all scroll views before their editors, while the private settings home is still in
 * place.
 */
#include "selfchecks/editor/TimelineFollowTests.h"

#include "editor/EditorState.h"
#include "editor/editing/PlayheadNavigation.h"
#include "selfchecks/HarnessReport.h"
#include "selfchecks/HarnessText.h"
#include "selfchecks/PrivateHome.h"
#include "views/timeline/TimelineScrollArea.h"

#include <QCoreApplication>
#include <QLocale>
#include <QResizeEvent>
#include <QScrollBar>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace TimelineFollowTests {

namespace {

// Set only while runAll is running; check and header dereference it, so they must not be called
// outside a run.
HarnessReport* report = nullptr;

QString number(double value) { return HarnessText::number(value); }

// Wraps each item in double quotes and brackets the lot, so an empty list prints as [] and an
// empty item stays visible as "".
QString listText(const QStringList& items)
{
    QStringList quoted;
    for (const QString& item : items)
        quoted << QLatin1Char('"') + item + QLatin1Char('"');
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Returns the condition so a caller can skip dependent checks when a fixture check fails, as test
// 09e does.
bool check(bool condition, const QString& message) { return report->check(condition, message); }

// The tolerance is absolute and inclusive, and the message shows both the expected and the actual
// values.
bool checkClose(double actual, double expected, const QString& label, double tolerance)
{
    return check(std::fabs(actual - expected) <= tolerance,
                 QStringLiteral("%1 [expected %2, got %3]").arg(label, number(expected), number(actual)));
}

void header(const QString& title) { report->section(title); }

// Everything a rig makes lives until the run ends: the editor holds its application state and
// scroll view weakly.
struct Retained {
    std::unique_ptr<AppState> app;
    std::unique_ptr<EditorState> editor;
    // Declared last so it is destroyed first, ahead of the editor and application state it reads.
    std::unique_ptr<TimelineScrollArea> scrollView;
};
// Function-local static that keeps every rig alive until runAll clears it. Each Retained holds
// unique_ptrs, so growing the vector moves only the pointers and the objects a Rig points at stay
// in place.
std::vector<Retained>& retained()
{
    static std::vector<Retained> all;
    return all;
}

// A hidden widget keeps its resize pending until it is shown; the rig is never shown, so it
// delivers the resize itself, which lays the scroll area's viewport and scroller out.
void layOut(QWidget& widget)
{
    // An invalid old size marks this as a first resize.
    QResizeEvent event(widget.size(), QSize());
    QCoreApplication::sendEvent(&widget, &event);
    // Clearing the flag stops the pending resize from being delivered a second time.
    widget.setAttribute(Qt::WA_PendingResizeEvent, false);
}

// A non-owning view of one retained rig, plus the widths it was built with. It is cheap to copy by
// value.
struct Rig {
    EditorState* editor = nullptr;
    TimelineScrollArea* scrollView = nullptr;
    double viewportWidth = 0;
    double contentWidth = 0;

    double offset() const { return scrollView->scrollOffset(); }
    // Zero when the content fits inside the viewport, so such a rig never scrolls.
    double maxScroll() const { return std::max(0.0, contentWidth - viewportWidth); }
    double pps() const { return editor->fitPixelsPerSecond() * editor->zoomScale(); }
    // The playhead time whose x equals half the viewport, which is the earliest time that centring
    // needs no negative offset. With 800 px and 160 px/s this is 400 / 160 = 2.5 s.
    double centerStartSeconds() const { return 0.5 * viewportWidth / pps(); }
    // The latest time at which centring stays within maxScroll. With 800 px of viewport, 3200 px
    // of content and 160 px/s this is (400 + 2400) / 160 = 17.5 s.
    double centerEndSeconds() const { return (0.5 * viewportWidth + maxScroll()) / pps(); }
};

// The defaults give 480 frames at 24 fps, a 20 s clip, in an 800 px viewport at four times the fit
// zoom.
Rig makeRig(int64_t durationFrames = 480, double viewportWidth = 800, double zoom = 4)
{
    Retained r;
    r.app = std::make_unique<AppState>();
    r.editor = std::make_unique<EditorState>();
    EditorState& editor = *r.editor;
    // The application state is attached before the clip is loaded.
    editor.setAppState(r.app.get());
    editor.setSaveAction([] {});
    editor.setVideoFrameRate(TimecodeFrameRate::fps24());
    SyncClipData clip;
    clip.clipName = QStringLiteral("A001C001_FOLLOW");
    clip.clipDuration = durationFrames;
    clip.clipStartTime = ExactTime::zero();
    clip.clipDurationTime = ExactTime(durationFrames, 24);
    clip.clipOffsetTime = ExactTime::zero();
    editor.setClips({clip});
    editor.setClipNames({clip.clipName});
    editor.loadClip(0);
    // The viewport width is set before the fit scale is computed from it, and the zoom is applied
    // on top of that fit.
    editor.setViewportWidth(viewportWidth);
    editor.updateFitScale(viewportWidth);
    editor.setZoomScale(zoom);
    // Mirrors the document width the timeline would lay out, and is never narrower than the
    // viewport. For example, a fit of 40 px/s gives 20 s × 40 × 4 = 3200 px.
    const double contentWidth = std::max(viewportWidth, editor.clipDuration() * editor.fitPixelsPerSecond() * zoom);

    // The document is sized to the content and the scroll area to the viewport, so the scroller's
    // range comes out as contentWidth − viewportWidth.
    auto* document = new QWidget;
    document->resize(int(std::lround(contentWidth)), 200);
    r.scrollView = std::make_unique<TimelineScrollArea>(editor, document);
    r.scrollView->resize(int(std::lround(viewportWidth)), 200);
    layOut(*r.scrollView);
    layOut(*document);

    // The raw pointers are taken before r is moved into the list; moving the unique_ptrs leaves
    // the objects where they are.
    Rig rig {r.editor.get(), r.scrollView.get(), viewportWidth, contentWidth};
    retained().push_back(std::move(r));
    return rig;
}

// One display frame of playback.
void tick(const Rig& rig, double seconds)
{
    // Sets the playhead directly, with no seek, and then asks for a follow, as a playback timer
    // would.
    rig.editor->playhead()->setSeconds(seconds);
    rig.editor->keepPlayheadVisible();
}

double expectedCenteredOffset(const Rig& rig, double seconds)
{
    // The centred offset clamped to [0, maxScroll]. At 160 px/s with an 800 px viewport and
    // maxScroll 2400: 10 s gives 1600 − 400 = 1200; 1 s gives −240, clamped to 0; 19 s gives 2640,
    // clamped to 2400.
    return std::max(0.0, std::min(seconds * rig.pps() - 0.5 * rig.viewportWidth, rig.maxScroll()));
}

void testCentersOnPlayhead()
{
    header(QStringLiteral("[01] Playhead stays centered while away from both edges"));
    const Rig rig = makeRig();
    // The unclamped formula below is only meaningful if the fixture scrolls at all.
    check(rig.maxScroll() > 0, QStringLiteral("01a fixture actually scrolls (maxScroll %1 > 0)").arg(number(rig.maxScroll())));
    double worst = 0;
    double worstAt = 0;
    // There are 57 samples, from 3 s to 17 s in quarter-second steps. All of them must lie inside
    // the centring range, because the expected value here is not clamped.
    for (int i = 0; i <= 56; ++i) {
        const double t = 3 + 0.25 * i;
        tick(rig, t);
        const double error = std::fabs(rig.offset() - (t * rig.pps() - 0.5 * rig.viewportWidth));
        if (error > worst) {
            worst = error;
            worstAt = t;
        }
    }
    check(worst <= 1, QStringLiteral("01b playhead centered across 3–17s [worst %1px at %2s]").arg(number(worst), number(worstAt)));
}

void testNoOscillationForward()
{
    header(QStringLiteral("[02] 240 frames of forward playback — monotone, no reversals"));
    const Rig rig = makeRig();
    QList<double> offsets;
    // Ten seconds of frames from 0, which covers the parked stretch at the start and the hand-off
    // into centring.
    for (int i = 0; i < 240; ++i) {
        tick(rig, i / 24.0);
        offsets << rig.offset();
    }
    int backward = 0;
    double maxError = 0;
    int bad = 0;
    for (int i = 0; i < 240; ++i) {
        maxError = std::max(maxError, std::fabs(offsets[i] - expectedCenteredOffset(rig, i / 24.0)));
        if (i == 0)
            continue;
        // A step back by more than a thousandth of a pixel counts as a reversal.
        if (offsets[i] < offsets[i - 1] - 0.001)
            ++backward;
    }
    for (int i = 0; i < 239; ++i) {
        // Only frame pairs that lie wholly inside the centring range are checked. Each such pair
        // must advance by one frame's worth of pixels, for example 160 / 24 ≈ 6.67 px.
        if (i / 24.0 > rig.centerStartSeconds() && (i + 1) / 24.0 < rig.centerEndSeconds()
            && std::fabs((offsets[i + 1] - offsets[i]) - rig.pps() / 24.0) > 1)
            ++bad;
    }
    check(backward == 0, QStringLiteral("02a zero backward steps during forward playback [%1]").arg(backward));
    check(maxError <= 1, QStringLiteral("02b offset is a pure function of playhead time [max error %1px]").arg(number(maxError)));
    check(bad == 0, QStringLiteral("02c every unclamped frame advances by exactly one frame of scroll [%1 bad]").arg(bad));
}

void testNoOscillationReverse()
{
    header(QStringLiteral("[03] Reverse playback (J) — monotone the other way"));
    const Rig rig = makeRig();
    // Parks mid-clip first, so the 120 reverse frames (down to about 5.04 s) all fall in the
    // centring range and the offset should only fall.
    tick(rig, 10);
    QList<double> offsets;
    for (int i = 0; i < 120; ++i) {
        tick(rig, 10 - i / 24.0);
        offsets << rig.offset();
    }
    int forward = 0;
    for (int i = 1; i < offsets.size(); ++i)
        if (offsets[i] > offsets[i - 1] + 0.001)
            ++forward;
    check(forward == 0, QStringLiteral("03a zero forward steps during reverse playback [%1]").arg(forward));
}

void testRepeatedCallIsAFixedPoint()
{
    header(QStringLiteral("[04] Follow is a fixed point — a bounds change cannot feed another scroll"));
    const Rig rig = makeRig();
    int boundsChanges = 0;
    // The scroller's change of value is this view's bounds change; the view itself already ticks
    // the editor's scrollTick on it.
    const QMetaObject::Connection observer = QObject::connect(
        rig.scrollView->horizontalScrollBar(), &QScrollBar::valueChanged, [&boundsChanges] { ++boundsChanges; });
    tick(rig, 8);
    const double o1 = rig.offset();
    const int k1 = rig.editor->scrollTick();
    // The count is reset after the initial tick, so only the repeated follows are counted.
    boundsChanges = 0;
    for (int i = 0; i < 10; ++i)
        rig.editor->keepPlayheadVisible();
    const double o2 = rig.offset();
    check(o2 == o1, QStringLiteral("04a repeated follow on an unchanged playhead moves nothing"));
    check(boundsChanges == 0, QStringLiteral("04b repeated follow emits zero bounds changes [%1]").arg(boundsChanges));
    check(rig.editor->scrollTick() == k1,
          QStringLiteral("04c scrollTick does not churn while parked [%1 vs %2]").arg(rig.editor->scrollTick()).arg(k1));
    boundsChanges = 0;
    // A single frame must land in one scroller change, not in several intermediate ones.
    tick(rig, 8 + 1.0 / 24);
    check(boundsChanges == 1, QStringLiteral("04d one playhead frame produces exactly one scroll [%1]").arg(boundsChanges));
    QObject::disconnect(observer);
}

void testClampsAtClipStart()
{
    header(QStringLiteral("[05] Clip start — ramps to 0 and parks, never negative"));
    const Rig rig = makeRig();
    // Starts from a non-zero offset so that the ramp down to 0 can be observed.
    tick(rig, 10);
    const double cs = rig.centerStartSeconds();
    double smallest = std::numeric_limits<double>::max();
    for (int i = 0; i * 0.02 <= cs; ++i) {
        tick(rig, i * 0.02);
        smallest = std::min(smallest, rig.offset());
    }
    check(smallest >= 0, QStringLiteral("05a offset never goes negative approaching the start [min %1]").arg(number(smallest)));
    double largest = 0;
    // Stops 0.01 s short of the centre point so that rounding at the boundary is not counted as
    // leaving the park.
    for (int i = 0; i * 0.02 < cs - 0.01; ++i) {
        tick(rig, i * 0.02);
        largest = std::max(largest, rig.offset());
    }
    check(largest <= 0.001, QStringLiteral("05b parked at exactly 0 left of the center point [max %1]").arg(number(largest)));
    tick(rig, cs);
    const double a0 = rig.offset();
    tick(rig, cs + 1.0 / 24);
    const double a1 = rig.offset();
    // At the centre point the offset is about 0, and one frame later it must have grown by one
    // frame's worth of pixels.
    checkClose(a1 - a0, rig.pps() / 24, QStringLiteral("05c hand-off from parked to following is continuous"), 1);
}

void testClampsAtClipEnd()
{
    header(QStringLiteral("[06] Clip end — ramps to maxScroll and parks, never past it"));
    const Rig rig = makeRig();
    const double ce = rig.centerEndSeconds();
    const double d = rig.editor->clipDuration();
    double largest = 0;
    // Sweeps from half a second before the centring end to the clip end, in 0.02 s steps.
    for (int i = 0; ce - 0.5 + i * 0.02 <= d; ++i) {
        tick(rig, ce - 0.5 + i * 0.02);
        largest = std::max(largest, rig.offset());
    }
    check(largest <= rig.maxScroll() + 0.001, QStringLiteral("06a offset never goes past maxScroll [max %1, limit %2]")
                                                   .arg(number(largest), number(rig.maxScroll())));
    double drift = 0;
    for (int j = 0; j < 24; ++j) {
        // The final quarter second of the clip, approached backwards. With the example geometry
        // (end at 17.5 s) all of it lies past the centring end, so the offset must sit exactly at
        // maxScroll.
        tick(rig, d - 0.25 * j / 24);
        drift = std::max(drift, std::fabs(rig.offset() - rig.maxScroll()));
    }
    check(drift <= 0.001, QStringLiteral("06b stays parked at maxScroll, no per-frame twitch [drift %1]").arg(number(drift)));
}

void testManualScrollIsNotOverwritten()
{
    header(QStringLiteral("[07] Manual scroll during playback survives the next frames"));
    const Rig rig = makeRig();
    rig.editor->setIsPlaying(true);
    tick(rig, 5);
    // A suspend deadline at the largest double stands in for a manual scroll that is still under
    // way.
    rig.editor->userScrollSuspendUntil = std::numeric_limits<double>::max();
    rig.editor->scrollTo(120);
    checkClose(rig.offset(), 120, QStringLiteral("07a manual scroll landed"), 1);
    for (int i = 0; i < 24; ++i)
        tick(rig, 5 + i / 24.0);
    checkClose(rig.offset(), 120, QStringLiteral("07b 24 follow frames did not overwrite the manual scroll"), 1);
    // A deadline of the current uptime ends the suspension immediately.
    rig.editor->userScrollSuspendUntil = rig.editor->uptime();
    tick(rig, 6);
    checkClose(rig.offset(), expectedCenteredOffset(rig, 6), QStringLiteral("07c follow resumes once the live scroll ends"), 1);
    rig.editor->setIsPlaying(false);
}

void testToggleOffFallsBackToJump()
{
    header(QStringLiteral("[08] Continuous scroll off — old page/jump behavior, not a no-op"));
    const Rig rig = makeRig();
    rig.editor->setIsContinuousScrollEnabled(false);
    rig.editor->scrollTo(0);
    tick(rig, 1);
    checkClose(rig.offset(), 0, QStringLiteral("08a no scroll while the playhead is comfortably inside"), 0.001);
    // Puts the playhead 10 px left of the right edge while the offset is 0. At 160 px/s that is t
    // = 4.9375 s and x = 790.
    const double t = (rig.viewportWidth - 10) / rig.pps();
    tick(rig, t);
    // The jump leaves the playhead 20% of the viewport from the left: 790 − 160 = 630 in the
    // example.
    checkClose(rig.offset(), t * rig.pps() - 0.2 * rig.viewportWidth,
               QStringLiteral("08b jumps to 20% from the left once the margin is crossed"), 1);
    const double v = rig.offset();
    // One tenth of a second later the playhead has moved 16 px in the example, still inside the
    // viewport, so there is no scroll.
    tick(rig, t + 0.1);
    checkClose(rig.offset(), v, QStringLiteral("08c stands still after the jump"), 0.001);
}

void testDiscreteJumpFollows()
{
    header(QStringLiteral("[09] A discrete jump (↑/↓, ⌥←/⌥→, ⌘G, a click) brings the playhead back into view"));
    const Rig a = makeRig();
    // The playhead's x in content pixels, for comparison with the visible span [offset, offset +
    // viewportWidth].
    const auto x = [](const Rig& rig) { return rig.editor->playheadSeconds() * rig.pps(); };
    a.editor->scrollTo(0);
    a.editor->seek(1);
    checkClose(a.offset(), 0, QStringLiteral("09a a jump inside the viewport does not scroll"), 0.001);
    // 15 s is 2400 px in the example, well beyond the 800 px viewport, and the expected centred
    // offset is 2000.
    a.editor->seek(15);
    check(a.offset() < x(a) && x(a) < a.offset() + a.viewportWidth,
          QStringLiteral("09b the playhead is inside the viewport after a jump past the right edge (playheadX %1, viewport "
                         "%2…%3)")
              .arg(number(x(a)), number(a.offset()), number(a.offset() + a.viewportWidth)));
    checkClose(a.offset(), expectedCenteredOffset(a, 15),
               QStringLiteral("09c …landing where continuous follow would have put it"), 1);
    a.editor->seek(0.5);
    check(a.offset() <= x(a) && x(a) < a.offset() + a.viewportWidth,
          QStringLiteral("09d a jump back past the left edge is followed too (playheadX %1, offset %2)")
              .arg(number(x(a)), number(a.offset())));

    header(QStringLiteral("[09e] …through the real ↑/↓ and ⌥←/⌥→ handlers, not just seek(to:)"));
    const Rig b = makeRig();
    // Keywords go through the rig's application state, so the remaining subtests run only if that
    // state is still attached.
    if (check(b.editor->appState() != nullptr, QStringLiteral("09e fixture: the rig's AppState is still retained"))) {
        QList<DialogueKeyword> lines;
        for (int n = 1; n <= 2; ++n) {
            DialogueKeyword line;
            line.number = n;
            line.character = QStringLiteral("NOAH");
            line.dialogue = QStringLiteral("Line %1").arg(n);
            line.isSelected = true;
            lines << line;
        }
        b.editor->appState()->setKeywords(lines);
        // Two keyword blocks, at 1–3 s and 16–18 s, so some of the jumps land outside the initial
        // viewport.
        b.editor->setKeywords({EditorKeyword(lines[0].id, 1, 3, ConfidenceLevel::high),
                               EditorKeyword(lines[1].id, 16, 18, ConfidenceLevel::high)});
        b.editor->scrollTo(0);
        b.editor->playhead()->setSeconds(0);
        // Records the playhead time whenever its x falls outside the visible span.
        const auto offscreen = [&](QStringList& list) {
            if (x(b) < b.offset() || x(b) > b.offset() + b.viewportWidth)
                list << QString::asprintf("%.2fs", b.editor->playheadSeconds());
        };
        QStringList edges;
        for (int i = 0; i < 4; ++i) {
            PlayheadNavigation::jumpToNextKeywordEdge(*b.editor);
            offscreen(edges);
        }
        check(edges.isEmpty(), QStringLiteral("09e every ⌥→ keyword-edge jump leaves the playhead visible (off-screen at: %1)")
                                   .arg(listText(edges)));
        QStringList points;
        for (int i = 0; i < 4; ++i) {
            PlayheadNavigation::jumpToPrevEditPoint(*b.editor);
            offscreen(points);
        }
        check(points.isEmpty(), QStringLiteral("09f every ↑ edit-point jump leaves the playhead visible (off-screen at: %1)")
                                    .arg(listText(points)));

        header(QStringLiteral("[09g] …and a finished manual scroll does not veto a keypress"));
        const Rig c = makeRig();
        c.editor->scrollTo(0);
        // The manual-scroll suspension is held open indefinitely, yet a seek must still bring the
        // playhead into view.
        c.editor->userScrollSuspendUntil = std::numeric_limits<double>::max();
        c.editor->seek(15);
        check(c.offset() < x(c) && x(c) < c.offset() + c.viewportWidth,
              QStringLiteral("09g a jump follows even inside the manual-scroll suspend window (offset %1)").arg(number(c.offset())));
        const Rig d = makeRig();
        d.editor->scrollTo(0);
        // The video-only seek must leave the scroll at 0 even though 15 s is off-screen.
        d.editor->seekVideoOnly(15);
        checkClose(d.offset(), 0, QStringLiteral("09h seekVideoOnly still preserves the scroll position"), 0.001);

        header(QStringLiteral("[09i] …but a CLICK never scrolls, however close to the edge it lands"));
        const Rig e = makeRig();
        QStringList scrolled;
        // Tries every whole-pixel position across the viewport, including both edges. It resets
        // the scroll to 800 before each try, skips a position if that scroll did not land, and
        // seeks to the time under that pixel.
        for (int click = 0; click <= int(e.viewportWidth); ++click) {
            e.editor->scrollTo(800);
            if (std::fabs(e.offset() - 800) > 0.001)
                continue;
            e.editor->seek((click + 800) / e.pps());
            if (std::fabs(e.offset() - 800) > 0.001)
                scrolled << QStringLiteral("x=%1 → offset %2").arg(click).arg(number(e.offset()));
        }
        // Lists at most the first four offending positions.
        check(scrolled.isEmpty(), QStringLiteral("09i no click position inside the viewport scrolls it (%1)")
                                      .arg(listText(scrolled.mid(0, 4))));
    }
}

void testReverseStopsAtClipStart()
{
    header(QStringLiteral("[10] Reverse playback stops at the clip start; forward playback does not"));
    using Kind = EditorState::PlayheadAdvanceKind;
    // Each row gives a start time, a player rate, the expected kind, and the expected seconds,
    // which are compared only when the kind is position.
    const struct {
        double time;
        float rate;
        Kind kind;
        double position;
        const char* message;
    } rows[] = {
        {0, -1, Kind::startReached, 0, "10a reverse reaching exactly 0 stops"},
        {-0.5, -2, Kind::startReached, 0, "10b reverse that has already overshot below 0 stops"},
        {-3, -4, Kind::startReached, 0, "10c …at -4× too, where a tick can overshoot by four frames at once"},
        {0, 1, Kind::position, 0, "10d forward play from position 0 is NOT a stop"},
        {0, 4, Kind::position, 0, "10e …nor at 4× forward"},
        {0, 0, Kind::position, 0, "10f rate 0 (no player) is not reverse"},
        {20, 1, Kind::endReached, 0, "10g forward still stops at the clip end"},
        {21, 1, Kind::endReached, 0, "10h …and past it"},
        {20, -1, Kind::position, 20, "10i reverse starting exactly at the clip end plays — it is not a stop"},
        {20, -0.25f, Kind::position, 20,
         "10k …at the K+J chord's slow-motion rate too (its wrap-around seeks to the end first)"},
        {20.1, -2, Kind::position, 20, "10l a reverse tick that starts a little beyond the end is clamped to it, not stopped"},
        {20, 0, Kind::endReached, 0, "10m rate 0 at the end still stops (a late callback after AVPlayer halted itself)"},
    };
    for (const auto& row : rows) {
        // A static function with the clip length fixed at 20 s; no rig is needed.
        const EditorState::PlayheadAdvance got = EditorState::playheadAdvance(row.time, 20, row.rate);
        check(got.kind == row.kind && (row.kind != Kind::position || got.seconds == row.position),
              QString::fromUtf8(row.message));
    }
    QStringList wrong;
    // Six rates at every half second from 0.5 s to 19.5 s must each return position with the time
    // unchanged.
    for (const float rate : {-4.0f, -2.0f, -1.0f, 1.0f, 2.0f, 4.0f}) {
        for (int i = 1; i <= 39; ++i) {
            const double t = 0.5 * i;
            const EditorState::PlayheadAdvance got = EditorState::playheadAdvance(t, 20, rate);
            if (got.kind != Kind::position || got.seconds != t)
                wrong << QStringLiteral("rate %1 at %2s").arg(number(rate), number(t));
        }
    }
    check(wrong.isEmpty(), QStringLiteral("10j every tick strictly inside the clip advances (%1)").arg(listText(wrong.mid(0, 4))));
}

} // namespace

bool runAll()
{
    // The application states read settings: never the user's.
    const PrivateHome home;
    HarnessReport harness(QStringLiteral("=== Timeline Follow Tests (#342, continuous FCP-style scrolling) ==="));
    report = &harness;
    testCentersOnPlayhead();
    testNoOscillationForward();
    testNoOscillationReverse();
    testRepeatedCallIsAFixedPoint();
    testClampsAtClipStart();
    testClampsAtClipEnd();
    testManualScrollIsNotOverwritten();
    testToggleOffFallsBackToJump();
    testDiscreteJumpFollows();
    testReverseStopsAtClipStart();
    const bool passed = harness.finishWithPassedLineOrFailureList(QStringLiteral("✅ All timeline-follow tests passed"));
    // Cleared so that no later call can reach the harness after it goes out of scope.
    report = nullptr;
    // The rigs go while the private home is still in place; each scroll view before its editor.
    for (Retained& r : retained())
        r.scrollView.reset();
    retained().clear();
    return passed;
}

}
