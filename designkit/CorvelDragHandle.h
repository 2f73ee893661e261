#pragma once
// An invisible strip that resizes something: it shows the resize cursor of its axis and reports
// the drag's translation along that axis once the pointer has moved one point, and its end.
#include <QWidget>
#include <functional>
#include <optional>

namespace corvel {

class CorvelDragHandle : public QWidget {
    Q_OBJECT
public:
    CorvelDragHandle(Qt::Orientation axis, std::function<void(double)> changed, std::function<void()> ended,
                     QWidget* parent = nullptr);
    void setCallbacks(std::function<void(double)> changed, std::function<void()> ended);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Qt::Orientation m_axis;
    std::function<void(double)> m_changed;
    std::function<void()> m_ended;
    std::optional<QPointF> m_press;
    bool m_moved = false;
};

} // namespace corvel
