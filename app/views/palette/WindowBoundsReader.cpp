/*
 * Reports a watched window's rect to a callback, once when the window is attached and again on
 * each of its resizes, by filtering that window's events. Each report is deferred to the event
 * loop and dropped when the rect equals the last one reported.
 */
#include "views/palette/WindowBoundsReader.h"

#include <QEvent>
#include <QTimer>

WindowBoundsReader::WindowBoundsReader(std::function<void(const QRect&)> report, QObject* parent)
    : QObject(parent)
    , m_report(std::move(report))
{
}

WindowBoundsReader::~WindowBoundsReader()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void WindowBoundsReader::attach(QWidget* window)
{
    // The filter is moved off the previous window, so only one window is watched at a time.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (window) {
        window->installEventFilter(this);
        publish(window->rect());
    } else {
        // Detaching reports an empty rect.
        publish(QRect());
    }
}

bool WindowBoundsReader::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        publish(m_window->rect());
    // The event is never consumed; it goes on to the window.
    return QObject::eventFilter(watched, event);
}

void WindowBoundsReader::publish(const QRect& bounds)
{
    // The zero timer is parented to this reader, so it is dropped if the reader goes first; the
    // comparison runs when it fires, against the last rect reported.
    QTimer::singleShot(0, this, [this, bounds]() {
        if (bounds == m_bounds)
            return;
        m_bounds = bounds;
        if (m_report)
            m_report(bounds);
    });
}
