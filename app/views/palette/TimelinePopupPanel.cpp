/*
 * Provides the frame the timeline popups build on: a fixed width, a shadow, a column layout that
 * subclasses fill, and placement. place records a wanted centre and bounds and turns placement on;
 * from then on every resize re-runs the clamped positioning, and every layout request resizes the
 * panel to its content, which brings that resize about. Before place is called the panel sizes
 * itself but is never moved.
 */
#include "views/palette/TimelinePopupPanel.h"

#include "CorvelTooltip.h"
#include "views/palette/MiniTimelinePopupPositioning.h"
#include "views/timeline/TimelineStyle.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

using namespace TimelineStyle;

TimelinePopupPanel::TimelinePopupPanel(int width, int spacing, QWidget* parent)
    : QWidget(parent)
{
    // No system background is drawn; paintEvent fills only the rounded shape, so the corners
    // outside it stay clear.
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedWidth(width);
    setStyleSheet(panelStyleSheet());
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(black(0.7));
    shadow->setBlurRadius(12);
    // A zero offset spreads the shadow evenly on all four sides.
    shadow->setOffset(0, 0);
    setGraphicsEffect(shadow);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(10, 10, 10, 10);
    m_column->setSpacing(spacing);
}

QString TimelinePopupPanel::panelStyleSheet()
{
    return QStringLiteral(
        "QLineEdit { background: rgba(255,255,255,20); color: white; border: 1px solid rgba(255,255,255,40);"
        " border-radius: 5px; padding: 2px 4px; }"
        "QLineEdit:focus { border: 1px solid rgba(10,132,255,200); }"
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
        "QLabel { color: rgba(255,255,255,180); }");
}

QWidget* TimelinePopupPanel::makeHeader(const QString& title, QLabel** titleLabel, QWidget** closeButton)
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 4);
    auto* label = new QLabel(title, row);
    label->setFont(systemFont(11, QFont::Medium));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, white(0.7));
    label->setPalette(pal);
    // The panel's stylesheet has its own QLabel colour, so the label's stylesheet sets the title
    // colour over it; 179 of 255 is the same 0.7 white the palette holds.
    label->setStyleSheet(QStringLiteral("color: rgba(255,255,255,179);"));
    layout->addWidget(label, 1);
    auto* close = new QToolButton(row);
    close->setText(QStringLiteral("✕"));
    close->setAutoRaise(true);
    close->setAccessibleName(QStringLiteral("Close"));
    close->setStyleSheet(QStringLiteral("QToolButton { color: rgba(255,255,255,102); border: none; font-size: 12px; }"));
    close->setCursor(Qt::PointingHandCursor);
    corvel::CorvelTooltip::install(close, QStringLiteral("Close"), std::nullopt, corvel::CorvelEdge::bottom);
    layout->addWidget(close);
    // Either out-pointer may be null when the caller does not need that widget.
    if (titleLabel)
        *titleLabel = label;
    if (closeButton)
        *closeButton = close;
    return row;
}

void TimelinePopupPanel::place(const QPointF& desiredCenter, const QRectF& bounds)
{
    m_desiredCenter = desiredCenter;
    m_bounds = bounds;
    m_placed = true;
    // Sized to its content first, so the clamp works with the real height.
    adjustSize();
    replace();
}

void TimelinePopupPanel::replace()
{
    if (!m_placed)
        return;
    // The panel's current size goes to clampedFrame with the shared margin, and the resulting
    // origin is rounded to whole pixels.
    const QRectF frame = MiniTimelinePopupPositioning::clampedFrame(m_desiredCenter, QSizeF(size()), m_bounds,
                                                                    MiniTimelinePopupPositioning::margin);
    move(QPoint(int(std::lround(frame.x())), int(std::lround(frame.y()))));
}

bool TimelinePopupPanel::event(QEvent* event)
{
    // The base class handles the event first and its result is returned as is; the sizing below
    // only follows it.
    const bool handled = QWidget::event(event);
    // The panel is as tall as its content, and stays placed when that changes.
    if (event->type() == QEvent::LayoutRequest)
        adjustSize();
    else if (event->type() == QEvent::Resize && m_placed)
        replace();
    return handled;
}

void TimelinePopupPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    // Only the rounded shape is filled, at a fixed dark grey.
    painter.fillPath(shape, rgb(0.12, 0.12, 0.14));
}

void TimelinePopupPanel::mousePressEvent(QMouseEvent* event)
{
    // Empty panel space takes the click and does nothing.
    event->accept();
}
