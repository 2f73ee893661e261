// The editor's fit scale, document width, scrolling and zoom around a pivot; the waveform's
// envelope, onsets, sources and the background read with its generation guard.
#include "editor/EditorState.h"
#include "editor/OnsetDetector.h"
#include "EditorTestSupport.h"

#include "../audio/MediaTestSupport.h"

#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace {

using namespace EditorTestSupport;

TEST(EditorViewport, FitScaleAndDocumentWidth)
{
    EditorState editor;
    struct Case {
        double clip;
        double width;
        double fit;
    };
    for (const Case& c : {Case {0.5, 800, 800}, Case {1600, 800, 1}, Case {3200, 800, 1}, Case {10, 800, 80}}) {
        editor.setClipDuration(c.clip);
        editor.updateFitScale(c.width);
        EXPECT_DOUBLE_EQ(editor.fitPixelsPerSecond(), c.fit) << c.clip;
    }
    FakeScrollView view;
    view.docWidth = 800;
    EXPECT_FALSE(editor.syncDocumentViewWidth(view)); // 10 s at 80 px/s in an 800-point view
    editor.setZoomScale(2.0);
    EXPECT_TRUE(editor.syncDocumentViewWidth(view));
    EXPECT_DOUBLE_EQ(view.docWidth, 1600);
    editor.setZoomScale(0.5);
    EXPECT_TRUE(editor.syncDocumentViewWidth(view));
    EXPECT_DOUBLE_EQ(view.docWidth, 800); // never narrower than the visible width
    view.docWidth = 800.4;
    EXPECT_FALSE(editor.syncDocumentViewWidth(view));
}

TEST(EditorViewport, ScrollLimitsAndTick)
{
    EditorState editor;
    FakeScrollView view;
    editor.timelineScrollView = &view;
    editor.setClipDuration(100);
    editor.updateFitScale(800); // 8 px/s: 800 wide
    editor.setZoomScale(4.0);   // 3200 wide
    editor.scrollTo(-50);
    EXPECT_DOUBLE_EQ(view.offset, 0);
    editor.scrollTo(99999);
    EXPECT_DOUBLE_EQ(view.offset, 2400);
    const int scrolls = view.scrolls;
    editor.scrollTo(2400.0005); // within the slack: no scroll
    EXPECT_EQ(view.scrolls, scrolls);
    editor.onScrollChanged();
    editor.onScrollChanged();
    EXPECT_EQ(editor.scrollTick(), 2);
    editor.timelineScrollView = nullptr;
    editor.scrollTo(10); // no view: nothing happens
}

TEST(EditorViewport, ZoomClampsAndKeepsThePivotInPlace)
{
    EditorState editor;
    FakeScrollView view;
    editor.timelineScrollView = &view;
    editor.setClipDuration(100);
    editor.updateFitScale(800);

    editor.setZoomScale(8);
    editor.zoom(1.25);
    EXPECT_EQ(editor.zoomScale(), 8);
    editor.setZoomScale(0.5);
    editor.zoom(0.8);
    EXPECT_EQ(editor.zoomScale(), 0.5);
    editor.setZoomScale(4);
    editor.zoom(1.25);
    EXPECT_EQ(editor.zoomScale(), 5);

    // The time under the mouse stays under the mouse.
    editor.setZoomScale(2);
    editor.scrollTo(400);
    editor.cursorViewportX = 200;
    const double before = (view.offset + 200) / (8 * 2);
    editor.zoom(1.25);
    EXPECT_NEAR((view.offset + 200) / (8 * editor.zoomScale()), before, 1e-9);

    // Without a mouse the viewport centre stays; at the clip's start the offset stays 0.
    editor.cursorViewportX.reset();
    editor.scrollTo(0);
    editor.setZoomScale(1);
    editor.zoom(0.8);
    EXPECT_DOUBLE_EQ(view.offset, 0);
    editor.setZoomScale(2);
    editor.scrollTo(600);
    const double centre = (view.offset + 400) / 16;
    editor.zoom(1.25);
    EXPECT_NEAR((view.offset + 400) / (8 * editor.zoomScale()), centre, 1e-9);

    // A given pivot time keeps its screen position.
    const double pivot = 60;
    const double screen = 8 * editor.zoomScale() * pivot - view.offset;
    editor.zoom(1.25, pivot);
    EXPECT_NEAR(8 * editor.zoomScale() * pivot - view.offset, screen, 1e-9);
}

TEST(EditorWaveform, EnvelopeAndOnsets)
{
    // 10 frames of silence, then a tone, read with 5 frames of lead over 20 requested frames.
    std::vector<float> stereo;
    for (int i = 0; i < 10; ++i)
        stereo.insert(stereo.end(), {0.0f, 0.0f});
    for (int i = 0; i < 5; ++i)
        stereo.insert(stereo.end(), {0.5f, -0.25f});
    const WaveformState::Envelope env = WaveformState::envelope(stereo.data(), 2, 15, 20, 5);
    ASSERT_EQ(env.peaks.size(), 20);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(env.peaks[i], 0.0f) << i;
    for (int i = 15; i < 20; ++i) {
        EXPECT_FLOAT_EQ(env.peaks[i], 1.0f);
        EXPECT_NEAR(env.rms[i], std::sqrt((0.25 + 0.0625) / 2) / 0.5, 1e-6);
    }
    EXPECT_TRUE(WaveformState::envelope(stereo.data(), 0, 15, 20, 0).peaks.isEmpty());
    EXPECT_TRUE(WaveformState::envelope(stereo.data(), 2, 15, 0, 0).peaks.isEmpty());
    EXPECT_EQ(WaveformState::envelope(nullptr, 1, 0, 100000, 0).peaks.size(), 4000);

    QList<float> rms(100, 0.01f);
    for (int i = 40; i < 45; ++i)
        rms[i] = 0.5f;
    for (int i = 50; i < 55; ++i)
        rms[i] = 0.5f; // 0.1 s after the first onset: within the minimum gap
    for (int i = 80; i < 85; ++i)
        rms[i] = 0.5f;
    EXPECT_EQ(OnsetDetector::detect(rms, 100, 0.3), (QList<double> {0.4, 0.8}));
    EXPECT_TRUE(OnsetDetector::detect(rms.mid(0, 50), 100, 0.3).isEmpty());
}

struct WaveFixture {
    QTemporaryDir dir;
    AppState state;
    EditorState editor;

    WaveFixture() { editor.setSaveAction([] {}); }
    // 2 s of silence, then 10 s of tone.
    QString silenceThenTone()
    {
        const QString tone = MediaTestSupport::tone(dir.path(), QStringLiteral("tone"), QStringLiteral("sine"), 440, 10, 0.5);
        const QString out = dir.path() + QStringLiteral("/silence-then-tone.wav");
        EXPECT_EQ(MediaTestSupport::run(QStringLiteral("sox"), {tone, out, QStringLiteral("pad"), QStringLiteral("2"), QStringLiteral("0")}),
                  QString());
        return out;
    }
    // The assembled sequence's sound file, with the clips of the sequence.
    QString sequence(const QList<SyncClipData>& clips, int current)
    {
        const QString file = silenceThenTone();
        state.setAudioFileURL(QUrl::fromLocalFile(file));
        editor.setAppState(&state);
        editor.setClips(clips);
        editor.setCurrentClipIndex(current);
        return file;
    }
    bool waitForPeaks()
    {
        return waitUntil([&] { return !editor.waveformState()->peaks().isEmpty(); });
    }
};

TEST(EditorWaveform, SilenceBeforeToneLeavesTheFirstFifthEmpty)
{
    WaveFixture f;
    // The sequence's sound starts with the first clip; B lies at the same place and lasts 10 s.
    const QString file = f.sequence({clipData(QStringLiteral("A"), 1000, 48), clipData(QStringLiteral("B"), 1000, 240)}, 1);
    EXPECT_EQ(f.editor.waveformSource(), (EditorState::WaveformSource {file, 0.0, 0.0, 10.0}));
    f.editor.computeWaveform();
    ASSERT_TRUE(f.waitForPeaks());
    const WaveformState* wave = f.editor.waveformState();
    ASSERT_EQ(wave->peaks().size(), 4000);
    for (int i = 0; i < 790; ++i)
        ASSERT_EQ(wave->peaks()[i], 0.0f) << i;
    for (int i = 810; i < 3990; ++i)
        ASSERT_GT(wave->peaks()[i], 0.5f) << i;
    EXPECT_DOUBLE_EQ(wave->clipDuration(), 10.0);
    ASSERT_TRUE(wave->cachedImage());
    EXPECT_EQ(wave->cachedImage()->size(), QSize(4000, 130));
}

TEST(EditorWaveform, LeadOfAnAudioPlanShowsAsEmptyBins)
{
    WaveFixture f;
    const QString tone = MediaTestSupport::tone(f.dir.path(), QStringLiteral("tone"), QStringLiteral("sine"), 440, 10, 0.5);
    EventClipInfo::Init init;
    init.clipName = QStringLiteral("S");
    init.clipType = EventClipInfo::ClipType::syncClip;
    init.sourceStartTC = ExactTime(3600);
    init.duration = ExactTime(10);
    init.audioURL = QUrl::fromLocalFile(tone);
    init.audioStartTC = ExactTime(3602); // the sound starts 2 s into the clip
    EventImportResult::Init event;
    event.clips = {EventClipInfo(init)};
    event.frameRate = 24;
    f.editor.loadFromEventDirect(EventImportResult(event), {}, &f.state);
    const std::optional<EditorState::WaveformSource> source = f.editor.waveformSource();
    ASSERT_TRUE(source);
    EXPECT_DOUBLE_EQ(source->lead, 2.0);
    EXPECT_DOUBLE_EQ(source->start, 0.0);
    // Prefetching never reads in event-direct mode.
    EXPECT_FALSE(f.editor.prefetchWaveformSource(0));
    ASSERT_TRUE(f.waitForPeaks());
    const QList<float>& peaks = f.editor.waveformState()->peaks();
    ASSERT_EQ(peaks.size(), 4000);
    EXPECT_EQ(std::count(peaks.begin(), peaks.begin() + 800, 0.0f), 800);
    EXPECT_GT(peaks[810], 0.5f);
}

TEST(EditorWaveform, LateAndFailedReadsShowNoWrongWaveform)
{
    WaveFixture f;
    f.sequence({clipData(QStringLiteral("A"), 0, 240), clipData(QStringLiteral("B"), 48, 48)}, 0);
    f.editor.computeWaveform();
    // Clip B loads before A's read lands: only B's bins are kept.
    f.editor.waveformState()->clipLoadGeneration += 1;
    f.editor.setCurrentClipIndex(1);
    f.editor.computeWaveform();
    ASSERT_TRUE(f.waitForPeaks());
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(f.editor.waveformState()->clipDuration(), 2.0);
    EXPECT_EQ(f.editor.waveformState()->peaks().size(), 4000);
    EXPECT_GT(f.editor.waveformState()->peaks()[0], 0.5f); // B starts inside the tone

    // A file that cannot be read: no waveform at all, not the previous clip's.
    f.state.setAudioFileURL(QUrl::fromLocalFile(f.dir.path() + QStringLiteral("/missing.wav")));
    f.editor.waveformState()->clipLoadGeneration += 1;
    f.editor.computeWaveform();
    ASSERT_TRUE(waitUntil([&] { return f.editor.waveformState()->peaks().isEmpty(); }));
    EXPECT_FALSE(f.editor.waveformState()->cachedImage());

    // No audio file at all: empty bins and no onsets at once.
    f.state.setAudioFileURL(std::nullopt);
    f.editor.waveformState()->setOnsetMarkers({1.0});
    f.editor.computeWaveform();
    EXPECT_TRUE(f.editor.waveformState()->onsetMarkers().isEmpty());
    EXPECT_FALSE(f.editor.waveformSource());
    EXPECT_FALSE(f.editor.prefetchWaveformSource(0));
}

}
