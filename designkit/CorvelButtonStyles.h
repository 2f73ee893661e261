#pragma once
// Button styles: how a button's label is padded, filled, outlined and dimmed. A style is a
// painting recipe; CorvelStyledButton is the button that wears one. The kit has two styles of its
// own (the kit's CorvelButtonStyle with its active look, and the icon button style); the
// application adds its own through the same interface.
#include "CorvelTypography.h"

#include <QColor>
#include <QMarginsF>
#include <QPainter>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace corvel {

// The state a style paints: pressed and hovered as amounts from 0 to 1 (animated).
struct CorvelButtonState {
    double pressed = 0;
    double hovered = 0;
};

class ButtonStyle {
public:
    virtual ~ButtonStyle() = default;
    // Padding around the label.
    virtual QMarginsF labelInsets() const { return {}; }
    // A fixed square size (icon buttons); absent: label plus insets.
    virtual std::optional<double> fixedSize() const { return std::nullopt; }
    // The label's font; absent keeps the button's own.
    virtual std::optional<CorvelFontSpec> font() const { return std::nullopt; }
    // The label's colour; absent keeps the surroundings' (the button's foreground).
    virtual std::optional<QColor> foreground(const CorvelButtonState&) const { return std::nullopt; }
    virtual void paintBackground(QPainter&, const QRectF&, const CorvelButtonState&) const {}
    virtual void paintOverlay(QPainter&, const QRectF&, const CorvelButtonState&) const {}
    // Opacity and scale of the whole button.
    virtual double opacity(const CorvelButtonState&) const { return 1.0; }
    virtual double scale(const CorvelButtonState&) const { return 1.0; }
    // Corner radius the result is clipped to; absent: no clip.
    virtual std::optional<double> clipRadius() const { return std::nullopt; }
    // Animation lengths in milliseconds; 0 changes at once.
    virtual int pressAnimationMs() const { return 0; }
    virtual int hoverAnimationMs() const { return 0; }
};

// The rounded path the kit uses for its "continuous" corners.
QPainterPath corvelRoundedPath(const QRectF& rect, double radius);
// The outline of a rounded rectangle drawn inside its edge.
void strokeInside(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double lineWidth);

// The kit's button style: corvelControl font, 12/8 insets, accent background when active, an
// inside edge white at 0.15 pressed (0.08 otherwise), the whole at 0.8 while pressed.
class CorvelButtonStyle : public ButtonStyle {
public:
    explicit CorvelButtonStyle(bool isActive = false) : m_isActive(isActive) {}
    bool isActive() const { return m_isActive; }

    QMarginsF labelInsets() const override { return { 12, 8, 12, 8 }; }
    std::optional<CorvelFontSpec> font() const override;
    void paintBackground(QPainter& painter, const QRectF& rect, const CorvelButtonState& state) const override;
    void paintOverlay(QPainter& painter, const QRectF& rect, const CorvelButtonState& state) const override;
    double opacity(const CorvelButtonState& state) const override;

private:
    bool m_isActive;
};

// The kit's icon button style: the label centred in a square, at 0.8 while pressed.
class CorvelIconButtonStyle : public ButtonStyle {
public:
    static constexpr double canonicalSize = 32;
    explicit CorvelIconButtonStyle(double size = canonicalSize) : m_size(size) {}
    double size() const { return m_size; }

    std::optional<double> fixedSize() const override { return m_size; }
    double opacity(const CorvelButtonState& state) const override;

private:
    double m_size;
};

// The platform's plain button style: the label alone, no chrome of its own.
class CorvelPlainButtonStyle : public ButtonStyle {
};

} // namespace corvel
