/*
 * The shared rounded-path and inside-stroke helpers, and the kit's two concrete styles. Both
 * styles treat a press amount above 0.5 as pressed, so an animated press switches edge and opacity
 * halfway through.
 */
#include "CorvelButtonStyles.h"

#include "CorvelColor.h"

#include <QPainterPath>

namespace corvel {

QPainterPath corvelRoundedPath(const QRectF& rect, double radius)
{
    QPainterPath path;
    // The radius is capped at half the shorter side: a 20×10 rect asked for radius 8 gets 5.
    const double r = std::min(radius, std::min(rect.width(), rect.height()) / 2);
    path.addRoundedRect(rect, r, r);
    return path;
}

void strokeInside(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double lineWidth)
{
    // A zero width or fully transparent colour draws nothing and leaves the painter untouched.
    if (lineWidth <= 0 || color.alpha() == 0)
        return;
    const double half = lineWidth / 2;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, lineWidth));
    // The pen is centred on the path, so insetting by half the line width keeps the whole stroke
    // inside rect; the radius shrinks by the same amount so the curve follows the outer edge.
    painter.drawPath(corvelRoundedPath(rect.adjusted(half, half, -half, -half), std::max(0.0, radius - half)));
    painter.restore();
}

std::optional<CorvelFontSpec> CorvelButtonStyle::font() const
{
    return CorvelRoles::corvelControl().font;
}

void CorvelButtonStyle::paintBackground(QPainter& painter, const QRectF& rect, const CorvelButtonState&) const
{
    if (!m_isActive)
        return;
    // Inactive buttons get no fill; 8 matches the radius paintOverlay strokes at.
    painter.fillPath(corvelRoundedPath(rect, 8), Color::corvelAccentBackground());
}

void CorvelButtonStyle::paintOverlay(QPainter& painter, const QRectF& rect, const CorvelButtonState& state) const
{
    strokeInside(painter, rect, 8, Color::rgb(1, 1, 1, state.pressed > 0.5 ? 0.15 : 0.08), 1);
}

double CorvelButtonStyle::opacity(const CorvelButtonState& state) const
{
    return state.pressed > 0.5 ? 0.8 : 1.0;
}

double CorvelIconButtonStyle::opacity(const CorvelButtonState& state) const
{
    return state.pressed > 0.5 ? 0.8 : 1.0;
}

} // namespace corvel
