#pragma once
// A filled circle of one colour filling its fixed square: status lights, speaker and legend dots.
#include <QColor>
#include <QWidget>

namespace corvel {

class CorvelDot : public QWidget {
public:
    CorvelDot(const QColor& color, int diameter, QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

} // namespace corvel
