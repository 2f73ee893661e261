#pragma once
// The timeline strip a popup floats over, arranged as the keywords pane arranges its track area:
// a strip of a given height (dark grey) at the top with the popup laid over it from the top-left
// corner, empty room below, and a window-bounds reader that reports the window's content
// bounds. The popup is placed at its wanted point of the strip and kept inside those bounds,
// moved into the strip's own coordinates; the host places it again whenever the reported bounds
// or its own place in the window change (a scroll moves it, for one).
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QWidget>
#include <functional>

class WindowBoundsReader;

class PopupStripHost : public QWidget {
    Q_OBJECT
public:
    // Places the popup: its wanted centre and the clamp bounds, both in the strip's coordinates.
    using Placer = std::function<void(const QPointF& desiredCenter, const QRectF& bounds)>;

    explicit PopupStripHost(int stripHeight, QWidget* parent = nullptr);

    // The widget the popup is a child of.
    QWidget* strip() const { return m_strip; }
    // The popup's wanted centre in the strip and how it is placed.
    void setPopup(const QPointF& desiredCenter, Placer placer);

    // The window's content bounds as last reported (empty before the first report).
    QRect windowBounds() const { return m_windowBounds; }
    // Those bounds in the strip's coordinates (empty while none was reported).
    QRectF boundsInStrip() const;

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placePopup();

    QWidget* m_strip;
    WindowBoundsReader* m_reader;
    QRect m_windowBounds;
    QPointF m_desiredCenter;
    Placer m_placer;
};
