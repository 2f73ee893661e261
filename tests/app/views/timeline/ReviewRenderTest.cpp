// The main window under a real X server (xvfb-run, QT_QPA_PLATFORM=xcb) with a loaded session in
// the keywords phase: the pane shows, and a grab of it with a synthetic clip (captions, three
// keyword blocks, a title, a waveform) is saved as review-renders/keywords-pane.png beside the
// test binary for a person to judge. Skipped on the offscreen platform.
#include "../../editor/EditorTestSupport.h"

#include "MainWindow.h"
#include "editor/EditorState.h"
#include "sessions/SessionManager.h"
#include "views/timeline/DoneStripeOverlay.h"
#include "views/timeline/KeywordsView.h"
#include "views/timeline/LockedEditNotice.h"
#include "views/timeline/TimelineKeyboardView.h"
#include "views/timeline/MiniTimelineEditor.h"
#include "views/timeline/MiniTimelineMainTrack.h"
#include "views/window/ContentView.h"
#include "views/window/WorkArea.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {

QString rendersFolder()
{
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/review-renders");
    QDir().mkpath(path);
    return path;
}

DialogueKeyword line(qint64 number, const QString& character, const QString& dialogue)
{
    DialogueKeyword k;
    k.number = number;
    k.character = character;
    k.dialogue = dialogue;
    k.sceneNumber = QStringLiteral("12");
    return k;
}

// A waveform of speech-like bursts over 20 seconds.
void fillWaveform(EditorState& editor, double seconds)
{
    QList<float> peaks;
    QList<float> rms;
    const int bins = WaveformState::maxBins;
    for (int i = 0; i < bins; ++i) {
        const double t = seconds * i / bins;
        const double burst = std::fmod(t, 4.0) < 2.6 ? 1.0 : 0.08;
        const double wobble = 0.55 + 0.45 * std::sin(i * 0.37) * std::sin(i * 0.011);
        peaks.append(float(std::clamp(burst * wobble, 0.02, 1.0)));
        rms.append(peaks.last() * 0.45f);
    }
    WaveformState& state = *editor.waveformState();
    state.setPeaks(peaks);
    state.setRms(rms);
    state.setClipDuration(seconds);
    state.setCachedImage(WaveformState::renderWaveformImage(peaks, rms, bins, EditorState::waveformHeight));
}

}

TEST(ReviewRenderTest, KeywordsPaneUnderARealXServer)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a real X server (scripts/test runs this under xvfb-run)";

    QTemporaryDir dir;
    SessionManager sessions(dir.filePath(QStringLiteral("Sessions")));
    AppState state;
    const QList<DialogueKeyword> lines {line(1, "MAYA", "Where were you last night? I waited until the rain stopped."),
                                        line(2, "JONAS", "At the harbour. The boat never came."),
                                        line(3, "MAYA", "You could have called.")};
    state.setKeywords(lines);
    state.markSessionLoaded();

    MainWindow window(state, sessions);
    window.resize(1280, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 10000));
    QTest::qWait(200); // the start-up restore runs on the first turns

    // The loaded session's clip, as the editor holds it after loading.
    EditorState& editor = window.content()->editor();
    editor.setAppState(&state);
    editor.setVideoFrameRate(TimecodeFrameRate::fps25());
    SyncClipData clip = EditorTestSupport::clipData(QStringLiteral("A012_C003"), 0, 500);
    clip.groupIndex = 0;
    clip.groupLabel = QStringLiteral("12-3");
    clip.sceneNumber = QStringLiteral("12");
    editor.setClips({clip});
    editor.loadClip(0);
    editor.loadedSessionGeneration = state.sessionLoadGeneration();
    state.setCurrentPhase(WorkflowPhase::keywords);
    auto* screen = qobject_cast<KeywordsView*>(window.content()->workArea()->currentPage());
    ASSERT_NE(screen, nullptr);
    MiniTimelineEditor* pane = screen->pane();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->isVisible() && pane->width() > 0; }, 10000));
    EXPECT_EQ(state.activeEditor(), &editor);

    // The synthetic clip: three keyword blocks, a title, a Discard range, captions, a waveform.
    editor.isLoadingClip = true;
    editor.setKeywords({EditorKeyword(lines[0], 0.8, 5.6, ConfidenceLevel::high),
                        EditorKeyword(lines[1], 5.6, 9.4, ConfidenceLevel::medium),
                        EditorKeyword(lines[2], 11.0, 13.2, ConfidenceLevel::low)});
    editor.setZusatztitel({EditorState::ZusatztitelBlock(QStringLiteral("Flashback"), 2.0, 7.5)});
    editor.setCrewTalkRanges({{15.0, 17.5}});
    editor.isLoadingClip = false;
    editor.setCaptions({{QUuid::createUuid(), QStringLiteral("Where were you last night?"), 1.0, 3.0, std::nullopt},
                        {QUuid::createUuid(), QStringLiteral("I waited until the rain stopped."), 3.2, 5.4, std::nullopt},
                        {QUuid::createUuid(), QStringLiteral("At the harbour."), 5.8, 7.0, std::nullopt},
                        {QUuid::createUuid(), QStringLiteral("The boat never came."), 7.3, 9.2, std::nullopt},
                        {QUuid::createUuid(), QStringLiteral("You could have called."), 11.2, 13.0, std::nullopt},
                        {QUuid::createUuid(), QStringLiteral("Rolling, speed"), 15.5, 17.0, std::nullopt}});
    fillWaveform(editor, 20.0);
    editor.setTriggerStart(0.5);
    editor.setTriggerEnd(18.0);
    editor.setSelectedKeywordIds({editor.keywords()[1].id});
    editor.seek(6.4);
    QTest::qWait(200);

    const QPixmap grab = pane->grab();
    ASSERT_FALSE(grab.isNull());
    const QString path = rendersFolder() + QStringLiteral("/keywords-pane.png");
    ASSERT_TRUE(grab.save(path));
    // The screen's own picture of the window, as a person sees it.
    if (QScreen* s = window.screen()) {
        const QPixmap shot = s->grabWindow(window.winId());
        if (!shot.isNull())
            shot.save(rendersFolder() + QStringLiteral("/keywords-window.png"));
    }

    // The picture holds the lanes: the keyword block's speaker tint in the main lane, not the
    // pane's plain background.
    const QImage image = grab.toImage();
    const QPoint inBlock = pane->mainTrack()->mapTo(pane, QPoint(int(3.0 * pane->pixelsPerSecond()), 100));
    EXPECT_NE(image.pixelColor(inBlock), image.pixelColor(pane->mapFrom(pane, QPoint(2, 2))));
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(pane);
    ASSERT_NE(root, nullptr);

    // As a user goes on: play, step a frame, mark the take Done, try an edit. The keys go to the
    // keyboard view the way the window hands them on.
    QWidget* keys = pane->keyboardView();
    const auto press = [&](int key, Qt::KeyboardModifiers mods, const QString& text) {
        QKeyEvent down(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(keys, &down);
        QKeyEvent up(QEvent::KeyRelease, key, mods, text);
        QApplication::sendEvent(keys, &up);
    };
    press(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    press(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    const double before = editor.playheadSeconds();
    press(Qt::Key_Right, Qt::NoModifier, QString());
    EXPECT_NEAR(editor.playheadSeconds(), before + 0.04, 1e-6);
    press(Qt::Key_D, Qt::ControlModifier, QString(QChar(0x04)));
    EXPECT_TRUE(state.completedClipGroups().contains(QStringLiteral("0-12-3")));
    const int refused = editor.lockedEditRejections();
    editor.seek(10.0); // clear of the title, which "c" would select
    press(Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
    EXPECT_EQ(editor.lockedEditRejections(), refused + 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane->lockedEditNotice()->isNoticeVisible(); }, 3000));
    EXPECT_TRUE(pane->mainTrack()->doneStripes()->isVisible());
    QTest::qWait(300);
    const QRect notice = pane->lockedEditNotice()->geometry();
    EXPECT_TRUE(pane->lockedEditNotice()->isVisible());
    EXPECT_GT(notice.width(), 100) << notice.x() << "," << notice.y() << " " << notice.width() << "x" << notice.height();
    ASSERT_TRUE(pane->grab().save(rendersFolder() + QStringLiteral("/keywords-pane-done.png")));
    if (QScreen* s = window.screen()) {
        const QPixmap shot = s->grabWindow(window.winId());
        if (!shot.isNull())
            shot.save(rendersFolder() + QStringLiteral("/keywords-window-done.png"));
    }
}
