/*
 * A low-emphasis button style: a white fill rising from 0.02 to 0.05 opacity with the hover
 * amount, primary-coloured text, a radius-10 rounded background and a shrink to 98% when fully
 * pressed.
 */
#include "views/components/GhostButtonStyle.h"

#include "CorvelColor.h"

#include <QPainterPath>

using corvel::CorvelButtonState;
using corvel::corvelRoundedPath;
using corvel::withOpacity;
namespace Color = corvel::Color;

QColor GhostButtonStyle::fill(const CorvelButtonState& state) const
{
    return withOpacity(Color::white(), 0.02 + (0.05 - 0.02) * state.hovered);
}

std::optional<QColor> GhostButtonStyle::foreground(const CorvelButtonState&) const
{
    return Color::primary();
}

void GhostButtonStyle::paintBackground(QPainter& painter, const QRectF& rect, const CorvelButtonState& state) const
{
    painter.fillPath(corvelRoundedPath(rect, 10), fill(state));
}

double GhostButtonStyle::scale(const CorvelButtonState& state) const
{
    return 1.0 - 0.02 * state.pressed;
}
