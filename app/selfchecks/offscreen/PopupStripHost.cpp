/*
 * Builds the host as a zero-margin column: a fixed-height strip that stretches across the width,
 * with stretch below it. Each report from the window-bounds reader is stored and the placer is
 * called again. Showing, moving and resizing the host also call it again, so the popup follows
 * both the reported bounds and the strip's offset in the window. Nothing is placed until setPopup
 * supplies a placer.
 */
#include "selfchecks/offscreen/PopupStripHost.h"

#include "views/palette/WindowBoundsReader.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

// The strip: a flat fill of grey at white level 0.1.
class StripFill : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgbF(0.1f, 0.1f, 0.1f, 1.0f));
    }
};

}

PopupStripHost::PopupStripHost(int stripHeight, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_strip = new StripFill(this);
    m_strip->setFixedHeight(stripHeight);
    m_strip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(m_strip);
    column->addStretch(1);
    // showEvent attaches the reader to the host's top-level window, and attaches it again if the
    // host has since moved into a different window.
    m_reader = new WindowBoundsReader(
        [this](const QRect& bounds) {
            m_windowBounds = bounds;
            placePopup();
        },
        this);
}

void PopupStripHost::setPopup(const QPointF& desiredCenter, Placer placer)
{
    m_desiredCenter = desiredCenter;
    m_placer = std::move(placer);
    placePopup();
}

QRectF PopupStripHost::boundsInStrip() const
{
    QWidget* top = window();
    if (m_windowBounds.isEmpty() || !top)
        return {};
    // Example: window bounds (0, 0, 800, 600), with the strip's origin at (20, 100) in the window,
    // become (-20, -100, 800, 600) in the strip's coordinates.
    return QRectF(m_windowBounds).translated(-QPointF(m_strip->mapTo(top, QPoint(0, 0))));
}

void PopupStripHost::placePopup()
{
    if (m_placer)
        m_placer(m_desiredCenter, boundsInStrip());
}

void PopupStripHost::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_reader->window() != window())
        m_reader->attach(window());
    placePopup();
}

void PopupStripHost::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    placePopup();
}

void PopupStripHost::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placePopup();
}
