/*
 * Gives a frameless window resize edges by filtering events on both the widget and its native
 * window. The widget's Show and WinIdChange events move the filter onto the current native window.
 * Native mouse moves find the edges under the pointer with edgesAt and show their cursor through
 * one application override cursor. A left press on the band calls the start function and swallows
 * the press. A window property points back at the resizer, so install and of find it again.
 */
#include "CorvelEdgeResizer.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QVariant>

namespace corvel {

namespace {
constexpr const char* resizerProperty = "corvelEdgeResizer";
}

CorvelEdgeResizer* CorvelEdgeResizer::install(QWidget* window)
{
    if (!window)
        return nullptr;
    // A window keeps at most one resizer; the property set in the constructor makes later installs
    // return it.
    if (CorvelEdgeResizer* existing = of(window))
        return existing;
    return new CorvelEdgeResizer(window);
}

CorvelEdgeResizer* CorvelEdgeResizer::of(const QWidget* window)
{
    if (!window)
        return nullptr;
    return qobject_cast<CorvelEdgeResizer*>(window->property(resizerProperty).value<QObject*>());
}

CorvelEdgeResizer::CorvelEdgeResizer(QWidget* window)
    : QObject(window)
    , m_window(window)
    , m_start([](QWindow* native, Qt::Edges edges) { return native->startSystemResize(edges); })
{
    window->setProperty(resizerProperty, QVariant::fromValue<QObject*>(this));
    window->installEventFilter(this);
    // The native window may not exist yet; then this attaches nothing, and the Show event attaches
    // it later.
    attachToNativeWindow();
}

CorvelEdgeResizer::~CorvelEdgeResizer()
{
    // Restores an override cursor this resizer still has pushed, so the application is not left
    // showing a resize arrow.
    showEdgeCursor({});
}

Qt::Edges CorvelEdgeResizer::edgesAt(const QPoint& position, const QSize& size, int border, int corner)
{
    const int x = position.x();
    const int y = position.y();
    if (x < 0 || y < 0 || x >= size.width() || y >= size.height())
        return {};
    const bool left = x < border;
    const bool right = x >= size.width() - border;
    const bool top = y < border;
    const bool bottom = y >= size.height() - border;
    // Example with size 200×100, border 6, corner 16: (100, 2) gives top only; (10, 2) lies on the
    // top band within 16 of the left, so it gives left and top; (100, 50) gives none.
    if (!left && !right && !top && !bottom)
        return {};
    Qt::Edges edges;
    // Within a corner's reach of two edges the corner resizes both ways.
    if (left || (x < corner && (top || bottom)))
        edges |= Qt::LeftEdge;
    if (right || (x >= size.width() - corner && (top || bottom)))
        edges |= Qt::RightEdge;
    if (top || (y < corner && (left || right)))
        edges |= Qt::TopEdge;
    if (bottom || (y >= size.height() - corner && (left || right)))
        edges |= Qt::BottomEdge;
    return edges;
}

Qt::CursorShape CorvelEdgeResizer::cursorFor(Qt::Edges edges)
{
    const bool horizontal = edges.testFlag(Qt::LeftEdge) || edges.testFlag(Qt::RightEdge);
    const bool vertical = edges.testFlag(Qt::TopEdge) || edges.testFlag(Qt::BottomEdge);
    if (horizontal && vertical) {
        // Top-left and bottom-right corners take the falling diagonal; the other two corners take
        // the rising one.
        const bool falling = (edges.testFlag(Qt::LeftEdge) && edges.testFlag(Qt::TopEdge))
            || (edges.testFlag(Qt::RightEdge) && edges.testFlag(Qt::BottomEdge));
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    if (horizontal)
        return Qt::SizeHorCursor;
    if (vertical)
        return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}

bool CorvelEdgeResizer::isResizable() const
{
    if (!m_window || m_window->isMaximized() || m_window->isFullScreen())
        return false;
    const QSize min = m_window->minimumSize();
    const QSize max = m_window->maximumSize();
    // A window whose minimum equals its maximum on both axes cannot be resized; room on either
    // axis is enough.
    return min.width() < max.width() || min.height() < max.height();
}

void CorvelEdgeResizer::attachToNativeWindow()
{
    QWindow* native = m_window ? m_window->windowHandle() : nullptr;
    if (native == m_native)
        return;
    if (m_native)
        m_native->removeEventFilter(this);
    m_native = native;
    if (m_native)
        m_native->installEventFilter(this);
}

void CorvelEdgeResizer::showEdgeCursor(Qt::Edges edges)
{
    const Qt::CursorShape shape = cursorFor(edges);
    if (!edges) {
        if (m_overriding)
            QGuiApplication::restoreOverrideCursor();
        m_overriding = false;
        return;
    }
    // At most one override is pushed; later shapes change it in place, so a single restore undoes
    // it.
    if (!m_overriding) {
        QGuiApplication::setOverrideCursor(QCursor(shape));
        m_overriding = true;
    } else if (shape != m_shape) {
        QGuiApplication::changeOverrideCursor(QCursor(shape));
    }
    m_shape = shape;
}

bool CorvelEdgeResizer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        // The native window is made when the window is first shown, and made again when its
        // flags change.
        if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange)
            attachToNativeWindow();
        else if (event->type() == QEvent::Hide)
            showEdgeCursor({});
        return false;
    }
    if (watched != m_native || !m_window)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const Qt::Edges edges = isResizable() ? edgesAt(mouse->position().toPoint(), m_window->size()) : Qt::Edges();
        if (event->type() == QEvent::MouseMove) {
            // While a button is held the cursor stays as it is, so a drag that began elsewhere
            // does not flip it.
            if (mouse->buttons() == Qt::NoButton)
                showEdgeCursor(edges);
            return false;
        }
        if (mouse->button() != Qt::LeftButton || !edges)
            return false;
        // The resize cursor is cleared before the hand-over, whether or not the hand-over
        // succeeds.
        showEdgeCursor({});
        // If no start function is set or the start refuses, the press goes on to the widgets as
        // usual.
        if (!m_start || !m_start(m_native, edges))
            return false;
        ++m_started;
        return true; // the window manager has the pointer now; no widget sees this press
    }
    case QEvent::Leave:
        showEdgeCursor({});
        return false;
    default:
        return false;
    }
}

} // namespace corvel
