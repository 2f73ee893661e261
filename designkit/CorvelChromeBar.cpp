/*
 * Builds the chromeless window's top bar and its leading corner cluster from plain value
 * descriptions of actions, menu items and tab groups. The static factories fill those
 * descriptions; the bar's constructor then splits the action list into a leading group (title and
 * tab groups) and a trailing group (everything else), turning each action into a widget through
 * actionView and recording it under its id. The corner cluster is a separate widget holding the
 * traffic lights and, only when a sidebar state is given, a sidebar button that flips that state
 * and signals the new value. Colours come from one Colors value kept for the bar's lifetime.
 */
#include "CorvelChromeBar.h"

#include "CorvelChip.h"
#include "CorvelColor.h"
#include "CorvelIcon.h"
#include "CorvelStatusComponents.h"
#include "CorvelStyledButton.h"
#include "CorvelTooltip.h"
#include "CorvelTrafficLights.h"
#include "CorvelTypography.h"
#include "CorvelWindowChrome.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <cmath>

namespace corvel {

// Each call mints a fresh QUuid, so two items with the same title are still distinct entries;
// isSeparator is always false here.
CorvelChromeMenuItem CorvelChromeMenuItem::make(const QString& title, const std::optional<QString>& icon,
                                                bool isEnabled, bool isDestructive, bool isChecked,
                                                std::function<void()> action)
{
    return { QUuid::createUuid(), title, icon, isEnabled, isDestructive, isChecked, false, std::move(action) };
}

CorvelChromeMenuItem CorvelChromeMenuItem::separator()
{
    // A separator is disabled, has no title or icon, and carries a no-op action so the menu code
    // never holds an empty function for it.
    return { QUuid::createUuid(), QString(), std::nullopt, false, false, false, true, [] {} };
}

std::optional<QString> CorvelChromeMenuItem::shownIcon() const
{
    // A checked item shows the check mark in place of its own icon; unchecked items may show none.
    if (isChecked)
        return QStringLiteral("checkmark");
    return icon;
}

CorvelChromeAction CorvelChromeAction::toggle(const QString& id, const QString& icon,
                                              const std::optional<QString>& label, const QString& tooltip, bool isOn,
                                              std::function<void()> action)
{
    CorvelChromeAction item;
    item.id = id;
    item.icon = icon;
    item.label = label;
    item.tooltip = tooltip;
    item.kind = Kind::toggle;
    item.isOn = isOn;
    item.action = std::move(action);
    return item;
}

CorvelChromeAction CorvelChromeAction::button(const QString& id, const QString& icon,
                                              const std::optional<QString>& label, const QString& tooltip,
                                              std::function<void()> action)
{
    // Built through toggle with isOn false, then relabelled, so a plain button never reads as
    // active in actionView.
    CorvelChromeAction item = toggle(id, icon, label, tooltip, false, std::move(action));
    item.kind = Kind::button;
    return item;
}

// Overflow actions carry no icon and no action of their own; the menu items hold the callbacks.
CorvelChromeAction CorvelChromeAction::overflow(const QString& id, const QString& tooltip,
                                                QList<CorvelChromeMenuItem> items)
{
    CorvelChromeAction item;
    item.id = id;
    item.tooltip = tooltip;
    item.kind = Kind::overflow;
    item.menuItems = std::move(items);
    return item;
}

// Setting tabGroup is what routes this action to the leading side, because leadingActions tests
// that field and not kind.
CorvelChromeAction CorvelChromeAction::tabs(const QString& id, CorvelChromeTabs group)
{
    CorvelChromeAction item;
    item.id = id;
    item.kind = Kind::tabs;
    item.tabGroup = std::move(group);
    item.action = [] {};
    return item;
}

// --- leading corner ---

CorvelChromeLeading::CorvelChromeLeading(std::optional<bool> sidebarCollapsed, const QColor& iconTint, QWidget* parent)
    : QWidget(parent), m_sidebarCollapsed(sidebarCollapsed)
{
    auto* row = new QHBoxLayout(this);
    // The top margin places the lights on the bar's row, and the leading margin matches the one
    // CorvelChromeBar mirrors on its trailing edge.
    row->setContentsMargins(int(CorvelChromeMetrics::trafficLightsLeading), int(CorvelChromeMetrics::rowTop), 0, 0);
    row->setSpacing(12);
    m_lights = new CorvelTrafficLights(this);
    row->addWidget(m_lights, 0, Qt::AlignVCenter);
    if (sidebarCollapsed) {
        m_sidebarButton = new CorvelStyledButton(std::make_shared<CorvelIconButtonStyle>(), QString(), this);
        m_sidebarButton->setSymbol(QStringLiteral("sidebar.leading"), 12);
        m_sidebarButton->setForeground(iconTint);
        row->addWidget(m_sidebarButton, 0, Qt::AlignVCenter);
        // The button exists only when a sidebar state was given, so setSidebarCollapsed cannot
        // return early here and the dereference in the emit is valid; the state is updated before
        // the signal is sent.
        connect(m_sidebarButton, &QAbstractButton::clicked, this, [this] {
            setSidebarCollapsed(!m_sidebarCollapsed.value_or(false));
            emit sidebarCollapsedChanged(*m_sidebarCollapsed);
        });
        // The tooltip text depends on the state, so setSidebarCollapsed installs it again on every
        // change.
        CorvelTooltip::install(m_sidebarButton, sidebarButtonTooltip(), std::nullopt, CorvelEdge::bottom);
    }
    row->addStretch(1);
    setFixedHeight(int(CorvelChromeMetrics::rowBottom));
}

double CorvelChromeLeading::footprint(bool hasSidebarToggle)
{
    // The trailing 12 is the layout spacing after the lights; the toggle adds its canonical size
    // plus one more 12-point gap, giving the 44-point difference between the two footprints the
    // header states.
    const double base = CorvelChromeMetrics::trafficLightsLeading + CorvelTrafficLights::footprintWidth + 12;
    return hasSidebarToggle ? base + CorvelIconButtonStyle::canonicalSize + 12 : base;
}

QString CorvelChromeLeading::sidebarButtonTooltip() const
{
    return m_sidebarCollapsed.value_or(false) ? QStringLiteral("Show Sidebar") : QStringLiteral("Hide Sidebar");
}

void CorvelChromeLeading::setSidebarCollapsed(bool collapsed)
{
    // A cluster built without a sidebar state has no button, so the call is ignored and the null
    // button pointer is never touched.
    if (!m_sidebarCollapsed)
        return;
    m_sidebarCollapsed = collapsed;
    CorvelTooltip::install(m_sidebarButton, sidebarButtonTooltip(), std::nullopt, CorvelEdge::bottom);
}

// --- bar ---

namespace {

int graphemeCount(const QString& text)
{
    // Counting grapheme boundaries makes a base letter plus combining marks count as one
    // character. Empty text yields 0, because there is no boundary after the start.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// A clickable row of glyph and label wearing the chip chrome (labelled items and tabs).
class ChipItem : public QAbstractButton {
public:
    // The layout margins are the compact chip insets, so the chip outline painted below fits
    // around the glyph and label.
    ChipItem(bool selected, const QColor& tint, QWidget* parent, bool chrome = true)
        : QAbstractButton(parent), m_selected(selected), m_tint(tint), m_chrome(chrome)
    {
        auto* row = new QHBoxLayout(this);
        const QMarginsF insets = CorvelChipChrome::insets(CorvelChipSize::compact);
        row->setContentsMargins(int(insets.left()), int(insets.top()), int(insets.right()), int(insets.bottom()));
        row->setSpacing(4);
    }
    void addPart(QWidget* part)
    {
        // Parts are made transparent to the mouse so every click inside the chip reaches the
        // button itself.
        part->setParent(this);
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
        static_cast<QHBoxLayout*>(layout())->addWidget(part, 0, Qt::AlignVCenter);
    }
    // Sizes to the laid-out glyph and label; hitButton likewise treats the whole rectangle as
    // clickable.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    bool isSelectedLook() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // With chrome off, the chip draws nothing, leaving only its parts visible; the busy
        // icon-only case relies on this.
        if (!m_chrome)
            return;
        QPainter painter(this);
        CorvelChipChrome::paint(painter, QRectF(rect()),
                                CorvelChipChrome::colors(CorvelChipStyle::standard(), m_selected, m_tint));
    }
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    bool m_selected;
    QColor m_tint;
    bool m_chrome;
};

QWidget* glyph(const CorvelChromeAction& action, double pointSize, const QColor& color, QWidget* parent)
{
    // A busy action shows an accent-coloured spinner, ignoring the passed colour, in place of its
    // icon.
    if (action.isBusy)
        return new CorvelProgressSpinner(pointSize, 2, Color::corvelAccent(), parent);
    auto* icon = new CorvelIconImage(action.icon, pointSize, parent);
    icon->setTint(color);
    return icon;
}

QLabel* labelText(const QString& label, bool isActive, const QColor& color, QWidget* parent)
{
    auto* text = new QLabel(label, parent);
    text->setTextFormat(Qt::PlainText);
    text->setFont(corvelFont(14, isActive ? CorvelFontWeight::demiBold : CorvelFontWeight::medium).font());
    setTextColor(text, color);
    // Only labels of 25 or more graphemes are cut in the middle and capped to the maximum label
    // width; shorter labels keep their natural width.
    if (CorvelChromeBar::labelIsLimited(label)) {
        const int limit = int(CorvelChromeMetrics::maxActionLabelWidth);
        text->setText(text->fontMetrics().elidedText(label, Qt::ElideMiddle, limit));
        text->setMaximumWidth(limit);
        text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return text;
}

} // namespace

// This function and trailingActions split the list on the presence of tabGroup, so each action
// lands in exactly one group with its order kept.
QList<CorvelChromeAction> CorvelChromeBar::leadingActions(const QList<CorvelChromeAction>& actions)
{
    QList<CorvelChromeAction> result;
    for (const CorvelChromeAction& action : actions)
        if (action.tabGroup)
            result.append(action);
    return result;
}

QList<CorvelChromeAction> CorvelChromeBar::trailingActions(const QList<CorvelChromeAction>& actions)
{
    QList<CorvelChromeAction> result;
    for (const CorvelChromeAction& action : actions)
        if (!action.tabGroup)
            result.append(action);
    return result;
}

double CorvelChromeBar::reservedLeading(std::optional<bool> sidebarCollapsed)
{
    // Space is reserved only when the sidebar is collapsed: the full cluster footprint with the
    // toggle. An absent or false state gives 0.
    return sidebarCollapsed.value_or(false) ? CorvelChromeLeading::footprint(true) : 0;
}

bool CorvelChromeBar::hasLeadingContent(const std::optional<QString>& title, const QList<CorvelChromeAction>& actions)
{
    return title.has_value() || !leadingActions(actions).isEmpty();
}

QColor CorvelChromeBar::foreground(bool isActive, bool isEnabled, const QColor& iconTint, const QColor& activeTint)
{
    // Disabled overrides active: the icon tint's own alpha is scaled, so an opaque tint drops to
    // 0.4 and one at 0.5 drops to 0.2.
    if (!isEnabled)
        return withOpacity(iconTint, iconTint.alphaF() * 0.4);
    return isActive ? activeTint : iconTint;
}

bool CorvelChromeBar::labelIsLimited(const QString& label)
{
    return graphemeCount(label) >= 25;
}

CorvelChromeBar::CorvelChromeBar(const std::optional<QString>& title, const QList<CorvelChromeAction>& actions,
                                 std::optional<bool> sidebarCollapsed, const Colors& colors, QWidget* parent)
    : QWidget(parent), m_colors(colors)
{
    setFixedHeight(int(CorvelChromeMetrics::rowBottom));
    auto* row = new QHBoxLayout(this);
    // The right margin mirrors the traffic lights' leading inset, so trailing actions sit as far
    // from the right edge as the lights sit from the left.
    row->setContentsMargins(0, int(CorvelChromeMetrics::rowTop), int(CorvelChromeMetrics::trafficLightsLeading), 0);
    row->setSpacing(0);
    if (hasLeadingContent(title, actions)) {
        m_leading = new QWidget(this);
        auto* leading = new QHBoxLayout(m_leading);
        // The reserved width (rounded) shifts the title and tabs right so they clear the corner
        // cluster when the sidebar is collapsed.
        leading->setContentsMargins(int(std::lround(reservedLeading(sidebarCollapsed))), 0, 0, 0);
        leading->setSpacing(12);
        if (title) {
            auto* label = new QLabel(m_leading);
            label->setTextFormat(Qt::PlainText);
            label->setFont(CorvelTypeface::body(15, QFont::DemiBold).font());
            setTextColor(label, colors.titleColor);
            const int limit = int(CorvelChromeMetrics::maxActionLabelWidth);
            // The title is always elided in the middle at the label limit, unlike action labels,
            // which are limited only from 25 graphemes.
            label->setText(label->fontMetrics().elidedText(*title, Qt::ElideMiddle, limit));
            label->setMaximumWidth(limit);
            leading->addWidget(label);
        }
        for (const CorvelChromeAction& action : leadingActions(actions))
            leading->addWidget(actionView(action, m_leading));
        row->addWidget(m_leading);
    }
    // The fixed 12-point gap keeps a minimum space between the groups; the stretch then pushes the
    // trailing group to the right edge.
    row->addSpacing(12);
    row->addStretch(1);
    // The trailing group is created even when it has no actions, so trailingGroup never returns
    // null.
    m_trailing = new QWidget(this);
    auto* trailing = new QHBoxLayout(m_trailing);
    trailing->setContentsMargins(0, 0, 0, 0);
    trailing->setSpacing(8);
    for (const CorvelChromeAction& action : trailingActions(actions))
        trailing->addWidget(actionView(action, m_trailing));
    row->addWidget(m_trailing);
}

QWidget* CorvelChromeBar::itemWidget(const QString& id) const
{
    // Unknown ids give a null pointer; if two actions share an id, the later view replaced the
    // earlier one in the map.
    return m_items.value(id);
}

QWidget* CorvelChromeBar::tabsView(const CorvelChromeAction& action, QWidget* parent)
{
    auto* group = new QWidget(parent);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // Assumes a tabs-kind action with tabGroup set, as the tabs factory guarantees. Selection is
    // read once here, when the chips are built.
    const CorvelChromeTabs tabs = *action.tabGroup;
    for (const CorvelChromeTabs::Tab& tab : tabs.tabs) {
        const bool selected = tabs.isSelected(tab);
        const QColor color = selected ? m_colors.activeTint : m_colors.iconTint;
        auto* item = new ChipItem(selected, m_colors.activeTint, group);
        if (selected)
            item->setAccessibleDescription(QStringLiteral("Selected"));
        item->setAccessibleName(tab.title);
        if (tab.icon) {
            // The icon and label are created without a parent because addPart reparents them into
            // the chip.
            auto* icon = new CorvelIconImage(*tab.icon, 12);
            icon->setTint(color);
            item->addPart(icon);
        }
        auto* text = new QLabel(tab.title);
        text->setTextFormat(Qt::PlainText);
        text->setFont(corvelFont(14, selected ? CorvelFontWeight::demiBold : CorvelFontWeight::medium).font());
        setTextColor(text, color);
        item->addPart(text);
        const QVariant id = tab.id;
        // The lambda captures its own copies of select and the tab id, so the local copy of the
        // group may go out of scope.
        const auto select = tabs.select;
        connect(item, &QAbstractButton::clicked, item, [select, id] {
            if (select)
                select(id);
        });
        row->addWidget(item);
    }
    return group;
}

QWidget* CorvelChromeBar::actionView(const CorvelChromeAction& action, QWidget* parent)
{
    QWidget* view = nullptr;
    switch (action.kind) {
    case CorvelChromeAction::Kind::tabs:
        view = tabsView(action, parent);
        break;
    case CorvelChromeAction::Kind::overflow: {
        auto* button = new CorvelStyledButton(std::make_shared<CorvelIconButtonStyle>(), QString(), parent);
        button->setKitIcon(QStringLiteral("ellipsis-vertical"), 14);
        button->setForeground(foreground(false, action.isEnabled, m_colors.iconTint, m_colors.activeTint));
        button->setEnabled(action.isEnabled);
        const QList<CorvelChromeMenuItem> items = action.menuItems;
        // The menu is rebuilt from the captured item copy on each click and runs modally, opening
        // at the button's bottom-left corner.
        connect(button, &QAbstractButton::clicked, button, [button, items] {
            QMenu menu(button);
            for (const CorvelChromeMenuItem& item : items) {
                if (item.isSeparator) {
                    menu.addSeparator();
                    continue;
                }
                QAction* entry = menu.addAction(item.title);
                if (const auto icon = item.shownIcon()) {
                    // Destructive items get a red icon, others the primary colour.
                    const QImage image = CorvelIcon::render(CorvelIcon::SourceKind::sfSymbol, *icon, 14,
                                                            item.isDestructive ? Color::red() : Color::primary());
                    entry->setIcon(QIcon(QPixmap::fromImage(image)));
                }
                entry->setEnabled(item.isEnabled);
                const auto run = item.action;
                QObject::connect(entry, &QAction::triggered, [run] {
                    if (run)
                        run();
                });
            }
            // The local menu and its actions are destroyed when exec returns, so the triggered
            // connections need no other context object.
            menu.exec(button->mapToGlobal(QPoint(0, button->height())));
        });
        CorvelTooltip::install(button, action.tooltip, std::nullopt, CorvelEdge::bottom);
        view = button;
        break;
    }
    case CorvelChromeAction::Kind::toggle:
    case CorvelChromeAction::Kind::button: {
        // Only a toggle that is on counts as active; a button never does.
        const bool active = action.kind == CorvelChromeAction::Kind::toggle && action.isOn;
        const QColor color = foreground(active, action.isEnabled, m_colors.iconTint, m_colors.activeTint);
        QAbstractButton* button = nullptr;
        if (action.label) {
            auto* item = new ChipItem(active, m_colors.activeTint, parent);
            item->addPart(glyph(action, 12, color, nullptr));
            item->addPart(labelText(*action.label, active, color, nullptr));
            button = item;
        } else if (action.isBusy) {
            // The spinner in place of the icon, in the icon button's 32-point square.
            auto* item = new ChipItem(false, m_colors.activeTint, parent, false);
            // The 9-point margins inside the 32-point square leave 14 points, the spinner size
            // passed just below.
            item->setFixedSize(int(CorvelIconButtonStyle::canonicalSize), int(CorvelIconButtonStyle::canonicalSize));
            item->layout()->setContentsMargins(9, 9, 9, 9);
            item->addPart(glyph(action, 14, color, nullptr));
            button = item;
        } else {
            auto* plain = new CorvelStyledButton(std::make_shared<CorvelIconButtonStyle>(), QString(), parent);
            plain->setSymbol(action.icon, 14);
            plain->setForeground(color);
            button = plain;
        }
        button->setEnabled(action.isEnabled);
        const auto run = action.action;
        connect(button, &QAbstractButton::clicked, button, [run] {
            if (run)
                run();
        });
        // Only these two kinds pass the shortcut hint to the tooltip; overflow and tab chips show
        // none.
        CorvelTooltip::install(button, action.tooltip, action.shortcutHint, CorvelEdge::bottom);
        view = button;
        break;
    }
    }
    // Every kind is recorded, tab groups as their whole group widget, so itemWidget can find any
    // action's view.
    m_items.insert(action.id, view);
    return view;
}

void CorvelChromeBar::paintEvent(QPaintEvent*)
{
    // Without a background colour nothing is painted and the bar stays transparent over the
    // window.
    if (!m_colors.background)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), *m_colors.background);
}

} // namespace corvel
