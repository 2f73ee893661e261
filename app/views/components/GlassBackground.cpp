/*
 * Paints the HUD material over the whole widget, then a black wash at opacity m_darkness on top,
 * so the darkening sits above the glass.
 */
#include "views/components/GlassBackground.h"

#include "CorvelColor.h"
#include "views/components/VisualEffectView.h"

GlassBackground::GlassBackground(double darkness, QWidget* parent) : QWidget(parent), m_darkness(darkness) {}

void GlassBackground::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    VisualEffectView::paintMaterial(painter, QRectF(rect()), corvel::CorvelMaterial::hudWindow);
    painter.fillRect(rect(), corvel::Color::rgb(0, 0, 0, m_darkness));
}
