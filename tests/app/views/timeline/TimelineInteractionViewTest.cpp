// The mouse layer of the timeline lanes: the hit test and cursor (pure), what a press starts per
// modifier, real press → move → release sequences on an offscreen view of known size and scale
// (100 points per second), click counting and the delayed edge arming, and the context menu.
#include "../../editor/editing/EditingTestSupport.h"

#include "editor/drag/DragPreviewState.h"
#include "editor/editing/EditGate.h"
#include "model/keywords/KeywordSuffix.h"
#include "views/timeline/TimelineInteractionView.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

using Hit = TimelineHitResult;
using HK = TimelineHitResult::Kind;
using View = TimelineInteractionView;
using GK = View::GestureKind;

constexpr double mainY = 100; // a point in the main lane
constexpr double ztY = 18;    // a point in the title lane

EditorKeyword kw(double start, double end)
{
    return EditorKeyword(QUuid::createUuid(), start, end, ConfidenceLevel::high);
}

// The same 36 and 3 give a title-lane boundary of 37.5 in the tests below. So ztY at 18 lies in
// the title lane and mainY at 100 in the main lane.
Hit hitAt(const View::Lanes& lanes, double x, double y, double pps)
{
    return View::timelineHit(lanes, QPointF(x, y), pps, 36, 3);
}

// The view is 1000 × 169 at 100 pps, so x in points divided by 100 gives seconds. The clock
// supplies every event's timestamp. Each press moves it on 1000 ms by default, far past the 300 ms
// double-click interval. So clicks count as doubles only when a test passes a shorter `after`.
struct InteractionFixture : EditingTestSupport::EditingFixture {
    DragPreviewState preview;
    View view {editor, preview};
    ulong clock = 1000;

    InteractionFixture()
    {
        view.resize(1000, 169);
        view.pps = 100;
        view.setDoubleClickIntervalMs(300);
    }

    void send(QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers mods = {}, Qt::MouseButton = Qt::NoButton)
    {
        QMouseEvent e(type, p, view.mapToGlobal(p), button, buttons, mods);
        e.setTimestamp(clock);
        QApplication::sendEvent(&view, &e);
    }
    void press(QPointF p, Qt::KeyboardModifiers mods = {}, ulong after = 1000)
    {
        clock += after;
        send(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, mods);
    }
    void move(QPointF p, Qt::KeyboardModifiers mods = {})
    {
        clock += 10;
        send(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, mods);
    }
    void release(QPointF p, Qt::KeyboardModifiers mods = {})
    {
        clock += 10;
        send(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, mods);
    }
    // The midpoint move gives the view two movements before the release, the way a real drag
    // arrives.
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers mods = {})
    {
        press(from, mods);
        move(QPointF((from.x() + to.x()) / 2, (from.y() + to.y()) / 2), mods);
        move(to, mods);
        release(to, mods);
    }
    void click(QPointF p, Qt::KeyboardModifiers mods = {}, ulong after = 1000)
    {
        press(p, mods, after);
        release(p, mods);
    }
    // The steps are counted by undoing all the way and then redoing as many. The stack and the
    // lanes end up as they were, so tests can count undo steps and still undo afterwards.
    int undoSteps()
    {
        int n = 0;
        while (undo.canUndo()) {
            undo.undo();
            ++n;
        }
        for (int i = 0; i < n; ++i)
            undo.redo();
        return n;
    }
};

}

// ---- Geometry and hit test ----------------------------------------------------------------------------

TEST(TimelineInteractionGeometryTest, LaneBoundaryToleranceAndMarquee)
{
    // 37.5 itself belongs to the main lane, and 36.5 to the title lane. At 8 pps, x 80 is 10 s.
    // The edge tolerance is 0.4 s at 8 pps (3.2 points), 0.2 s at 30 pps and 0.1 s at 100 pps.
    EXPECT_DOUBLE_EQ(View::ztLaneBoundary(36, 3), 37.5);
    const View::Lanes none;
    EXPECT_EQ(hitAt(none, 80, 37.5, 8).kind, HK::empty);
    EXPECT_EQ(hitAt(none, 80, 36.5, 8).kind, HK::emptyZt);
    EXPECT_DOUBLE_EQ(hitAt(none, 80, 36.5, 8).seconds, 10);
    EXPECT_DOUBLE_EQ(View::edgeToleranceSeconds(8), 0.4);
    EXPECT_DOUBLE_EQ(View::edgeToleranceSeconds(100), 0.1);
    EXPECT_DOUBLE_EQ(View::edgeToleranceSeconds(30), 0.2);
    // The marquee reaches the title lane when either of its y values lies above 37.5. Touching
    // 37.5 exactly does not count.
    EXPECT_TRUE(View::marqueeCoversZtLane(100, 37, 36, 3));
    EXPECT_TRUE(View::marqueeCoversZtLane(20, 100, 36, 3));
    EXPECT_FALSE(View::marqueeCoversZtLane(100, 37.5, 36, 3));
}

TEST(TimelineInteractionGeometryTest, HitCases)
{
    // A title of 0.5 s at 8 pt/s is hit over 40 points: 12 start handle, 16 body, 12 end handle.
    View::Lanes titles;
    titles.zusatztitel = {EditorState::ZusatztitelBlock(QStringLiteral("T"), 10, 10.5)};
    const QUuid t = titles.zusatztitel[0].id;
    EXPECT_EQ(hitAt(titles, 79.5, ztY, 8).kind, HK::emptyZt);
    EXPECT_EQ(hitAt(titles, 80, ztY, 8), Hit::withId(HK::zusatztitelLeftEdge, t));
    EXPECT_EQ(hitAt(titles, 92, ztY, 8), Hit::withId(HK::zusatztitelLeftEdge, t));
    EXPECT_EQ(hitAt(titles, 93, ztY, 8), Hit::withId(HK::zusatztitel, t));
    EXPECT_EQ(hitAt(titles, 108, ztY, 8), Hit::withId(HK::zusatztitelRightEdge, t));
    EXPECT_EQ(hitAt(titles, 120, ztY, 8), Hit::withId(HK::zusatztitelRightEdge, t));
    EXPECT_EQ(hitAt(titles, 120.5, ztY, 8).kind, HK::emptyZt);
    EXPECT_EQ(hitAt(titles, 100, mainY, 8).kind, HK::empty); // the main lane never sees titles

    // A gap of 0.4 s still forms a cut at the left block's end; 0.5 s does not.
    View::Lanes near;
    near.keywords = {kw(5, 10), kw(0, 4.6)}; // list order differs from start order
    // Blocks end at 4.6 and start at 5, a gap of 0.4 s, which equals the tolerance at 8 pps. The
    // roll's left id is the block that starts first, keywords[1], whatever the list order.
    EXPECT_EQ(hitAt(near, 4.7 * 8, mainY, 8), Hit::roll(near.keywords[1].id, near.keywords[0].id));
    View::Lanes apart;
    apart.keywords = {kw(0, 4.5), kw(5, 10)};
    // With a 0.5 s gap there is no cut. Each side gets its own edge: 4.6 s is near the first
    // block's end and 4.95 s near the second block's start.
    EXPECT_EQ(hitAt(apart, 4.6 * 8, mainY, 8), Hit::withId(HK::keywordRightEdge, apart.keywords[0].id));
    EXPECT_EQ(hitAt(apart, 4.95 * 8, mainY, 8), Hit::withId(HK::keywordLeftEdge, apart.keywords[1].id));

    // Within the tolerance of a block's start and inside the previous body: the edge.
    View::Lanes overlap;
    overlap.keywords = {kw(0, 5), kw(3, 8)};
    // 2.8 s lies in the first block's body but within 0.4 s of the second block's start at 3, and
    // the edge wins. At 2.0 s, outside the tolerance, the body is hit.
    EXPECT_EQ(hitAt(overlap, 2.8 * 8, mainY, 8), Hit::withId(HK::keywordLeftEdge, overlap.keywords[1].id));
    EXPECT_EQ(hitAt(overlap, 2.0 * 8, mainY, 8), Hit::withId(HK::keyword, overlap.keywords[0].id));

    // A 0.2 s block at 20 pt/s is hit over 30 points, except where the next block's span lies.
    View::Lanes narrow;
    narrow.keywords = {kw(10, 10.2), kw(11, 15)};
    // The 0.2 s block starts at 200 points and is hit over 30 points, up to 230, or 11.5 s. At
    // 11.45 s the next block, starting at 11 s (220 points), takes the hit instead.
    EXPECT_EQ(hitAt(narrow, 10.5 * 20, mainY, 20), Hit::withId(HK::keyword, narrow.keywords[0].id));
    EXPECT_EQ(hitAt(narrow, 11.45 * 20, mainY, 20), Hit::withId(HK::keyword, narrow.keywords[1].id));
    View::Lanes alone;
    alone.keywords = {kw(10, 10.2), kw(12, 15)};
    // With the next block starting at 12 s, 11.45 s (229 points) still falls in the widened span.
    // 11.6 s (232 points) lies past it.
    EXPECT_EQ(hitAt(alone, 11.45 * 20, mainY, 20), Hit::withId(HK::keyword, alone.keywords[0].id));
    EXPECT_EQ(hitAt(alone, 11.6 * 20, mainY, 20).kind, HK::empty);

    // Discard cuts: the range before the keyword (isCrewLeft), and after it.
    View::Lanes crew;
    crew.keywords = {kw(5, 8)};
    crew.crewTalk = {TimeRange {2, 5}, TimeRange {8, 9}};
    // The Discard 2 to 5 ends where the keyword starts, so a hit at 5.1 s is a roll with Discard 0
    // on the left. At 7.9 s the roll is with Discard 1 (8 to 9) on the right, so the flag is
    // false.
    EXPECT_EQ(hitAt(crew, 5.1 * 8, mainY, 8), Hit::crewKeywordRoll(0, crew.keywords[0].id, true));
    EXPECT_EQ(hitAt(crew, 7.9 * 8, mainY, 8), Hit::crewKeywordRoll(1, crew.keywords[0].id, false));
    EXPECT_EQ(hitAt(crew, 2.1 * 8, mainY, 8), Hit::withIndex(HK::crewTalkLeftEdge, 0));
    EXPECT_EQ(hitAt(crew, 3.5 * 8, mainY, 8), Hit::withIndex(HK::crewTalk, 0));
    // The keyword/keyword cut is tested first.
    crew.keywords.append(kw(8, 9));
    // At 8 s a keyword cut and Discard 1's start meet, and the roll between the two keywords is
    // chosen.
    EXPECT_EQ(hitAt(crew, 8 * 8, mainY, 8).kind, HK::rollEdit);
}

TEST(TimelineInteractionGeometryTest, HoverCursor)
{
    View::Lanes lanes;
    lanes.keywords = {kw(1, 2)};
    using CK = View::CursorKind;
    const auto cursor = [&](Hit hit, bool locked = false) { return View::cursorKind(lanes, hit, 100, locked, false); };
    // Trim edges show inward resize cursors. On empty main-lane space the crosshair appears only
    // near a block's end: 2.05 s is 5 points past the end at 2, while 2.2 s (20 points past) shows
    // the open hand. When locked, blocks show not-allowed and empty space shows the plain arrow.
    EXPECT_EQ(cursor(Hit::withId(HK::keyword, {})), CK::openHand);
    EXPECT_EQ(cursor(Hit::withId(HK::keywordLeftEdge, {})), CK::resizeRight);
    EXPECT_EQ(cursor(Hit::withId(HK::zusatztitelRightEdge, {})), CK::resizeLeft);
    EXPECT_EQ(cursor(Hit::emptyAt(HK::emptyZt, 5)), CK::crosshair);
    EXPECT_EQ(cursor(Hit::emptyAt(HK::empty, 2.05)), CK::crosshair); // 5 points right of an end
    EXPECT_EQ(cursor(Hit::emptyAt(HK::empty, 2.2)), CK::openHand);
    EXPECT_EQ(cursor(Hit::withId(HK::keyword, {}), true), CK::notAllowed);
    EXPECT_EQ(cursor(Hit::emptyAt(HK::empty, 2.2), true), CK::arrow);
}

// ---- What a press starts ---------------------------------------------------------------------------------

TEST(TimelineInteractionGestureTest, PressTablePerModifierColumn)
{
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    // `engine` builds a choice that runs a drag engine of the given kind. `plain` builds a gesture
    // the view handles itself, with no engine and no id.
    const auto engine = [](DragEngineKind k) { return View::GestureChoice {GK::engine, k, {}}; };
    const auto plain = [](GK kind) { return View::GestureChoice {kind, std::nullopt, {}}; };
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier, opt = Qt::AltModifier, cmd = Qt::ControlModifier;
    const Qt::KeyboardModifiers optCmd = Qt::AltModifier | Qt::ControlModifier;
    struct Case {
        Hit hit;
        Qt::KeyboardModifiers mods;
        View::GestureChoice expected;
    };
    // Alt on a body duplicates it, even with Shift held. Ctrl draws a new keyword and Ctrl+Alt a
    // Discard, even when the press lands on a block. On a cut, Shift ripples the left block's end,
    // Alt sets the roll's asymmetric flag, and Ctrl changes nothing. On empty main-lane space a
    // plain or Shift press starts a marquee, and Alt starts nothing.
    const QList<Case> cases {
        {Hit::withId(HK::keyword, a), {}, engine(DragEngineKind::moveKeyword(a))},
        {Hit::withId(HK::keyword, a), shift, engine(DragEngineKind::rippleMoveKeyword(a))},
        {Hit::withId(HK::keyword, a), opt, View::GestureChoice {GK::duplicateKeyword, std::nullopt, a}},
        {Hit::withId(HK::keyword, a), shift | opt, View::GestureChoice {GK::duplicateKeyword, std::nullopt, a}},
        {Hit::withId(HK::keyword, a), cmd, plain(GK::createKeyword)},
        {Hit::withId(HK::keyword, a), optCmd, plain(GK::createCrewTalk)},
        {Hit::withId(HK::keywordLeftEdge, a), shift, engine(DragEngineKind::rippleTrimKeywordStart(a))},
        {Hit::withId(HK::keywordRightEdge, a), cmd, engine(DragEngineKind::trimKeywordEnd(a))},
        {Hit::roll(a, b), {}, engine(DragEngineKind::rollEdit(a, b, false))},
        {Hit::roll(a, b), shift, engine(DragEngineKind::rippleTrimKeywordEnd(a))},
        {Hit::roll(a, b), opt, engine(DragEngineKind::rollEdit(a, b, true))},
        {Hit::roll(a, b), cmd, engine(DragEngineKind::rollEdit(a, b, false))},
        {Hit::roll(a, b), optCmd, engine(DragEngineKind::rollEdit(a, b, true))},
        {Hit::withIndex(HK::crewTalk, 1), shift, engine(DragEngineKind::moveCrewTalk(1))},
        {Hit::crewKeywordRoll(0, a, true), opt, engine(DragEngineKind::crewKeywordRoll(0, a, true))},
        {Hit::withId(HK::zusatztitel, a), shift, engine(DragEngineKind::rippleMoveZusatztitel(a))},
        {Hit::withId(HK::zusatztitelLeftEdge, a), opt, engine(DragEngineKind::trimZusatztitelStart(a))},
        {Hit::emptyAt(HK::emptyZt, 1), optCmd, plain(GK::createZusatztitel)},
        {Hit::emptyAt(HK::empty, 1), {}, plain(GK::marquee)},
        {Hit::emptyAt(HK::empty, 1), shift, plain(GK::marquee)},
        {Hit::emptyAt(HK::empty, 1), opt, plain(GK::none)},
        {Hit::emptyAt(HK::empty, 1), cmd, plain(GK::createKeyword)},
        {Hit::emptyAt(HK::empty, 1), optCmd, plain(GK::createCrewTalk)},
    };
    // The hit kind and the modifier bits go into the message so a failing row can be found.
    for (const Case& c : cases)
        EXPECT_EQ(View::chooseGesture(c.hit, c.mods, false), c.expected) << int(c.hit.kind) << " " << c.mods.toInt();

    // Locked: marquee on empty main-lane space, nothing with Option, refused otherwise.
    EXPECT_EQ(View::chooseGesture(Hit::emptyAt(HK::empty, 1), {}, true).kind, GK::marquee);
    EXPECT_EQ(View::chooseGesture(Hit::emptyAt(HK::empty, 1), opt, true).kind, GK::none);
    EXPECT_EQ(View::chooseGesture(Hit::emptyAt(HK::empty, 1), cmd, true).kind, GK::refused);
    EXPECT_EQ(View::chooseGesture(Hit::emptyAt(HK::emptyZt, 1), {}, true).kind, GK::refused);
    EXPECT_EQ(View::chooseGesture(Hit::withId(HK::keyword, a), {}, true).kind, GK::refused);
}

TEST(TimelineInteractionGestureTest, SelectionGroup)
{
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), t = QUuid::createUuid();
    const QSet<QUuid> kws {a, b};
    const QSet<QUuid> titles {t};
    // Moving a selected keyword, plainly or by ripple, carries the whole keyword selection. An
    // unselected keyword, a trim, or a title move on an id outside the title selection carries
    // none. Only the title selection is carried for titles.
    EXPECT_EQ(View::selectionGroup(DragEngineKind::moveKeyword(a), kws, titles), kws);
    EXPECT_EQ(View::selectionGroup(DragEngineKind::rippleMoveKeyword(a), kws, titles), kws);
    EXPECT_TRUE(View::selectionGroup(DragEngineKind::moveKeyword(QUuid::createUuid()), kws, titles).isEmpty());
    EXPECT_TRUE(View::selectionGroup(DragEngineKind::trimKeywordStart(a), kws, titles).isEmpty());
    EXPECT_EQ(View::selectionGroup(DragEngineKind::moveZusatztitel(t), kws, titles), titles);
    EXPECT_TRUE(View::selectionGroup(DragEngineKind::moveZusatztitel(a), kws, titles).isEmpty());
}

// ---- Press → move → release ---------------------------------------------------------------------------------

TEST(TimelineInteractionGestureTest, TwoPointsIsAClickTwoAndAHalfADrag)
{
    InteractionFixture f;
    f.load({f.block(1, 2, 4)});
    f.editor.seek(0);
    f.press(QPointF(800, mainY));
    // The press and release lie 2 points apart horizontally, so this is still a click. It seeks to
    // 802 / 100 = 8.02 s, and the block stays put.
    f.move(QPointF(802, mainY + 30)); // vertical travel never counts
    f.release(QPointF(802, mainY + 30));
    EXPECT_NEAR(f.editor.playheadSeconds(), 8.02, 1e-9); // a click on empty space seeks
    EXPECT_EQ(f.lane(), QStringList {"1@2-4"});

    f.press(QPointF(300, mainY));
    // A travel of 2.5 points already counts as dragging. The move to 400 shifts the block by 1 s.
    // The preview shows 3 s while the drag runs, is cleared on release, and the result is one undo
    // step.
    f.move(QPointF(302.5, mainY));
    EXPECT_TRUE(f.view.hasDragged());
    f.move(QPointF(400, mainY));
    ASSERT_TRUE(f.preview.previewKeywords());
    EXPECT_DOUBLE_EQ(f.preview.previewKeywords()->first().startSeconds, 3);
    f.release(QPointF(400, mainY));
    EXPECT_EQ(f.lane(), QStringList {"1@3-5"});
    EXPECT_FALSE(f.preview.previewKeywords());
    EXPECT_EQ(f.undoSteps(), 1);
    f.undo.undo();
    EXPECT_EQ(f.lane(), QStringList {"1@2-4"});
}

TEST(TimelineInteractionGestureTest, AGestureThatChangesNothingLeavesNoUndoStep)
{
    InteractionFixture f;
    f.load({f.block(1, 2, 4)});
    f.press(QPointF(300, mainY));
    f.move(QPointF(350, mainY));
    // The block returns to its starting place, so the lanes are unchanged and no undo step is
    // recorded.
    f.move(QPointF(300, mainY)); // back where it started
    f.release(QPointF(300, mainY));
    EXPECT_EQ(f.lane(), QStringList {"1@2-4"});
    EXPECT_EQ(f.undoSteps(), 0);
}

TEST(TimelineInteractionGestureTest, OptionDragDuplicatesAndOneUndoRemovesTheCopy)
{
    InteractionFixture f;
    f.load({f.block(1, 2, 4)});
    const QUuid original = f.editor.keywords()[0].id;
    // The drag from 300 to 700 is 4 s, so the copy lands at 6 and the original stays at 2. The
    // copy keeps the original's line, is marked as user-corrected, and becomes the only selected
    // block.
    f.drag(QPointF(300, mainY), QPointF(700, mainY), Qt::AltModifier);
    ASSERT_EQ(f.editor.keywords().size(), 2);
    EXPECT_EQ(f.editor.keywords()[0].id, original);
    EXPECT_EQ(f.editor.keywords()[0].startSeconds, 2);
    const EditorKeyword& copy = f.editor.keywords()[1];
    EXPECT_NE(copy.id, original);
    EXPECT_EQ(copy.keywordId, f.line[1]);
    EXPECT_DOUBLE_EQ(copy.startSeconds, 6);
    EXPECT_TRUE(copy.isUserCorrected);
    EXPECT_FALSE(copy.filledGapFromSuccessor);
    EXPECT_EQ(f.editor.selectedKeywordIds(), QSet<QUuid> {copy.id});
    EXPECT_EQ(f.undoSteps(), 1);
    f.undo.undo();
    EXPECT_EQ(f.lane(), QStringList {"1@2-4"});
}

TEST(TimelineInteractionGestureTest, AsymmetricRollKeepsItsFirstSide)
{
    InteractionFixture f;
    f.load({f.block(1, 0, 5), f.block(2, 5, 10)});
    // Option on the cut, first movement left, then back towards the start.
    f.press(QPointF(500, mainY), Qt::AltModifier);
    // The first movement is leftwards, so only the left block's end follows. The later move to 460
    // still moves that end, to 4.6 s, leaving the right block at 5 and a gap between them.
    f.move(QPointF(450, mainY), Qt::AltModifier);
    f.move(QPointF(460, mainY), Qt::AltModifier);
    f.release(QPointF(460, mainY), Qt::AltModifier);
    // Only the left block's end moved.
    EXPECT_EQ(f.lane(), (QStringList {"1@0-4.6", "2@5-10"}));

}

TEST(TimelineInteractionGestureTest, ShiftOnACutRipplesTheLeftEnd)
{
    InteractionFixture f;
    f.load({f.block(1, 0, 5), f.block(2, 5, 10)});
    // The cut moves 1 s to the right. The left block ends at 6, and the right block shifts whole
    // by the same second, from 5–10 to 6–11.
    f.drag(QPointF(500, mainY), QPointF(600, mainY), Qt::ShiftModifier);
    EXPECT_EQ(f.lane(), (QStringList {"1@0-6", "2@6-11"}));
}

TEST(TimelineInteractionGestureTest, CreationsByDrawing)
{
    InteractionFixture f;
    f.load({});
    f.editor.seek(50); // keep the playhead's snap away
    // Ctrl draws a keyword block.
    f.drag(QPointF(100, mainY), QPointF(300, mainY), Qt::ControlModifier);
    ASSERT_EQ(f.editor.keywords().size(), 1);
    EXPECT_NEAR(f.editor.keywords()[0].startSeconds, 1, 1e-9);
    EXPECT_NEAR(f.editor.keywords()[0].endSeconds, 3, 1e-9);

    // Ctrl+Alt draws a Discard range; 0.3 s or less is none.
    f.drag(QPointF(500, mainY), QPointF(530, mainY), Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(f.editor.crewTalkRanges().isEmpty());
    f.drag(QPointF(600, mainY), QPointF(700, mainY), Qt::ControlModifier | Qt::AltModifier);
    ASSERT_EQ(f.editor.crewTalkRanges().size(), 1);
    EXPECT_EQ(f.editor.crewTalkRanges()[0], (TimeRange {6, 7}));

    // A plain drag in the title lane opens the label picker only past 0.5 s.
    f.drag(QPointF(100, ztY), QPointF(140, ztY));
    EXPECT_FALSE(f.editor.showZtLabelPicker());
    f.drag(QPointF(100, ztY), QPointF(200, ztY));
    EXPECT_TRUE(f.editor.showZtLabelPicker());
    EXPECT_DOUBLE_EQ(f.editor.pendingZtStart(), 1);
    EXPECT_DOUBLE_EQ(f.editor.pendingZtEnd(), 2);
    // While the picker is open, the view lets the mouse through.
    EXPECT_TRUE(f.view.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(TimelineInteractionGestureTest, DiscardDrawnPastTheClipEndIsClampedBeforeItsLengthTest)
{
    InteractionFixture f;
    f.load({});
    f.editor.setClipDuration(10);
    f.editor.seek(0);
    // The view is widened to 2000 points so that 12 s still lies inside it at 100 pps.
    f.view.resize(2000, 169);
    // 9.9 s to 12 s: inside the clip only 0.1 s, so no range.
    f.drag(QPointF(990, mainY), QPointF(1200, mainY), Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(f.editor.crewTalkRanges().isEmpty());
    EXPECT_EQ(f.undoSteps(), 0);
    // Wholly past the end: none.
    f.drag(QPointF(1100, mainY), QPointF(1300, mainY), Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(f.editor.crewTalkRanges().isEmpty());
    // 9 s to 12 s: cut at the clip's end.
    f.drag(QPointF(900, mainY), QPointF(1200, mainY), Qt::ControlModifier | Qt::AltModifier);
    ASSERT_EQ(f.editor.crewTalkRanges().size(), 1);
    EXPECT_EQ(f.editor.crewTalkRanges()[0], (TimeRange {9, 10}));
}

TEST(TimelineInteractionGestureTest, MarqueeSelectsTitlesOnlyWhileItReachesTheirLane)
{
    InteractionFixture f;
    f.load({f.block(1, 1, 2), f.block(2, 5, 6)}, {EditorState::ZusatztitelBlock(QStringLiteral("T"), 1, 2)});
    const QUuid first = f.editor.keywords()[0].id;
    const QUuid title = f.editor.zusatztitel()[0].id;
    f.press(QPointF(50, mainY));
    // The rectangle from 0.5 s to 3 s holds the first block (1 to 2) but not the second (5 to 6).
    // While it stays below 37.5 the title is not picked.
    f.move(QPointF(300, mainY + 10));
    EXPECT_EQ(f.editor.selectedKeywordIds(), QSet<QUuid> {first});
    EXPECT_TRUE(f.editor.selectedZusatztitelIds().isEmpty());
    f.move(QPointF(300, 20));
    EXPECT_EQ(f.editor.selectedZusatztitelIds(), QSet<QUuid> {title});
    EXPECT_TRUE(f.preview.marqueeCoversZtLane());
    // Moving back below the boundary drops the title again. The selection follows the current
    // rectangle, not everything the marquee has touched.
    f.move(QPointF(300, mainY));
    EXPECT_TRUE(f.editor.selectedZusatztitelIds().isEmpty());
    f.release(QPointF(300, mainY));
    EXPECT_FALSE(f.preview.marqueeStartPx());
    EXPECT_EQ(f.undoSteps(), 0);
}

TEST(TimelineInteractionGestureTest, DoneGroupRefusesOnceAndStillSelectsByMarquee)
{
    InteractionFixture f;
    f.load({f.block(1, 2, 4)});
    f.markDone();
    // The drag moves three times, but the refusal is counted once for the whole gesture, and no
    // preview appears.
    f.press(QPointF(300, mainY));
    f.move(QPointF(320, mainY));
    f.move(QPointF(340, mainY));
    f.move(QPointF(400, mainY));
    f.release(QPointF(400, mainY));
    EXPECT_EQ(f.editor.lockedEditRejections(), 1);
    EXPECT_EQ(f.lane(), QStringList {"1@2-4"});
    EXPECT_FALSE(f.preview.previewKeywords());
    // A press and release without movement counts nothing here.
    f.click(QPointF(300, mainY));
    EXPECT_EQ(f.editor.lockedEditRejections(), 1);
    // In a Done group a marquee on empty space still selects: 1 to 5 s holds the block at 2 to 4.
    f.drag(QPointF(100, mainY), QPointF(500, mainY));
    EXPECT_EQ(f.editor.selectedKeywordIds(), QSet<QUuid> {f.editor.keywords()[0].id});
    EXPECT_EQ(f.editor.lockedEditRejections(), 1);
}

TEST(TimelineInteractionGestureTest, PlaybackIsHeldForADragOnly)
{
    InteractionFixture f;
    f.load({f.block(1, 2, 4)});
    f.editor.setIsPlaying(true);
    // A click leaves playback alone. A drag sets the hold and stops playback, and the release
    // clears the hold.
    f.click(QPointF(300, mainY));
    EXPECT_FALSE(f.editor.playbackGestureHoldSpeed);
    f.press(QPointF(300, mainY));
    f.move(QPointF(350, mainY));
    EXPECT_TRUE(f.editor.playbackGestureHoldSpeed);
    EXPECT_FALSE(f.editor.isPlaying());
    f.release(QPointF(350, mainY));
    EXPECT_FALSE(f.editor.playbackGestureHoldSpeed);
}

// ---- Clicks ---------------------------------------------------------------------------------------------------

TEST(TimelineInteractionClickTest, CountingDoublesTriplesAndTheKeywordPopup)
{
    InteractionFixture f;
    f.load({f.block(1, 2, 4)});
    std::optional<QPointF> popup;
    f.view.setPopupPosition = [&](QPointF p) { popup = p; };
    // The second press comes 100 ms after the first and 1 point away, so it is a double click. The
    // popup is placed at the first press's x with a y of -20.
    f.click(QPointF(300, mainY));
    f.click(QPointF(301, mainY), {}, 100); // within the interval: a double click
    EXPECT_TRUE(f.editor.showKeywordPopover());
    ASSERT_TRUE(popup);
    EXPECT_EQ(*popup, QPointF(300, -20));
    f.editor.setShowKeywordPopover(false);
    f.click(QPointF(301, mainY), {}, 100); // the third click is a single one
    EXPECT_FALSE(f.editor.showKeywordPopover());
    // A second press too late or too far is a single click again.
    f.click(QPointF(300, mainY), {}, 400);
    EXPECT_FALSE(f.editor.showKeywordPopover());
    f.click(QPointF(320, mainY), {}, 100);
    EXPECT_FALSE(f.editor.showKeywordPopover());
}

TEST(TimelineInteractionClickTest, EdgeArmingWaitsForTheDoubleClickInterval)
{
    InteractionFixture f;
    f.load({f.block(1, 2, 4), f.block(2, 6, 8)});
    f.editor.seek(0);
    const QUuid second = f.editor.keywords()[1].id;
    // 600 points is 6 s, the second block's start. The edge is not selected at once. It is armed
    // after the double-click interval runs out, and the playhead then moves to the edge.
    f.click(QPointF(600, mainY)); // the start edge of the second block
    EXPECT_FALSE(f.editor.selectedEdge());
    EXPECT_TRUE(f.view.hasPendingEdgeArm());
    QTRY_VERIFY_WITH_TIMEOUT(f.editor.selectedEdge().has_value(), 5000);
    EXPECT_EQ(*f.editor.selectedEdge(), (TimelineEdgeKind {TimelineEdgeKind::Kind::keywordStart, second}));
    EXPECT_DOUBLE_EQ(f.editor.playheadSeconds(), 6);

    // A double click on the edge cancels the arming and opens the popup.
    f.editor.seek(0);
    f.click(QPointF(600, mainY));
    f.click(QPointF(600, mainY), {}, 50);
    EXPECT_FALSE(f.view.hasPendingEdgeArm());
    EXPECT_FALSE(f.editor.selectedEdge());
    EXPECT_TRUE(f.editor.showKeywordPopover());
    // The wait outlasts the 300 ms interval, so this shows the cancelled arming never fires.
    QTest::qWait(400);
    EXPECT_FALSE(f.editor.selectedEdge());
    EXPECT_DOUBLE_EQ(f.editor.playheadSeconds(), 0);
}

TEST(TimelineInteractionClickTest, SelectionRules)
{
    InteractionFixture f;
    // List order differs from start order.
    f.load({f.block(3, 6, 7), f.block(1, 1, 2), f.block(2, 3.5, 4.5)},
           {EditorState::ZusatztitelBlock(QStringLiteral("T"), 1, 3)}, {TimeRange {8, 9}});
    // By start, k1 (1 s) comes before k2 (3.5 s) and k3 (6 s), although the list order is k3, k1,
    // k2.
    const QUuid k3 = f.editor.keywords()[0].id, k1 = f.editor.keywords()[1].id, k2 = f.editor.keywords()[2].id;
    const QUuid title = f.editor.zusatztitel()[0].id;
    f.click(QPointF(650, mainY)); // anchor on the third by start
    f.editor.setSelectedZusatztitelIds({title});
    // Shift from the anchor k3 back to k1 at 1.5 s selects every block between them by start, so
    // k2 is included.
    f.click(QPointF(150, mainY), Qt::ShiftModifier);
    EXPECT_EQ(f.editor.selectedKeywordIds(), (QSet<QUuid> {k1, k2, k3}));
    EXPECT_EQ(f.editor.selectedZusatztitelIds(), QSet<QUuid> {title}); // Shift keeps titles
    // Ctrl on k2 at 4 s toggles it out of the selection. A plain click then replaces the selection
    // and clears the titles.
    f.click(QPointF(400, mainY), Qt::ControlModifier);
    EXPECT_EQ(f.editor.selectedKeywordIds(), (QSet<QUuid> {k1, k3}));
    f.click(QPointF(150, mainY));
    EXPECT_EQ(f.editor.selectedKeywordIds(), QSet<QUuid> {k1});
    EXPECT_TRUE(f.editor.selectedZusatztitelIds().isEmpty());
    // A Discard click replaces the Discard selection; a keyword click empties it.
    f.click(QPointF(850, mainY));
    EXPECT_EQ(f.editor.selectedCrewTalkRanges(), (QSet<CrewTalkRangeKey> {{8, 9}}));
    EXPECT_TRUE(f.editor.selectedKeywordIds().isEmpty());
    f.click(QPointF(150, mainY));
    EXPECT_TRUE(f.editor.selectedCrewTalkRanges().isEmpty());
    // Option clears everything and does not move the playhead.
    f.editor.seek(5);
    // Alt also clears the Shift anchor, so the next Shift-click has nothing to range from.
    f.click(QPointF(150, mainY), Qt::AltModifier);
    EXPECT_TRUE(f.editor.selectedKeywordIds().isEmpty());
    EXPECT_DOUBLE_EQ(f.editor.playheadSeconds(), 5);
    EXPECT_FALSE(f.view.shiftAnchorId);
}

TEST(TimelineInteractionClickTest, DoubleClickDeletesADiscardRangeUnlessDone)
{
    InteractionFixture f;
    f.load({}, {EditorState::ZusatztitelBlock(QStringLiteral("T"), 1, 3)}, {TimeRange {8, 9}});
    f.markDone();
    f.click(QPointF(850, mainY));
    // In a Done group the double click deletes nothing and counts one refusal, while its second
    // click still takes the range out of the selection.
    f.click(QPointF(850, mainY), {}, 50);
    EXPECT_EQ(f.editor.crewTalkRanges().size(), 1);
    EXPECT_TRUE(f.editor.selectedCrewTalkRanges().isEmpty()); // the second click deselected
    EXPECT_EQ(f.editor.lockedEditRejections(), 1);
    // A double click on a title in a Done group: a counted refusal, no rename.
    f.click(QPointF(200, ztY));
    f.click(QPointF(200, ztY), {}, 50);
    EXPECT_FALSE(f.editor.editingZusatztitelId());
    EXPECT_EQ(f.editor.lockedEditRejections(), 2);

    f.state.setCompletedClipGroups({});
    // Once the group is no longer Done, the same double click deletes the range as one undo step.
    // A title double click starts a rename with the title's own text, and the view lets the mouse
    // through to the editor.
    f.click(QPointF(850, mainY));
    f.click(QPointF(850, mainY), {}, 50);
    EXPECT_TRUE(f.editor.crewTalkRanges().isEmpty());
    EXPECT_EQ(f.undoSteps(), 1);
    f.click(QPointF(200, ztY));
    f.click(QPointF(200, ztY), {}, 50);
    EXPECT_EQ(f.editor.editingZusatztitelId(), std::optional<QUuid>(f.editor.zusatztitel()[0].id));
    EXPECT_EQ(f.editor.ztEditText(), QStringLiteral("T"));
    EXPECT_TRUE(f.view.testAttribute(Qt::WA_TransparentForMouseEvents));
}

// ---- Context menu ---------------------------------------------------------------------------------------------

namespace {

// Separators show as "-" so a menu's layout can be compared as one list.
QStringList titles(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Only the given menu's own actions are searched, by exact text. The result is nullptr if there is
// no match.
QAction* item(const QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

}

TEST(TimelineInteractionMenuTest, TitlesAndOrder)
{
    InteractionFixture f;
    f.state.setKeywordSuffix(f.line[2], QStringLiteral("A"), false);
    f.load({f.block(1, 1, 3), f.block(2, 5, 7), f.block(4, 7, 9)}, {EditorState::ZusatztitelBlock(QStringLiteral("T"), 1, 3)},
           {TimeRange {10, 11}});
    const QString line1 = f.state.keywordFor(f.line[1])->displayNumber();
    const QString line2 = f.state.keywordFor(f.line[2])->displayNumber();
    const QString line4 = f.state.keywordFor(f.line[4])->displayNumber();

    std::unique_ptr<QMenu> menu(f.view.buildContextMenu(QPointF(200, mainY)));
    ASSERT_TRUE(menu);
    EXPECT_EQ(titles(menu.get()), (QStringList {"Delete " + line1, "Add Suffix", "Replace with Existing Keyword", "-",
                                                "Set In Point", "Set Out Point (Trim Here)"}));
    EXPECT_EQ(titles(item(menu.get(), "Add Suffix")->menu()),
              (QStringList {"V", "A", "B", "C", "D", "-", QStringLiteral("Custom\u2026")}));
    EXPECT_DOUBLE_EQ(f.view.contextMenuSeconds, 2);

    menu.reset(f.view.buildContextMenu(QPointF(600, mainY)));
    EXPECT_EQ(titles(menu.get()), (QStringList {"Delete " + line2, "Remove Suffix (A)", "Replace with Existing Keyword",
                                                "-", "Set In Point", "Set Out Point (Trim Here)"}));

    menu.reset(f.view.buildContextMenu(QPointF(700, mainY))); // the cut of two different lines
    EXPECT_EQ(titles(menu.get()), QStringList {QStringLiteral("Combine Keywords (%1 + %2)").arg(line2, line4)});

    menu.reset(f.view.buildContextMenu(QPointF(200, ztY)));
    EXPECT_EQ(titles(menu.get()), (QStringList {"Rename", "Copy", "Convert to Keyword...", "-", "Remove"}));

    // 1050 is 10.5 s, inside the Discard 10 to 11. 1500 is 15 s of empty space, which gets the
    // in/out and insert items. The title lane there also yields six entries.
    menu.reset(f.view.buildContextMenu(QPointF(1050, mainY)));
    EXPECT_EQ(titles(menu.get()), QStringList {"Remove Discard"});

    menu.reset(f.view.buildContextMenu(QPointF(1500, mainY)));
    EXPECT_EQ(titles(menu.get()),
              (QStringList {"Set In Point", "Set Out Point", "-", "Clear In/Out", "-", "Insert Discard Here"}));
    menu.reset(f.view.buildContextMenu(QPointF(1500, ztY)));
    EXPECT_EQ(titles(menu.get()).size(), 6);

    // The cut between a Discard range and a keyword block opens no menu.
    f.load({f.block(1, 11, 13)}, {}, {TimeRange {10, 11}});
    // At 11 s the Discard's end meets the block's start. The result is nullptr, with no empty
    // menu.
    EXPECT_EQ(f.view.buildContextMenu(QPointF(1100, mainY)), nullptr);
    // A block whose line is gone: "Delete Keyword", no suffix items.
    f.load({EditorKeyword(QUuid::createUuid(), 1, 3, ConfidenceLevel::high)});
    menu.reset(f.view.buildContextMenu(QPointF(200, mainY)));
    EXPECT_EQ(titles(menu.get()).first(), QStringLiteral("Delete Keyword"));
    EXPECT_FALSE(item(menu.get(), "Add Suffix"));
}

TEST(TimelineInteractionMenuTest, TrimHereNeverEndsABlockAtOrBeforeItsStart)
{
    InteractionFixture f;
    f.load({f.block(1, 2, 4), f.block(2, 6, 8)});
    f.editor.seek(8);
    // Within the edge tolerance left of the second block's start.
    std::unique_ptr<QMenu> menu(f.view.buildContextMenu(QPointF(595, mainY)));
    ASSERT_TRUE(menu);
    item(menu.get(), "Set Out Point (Trim Here)")->trigger();
    ASSERT_EQ(f.editor.keywords().size(), 2);
    EXPECT_DOUBLE_EQ(f.editor.keywords()[1].startSeconds, 6);
    EXPECT_DOUBLE_EQ(f.editor.keywords()[1].endSeconds, 8);

    // Inside the block the end moves to the clicked time, then the out point goes to the playhead.
    f.editor.seek(50);
    menu.reset(f.view.buildContextMenu(QPointF(300, mainY)));
    item(menu.get(), "Set Out Point (Trim Here)")->trigger();
    // At 3 s inside the first block, the block's end moves to the clicked time, while the out
    // point goes to the playhead at 50.
    EXPECT_DOUBLE_EQ(f.editor.keywords()[0].endSeconds, 3);
    EXPECT_EQ(f.editor.triggerEnd(), std::optional<double>(50));
}

TEST(TimelineInteractionMenuTest, ClearInOutIsOneUndoStepAndRefusedWhenDone)
{
    InteractionFixture f;
    f.load({});
    f.editor.setTriggerStart(2.0);
    f.editor.setTriggerEnd(5.0);
    f.markDone();
    std::unique_ptr<QMenu> menu(f.view.buildContextMenu(QPointF(1500, mainY)));
    // While the group is Done the trigger is refused and counted. The same action, from the same
    // menu, works once the group is reopened, because the check happens when it is triggered.
    item(menu.get(), "Clear In/Out")->trigger();
    EXPECT_EQ(f.editor.triggerStart(), std::optional<double>(2.0));
    EXPECT_EQ(f.editor.lockedEditRejections(), 1);
    f.state.setCompletedClipGroups({});
    item(menu.get(), "Clear In/Out")->trigger();
    EXPECT_FALSE(f.editor.triggerStart());
    EXPECT_FALSE(f.editor.triggerEnd());
    // Clearing both points is a single step, and one undo brings back both 2 and 5.
    ASSERT_EQ(f.undoSteps(), 1);
    f.undo.undo();
    EXPECT_EQ(f.editor.triggerEnd(), std::optional<double>(5.0));
}

TEST(TimelineInteractionMenuTest, AddSuffixThatWouldDuplicateChangesNothing)
{
    InteractionFixture f;
    // Line 2 has the suffix A; giving line 3 the same suffix would number it 002A too.
    f.state.setKeywordSuffix(f.line[2], QStringLiteral("A"), false);
    f.load({f.block(3, 1, 3)});
    std::unique_ptr<QMenu> menu(f.view.buildContextMenu(QPointF(200, mainY)));
    QMenu* suffixes = item(menu.get(), "Add Suffix")->menu();
    item(suffixes, "A")->trigger();
    EXPECT_TRUE(f.state.keywordFor(f.line[3])->suffix.isEmpty());
    // Lines 2 and 3 carry their own numbers: 002A exists.
    EXPECT_EQ(f.state.statusMessage(), KeywordSuffix::duplicateReason(2, QStringLiteral("A")));
    item(suffixes, "B")->trigger();
    EXPECT_EQ(f.state.keywordFor(f.line[3])->suffix, QStringLiteral("B"));
}

TEST(TimelineInteractionMenuTest, RemovingAndRelabellingTitles)
{
    InteractionFixture f;
    f.load({}, {EditorState::ZusatztitelBlock(QStringLiteral("Sign"), 1, 3), EditorState::ZusatztitelBlock(QStringLiteral("Map"), 4, 6)});
    std::unique_ptr<QMenu> menu(f.view.buildContextMenu(QPointF(200, ztY)));
    // With a second title present, the title menu gains this submenu. It lists only the other
    // labels, here "Map" and not "Sign".
    QAction* replace = item(menu.get(), "Replace with Existing Title");
    ASSERT_TRUE(replace);
    EXPECT_EQ(titles(replace->menu()), QStringList {"Map"});
    item(replace->menu(), "Map")->trigger();
    EXPECT_EQ(f.editor.zusatztitel()[0].label, QStringLiteral("Map"));
    item(menu.get(), "Remove")->trigger();
    EXPECT_EQ(f.editor.zusatztitel().size(), 1);
    // The relabel and the removal each leave their own undo step.
    EXPECT_EQ(f.undoSteps(), 2);
}

TEST(TimelineInteractionGestureTest, AltWheelZooms)
{
    InteractionFixture f;
    const auto wheel = [&](QPoint delta, Qt::KeyboardModifiers mods) {
        QWheelEvent e(QPointF(100, mainY), f.view.mapToGlobal(QPointF(100, mainY)), QPoint(), delta, Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(&f.view, &e);
        return e.isAccepted();
    };
    // Without Alt the wheel is not accepted, so it is left for the parent. With Alt, 120 units
    // zoom to 1.25 and -120 units return to 1.0. A zero delta is accepted but leaves the zoom
    // unchanged.
    EXPECT_FALSE(wheel(QPoint(0, 120), {})); // passed on to the scroll view
    EXPECT_DOUBLE_EQ(f.editor.zoomScale(), 1.0);
    EXPECT_TRUE(wheel(QPoint(0, 120), Qt::AltModifier));
    EXPECT_DOUBLE_EQ(f.editor.zoomScale(), 1.25);
    EXPECT_TRUE(wheel(QPoint(0, -120), Qt::AltModifier));
    EXPECT_DOUBLE_EQ(f.editor.zoomScale(), 1.0);
    EXPECT_TRUE(wheel(QPoint(0, 0), Qt::AltModifier));
    EXPECT_DOUBLE_EQ(f.editor.zoomScale(), 1.0);
}
