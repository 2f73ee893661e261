/*
 * Paints the application button in four variants. fill picks a colour by variant, interpolating
 * its opacity with the state's hover or press amount through mix, and paintBackground fills the
 * radius-10 rounded path with it. Only the secondary variant strokes an outline.
 */
#include "views/components/CorvelButtonStyle.h"

#include "CorvelColor.h"

#include <QPainterPath>

using corvel::CorvelButtonState;
using corvel::corvelRoundedPath;
using corvel::withOpacity;
namespace Color = corvel::Color;

namespace {
double mix(double from, double to, double amount)
{
    return from + (to - from) * amount;
}
} // namespace

QColor CorvelButtonStyle::platformAccent()
{
    return Color::rgb(0.039, 0.518, 1.0);
}

QColor CorvelButtonStyle::fill(const CorvelButtonState& state) const
{
    switch (m_variant) {
    case Variant::primary: return withOpacity(platformAccent(), mix(1.0, 0.8, state.pressed));
    case Variant::secondary: return withOpacity(Color::primary(), mix(0.05, 0.1, state.hovered));
    case Variant::ghost: return withOpacity(Color::white(), mix(0.0, 0.06, state.hovered));
    case Variant::destructive: return withOpacity(Color::red(), mix(0.15, 0.2, state.hovered));
    }
    // Reached only for a value outside the four enumerators.
    return Color::clear();
}

std::optional<QColor> CorvelButtonStyle::foreground(const CorvelButtonState&) const
{
    switch (m_variant) {
    case Variant::primary: return Color::white();
    case Variant::secondary:
    case Variant::ghost: return Color::primary();
    case Variant::destructive: return Color::red();
    }
    return std::nullopt;
}

void CorvelButtonStyle::paintBackground(QPainter& painter, const QRectF& rect, const CorvelButtonState& state) const
{
    painter.fillPath(corvelRoundedPath(rect, 10), fill(state));
}

void CorvelButtonStyle::paintOverlay(QPainter& painter, const QRectF& rect, const CorvelButtonState&) const
{
    if (m_variant != Variant::secondary)
        return;
    // save and restore keep the pen and brush changes from leaking into later painting.
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withOpacity(Color::primary(), 0.1), 1));
    painter.drawPath(corvelRoundedPath(rect, 10));
    painter.restore();
}

double CorvelButtonStyle::scale(const CorvelButtonState& state) const
{
    // Shrinks to 98% when fully pressed.
    return mix(1.0, 0.98, state.pressed);
}
