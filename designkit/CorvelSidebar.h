#pragma once
// The kit's navigation sidebar: a scrolling list of sections (optional header with collapse
// chevron and hover-revealed actions, selectable rows) and an optional footer bar with a name,
// its initials badge and a gear button that opens a settings popover. Item identifiers are any
// value a QVariant holds; a row is selected when its id equals the selection.
#include <QColor>
#include <QSet>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;
class QScrollArea;

namespace corvel {

class CorvelSidebarRow;
class CorvelSidebarSectionHeader;

struct CorvelSidebarItem {
    QVariant id;
    QString icon;
    QString title;
    std::optional<qint64> badge;
    std::optional<QString> subtitle;
};

struct CorvelSidebarSectionAction {
    QString id;
    QString icon;
    QString tooltip;
    std::function<void()> action;
};

struct CorvelSidebarSection {
    QString id;
    std::optional<QString> title;
    bool isCollapsible = false;
    QList<CorvelSidebarItem> items;
    QList<CorvelSidebarSectionAction> headerActions;

    // False only for a titled, collapsible section whose id is in the set.
    bool isExpanded(const QSet<QString>& collapsedSectionIDs) const;
};

struct CorvelSidebarFooter {
    QString name;
    std::optional<QColor> tint;
    QColor popoverBackground;
    std::function<QWidget*()> settingsContent;
};

class CorvelSidebar : public QWidget {
    Q_OBJECT
public:
    CorvelSidebar(const QList<CorvelSidebarSection>& sections, const QVariant& selection,
                  const std::optional<CorvelSidebarFooter>& footer, const QColor& accent,
                  bool showsSelectionBackground, QWidget* parent = nullptr);

    QVariant selection() const { return m_selection; }
    void setSelection(const QVariant& selection);
    QSet<QString> collapsedSectionIDs() const { return m_collapsed; }
    void toggle(const QString& sectionID);

    QList<CorvelSidebarRow*> rows() const;
    QList<CorvelSidebarSectionHeader*> headers() const;
    QWidget* footerBar() const { return m_footerBar; }
    QWidget* settingsButton() const { return m_gear; }
    QWidget* settingsPopover() const { return m_popover; }

signals:
    // A row was clicked (also when it was already selected).
    void selectionChanged(const QVariant& selection);

private:
    void rebuild();
    void showSettings();

    QList<CorvelSidebarSection> m_sections;
    QVariant m_selection;
    std::optional<CorvelSidebarFooter> m_footer;
    QColor m_accent;
    bool m_showsSelectionBackground;
    QSet<QString> m_collapsed;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    QWidget* m_footerBar = nullptr;
    QWidget* m_gear = nullptr;
    QWidget* m_popover = nullptr;
};

} // namespace corvel
