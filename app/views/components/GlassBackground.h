#pragma once
// A full HUD-glass backdrop for a sheet: the HUD material under black at `darkness`. Children
// placed on it are drawn over the glass.
#include <QWidget>

class GlassBackground : public QWidget {
    Q_OBJECT
public:
    explicit GlassBackground(double darkness = 0.75, QWidget* parent = nullptr);
    double darkness() const { return m_darkness; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_darkness;
};
