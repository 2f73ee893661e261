/*
 * Lays out the segments left to right with no gaps, each as wide as its label plus padding on both
 * sides up to a cap, and paints them inside one rounded frame with the selected one filled and
 * thin dividers between unselected neighbours. A click is mapped to the segment under it and
 * passed through choose, which asks choice whether the click counts before calling onSelect. The
 * widget shows itself only while setSegments has given it two or more segments, and its size hint
 * follows the labels.
 */
#include "views/timeline/ClipVariantPicker.h"

#include "views/timeline/TimelineStyle.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double fontSize = 11;
constexpr double padding = 8;
constexpr double segmentHeight = 22;
constexpr double maxSegmentWidth = 120;

}

// Example: with segments a (available, selected) and b (unavailable), choosing a, b or an unknown
// x all give none; only an available, unselected segment passes.
std::optional<QString> ClipVariantPicker::choice(const QList<Segment>& segments, const QString& selectedID,
                                                 const QString& c)
{
    if (c == selectedID)
        return std::nullopt;
    for (const Segment& s : segments) {
        if (s.id == c)
            return s.available ? std::optional<QString>(c) : std::nullopt;
    }
    return std::nullopt;
}

ClipVariantPicker::ClipVariantPicker(QWidget* parent) : QWidget(parent)
{
    // A fixed policy makes the layout use sizeHint as is, so the picker is exactly as wide as its
    // segments.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    // Stays hidden until setSegments supplies at least two segments.
    hide();
}

void ClipVariantPicker::setSegments(const QList<Segment>& segments, const QString& selectedID)
{
    m_segments = segments;
    m_selectedID = selectedID;
    // The width depends on the labels, so the layout must re-read sizeHint after every change.
    setVisible(drawsSomething());
    updateGeometry();
    update();
}

void ClipVariantPicker::choose(const QString& id)
{
    // Nothing happens when onSelect is empty.
    if (const std::optional<QString> c = choice(m_segments, m_selectedID, id); c && onSelect)
        onSelect(*c);
}

double ClipVariantPicker::segmentWidth(const Segment& s) const
{
    const QFontMetricsF fm(TimelineStyle::systemFont(fontSize, QFont::Medium));
    // Example: a label 50 wide gives 50 + 16 = 66; one 110 wide gives 126, capped to 120.
    return std::min(fm.horizontalAdvance(s.label) + 2 * padding, maxSegmentWidth);
}

QList<QRectF> ClipVariantPicker::segmentRects() const
{
    QList<QRectF> out;
    double x = 0;
    for (const Segment& s : m_segments) {
        const double w = segmentWidth(s);
        out.append(QRectF(x, 0, w, segmentHeight));
        x += w;
    }
    return out;
}

QSize ClipVariantPicker::sizeHint() const
{
    // The guard keeps rects.last() below from running on an empty list.
    if (!drawsSomething())
        return QSize(0, 0);
    const QList<QRectF> rects = segmentRects();
    return QSize(int(std::ceil(rects.last().right())), int(segmentHeight));
}

void ClipVariantPicker::paintEvent(QPaintEvent*)
{
    if (!drawsSomething())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QList<QRectF> rects = segmentRects();
    QPainterPath frame;
    // The half-pixel inset puts the 1-pixel frame stroke on pixel centres inside the widget.
    frame.addRoundedRect(QRectF(0, 0, rects.last().right(), segmentHeight).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    p.fillPath(frame, TimelineStyle::white(0.08));
    for (qsizetype i = 0; i < m_segments.size(); ++i) {
        const Segment& s = m_segments[i];
        const QRectF r = rects[i];
        if (s.id == m_selectedID) {
            QPainterPath sel;
            sel.addRoundedRect(r.adjusted(2, 2, -2, -2), 4, 4);
            p.fillPath(sel, TimelineStyle::white(0.22));
        } else if (i > 0 && m_segments[i - 1].id != m_selectedID) {
            p.fillRect(QRectF(r.left() - 0.5, 5, 1, segmentHeight - 10), TimelineStyle::white(0.15));
        }
        // The label shrinks down to 70 % before it is cut.
        QFont font = TimelineStyle::systemFont(fontSize, QFont::Medium);
        // Example: a 120-wide segment gives room 120 - 16 + 4 = 108; a label 150 wide scales to
        // max(0.7, 0.72) = 0.72 of the size, one 200 wide is held at 0.7 and then elided to the
        // room.
        const double room = r.width() - 2 * padding + 4;
        const double natural = QFontMetricsF(font).horizontalAdvance(s.label);
        if (natural > room)
            font.setPointSizeF(fontSize * std::max(minimumLabelScale, room / natural));
        p.setFont(font);
        p.setPen(TimelineStyle::white(0.9));
        const QString text = QFontMetricsF(font).elidedText(s.label, Qt::ElideRight, room);
        p.drawText(r, Qt::AlignCenter, text);
    }
    p.setPen(TimelineStyle::white(0.15));
    p.setBrush(Qt::NoBrush);
    p.drawPath(frame);
}

void ClipVariantPicker::mousePressEvent(QMouseEvent* event)
{
    const QList<QRectF> rects = segmentRects();
    for (qsizetype i = 0; i < rects.size(); ++i) {
        // The first segment containing the point wins; a press outside every segment chooses
        // nothing.
        if (rects[i].contains(event->position())) {
            choose(m_segments[i].id);
            break;
        }
    }
    // The press is accepted even when it hits no segment, so it does not pass on to the parent.
    event->accept();
}
