// The lanes and the pane's smaller duties offscreen: caption clicks, the main lane's preview,
// selection and sticking labels, pinch zoom, the full-screen button and the custom suffix.
#include "TimelinePaneSupport.h"

#include "editor/drag/DragPreviewState.h"
#include "views/timeline/MiniTimelineCaptionTrack.h"
#include "views/timeline/MiniTimelineMainTrack.h"
#include "views/timeline/MiniTimelineZusatztitelTrack.h"
#include "views/timeline/TimelineContentView.h"
#include "views/timeline/TimelineScrollArea.h"

#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTest>
#include <gtest/gtest.h>

using namespace TimelinePaneSupport;

// A click on a caption selects it, moves the playhead to the caption's start and anchors the
// caption popup. A click between blocks only seeks and closes the popup.
TEST(TimelineLanesTest, ClickingACaptionSelectsSeeksAndAnchorsThePopup)
{
    PaneFixture f;
    f.load({f.block(1, 0.5, 3)});
    const EditorCaption caption {QUuid::createUuid(), QStringLiteral("Where were you"), 2.0, 4.0, std::nullopt};
    f.editor.setCaptions({caption});
    MiniTimelineCaptionTrack* lane = f.pane->captionTrack();
    const QRectF r = lane->captionRect(caption);
    // The fixture's fit scale is 100 points per second, so a caption from 2 s to 4 s spans x 200
    // to 400: that is the expected left edge and the width of 200. The y of 4 and height of 28 are
    // set by the lane, not by time.
    EXPECT_EQ(r, QRectF(200, 4, 200, 28));
    // Covered: its start lies inside the keyword block.
    EXPECT_TRUE(lane->coverColor(caption).has_value());

    // Runs twice, so a click on the caption that is already selected must again select, seek and
    // anchor rather than toggle anything off.
    for (int i = 0; i < 2; ++i) {
        // Moving the playhead to 9 s first makes the click's seek back to the caption's 2 s start
        // visible in each round.
        f.editor.seek(9.0);
        // (250, 18) lies inside the caption's rect checked above.
        QTest::mouseClick(lane, Qt::LeftButton, Qt::NoModifier, QPoint(250, 18));
        EXPECT_EQ(f.editor.selectedCaptionId(), caption.id);
        EXPECT_DOUBLE_EQ(f.editor.playheadSeconds(), 2.0);
        EXPECT_EQ(f.pane->captionPopupId, caption.id);
        // x 300 is the middle of the caption's rect (200 + 200 / 2). The negative y puts the
        // anchor above the lane's top edge.
        EXPECT_EQ(f.pane->popupPosition, QPointF(300, -20));
    }
    // Between the blocks the pane's click seeks (through the window, as the press goes to the
    // lanes' content and the release follows it there).
    QTest::mouseClick(f.window.windowHandle(), Qt::LeftButton, Qt::NoModifier, lane->mapTo(&f.window, QPoint(700, 18)));
    // 700 points at 100 points per second gives the 7.0 s seek.
    EXPECT_DOUBLE_EQ(f.editor.playheadSeconds(), 7.0);
    // The seek between blocks also drops the caption popup.
    EXPECT_FALSE(f.pane->captionPopupId.has_value());
}

// While a drag runs, the lane draws the preview's keywords in place of the editor's, and it
// returns to the editor's once the preview is cleared.
TEST(TimelineLanesTest, MainLaneDrawsThePreviewWhileADragRuns)
{
    PaneFixture f;
    const EditorKeyword a = f.block(1, 1, 3);
    f.load({a});
    MiniTimelineMainTrack* lane = f.pane->mainTrack();
    EXPECT_EQ(lane->renderKeywords(), QList<EditorKeyword>({a}));

    EditorKeyword moved = a;
    moved.startSeconds = 2;
    moved.endSeconds = 4;
    // One preview tick: the block moved to 2–4 s, marked as dragged and as snapped to a line at 2
    // s.
    DragPreviewResult tick;
    tick.keywords = QList<EditorKeyword> {moved};
    tick.draggedKeywordIds = {a.id};
    tick.snapLineSeconds = 2.0;
    tick.snappedKeywordId = a.id;
    f.pane->dragPreview().apply(tick);
    EXPECT_EQ(lane->renderKeywords(), QList<EditorKeyword>({moved}));
    const MainTrackKeywordBlockVisual v = lane->keywordVisual(moved);
    EXPECT_TRUE(v.isSelected); // dragged blocks look selected
    EXPECT_TRUE(v.isSnapped);
    EXPECT_EQ(v.number, QStringLiteral("001"));
    // The character comes from the fixture, which gives every script line to MAYA.
    EXPECT_EQ(v.character, QStringLiteral("MAYA"));
    f.pane->dragPreview().clear();
    EXPECT_EQ(lane->renderKeywords(), QList<EditorKeyword>({a}));

    // A block whose line is gone shows "?".
    EditorKeyword orphan(QUuid::createUuid(), 5, 6, ConfidenceLevel::low);
    // The keyword points at a fresh id that no script line has. It is never loaded, since
    // keywordVisual is asked about it directly.
    EXPECT_EQ(lane->keywordVisual(orphan).number, QStringLiteral("?"));

    // Scrolled 300 points past a 200-point block's start, its label sticks 150 in.
    f.editor.setZoomScale(4); // 400 pps
    const EditorKeyword wide = f.block(2, 1.0, 1.5);
    // At 400 points per second the block's 1.0 s start sits at x 400, so an offset of 700 is the
    // 300 points past it named above.
    f.pane->scrollArea()->scrollToOffset(700);
    EXPECT_EQ(lane->keywordVisual(wide).stickyOffset, 150);
}

TEST(TimelineLanesTest, PinchZoomsInStepsBeyondTheDeadBand)
{
    PaneFixture f;
    TimelineContentView* content = f.pane->content();
    // Sends one native gesture event to the content view at (100, 100). Only the type and value
    // change between calls.
    const auto gesture = [&](Qt::NativeGestureType type, double value) {
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, QPointF(100, 100),
                                  QPointF(100, 100), content->mapToGlobal(QPointF(100, 100)), value, QPointF());
        QApplication::sendEvent(content, &event);
    };
    gesture(Qt::BeginNativeGesture, 0);
    gesture(Qt::ZoomNativeGesture, 0.05);
    gesture(Qt::ZoomNativeGesture, -0.1);
    // Zoom values add up from the gesture's begin. The running total 0.05 - 0.1 = -0.05 stays
    // inside the dead band, so the scale is unchanged.
    EXPECT_DOUBLE_EQ(f.editor.zoomScale(), 1.0);
    gesture(Qt::ZoomNativeGesture, 0.15); // 1.1
    // The total of 0.1 leaves the band, and the scale takes one step of 1.25.
    EXPECT_DOUBLE_EQ(f.editor.zoomScale(), 1.25);
    gesture(Qt::ZoomNativeGesture, 0.2); // 1.3
    // At a total of 0.3 a second step follows: 1.25 × 1.25 = 1.5625.
    EXPECT_DOUBLE_EQ(f.editor.zoomScale(), 1.5625);
    for (int i = 0; i < 20; ++i)
        gesture(Qt::ZoomNativeGesture, 0.01);
    // 8.0 is not 1.5625 times any power of 1.25, so the scale has stopped at a bound rather than
    // on a step.
    EXPECT_DOUBLE_EQ(f.editor.zoomScale(), 8.0);
    gesture(Qt::EndNativeGesture, 0);
}

TEST(TimelineLanesTest, FullScreenButtonTogglesBothWaysAndFollowsTheWindow)
{
    PaneFixture f;
    f.pane->toggleFullScreen();
    EXPECT_TRUE(f.window.windowState().testFlag(Qt::WindowFullScreen));
    EXPECT_TRUE(f.pane->fullscreenMode());
    f.pane->toggleFullScreen();
    EXPECT_FALSE(f.window.windowState().testFlag(Qt::WindowFullScreen));
    EXPECT_FALSE(f.pane->fullscreenMode());
    // Full screen entered by other means shows on the button too.
    f.window.setWindowState(f.window.windowState() | Qt::WindowFullScreen);
    // Allows up to 3 s, because the pane's mode is only expected to follow a window state set from
    // outside once events have been processed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.pane->fullscreenMode(); }, 3000));
    f.window.setWindowState(f.window.windowState() & ~Qt::WindowFullScreen);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.pane->fullscreenMode(); }, 3000));
}

TEST(TimelineLanesTest, CustomSuffixIsRefusedWhenItCollides)
{
    PaneFixture f;
    QList<DialogueKeyword> lines = f.state.keywords();
    lines[2].suffix = QStringLiteral("A"); // line 3 is now "003A"... numbered after line 2
    f.state.setKeywords(lines);
    f.state.renumberAllKeywords();
    // The target is the second keyword in order. After the refusal it stays targeted, so another
    // suffix can be tried.
    const QUuid target = f.state.keywordOrder().at(1);
    f.editor.setCustomSuffixTargetKeywordId(target);
    const std::optional<QString> refused = f.pane->applyCustomSuffix(QStringLiteral("A"));
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->contains(QStringLiteral("already exists")));
    EXPECT_EQ(f.editor.customSuffixTargetKeywordId(), target);

    // An accepted suffix returns nullopt, writes the suffix to the target's line and clears the
    // target.
    EXPECT_FALSE(f.pane->applyCustomSuffix(QStringLiteral("B")).has_value());
    EXPECT_EQ(f.state.keywordFor(target)->suffix, QStringLiteral("B"));
    EXPECT_FALSE(f.editor.customSuffixTargetKeywordId().has_value());
    // No target: nothing to apply.
    EXPECT_FALSE(f.pane->applyCustomSuffix(QStringLiteral("C")).has_value());
}
