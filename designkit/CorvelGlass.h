#pragma once
// The kit's glass surfaces and elevation shadows. The platform's blurring material has no
// counterpart without a compositor, so the material is painted as a faint translucent sheen
// (a light vertical gradient); the black tint and the edge line go on top as the kit specifies.
#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QWidget>

namespace corvel {

enum class CorvelGlassKind { standard, compact, edgeToEdge };

namespace CorvelGlass {
// The ultra-thin material stand-in over a path.
void paintMaterial(QPainter& painter, const QPainterPath& path, const QRectF& bounds);
// The HUD-window material stand-in (darker, denser) over a rectangle.
void paintHudMaterial(QPainter& painter, const QRectF& rect);
// Material, black at `opacity`, and (not edge to edge) the inside edge line: white at 0.08
// (standard) or 0.10 (compact).
void paint(QPainter& painter, const QRectF& rect, CorvelGlassKind kind, double cornerRadius, double opacity);
double edgeOpacity(CorvelGlassKind kind);
} // namespace CorvelGlass

// View.corvelGlass / corvelGlassCompact / corvelGlassEdgeToEdge: a container that paints the
// glass behind its children.
class CorvelGlassBackground : public QWidget {
    Q_OBJECT
public:
    CorvelGlassBackground(CorvelGlassKind kind, double cornerRadius, double opacity, QWidget* parent = nullptr);
    CorvelGlassKind kind() const { return m_kind; }
    double cornerRadius() const { return m_cornerRadius; }
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CorvelGlassKind m_kind;
    double m_cornerRadius;
    double m_opacity;
};

namespace CorvelDesign {
enum class Elevation { card, panel, floating };
struct ElevationShadow {
    QColor color;
    double blurRadius;
    double offsetY;
};
ElevationShadow shadow(Elevation level);
// View.corvelElevation: a drop shadow effect on the widget (replaces any other effect).
void applyElevation(QWidget* widget, Elevation level);
} // namespace CorvelDesign

} // namespace corvel
