#pragma once
// The frame every timeline popup shares: a dark panel with rounded corners and a shadow, of a
// fixed width, as tall as its content, that takes every click no control takes (so none reaches
// the timeline beneath). It is centred on a wanted point of its parent and kept 8 points inside
// the window bounds it is given; it re-places itself whenever its content changes size.
#include <QPointF>
#include <QRectF>
#include <QWidget>

class QLabel;
class QVBoxLayout;

class TimelinePopupPanel : public QWidget {
    Q_OBJECT
public:
    TimelinePopupPanel(int width, int spacing, QWidget* parent = nullptr);

    // desiredCenter and bounds in the parent's coordinates; empty bounds: no clamping.
    void place(const QPointF& desiredCenter, const QRectF& bounds);
    QPointF desiredCenter() const { return m_desiredCenter; }

    QVBoxLayout* column() const { return m_column; }
    // The header row: a title and the close button (tooltip "Close").
    QWidget* makeHeader(const QString& title, QLabel** titleLabel, QWidget** closeButton);

    static QString panelStyleSheet();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void replace();

    QVBoxLayout* m_column;
    QPointF m_desiredCenter;
    QRectF m_bounds;
    bool m_placed = false;
};
