/*
 * Makes the window that hosts some content a frameless, translucent kit window, and paints the
 * backdrops drawn behind kit content. corvelTransparentWindow creates a CorvelWindowConfigurator
 * and a WindowAccessor, both children of the content. The accessor re-runs apply on the content's
 * current window after each parent change or show. apply writes only the settings that differ and
 * counts each write. With a minimum size, it also watches that one window's resizes through an
 * event filter and clamps the window back up to the minimum.
 */
#include "CorvelWindowChrome.h"

#include "CorvelColor.h"
#include "CorvelEdgeResizer.h"
#include "CorvelGlass.h"

#include <QEvent>
#include <QMainWindow>
#include <QToolBar>
#include <QPainter>
#include <QPainterPath>

namespace corvel {

namespace CorvelChromelessWindow {

// Changing window flags hides the widget in Qt, so a window that was visible is shown again. A
// window that is already frameless is not touched.
void configure(QWidget* window)
{
    if (!window)
        return;
    const Qt::WindowFlags flags = window->windowFlags();
    if (!(flags & Qt::FramelessWindowHint)) {
        const bool visible = window->isVisible();
        window->setWindowFlags(flags | Qt::FramelessWindowHint);
        if (visible)
            window->show();
    }
}

} // namespace CorvelChromelessWindow

CorvelWindowConfigurator::CorvelWindowConfigurator(QObject* parent) : QObject(parent) {}

CorvelWindowConfigurator::~CorvelWindowConfigurator()
{
    removeObserver();
}

void CorvelWindowConfigurator::apply(QWidget* window)
{
    if (!window)
        return;
    // Each setting is read before it is written, so repeated calls (such as one per Show event)
    // write nothing and leave m_settingWrites unchanged.
    if (!window->testAttribute(Qt::WA_TranslucentBackground)) {
        window->setAttribute(Qt::WA_TranslucentBackground);
        ++m_settingWrites;
    }
    if (window->autoFillBackground()) {
        window->setAutoFillBackground(false);
        ++m_settingWrites;
    }
    if (!(window->windowFlags() & Qt::FramelessWindowHint)) {
        CorvelChromelessWindow::configure(window);
        ++m_settingWrites;
    }
    // Without the system frame the edges resize through the kit.
    CorvelEdgeResizer::install(window);
    if (!m_minSize)
        return;
    if (window->minimumSize() != *m_minSize) {
        window->setMinimumSize(*m_minSize);
        ++m_settingWrites;
    }
    // Watching starts before the first clamp, so the window is grown now and again after any later
    // resize that takes it below the minimum.
    observeResizes(window);
    clamp(window, *m_minSize);
}

void CorvelWindowConfigurator::observeResizes(QWidget* window)
{
    // Only one window is watched at a time. Moving to another window first removes the filter from
    // the old one, and the same window is never registered twice, so m_registrations counts real
    // installs.
    if (m_observedWindow == window)
        return;
    removeObserver();
    m_observedWindow = window;
    window->installEventFilter(this);
    ++m_registrations;
}

void CorvelWindowConfigurator::removeObserver()
{
    if (m_observedWindow)
        m_observedWindow->removeEventFilter(this);
    m_observedWindow = nullptr;
}

void CorvelWindowConfigurator::dismantle()
{
    removeObserver();
}

void CorvelWindowConfigurator::clamp(QWidget* window, const QSize& minSize)
{
    // m_isClamping stops re-entry when the resize below delivers a Resize event to eventFilter
    // while this call is still running.
    if (m_isClamping || !window)
        return;
    const QSize size = window->size();
    // Only a dimension below the minimum is grown: 800x300 against 640x480 becomes 800x480, and
    // the width is kept.
    if (size.width() >= minSize.width() && size.height() >= minSize.height())
        return;
    m_isClamping = true;
    // Widget coordinates grow downwards: resizing keeps the top-left corner where it was.
    window->resize(std::max(size.width(), minSize.width()), std::max(size.height(), minSize.height()));
    m_isClamping = false;
}

bool CorvelWindowConfigurator::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_observedWindow && event->type() == QEvent::Resize && m_minSize)
        clamp(m_observedWindow, *m_minSize);
    return false;
}

namespace {

// Re-applies the configuration when the content lands in another window.
class WindowAccessor : public QObject {
public:
    WindowAccessor(QWidget* content, CorvelWindowConfigurator* configurator)
        : QObject(content), m_content(content), m_configurator(configurator)
    {
        content->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // ParentChange covers moving into another window, and Show covers a window shown after
        // setup; apply on content->window() handles both.
        if (watched == m_content && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show))
            m_configurator->apply(m_content->window());
        return false;
    }

private:
    QWidget* m_content;
    CorvelWindowConfigurator* m_configurator;
};

} // namespace

void corvelChromelessToolbar(QWidget* content)
{
    if (!content)
        return;
    // Only the direct QToolBar children of a QMainWindow are hidden; any other host window is left
    // as it is.
    if (auto* window = qobject_cast<QMainWindow*>(content->window()))
        for (QToolBar* toolBar : window->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
            toolBar->hide();
}

CorvelWindowConfigurator* corvelTransparentWindow(QWidget* content, std::optional<QSize> minSize)
{
    if (!content)
        return nullptr;
    auto* configurator = new CorvelWindowConfigurator(content);
    // The minimum size is set before the first apply, so that apply already sets the minimum and
    // starts watching.
    configurator->setMinSize(minSize);
    new WindowAccessor(content, configurator);
    configurator->apply(content->window());
    return configurator;
}

CorvelVisualEffectView::CorvelVisualEffectView(CorvelMaterial material, CorvelBlendingMode blendingMode, QWidget* parent)
    : QWidget(parent), m_material(material), m_blendingMode(blendingMode)
{
    // The view is only a painted backdrop, so mouse events pass through it to the widgets beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CorvelVisualEffectView::setMaterial(CorvelMaterial material)
{
    // Setting the current value returns early, so m_reconfigurations counts only real changes and
    // no repaint is queued.
    if (m_material == material)
        return;
    m_material = material;
    ++m_reconfigurations;
    update();
}

void CorvelVisualEffectView::setBlendingMode(CorvelBlendingMode mode)
{
    if (m_blendingMode == mode)
        return;
    m_blendingMode = mode;
    ++m_reconfigurations;
    update();
}

void CorvelVisualEffectView::paintMaterial(QPainter& painter, const QRectF& rect, CorvelMaterial material)
{
    if (material == CorvelMaterial::hudWindow) {
        CorvelGlass::paintHudMaterial(painter, rect);
    } else {
        QPainterPath path;
        path.addRect(rect);
        CorvelGlass::paintMaterial(painter, path, rect);
    }
}

void CorvelVisualEffectView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintMaterial(painter, QRectF(rect()), m_material);
}

CorvelHudBackground::CorvelHudBackground(const QColor& color, double opacity, QWidget* parent)
    : QWidget(parent), m_color(color), m_opacity(opacity)
{
}

void CorvelHudBackground::setTint(const QColor& color, double opacity)
{
    m_color = color;
    m_opacity = opacity;
    update();
}

void CorvelHudBackground::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CorvelGlass::paintHudMaterial(painter, QRectF(rect()));
    // The tint's alpha is scaled by the opacity clamped to 0–1. A colour at alpha 0.8 with opacity
    // 0.5 is filled at 0.4, and an opacity of 2 counts as 1.
    painter.fillRect(rect(), withOpacity(m_color, m_color.alphaF() * std::clamp(m_opacity, 0.0, 1.0)));
}

} // namespace corvel
