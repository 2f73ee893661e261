/*
 * Exposes each TimelineLane to accessibility clients. A factory, installed once, gives every
 * TimelineLane a LaneAccessible. That interface reports the lane's accessibleItems() as children
 * and creates one LaneItemAccessible per index only when a client asks for it. The item interfaces
 * hold just their index and read the item's name, rectangle, role and selection from the lane on
 * every query, so they follow the current list and become invalid once their index falls past its
 * end. TimelineLane itself fixes its height, repaints on every editor change and on a new pps, and
 * reads its scroll offset from the editor's scroll view.
 */
#include "views/timeline/TimelineLane.h"

#include "editor/EditorState.h"
#include "editor/TimelineScrollView.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <vector>

namespace {

class LaneAccessible;

// One item of a lane: its text and rectangle are read from the lane each time they are asked for.
class LaneItemAccessible : public QAccessibleInterface {
public:
    // Holds only the parent and the index; the item is looked up on each query. It wraps no
    // QObject, so object() is null.
    LaneItemAccessible(LaneAccessible* parent, int index) : m_parent(parent), m_index(index) {}

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QList<std::pair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override
    {
        return {};
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;

private:
    std::optional<TimelineLane::AccessibleItem> item() const;
    LaneAccessible* m_parent;
    int m_index;
};

class LaneAccessible : public QAccessibleWidget {
public:
    explicit LaneAccessible(TimelineLane* lane) : QAccessibleWidget(lane, QAccessible::Grouping) {}
    ~LaneAccessible() override { dropChildren(0); }

    TimelineLane* lane() const { return static_cast<TimelineLane*>(widget()); }

    // The count is read from the lane every time, never cached.
    int childCount() const override { return int(lane()->accessibleItems().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const int count = childCount();
        // Out-of-range indices give null. The interfaces of indices beyond the current count are
        // deleted first, then the missing ones up to index are created and registered. For
        // example, with 5 items, child(2) creates ids for 0, 1 and 2; if the list later shrinks to
        // 1 item, the next child(0) deletes the ids for 1 and 2.
        if (index < 0 || index >= count)
            return nullptr;
        auto* self = const_cast<LaneAccessible*>(this);
        self->dropChildren(count);
        while (int(self->m_children.size()) <= index) {
            auto* item = new LaneItemAccessible(self, int(self->m_children.size()));
            self->m_children.push_back(QAccessible::registerAccessibleInterface(item));
        }
        return QAccessible::accessibleInterface(m_children[size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (size_t i = 0; i < m_children.size(); ++i) {
            if (QAccessible::accessibleInterface(m_children[i]) == child)
                return int(i);
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Accessibility clients pass screen coordinates. The search runs backwards, so when
        // rectangles overlap, the last item in the list that contains the point wins.
        const QPoint local = lane()->mapFromGlobal(QPoint(x, y));
        const QList<TimelineLane::AccessibleItem> items = lane()->accessibleItems();
        for (qsizetype i = items.size() - 1; i >= 0; --i) {
            if (items[i].rect.contains(local))
                return child(int(i));
        }
        return nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return lane()->accessibleName();
        return QAccessibleWidget::text(t);
    }

private:
    // Forgets the item interfaces from index `keep` on.
    void dropChildren(int keep)
    {
        // Called with 0 from the destructor, so every registered item interface is deleted along
        // with the lane's interface.
        while (int(m_children.size()) > keep) {
            QAccessible::deleteAccessibleInterface(m_children.back());
            m_children.pop_back();
        }
    }
    std::vector<QAccessible::Id> m_children;
};

// An item becomes invalid as soon as its index no longer exists in the lane's list.
bool LaneItemAccessible::isValid() const { return m_parent && m_parent->isValid() && item().has_value(); }

QWindow* LaneItemAccessible::window() const { return m_parent ? m_parent->window() : nullptr; }

QAccessibleInterface* LaneItemAccessible::parent() const { return m_parent; }

std::optional<TimelineLane::AccessibleItem> LaneItemAccessible::item() const
{
    if (!m_parent)
        return std::nullopt;
    const QList<TimelineLane::AccessibleItem> items = m_parent->lane()->accessibleItems();
    if (m_index < 0 || m_index >= items.size())
        return std::nullopt;
    return items[m_index];
}

QString LaneItemAccessible::text(QAccessible::Text t) const
{
    if (t != QAccessible::Name)
        return {};
    const auto it = item();
    return it ? it->name : QString();
}

QRect LaneItemAccessible::rect() const
{
    const auto it = item();
    if (!it)
        return {};
    // toAlignedRect rounds the float rectangle outward to whole pixels before it is mapped to the
    // screen coordinates that clients expect.
    const QRect local = it->rect.toAlignedRect();
    return QRect(m_parent->lane()->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::Role LaneItemAccessible::role() const
{
    const auto it = item();
    return it ? it->role : QAccessible::NoRole;
}

QAccessible::State LaneItemAccessible::state() const
{
    QAccessible::State s;
    const auto it = item();
    if (it && it->selected)
        s.selected = true;
    // Every item reports itself as selectable; selected comes from the item itself.
    s.selectable = true;
    return s;
}

QAccessibleInterface* laneFactory(const QString&, QObject* object)
{
    // Other objects get null, so Qt goes on to its other factories.
    if (auto* lane = qobject_cast<TimelineLane*>(object))
        return new LaneAccessible(lane);
    return nullptr;
}

}

TimelineLane::TimelineLane(EditorState& editor, double height, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_editorAlive(&editor)
    , m_height(height)
{
    // The function-local static flag in installAccessibility keeps the factory from being
    // installed more than once, however many lanes exist.
    installAccessibility();
    setFixedHeight(int(height));
    // Qt does not clear the background before painting.
    setAttribute(Qt::WA_NoSystemBackground);
    // Any editor change schedules a repaint of the lane.
    connect(&editor, &EditorState::changed, this, [this]() { update(); });
}

void TimelineLane::setPps(double pps)
{
    // An equal value changes nothing, so neither ppsChanged nor the repaint runs.
    if (m_pps == pps)
        return;
    m_pps = pps;
    ppsChanged();
    update();
}

double TimelineLane::scrollOffset() const
{
    // With no scroll view attached, the offset is 0.
    return m_editor.timelineScrollView ? m_editor.timelineScrollView->scrollOffset() : 0.0;
}

void TimelineLane::installAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(laneFactory);
}
