#pragma once
// The application's four-variant button style (primary, secondary, ghost, destructive), worn by
// a corvel::CorvelStyledButton. Hover and press animate per button; the enabled state does not
// change the look.
#include "CorvelButtonStyles.h"

class CorvelButtonStyle : public corvel::ButtonStyle {
public:
    enum class Variant { primary, secondary, ghost, destructive };

    explicit CorvelButtonStyle(Variant variant) : m_variant(variant) {}
    Variant variant() const { return m_variant; }

    // The fill of the rounded background for a state.
    QColor fill(const corvel::CorvelButtonState& state) const;

    QMarginsF labelInsets() const override { return { 12, 8, 12, 8 }; }
    std::optional<QColor> foreground(const corvel::CorvelButtonState& state) const override;
    void paintBackground(QPainter& painter, const QRectF& rect, const corvel::CorvelButtonState& state) const override;
    void paintOverlay(QPainter& painter, const QRectF& rect, const corvel::CorvelButtonState& state) const override;
    double scale(const corvel::CorvelButtonState& state) const override;
    std::optional<double> clipRadius() const override { return 10.0; }
    int pressAnimationMs() const override { return 100; }
    int hoverAnimationMs() const override { return 120; }

    // The platform accent colour of the primary variant.
    static QColor platformAccent();

private:
    Variant m_variant;
};
