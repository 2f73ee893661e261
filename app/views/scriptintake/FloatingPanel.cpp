/*
 * Hosts content in floating tool windows next to the main window. show() creates each panel, sizes
 * and positions it, and records it in a process-wide list of guarded pointers. closeEvent removes
 * the panel from that list and calls its close callback once. panels() returns the ones still
 * alive.
 */
#include "views/scriptintake/FloatingPanel.h"

#include "CorvelColor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMainWindow>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The pointers become null when a panel is deleted, and panels() skips those.
QList<QPointer<FloatingPanel>>& openPanels()
{
    static QList<QPointer<FloatingPanel>> list;
    return list;
}

// Returns the first visible QMainWindow among the top-level widgets, or nullptr when there is
// none.
QWidget* mainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(widget) && widget->isVisible())
            return widget;
    }
    return nullptr;
}

}

// The parent is whichever main window is visible at construction, or none.
FloatingPanel::FloatingPanel(const QString& title, QWidget* content, std::function<void()> onClose)
    : QWidget(mainWindow(), Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
    , m_content(content)
    , m_onClose(std::move(onClose))
{
    setWindowTitle(title);
    setAccessibleName(title);
    // Panels are deleted on close, which nulls their entries in the list.
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, corvel::Color::rgb(0.11, 0.11, 0.12));
    setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The panel takes ownership of the content.
    content->setParent(this);
    layout->addWidget(content);
}

FloatingPanel* FloatingPanel::show(const QString& title, int width, int height, QWidget* content,
                                   std::function<void()> onClose)
{
    auto* panel = new FloatingPanel(title, content, std::move(onClose));
    // The panel is never smaller than the content's minimum. A request of 300×200 with a minimum
    // of 360×150 gives 360×200.
    panel->resize(std::max(width, content->minimumSizeHint().width()), std::max(height, content->minimumSizeHint().height()));
    if (QWidget* window = mainWindow()) {
        const QRect frame = window->frameGeometry();
        // Placed 20 px to the right of the main window's frame and centred on it vertically. With
        // a frame centre at y 500 and a height of 200, the top is at 400.
        panel->move(frame.right() + 20, frame.center().y() - panel->height() / 2);
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        panel->move(area.center() - QPoint(panel->width() / 2, panel->height() / 2));
    }
    // Qualified, because the static show() hides QWidget's.
    panel->QWidget::show();
    panel->raise();
    panel->activateWindow();
    openPanels().append(panel);
    return panel;
}

QList<FloatingPanel*> FloatingPanel::panels()
{
    QList<FloatingPanel*> list;
    for (const QPointer<FloatingPanel>& panel : openPanels()) {
        if (panel)
            list.append(panel.data());
    }
    return list;
}

void FloatingPanel::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // The base handler leaves the event accepted unless overridden. m_closed makes a repeated
    // close skip the removal and the callback.
    if (!event->isAccepted() || m_closed)
        return;
    m_closed = true;
    // Also prunes entries for panels already deleted.
    openPanels().removeIf([this](const QPointer<FloatingPanel>& panel) { return !panel || panel.data() == this; });
    if (m_onClose)
        m_onClose();
}
