/*
 * Implements a chevron button that flips its collapsed flag on each click and reports the new
 * state, and a frame that holds its content at a remembered width. The strip keeps only two flags,
 * collapsed and hovering. A change to either just schedules a repaint, and the chevron direction,
 * tooltip and colours are derived from them when painting. The frame records its own width on each
 * resize while unfrozen. While frozen it lays the content out at that width instead.
 */
#include "CorvelDockCollapseStrip.h"

#include "CorvelButtonStyles.h"
#include "CorvelColor.h"
#include "CorvelIcon.h"

#include <QEvent>
#include <QPainterPath>

namespace corvel {

CorvelDockCollapseStrip::CorvelDockCollapseStrip(bool isCollapsed, CorvelHorizontalEdge edge, QWidget* parent)
    : QAbstractButton(parent), m_isCollapsed(isCollapsed), m_edge(edge)
{
    // Without WA_Hover the widget gets no HoverEnter or HoverLeave events, and the hover colours
    // would depend only on Enter and Leave.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setMinimumSize(16, 44);
    // A click flips the flag and then emits. Calling setCollapsed directly emits nothing, so state
    // pushed in from outside does not echo back.
    connect(this, &QAbstractButton::clicked, this, [this] {
        setCollapsed(!m_isCollapsed);
        emit collapsedChanged(m_isCollapsed);
    });
    CorvelTooltip::install(this, tooltipText(), std::nullopt, CorvelEdge::bottom);
}

void CorvelDockCollapseStrip::setCollapsed(bool collapsed)
{
    m_isCollapsed = collapsed;
    // The tooltip text depends on the collapsed flag, so it is installed again on every change.
    CorvelTooltip::install(this, tooltipText(), std::nullopt, CorvelEdge::bottom);
    update();
}

bool CorvelDockCollapseStrip::pointsLeading() const
{
    // On a trailing edge a collapsed strip points leading, toward where the column will appear,
    // and an expanded one points trailing. A leading edge reverses both cases.
    return m_edge == CorvelHorizontalEdge::trailing ? m_isCollapsed : !m_isCollapsed;
}

QString CorvelDockCollapseStrip::chevronSymbol() const
{
    return pointsLeading() ? QStringLiteral("chevron.left") : QStringLiteral("chevron.right");
}

QString CorvelDockCollapseStrip::tooltipText() const
{
    return m_isCollapsed ? QStringLiteral("Show panels") : QStringLiteral("Hide panels");
}

QColor CorvelDockCollapseStrip::chevronColor() const
{
    return m_isHovering ? Color::corvelTextSecondary() : Color::corvelTextTertiary();
}

QColor CorvelDockCollapseStrip::fillColor() const
{
    const QColor fill = Color::corvelCardFill();
    // Hovering scales the card fill's alpha by 1.6, so 0.25 becomes 0.4.
    return withOpacity(fill, fill.alphaF() * (m_isHovering ? 1.6 : 1.0));
}

bool CorvelDockCollapseStrip::event(QEvent* event)
{
    // Both the hover and the enter/leave event pairs set the flag, so either pair alone is enough
    // to track the pointer.
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::Enter) {
        m_isHovering = true;
        update();
    } else if (event->type() == QEvent::HoverLeave || event->type() == QEvent::Leave) {
        m_isHovering = false;
        update();
    }
    return QAbstractButton::event(event);
}

void CorvelDockCollapseStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 12×44 pill is centred in the widget whatever its size, and the 13-point chevron is
    // centred in the pill.
    const QRectF frame(QRectF(rect()).center() - QPointF(6, 22), QSizeF(12, 44));
    painter.fillPath(corvelRoundedPath(frame, 4), fillColor());
    const QImage chevron = CorvelIcon::render(CorvelIcon::SourceKind::sfSymbol, chevronSymbol(), 13, chevronColor(),
                                              devicePixelRatioF());
    if (!chevron.isNull())
        painter.drawImage(QRectF(frame.center() - QPointF(6.5, 6.5), QSizeF(13, 13)), chevron);
}

CorvelFrozenWidthFrame::CorvelFrozenWidthFrame(QWidget* content, QWidget* parent) : QWidget(parent), m_content(content)
{
    if (m_content)
        m_content->setParent(this);
}

void CorvelFrozenWidthFrame::setFrozen(bool frozen)
{
    m_isFrozen = frozen;
    // Unfreezing records the current width at once, so the next freeze starts from it.
    if (!frozen)
        m_restingWidth = width();
    place();
}

void CorvelFrozenWidthFrame::resizeEvent(QResizeEvent*)
{
    if (!m_isFrozen)
        m_restingWidth = width();
    place();
}

void CorvelFrozenWidthFrame::place()
{
    if (!m_content)
        return;
    // If no width has been recorded yet, the frozen content falls back to the frame's current
    // width.
    const int layoutWidth = m_isFrozen && m_restingWidth ? *m_restingWidth : width();
    // Children are clipped to the frame, so a wider frozen content is cut at the frame's edge.
    m_content->setGeometry(0, 0, layoutWidth, height());
}

} // namespace corvel
