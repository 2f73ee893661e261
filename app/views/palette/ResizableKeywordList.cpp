/*
 * Wraps a list widget with a drag strip below it and keeps the list's fixed height in line with a
 * value stored in UserDefaults under a key. The private ResizeHandle turns mouse drags into calls
 * on its owner: dragChanged with the vertical translation since the press, then dragEnded on
 * release. While a drag runs the owner holds a live height; on release it writes that height once
 * and goes back to showing the stored one. Each list on the same key follows the stored change
 * through the defaults' changed signal.
 */
#include "views/palette/ResizableKeywordList.h"

#include "CorvelTooltip.h"
#include "core/UserDefaults.h"
#include "views/timeline/TimelineStyle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using namespace TimelineStyle;

namespace {

// The drag strip: a faint fill while dragging and a grip in the middle.
class ResizeHandle : public QWidget {
public:
    explicit ResizeHandle(ResizableKeywordList* owner) : QWidget(owner), m_owner(owner)
    {
        setFixedHeight(ResizableKeywordList::handleHeight);
        setCursor(Qt::SizeVerCursor);
        setAccessibleName(QStringLiteral("Drag to resize"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_owner->isDragging())
            painter.fillRect(rect(), white(0.1));
        QPainterPath grip;
        grip.addRoundedRect(QRectF(width() / 2.0 - 18, height() / 2.0 - 2, 36, 4), 2, 2);
        painter.fillPath(grip, white(0.28));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // The global position is used because the handle itself moves as the list above it grows,
        // which would shift local coordinates mid-drag.
        m_pressY = event->globalPosition().y();
        m_moved = false;
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // A move with no press recorded by this handle is ignored.
        if (!m_pressY)
            return;
        const double translation = event->globalPosition().y() - *m_pressY;
        // Movement under one point before the drag has begun is not a drag, so a plain click never
        // stores a height.
        if (!m_moved && std::abs(translation) < 1)
            return;
        m_moved = true;
        m_owner->dragChanged(translation);
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        // Only a real drag ends with a store; a click releases with nothing written.
        if (m_moved)
            m_owner->dragEnded();
        m_pressY.reset();
        m_moved = false;
    }

private:
    ResizableKeywordList* m_owner;
    std::optional<double> m_pressY;
    bool m_moved = false;
};

}

ResizableKeywordList::ResizableKeywordList(QWidget* list, const QString& key, double minHeight, double maxHeight,
                                           double defaultHeight, QWidget* parent, UserDefaults* defaults)
    : QWidget(parent)
    , m_list(list)
    , m_key(key)
    , m_min(minHeight)
    , m_max(maxHeight)
    , m_default(defaultHeight)
    , m_defaults(defaults ? defaults : &UserDefaults::shared())
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    list->setParent(this);
    column->addWidget(list);
    m_handle = new ResizeHandle(this);
    corvel::CorvelTooltip::install(m_handle, QStringLiteral("Drag to resize"), std::nullopt, corvel::CorvelEdge::bottom);
    column->addWidget(m_handle);
    // The other list on the same key follows a stored change.
    connect(m_defaults, &UserDefaults::changed, this, [this](const QString& changedKey) {
        if (changedKey == m_key)
            applyHeight();
    });
    applyHeight();
}

// Not clamped: a stored value outside the bounds comes back as it is.
double ResizableKeywordList::storedHeight() const { return m_defaults->doubleValue(m_key, m_default); }

double ResizableKeywordList::currentHeight() const
{
    if (m_liveHeight)
        return *m_liveHeight;
    // With bounds 250 to 640, a stored 700 gives 640 and a stored 100 gives 250.
    return std::max(m_min, std::min(m_max, storedHeight()));
}

void ResizableKeywordList::dragChanged(double translation)
{
    // The start height is taken on the first move of a drag and then kept, so every translation
    // counts from the same base: start 320 with translations +50 then +80 gives 370 then 400, not
    // 450.
    const double start = m_dragStartHeight.value_or(std::max(m_min, std::min(m_max, storedHeight())));
    m_dragStartHeight = start;
    m_liveHeight = std::max(m_min, std::min(m_max, start + translation));
    applyHeight();
}

void ResizableKeywordList::dragEnded()
{
    const std::optional<double> reached = m_liveHeight;
    // Cleared before the write, so any applyHeight that the changed signal triggers already sees
    // the list as not dragging.
    m_liveHeight.reset();
    m_dragStartHeight.reset();
    if (reached)
        m_defaults->set(m_key, *reached);
    // Runs even when no height was reached, so the handle repaints without its drag fill.
    applyHeight();
}

void ResizableKeywordList::applyHeight()
{
    // Rounded to whole pixels, so 320.6 becomes 321.
    m_list->setFixedHeight(int(std::lround(currentHeight())));
    // The handle's drag fill depends on isDragging, so it repaints with every height change.
    m_handle->update();
}
