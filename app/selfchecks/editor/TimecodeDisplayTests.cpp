/*
 * Checks that the playhead's absolute timecode is built from each clip's exact source start, not
 * from its ordering offset. It also checks that Action-Cut segments are derived correctly from
 * In/Out points, keyword blocks and Discard ranges. Loader makes one editor per clip against a
 * shared application state and keeps them alive, so the references it returns stay valid. Checks
 * wraps the report with equal and close comparisons that put the expected and actual values into
 * each message. runAll runs the timecode section and then the Action-Cut section against one
 * report.
 */
#include "selfchecks/editor/TimecodeDisplayTests.h"

#include "editor/EditorState.h"
#include "selfchecks/HarnessReport.h"
#include "selfchecks/HarnessText.h"
#include "selfchecks/PrivateHome.h"
#include "views/timeline/MiniTimelineRulerTrack.h"

#include <QLocale>
#include <cmath>
#include <memory>
#include <vector>

namespace TimecodeDisplayTests {

namespace {

using Span = MiniTimelineRulerTrack::Span;

QString number(double value) { return HarnessText::number(value); }

// Each helper records the outcome in the shared report and returns the check's result.
class Checks {
public:
    explicit Checks(HarnessReport& report) : m_report(report) {}
    bool that(bool condition, const QString& message) { return m_report.check(condition, message); }
    bool equal(const QString& actual, const QString& expected, const QString& label)
    {
        return that(actual == expected, QStringLiteral("%1 [expected %2, got %3]").arg(label, expected, actual));
    }
    // Passes only when the difference is strictly below the tolerance, 0.001 by default.
    bool close(double actual, double expected, const QString& label, double tolerance = 0.001)
    {
        return that(std::fabs(actual - expected) < tolerance,
                    QStringLiteral("%1 [expected %2, got %3]").arg(label, number(expected), number(actual)));
    }
    void header(const QString& title) { m_report.section(title); }

private:
    HarnessReport& m_report;
};

// A timecode text read at a rate, as an exact time; time zero when the text is no timecode.
ExactTime sourceTC(const QString& text, const TimecodeFrameRate& rate)
{
    const std::optional<Timecode> tc = Timecode::parse(text, rate);
    // Multiplies the rate's frame duration by the parsed frame count, so the start stays an exact
    // time even at fractional rates.
    return rate.frameDuration() * (tc ? tc->frameCount() : 0);
}

// clipOffset grows by 100000 frames per index, an ordering value unrelated to the source timecode.
// clipStart is the start converted to whole frames at the integer fps, or 0 when that conversion
// fails, while clipStartTime keeps the exact start. The tests require the playhead to use neither
// clipOffset nor, at 23.976, clipStart.
SyncClipData makeClip(const QString& name, int index, const ExactTime& sourceStart, int64_t durationFrames, int fpsInt)
{
    SyncClipData c;
    c.clipName = name;
    c.clipOffset = int64_t(index) * 100000;
    c.clipDuration = durationFrames;
    c.clipStart = sourceStart.toFrames(fpsInt).value_or(0);
    c.clipStartTime = sourceStart;
    c.clipDurationTime = ExactTime(durationFrames, fpsInt);
    c.clipOffsetTime = ExactTime::zero();
    return c;
}

// Editors of the timecode tests; all refer to one application state.
struct Loader {
    // Declared before editors, so the editors, which point at it, are destroyed first.
    AppState app;
    std::vector<std::unique_ptr<EditorState>> editors;

    // Each call adds a new editor. The unique_ptr keeps its address stable as the vector grows, so
    // the returned reference stays valid for the Loader's lifetime.
    EditorState& load(const TimecodeFrameRate& rate, const SyncClipData& clip)
    {
        auto editor = std::make_unique<EditorState>();
        editor->setAppState(&app);
        editor->setSaveAction([] {});
        editor->setVideoFrameRate(rate);
        editor->setClips({clip});
        editor->setClipNames({clip.clipName});
        editor->loadClip(0);
        editors.push_back(std::move(editor));
        return *editors.back();
    }
};

void runTimecodeTests(Checks& check)
{
    check.header(QStringLiteral("--- #484: transport-bar timecode ---"));
    Loader loader;
    const TimecodeFrameRate fps24 = TimecodeFrameRate::fps24();

    check.header(QStringLiteral("Test 1: exact clip — 30th clip of the event (synthetic clipOffset 2_900_000), real source "
                                "TC 17:21:01:13, playhead at frame 0"));
    // Index 29 makes clipOffset 2,900,000 frames, a value that must not reach the displayed
    // timecode.
    const SyncClipData exact = makeClip(QStringLiteral("A001C019_260901_RP4F"), 29,
                                        sourceTC(QStringLiteral("17:21:01:13"), fps24), 2400, 24);
    EditorState& first = loader.load(fps24, exact);
    PlayheadState& playhead = *first.playhead();
    check.equal(playhead.absoluteTimecode(), QStringLiteral("17:21:01:13"),
                QStringLiteral("frame 0 shows the clip's own burned-in source timecode"));
    check.that(playhead.absoluteTimecode() != QStringLiteral("33:33:53:08"),
               QStringLiteral("never the synthetic index * 100_000 offset (the shipped bug's exact output)"));
    check.that(playhead.clipStartFrames() != exact.clipOffset,
               QStringLiteral("the playhead's timecode base is NOT the sidebar-ordering clipOffset"));

    check.header(QStringLiteral("Test 2: stepping forward counts real frames from that base"));
    // Worked steps from 17:21:01:13: one frame gives :14; 13 frames give frame 26, which carries
    // one second and leaves 02; 60 s adds one minute and keeps the frame field.
    const struct {
        double seconds;
        const char* expected;
        const char* label;
    } steps[] = {{1.0 / 24, "17:21:01:14", "one frame in"},
                 {13.0 / 24, "17:21:02:02", "13 frames in rolls the seconds field"},
                 {60, "17:22:01:13", "60s in adds exactly one minute"}};
    for (const auto& step : steps) {
        playhead.setSeconds(step.seconds);
        check.equal(playhead.absoluteTimecode(), QString::fromUtf8(step.expected), QString::fromUtf8(step.label));
    }

    check.header(QStringLiteral("Test 3: every frame-aligned playhead position reads back as that frame (no truncation "
                                "off-by-one)"));
    // Each rate is paired with the integer fps used for the 100000-frame clip length.
    const std::pair<TimecodeFrameRate, int> rates[] = {
        {TimecodeFrameRate::fps24(), 24},    {TimecodeFrameRate::fps23_976(), 24}, {TimecodeFrameRate::fps25(), 25},
        {TimecodeFrameRate::fps29_97(), 30}, {TimecodeFrameRate::fps30(), 30},     {TimecodeFrameRate::fps50(), 50},
        {TimecodeFrameRate::fps59_94(), 60}};
    for (const auto& [rate, fpsInt] : rates) {
        EditorState& grid = loader.load(rate, makeClip(QStringLiteral("Grid"), 0, ExactTime::zero(), 100000, fpsInt));
        int mismatches = 0;
        for (int64_t f = 0; f < 5000; ++f) {
            // The position is f divided by the rate's fps, and the expected text comes from
            // Timecode::fromFrames for the same f. Any rounding down when the seconds are turned
            // back into frames therefore counts as a mismatch.
            grid.playhead()->setSeconds(double(f) / rate.fps());
            if (grid.playhead()->absoluteTimecode() != Timecode::fromFrames(f, rate).toString())
                ++mismatches;
        }
        check.that(mismatches == 0, QStringLiteral("%1 fps: 5000/5000 frame-aligned positions read back exactly [%2 mismatches]")
                                        .arg(rate.displayName())
                                        .arg(mismatches));
    }

    check.header(QStringLiteral("Test 4: NTSC base conversion goes through the rational path, not toFrames(fps:)"));
    const TimecodeFrameRate ntsc = TimecodeFrameRate::fps23_976();
    // Same source text as Test 1 but at 23.976. clipStart here is computed with toFrames at 24,
    // and the check requires the playhead's base to differ from it.
    const SyncClipData ntscClip = makeClip(QStringLiteral("NTSC"), 7, sourceTC(QStringLiteral("17:21:01:13"), ntsc), 2400, 24);
    EditorState& ntscEditor = loader.load(ntsc, ntscClip);
    check.equal(ntscEditor.playhead()->absoluteTimecode(), QStringLiteral("17:21:01:13"),
                QStringLiteral("23.976 clip reads its own timecode back exactly"));
    check.that(ntscEditor.playhead()->clipStartFrames() != ntscClip.clipStart,
               QStringLiteral("the rational base differs from the NTSC-lossy toFrames(fps:) value it must not reuse"));

    check.header(QStringLiteral("Test 5: a clip starting just before midnight wraps like real timecode instead of sticking"));
    // 23:59:59:23 is the last frame of the day at 24 fps, so one frame later must read
    // 00:00:00:00.
    EditorState& midnight = loader.load(
        fps24, makeClip(QStringLiteral("Midnight"), 0, sourceTC(QStringLiteral("23:59:59:23"), fps24), 2400, 24));
    check.equal(midnight.playhead()->absoluteTimecode(), QStringLiteral("23:59:59:23"), QStringLiteral("last frame of the day"));
    midnight.playhead()->setSeconds(1.0 / 24);
    check.equal(midnight.playhead()->absoluteTimecode(), QStringLiteral("00:00:00:00"),
                QStringLiteral("one frame later rolls over to zero"));
}

// Passes the In point, Out point, block starts and ends, Discard spans and clip duration straight
// through.
QList<Span> segments(std::optional<double> in, std::optional<double> out, const QList<double>& starts,
                     const QList<double>& ends, const QList<Span>& discards, double duration)
{
    return MiniTimelineRulerTrack::actionCutSegments(in, out, starts, ends, discards, duration);
}

void runActionCutTests(Checks& check)
{
    check.header(QStringLiteral("--- #485: Action-Cut derivation ---"));

    check.header(QStringLiteral("Test 6: case — In point at 2s on a clip with NO keywords, auto-Discard [0,2). The rest of "
                                "the clip IS Action Cut."));
    // In at 2 s with no blocks gives a range from 2 s to the 30 s clip end. The Discard [0,2) ends
    // where that range starts, leaving one segment, 2–30.
    const QList<Span> t6 = segments(2, std::nullopt, {}, {}, {{0, 2}}, 30);
    check.that(t6.size() == 1, QStringLiteral("one Action Cut segment — the shipped `?? 0` end-fallback produced none"));
    if (!t6.isEmpty()) {
        check.close(t6.first().first, 2, QStringLiteral("starts at the In point"));
        check.close(t6.first().second, 30, QStringLiteral("runs to the clip end"));
    }

    check.header(QStringLiteral("Test 7: a virgin clip (no In/Out, no blocks) still shows nothing — the clip-end fallback "
                                "must not paint every untouched clip green"));
    check.that(segments(std::nullopt, std::nullopt, {}, {}, {}, 30).isEmpty(),
               QStringLiteral("no range source at all → no segments"));

    check.header(QStringLiteral("Test 8: unchanged behaviour — no triggers but keywords present spans first start to last end"));
    // Without In/Out, the range runs from the first block start (3) to the last block end (10).
    const QList<Span> t8 = segments(std::nullopt, std::nullopt, {3, 8}, {5, 10}, {}, 30);
    check.that(t8.size() == 1, QStringLiteral("one spanning segment"));
    if (!t8.isEmpty()) {
        check.close(t8.first().first, 3, QStringLiteral("spans from the first block's start"));
        check.close(t8.first().second, 10, QStringLiteral("spans to the last block's end, not the clip end"));
    }

    check.header(QStringLiteral("Test 9: unchanged behaviour — Out point only, no blocks, runs from the clip start"));
    // An Out point at 12 with no In and no blocks gives a range from 0 to 12.
    const QList<Span> t9 = segments(std::nullopt, 12, {}, {}, {}, 30);
    check.that(t9.size() == 1, QStringLiteral("one segment"));
    if (!t9.isEmpty()) {
        check.close(t9.first().first, 0, QStringLiteral("starts at the clip start"));
        check.close(t9.first().second, 12, QStringLiteral("ends at the Out point"));
    }

    check.header(QStringLiteral("Test 10: a Discard in the middle of the In-point-to-clip-end range splits it in two"));
    // The range 2–30 minus the Discard 10–12 leaves 2–10 and 12–30.
    const QList<Span> t10 = segments(2, std::nullopt, {}, {}, {{10, 12}}, 30);
    check.that(t10.size() == 2, QStringLiteral("two segments around the Discard"));
    if (t10.size() == 2) {
        check.close(t10[0].first, 2, QStringLiteral("first segment starts at the In point"));
        check.close(t10[0].second, 10, QStringLiteral("first segment stops at the Discard"));
        check.close(t10[1].first, 12, QStringLiteral("second segment resumes after the Discard"));
        check.close(t10[1].second, 30, QStringLiteral("second segment runs to the clip end"));
    }

    check.header(QStringLiteral("Test 11: a Discard covering everything after the In point leaves no Action Cut"));
    // The Discard 1–30 covers the whole 2–30 range.
    check.that(segments(2, std::nullopt, {}, {}, {{1, 30}}, 30).isEmpty(),
               QStringLiteral("fully discarded range yields no segments"));
}

} // namespace

bool runAll()
{
    // The application state reads settings: never the user's.
    const PrivateHome home;
    HarnessReport report(QStringLiteral("=== Transport-bar timecode + Action-Cut tests (#484 / #485) ==="));
    Checks check(report);
    runTimecodeTests(check);
    runActionCutTests(check);
    return report.finishWithAllPassedOrFailedList();
}

}
