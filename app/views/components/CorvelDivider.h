#pragma once
// The application's hairline: horizontal (white 0.08, 1 point tall, as wide as offered) or
// vertical (white 0.06, 1 point wide, `height` tall).
#include <QWidget>

class CorvelDivider : public QWidget {
    Q_OBJECT
public:
    explicit CorvelDivider(bool vertical = false, double height = 22, QWidget* parent = nullptr);
    bool isVertical() const { return m_vertical; }
    QColor color() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_vertical;
};
