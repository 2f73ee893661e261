// The keywords pane offscreen: geometry of the lanes, lifecycle, hover and click, the key
// commands, the ruler's drags, the title rename, the label picker, the notice and the
// accessibility children.
#include "TimelinePaneSupport.h"

#include "CorvelFloatingPanel.h"
#include "CorvelStyledButton.h"
#include "core/UndoManager.h"
#include "editor/editing/EditGate.h"
#include "sessions/SessionManager.h"
#include "shortcuts/ShortcutAction.h"
#include "views/timeline/KeywordsView.h"
#include "views/timeline/DoneStripeOverlay.h"
#include "views/timeline/LockedEditNotice.h"
#include "views/timeline/MiniTimelineCaptionTrack.h"
#include "views/timeline/MiniTimelineMainTrack.h"
#include "views/timeline/MiniTimelineRulerTrack.h"
#include "views/timeline/MiniTimelineZusatztitelLabelPicker.h"
#include "views/timeline/MiniTimelineZusatztitelTrack.h"
#include "views/timeline/TimelineContentView.h"
#include "views/timeline/TimelineGeometry.h"
#include "views/timeline/TimelineKeyboardView.h"
#include "views/timeline/TimelineMarkerLines.h"
#include "views/timeline/TimelineScrollArea.h"
#include "views/timeline/WaveformImageView.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace TimelinePaneSupport;

namespace {

void drag(QWidget* widget, double fromX, double toX, double y = 10)
{
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(int(fromX), int(y)));
    // Intermediate steps, as a real drag reports them.
    const int steps = 4;
    for (int i = 1; i <= steps; ++i) {
        const double x = fromX + (toX - fromX) * i / steps;
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), widget->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(int(toX), int(y)));
}

QAccessibleInterface* findByName(QAccessibleInterface* root, const QString& name, int depth = 0)
{
    if (!root || depth > 12)
        return nullptr;
    if (root->text(QAccessible::Name) == name)
        return root;
    for (int i = 0; i < root->childCount(); ++i) {
        if (QAccessibleInterface* found = findByName(root->child(i), name, depth + 1))
            return found;
    }
    return nullptr;
}

}

TEST(MiniTimelineEditorTest, LanesStackAtTheirOffsetsAndFitTheViewport)
{
    PaneFixture f;
    EXPECT_EQ(f.pane->viewportWidth(), 1000);
    EXPECT_EQ(f.editor.viewportWidth(), 1000);
    EXPECT_DOUBLE_EQ(f.pps(), 100);
    EXPECT_EQ(f.pane->ruler()->geometry(), QRect(0, 0, 1000, 28));
    EXPECT_EQ(f.pane->zusatztitelTrack()->geometry(), QRect(0, 31, 1000, 36));
    EXPECT_EQ(f.pane->mainTrack()->geometry(), QRect(0, 70, 1000, 130));
    EXPECT_EQ(f.pane->captionTrack()->geometry(), QRect(0, 200, 1000, 36));
    EXPECT_EQ(f.pane->content()->height(), 236);
    EXPECT_EQ(f.pane->timelineArea()->height(), 240);
    EXPECT_EQ(f.pane->markerLines()->height(), 236);

    // Zoomed in, the content is the clip at the new scale; zoomed out to 0.5 it fills the viewport.
    f.editor.setZoomScale(2);
    EXPECT_EQ(f.pane->content()->width(), 2000);
    EXPECT_EQ(f.pane->mainTrack()->width(), 2000);
    f.editor.setZoomScale(0.5);
    EXPECT_EQ(f.pane->content()->width(), 1000);
    EXPECT_EQ(f.pane->waveformView()->width(), 500);
    // Clicking right of the clip's end seeks to the end.
    QTest::mouseClick(f.pane->content(), Qt::LeftButton, Qt::NoModifier, QPoint(800, 20));
    EXPECT_DOUBLE_EQ(f.editor.playheadSeconds(), 10.0);

    // A clip shorter than a second: the fit scale is the viewport width.
    f.editor.setZoomScale(1);
    f.editor.setClipDuration(0.5);
    EXPECT_DOUBLE_EQ(f.pps(), 1000);
    EXPECT_EQ(f.pane->content()->width(), 1000);
}

TEST(MiniTimelineEditorTest, ComingOnScreenReloadsOrResetsAndLeavingCommits)
{
    PaneFixture f(false);
    f.editor.loadClip(1);
    f.window.show();
    PaneFixture::settle();
    // Same session: only the current clip is re-read.
    EXPECT_EQ(f.editor.currentClipIndex(), 1);
    EXPECT_EQ(f.state.activeEditor(), &f.editor);

    f.state.setShowExportSheet(true);
    f.editor.setShowCustomSuffixPrompt(true);
    f.editor.setKeywords({f.block(1, 1, 2)}); // an edit on the current clip
    f.window.hide();
    PaneFixture::settle();
    EXPECT_EQ(f.state.activeEditor(), nullptr);
    EXPECT_FALSE(f.state.showExportSheet());
    EXPECT_FALSE(f.editor.showCustomSuffixPrompt());
    EXPECT_FALSE(f.editor.hasPendingSave());
    EXPECT_TRUE(f.state.timelineEdits().contains(QStringLiteral("B")));

    // Another session was loaded in between: the editor is reset and starts at its first clip.
    f.state.markSessionLoaded();
    f.window.show();
    PaneFixture::settle();
    EXPECT_EQ(f.state.activeEditor(), &f.editor);
    EXPECT_EQ(f.editor.loadedSessionGeneration, f.state.sessionLoadGeneration());
    EXPECT_EQ(f.editor.currentClipIndex(), 0);
}

TEST(MiniTimelineEditorTest, NoSessionLoadsNothingButRegistersTheEditor)
{
    PaneFixture f(false);
    f.editor.resetForSessionLoad();
    f.editor.loadedSessionGeneration = -1;
    f.window.show();
    PaneFixture::settle();
    EXPECT_TRUE(f.editor.clips().isEmpty());
    EXPECT_EQ(f.state.activeEditor(), &f.editor);
}

TEST(MiniTimelineEditorTest, HoverSkimsAndAClickSeeks)
{
    PaneFixture f;
    f.editor.setZoomScale(2); // 200 pps, content 2000 wide
    f.pane->scrollArea()->scrollToOffset(300);
    f.pane->hovered(100);
    EXPECT_EQ(f.editor.cursorViewportX, 100);
    EXPECT_DOUBLE_EQ(f.editor.hoverSeconds.value(), 2.0);
    EXPECT_DOUBLE_EQ(f.editor.skimmerSeconds().value(), 2.0);

    // A click while the skimmer shows clears it and seeks to the clicked time.
    QTest::mouseClick(f.pane->content(), Qt::LeftButton, Qt::NoModifier, QPoint(1000, 150));
    EXPECT_FALSE(f.editor.skimmerSeconds().has_value());
    EXPECT_DOUBLE_EQ(f.editor.playheadSeconds(), 5.0);

    // Skimming off: no skimmer; leaving clears the hover.
    f.editor.setIsSkimmingEnabled(false);
    f.pane->hovered(50);
    EXPECT_FALSE(f.editor.skimmerSeconds().has_value());
    f.pane->hovered(std::nullopt);
    EXPECT_FALSE(f.editor.hoverSeconds.has_value());
    EXPECT_FALSE(f.editor.cursorViewportX.has_value());

    // Hover clamps to the clip.
    f.editor.setIsSkimmingEnabled(true);
    f.pane->hovered(1900);
    EXPECT_DOUBLE_EQ(f.editor.hoverSeconds.value(), 10.0);
}

TEST(MiniTimelineEditorTest, ScrollingCountsTicksAndSuspendsFollowingUntilTheGestureEnds)
{
    PaneFixture f;
    f.editor.setZoomScale(4);
    const int ticks = f.editor.scrollTick();
    f.editor.scrollTo(500);
    EXPECT_EQ(f.editor.scrollTick(), ticks + 1);
    f.pane->scrollArea()->scrollToOffset(700);
    EXPECT_EQ(f.editor.scrollTick(), ticks + 2);

    QWheelEvent wheel(QPointF(10, 10), f.pane->scrollArea()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.pane->scrollArea()->viewport(), &wheel);
    EXPECT_EQ(f.editor.userScrollSuspendUntil, std::numeric_limits<double>::max());
    // X11 reports no end of the gesture: a quiet spell ends it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.editor.userScrollSuspendUntil < std::numeric_limits<double>::max(); },
                                5000));

    // A gesture cut short by the view going away ends too.
    QApplication::sendEvent(f.pane->scrollArea()->viewport(), &wheel);
    EXPECT_EQ(f.editor.userScrollSuspendUntil, std::numeric_limits<double>::max());
    delete f.pane;
    f.pane = nullptr;
    EXPECT_LT(f.editor.userScrollSuspendUntil, std::numeric_limits<double>::max());
    EXPECT_EQ(f.editor.timelineScrollView, nullptr);
}

TEST(MiniTimelineEditorTest, MarkerLinesFollowPlayheadSkimmerAndArmedEdge)
{
    PaneFixture f;
    TimelineMarkerLines* lines = f.pane->markerLines();
    f.editor.seek(2.0);
    EXPECT_EQ(lines->playheadLine().rect, QRectF(199.25, 0, 1.5, 236));
    EXPECT_EQ(lines->playheadLine().color, TimelineMarkerLines::playheadColor());
    EXPECT_FALSE(lines->skimLine().has_value());
    f.editor.setSkimmerSeconds(3.0);
    EXPECT_EQ(lines->playheadLine().color, QColor(Qt::white));
    EXPECT_EQ(lines->skimLine()->rect, QRectF(299.25, 0, 1.5, 236));
    // An armed edge whose block is gone draws nothing.
    const EditorKeyword block = f.block(1, 1, 4);
    f.load({block});
    f.editor.setSelectedEdge(TimelineEdgeKind {TimelineEdgeKind::Kind::keywordEnd, block.id});
    EXPECT_EQ(lines->armedEdgeLine()->rect, QRectF(399, 0, 2, 236));
    f.load({});
    EXPECT_FALSE(lines->armedEdgeLine().has_value());
}

TEST(MiniTimelineEditorTest, KeyCommandsReachTheEditor)
{
    PaneFixture f;
    TimelineKeyboardView* keys = f.pane->keyboardView();
    const EditorKeyword a = f.block(1, 1, 3);
    const EditorKeyword b = f.block(2, 4, 6);
    f.load({a, b});

    // Arrows: a frame, or 24 frames at 25 fps without the blip.
    f.editor.seek(1.0);
    keys->dispatch(ShortcutAction::stepForwardFrame);
    EXPECT_NEAR(f.editor.playheadSeconds(), 1.04, 1e-9);
    keys->dispatch(ShortcutAction::stepForwardSecond);
    EXPECT_NEAR(f.editor.playheadSeconds(), 1.04 + 24.0 / 25.0, 1e-9);

    // A digit without a selected caption does nothing.
    TimelineKeyboardCallbacks c = f.pane->keyboardCallbacks();
    c.onNumberKey(3);
    EXPECT_EQ(f.editor.keywords().size(), 2);

    // Return with two blocks selected does nothing; with one it opens the change overlay.
    f.editor.setSelectedKeywordIds({a.id, b.id});
    keys->dispatch(ShortcutAction::openKeywordPopup);
    EXPECT_FALSE(f.editor.showKeywordPopover());
    f.editor.setSelectedKeywordIds({a.id});
    keys->dispatch(ShortcutAction::openKeywordPopup);
    EXPECT_TRUE(f.editor.showKeywordPopover());

    // Escape clears every selection and closes the popups, not the pane's insert form.
    f.pane->showInsertForm = true;
    f.editor.setSelectedCaptionId(QUuid::createUuid());
    f.editor.setShowTitleQuickAdd(true);
    f.editor.setSelectedEdge(TimelineEdgeKind {TimelineEdgeKind::Kind::keywordStart, a.id});
    keys->dispatch(ShortcutAction::deselectAll);
    EXPECT_TRUE(f.editor.selectedKeywordIds().isEmpty());
    EXPECT_FALSE(f.editor.selectedCaptionId().has_value());
    EXPECT_FALSE(f.editor.showKeywordPopover());
    EXPECT_FALSE(f.editor.showTitleQuickAdd());
    EXPECT_FALSE(f.editor.selectedEdge().has_value());
    EXPECT_TRUE(f.pane->showInsertForm);
    f.pane->showInsertForm = false;

    // Previous clip on the first clip does nothing; next clip moves on.
    keys->dispatch(ShortcutAction::previousClip);
    EXPECT_EQ(f.editor.currentClipIndex(), 0);
    keys->dispatch(ShortcutAction::nextClip);
    EXPECT_EQ(f.editor.currentClipIndex(), 1);

    // Up and Down over the keyword palette move the palette, not the playhead.
    int paletteSteps = 0;
    f.editor.keywordPaletteArrowHandler = [&](int step) { paletteSteps += step; };
    f.editor.hoveredPanel = EditorState::HoveredMiniTimelinePanel::keywordPalette;
    const double before = f.editor.playheadSeconds();
    keys->dispatch(ShortcutAction::nextEditPoint);
    keys->dispatch(ShortcutAction::nextEditPoint);
    EXPECT_EQ(paletteSteps, 2);
    EXPECT_EQ(f.editor.playheadSeconds(), before);
    f.editor.hoveredPanel.reset();

    // Zoom in keeps the playhead's screen position; zoom to fit scrolls back to the start.
    f.editor.seek(5.0);
    const double screenX = 5.0 * f.pps() - f.pane->scrollArea()->scrollOffset();
    keys->dispatch(ShortcutAction::zoomIn);
    EXPECT_DOUBLE_EQ(f.editor.zoomScale(), 1.25);
    EXPECT_NEAR(5.0 * f.pps() - f.pane->scrollArea()->scrollOffset(), screenX, 1.0);
    keys->dispatch(ShortcutAction::zoomToFit);
    EXPECT_DOUBLE_EQ(f.editor.zoomScale(), 1.0);
    EXPECT_EQ(f.pane->scrollArea()->scrollOffset(), 0);

    // The title quick-add opens anchored above the playhead.
    keys->dispatch(ShortcutAction::openTitleQuickAdd);
    EXPECT_TRUE(f.editor.showTitleQuickAdd());
    EXPECT_EQ(f.pane->popupPosition, QPointF(500, -20));
    EXPECT_TRUE(f.pane->isTextEditing());
}

TEST(MiniTimelineEditorTest, SaveReportsSuccessOnlyWhenTheSessionWasWritten)
{
    QTemporaryDir dir;
    SessionManager sessions(dir.filePath(QStringLiteral("Sessions")));
    PaneFixture f(false);
    auto* pane = new MiniTimelineEditor(f.state, f.editor, nullptr, &sessions);
    pane->keyboardView()->dispatch(ShortcutAction::saveSession);
    EXPECT_EQ(f.state.statusMessage(), QStringLiteral("Session saved"));

    // A session folder that cannot be written: the status line says so.
    const QString folder = sessions.sessionFolder(*sessions.currentSessionId());
    QFile::remove(folder + QStringLiteral("/session.json"));
    QDir(folder).mkdir(QStringLiteral("session.json")); // a folder in the file's place
    f.state.setStatusMessage({});
    pane->keyboardView()->dispatch(ShortcutAction::saveSession);
    EXPECT_EQ(f.state.statusMessage(), MiniTimelineEditor::saveFailedMessage());
    delete pane;
}

TEST(MiniTimelineEditorTest, RulerDragsSetTheTriggerPointsInOneUndoStep)
{
    PaneFixture f;
    MiniTimelineRulerTrack* ruler = f.pane->ruler();
    ASSERT_DOUBLE_EQ(f.pps(), 100);

    drag(ruler, 300, 100);
    EXPECT_DOUBLE_EQ(f.editor.triggerStart().value(), 1.0);
    EXPECT_DOUBLE_EQ(f.editor.triggerEnd().value(), 3.0);
    EXPECT_EQ(f.undo.undoCount(), 1);
    EXPECT_TRUE(f.editor.clipHasBeenEdited);

    drag(ruler, 50, 1200);
    EXPECT_DOUBLE_EQ(f.editor.triggerStart().value(), 0.5);
    EXPECT_DOUBLE_EQ(f.editor.triggerEnd().value(), 10.0);
    EXPECT_EQ(f.undo.undoCount(), 2);
    f.undo.undo();
    EXPECT_DOUBLE_EQ(f.editor.triggerStart().value(), 1.0);
    EXPECT_DOUBLE_EQ(f.editor.triggerEnd().value(), 3.0);

    // The out-point handle dragged left past the in point stops 0.2 s after it.
    drag(ruler, 301, 20);
    EXPECT_NEAR(f.editor.triggerEnd().value(), 1.2, 1e-9);
    EXPECT_DOUBLE_EQ(f.editor.triggerStart().value(), 1.0);

    // A drag too short to set a range leaves no step and no edited mark.
    f.editor.clipHasBeenEdited = false;
    const int steps = f.undo.undoCount();
    drag(ruler, 700, 710);
    EXPECT_EQ(f.undo.undoCount(), steps);
    EXPECT_FALSE(f.editor.clipHasBeenEdited);

    // A plain click seeks.
    QTest::mouseClick(ruler, Qt::LeftButton, Qt::NoModifier, QPoint(650, 10));
    EXPECT_DOUBLE_EQ(f.editor.playheadSeconds(), 6.5);

    // In a Done group the drag is refused once, counted, and changes nothing.
    f.markDone();
    const int rejections = f.editor.lockedEditRejections();
    drag(ruler, 500, 900);
    EXPECT_EQ(f.editor.lockedEditRejections(), rejections + 1);
    EXPECT_EQ(f.undo.undoCount(), steps);
    EXPECT_DOUBLE_EQ(f.editor.triggerStart().value(), 1.0);
}

TEST(MiniTimelineEditorTest, RenamingATitleTakesTheTextAsTypedInOneStep)
{
    PaneFixture f;
    const EditorState::ZusatztitelBlock title(QStringLiteral("Flashback"), 2, 4);
    f.load({}, {title});
    MiniTimelineZusatztitelTrack* lane = f.pane->zusatztitelTrack();

    f.editor.setZtEditText(title.label);
    f.editor.setEditingZusatztitelId(title.id);
    ASSERT_NE(lane->renameField(), nullptr);
    EXPECT_TRUE(f.pane->isTextEditing());
    EXPECT_TRUE(QTest::qWaitFor([&] { return lane->renameField()->hasFocus(); }, 3000));
    lane->renameField()->selectAll();
    QTest::keyClicks(lane->renameField(), QStringLiteral("Insert 2"));
    QTest::keyClick(lane->renameField(), Qt::Key_Return);
    EXPECT_EQ(f.editor.zusatztitel().first().label, QStringLiteral("Insert 2"));
    EXPECT_FALSE(f.editor.editingZusatztitelId().has_value());
    EXPECT_EQ(f.undo.undoCount(), 1);
    f.undo.undo();
    EXPECT_EQ(f.editor.zusatztitel().first().label, QStringLiteral("Flashback"));

    // Escape keeps the label; an emptied field gives an empty label.
    f.editor.setZtEditText(QString());
    f.editor.setEditingZusatztitelId(title.id);
    QTest::keyClick(lane->renameField(), Qt::Key_Escape);
    EXPECT_EQ(f.editor.zusatztitel().first().label, QStringLiteral("Flashback"));
    f.editor.setEditingZusatztitelId(title.id);
    f.editor.setZtEditText(QString());
    QTest::keyClick(lane->renameField(), Qt::Key_Return);
    EXPECT_EQ(f.editor.zusatztitel().first().label, QString());

    // In a Done group the rename is refused and counted.
    f.load({}, {title});
    f.markDone();
    const int rejections = f.editor.lockedEditRejections();
    f.editor.setZtEditText(QStringLiteral("Other"));
    f.editor.setEditingZusatztitelId(title.id);
    QTest::keyClick(lane->renameField(), Qt::Key_Return);
    EXPECT_EQ(f.editor.zusatztitel().first().label, QStringLiteral("Flashback"));
    EXPECT_EQ(f.editor.lockedEditRejections(), rejections + 1);
}

TEST(MiniTimelineEditorTest, LabelPickerCreatesTheDrawnTitle)
{
    PaneFixture f;
    f.load({}, {EditorState::ZusatztitelBlock(QStringLiteral("Flashback"), 1, 2),
                EditorState::ZusatztitelBlock(QStringLiteral("Location"), 5, 6)});
    f.editor.setPendingZtStart(5);
    f.editor.setPendingZtEnd(7);
    f.editor.setZtNewLabel(QString());
    f.editor.setShowZtLabelPicker(true);
    MiniTimelineZusatztitelLabelPicker* picker = f.pane->labelPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->width(), 300);
    EXPECT_TRUE(picker->existingSection()->isVisibleTo(picker));
    EXPECT_EQ(picker->filteredExistingLabels(), QStringList({"Flashback", "Location"}));

    // Typing filters by the trimmed text in any letter case; the keys reach the field, not the timeline.
    EXPECT_TRUE(QTest::qWaitFor([&] { return picker->field()->hasFocus(); }, 3000));
    const double playhead = f.editor.playheadSeconds();
    QTest::keyClicks(picker->field(), QStringLiteral(" LOC "));
    EXPECT_EQ(picker->filteredExistingLabels(), QStringList({"Location"}));
    EXPECT_EQ(f.editor.playheadSeconds(), playhead);

    // OK with the text as typed; the new title comes after an equal start.
    QTest::keyClick(picker->field(), Qt::Key_Return);
    EXPECT_FALSE(f.editor.showZtLabelPicker());
    ASSERT_EQ(f.editor.zusatztitel().size(), 3);
    EXPECT_EQ(f.editor.zusatztitel()[1].label, QStringLiteral("Location"));
    EXPECT_EQ(f.editor.zusatztitel()[2].label, QStringLiteral(" LOC "));
    EXPECT_EQ(f.undo.undoCount(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.pane->labelPicker() == nullptr; }, 3000));

    // An empty field gives "Additional Title"; Escape leaves no title.
    f.editor.setZtNewLabel(QString());
    f.editor.setShowZtLabelPicker(true);
    QTest::keyClick(f.pane->labelPicker()->field(), Qt::Key_Return);
    EXPECT_EQ(f.editor.zusatztitel().size(), 4);
    EXPECT_TRUE(f.editor.allZusatztitelLabels().indexOf(QStringLiteral("Additional Title")) < 0);
    f.editor.setShowZtLabelPicker(true);
    QTest::keyClick(f.pane->labelPicker()->field(), Qt::Key_Escape);
    EXPECT_FALSE(f.editor.showZtLabelPicker());
    EXPECT_EQ(f.editor.zusatztitel().size(), 4);
}

TEST(MiniTimelineEditorTest, LockedNoticeShowsForNewRefusalsOnly)
{
    PaneFixture f;
    LockedEditNotice* notice = f.pane->lockedEditNotice();
    EXPECT_FALSE(notice->isNoticeVisible());
    f.markDone();
    f.pane->keyboardView()->dispatch(ShortcutAction::toggleDiscardAtPlayhead);
    EXPECT_EQ(f.editor.lockedEditRejections(), 1);
    EXPECT_TRUE(notice->isNoticeVisible());
    EXPECT_TRUE(f.pane->mainTrack()->doneStripes()->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !notice->isNoticeVisible(); }, 6000));

    // Coming back on screen does not show it again for the earlier refusal.
    f.window.hide();
    f.window.show();
    PaneFixture::settle();
    EXPECT_FALSE(notice->isNoticeVisible());
}

TEST(MiniTimelineEditorTest, BlocksTitlesAndCaptionsAreAccessibleByTheirLabels)
{
    PaneFixture f;
    f.load({f.block(1, 1, 3)}, {EditorState::ZusatztitelBlock(QStringLiteral("Flashback"), 4, 6)}, {{7, 8}});
    f.editor.setCaptions({EditorCaption {QUuid::createUuid(), QStringLiteral("Where were you"), 1.2, 2.5, std::nullopt}});
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(f.pane);
    ASSERT_NE(root, nullptr);
    for (const QString& name : {QStringLiteral("001 MAYA"), QStringLiteral("Flashback"), QStringLiteral("DISCARD"),
                                QStringLiteral("Where were you")}) {
        QAccessibleInterface* item = findByName(root, name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        EXPECT_FALSE(item->rect().isEmpty()) << name.toStdString();
    }
}

TEST(MiniTimelineEditorTest, KeywordsScreenShowsPanelsByTheirFlags)
{
    EditingTestSupport::EditingFixture f;
    f.state.setSessionLoaded(false);
    EditorState empty;
    empty.setAppState(&f.state);
    KeywordsView screen(f.state, empty);
    screen.resize(1400, 800);
    screen.show();
    PaneFixture::settle();
    // No clips: only the pane, padded 8 on all sides.
    EXPECT_FALSE(screen.clipGroupsTile()->isVisible());
    EXPECT_FALSE(screen.keywordPaletteTile()->isVisible());
    EXPECT_EQ(screen.paneMargins(), QMargins(8, 8, 8, 8));
    // The keywords panel shows without clips.
    f.state.setShowKeywordPaletteTile(true);
    EXPECT_TRUE(screen.keywordPaletteTile()->isVisible());
    EXPECT_EQ(screen.paneMargins(), QMargins(8, 8, 0, 8));
    // With clips the clip groups panel shows; closing it leaves the other flag alone.
    empty.setClips(f.editor.clips());
    EXPECT_TRUE(screen.clipGroupsTile()->isVisible());
    EXPECT_EQ(screen.paneMargins().left(), 0);
    screen.clipGroupsPanel()->closeButton()->click();
    EXPECT_FALSE(f.state.showClipGroupsTile());
    EXPECT_TRUE(f.state.showKeywordPaletteTile());
    EXPECT_FALSE(screen.clipGroupsTile()->isVisible());
    EXPECT_EQ(screen.paneMargins().left(), 8);
}
