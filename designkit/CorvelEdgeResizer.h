#pragma once
// Edge resizing for windows without a system frame. The pointer over a window's outer band shows
// the resize cursor of that edge or corner, and a left press there hands the resize to the window
// manager (QWindow::startSystemResize), which keeps the window's minimum and maximum size.
// The resizer watches the window's native window, so it sees the pointer before any child does.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <functional>

namespace corvel {

class CorvelEdgeResizer : public QObject {
    Q_OBJECT
public:
    // Width of the band along each edge, and how far a corner reaches along its two edges.
    static constexpr int borderWidth = 6;
    static constexpr int cornerLength = 16;
    using StartResize = std::function<bool(QWindow* window, Qt::Edges edges)>;

    // One resizer per window, a child of it; a second call returns the first.
    static CorvelEdgeResizer* install(QWidget* window);
    static CorvelEdgeResizer* of(const QWidget* window);

    // The edges under a point in window coordinates; none outside the band or the window.
    static Qt::Edges edgesAt(const QPoint& position, const QSize& size, int border = borderWidth,
                             int corner = cornerLength);
    static Qt::CursorShape cursorFor(Qt::Edges edges);

    // False while the window is maximised or full screen, or when its size is fixed.
    bool isResizable() const;
    // Tests: replaces the hand-over to the window manager.
    void setStartResize(StartResize start) { m_start = std::move(start); }
    int resizesStarted() const { return m_started; }

    ~CorvelEdgeResizer() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CorvelEdgeResizer(QWidget* window);
    void attachToNativeWindow();
    void showEdgeCursor(Qt::Edges edges);

    QPointer<QWidget> m_window;
    QPointer<QWindow> m_native;
    StartResize m_start;
    bool m_overriding = false;
    Qt::CursorShape m_shape = Qt::ArrowCursor;
    int m_started = 0;
};

} // namespace corvel
