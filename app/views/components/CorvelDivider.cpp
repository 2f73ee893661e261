/*
 * A one-point hairline widget painted as a solid translucent white rectangle and sized at
 * construction: vertical ones are fixed on both axes, horizontal ones are fixed in height and
 * stretch in width.
 */
#include "views/components/CorvelDivider.h"

#include "CorvelColor.h"

#include <QPainter>
#include <cmath>

CorvelDivider::CorvelDivider(bool vertical, double height, QWidget* parent) : QWidget(parent), m_vertical(vertical)
{
    if (vertical) {
        setFixedSize(1, int(std::lround(height)));
    } else {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
}

QColor CorvelDivider::color() const
{
    return corvel::Color::rgb(1, 1, 1, m_vertical ? 0.06 : 0.08);
}

void CorvelDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), color());
}
