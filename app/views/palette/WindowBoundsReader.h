#pragma once
// Reports the content bounds of a window: once when attached and after every resize, each
// report one event-loop turn later (never in the middle of a layout pass). The receiver is
// called only when the bounds differ from the last value it was given; detaching reports the
// empty rectangle, which switches popup clamping off.
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>

class WindowBoundsReader : public QObject {
    Q_OBJECT
public:
    explicit WindowBoundsReader(std::function<void(const QRect&)> report, QObject* parent = nullptr);
    ~WindowBoundsReader() override;

    // Watches this window (none: stops watching and reports the empty rectangle).
    void attach(QWidget* window);
    QWidget* window() const { return m_window.data(); }
    // The last value handed to the receiver.
    const QRect& bounds() const { return m_bounds; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void publish(const QRect& bounds);

    std::function<void(const QRect&)> m_report;
    QPointer<QWidget> m_window;
    QRect m_bounds;
};
