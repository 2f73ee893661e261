#pragma once
// The chrome bar: the kit's replacement for a window toolbar in its chromeless windows. A 28-point
// row 12 points below the window's top edge with a title and tab groups at its leading side and
// compact actions at its trailing side; and the leading corner cluster (traffic lights and an
// optional sidebar button).
#include <QColor>
#include <QUuid>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace corvel {

class CorvelTrafficLights;
class CorvelStyledButton;

struct CorvelChromeMenuItem {
    QUuid id;
    QString title;
    std::optional<QString> icon;
    bool isEnabled = true;
    bool isDestructive = false;
    bool isChecked = false;
    bool isSeparator = false;
    std::function<void()> action;

    static CorvelChromeMenuItem make(const QString& title, const std::optional<QString>& icon = std::nullopt,
                                     bool isEnabled = true, bool isDestructive = false, bool isChecked = false,
                                     std::function<void()> action = {});
    // A new separator entry each time.
    static CorvelChromeMenuItem separator();
    // The icon the menu shows: the check mark when checked, else the item's own.
    std::optional<QString> shownIcon() const;
};

template <typename Id>
struct CorvelChromeTabItem {
    Id id;
    QString title;
    std::optional<QString> icon;
};

// A tab group with its selection, type-erased.
struct CorvelChromeTabs {
    struct Tab {
        QVariant id;
        QString title;
        std::optional<QString> icon;
    };
    QList<Tab> tabs;
    std::function<QVariant()> selectedID;
    std::function<void(const QVariant&)> select;

    // Tabs over the caller's identifier type; `select` ignores values of another type.
    template <typename Id>
    static CorvelChromeTabs make(const QList<CorvelChromeTabItem<Id>>& items, std::function<Id()> get,
                                 std::function<void(const Id&)> set)
    {
        CorvelChromeTabs group;
        for (const CorvelChromeTabItem<Id>& item : items)
            group.tabs.append({ QVariant::fromValue(item.id), item.title, item.icon });
        group.selectedID = [get] { return QVariant::fromValue(get()); };
        group.select = [set](const QVariant& value) {
            if (value.metaType() == QMetaType::fromType<Id>())
                set(value.value<Id>());
        };
        return group;
    }
    bool isSelected(const Tab& tab) const { return selectedID && selectedID() == tab.id; }
};

struct CorvelChromeAction {
    enum class Kind { toggle, overflow, tabs, button };

    QString id;
    QString icon;
    std::optional<QString> label;
    QString tooltip;
    std::optional<QString> shortcutHint;
    bool isEnabled = true;
    bool isBusy = false;
    Kind kind = Kind::button;
    bool isOn = false;                        // toggle
    QList<CorvelChromeMenuItem> menuItems;    // overflow
    std::optional<CorvelChromeTabs> tabGroup; // tabs: present exactly for the tabs kind
    std::function<void()> action;

    static CorvelChromeAction toggle(const QString& id, const QString& icon, const std::optional<QString>& label,
                                     const QString& tooltip, bool isOn, std::function<void()> action = {});
    static CorvelChromeAction button(const QString& id, const QString& icon, const std::optional<QString>& label,
                                     const QString& tooltip, std::function<void()> action = {});
    static CorvelChromeAction overflow(const QString& id, const QString& tooltip, QList<CorvelChromeMenuItem> items);
    static CorvelChromeAction tabs(const QString& id, CorvelChromeTabs group);
};

class CorvelChromeLeading : public QWidget {
    Q_OBJECT
public:
    // Without a sidebar state the cluster has no sidebar button.
    CorvelChromeLeading(std::optional<bool> sidebarCollapsed, const QColor& iconTint, QWidget* parent = nullptr);
    // 84.4 points without the sidebar button, 128.4 with it.
    static double footprint(bool hasSidebarToggle);

    std::optional<bool> sidebarCollapsed() const { return m_sidebarCollapsed; }
    void setSidebarCollapsed(bool collapsed);
    CorvelTrafficLights* trafficLights() const { return m_lights; }
    CorvelStyledButton* sidebarButton() const { return m_sidebarButton; }
    QString sidebarButtonTooltip() const;

signals:
    void sidebarCollapsedChanged(bool collapsed);

private:
    std::optional<bool> m_sidebarCollapsed;
    CorvelTrafficLights* m_lights = nullptr;
    CorvelStyledButton* m_sidebarButton = nullptr;
};

class CorvelChromeBar : public QWidget {
    Q_OBJECT
public:
    struct Colors {
        std::optional<QColor> background;
        QColor titleColor;
        QColor iconTint;
        QColor activeTint;
    };

    CorvelChromeBar(const std::optional<QString>& title, const QList<CorvelChromeAction>& actions,
                    std::optional<bool> sidebarCollapsed, const Colors& colors, QWidget* parent = nullptr);

    static QList<CorvelChromeAction> leadingActions(const QList<CorvelChromeAction>& actions);
    static QList<CorvelChromeAction> trailingActions(const QList<CorvelChromeAction>& actions);
    static double reservedLeading(std::optional<bool> sidebarCollapsed);
    static bool hasLeadingContent(const std::optional<QString>& title, const QList<CorvelChromeAction>& actions);
    // Disabled: the icon tint at 0.4; else the active tint when active, the icon tint otherwise.
    static QColor foreground(bool isActive, bool isEnabled, const QColor& iconTint, const QColor& activeTint);
    // Labels of 25 user-perceived characters or more are held to one line, 220 points, cut in the middle.
    static bool labelIsLimited(const QString& label);

    QWidget* leadingGroup() const { return m_leading; }
    QWidget* trailingGroup() const { return m_trailing; }
    QWidget* itemWidget(const QString& id) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* actionView(const CorvelChromeAction& action, QWidget* parent);
    QWidget* tabsView(const CorvelChromeAction& action, QWidget* parent);

    Colors m_colors;
    QWidget* m_leading = nullptr;
    QWidget* m_trailing = nullptr;
    QHash<QString, QWidget*> m_items;
};

} // namespace corvel
