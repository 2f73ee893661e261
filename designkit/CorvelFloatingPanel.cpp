/*
 * Builds a rounded card from a header row (optional chevron, icon, title, expand and close
 * buttons) over a body that holds the caller's content. The panel filters the header's mouse
 * events. A press followed by four points of movement becomes a vertical drag reported through
 * headerDrag, while a press and release without a drag inside the header calls onToggleCollapse.
 * The collapsed flag lives in the options and changes only through setCollapsed. refresh turns
 * that flag into body visibility, chevron angle, accessible state and size policy.
 */
#include "CorvelFloatingPanel.h"

#include "CorvelButtonStyles.h"
#include "CorvelColor.h"
#include "CorvelIcon.h"
#include "CorvelStyledButton.h"
#include "CorvelTypography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainterPath>
#include <QVBoxLayout>

namespace corvel {

CorvelPanelColors CorvelPanelColors::glassSectionDefaults()
{
    // Card fill, a white stroke at 6% alpha, and the secondary text colour for both title and
    // icons.
    return { Color::corvelCardFill(), Color::rgb(1, 1, 1, 0.06), Color::corvelTextSecondary(),
             Color::corvelTextSecondary() };
}

namespace {

CorvelStyledButton* headerButton(const QString& symbol, const QString& tooltip, const QColor& color,
                                 const std::function<void()>& action, QWidget* parent)
{
    auto* button = new CorvelStyledButton(std::make_shared<CorvelPlainButtonStyle>(), QString(), parent);
    button->setSymbol(symbol, 11);
    button->setForeground(color);
    // The action is copied into the slot, so each button holds its own callback.
    QObject::connect(button, &QAbstractButton::clicked, button, [action] { action(); });
    CorvelTooltip::install(button, tooltip, std::nullopt, CorvelEdge::bottom);
    return button;
}

} // namespace

CorvelFloatingPanel::CorvelFloatingPanel(const QString& title, Options options, QWidget* content, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_content(content)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new QWidget(this);
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(12, 12, 12, 8);
    header->setSpacing(8);
    const CorvelPanelColors& colors = m_options.colors;
    // The chevron and the header's accessible name exist only for a collapsible panel.
    if (m_options.onToggleCollapse) {
        m_chevron = new CorvelIconImage(QStringLiteral("chevron.right"), 9, m_header);
        m_chevron->setTint(colors.iconColor);
        header->addWidget(m_chevron, 0, Qt::AlignVCenter);
        m_header->setAccessibleName(title);
    }
    if (m_options.icon) {
        auto* icon = new CorvelIconImage(*m_options.icon, 12, m_header);
        icon->setTint(colors.iconColor);
        header->addWidget(icon, 0, Qt::AlignVCenter);
    }
    m_title = new QLabel(title, m_header);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(CorvelTypeface::body(13, QFont::Medium).font());
    setTextColor(m_title, colors.textColor);
    header->addWidget(m_title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    if (m_options.onExpand) {
        m_expand = headerButton(QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("Expand"),
                                colors.iconColor, m_options.onExpand, m_header);
        header->addWidget(m_expand, 0, Qt::AlignVCenter);
    }
    if (m_options.onClose) {
        m_close = headerButton(QStringLiteral("xmark"), QStringLiteral("Close"), colors.iconColor, m_options.onClose,
                               m_header);
        header->addWidget(m_close, 0, Qt::AlignVCenter);
    }
    // Only the header itself is filtered; the header buttons are their own widgets and keep their
    // clicks.
    m_header->installEventFilter(this);
    column->addWidget(m_header);

    m_body = new QWidget(this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(12, 0, 12, 12);
    body->setSpacing(0);
    if (m_content) {
        // Reparenting makes the body own the content; m_content is a guarded pointer, so content()
        // returns null once the content is deleted.
        m_content->setParent(m_body);
        body->addWidget(m_content);
    }
    body->addStretch(0);
    column->addWidget(m_body, 1);
    refresh();
}

void CorvelFloatingPanel::setCollapsed(bool collapsed)
{
    // Only the stored flag changes and onToggleCollapse is not called, so a caller's toggle
    // callback must call this to collapse or expand.
    m_options.isCollapsed = collapsed;
    refresh();
}

double CorvelFloatingPanel::chevronRotation() const
{
    // 0 degrees leaves the chevron pointing right; 90 turns it clockwise to point down while
    // expanded.
    return m_options.isCollapsed ? 0 : 90;
}

QString CorvelFloatingPanel::accessibleState() const
{
    if (!m_options.onToggleCollapse)
        return QString();
    return m_options.isCollapsed ? QStringLiteral("Collapsed") : QStringLiteral("Expanded");
}

void CorvelFloatingPanel::refresh()
{
    m_body->setVisible(!m_options.isCollapsed);
    if (m_chevron)
        m_chevron->setRotation(chevronRotation());
    m_header->setAccessibleDescription(accessibleState());
    // A collapsed panel keeps a fixed height, so a column does not stretch its header; an expanded
    // one takes extra height.
    setSizePolicy(QSizePolicy::Preferred, m_options.isCollapsed ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    updateGeometry();
    update();
}

bool CorvelFloatingPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_header)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_pressAt = mouse->globalPosition();
            m_dragging = false;
            // The press is consumed and only recorded; the moves and the release settle whether it
            // is a click or a drag.
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_pressAt && m_options.headerDrag) {
            const QPointF delta = mouse->globalPosition() - *m_pressAt;
            // A drag starts once the Manhattan distance reaches 4. From a press at (100, 200), a
            // move to (102, 201) is 3 and reports nothing, while (102, 202) is 4 and reports 2.
            // After that every move reports, even back under 4.
            if (m_dragging || delta.manhattanLength() >= 4) {
                m_dragging = true;
                if (m_options.headerDrag->changed)
                    m_options.headerDrag->changed(delta.y());
            }
            return true;
        }
        // Without a header drag or a recorded press, moves go on to the header.
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_pressAt)
            break;
        const QPointF delta = mouse->globalPosition() - *m_pressAt;
        const bool dragged = m_dragging;
        // The press state is cleared before any callback runs, and the release of any button ends
        // the gesture.
        m_pressAt.reset();
        m_dragging = false;
        if (dragged) {
            if (m_options.headerDrag && m_options.headerDrag->ended)
                m_options.headerDrag->ended(delta.y());
        } else if (m_options.onToggleCollapse && m_header->rect().contains(mouse->position().toPoint())) {
            m_options.onToggleCollapse();
        }
        return true;
    }
    default:
        break;
    }
    return false;
}

void CorvelFloatingPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    painter.fillPath(corvelRoundedPath(bounds, 14), m_options.colors.cardFill);
    strokeInside(painter, bounds, 14, m_options.colors.cardStroke, 1);
}

CorvelGlassSection::CorvelGlassSection(const QString& title, const std::optional<QString>& icon, QWidget* content,
                                       const CorvelPanelColors& colors, QWidget* parent)
    : CorvelFloatingPanel(title, Options { icon, false, {}, {}, {}, std::nullopt, colors }, content, parent)
{
}

CorvelFloatingPanelColumn::CorvelFloatingPanelColumn(double width, CorvelHorizontalEdge edge, QWidget* parent)
    : QWidget(parent), m_edge(edge)
{
    // The extra 8 is the outer-side padding, so a width of 240 gives a fixed 248.
    setFixedWidth(int(std::lround(width + 8)));
    auto* layout = new QVBoxLayout(this);
    // Leading pads the left margin by 8 and trailing the right; top and bottom get 8 each.
    layout->setContentsMargins(edge == CorvelHorizontalEdge::leading ? 8 : 0, 8,
                               edge == CorvelHorizontalEdge::trailing ? 8 : 0, 8);
    layout->setSpacing(8);
    m_stack = layout;
}

void CorvelFloatingPanelColumn::addPanel(QWidget* panel)
{
    m_stack->addWidget(panel);
}

CorvelPanelToggleButton::CorvelPanelToggleButton(const QString& icon, bool isActive, const QString& help,
                                                 std::function<void()> action, QWidget* parent)
    : QWidget(parent), m_isActive(isActive)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_button = new CorvelStyledButton(std::make_shared<CorvelPlainButtonStyle>(), QString(), this);
    m_button->setSymbol(icon, 13);
    layout->addWidget(m_button);
    // An empty action is skipped when clicked.
    connect(m_button, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
    CorvelTooltip::install(m_button, help, std::nullopt, CorvelEdge::bottom);
    setActive(isActive);
}

void CorvelPanelToggleButton::setActive(bool isActive)
{
    m_isActive = isActive;
    m_button->setForeground(iconColor());
}

QColor CorvelPanelToggleButton::iconColor() const
{
    return m_isActive ? Color::corvelAccent() : Color::corvelTextSecondary();
}

} // namespace corvel
