/*
 * Paints an antialiased filled circle in its stored colour, inside a fixed square set from the
 * diameter. setColor repaints only when the colour actually changes.
 */
#include "CorvelDot.h"

#include <QPainter>

namespace corvel {

CorvelDot::CorvelDot(const QColor& color, int diameter, QWidget* parent)
    : QWidget(parent), m_color(color)
{
    setFixedSize(diameter, diameter);
}

void CorvelDot::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void CorvelDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // With no pen the circle has no outline, so it fills the widget's square exactly.
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(rect());
}

} // namespace corvel
