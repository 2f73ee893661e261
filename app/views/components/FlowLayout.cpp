/*
 * The static layout function does the row walk, and each QLayout query gathers child sizes with
 * childSizes and feeds them to it. heightForWidth and setGeometry pass the available width, while
 * sizeHint leaves it unlimited, so the hint is a single row.
 */
#include "views/components/FlowLayout.h"

#include <QWidget>
#include <algorithm>

FlowLayout::Result FlowLayout::layout(const QList<QSize>& children, int spacing, int proposedWidth)
{
    Result r;
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    int widest = 0;
    for (const QSize& child : children) {
        // The x > 0 test lets a child wider than the width still take a fresh row alone, and the
        // qint64 sum keeps the default int-max width from overflowing. For example, with widths
        // 50, 50, 50, spacing 4 and width 110, the first two sit at x 0 and 54, and the third
        // wraps because 108 + 50 > 110.
        if (x > 0 && qint64(x) + child.width() > proposedWidth) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        r.positions.append(QPoint(x, y));
        rowHeight = std::max(rowHeight, child.height());
        x += child.width() + spacing;
        widest = std::max(widest, x);
    }
    // An empty child list gives a size of 0 by 0.
    r.size = QSize(widest, y + rowHeight);
    return r;
}

FlowLayout::FlowLayout(int spacing, QWidget* parent)
    : QLayout(parent)
    , m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items and deletes them; deleting a widget item does not delete its
    // widget.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::setItemSpacing(int spacing)
{
    m_spacing = spacing;
    invalidate();
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

QList<QSize> FlowLayout::childSizes() const
{
    QList<QSize> sizes;
    sizes.reserve(m_items.size());
    for (QLayoutItem* item : m_items)
        sizes.append(item->isEmpty() ? QSize(0, 0) : item->sizeHint());
    return sizes;
}

int FlowLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    return layout(childSizes(), m_spacing, width - m.left() - m.right()).size.height() + m.top() + m.bottom();
}

QSize FlowLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    return layout(childSizes(), m_spacing).size.grownBy(m);
}

QSize FlowLayout::minimumSize() const
{
    // Each child may stand on a row of its own: the widest child sets the least width.
    QSize least;
    for (QLayoutItem* item : m_items)
        least = least.expandedTo(item->minimumSize());
    return least.grownBy(contentsMargins());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(contentsMargins());
    const QList<QSize> sizes = childSizes();
    const Result r = layout(sizes, m_spacing, area.width());
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_items.at(i)->setGeometry(QRect(area.topLeft() + r.positions.at(i), sizes.at(i)));
}
