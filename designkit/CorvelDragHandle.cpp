/*
 * Turns a left-button press and drag into callbacks along one axis. A press records the global
 * pointer position. Each later move reports the distance from that point. The release reports the
 * end, but only if a drag took place.
 */
#include "CorvelDragHandle.h"

#include <QMouseEvent>
#include <cmath>

namespace corvel {

CorvelDragHandle::CorvelDragHandle(Qt::Orientation axis, std::function<void(double)> changed,
                                   std::function<void()> ended, QWidget* parent)
    : QWidget(parent), m_axis(axis), m_changed(std::move(changed)), m_ended(std::move(ended))
{
    setCursor(axis == Qt::Horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    setAttribute(Qt::WA_NoSystemBackground);
}

void CorvelDragHandle::setCallbacks(std::function<void(double)> changed, std::function<void()> ended)
{
    m_changed = std::move(changed);
    m_ended = std::move(ended);
}

void CorvelDragHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Global coordinates keep the offset steady even if the handle itself moves while the
        // caller resizes around it.
        m_press = event->globalPosition();
        m_moved = false;
    }
}

void CorvelDragHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_press || !(event->buttons() & Qt::LeftButton))
        return;
    // The value passed on is the total offset since the press, not the step since the last move: a
    // press at x 100 and a move to x 130 report 30.
    const QPointF delta = event->globalPosition() - *m_press;
    const double along = m_axis == Qt::Horizontal ? delta.x() : delta.y();
    if (!m_moved && std::abs(along) < 1)
        return; // a drag starts after one point of movement
    m_moved = true;
    if (m_changed)
        m_changed(along);
}

void CorvelDragHandle::mouseReleaseEvent(QMouseEvent*)
{
    if (m_moved && m_ended)
        m_ended();
    // Any button's release clears the press, so moves without a new left press report nothing.
    m_press.reset();
    m_moved = false;
}

} // namespace corvel
