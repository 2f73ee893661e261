/*
 * Paints the kit's glass surfaces in three layers (material sheen, black tint, inside edge line)
 * and maps elevation levels to drop shadow settings. CorvelGlassBackground stores a kind, radius
 * and opacity and calls paint on each paint event.
 */
#include "CorvelGlass.h"

#include "CorvelButtonStyles.h"
#include "CorvelColor.h"

#include <QGraphicsDropShadowEffect>
#include <QLinearGradient>
#include <QPainterPath>

namespace corvel {
namespace CorvelGlass {

void paintMaterial(QPainter& painter, const QPainterPath& path, const QRectF& bounds)
{
    QLinearGradient sheen(bounds.topLeft(), bounds.bottomLeft());
    sheen.setColorAt(0, Color::rgb(0.55, 0.57, 0.62, 0.16));
    sheen.setColorAt(1, Color::rgb(0.40, 0.42, 0.47, 0.10));
    painter.fillPath(path, sheen);
}

void paintHudMaterial(QPainter& painter, const QRectF& rect)
{
    QLinearGradient sheen(rect.topLeft(), rect.bottomLeft());
    sheen.setColorAt(0, Color::rgb(0.16, 0.17, 0.19, 0.92));
    sheen.setColorAt(1, Color::rgb(0.11, 0.12, 0.14, 0.92));
    painter.fillRect(rect, sheen);
}

double edgeOpacity(CorvelGlassKind kind)
{
    switch (kind) {
    case CorvelGlassKind::standard: return 0.08;
    case CorvelGlassKind::compact: return 0.10;
    case CorvelGlassKind::edgeToEdge: return 0.0;
    }
    // An out-of-range kind draws no edge line.
    return 0.0;
}

void paint(QPainter& painter, const QRectF& rect, CorvelGlassKind kind, double cornerRadius, double opacity)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Edge-to-edge glass is a plain rectangle, ignoring the corner radius, and gets no edge line.
    if (kind == CorvelGlassKind::edgeToEdge)
        path.addRect(rect);
    else
        path = corvelRoundedPath(rect, cornerRadius);
    paintMaterial(painter, path, rect);
    // The tint opacity is clamped, so 1.5 paints solid black and -0.2 paints none.
    painter.fillPath(path, Color::rgb(0, 0, 0, std::clamp(opacity, 0.0, 1.0)));
    if (kind != CorvelGlassKind::edgeToEdge)
        strokeInside(painter, rect, cornerRadius, Color::rgb(1, 1, 1, edgeOpacity(kind)), 1);
    // save and restore keep the antialiasing hint from leaking into the caller's painter.
    painter.restore();
}

} // namespace CorvelGlass

CorvelGlassBackground::CorvelGlassBackground(CorvelGlassKind kind, double cornerRadius, double opacity, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_cornerRadius(cornerRadius), m_opacity(opacity)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void CorvelGlassBackground::setOpacity(double opacity)
{
    m_opacity = opacity;
    // Values outside 0 to 1 are stored as given and clamped only when painted.
    update();
}

void CorvelGlassBackground::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CorvelGlass::paint(painter, QRectF(rect()), m_kind, m_cornerRadius, m_opacity);
}

namespace CorvelDesign {

ElevationShadow shadow(Elevation level)
{
    switch (level) {
    case Elevation::card: return { Color::rgb(0, 0, 0, 0.2), 4, 1 };
    case Elevation::panel: return { Color::rgb(0, 0, 0, 0.3), 10, 3 };
    case Elevation::floating: return { Color::rgb(0, 0, 0, 0.4), 20, 8 };
    }
    // An out-of-range level gives a clear shadow with no blur or offset.
    return { Color::clear(), 0, 0 };
}

void applyElevation(QWidget* widget, Elevation level)
{
    if (!widget)
        return;
    const ElevationShadow values = shadow(level);
    // The effect is a child of the widget; setGraphicsEffect deletes any effect the widget had
    // before.
    auto* effect = new QGraphicsDropShadowEffect(widget);
    effect->setColor(values.color);
    // Qt's blur radius spreads about twice as far as the platform's shadow radius.
    effect->setBlurRadius(values.blurRadius * 2);
    // Example: floating gives blur 40 and a shadow 8 points down.
    effect->setOffset(0, values.offsetY);
    widget->setGraphicsEffect(effect);
}

} // namespace CorvelDesign
} // namespace corvel
