#pragma once
// The kit's close, minimise and zoom lights in place of the system window buttons. Idle grey
// circles without glyphs; in colour with their glyphs while the pointer is over the row. The
// hosting window is discovered after the widget lands in it; a press before that does nothing.
#include <QPointer>
#include <QWidget>

class QAbstractButton;

namespace corvel {

class CorvelTrafficLights : public QWidget {
    Q_OBJECT
public:
    static constexpr double lightDiameter = 13.8;
    static constexpr double spacing = 8;
    static constexpr double footprintWidth = 3 * lightDiameter + 2 * spacing; // 57.400000000000006

    explicit CorvelTrafficLights(QWidget* parent = nullptr);

    bool isHovering() const { return m_isHovering; }
    QWidget* discoveredWindow() const { return m_window; }
    QAbstractButton* closeButton() const { return m_lights[0]; }
    QAbstractButton* minimizeButton() const { return m_lights[1]; }
    QAbstractButton* zoomButton() const { return m_lights[2]; }

    static QColor idleColor();
    static QColor closeColor();
    static QColor minimizeColor();
    static QColor zoomColor();

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;

private:
    void scheduleDiscovery();

    bool m_isHovering = false;
    QPointer<QWidget> m_window;
    QAbstractButton* m_lights[3] = {};
};

} // namespace corvel
