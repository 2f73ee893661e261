/*
 * Turns the content widget's raw input into three optional callbacks. A left press records where
 * it happened, and the matching release reports a click at the release x only if the pointer moved
 * less than clickSlop points. Hovering reports the x on each move and nothing on leaving. Native
 * zoom gestures add up into one magnification that restarts at 1 with each gesture.
 */
#include "views/timeline/TimelineContentView.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <cmath>

TimelineContentView::TimelineContentView(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    setAccessibleName(QStringLiteral("Timeline"));
}

void TimelineContentView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressAt = event->position();
    event->accept();
}

void TimelineContentView::mouseReleaseEvent(QMouseEvent* event)
{
    // Taking the press point clears it on every release, whichever button, so one press never
    // yields two clicks.
    const std::optional<QPointF> pressAt = std::exchange(m_pressAt, std::nullopt);
    if (!pressAt || event->button() != Qt::LeftButton)
        return;
    const QPointF moved = event->position() - *pressAt;
    // Example: a press at (100, 10) and a release at (102, 11) moved about 2.2 points, so onClick
    // gets 102.
    if (std::hypot(moved.x(), moved.y()) < clickSlop && onClick)
        onClick(event->position().x());
}

void TimelineContentView::mouseMoveEvent(QMouseEvent* event)
{
    if (onHover)
        onHover(event->position().x());
}

void TimelineContentView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (onHover)
        onHover(std::nullopt);
}

bool TimelineContentView::event(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture:
            m_pinchMagnification = 1;
            break;
        case Qt::ZoomNativeGesture:
            // onPinch gets the running total, not the step: deltas 0.1 then 0.05 give 1.1, then
            // 1.15.
            m_pinchMagnification += gesture->value();
            if (onPinch)
                onPinch(m_pinchMagnification);
            break;
        case Qt::EndNativeGesture:
            m_pinchMagnification = 1;
            break;
        default:
            break;
        }
        event->accept();
        return true;
    }
    return QWidget::event(event);
}
