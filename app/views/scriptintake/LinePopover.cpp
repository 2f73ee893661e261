/*
 * Builds a popup frame that opens under an anchor widget, stays on the anchor's screen, and turns
 * Return and Escape into the owner's callbacks.
 */
#include "views/scriptintake/LinePopover.h"

#include "CorvelColor.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

// The Qt::Popup flag makes the frame its own top-level popup window, not a child drawn inside the
// parent.
LinePopover::LinePopover(QWidget* parent)
    : QFrame(parent, Qt::Popup)
{
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, corvel::Color::corvelSurfaceFloating());
    setPalette(palette);
}

void LinePopover::openAt(QWidget* anchor)
{
    adjustSize();
    QPoint at = anchor ? anchor->mapToGlobal(QPoint(0, anchor->height() + 4)) : QPoint();
    if (const QScreen* screen = anchor ? anchor->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // The max keeps the upper bound from falling below the left edge when the popover is wider
        // than the screen area, which std::clamp requires.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
        // When it would run past the bottom edge, the popover flips above the anchor, ending 4
        // pixels above the anchor's top.
        if (at.y() + height() > area.bottom() && anchor)
            at.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - height() - 4);
    }
    move(at);
    show();
    raise();
    activateWindow();
}

void LinePopover::keyPressEvent(QKeyEvent* event)
{
    // Only a bare Return or Enter confirms; with any modifier the key falls through to QFrame.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        if (m_onReturn)
            m_onReturn();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        if (m_onEscape)
            m_onEscape();
        else
            close();
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}
