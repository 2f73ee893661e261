#pragma once
// The scrolled content of the timeline: the lanes stacked at their offsets, with the marker lines
// above them. A click that no lane takes, the mouse hovering over it and a pinch are handed to
// the pane's handlers.
#include <QWidget>
#include <functional>
#include <optional>

class TimelineContentView : public QWidget {
    Q_OBJECT
public:
    static constexpr double clickSlop = 3;

    explicit TimelineContentView(QWidget* parent = nullptr);

    std::function<void(double contentX)> onClick;
    std::function<void(std::optional<double> contentX)> onHover;
    std::function<void(double magnification)> onPinch;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::optional<QPointF> m_pressAt;
    double m_pinchMagnification = 1;
};
