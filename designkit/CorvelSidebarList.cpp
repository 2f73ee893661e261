/*
 * Builds the sidebar's parts: a row that is one whole-area button laying out an icon slot, a title
 * with an optional one-line subtitle, an optional count badge and an optional disclosure chevron;
 * a section header whose title group toggles collapse on a left click and whose action widgets
 * appear only while hovered; and a container stacking a content view above a full-width footer.
 * Row colours follow the selection: the accent when selected, the primary colour otherwise, with
 * secondary parts drawn as fractions of that foreground's opacity. Row children ignore the mouse,
 * so every click inside a row reaches the button.
 */
#include "CorvelSidebarList.h"

#include "CorvelButtonStyles.h"
#include "CorvelColor.h"
#include "CorvelIcon.h"
#include "CorvelStatusComponents.h"
#include "CorvelTypography.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

namespace corvel {

namespace {

// Scales the colour's existing alpha rather than replacing it: a foreground at alpha 0.8 with
// level 0.55 becomes alpha 0.44.
QColor levelOf(const QColor& color, double level)
{
    return withOpacity(color, color.alphaF() * level);
}

} // namespace

CorvelSidebarRow::CorvelSidebarRow(const QString& icon, const QString& title, bool isSelected,
                                   std::optional<qint64> badge, bool hasDisclosure, bool isExpanded,
                                   const QColor& accent, bool showsSelectionBackground,
                                   const std::optional<QString>& subtitle, QWidget* parent)
    : QAbstractButton(parent), m_isSelected(isSelected), m_accent(accent),
      m_showsSelectionBackground(showsSelectionBackground), m_fullSubtitle(subtitle.value_or(QString()))
{
    setText(title);
    const QColor foreground = foregroundColor();
    auto* row = new QHBoxLayout(this);
    // The 4.4-point padding rounds to 4 pixels, above and below.
    const int vertical = int(std::lround(CorvelSidebarMetrics::rowVerticalPadding));
    row->setContentsMargins(0, vertical, 0, vertical);
    row->setSpacing(int(CorvelSidebarMetrics::iconGap));

    // A fixed 14-point slot with the icon pinned left keeps titles aligned across rows, whatever
    // each icon's own width.
    auto* iconSlot = new QWidget(this);
    iconSlot->setFixedWidth(int(CorvelSidebarMetrics::iconSlot));
    iconSlot->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* slotLayout = new QHBoxLayout(iconSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    auto* iconImage = new CorvelIconImage(icon, 12.5, iconSlot);
    iconImage->setTint(foreground);
    slotLayout->addWidget(iconImage, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(iconSlot);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    m_title = new QLabel(title, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_title->setFont(CorvelTypeface::body(13.5, isSelected ? QFont::DemiBold : QFont::Normal).font());
    setTextColor(m_title, foreground);
    texts->addWidget(m_title);
    if (subtitle) {
        m_subtitle = new QLabel(*subtitle, this);
        m_subtitle->setTextFormat(Qt::PlainText);
        m_subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_subtitle->setFont(CorvelRoles::corvelMetaText().font.font());
        // The ignored horizontal policy lets the subtitle shrink below its text width; resizeEvent
        // then elides it, so a long subtitle never widens the row.
        m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setTextColor(m_subtitle, levelOf(foreground, 0.55));
        texts->addWidget(m_subtitle);
    }
    // Stretch 1 gives the text column all spare width, pushing the badge and chevron to the right
    // edge.
    row->addLayout(texts, 1);
    if (badge) {
        m_badge = new CorvelCountBadge(*badge, isSelected ? accent : Color::corvelTextSecondary(), this);
        m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(m_badge);
    }
    if (hasDisclosure) {
        m_disclosure = new CorvelIconImage(QStringLiteral("chevron.right"), 13, this);
        m_disclosure->setTint(levelOf(foreground, 0.25));
        // Points right while collapsed and down, turned 90 degrees, while expanded.
        m_disclosure->setRotation(isExpanded ? 90 : 0);
        row->addWidget(m_disclosure);
    }
}

QColor CorvelSidebarRow::foregroundColor() const
{
    return m_isSelected ? m_accent : Color::primary();
}

QColor CorvelSidebarRow::backgroundColor() const
{
    return m_isSelected && m_showsSelectionBackground ? withOpacity(m_accent, 0.14) : Color::clear();
}

QSize CorvelSidebarRow::sizeHint() const
{
    // The row's hint is its layout's: the content plus 4 pixels above and below.
    return layout()->sizeHint();
}

void CorvelSidebarRow::resizeEvent(QResizeEvent* event)
{
    // The untouched text comes from m_fullSubtitle because the label holds the shortened copy;
    // eliding the label's own text would lose characters for good after a narrowing. A zero width,
    // before layout, is skipped.
    QAbstractButton::resizeEvent(event);
    // The subtitle stays on one line, cut at its end.
    if (m_subtitle && m_subtitle->width() > 0)
        m_subtitle->setText(m_subtitle->fontMetrics().elidedText(m_fullSubtitle, Qt::ElideRight, m_subtitle->width()));
}

void CorvelSidebarRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Unselected rows, or rows without the selection background, fill with a clear colour, so
    // nothing visible is drawn.
    painter.fillPath(corvelRoundedPath(QRectF(rect()), 6), backgroundColor());
}

CorvelSidebarSectionHeader::CorvelSidebarSectionHeader(const QString& title, bool isCollapsible, bool isExpanded,
                                                       std::function<void()> onToggle, const QList<QWidget*>& actions,
                                                       QWidget* parent)
    : QWidget(parent), m_isExpanded(isExpanded), m_onToggle(std::move(onToggle)), m_actions(actions)
{
    setAttribute(Qt::WA_Hover);
    // 6 + ceil(33.5) gives a fixed height of 40.
    setFixedHeight(topPadding + int(std::ceil(contentHeight)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, topPadding, 0, 0);
    row->setSpacing(8);
    m_titleGroup = new QWidget(this);
    auto* group = new QHBoxLayout(m_titleGroup);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(4);
    auto* header = new CorvelSectionHeader(title, m_titleGroup);
    // The label ignores the mouse so presses land on the title group, where the event filter sees
    // them.
    header->setAttribute(Qt::WA_TransparentForMouseEvents);
    group->addWidget(header);
    if (isCollapsible) {
        m_chevron = new CorvelIconImage(QStringLiteral("chevron.right"), 13, m_titleGroup);
        m_chevron->setTint(Color::corvelTextTertiary());
        m_chevron->setRotation(chevronRotation());
        group->addWidget(m_chevron);
    }
    m_titleGroup->installEventFilter(this);
    row->addWidget(m_titleGroup);
    row->addStretch(1);
    for (QWidget* action : actions) {
        action->setParent(this);
        QSizePolicy policy = action->sizePolicy();
        // Hidden actions keep their space, so revealing them on hover does not shift the title or
        // resize the header.
        policy.setRetainSizeWhenHidden(true);
        action->setSizePolicy(policy);
        action->setVisible(false);
        row->addWidget(action);
    }
}

void CorvelSidebarSectionHeader::setHovering(bool hovering)
{
    // Both hover and plain enter/leave events arrive; this check makes the second of each pair a
    // no-op.
    if (m_isHovering == hovering)
        return;
    m_isHovering = hovering;
    for (QWidget* action : m_actions)
        action->setVisible(hovering);
}

bool CorvelSidebarSectionHeader::event(QEvent* event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::Enter)
        setHovering(true);
    else if (event->type() == QEvent::HoverLeave || event->type() == QEvent::Leave)
        setHovering(false);
    return QWidget::event(event);
}

bool CorvelSidebarSectionHeader::eventFilter(QObject* watched, QEvent* event)
{
    // The toggle fires on release, only for the left button and only if the pointer is still
    // inside the title group, so dragging off cancels it; the release is swallowed either way.
    if (watched == m_titleGroup && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && m_titleGroup->rect().contains(mouse->position().toPoint())
            && m_onToggle)
            m_onToggle();
        return true;
    }
    // Swallowing the press too keeps the title group from handling half of a click.
    if (watched == m_titleGroup && event->type() == QEvent::MouseButtonPress)
        return true;
    return false;
}

CorvelFixedSidebarFooter::CorvelFixedSidebarFooter(QWidget* content, QWidget* footer, QWidget* parent)
    : QWidget(parent), m_content(content), m_footer(footer)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    if (content) {
        content->setParent(this);
        stack->addWidget(content, 1);
    } else {
        // Without content, the stretch still holds the footer at the bottom edge.
        stack->addStretch(1);
    }
    if (footer) {
        footer->setParent(this);
        // Horizontal Expanding makes the footer span the full width while its vertical policy is
        // kept.
        footer->setSizePolicy(QSizePolicy::Expanding, footer->sizePolicy().verticalPolicy());
        stack->addWidget(footer);
    }
}

} // namespace corvel
