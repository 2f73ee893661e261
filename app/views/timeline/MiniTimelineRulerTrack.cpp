/*
 * Draws the ruler lane's Action Cut spans and its in and out handles, and turns mouse drags on the
 * lane into edits of the editor's trigger points. A press only records where it landed. Once
 * movement passes a small threshold, beginGesture opens one edit transaction, snapshots both
 * points and holds playback, and each later move writes new point values. Release or destruction
 * calls endGesture, which commits one drag step only if a point changed, closes the transaction
 * and releases the hold. Painting, hit testing and accessibility all take their geometry from
 * spanRect and handleRect, so they stay aligned.
 */
#include "views/timeline/MiniTimelineRulerTrack.h"

#include "editor/EditorState.h"
#include "editor/editing/DiscardEditing.h"
#include "editor/editing/EditGate.h"
#include "views/timeline/TimelineGeometry.h"
#include "views/timeline/TimelineStyle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

using namespace TimelineStyle;

MiniTimelineRulerTrack::MiniTimelineRulerTrack(EditorState& editor, QWidget* parent)
    : TimelineLane(editor, TimelineGeometry::rulerHeight, parent)
{
    setAccessibleName(QStringLiteral("Ruler"));
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
}

// Only handle and range gestures got past a successful beginGesture, so only they have a
// transaction and a playback hold to release.
MiniTimelineRulerTrack::~MiniTimelineRulerTrack()
{
    // A gesture cut short by the view going away still ends as one step and resumes playback.
    if (editorAlive() && (m_gesture == Gesture::handle || m_gesture == Gesture::range))
        endGesture();
}

// Builds one candidate span, then cuts each crew-talk range out of every span in turn. A missing
// in point falls back to the earliest block start, or 0 when only an out point exists. A missing
// out point falls back to the latest block end, or clipDuration with no blocks. Example: no
// triggers, blocks 3–4 and 5–9, and crew talk 4–6 give start 3, end 9 and the spans 3–4 and 6–9.
QList<MiniTimelineRulerTrack::Span> MiniTimelineRulerTrack::actionCutSegments(
    std::optional<double> triggerStart, std::optional<double> triggerEnd, const QList<double>& blockStarts,
    const QList<double>& blockEnds, QList<Span> crewTalk, double clipDuration)
{
    double start = 0;
    if (triggerStart) {
        start = *triggerStart;
    } else {
        if (!triggerEnd && blockStarts.isEmpty())
            return {};
        start = blockStarts.isEmpty() ? 0.0 : *std::min_element(blockStarts.cbegin(), blockStarts.cend());
    }
    double end = 0;
    if (triggerEnd)
        end = *triggerEnd;
    else
        end = blockEnds.isEmpty() ? clipDuration : *std::max_element(blockEnds.cbegin(), blockEnds.cend());
    if (end <= start)
        return {};

    QList<Span> spans {{start, end}};
    // crewTalk is taken by value, so this sort leaves the caller's list untouched.
    std::stable_sort(crewTalk.begin(), crewTalk.end(), [](const Span& a, const Span& b) { return a.first < b.first; });
    for (const auto& [cs, ce] : std::as_const(crewTalk)) {
        QList<Span> next;
        for (const auto& [s, e] : std::as_const(spans)) {
            // A range that only touches a span, ending at its start or starting at its end, leaves
            // the span whole; a range covering it entirely adds neither piece, which drops the
            // span.
            if (ce <= s || cs >= e) {
                next.append({s, e});
                continue;
            }
            if (cs > s)
                next.append({s, cs});
            if (ce < e)
                next.append({ce, e});
        }
        spans = next;
    }
    return spans;
}

// Keyword and Zusatztitel block bounds together act as the fallback edges and the editor's
// crew-talk ranges as the cut-outs; the static overload does the work.
QList<MiniTimelineRulerTrack::Span> MiniTimelineRulerTrack::actionCutSegments() const
{
    QList<double> starts;
    QList<double> ends;
    for (const EditorKeyword& k : editor().keywords()) {
        starts.append(k.startSeconds);
        ends.append(k.endSeconds);
    }
    for (const EditorState::ZusatztitelBlock& z : editor().zusatztitel()) {
        starts.append(z.startSeconds);
        ends.append(z.endSeconds);
    }
    QList<Span> crew;
    for (const TimeRange& r : editor().crewTalkRanges())
        crew.append({r.start, r.end});
    return actionCutSegments(editor().triggerStart(), editor().triggerEnd(), starts, ends, crew, editor().clipDuration());
}

QRectF MiniTimelineRulerTrack::spanRect(const Span& span) const
{
    // Spans narrower than minSpanWidth on screen are widened to it so a short span stays visible;
    // the box is inset 2 points at top and bottom.
    const double width = std::max((span.second - span.first) * pps(), minSpanWidth);
    const double h = laneHeight();
    return QRectF(span.first * pps(), 2, width, h - 4);
}

QRectF MiniTimelineRulerTrack::handleRect(double seconds) const
{
    // The hit area starts 1 point left of the point's x and is handleHitWidth wide; at 50 points
    // per second a point at 2 s covers x from 99 up to 109.
    return QRectF(seconds * pps() - 1, 0, handleHitWidth, laneHeight());
}

// Hit areas are half-open, so an x equal to a right edge misses.
std::optional<MiniTimelineRulerTrack::TriggerEdge> MiniTimelineRulerTrack::handleAt(double x) const
{
    // The out-point handle lies above the in-point handle.
    if (editor().triggerEnd() && handleRect(*editor().triggerEnd()).left() <= x && x < handleRect(*editor().triggerEnd()).right())
        return TriggerEdge::end;
    if (editor().triggerStart() && handleRect(*editor().triggerStart()).left() <= x
        && x < handleRect(*editor().triggerStart()).right())
        return TriggerEdge::start;
    return std::nullopt;
}

void MiniTimelineRulerTrack::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Built once on the first paint and shared by every later paint.
    static const QFont font = systemFont(9, QFont::Medium);
    painter.setFont(font);
    for (const Span& span : actionCutSegments()) {
        const QRectF r = spanRect(span);
        QPainterPath shape;
        shape.addRoundedRect(r, 3, 3);
        painter.fillPath(shape, green(0.15));
        painter.strokePath(shape, QPen(green(0.4), 0.5));
        painter.setPen(green(0.7));
        painter.drawText(r, Qt::AlignCenter, QStringLiteral("Action Cut"));
    }
    const auto drawHandle = [&](double seconds, const QColor& color) {
        const double x = seconds * pps() - 1;
        const double h = laneHeight();
        // A 2-point bar and a small triangle pointing right, centred in the 10-point hit area.
        const double rowWidth = 2 + 7;
        // With a 10-point hit area and a 9-point row, left is x + 0.5, so the drawn bar and
        // triangle sit inside handleRect.
        const double left = x + (handleHitWidth - rowWidth) / 2;
        painter.fillRect(QRectF(left, 0, 2, h), color);
        QPainterPath triangle;
        const double cy = h / 2;
        triangle.moveTo(left + 2, cy - 3.5);
        triangle.lineTo(left + 2 + 6, cy);
        triangle.lineTo(left + 2, cy + 3.5);
        triangle.closeSubpath();
        painter.fillPath(triangle, color);
    };
    if (editor().triggerStart())
        drawHandle(*editor().triggerStart(), green());
    if (editor().triggerEnd())
        drawHandle(*editor().triggerEnd(), red());
}

bool MiniTimelineRulerTrack::beginGesture()
{
    // A refused open leaves no transaction, snapshot or playback hold behind, so the caller must
    // not call endGesture after a false return.
    m_transaction = std::make_unique<EditGate::EditTransaction>(editor());
    if (!m_transaction->open()) {
        m_transaction.reset();
        return false;
    }
    // These snapshots let endGesture tell whether the drag moved either point.
    m_triggerStartBefore = editor().triggerStart();
    m_triggerEndBefore = editor().triggerEnd();
    editor().beginPlaybackGestureHold();
    return true;
}

void MiniTimelineRulerTrack::endGesture()
{
    // Compared before the drag state is cleared; a drag that returns both points to their start
    // values counts as unchanged and records no step.
    const bool changed = editor().triggerStart() != m_triggerStartBefore || editor().triggerEnd() != m_triggerEndBefore;
    m_draggingEdge.reset();
    m_draggingRange = false;
    if (m_transaction) {
        if (changed)
            DiscardEditing::commitTriggerDrag(editor());
        m_transaction->finish();
        m_transaction.reset();
    }
    // Runs whether or not a transaction existed, balancing the hold taken in beginGesture.
    editor().endPlaybackGestureHold();
}

void MiniTimelineRulerTrack::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // No edit starts yet: the press becomes a drag only when movement passes a threshold,
    // otherwise the release treats it as a click. The handle under the press is fixed now, so a
    // drag keeps its edge even after the pointer leaves the handle.
    m_gesture = Gesture::pending;
    m_pressX = event->position().x();
    m_pressedHandle = handleAt(m_pressX);
    event->accept();
}

void MiniTimelineRulerTrack::mouseMoveEvent(QMouseEvent* event)
{
    const double x = event->position().x();
    if (m_gesture == Gesture::none) {
        setCursor(handleAt(x) ? Qt::SizeHorCursor : Qt::CrossCursor);
        event->ignore(); // the pane's hover sees the mouse over the ruler too
        return;
    }
    const double dx = x - m_pressX;
    if (m_gesture == Gesture::pending) {
        // A press on a handle becomes a drag after 1 point of movement, elsewhere after 3, so
        // small jitter on the empty ruler still counts as a click.
        const double threshold = m_pressedHandle ? handleDragThreshold : rangeDragThreshold;
        if (std::fabs(dx) < threshold)
            return;
        if (!beginGesture()) {
            // A refused gate holds for the rest of this press: later moves and the release do
            // nothing, and no click is reported.
            m_gesture = Gesture::refused;
            return;
        }
        if (m_pressedHandle) {
            m_gesture = Gesture::handle;
            m_draggingEdge = m_pressedHandle;
            // Movement is applied relative to the point's value at drag start, not summed per
            // event; an unset point starts from 0.
            m_dragStartValue = (*m_pressedHandle == TriggerEdge::start ? editor().triggerStart() : editor().triggerEnd())
                                   .value_or(0.0);
        } else {
            m_gesture = Gesture::range;
            m_draggingRange = true;
        }
    }
    // The pps() > 0 check avoids dividing by zero. Example: start value 2.0 s, 50 points per
    // second and dx 25 give t = 2.5 s.
    if (m_gesture == Gesture::handle && m_draggingEdge && pps() > 0) {
        const double t = m_dragStartValue + dx / pps();
        if (*m_draggingEdge == TriggerEdge::end)
            DiscardEditing::setTriggerEndLive(editor(), t);
        else
            DiscardEditing::setTriggerStartLive(editor(), t);
    } else if (m_gesture == Gesture::range && pps() > 0) {
        const double s = m_pressX / pps();
        const double e = x / pps();
        // Ranges shorter than minRangeSeconds are not written; at 50 points per second a press at
        // x 100 needs the pointer at 90 or less, or 110 or more. Leftward drags work too: the
        // smaller time becomes the in point, clamped to 0, and the larger the out point, clamped
        // to the clip duration.
        if (std::fabs(e - s) >= minRangeSeconds) {
            editor().setTriggerStart(std::max(std::min(s, e), 0.0));
            editor().setTriggerEnd(std::min(std::max(s, e), editor().clipDuration()));
        }
    }
}

void MiniTimelineRulerTrack::mouseReleaseEvent(QMouseEvent* event)
{
    // The gesture is cleared first, so every path below leaves the track idle for the next press.
    const Gesture gesture = std::exchange(m_gesture, Gesture::none);
    m_pressedHandle.reset();
    if (gesture == Gesture::pending) {
        // A press that never passed its threshold is a click; the callback is optional and gets
        // the release position.
        if (onPlainClick)
            onPlainClick(event->position().x());
        return;
    }
    // Refused and idle gestures end here with nothing to commit.
    if (gesture == Gesture::handle || gesture == Gesture::range)
        endGesture();
}

void MiniTimelineRulerTrack::leaveEvent(QEvent* event)
{
    TimelineLane::leaveEvent(event);
}

QList<TimelineLane::AccessibleItem> MiniTimelineRulerTrack::accessibleItems() const
{
    QList<AccessibleItem> items;
    // Uses the same rectangles that painting and handleAt use, so assistive tools see the spans
    // and handles where they are drawn.
    for (const Span& span : actionCutSegments())
        items.append({QStringLiteral("Action Cut"), spanRect(span), QAccessible::StaticText, false});
    if (editor().triggerStart())
        items.append({QStringLiteral("In Point"), handleRect(*editor().triggerStart()), QAccessible::Indicator, false});
    if (editor().triggerEnd())
        items.append({QStringLiteral("Out Point"), handleRect(*editor().triggerEnd()), QAccessible::Indicator, false});
    return items;
}
