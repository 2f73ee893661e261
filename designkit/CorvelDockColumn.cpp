/*
 * Lays out a column of floating panels beside a width handle, in one of two modes. In shared mode
 * it places each panel itself, using heights from the dock math. In content mode it stacks the
 * panels in a scroll area at their natural heights. The caller keeps each panel's expanded flag
 * through callbacks, and the column reads it again on every relayout. Width, shares and order live
 * in members. Each drag records its starting value on the first call and works from the total
 * translation. The matching end call clears the drag and writes the result under the persistence
 * key.
 */
#include "CorvelDockColumn.h"

#include "CorvelDragHandle.h"
#include "core/UserDefaults.h"

#include <QGraphicsOpacityEffect>
#include <QJsonObject>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace corvel {


// For example, a height of 500 with 4 panels, 2 of them expanded, gives 500 − 2·36 − 3·8 = 404.
// Zero or one panel means no gaps.
double CorvelDockColumn::availableHeight(double columnHeight, int panelCount, int expandedCount)
{
    const int gaps = panelCount >= 2 ? panelCount - 1 : 0;
    return std::max(0.0, columnHeight - (panelCount - expandedCount) * CorvelDockMetrics::collapsedPanelHeight
                             - gaps * CorvelDockMetrics::gap);
}

CorvelDockColumn::CorvelDockColumn(const Config& config, const QList<CorvelDockPanel>& panels, QWidget* parent,
                                   UserDefaults* defaults)
    : QWidget(parent), m_config(config), m_panels(panels), m_defaults(defaults ? *defaults : UserDefaults::shared())
{
    // A stored width of 0 or less, or a missing one, keeps the ideal width.
    double start = config.idealWidth;
    if (const auto& key = config.persistenceKey) {
        const double stored = m_defaults.doubleValue(*key + QStringLiteral(".width"), 0);
        if (stored > 0)
            start = stored;
        const QJsonObject shares = m_defaults.dictionary(*key + QStringLiteral(".shares"));
        // Stored shares are taken only if every value is a number. A single bad value discards the
        // whole map, and the heights then fall back to equal shares.
        bool allNumbers = true;
        for (auto it = shares.begin(); it != shares.end(); ++it)
            allNumbers = allNumbers && it.value().isDouble();
        if (allNumbers)
            for (auto it = shares.begin(); it != shares.end(); ++it)
                m_shares.insert(it.key(), it.value().toDouble());
        m_order = m_defaults.stringArray(*key + QStringLiteral(".order"));
    }
    // A stored width is clamped again to the current minimum and maximum, so changed limits still
    // hold.
    m_width = CorvelDockMath::columnWidth(start, config.minWidth, config.maxWidth);

    for (const CorvelDockPanel& panel : m_panels) {
        // A repeated panel id keeps the view of its first occurrence. orderedPanelIDs and
        // minHeights also skip later duplicates.
        if (m_views.contains(panel.id))
            continue;
        CorvelFloatingPanel::Options options;
        options.icon = panel.icon;
        // A panel with no isExpanded callback starts expanded.
        options.isCollapsed = panel.isExpanded ? !panel.isExpanded() : false;
        const QString id = panel.id;
        options.onToggleCollapse = [this, id] { togglePanel(id); };
        // A header drag reports its translation so far. dragReorder only moves the row visually,
        // and endReorder commits the new position.
        options.headerDrag = CorvelHeaderDrag { [this, id](double y) { dragReorder(id, y); },
                                                [this, id](double y) { endReorder(id, y); } };
        options.colors = panel.colors;
        m_views.insert(panel.id, new CorvelFloatingPanel(panel.title, options, panel.content, this));
    }
    m_widthHandle = new CorvelDragHandle(
        Qt::Horizontal, [this](double x) { dragWidth(x); }, [this] { endWidthDrag(); }, this);
    // Content mode needs a scroll area holding a vertical stack. relayout then skips the
    // shared-height logic and all dividers.
    if (config.heightMode == CorvelDockHeightMode::content) {
        m_scroll = new QScrollArea(this);
        m_scroll->setWidgetResizable(true);
        m_scroll->setFrameShape(QFrame::NoFrame);
        auto* stackHost = new QWidget;
        m_contentStack = new QVBoxLayout(stackHost);
        m_contentStack->setContentsMargins(0, 0, 0, 0);
        m_contentStack->setSpacing(int(CorvelDockMetrics::gap));
        m_scroll->setWidget(stackHost);
        CorvelTooltip::markContainer(m_scroll);
    }
    relayout();
}

QStringList CorvelDockColumn::orderedPanelIDs() const
{
    // Each stored id ranks by its first position. Stored ids that no longer name a panel are
    // ignored.
    QHash<QString, int> rank;
    for (int i = 0; i < m_order.size(); ++i)
        if (!rank.contains(m_order[i]))
            rank.insert(m_order[i], i);
    QStringList ranked, rest;
    QList<std::pair<int, QString>> withRank;
    QSet<QString> seen;
    for (const CorvelDockPanel& panel : m_panels) {
        if (seen.contains(panel.id))
            continue;
        seen.insert(panel.id);
        if (rank.contains(panel.id))
            withRank.append({ rank[panel.id], panel.id });
        else
            rest.append(panel.id);
    }
    // For example, a stored order of b, a with panels a, b, c gives b, a, c: ranked ids first,
    // then the rest in declaration order.
    std::stable_sort(withRank.begin(), withRank.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : withRank)
        ranked.append(entry.second);
    return ranked + rest;
}

QStringList CorvelDockColumn::expandedIDs() const
{
    QStringList result;
    // Ids are returned in display order. A panel without an isExpanded callback counts as
    // expanded.
    for (const QString& id : orderedPanelIDs()) {
        for (const CorvelDockPanel& panel : m_panels) {
            if (panel.id == id) {
                if (!panel.isExpanded || panel.isExpanded())
                    result.append(id);
                break;
            }
        }
    }
    return result;
}

CorvelDockMath::ShareMap CorvelDockColumn::minHeights() const
{
    CorvelDockMath::ShareMap result;
    for (const CorvelDockPanel& panel : m_panels)
        if (!result.contains(panel.id))
            result.insert(panel.id, panel.minHeight);
    return result;
}

QRectF CorvelDockColumn::panelArea() const
{
    const double handle = CorvelDockMetrics::widthHandleThickness;
    // On a leading edge the panels start at x = 8 and the handle sits at their right. On a
    // trailing edge the handle is at x = 0 and the panels start after its 9 points. An 8-point
    // margin is kept at the bottom.
    const double x = m_config.edge == CorvelHorizontalEdge::leading ? 8 : handle;
    return QRectF(x, m_config.topInset, m_width, std::max(0.0, height() - m_config.topInset - 8));
}

double CorvelDockColumn::sharedAvailableHeight() const
{
    return availableHeight(panelArea().height(), int(orderedPanelIDs().size()), int(expandedIDs().size()));
}

QList<double> CorvelDockColumn::rowHeights() const
{
    QList<double> result;
    const QStringList ordered = orderedPanelIDs();
    const QStringList expanded = expandedIDs();
    if (m_config.heightMode == CorvelDockHeightMode::shared) {
        const QList<double> heights
            = CorvelDockMath::heights(expanded, m_shares, minHeights(), sharedAvailableHeight());
        for (const QString& id : ordered) {
            const qsizetype at = expanded.indexOf(id);
            // Expanded rows take their height from the share arithmetic, and collapsed rows are
            // fixed at 36.
            result.append(at >= 0 ? heights[at] : CorvelDockMetrics::collapsedPanelHeight);
        }
    } else {
        for (const QString& id : ordered) {
            const CorvelFloatingPanel* view = m_views.value(id);
            // In content mode the rows report the views' current heights. A view that has not been
            // sized yet counts as a collapsed row.
            result.append(view && view->height() > 0 ? view->height() : CorvelDockMetrics::collapsedPanelHeight);
        }
    }
    return result;
}

void CorvelDockColumn::relayout()
{
    const double handle = CorvelDockMetrics::widthHandleThickness;
    // The widget is as wide as the panels plus the 9-point handle plus the 8-point margin, for
    // example 300 + 9 + 8 = 317.
    setFixedWidth(int(std::lround(m_width + handle + 8)));
    const QRectF area = panelArea();
    const double handleX = m_config.edge == CorvelHorizontalEdge::leading ? area.right() : 0;
    m_widthHandle->setGeometry(QRectF(handleX, 0, handle, height()).toAlignedRect());
    const QStringList ordered = orderedPanelIDs();
    const QStringList expanded = expandedIDs();
    // Every view is told its collapsed state from the caller's flags, so an outside change shows
    // on the next relayout.
    for (const QString& id : ordered)
        m_views[id]->setCollapsed(!expanded.contains(id));

    if (m_config.heightMode == CorvelDockHeightMode::content) {
        m_scroll->setGeometry(area.toAlignedRect());
        // Taking the layout items out and deleting them leaves the panel widgets alive. They are
        // then added back in the current order with fresh height limits.
        while (m_contentStack->count() > 0)
            delete m_contentStack->takeAt(0);
        for (const QString& id : ordered) {
            CorvelFloatingPanel* view = m_views[id];
            if (expanded.contains(id)) {
                view->setMinimumHeight(0);
                view->setMaximumHeight(QWIDGETSIZE_MAX);
            } else {
                view->setFixedHeight(int(CorvelDockMetrics::collapsedPanelHeight));
            }
            m_contentStack->addWidget(view);
        }
        m_contentStack->addStretch(1);
        return;
    }

    const QList<double> heights = rowHeights();
    double y = area.top();
    int dividerCount = 0;
    for (int i = 0; i < ordered.size(); ++i) {
        const QString& id = ordered[i];
        double offset = 0;
        CorvelFloatingPanel* view = m_views[id];
        // Only the dragged row moves, by its translation, and it is raised so it draws over its
        // neighbours. The other rows keep their places until the drag ends.
        if (m_reorderDrag && m_reorderDrag->first == id) {
            offset = m_reorderDrag->second;
            view->raise();
        }
        view->setGeometry(QRectF(area.left(), y + offset, area.width(), heights[i]).toAlignedRect());
        y += heights[i];
        // No divider or gap follows the last row.
        if (i + 1 == ordered.size())
            break;
        // A divider exists only between two adjacent expanded panels. Its index is the upper
        // panel's position among the expanded ids, which is what sharesAfterDrag expects.
        const bool joined = expanded.contains(id) && expanded.contains(ordered[i + 1]);
        if (joined) {
            // Dividers are pooled: they are created only when the pool runs short, and the surplus
            // is hidden at the end.
            if (dividerCount == m_dividers.size())
                m_dividers.append(new CorvelDragHandle(Qt::Vertical, {}, {}, this));
            auto* divider = static_cast<CorvelDragHandle*>(m_dividers[dividerCount++]);
            const int index = int(expanded.indexOf(id));
            // Callbacks are bound again on each layout, because the index a divider stands for
            // changes with order and collapse state.
            divider->setCallbacks([this, index](double dy) { dragDivider(index, dy); }, [this] { endDividerDrag(); });
            divider->setGeometry(QRectF(area.left(), y, area.width(), CorvelDockMetrics::gap).toAlignedRect());
            divider->show();
        }
        y += CorvelDockMetrics::gap;
    }
    for (int i = dividerCount; i < m_dividers.size(); ++i)
        m_dividers[i]->hide();
}

void CorvelDockColumn::resizeEvent(QResizeEvent*)
{
    relayout();
}

void CorvelDockColumn::togglePanel(const QString& id)
{
    for (const CorvelDockPanel& panel : m_panels) {
        if (panel.id == id) {
            // A panel without setExpanded cannot be toggled, and the call only relayouts.
            if (panel.setExpanded)
                panel.setExpanded(!(panel.isExpanded ? panel.isExpanded() : true));
            break;
        }
    }
    relayout();
}

void CorvelDockColumn::dragWidth(double translationX)
{
    // The first call of a drag records the start width and signals that resizing began. Later
    // calls apply the total translation to that start.
    if (!m_dragStartWidth) {
        m_dragStartWidth = m_width;
        emit resizingWidthChanged(true);
    }
    // A trailing column widens when dragged toward the leading side. For example, a start of 300
    // dragged by −50 gives 350, capped at the 480 maximum.
    const double signedTranslation = m_config.edge == CorvelHorizontalEdge::trailing ? -translationX : translationX;
    m_width = CorvelDockMath::columnWidth(*m_dragStartWidth + signedTranslation, m_config.minWidth, m_config.maxWidth);
    relayout();
}

void CorvelDockColumn::endWidthDrag()
{
    if (m_dragStartWidth) {
        m_dragStartWidth.reset();
        emit resizingWidthChanged(false);
    }
    // The width is stored on each end call, even when no drag had started.
    if (m_config.persistenceKey)
        m_defaults.set(*m_config.persistenceKey + QStringLiteral(".width"), m_width);
}

void CorvelDockColumn::dragDivider(int dividerIndex, double translationY)
{
    // Shares are captured once per drag, and each move recomputes them from that snapshot.
    // Repeated moves therefore do not compound.
    if (!m_dragStartShares)
        m_dragStartShares = m_shares;
    m_shares = CorvelDockMath::sharesAfterDrag(expandedIDs(), *m_dragStartShares, minHeights(),
                                               sharedAvailableHeight(), dividerIndex, translationY);
    relayout();
}

void CorvelDockColumn::endDividerDrag()
{
    // Shares are stored as a JSON object of id to number, the form the constructor reads back.
    m_dragStartShares.reset();
    if (!m_config.persistenceKey)
        return;
    QJsonObject stored;
    for (auto it = m_shares.begin(); it != m_shares.end(); ++it)
        stored.insert(it.key(), it.value());
    m_defaults.set(*m_config.persistenceKey + QStringLiteral(".shares"), stored);
}

void CorvelDockColumn::dragReorder(const QString& id, double translationY)
{
    m_reorderDrag = std::make_pair(id, translationY);
    // The 0.85 opacity effect is added only if the view has none yet, so repeated move calls do
    // not stack effects.
    if (QWidget* view = m_views.value(id); view && !view->graphicsEffect()) {
        auto* dimmed = new QGraphicsOpacityEffect(view);
        dimmed->setOpacity(0.85);
        view->setGraphicsEffect(dimmed);
    }
    relayout();
}

void CorvelDockColumn::endReorder(const QString& id, double translationY)
{
    m_reorderDrag.reset();
    if (QWidget* view = m_views.value(id))
        view->setGraphicsEffect(nullptr);
    QStringList ids = orderedPanelIDs();
    const int from = int(ids.indexOf(id));
    if (from >= 0) {
        // The target row is judged against the current row heights, with the dragged row still in
        // its old slot.
        const int target = CorvelDockMath::reorderedIndex(from, rowHeights(), CorvelDockMetrics::gap, translationY);
        if (target != from) {
            // For example, ids a, b, c moved from 0 to target 2 become b, c, then b, c, a.
            ids.removeAt(from);
            ids.insert(target, id);
            // The saved order becomes the full current list, so stored ids without a panel drop
            // out of it.
            m_order = ids;
            if (m_config.persistenceKey)
                m_defaults.set(*m_config.persistenceKey + QStringLiteral(".order"), m_order);
        }
    }
    relayout();
}

} // namespace corvel
