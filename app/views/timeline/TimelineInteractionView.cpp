/*
 * Turns mouse input over the title lane and the main lane into editor changes. A hit test finds
 * what lies under a point, and chooseGesture maps that hit, the modifiers and the timeline lock to
 * a gesture. Press, drag and release then drive it: engine gestures preview through the drag
 * engine into the shared DragPreviewState and commit on release, create gestures draw a rubber
 * band and add a block, Discard range or pending title, and a marquee selects as it grows. A press
 * that never passes the drag threshold becomes a click, counted by the view's own click counter.
 * Edits go through EditGate transactions; the view also builds the context menus and picks the
 * cursor.
 */
#include "views/timeline/TimelineInteractionView.h"

#include "core/UndoManager.h"
#include "editor/drag/DragCommit.h"
#include "editor/drag/DragPreview.h"
#include "editor/drag/DragPreviewState.h"
#include "editor/drag/TimelineDragEngine.h"
#include "editor/drag/TimelineSnapping.h"
#include "editor/editing/BlockEditing.h"
#include "editor/editing/DiscardEditing.h"
#include "editor/editing/EditGate.h"
#include "editor/editing/KeyboardTrims.h"
#include "editor/editing/KeywordChange.h"
#include "editor/editing/KeywordPlacement.h"
#include "editor/editing/LaneLookup.h"
#include "editor/editing/SelectionClipboard.h"
#include "model/AppState.h"
#include "model/keywords/KeywordNumbering.h"
#include "model/keywords/KeywordSuffix.h"

#include <QApplication>
#include <QBitmap>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleHints>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

using Kind = TimelineHitResult::Kind;

namespace {

// The drag engine's minimum drawn keyword width, so hit testing covers the same area the block is
// painted over.
constexpr double minKeywordVisualWidth = TimelineDragEngine::minKeywordVisualWidth;
// A drawn Discard range must be longer than this after clamping to the clip, or the release adds
// nothing.
constexpr double minDiscardSpan = 0.3;
// A drawn title must span more than this before snapping, or the release opens no label picker.
constexpr double minTitleSpan = 0.5;
// Two presses farther apart than this never make a double click.
constexpr double clickCountSlop = 4;

// Hit testing and shift-range selection both order blocks through this one helper, so they agree
// on which blocks are neighbours.
QList<EditorKeyword> sortedByStart(const QList<EditorKeyword>& lane)
{
    return TimelineDragEngine::stableSortedByStart(lane);
}

// Copies each editor title field for field into the drag engine's plain data; titleBlocks below
// goes the other way for a committed drag.
QList<ZusatztitelBlockData> titleData(const QList<EditorState::ZusatztitelBlock>& titles)
{
    QList<ZusatztitelBlockData> out;
    out.reserve(titles.size());
    for (const EditorState::ZusatztitelBlock& t : titles)
        out.append(ZusatztitelBlockData {t.id, t.label, t.startSeconds, t.endSeconds});
    return out;
}

QList<EditorState::ZusatztitelBlock> titleBlocks(const QList<ZusatztitelBlockData>& titles)
{
    QList<EditorState::ZusatztitelBlock> out;
    out.reserve(titles.size());
    for (const ZusatztitelBlockData& t : titles)
        out.append(EditorState::ZusatztitelBlock(t.id, t.label, t.startSeconds, t.endSeconds));
    return out;
}

// A one-way resize cursor: a bar with an arrow pointing right (into a block's start) or left.
QCursor oneWayResizeCursor(bool pointsRight)
{
    // The bar sits at x 7 for a right arrow and at 17 for a left one, and the arrow reaches 13
    // points from it, so either shape fits the 24-point pixmap; the hotspot is the bar's centre.
    constexpr int size = 24;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const double bar = pointsRight ? 7 : 17;
    const double dir = pointsRight ? 1 : -1;
    path.addRect(QRectF(bar - 1.5, 4, 3, 16));
    QPolygonF arrow;
    arrow << QPointF(bar + dir * 2, 9) << QPointF(bar + dir * 8, 9) << QPointF(bar + dir * 8, 6)
          << QPointF(bar + dir * 13, 12) << QPointF(bar + dir * 8, 18) << QPointF(bar + dir * 8, 15)
          << QPointF(bar + dir * 2, 15);
    path.addPolygon(arrow);
    path.closeSubpath();
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::black);
    p.drawPath(path);
    p.end();
    return QCursor(pixmap, int(bar), 12);
}

}

// ---- Geometry -------------------------------------------------------------------------------------

double TimelineInteractionView::ztLaneBoundary(double ztLaneHeight, double laneGap) { return ztLaneHeight + laneGap * 0.5; }

// The boundary lies in the middle of the gap below the title lane: a 36-point lane and a 3-point
// gap give 37.5. A marquee reaches the title lane when its upper y lies above that, whichever way
// it was drawn.
bool TimelineInteractionView::marqueeCoversZtLane(double startY, double currentY, double ztLaneHeight, double laneGap)
{
    return std::min(startY, currentY) < ztLaneBoundary(ztLaneHeight, laneGap);
}

double TimelineInteractionView::edgeToleranceSeconds(double pps)
{
    // The edge grab width is edgePx points expressed in seconds. Zoomed far out, this is capped at
    // 0.4 s; zoomed far in, it is raised to 0.1 s.
    return std::clamp(edgePx / pps, 0.1, 0.4);
}

TimelineInteractionView::Lanes TimelineInteractionView::lanesOf(const EditorState& editor)
{
    return Lanes {editor.keywords(), editor.crewTalkRanges(), editor.zusatztitel()};
}

TimelineHitResult TimelineInteractionView::timelineHit(const Lanes& lanes, QPointF point, double pps,
                                                      double ztLaneHeight, double laneGap)
{
    // Points above the lane boundary only ever hit titles. Everything below is tested in a fixed
    // order where the first match wins: cuts before edges, edges before bodies, keywords before
    // Discard ranges.
    const double x = point.x();
    const double s = x / pps;
    if (point.y() < ztLaneBoundary(ztLaneHeight, laneGap)) {
        for (const EditorState::ZusatztitelBlock& t : lanes.zusatztitel) {
            const TimelineDragEngine::VisualRect r = TimelineDragEngine::ztVisualRect(t.startSeconds, t.endSeconds, pps);
            if (r.x <= x && x <= r.x + r.width) {
                // A title's outer ztHandlePx points on each side are its edges. The left test
                // comes first, so on a title narrower than two handles the left edge takes the
                // overlap.
                if (x <= r.x + ztHandlePx)
                    return TimelineHitResult::withId(Kind::zusatztitelLeftEdge, t.id);
                if (x >= r.x + r.width - ztHandlePx)
                    return TimelineHitResult::withId(Kind::zusatztitelRightEdge, t.id);
                return TimelineHitResult::withId(Kind::zusatztitel, t.id);
            }
        }
        // Empty title-lane space has its own kind, so chooseGesture can start drawing a title
        // there.
        return TimelineHitResult::emptyAt(Kind::emptyZt, s);
    }

    const double tol = edgeToleranceSeconds(pps);
    const QList<EditorKeyword>& keywords = lanes.keywords;
    // 1. The cut between two keyword blocks, at the left block's end.
    const QList<EditorKeyword> sorted = sortedByStart(keywords);
    for (qsizetype i = 1; i < sorted.size(); ++i) {
        const EditorKeyword& prev = sorted[i - 1];
        const EditorKeyword& next = sorted[i];
        // A cut needs the next block to start within cutTolerance of the previous block's end, and
        // the point to lie within the edge tolerance of that end. Example: blocks at 2–5 s and 5–8
        // s with a tolerance of 0.2 s: a point at 5.1 s is a roll between them, not a right edge.
        if (std::abs(next.startSeconds - prev.endSeconds) < cutTolerance && std::abs(s - prev.endSeconds) < tol)
            return TimelineHitResult::roll(prev.id, next.id);
    }
    // 2. The cut between a Discard range and a keyword block.
    for (qsizetype i = 0; i < lanes.crewTalk.size(); ++i) {
        const TimeRange& range = lanes.crewTalk[i];
        // Only the first keyword in lane order that starts at the range's end is taken, and this
        // side is tried first. isCrewLeft true therefore means the Discard range lies left of the
        // keyword.
        const auto after = std::find_if(keywords.begin(), keywords.end(), [&](const EditorKeyword& k) {
            return std::abs(k.startSeconds - range.end) < cutTolerance;
        });
        if (after != keywords.end() && std::abs(s - range.end) < tol)
            return TimelineHitResult::crewKeywordRoll(int(i), after->id, true);
        const auto before = std::find_if(keywords.begin(), keywords.end(), [&](const EditorKeyword& k) {
            return std::abs(k.endSeconds - range.start) < cutTolerance;
        });
        if (before != keywords.end() && std::abs(s - range.start) < tol)
            return TimelineHitResult::crewKeywordRoll(int(i), before->id, false);
    }
    // 3. Keyword edges, on either side of the edge.
    for (const EditorKeyword& k : keywords) {
        // Within one block the start edge is tested before the end edge, and blocks are taken in
        // lane order, so where two edges are both within tolerance the first one found wins.
        if (std::abs(s - k.startSeconds) < tol)
            return TimelineHitResult::withId(Kind::keywordLeftEdge, k.id);
        if (std::abs(s - k.endSeconds) < tol)
            return TimelineHitResult::withId(Kind::keywordRightEdge, k.id);
    }
    // 4. A keyword body.
    for (const EditorKeyword& k : keywords) {
        // Body bounds are inclusive, though an exact edge time has already been taken by the edge
        // tests above.
        if (k.startSeconds <= s && s <= k.endSeconds)
            return TimelineHitResult::withId(Kind::keyword, k.id);
    }
    // 5. A block narrower than its drawn width, hit over the width it is drawn with.
    for (const EditorKeyword& k : keywords) {
        // This runs after every exact body test, so a real neighbouring body under a short block's
        // drawn width still wins.
        if ((k.endSeconds - k.startSeconds) * pps < minKeywordVisualWidth) {
            const double left = k.startSeconds * pps;
            if (x >= left && x <= left + minKeywordVisualWidth)
                return TimelineHitResult::withId(Kind::keyword, k.id);
        }
    }
    // 6. Discard edges, 7. Discard bodies.
    for (qsizetype i = 0; i < lanes.crewTalk.size(); ++i) {
        // Discard edges come after all keyword tests, so where a Discard edge meets a keyword edge
        // the keyword or the cut between them is hit.
        if (std::abs(s - lanes.crewTalk[i].start) < tol)
            return TimelineHitResult::withIndex(Kind::crewTalkLeftEdge, int(i));
        if (std::abs(s - lanes.crewTalk[i].end) < tol)
            return TimelineHitResult::withIndex(Kind::crewTalkRightEdge, int(i));
    }
    for (qsizetype i = 0; i < lanes.crewTalk.size(); ++i) {
        if (lanes.crewTalk[i].start <= s && s <= lanes.crewTalk[i].end)
            return TimelineHitResult::withIndex(Kind::crewTalk, int(i));
    }
    return TimelineHitResult::emptyAt(Kind::empty, s);
}

QSet<QUuid> TimelineInteractionView::selectionGroup(const DragEngineKind& kind, const QSet<QUuid>& selectedKeywordIds,
                                                    const QSet<QUuid>& selectedZusatztitelIds)
{
    using C = DragEngineKind::Case;
    // Moving a selected block drags the whole selection of its lane; a block outside the selection
    // drags alone. Trims and every other gesture get an empty group.
    switch (kind.kind) {
    case C::moveKeyword:
    case C::rippleMoveKeyword:
        return selectedKeywordIds.contains(kind.id) ? selectedKeywordIds : QSet<QUuid>();
    case C::moveZusatztitel:
    case C::rippleMoveZusatztitel:
        return selectedZusatztitelIds.contains(kind.id) ? selectedZusatztitelIds : QSet<QUuid>();
    default:
        return {};
    }
}

TimelineInteractionView::GestureChoice TimelineInteractionView::chooseGesture(const TimelineHitResult& hit,
                                                                              Qt::KeyboardModifiers modifiers,
                                                                              bool locked)
{
    // Alt stands for Option and Control for Command; Shift means ripple only when neither of those
    // is held.
    const bool option = modifiers.testFlag(Qt::AltModifier);
    const bool command = modifiers.testFlag(Qt::ControlModifier);
    const bool ripple = modifiers.testFlag(Qt::ShiftModifier) && !option && !command;
    const auto engine = [](const DragEngineKind& k) { return GestureChoice {GestureKind::engine, k, {}}; };
    const GestureChoice nothing;

    // While locked, only a plain press on main-lane empty space still works, as a marquee, and Alt
    // alone there does nothing. Every other hit, title-lane empty space included, is refused, so
    // the first drag can report the lock.
    if (locked) {
        if (hit.kind == Kind::empty && !option && !command)
            return GestureChoice {GestureKind::marquee, std::nullopt, {}};
        if (hit.kind == Kind::empty && option && !command)
            return nothing;
        return GestureChoice {GestureKind::refused, std::nullopt, {}};
    }

    switch (hit.kind) {
    case Kind::keyword:
        // On a keyword, Control with Alt draws a Discard range over it, Control alone draws a
        // keyword, Alt alone duplicates the block, and otherwise the block moves, rippling with
        // Shift.
        if (option && command)
            return GestureChoice {GestureKind::createCrewTalk, std::nullopt, {}};
        if (command)
            return GestureChoice {GestureKind::createKeyword, std::nullopt, {}};
        if (option)
            return GestureChoice {GestureKind::duplicateKeyword, std::nullopt, hit.id};
        return engine(ripple ? DragEngineKind::rippleMoveKeyword(hit.id) : DragEngineKind::moveKeyword(hit.id));
    case Kind::keywordLeftEdge:
        return engine(ripple ? DragEngineKind::rippleTrimKeywordStart(hit.id) : DragEngineKind::trimKeywordStart(hit.id));
    case Kind::keywordRightEdge:
        return engine(ripple ? DragEngineKind::rippleTrimKeywordEnd(hit.id) : DragEngineKind::trimKeywordEnd(hit.id));
    case Kind::rollEdit:
        // Shift on a cut ripples the left block's end instead of rolling. Alt makes the roll
        // asymmetric, with its side fixed later by the first drag direction.
        if (ripple)
            return engine(DragEngineKind::rippleTrimKeywordEnd(hit.leftId));
        return engine(DragEngineKind::rollEdit(hit.leftId, hit.rightId, option));
    case Kind::crewTalk:
        // Discard ranges move and trim the same way whatever modifiers are held.
        return engine(DragEngineKind::moveCrewTalk(hit.index));
    case Kind::crewTalkLeftEdge:
        return engine(DragEngineKind::trimCrewTalkStart(hit.index));
    case Kind::crewTalkRightEdge:
        return engine(DragEngineKind::trimCrewTalkEnd(hit.index));
    case Kind::crewKeywordRoll:
        return engine(DragEngineKind::crewKeywordRoll(hit.index, hit.kwId, hit.isCrewLeft));
    case Kind::zusatztitel:
        return engine(ripple ? DragEngineKind::rippleMoveZusatztitel(hit.id) : DragEngineKind::moveZusatztitel(hit.id));
    case Kind::zusatztitelLeftEdge:
        return engine(ripple ? DragEngineKind::rippleTrimZusatztitelStart(hit.id)
                             : DragEngineKind::trimZusatztitelStart(hit.id));
    case Kind::zusatztitelRightEdge:
        return engine(ripple ? DragEngineKind::rippleTrimZusatztitelEnd(hit.id) : DragEngineKind::trimZusatztitelEnd(hit.id));
    case Kind::emptyZt:
        return GestureChoice {GestureKind::createZusatztitel, std::nullopt, {}};
    case Kind::empty:
        if (option && command)
            return GestureChoice {GestureKind::createCrewTalk, std::nullopt, {}};
        if (command)
            return GestureChoice {GestureKind::createKeyword, std::nullopt, {}};
        // Alt alone starts no gesture. If released without dragging it becomes a click, which with
        // Alt clears every selection.
        if (option)
            return nothing;
        return GestureChoice {GestureKind::marquee, std::nullopt, {}};
    }
    return nothing;
}

TimelineInteractionView::CursorKind TimelineInteractionView::cursorKind(const Lanes& lanes, const TimelineHitResult& hit,
                                                                        double pps, bool locked, bool optionHeld)
{
    if (locked)
        return hit.isEmpty() ? CursorKind::arrow : CursorKind::notAllowed;
    switch (hit.kind) {
    case Kind::keyword:
    case Kind::crewTalk:
    case Kind::zusatztitel:
        return CursorKind::openHand;
    case Kind::keywordLeftEdge:
    case Kind::crewTalkLeftEdge:
    case Kind::zusatztitelLeftEdge:
        // Left edges show an arrow pointing right, into the block's start, and right edges show
        // one pointing left.
        return CursorKind::resizeRight;
    case Kind::keywordRightEdge:
    case Kind::crewTalkRightEdge:
    case Kind::zusatztitelRightEdge:
        return CursorKind::resizeLeft;
    case Kind::rollEdit:
        // With Alt held, a cut shows the one-way cursor for the side the pointer is on: at or left
        // of the left block's end it points left, past that end it points right. This relies on
        // updateCursor filling in hit.seconds, which the hit test leaves at 0 for a cut.
        if (optionHeld) {
            for (const EditorKeyword& k : lanes.keywords) {
                if (k.id == hit.leftId)
                    return hit.seconds <= k.endSeconds ? CursorKind::resizeLeft : CursorKind::resizeRight;
            }
        }
        return CursorKind::resizeLeftRight;
    case Kind::crewKeywordRoll:
        return CursorKind::resizeLeftRight;
    case Kind::emptyZt:
        return CursorKind::crosshair;
    case Kind::empty: {
        const double s = hit.seconds;
        // Empty space within 10 points of a keyword's edge, but more than 0.001 s away from it,
        // shows a crosshair; farther away it shows an open hand. Example at 50 points per second:
        // near is 0.2 s, so a pointer 0.1 s after a block's end gets the crosshair.
        const double near = 10 / pps;
        for (const EditorKeyword& k : lanes.keywords) {
            const double after = s - k.endSeconds;
            const double before = k.startSeconds - s;
            if ((after > 0.001 && after < near) || (before > 0.001 && before < near))
                return CursorKind::crosshair;
        }
        return CursorKind::openHand;
    }
    }
    return CursorKind::arrow;
}

QCursor TimelineInteractionView::cursorFor(CursorKind kind)
{
    switch (kind) {
    case CursorKind::arrow:
        return QCursor(Qt::ArrowCursor);
    case CursorKind::notAllowed:
        return QCursor(Qt::ForbiddenCursor);
    case CursorKind::openHand:
        return QCursor(Qt::OpenHandCursor);
    case CursorKind::resizeRight:
        return oneWayResizeCursor(true);
    case CursorKind::resizeLeft:
        return oneWayResizeCursor(false);
    case CursorKind::resizeLeftRight:
        return QCursor(Qt::SizeHorCursor);
    case CursorKind::crosshair:
        return QCursor(Qt::CrossCursor);
    }
    return QCursor(Qt::ArrowCursor);
}

// ---- The view ---------------------------------------------------------------------------------------

TimelineInteractionView::TimelineInteractionView(EditorState& editor, DragPreviewState& preview, QWidget* parent)
    : QWidget(parent), m_editor(&editor), m_preview(&preview)
{
    setAccessibleName(QStringLiteral("Timeline Lanes"));
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    // The edge arm is single-shot: an edge click selects the edge for keyboard trims only once the
    // double-click interval passes, and the next click cancels it first.
    m_pendingEdgeArm = new QTimer(this);
    m_pendingEdgeArm->setSingleShot(true);
    connect(m_pendingEdgeArm, &QTimer::timeout, this, [this]() {
        // Taking the edge clears it before selecting, so hasPendingEdgeArm is already false when
        // the selection changes.
        const std::optional<TimelineEdgeKind> edge = std::exchange(m_pendingEdge, std::nullopt);
        if (edge && m_editor)
            KeyboardTrims::selectEdge(*m_editor, *edge);
    });
    // Only the two fields that decide mouse transparency are watched; the call below sets the
    // starting state.
    connect(&editor, &EditorState::changed, this, [this](EditorState::Field field) {
        if (field == EditorState::Field::editingZusatztitelId || field == EditorState::Field::showZtLabelPicker)
            refreshMouseTransparency();
    });
    refreshMouseTransparency();
}

TimelineInteractionView::~TimelineInteractionView() = default;

int TimelineInteractionView::doubleClickIntervalMs() const
{
    // A negative m_doubleClickMs means none was set, so the platform's double-click interval
    // applies.
    return m_doubleClickMs >= 0 ? m_doubleClickMs : QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

TimelineHitResult TimelineInteractionView::timelineHit(QPointF point) const
{
    // Without an editor, every point is empty space at its time.
    if (!m_editor)
        return TimelineHitResult::emptyAt(Kind::empty, point.x() / pps);
    TimelineHitResult hit = timelineHit(lanesOf(*m_editor), point, pps, ztLaneHeight, laneGap);
    return hit;
}

void TimelineInteractionView::refreshMouseTransparency()
{
    // While a title is renamed or the label picker shows, this layer lets mouse events pass to
    // whatever lies beneath it.
    const bool through = m_editor && (m_editor->editingZusatztitelId().has_value() || m_editor->showZtLabelPicker());
    setAttribute(Qt::WA_TransparentForMouseEvents, through);
}

// ---- Sessions and snapping ----------------------------------------------------------------------------

std::optional<DragEngineSnapshot> TimelineInteractionView::makeSnapshot() const
{
    // The snapshot freezes the lanes, clip length and frame rate at the press; the drag engine
    // computes both previews and the commit from the session that holds it.
    if (!m_editor)
        return std::nullopt;
    DragEngineSnapshot snapshot;
    snapshot.keywords = m_editor->keywords();
    snapshot.crewTalk = m_editor->crewTalkRanges();
    snapshot.zusatztitel = titleData(m_editor->zusatztitel());
    snapshot.clipDuration = m_editor->clipDuration();
    snapshot.fps = m_editor->fps();
    return snapshot;
}

namespace {

QList<double> captionEdges(const EditorState& editor)
{
    // Each caption gives two snap targets, its start and its end.
    QList<double> edges;
    edges.reserve(editor.captions().size() * 2);
    for (const EditorCaption& c : editor.captions())
        edges << c.startSeconds << c.endSeconds;
    return edges;
}

}

std::optional<DragSession> TimelineInteractionView::makeSession(const DragEngineKind& kind) const
{
    const std::optional<DragEngineSnapshot> snapshot = makeSnapshot();
    if (!snapshot)
        return std::nullopt;
    const QSet<QUuid> group = selectionGroup(kind, m_editor->selectedKeywordIds(), m_editor->selectedZusatztitelIds());
    QSet<QUuid> excludeKeywords;
    std::optional<int> excludeCrew;
    QSet<QUuid> excludeTitles;
    using C = DragEngineKind::Case;
    // The blocks a gesture moves are excluded from its snap targets. Moves exclude their group
    // plus the block, trims only their block, rolls both blocks at the cut, Discard gestures their
    // range, and ripple gestures every block of their lane.
    switch (kind.kind) {
    case C::moveKeyword:
        // The group is empty when the moved block is not selected, so the block is added either
        // way.
        excludeKeywords = group;
        excludeKeywords.insert(kind.id);
        break;
    case C::trimKeywordStart:
    case C::trimKeywordEnd:
        excludeKeywords = {kind.id};
        break;
    case C::rollEdit:
        excludeKeywords = {kind.leftId, kind.rightId};
        break;
    case C::crewKeywordRoll:
        excludeKeywords = {kind.kwId};
        excludeCrew = kind.crewIndex;
        break;
    case C::moveCrewTalk:
    case C::trimCrewTalkStart:
    case C::trimCrewTalkEnd:
        excludeCrew = kind.index;
        break;
    case C::moveZusatztitel:
        excludeTitles = group;
        excludeTitles.insert(kind.id);
        break;
    case C::trimZusatztitelStart:
    case C::trimZusatztitelEnd:
        excludeTitles = {kind.id};
        break;
    case C::rippleMoveKeyword:
    case C::rippleTrimKeywordStart:
    case C::rippleTrimKeywordEnd:
        for (const EditorKeyword& k : snapshot->keywords)
            excludeKeywords.insert(k.id);
        break;
    case C::rippleMoveZusatztitel:
    case C::rippleTrimZusatztitelStart:
    case C::rippleTrimZusatztitelEnd:
        for (const ZusatztitelBlockData& t : snapshot->zusatztitel)
            excludeTitles.insert(t.id);
        break;
    }
    // The snap radius is edgePx points in seconds, unclamped, unlike the edge tolerance.
    const double radius = edgePx / pps;
    DragSession session;
    session.kind = kind;
    session.snapTargets =
        TimelineDragEngine::buildSnapTargets(m_editor->playheadSeconds(), captionEdges(*m_editor), *snapshot,
                                             m_editor->waveformState()->onsetMarkers(), radius, excludeKeywords,
                                             excludeCrew, excludeTitles);
    session.snapshot = *snapshot;
    session.snapRadiusSec = radius;
    session.selectionGroupIds = group;
    return session;
}

QList<double> TimelineInteractionView::makeCreateTargets() const
{
    const std::optional<DragEngineSnapshot> snapshot = makeSnapshot();
    if (!snapshot)
        return {};
    // Create gestures snap to every edge in all lanes, with nothing excluded, since no existing
    // block moves.
    return TimelineDragEngine::buildSnapTargets(m_editor->playheadSeconds(), captionEdges(*m_editor), *snapshot,
                                                m_editor->waveformState()->onsetMarkers(), edgePx / pps, {},
                                                std::nullopt, {});
}

double TimelineInteractionView::snapValue(double x, const QList<double>& targets, Qt::KeyboardModifiers current) const
{
    // When snapping is off in the editor, Control is held or there are no targets, x comes back
    // unchanged.
    if (!m_editor || !m_editor->snappingEnabled() || current.testFlag(Qt::ControlModifier) || targets.isEmpty())
        return x;
    // The nearest target wins, the earlier one on a tie, and is used only within edgePx points.
    // Example: targets at 2.0 and 3.0 s with a 0.15 s radius: x = 2.9 snaps to 3.0, while x = 2.5
    // stays.
    double nearest = targets.first();
    for (double t : targets) {
        if (std::abs(t - x) < std::abs(nearest - x))
            nearest = t;
    }
    return std::abs(nearest - x) < edgePx / pps ? nearest : x;
}

// The gesture's one undo step: the gate at the first movement; the step is registered at the end
// only when the lanes changed.
bool TimelineInteractionView::openGestureEdit()
{
    // Later calls in the same gesture reuse the open transaction. When the gate refuses, nothing
    // is stored and the caller drops the gesture.
    if (m_gestureEdit)
        return true;
    auto edit = std::make_unique<EditGate::EditTransaction>(*m_editor);
    if (!edit->open())
        return false;
    m_gestureEdit = std::move(edit);
    return true;
}

void TimelineInteractionView::finishGestureEdit()
{
    // The transaction may outlive its editor only if the editor went away mid-gesture.
    std::unique_ptr<EditGate::EditTransaction> edit = std::move(m_gestureEdit);
    // The moved-out transaction is destroyed on return, which ends the gesture's step. Without an
    // editor it is released instead, so its destructor does not run.
    if (!m_editor) {
        (void)edit.release();
        return;
    }
}

// ---- Gestures -------------------------------------------------------------------------------------------

void TimelineInteractionView::pressAt(QPointF p, Qt::KeyboardModifiers modifiers)
{
    if (!m_editor)
        return;
    // Each press resets the drag state and ends any step still open, then clears leftover preview
    // drawing before choosing a gesture.
    m_dragStartPoint = p;
    m_hasDragged = false;
    m_lockRefusedGesture = false;
    finishGestureEdit();
    if (m_preview)
        m_preview->clear();
    const TimelineHitResult hit = timelineHit(p);
    const GestureChoice choice = chooseGesture(hit, modifiers, EditGate::isTimelineLocked(*m_editor));
    ActiveDrag next;
    next.kind = choice.kind;
    next.start = p;
    // Only the fields a gesture needs are filled: a session for engine gestures, the start x and
    // snap targets for create gestures, and the block to copy for a duplicate.
    switch (choice.kind) {
    case GestureKind::none:
        return;
    case GestureKind::refused:
        // A refused press stores no gesture; the flag lets the first real movement report the
        // lock.
        m_lockRefusedGesture = true;
        return;
    case GestureKind::engine: {
        std::optional<DragSession> session = makeSession(*choice.engineKind);
        // If no session can be made, the press starts nothing.
        if (!session)
            return;
        next.session = std::move(session);
        break;
    }
    case GestureKind::createKeyword:
    case GestureKind::createCrewTalk:
    case GestureKind::createZusatztitel:
        next.startPx = p.x();
        next.targets = makeCreateTargets();
        break;
    case GestureKind::duplicateKeyword:
        next.originalId = choice.originalId;
        break;
    case GestureKind::marquee:
        break;
    }
    m_active = std::move(next);
}

void TimelineInteractionView::dragTo(QPointF p, Qt::KeyboardModifiers current)
{
    if (!m_editor)
        return;
    EditorState& editor = *m_editor;
    // dx is always measured from the press point, not the previous move, so each preview comes
    // from the total offset.
    const double dx = p.x() - m_dragStartPoint.x();
    if (!m_hasDragged) {
        // Only horizontal movement beyond dragThresholdPx starts a drag; a purely vertical move
        // stays a click.
        if (std::abs(dx) <= dragThresholdPx)
            return;
        m_hasDragged = true;
        // The playback hold begins once per gesture, at the first real movement; releaseAt ends it
        // unless the title label picker opened.
        if (m_active.kind != GestureKind::none)
            editor.beginPlaybackGestureHold();
        if (m_lockRefusedGesture) {
            // The lock is reported once. m_hasDragged is now set, so later moves and the release
            // neither report again nor click.
            EditGate::noteLockedEditAttempt(editor);
            return;
        }
        if (m_active.kind == GestureKind::engine) {
            // When the edit gate refuses, the gesture is dropped and later moves do nothing.
            if (!openGestureEdit()) {
                m_active = ActiveDrag();
                return;
            }
            DragSession& session = *m_active.session;
            // An asymmetric roll picks its side once, from the first movement past the threshold:
            // leftward fixes the left side, rightward the right.
            if (session.kind.kind == DragEngineKind::Case::rollEdit && session.kind.asymmetric
                && !session.lockedRollSide)
                session.lockedRollSide = dx < 0 ? RollSide::left : RollSide::right;
        }
        // An Alt-drag appends a copy of the block at the first movement, inside the gesture's
        // step, and then carries on as a plain move of the copy.
        if (m_active.kind == GestureKind::duplicateKeyword) {
            if (!openGestureEdit()) {
                m_active = ActiveDrag();
                return;
            }
            const QList<EditorKeyword>& lane = editor.keywords();
            const qsizetype at = TimelineDragEngine::indexOfId(lane, m_active.originalId);
            if (at < 0) {
                m_active = ActiveDrag();
                return;
            }
            EditorKeyword copy = lane[at];
            copy.id = QUuid::createUuid();
            copy.isUserCorrected = true;
            copy.filledGapFromSuccessor = false;
            editor.mutateKeywords([&](QList<EditorKeyword>& blocks) { blocks.append(copy); });
            editor.setSelectedKeywordIds({copy.id});
            // The session is built after the copy is appended and selected, so its snapshot holds
            // the copy and its group is the copy alone. If no session can be made, the gesture
            // becomes nothing but the copy stays.
            std::optional<DragSession> session = makeSession(DragEngineKind::moveKeyword(copy.id));
            ActiveDrag moved;
            if (session) {
                moved.kind = GestureKind::engine;
                moved.session = std::move(session);
                moved.start = m_active.start;
            }
            m_active = std::move(moved);
        }
    }

    const double pps = this->pps;
    switch (m_active.kind) {
    case GestureKind::engine: {
        const bool snapping = editor.snappingEnabled() && !current.testFlag(Qt::ControlModifier);
        // The engine takes the offset in seconds: a 50-point drag at 100 points per second
        // previews a 0.5 s shift.
        const DragPreviewResult result = TimelineDragEngine::preview(*m_active.session, dx / pps, snapping);
        if (m_preview)
            m_preview->apply(result);
        break;
    }
    case GestureKind::createKeyword: {
        // The keyword band keeps its pressed start and snaps only its moving end; the preview
        // takes points, so the snapped seconds go back through pps.
        const double end = snapValue(p.x() / pps, m_active.targets, current);
        if (m_preview)
            m_preview->setKwCreate(m_active.startPx, end * pps);
        break;
    }
    case GestureKind::createCrewTalk:
        // The Discard band follows the pointer unsnapped; both ends snap only on release.
        if (m_preview)
            m_preview->setCrewCreate(m_active.startPx, p.x());
        break;
    case GestureKind::createZusatztitel: {
        const double end = snapValue(p.x() / pps, m_active.targets, current);
        if (m_preview)
            m_preview->setZtCreate(m_active.startPx, end * pps);
        break;
    }
    case GestureKind::marquee: {
        // The marquee is recomputed from the press point on each move, and the selection is
        // applied live on every move rather than on release.
        const bool covers = marqueeCoversZtLane(m_active.start.y(), p.y(), ztLaneHeight, laneGap);
        if (m_preview)
            m_preview->setMarquee(m_active.start.x(), p.x(), covers);
        const double a = std::min(m_active.start.x(), p.x()) / pps;
        const double b = std::max(m_active.start.x(), p.x()) / pps;
        SelectionClipboard::applyMarqueeSelection(editor, a, b, covers);
        break;
    }
    default:
        break;
    }
}

void TimelineInteractionView::releaseAt(QPointF p, Qt::KeyboardModifiers modifiers, int clickCount)
{
    if (m_editor) {
        EditorState& editor = *m_editor;
        // A release that never passed the drag threshold is a click, using the count buttonPressed
        // kept.
        if (!m_hasDragged) {
            handleClick(p, modifiers, clickCount);
        } else {
            const double pps = this->pps;
            switch (m_active.kind) {
            case GestureKind::engine: {
                const bool snapping = editor.snappingEnabled() && !modifiers.testFlag(Qt::ControlModifier);
                // The commit uses the total offset at the release point. Titles come back as
                // engine data and are converted to editor blocks when the commit returns any.
                const DragCommitResult result = TimelineDragEngine::commit(
                    *m_active.session, (p.x() - m_dragStartPoint.x()) / pps, snapping);
                std::optional<QList<EditorState::ZusatztitelBlock>> titles;
                if (result.zusatztitel)
                    titles = titleBlocks(*result.zusatztitel);
                EditGate::applyDragCommit(editor, result.keywords, result.crewTalk, titles);
                break;
            }
            case GestureKind::createKeyword: {
                // Both ends of a drawn keyword snap on release, whichever direction it was drawn
                // in.
                const double lo = std::min(p.x(), m_active.startPx) / pps;
                const double hi = std::max(p.x(), m_active.startPx) / pps;
                KeywordPlacement::addKeywordByDrag(editor, snapValue(lo, m_active.targets, modifiers),
                                                   snapValue(hi, m_active.targets, modifiers));
                break;
            }
            case GestureKind::createCrewTalk: {
                const double s1 = snapValue(std::min(p.x(), m_active.startPx) / pps, m_active.targets, modifiers);
                const double s2 = snapValue(std::max(p.x(), m_active.startPx) / pps, m_active.targets, modifiers);
                // Clamped to the clip before the length test: a range drawn past the clip's end
                // covers only what lies inside it, and one wholly outside is none.
                const double a = std::max(s1, 0.0);
                const double b = std::min(s2, editor.clipDuration());
                // Example: drawn from 9.8 s to 10.4 s on a 10 s clip, b becomes 10 and the span is
                // 0.2 s, under 0.3 s, so nothing is added.
                if (b - a > minDiscardSpan) {
                    // Adding the range and trimming the keywords under it share one transaction; a
                    // refused gate adds nothing.
                    EditGate::EditTransaction edit(editor);
                    if (edit.open()) {
                        QList<TimeRange> ranges = editor.crewTalkRanges();
                        ranges.append(TimeRange {a, b});
                        // The ranges stay ordered by start, and the appended range sorts after any
                        // range with an equal start.
                        std::stable_sort(ranges.begin(), ranges.end(),
                                         [](const TimeRange& l, const TimeRange& r) { return l.start < r.start; });
                        editor.setCrewTalkRanges(ranges);
                        LaneLookup::trimKeywordsForCrewTalk(editor, a, b);
                    }
                }
                break;
            }
            case GestureKind::createZusatztitel: {
                const double lo = std::min(p.x(), m_active.startPx) / pps;
                const double hi = std::max(p.x(), m_active.startPx) / pps;
                // The length test uses the unsnapped ends, so snapping can move the stored ends
                // but never decides whether a title is made. The title is not created here: its
                // ends become pending and the label picker opens.
                if (hi - lo > minTitleSpan) {
                    editor.setPendingZtStart(snapValue(lo, m_active.targets, modifiers));
                    editor.setPendingZtEnd(snapValue(hi, m_active.targets, modifiers));
                    editor.setZtNewLabel(QString());
                    editor.setShowZtLabelPicker(true);
                }
                break;
            }
            default:
                break;
            }
        }
    }
    // Every release, clicked or dragged, ends the gesture's step before the preview is cleared.
    finishGestureEdit();
    if (m_editor) {
        if (m_preview)
            m_preview->clear();
        // While the label picker is open, the playback hold stays on past this release.
        if (!m_editor->showZtLabelPicker())
            m_editor->endPlaybackGestureHold();
    }
    m_active = ActiveDrag();
    m_hasDragged = false;
}

// ---- Clicks --------------------------------------------------------------------------------------------------

void TimelineInteractionView::handleClick(QPointF p, Qt::KeyboardModifiers modifiers, int clickCount)
{
    if (!m_editor)
        return;
    EditorState& editor = *m_editor;
    const TimelineHitResult hit = timelineHit(p);
    const bool isDouble = clickCount == 2;
    const bool command = modifiers.testFlag(Qt::ControlModifier);
    // Every click drops the selected edge and any pending arm first; the edge cases below arm a
    // new one.
    editor.setSelectedEdge(std::nullopt);
    cancelPendingEdgeArm();
    // Alt-click anywhere clears all three selections and the shift anchor and does nothing else,
    // not even seeking.
    if (modifiers.testFlag(Qt::AltModifier)) {
        editor.setSelectedKeywordIds({});
        editor.setSelectedZusatztitelIds({});
        editor.setSelectedCrewTalkRanges({});
        shiftAnchorId.reset();
        return;
    }
    // A click on anything but a Discard range clears the Discard selection.
    if (!hit.isCrewTalk())
        editor.setSelectedCrewTalkRanges({});

    switch (hit.kind) {
    case Kind::keyword:
        // A double click selects the block alone, anchors on it and opens the keyword popover
        // above it.
        if (isDouble) {
            editor.setSelectedKeywordIds({hit.id});
            shiftAnchorId = hit.id;
            openKeywordPopup(hit.id);
            return;
        }
        // Shift selects every block from the anchor to the clicked one in start order, both
        // included, and keeps the anchor. Example: sorted blocks A, B, C, D with the anchor on D
        // and a click on B select B, C and D. An anchor that is no longer in the lane falls back
        // to a plain click.
        if (modifiers.testFlag(Qt::ShiftModifier) && shiftAnchorId) {
            const QList<EditorKeyword> sorted = sortedByStart(editor.keywords());
            const qsizetype a = TimelineDragEngine::indexOfId(sorted, *shiftAnchorId);
            const qsizetype c = TimelineDragEngine::indexOfId(sorted, hit.id);
            if (a >= 0 && c >= 0) {
                QSet<QUuid> ids;
                for (qsizetype i = std::min(a, c); i <= std::max(a, c); ++i)
                    ids.insert(sorted[i].id);
                editor.setSelectedKeywordIds(ids);
            } else {
                editor.setSelectedKeywordIds({hit.id});
                shiftAnchorId = hit.id;
            }
            return;
        }
        // Control toggles the block in the keyword selection and leaves the title selection alone.
        if (command) {
            QSet<QUuid> ids = editor.selectedKeywordIds();
            if (!ids.remove(hit.id))
                ids.insert(hit.id);
            editor.setSelectedKeywordIds(ids);
            shiftAnchorId = hit.id;
            return;
        }
        editor.setSelectedKeywordIds({hit.id});
        editor.setSelectedZusatztitelIds({});
        shiftAnchorId = hit.id;
        return;
    case Kind::keywordLeftEdge:
    case Kind::keywordRightEdge:
        if (isDouble) {
            editor.setSelectedKeywordIds({hit.id});
            openKeywordPopup(hit.id);
            return;
        }
        if (command) {
            QSet<QUuid> ids = editor.selectedKeywordIds();
            if (!ids.remove(hit.id))
                ids.insert(hit.id);
            editor.setSelectedKeywordIds(ids);
        } else {
            editor.setSelectedKeywordIds({hit.id});
            editor.setSelectedZusatztitelIds({});
        }
        // The block is selected at once, but the edge is armed only after the double-click
        // interval, so a double click opens the popover without arming.
        armEdgeDebounced(TimelineEdgeKind {hit.kind == Kind::keywordLeftEdge ? TimelineEdgeKind::Kind::keywordStart
                                                                             : TimelineEdgeKind::Kind::keywordEnd,
                                           hit.id});
        return;
    case Kind::rollEdit:
        // A click on a cut arms the right block's start and leaves the block selection as it is.
        armEdgeDebounced(TimelineEdgeKind {TimelineEdgeKind::Kind::keywordStart, hit.rightId});
        return;
    case Kind::crewTalk:
    case Kind::crewTalkLeftEdge:
    case Kind::crewTalkRightEdge:
        editor.setSelectedKeywordIds({});
        editor.setSelectedZusatztitelIds({});
        // A double click removes the range in one edit and drops its key from the selection. If
        // the gate refuses or the index is stale, the click falls through to toggling its
        // selection.
        if (isDouble && hit.index < editor.crewTalkRanges().size()) {
            EditGate::EditTransaction edit(editor);
            if (edit.open()) {
                QList<TimeRange> ranges = editor.crewTalkRanges();
                const TimeRange gone = ranges.takeAt(hit.index);
                editor.setCrewTalkRanges(ranges);
                QSet<CrewTalkRangeKey> keys = editor.selectedCrewTalkRanges();
                keys.remove(CrewTalkRangeKey {gone.start, gone.end});
                editor.setSelectedCrewTalkRanges(keys);
                return;
            }
        }
        DiscardEditing::toggleCrewTalkSelection(editor, hit.index);
        return;
    // A cut between a Discard range and a keyword changes nothing beyond the clears above.
    case Kind::crewKeywordRoll:
        return;
    case Kind::zusatztitel:
        if (isDouble) {
            beginZtRename(hit.id);
            return;
        }
        // A title click resets the shift anchor, since only keyword clicks set it.
        SelectionClipboard::selectZusatztitel(editor, hit.id, command);
        shiftAnchorId.reset();
        return;
    case Kind::zusatztitelLeftEdge:
    case Kind::zusatztitelRightEdge:
        if (isDouble) {
            beginZtRename(hit.id);
            return;
        }
        SelectionClipboard::selectZusatztitel(editor, hit.id, command);
        shiftAnchorId.reset();
        armEdgeDebounced(TimelineEdgeKind {hit.kind == Kind::zusatztitelLeftEdge ? TimelineEdgeKind::Kind::ztStart
                                                                                 : TimelineEdgeKind::Kind::ztEnd,
                                           hit.id});
        return;
    case Kind::emptyZt:
    case Kind::empty:
        editor.setSelectedKeywordIds({});
        editor.setSelectedZusatztitelIds({});
        shiftAnchorId.reset();
        // The skimmer gives way, so that the picture shows the new playhead.
        if (editor.skimmerSeconds())
            editor.setSkimmerSeconds(std::nullopt);
        // A click on empty space in either lane clears both block selections and seeks to the
        // clicked time.
        editor.seek(hit.seconds);
        return;
    }
}

void TimelineInteractionView::openKeywordPopup(const QUuid& blockId)
{
    // The popover is shown even if the block is gone; only its position needs the block, centred
    // over it 20 points above the view. Example: a block from 2 to 4 s at 50 points per second
    // centres at x 150.
    m_editor->setShowKeywordPopover(true);
    const qsizetype at = TimelineDragEngine::indexOfId(m_editor->keywords(), blockId);
    if (at < 0 || !setPopupPosition)
        return;
    const EditorKeyword& block = m_editor->keywords()[at];
    setPopupPosition(QPointF(block.startSeconds * pps + pps * (block.endSeconds - block.startSeconds) * 0.5, -20));
}

void TimelineInteractionView::beginZtRename(const QUuid& id)
{
    if (!m_editor)
        return;
    EditorState& editor = *m_editor;
    const auto& titles = editor.zusatztitel();
    const qsizetype at = TimelineDragEngine::indexOfId(titles, id);
    if (at < 0)
        return;
    // The lock is checked only after the title is found, so a vanished title is ignored silently
    // while a locked one is reported.
    if (EditGate::isTimelineLocked(editor)) {
        EditGate::noteLockedEditAttempt(editor);
        return;
    }
    editor.setZtEditText(titles[at].label);
    // The field text is set first. Setting the editing id then makes this view mouse-transparent
    // through the changed signal.
    editor.setEditingZusatztitelId(id);
}

void TimelineInteractionView::armEdgeDebounced(const TimelineEdgeKind& edge)
{
    cancelPendingEdgeArm();
    if (!m_editor)
        return;
    // Arming again replaces any pending edge and restarts the interval.
    m_pendingEdge = edge;
    m_pendingEdgeArm->start(doubleClickIntervalMs());
}

void TimelineInteractionView::cancelPendingEdgeArm()
{
    m_pendingEdgeArm->stop();
    m_pendingEdge.reset();
}

bool TimelineInteractionView::hasPendingEdgeArm() const { return m_pendingEdge.has_value(); }

// ---- Context menu -----------------------------------------------------------------------------------------

QMenu* TimelineInteractionView::buildContextMenu(QPointF p)
{
    if (!m_editor)
        return nullptr;
    EditorState& editor = *m_editor;
    const TimelineHitResult hit = timelineHit(p);
    // The clicked time is kept for actions that run later, such as Set Out Point (Trim Here).
    contextMenuSeconds = p.x() / pps;
    auto* menu = new QMenu(this);
    // The menu deletes itself once closed; it is returned unshown, and the caller pops it up.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(QStringLiteral("Timeline Menu"));
    // Actions hold guarded pointers and do nothing if the view or the editor is gone when they
    // fire.
    QPointer<TimelineInteractionView> self(this);
    QPointer<EditorState> target(&editor);
    const auto add = [&](QMenu& into, const QString& title, std::function<void()> action) {
        QAction* item = into.addAction(title);
        QObject::connect(item, &QAction::triggered, this, [self, target, action]() {
            if (self && target)
                action();
        });
        return item;
    };

    if (hit.isKeywordBlock()) {
        fillKeywordMenu(*menu, hit.id);
    } else if (hit.isZusatztitel()) {
        fillTitleMenu(*menu, hit.id);
    } else if (hit.isCrewTalk()) {
        const int index = hit.index;
        add(*menu, QStringLiteral("Remove Discard"), [this, index]() {
            EditorState& e = *m_editor;
            // The index from the open menu is checked against the ranges at the moment the action
            // runs.
            if (index >= e.crewTalkRanges().size())
                return;
            EditGate::EditTransaction edit(e);
            if (!edit.open())
                return;
            QList<TimeRange> ranges = e.crewTalkRanges();
            const TimeRange gone = ranges.takeAt(index);
            e.setCrewTalkRanges(ranges);
            QSet<CrewTalkRangeKey> keys = e.selectedCrewTalkRanges();
            keys.remove(CrewTalkRangeKey {gone.start, gone.end});
            e.setSelectedCrewTalkRanges(keys);
        });
    } else if (hit.kind == Kind::rollEdit) {
        const qsizetype li = TimelineDragEngine::indexOfId(editor.keywords(), hit.leftId);
        const qsizetype ri = TimelineDragEngine::indexOfId(editor.keywords(), hit.rightId);
        if (li >= 0 && ri >= 0) {
            const EditorKeyword& left = editor.keywords()[li];
            const EditorKeyword& right = editor.keywords()[ri];
            const QUuid leftId = hit.leftId;
            const QUuid rightId = hit.rightId;
            // Two blocks of the same keyword can be merged; different keywords are offered a
            // combine, named by their display numbers.
            if (left.keywordId == right.keywordId) {
                add(*menu, QStringLiteral("Merge"), [this, leftId, rightId]() {
                    // Merge looks both blocks up again by id when it runs, so it uses their
                    // indexes at that time.
                    const qsizetype i = TimelineDragEngine::indexOfId(m_editor->keywords(), leftId);
                    const qsizetype j = TimelineDragEngine::indexOfId(m_editor->keywords(), rightId);
                    if (i >= 0 && j >= 0)
                        BlockEditing::mergeKeywords(*m_editor, i, j);
                });
            } else {
                const auto label = [&](const EditorKeyword& b) {
                    const std::optional<DialogueKeyword> line = b.keyword(editor.appState());
                    // A block whose keyword cannot be resolved shows a question mark in the item
                    // title.
                    return line ? line->displayNumber() : QStringLiteral("?");
                };
                add(*menu, QStringLiteral("Combine Keywords (%1 + %2)").arg(label(left), label(right)),
                    [this, leftId, rightId]() { BlockEditing::combineKeywordsFromBlocks(*m_editor, leftId, rightId); });
            }
        }
    } else if (hit.isEmpty()) {
        // Empty space in either lane gets the in/out items and Insert Discard Here, which uses the
        // time where the menu was opened.
        add(*menu, QStringLiteral("Set In Point"), [this]() { DiscardEditing::setInPoint(*m_editor); });
        add(*menu, QStringLiteral("Set Out Point"), [this]() { DiscardEditing::setOutPoint(*m_editor); });
        menu->addSeparator();
        add(*menu, QStringLiteral("Clear In/Out"), [this]() { clearInOut(); });
        menu->addSeparator();
        const double seconds = contextMenuSeconds;
        add(*menu, QStringLiteral("Insert Discard Here"),
            [this, seconds]() { DiscardEditing::toggleCrewTalk(*m_editor, seconds); });
    }
    // A hit that adds no items, such as a Discard-keyword cut or a cut whose blocks are gone, gets
    // no menu.
    if (menu->actions().isEmpty()) {
        delete menu;
        return nullptr;
    }
    return menu;
}

void TimelineInteractionView::fillKeywordMenu(QMenu& menu, const QUuid& blockId)
{
    EditorState& editor = *m_editor;
    const qsizetype at = TimelineDragEngine::indexOfId(editor.keywords(), blockId);
    std::optional<DialogueKeyword> line;
    std::optional<QUuid> blockLineId;
    // A missing block still gets Delete and the point items, but without its keyword name or
    // suffix items.
    if (at >= 0) {
        blockLineId = editor.keywords()[at].keywordId;
        line = editor.keywords()[at].keyword(editor.appState());
    }
    const auto connectAction = [this](QAction* item, std::function<void()> action) {
        QPointer<TimelineInteractionView> self(this);
        QObject::connect(item, &QAction::triggered, this, [self, action]() {
            if (self && self->m_editor)
                action();
        });
    };

    connectAction(menu.addAction(line ? QStringLiteral("Delete %1").arg(line->displayNumber())
                                      : QStringLiteral("Delete Keyword")),
                  [this, blockId]() { BlockEditing::removeKeyword(*m_editor, blockId); });
    if (line) {
        const QUuid lineId = line->id;
        // A keyword with a suffix offers only its removal; one without offers the fixed letters
        // and a custom prompt.
        if (!line->suffix.isEmpty()) {
            connectAction(menu.addAction(QStringLiteral("Remove Suffix (%1)").arg(line->suffix)),
                          [this, lineId]() { setKeywordSuffix(lineId, QString()); });
        } else {
            QMenu* sub = menu.addMenu(QStringLiteral("Add Suffix"));
            for (const QString& letter : {QStringLiteral("V"), QStringLiteral("A"), QStringLiteral("B"),
                                         QStringLiteral("C"), QStringLiteral("D")})
                connectAction(sub->addAction(letter), [this, lineId, letter]() { setKeywordSuffix(lineId, letter); });
            sub->addSeparator();
            connectAction(sub->addAction(QStringLiteral("Custom\u2026")), [this, lineId]() {
                m_editor->setCustomSuffixTargetKeywordId(lineId);
                m_editor->setShowCustomSuffixPrompt(true);
            });
        }
    }
    const QList<DialogueKeyword> switchedOn = editor.allKeywords();
    // Replace is offered when any keyword other than the block's own exists; for a missing block,
    // every keyword counts as other.
    const bool hasOther = std::any_of(switchedOn.begin(), switchedOn.end(), [&](const DialogueKeyword& k) {
        return !blockLineId || k.id != *blockLineId;
    });
    if (hasOther) {
        connectAction(menu.addAction(QStringLiteral("Replace with Existing Keyword")), [this, blockId]() {
            const qsizetype i = TimelineDragEngine::indexOfId(m_editor->keywords(), blockId);
            if (i < 0)
                return;
            // The picker opens first and is then placed over the block's middle, like the popover.
            KeywordChange::openKeywordReplacePicker(*m_editor, blockId);
            const EditorKeyword& b = m_editor->keywords()[i];
            if (setPopupPosition)
                setPopupPosition(QPointF(b.startSeconds * pps + pps * (b.endSeconds - b.startSeconds) * 0.5, -20));
        });
    }
    menu.addSeparator();
    connectAction(menu.addAction(QStringLiteral("Set In Point")), [this]() { DiscardEditing::setInPoint(*m_editor); });
    connectAction(menu.addAction(QStringLiteral("Set Out Point (Trim Here)")),
                  [this, blockId]() { trimKeywordAtOut(blockId); });
}

void TimelineInteractionView::fillTitleMenu(QMenu& menu, const QUuid& titleId)
{
    EditorState& editor = *m_editor;
    const auto connectAction = [this](QAction* item, std::function<void()> action) {
        QPointer<TimelineInteractionView> self(this);
        QObject::connect(item, &QAction::triggered, this, [self, action]() {
            if (self && self->m_editor)
                action();
        });
    };
    connectAction(menu.addAction(QStringLiteral("Rename")), [this, titleId]() { beginZtRename(titleId); });
    connectAction(menu.addAction(QStringLiteral("Copy")),
                  [this, titleId]() { SelectionClipboard::copyZusatztitel(*m_editor, titleId); });
    const qsizetype at = TimelineDragEngine::indexOfId(editor.zusatztitel(), titleId);
    // The replace list leaves out the title's current label, every copy of it.
    QStringList labels = editor.allZusatztitelLabels();
    if (at >= 0)
        labels.removeAll(editor.zusatztitel()[at].label);
    if (!labels.isEmpty()) {
        QMenu* sub = menu.addMenu(QStringLiteral("Replace with Existing Title"));
        for (const QString& label : std::as_const(labels)) {
            connectAction(sub->addAction(label), [this, titleId, label]() {
                EditorState& e = *m_editor;
                const qsizetype i = TimelineDragEngine::indexOfId(e.zusatztitel(), titleId);
                if (i < 0)
                    return;
                EditGate::EditTransaction edit(e);
                if (!edit.open())
                    return;
                QList<EditorState::ZusatztitelBlock> titles = e.zusatztitel();
                // The label is set on the title found by id when the action runs, inside one edit.
                titles[i].label = label;
                e.setZusatztitel(titles);
            });
        }
    }
    connectAction(menu.addAction(QStringLiteral("Convert to Keyword...")), [this, titleId]() {
        m_editor->setZtConvertTargetId(titleId);
        m_editor->setShowZtConvertSheet(true);
    });
    menu.addSeparator();
    connectAction(menu.addAction(QStringLiteral("Remove")), [this, titleId]() {
        EditorState& e = *m_editor;
        // Removing a title also drops it from the title selection, in the same edit.
        EditGate::EditTransaction edit(e);
        if (!edit.open())
            return;
        QList<EditorState::ZusatztitelBlock> titles = e.zusatztitel();
        titles.removeIf([&](const EditorState::ZusatztitelBlock& t) { return t.id == titleId; });
        e.setZusatztitel(titles);
        QSet<QUuid> selected = e.selectedZusatztitelIds();
        selected.remove(titleId);
        e.setSelectedZusatztitelIds(selected);
    });
}

void TimelineInteractionView::setKeywordSuffix(const QUuid& lineId, const QString& suffix)
{
    if (!m_editor || !m_editor->appState())
        return;
    AppState& state = *m_editor->appState();
    // Only adding a suffix is checked; clearing one always goes through.
    if (!suffix.isEmpty()) {
        const QList<QUuid>& order = state.keywordOrder();
        const qsizetype index = order.indexOf(lineId);
        if (index >= 0) {
            QList<KeywordNumbering::Slot> slotList;
            slotList.reserve(order.size());
            // Every id in the keyword order becomes a slot, and ids with no keyword become empty
            // slots, so slot positions keep matching index.
            for (const QUuid& id : order) {
                const std::optional<DialogueKeyword> line = state.keywordFor(id);
                if (line)
                    slotList.append(KeywordNumbering::Slot(line->suffix, line->sceneNumber, true));
                else
                    slotList.append(KeywordNumbering::Slot(QString(), std::nullopt, false));
            }
            // If suffixing would produce a number that already exists, the reason goes to the
            // status message and the suffix is not set.
            if (const std::optional<qint64> n = KeywordNumbering::collidingNumberAfterSuffixing(
                    slotList, index, suffix, state.sceneStartNumbers())) {
                state.setStatusMessage(KeywordSuffix::duplicateReason(*n, suffix));
                return;
            }
        }
    }
    state.setKeywordSuffix(lineId, suffix, true);
}

void TimelineInteractionView::trimKeywordAtOut(const QUuid& blockId)
{
    if (!m_editor)
        return;
    EditorState& editor = *m_editor;
    // The trim and the out point are wrapped in one undo group when an undo manager exists.
    UndoManager* undo = editor.appState() ? editor.appState()->windowUndoManager() : nullptr;
    if (undo)
        undo->beginUndoGrouping();
    {
        EditGate::EditTransaction edit(editor);
        if (edit.open()) {
            const qsizetype at = TimelineDragEngine::indexOfId(editor.keywords(), blockId);
            // The clicked time is aligned to a frame before it becomes the block's end.
            const double end = editor.frameAlign(contextMenuSeconds);
            // A block never ends at or before its start: such a click leaves its end alone.
            if (at >= 0 && end > editor.keywords()[at].startSeconds)
                editor.mutateKeywords([&](QList<EditorKeyword>& lane) { lane[at].endSeconds = end; });
            // The trim's transaction finishes before the out point is set, and the out point is
            // set only when the gate opened.
            edit.finish();
            DiscardEditing::setOutPoint(editor);
        }
    }
    if (undo)
        undo->endUndoGrouping();
}

void TimelineInteractionView::clearInOut()
{
    if (m_editor)
        DiscardEditing::clearInOut(*m_editor);
}

// ---- Qt events ------------------------------------------------------------------------------------------

void TimelineInteractionView::buttonPressed(QMouseEvent* event, bool doubleClickEvent)
{
    // The view keeps its own click count: a press counts on when it lands within clickCountSlop
    // points of the last press on both axes and within the double-click interval, otherwise it
    // restarts at 1. Example: presses at 0 and 300 ms, 2 points apart, with a 400 ms interval
    // count 1 then 2; a third press at 900 ms counts 1.
    const qint64 now = qint64(event->timestamp());
    const QPointF p = event->position();
    if (doubleClickEvent) {
        // Qt may follow a second press with a double-click event of the same moment: one press.
        if (m_pressSeen && now == m_lastPressTime)
            return;
        // A double-click event that is not tied to a same-moment press adds one without the
        // distance and timing tests.
        m_clickCount = m_clickCount + 1;
    } else {
        const bool near = std::abs(p.x() - m_lastPressPoint.x()) <= clickCountSlop
            && std::abs(p.y() - m_lastPressPoint.y()) <= clickCountSlop;
        const bool soon = m_lastPressTime >= 0 && now - m_lastPressTime <= doubleClickIntervalMs();
        m_clickCount = (near && soon) ? m_clickCount + 1 : 1;
    }
    m_pressSeen = true;
    m_lastPressTime = now;
    m_lastPressPoint = p;
    // Every counted press, double-click events included, starts a new press gesture.
    pressAt(p, event->modifiers());
}

void TimelineInteractionView::mousePressEvent(QMouseEvent* event)
{
    // A right press opens the context menu at once and starts no gesture; onPress runs first for
    // both buttons.
    if (event->button() == Qt::RightButton) {
        event->accept();
        if (onPress)
            onPress();
        if (QMenu* menu = buildContextMenu(event->position()))
            menu->popup(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    if (onPress)
        onPress();
    buttonPressed(event, false);
}

void TimelineInteractionView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    buttonPressed(event, true);
}

void TimelineInteractionView::mouseMoveEvent(QMouseEvent* event)
{
    // Moves with the left button held drag, and neither update the cursor nor report hover.
    if (event->buttons().testFlag(Qt::LeftButton)) {
        dragTo(event->position(), event->modifiers());
        return;
    }
    updateCursor(event->position());
    if (onHover)
        onHover(event->position().x());
}

void TimelineInteractionView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The count from the last press decides between a single and a double click.
    releaseAt(event->position(), event->modifiers(), m_clickCount);
}

void TimelineInteractionView::wheelEvent(QWheelEvent* event)
{
    // Only an Alt-wheel zooms; other wheel events are ignored, so they pass on to the parent.
    if (!event->modifiers().testFlag(Qt::AltModifier)) {
        event->ignore();
        return;
    }
    event->accept();
    if (!m_editor)
        return;
    // Some platforms turn an Alt-wheel into a horizontal one.
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    // Each event zooms by 1.25 or 0.8, whatever the delta's size.
    if (delta > 0)
        m_editor->zoom(1.25);
    else if (delta < 0)
        m_editor->zoom(0.8);
}

void TimelineInteractionView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // Leaving resets the cursor, since it is otherwise updated only on hover moves.
    setCursor(Qt::ArrowCursor);
}

void TimelineInteractionView::updateCursor(QPointF point)
{
    TimelineHitResult hit = timelineHit(point);
    // The hit's seconds are set to the pointer time, so a cut's cursor can tell which side of the
    // cut the pointer is on.
    hit.seconds = point.x() / pps;
    const bool locked = m_editor && EditGate::isTimelineLocked(*m_editor);
    // Alt is read from the live keyboard state rather than from an event, since this is called
    // with only a point.
    const bool option = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
    const Lanes lanes = m_editor ? lanesOf(*m_editor) : Lanes();
    setCursor(cursorFor(cursorKind(lanes, hit, pps, locked, option)));
}
