/*
 * Places and paints the two-pane shell by hand: layoutPanes positions sidebar, drag handle and
 * content from the current width and collapsed flag, and runs on construction, resize, collapse
 * changes and each drag step. The width starts from the config and the stored defaults, changes
 * only through dragHandle, which works from the width captured at the drag's first step, and is
 * written back in endHandleDrag. paintEvent draws the base layer and the sidebar card or strip
 * behind the children; colours can be set directly or tracked from appearance settings.
 */
#include "CorvelSplitShell.h"

#include "CorvelAppearanceSettings.h"
#include "CorvelButtonStyles.h"
#include "CorvelColor.h"
#include "CorvelDragHandle.h"
#include "CorvelGlass.h"
#include "core/UserDefaults.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace corvel {


// The minimum is applied first, so when min exceeds max the maximum wins: 250 with min 300, max
// 280 becomes 300, then 280.
double CorvelSplitShell::clampWidth(double value, double minWidth, double maxWidth)
{
    double result = value;
    if (result < minWidth)
        result = minWidth;
    if (result > maxWidth)
        result = maxWidth;
    return result;
}

double CorvelSplitShell::startWidth(const CorvelSplitShellConfig& config, UserDefaults& defaults)
{
    // With the default config this is 240; a stored 400 would become 320.
    double width = clampWidth(config.idealSidebarWidth, config.minSidebarWidth, config.maxSidebarWidth);
    if (config.persistenceKey) {
        // The fallback 0 makes a missing key and any non-positive stored value both keep the
        // clamped ideal.
        const double stored = defaults.doubleValue(*config.persistenceKey, 0);
        if (stored > 0)
            width = clampWidth(stored, config.minSidebarWidth, config.maxSidebarWidth);
    }
    return width;
}

CorvelSplitShell::CorvelSplitShell(const CorvelSplitShellConfig& config, QWidget* sidebar, QWidget* content,
                                   QWidget* parent, UserDefaults* defaults)
    : QWidget(parent), m_config(config), m_defaults(defaults ? *defaults : UserDefaults::shared()),
      m_sidebarWidth(startWidth(config, m_defaults)), m_sidebar(sidebar), m_content(content)
{
    if (m_sidebar)
        m_sidebar->setParent(this);
    // The handle forwards each drag translation to dragHandle and the drag's end to endHandleDrag.
    m_handle = new CorvelDragHandle(
        Qt::Horizontal, [this](double x) { dragHandle(x); }, [this] { endHandleDrag(); }, this);
    if (m_content)
        m_content->setParent(this);
    layoutPanes();
}

void CorvelSplitShell::setSidebarCollapsed(bool collapsed)
{
    if (m_collapsed == collapsed)
        return;
    m_collapsed = collapsed;
    layoutPanes();
    update();
}

void CorvelSplitShell::setColors(const QColor& baseColor, double baseOpacity, const QColor& sidebarCardColor,
                                 double sidebarCardOpacity)
{
    m_config.baseColor = baseColor;
    m_config.baseOpacity = baseOpacity;
    m_config.sidebarCardColor = sidebarCardColor;
    m_config.sidebarCardOpacity = sidebarCardOpacity;
    update();
}

void CorvelSplitShell::followAppearance(CorvelAppearanceSettings* appearance)
{
    if (!appearance)
        return;
    // Applied once now, then on every change; the connection's context is this shell, so it ends
    // with the shell.
    const auto apply = [this, appearance] {
        setColors(appearance->baseColor(), appearance->baseOpacity(), appearance->sidebarCardColor(),
                  appearance->sidebarCardOpacity());
    };
    apply();
    connect(appearance, &CorvelAppearanceSettings::changed, this, apply);
}

void CorvelSplitShell::dragHandle(double horizontalTranslation)
{
    // Translations are measured from the drag's start, so each step adds to the captured width,
    // not the last one: start 240, steps +10 then +25 give 250, then 265. Overshooting past a
    // limit and coming back therefore tracks the pointer again.
    if (!m_dragStartWidth)
        m_dragStartWidth = m_sidebarWidth;
    m_sidebarWidth = clampWidth(*m_dragStartWidth + horizontalTranslation, m_config.minSidebarWidth,
                                m_config.maxSidebarWidth);
    layoutPanes();
    update();
}

void CorvelSplitShell::endHandleDrag()
{
    // Cleared so the next drag captures a fresh start width; the width is stored once per drag,
    // not per step.
    m_dragStartWidth.reset();
    if (m_config.persistenceKey)
        m_defaults.set(*m_config.persistenceKey, m_sidebarWidth);
}

QRectF CorvelSplitShell::sidebarRect() const
{
    const double inset = m_config.sidebarShowsCard ? cardInset : 0;
    // With the card and a 600-point-high window the card spans y 8 to 592; very short windows give
    // height 0, not negative.
    return QRectF(inset, inset, m_sidebarWidth, std::max(0.0, height() - 2 * inset));
}

void CorvelSplitShell::layoutPanes()
{
    double contentX = 0;
    // Collapsed, both sidebar and handle hide and the content starts at x 0, filling the width.
    const bool showSidebar = !m_collapsed && m_sidebar;
    if (m_sidebar)
        m_sidebar->setVisible(showSidebar);
    m_handle->setVisible(!m_collapsed);
    if (!m_collapsed) {
        const QRectF card = sidebarRect();
        if (m_sidebar)
            m_sidebar->setGeometry(card.toAlignedRect());
        const double columnRight = card.right() + (m_config.sidebarShowsCard ? cardInset : 0);
        // With the card the handle covers the gap right of it and adds one point to the row.
        const double handleX = columnRight - (m_config.sidebarShowsCard ? cardInset : 0);
        m_handle->setGeometry(QRectF(handleX, 0, handleWidth, height()).toAlignedRect());
        // Raised so neither pane covers the handle's hit area.
        m_handle->raise();
        contentX = handleX + handleWidth;
    }
    if (m_content)
        m_content->setGeometry(QRectF(contentX, 0, std::max(0.0, width() - contentX), height()).toAlignedRect());
}

void CorvelSplitShell::resizeEvent(QResizeEvent*)
{
    layoutPanes();
}

void CorvelSplitShell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The base layer: the HUD material under the base colour at its opacity.
    CorvelGlass::paintHudMaterial(painter, QRectF(this->rect()));
    painter.fillRect(this->rect(), withOpacity(m_config.baseColor, m_config.baseOpacity));
    // Collapsed, only the base layer is painted.
    if (m_collapsed)
        return;
    const QColor card = withOpacity(m_config.sidebarCardColor, m_config.sidebarCardOpacity);
    const QRectF rect = sidebarRect();
    if (m_config.sidebarShowsCard) {
        painter.fillPath(corvelRoundedPath(rect, cardRadius), card);
        // A 1-point white hairline at 0.06 opacity drawn inside the card's edge.
        strokeInside(painter, rect, cardRadius, Color::rgb(1, 1, 1, 0.06), 1);
    } else {
        // The flush strip is a plain rectangle, without rounding or outline.
        painter.fillRect(rect, card);
    }
}

} // namespace corvel
