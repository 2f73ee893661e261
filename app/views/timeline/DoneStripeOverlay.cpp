/*
 * Draws translucent diagonal lines across its whole area in the tint colour, and lets every mouse
 * event pass through to the widgets below.
 */
#include "views/timeline/DoneStripeOverlay.h"

#include "views/timeline/TimelineGeometry.h"

#include <QPainter>
#include <QPen>

DoneStripeOverlay::DoneStripeOverlay(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without a system background only the stripes are painted over what lies beneath.
    setAttribute(Qt::WA_NoSystemBackground);
}

void DoneStripeOverlay::paintStripes(QPainter& painter, const QSizeF& size)
{
    QColor color = tint();
    // The tint is drawn at 35 % opacity.
    color.setAlphaF(0.35f);
    QPen pen(color, 1.2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    const double h = size.height();
    // Each line runs h across and h down, so every stripe is at 45° whatever the canvas height.
    for (double x : TimelineGeometry::doneStripeStarts(size.width(), h))
        painter.drawLine(QPointF(x, 0), QPointF(x + h, h));
    painter.restore();
}

void DoneStripeOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintStripes(painter, size());
}
