/*
 * Builds a sidebar from section descriptions: a scroll area of section headers and item rows, plus
 * an optional fixed footer with a badge, the footer name and a gear that opens a settings popover.
 * The widget keeps the sections, the current selection and a set of collapsed section IDs. Any
 * change to the selection or to that set rebuilds the whole list and swaps it into the scroll
 * area, keeping the scroll position. Row clicks and header toggles queue their rebuild, so the
 * widget sending the signal is not deleted while its signal is still running.
 */
#include "CorvelSidebar.h"

#include "CorvelButtonStyles.h"
#include "CorvelColor.h"
#include "CorvelInitialsBadge.h"
#include "CorvelSidebarList.h"
#include "CorvelStyledButton.h"
#include "CorvelTooltip.h"
#include "CorvelTypography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace corvel {

// A section counts as collapsed only when it is collapsible, has a title and its ID is in the set.
// An untitled section, which has no header to click, always shows its rows.
bool CorvelSidebarSection::isExpanded(const QSet<QString>& collapsedSectionIDs) const
{
    return !(isCollapsible && title && collapsedSectionIDs.contains(id));
}

namespace {

// The settings popover: the caller's content on its background, corner radius 14.
class Popover : public QWidget {
public:
    // As a popup it closes when the user clicks outside it, and WA_DeleteOnClose then deletes it
    // along with the content placed in its layout. The translucent background lets the rounded
    // corners show through.
    Popover(const QColor& background, QWidget* content, QWidget* parent)
        : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), m_background(background)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        if (content)
            layout->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(corvelRoundedPath(QRectF(rect()), 14), m_background);
    }

private:
    QColor m_background;
};

} // namespace

CorvelSidebar::CorvelSidebar(const QList<CorvelSidebarSection>& sections, const QVariant& selection,
                             const std::optional<CorvelSidebarFooter>& footer, const QColor& accent,
                             bool showsSelectionBackground, QWidget* parent)
    : QWidget(parent), m_sections(sections), m_selection(selection), m_footer(footer), m_accent(accent),
      m_showsSelectionBackground(showsSelectionBackground)
{
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Makes the scroll area and its content widget transparent, so the sidebar's own background
    // shows behind the list.
    m_scroll->setStyleSheet(QStringLiteral(
        "QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    // Without a footer, m_footerBar and m_gear stay null, and the fixed-footer container is passed
    // a null bar.
    if (m_footer) {
        m_footerBar = new QWidget;
        auto* bar = new QHBoxLayout(m_footerBar);
        bar->setContentsMargins(int(CorvelSidebarMetrics::margin), 12, int(CorvelSidebarMetrics::margin), 12);
        bar->setSpacing(8);
        bar->addWidget(new CorvelInitialsBadge(m_footer->name, 22, m_footer->tint, true, m_footerBar));
        auto* name = new QLabel(m_footer->name, m_footerBar);
        name->setTextFormat(Qt::PlainText);
        name->setFont(CorvelTypeface::body(12.5, QFont::Medium).font());
        setTextColor(name, Color::primary());
        bar->addWidget(name);
        bar->addStretch(1);
        auto* gear = new CorvelStyledButton(std::make_shared<CorvelIconButtonStyle>(), QString(), m_footerBar);
        gear->setSymbol(QStringLiteral("gearshape"), 14);
        connect(gear, &QAbstractButton::clicked, this, &CorvelSidebar::showSettings);
        bar->addWidget(gear);
        m_gear = gear;
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CorvelFixedSidebarFooter(m_scroll, m_footerBar, this));
    // Fills the scroll area once. After this, m_list is always set.
    rebuild();
}

// Replaces the selection and rebuilds without emitting selectionChanged; only a row click emits
// it.
void CorvelSidebar::setSelection(const QVariant& selection)
{
    m_selection = selection;
    rebuild();
}

// Flips the section between collapsed and expanded. Because the IDs are a set, toggling twice
// restores the original state.
void CorvelSidebar::toggle(const QString& sectionID)
{
    if (m_collapsed.contains(sectionID))
        m_collapsed.remove(sectionID);
    else
        m_collapsed.insert(sectionID);
    rebuild();
}

QList<CorvelSidebarRow*> CorvelSidebar::rows() const
{
    // findChildren searches recursively, so it finds rows inside each section block of the current
    // list only.
    return m_list ? m_list->findChildren<CorvelSidebarRow*>() : QList<CorvelSidebarRow*>();
}

QList<CorvelSidebarSectionHeader*> CorvelSidebar::headers() const
{
    return m_list ? m_list->findChildren<CorvelSidebarSectionHeader*>() : QList<CorvelSidebarSectionHeader*>();
}

void CorvelSidebar::showSettings()
{
    if (!m_footer || !m_gear)
        return;
    // settingsContent is called on every opening, because each popover deletes its content when it
    // closes.
    QWidget* content = m_footer->settingsContent ? m_footer->settingsContent() : nullptr;
    auto* popover = new Popover(m_footer->popoverBackground, content, this);
    // Sized before positioning, so width and height reflect the content.
    popover->adjustSize();
    // Above the gear, its arrow edge on the button's top edge.
    const QPoint anchor = m_gear->mapToGlobal(QPoint(m_gear->width() / 2, 0));
    // The popover's bottom edge sits on the gear's top edge, centred on it. With the gear centre
    // at global (200, 500) and a 240×180 popover, the top-left corner is at (80, 320).
    popover->move(anchor.x() - popover->width() / 2, anchor.y() - popover->height());
    popover->show();
    m_popover = popover;
}

void CorvelSidebar::rebuild()
{
    // Each rebuild makes a new list widget, fills it off-screen, then swaps it in.
    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(list);
    const int margin = int(CorvelSidebarMetrics::margin);
    stack->setContentsMargins(margin, int(CorvelSidebarMetrics::firstRowTop), margin, 12);
    stack->setSpacing(0);
    for (const CorvelSidebarSection& section : m_sections) {
        const bool expanded = section.isExpanded(m_collapsed);
        if (section.title) {
            QList<QWidget*> actions;
            for (const CorvelSidebarSectionAction& headerAction : section.headerActions) {
                auto* button = new CorvelStyledButton(std::make_shared<CorvelIconButtonStyle>(26), QString());
                button->setSymbol(headerAction.icon, 13);
                button->setForeground(Color::corvelTextSecondary());
                button->setAccessibleName(headerAction.tooltip);
                CorvelTooltip::install(button, headerAction.tooltip, std::nullopt, CorvelEdge::bottom);
                // The action is copied into the lambda, and an empty function is ignored on click.
                // The button is the connection's context, so the connection ends when the button
                // is deleted.
                const std::function<void()> run = headerAction.action;
                connect(button, &QAbstractButton::clicked, button, [run] {
                    if (run)
                        run();
                });
                actions.append(button);
            }
            std::function<void()> onToggle;
            if (section.isCollapsible) {
                const QString id = section.id;
                // The toggle is queued because a direct rebuild would delete the header while its
                // own click handler is still running. Using this as context drops the call if the
                // sidebar is gone.
                onToggle = [this, id] { QMetaObject::invokeMethod(this, [this, id] { toggle(id); }, Qt::QueuedConnection); };
            }
            stack->addWidget(new CorvelSidebarSectionHeader(*section.title, section.isCollapsible, expanded, onToggle,
                                                            actions, list));
        }
        // A collapsed section keeps its header but builds no rows.
        if (!expanded)
            continue;
        auto* block = new QWidget(list);
        auto* rows = new QVBoxLayout(block);
        rows->setContentsMargins(6, 0, 6, 0);
        rows->setSpacing(0);
        for (const CorvelSidebarItem& item : section.items) {
            // A row is selected when its item ID compares equal to the stored selection under
            // QVariant equality.
            auto* row = new CorvelSidebarRow(item.icon, item.title, item.id == m_selection, item.badge, false, false,
                                             m_accent, m_showsSelectionBackground, item.subtitle, block);
            const QVariant id = item.id;
            // Listeners see the new selection through the signal before the list changes. The
            // rebuild is queued so the clicked row is not deleted while it is still emitting
            // clicked.
            connect(row, &QAbstractButton::clicked, this, [this, id] {
                m_selection = id;
                emit selectionChanged(id);
                QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
            });
            rows->addWidget(row);
        }
        stack->addWidget(block);
    }
    stack->addStretch(1);
    // The scroll offset is read before the old content is removed and reapplied after the new list
    // is installed.
    const int scroll = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    // takeWidget hands back the previous list, and deleting it removes all its rows and headers.
    // m_list then points to the new list.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(list);
    m_list = list;
    if (m_scroll->verticalScrollBar())
        m_scroll->verticalScrollBar()->setValue(scroll);
}

} // namespace corvel
