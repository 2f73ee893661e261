#pragma once
// A drop area: its content inside a rounded border that is dashed (8 on, 8 off, divider colour)
// and turns solid accent while a drag hovers over it, animated over 0.12 s.
#include <QVariantAnimation>
#include <QWidget>

class GlassDropZone : public QWidget {
    Q_OBJECT
public:
    // Takes over `content`.
    explicit GlassDropZone(QWidget* content, bool showDashedBorder = true, QWidget* parent = nullptr);

    // The caller's drop handler sets this while a drag hovers over the zone.
    void setDropTargeted(bool targeted);
    bool isDropTargeted() const { return m_targeted; }
    bool showsDashedBorder() const { return m_showDashedBorder; }
    // 0 (dashed) … 1 (solid accent), animated.
    double targetedAmount() const { return m_amount; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_content;
    bool m_showDashedBorder;
    bool m_targeted = false;
    double m_amount = 0;
    QVariantAnimation m_animation;
};
