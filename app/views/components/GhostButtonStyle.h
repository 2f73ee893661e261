#pragma once
// A low-emphasis button style: a faint white fill that brightens under the pointer.
#include "CorvelButtonStyles.h"

class GhostButtonStyle : public corvel::ButtonStyle {
public:
    QColor fill(const corvel::CorvelButtonState& state) const;

    QMarginsF labelInsets() const override { return { 12, 8, 12, 8 }; }
    std::optional<QColor> foreground(const corvel::CorvelButtonState& state) const override;
    void paintBackground(QPainter& painter, const QRectF& rect, const corvel::CorvelButtonState& state) const override;
    double scale(const corvel::CorvelButtonState& state) const override;
    int pressAnimationMs() const override { return 100; }
    int hoverAnimationMs() const override { return 120; }
};
