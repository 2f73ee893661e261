#pragma once
// Thin diagonal stripes over the picture and the main lane of a clip group marked Done. They
// take no mouse input: clicks reach what lies beneath.
#include <QColor>
#include <QWidget>

class QPainter;

class DoneStripeOverlay : public QWidget {
    Q_OBJECT
public:
    explicit DoneStripeOverlay(QWidget* parent = nullptr);

    // The green-teal of the stripes and of the locked-edit notice, before their own opacity.
    static QColor tint() { return QColor::fromRgbF(0.114f, 0.62f, 0.459f); }
    // Strokes the stripes over a canvas of the size, from (0, 0).
    static void paintStripes(QPainter& painter, const QSizeF& size);

protected:
    void paintEvent(QPaintEvent* event) override;
};
