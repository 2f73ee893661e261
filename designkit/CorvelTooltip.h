#pragma once
// The kit's hover help: a small dark pill with a text (and optionally a shortcut line) that comes
// up after the pointer rests on a widget for 350 ms, sits 8 points above or below it and is
// pushed sideways or vertically to stay 8 points inside its container. It replaces Qt's own
// tooltips on the widgets that carry it. The pill is drawn in the widget's window, above its
// content, and never takes the pointer.
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <optional>

namespace corvel {

enum class CorvelEdge { top, leading, bottom, trailing };

namespace CorvelTooltipPositioning {
// Shift along x that keeps the pill `margin` inside the bounds (the left test first).
double horizontalCorrection(const QRectF& anchorFrame, const QSizeF& pillSize, const QRectF& bounds, double margin);
// Shift along y for a pill above (top) or below (any other edge) the anchor; never flips sides.
double verticalCorrection(const QRectF& anchorFrame, const QSizeF& pillSize, const QRectF& bounds, CorvelEdge edge,
                          double gap, double margin);
// The container when none is declared: the active window's content, else the given widget's
// window, else the primary screen's available area, else a rectangle too large to correct.
QRectF currentContainerBounds(const QWidget* anchor = nullptr);
} // namespace CorvelTooltipPositioning

class CorvelTooltipPill;

class CorvelTooltip : public QObject {
    Q_OBJECT
public:
    static constexpr int hoverDelayMs = 350;
    static constexpr int showAnimationMs = 100;
    static constexpr int autoHideMs = 4000;
    static constexpr double gap = 8;
    static constexpr double margin = 8;
    static constexpr double pillMaxWidth = 220;

    // View.corvelTooltip(_:shortcut:edge:). A blank text decorates nothing and returns null.
    // Installing again on the same widget replaces the earlier tooltip.
    static CorvelTooltip* install(QWidget* anchor, const QString& text, const std::optional<QString>& shortcut = std::nullopt,
                                  CorvelEdge edge = CorvelEdge::bottom);
    // The tooltip installed on a widget, if any.
    static CorvelTooltip* of(const QWidget* anchor);
    // True when the text, trimmed, is not empty.
    static bool rendersPill(const QString& text);
    // View.corvelTooltipContainer(): tooltips inside this widget stay within its frame.
    static void markContainer(QWidget* container);

    QString text() const { return m_text; }
    std::optional<QString> shortcut() const { return m_shortcut; }
    CorvelEdge edge() const { return m_edge; }
    bool isHovering() const { return m_isHovering; }
    bool isShown() const { return m_isShown; }
    // The anchor's frame in window coordinates, the container bounds in use, the pill's size and
    // its current frame in window coordinates.
    QRectF anchorFrame() const;
    QRectF containerBounds() const;
    QSizeF pillSize() const;
    QRectF pillFrame() const;
    QWidget* pill() const;

    ~CorvelTooltip() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CorvelTooltip(QWidget* anchor, const QString& text, const std::optional<QString>& shortcut, CorvelEdge edge);
    void setShown(bool shown, bool animated);
    void placePill();

    QPointer<QWidget> m_anchor;
    QString m_text;
    std::optional<QString> m_shortcut;
    CorvelEdge m_edge;
    bool m_isHovering = false;
    bool m_isShown = false;
    QPointer<CorvelTooltipPill> m_pill;
    QTimer m_autoHide;
    QVariantAnimation m_fade;
};

} // namespace corvel
