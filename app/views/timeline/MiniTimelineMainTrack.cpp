/*
 * Draws the main timeline lane. Discard ranges appear as hatched red blocks, and keyword blocks
 * are coloured by speaker with their number, character, optional dialogue and a confidence bar.
 * Roll markers, the snap line and the rubber bands of a drag are drawn on top. While a drag runs,
 * DragPreviewState supplies the lists to draw in place of the editor's committed ones, and each
 * change it signals repaints the lane. A child DoneStripeOverlay covers the lane and shows while
 * the current clip group is done. Accessible items report the same rectangles that are painted.
 */
#include "views/timeline/MiniTimelineMainTrack.h"

#include "editor/EditorState.h"
#include "editor/drag/DragPreviewState.h"
#include "editor/drag/TimelineDragEngine.h"
#include "editor/editing/EditGate.h"
#include "views/timeline/DoneStripeOverlay.h"
#include "views/timeline/TimelineGeometry.h"
#include "views/timeline/TimelineStyle.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <cmath>

using namespace TimelineStyle;

namespace {
// This is the distance in seconds within which two edges count as meeting for a roll marker.
constexpr double rollTolerance = 0.5;
// This is the minimum drawn width, in points, of a Discard range.
constexpr double minDiscardWidth = 20;
// This is the minimum frame width of any block, so very short blocks stay visible.
constexpr double minFrameWidth = 20;

QPainterPath roundedRect(const QRectF& r, double radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

QLinearGradient verticalGradient(const QRectF& r, const QColor& top, const QColor& bottom)
{
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

// Strokes along the inside-and-outside of the rounded rectangle; the caller's clip hides the
// outer half.
void strokeEdge(QPainter& painter, const QPainterPath& path, const QColor& color, double width)
{
    painter.strokePath(path, QPen(color, width));
}

const QFont& numberFont()
{
    // Each function-local static builds its font once, on first use, and every later paint shares
    // it.
    static const QFont f = systemFont(10, QFont::Bold);
    return f;
}
const QFont& characterFont()
{
    static const QFont f = systemFont(9, QFont::Bold);
    return f;
}
const QFont& dialogueFont()
{
    static const QFont f = systemFont(8);
    return f;
}
const QFont& discardFont()
{
    static const QFont f = systemFont(10, QFont::Bold);
    return f;
}
const QFont& hintFont()
{
    static const QFont f = systemFont(8);
    return f;
}
}

// ---- MainTrackKeywordBlockVisual -------------------------------------------------------------

QColor MainTrackKeywordBlockVisual::selectionColor() { return TimelineStyle::selectionColor(); }

QColor MainTrackKeywordBlockVisual::textColor(const QColor& speakerColor)
{
    const QColor c = speakerColor.toRgb();
    // Each channel is brightened: 0.3 becomes 0.62, and any value from about 0.571 upward clamps
    // to 1.
    const auto lift = [](float v) { return std::min(v * 1.4f + 0.2f, 1.0f); };
    return QColor::fromRgbF(lift(c.redF()), lift(c.greenF()), lift(c.blueF()), 1.0f);
}

void MainTrackKeywordBlockVisual::paint(QPainter& painter, double x) const
{
    // The frame keeps a 2-point inset at the top and bottom, so its height is the lane height
    // minus 4.
    const double wb = std::max(baseWidth, minFrameWidth);
    const double hb = trackHeight - 4;
    const QRectF frame(x, 2, wb, hb);
    const QPainterPath shape = roundedRect(frame, 3);
    painter.save();
    // Clipping to the rounded shape keeps the labels, the strips and the outer half of the stroke
    // inside the corners.
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.fillPath(shape, verticalGradient(frame, withAlpha(speakerColor, 0.35), withAlpha(speakerColor, 0.10)));
    // Snapped wins over selected, so a snapped block shows cyan even while it is selected.
    if (isSnapped)
        strokeEdge(painter, shape, cyan(), 2);
    else if (isSelected)
        strokeEdge(painter, shape, selectionColor(), 2.5);
    else
        strokeEdge(painter, shape, withAlpha(speakerColor, 0.6), 1);

    // Label column.
    const QColor text = textColor(speakerColor);
    // The labels start stickyOffset points to the right of the 4-point inner margin. That offset
    // comes from TimelineGeometry and depends on the scroll position.
    const double left = x + stickyOffset + 4;
    const double innerWidth = std::max(wb - 8, 0.0);
    double y = 2 + 3;
    painter.setPen(text);
    painter.setFont(numberFont());
    const QFontMetricsF numberMetrics(numberFont());
    const QFontMetricsF characterMetrics(characterFont());
    // The number and the character share one row, tall enough for the larger of the two fonts.
    const double rowHeight = std::max(numberMetrics.height(), characterMetrics.height());
    const double numberWidth = numberMetrics.horizontalAdvance(number);
    painter.drawText(QRectF(left, y, numberWidth + 1, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, number);
    painter.setFont(characterFont());
    // The character gets what remains after the number plus a 3-point gap. It is clamped to 0 when
    // the number alone fills the block.
    const double characterLeft = left + numberWidth + 3;
    const double characterWidth = std::max(left + innerWidth - characterLeft, 0.0);
    painter.drawText(QRectF(characterLeft, y, characterWidth, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     characterMetrics.elidedText(character, Qt::ElideNone, characterWidth));
    y += rowHeight + 1;
    if (showsDialogue(wb) && !dialogue.isEmpty()) {
        painter.setFont(dialogueFont());
        painter.setPen(withAlpha(text, 0.75));
        const QFontMetricsF dialogueMetrics(dialogueFont());
        // The dialogue wraps to at most four lines and never runs past the frame bottom. A
        // negative remaining height becomes a zero-height rectangle.
        const double maxHeight = std::min(dialogueMetrics.lineSpacing() * 4, frame.bottom() - y);
        painter.drawText(QRectF(left, y, innerWidth, std::max(maxHeight, 0.0)),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, dialogue);
    }

    // Edge strips and the confidence bar.
    const QColor strip = isSelected ? withAlpha(selectionColor(), 0.35) : white(0.03);
    // The edge strips are 6 points wide, centred vertically, and 2 points shorter than the frame
    // at each end.
    const double stripHeight = hb - 4;
    painter.fillRect(QRectF(x, 2 + (hb - stripHeight) / 2, 6, stripHeight), strip);
    painter.fillRect(QRectF(x + wb - 6, 2 + (hb - stripHeight) / 2, 6, stripHeight), strip);
    // The confidence bar hugs the left edge, is 2.5 points wide and 10 points shorter than the
    // frame, and is centred vertically.
    const double barHeight = hb - 10;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedRect(QRectF(x, 2 + (hb - barHeight) / 2, 2.5, barHeight), 1), withAlpha(confidenceColor, 0.9));
    // This undoes the clip, pen, font and antialiasing hint set in this method.
    painter.restore();
}

// ---- CrewTalkBlockVisual ---------------------------------------------------------------------

QColor CrewTalkBlockVisual::crewColor() { return rgb(0.45, 0.08, 0.08); }

void CrewTalkBlockVisual::paint(QPainter& painter, double x) const
{
    const double wb = std::max(baseWidth, minFrameWidth);
    const double hb = trackHeight - 4;
    const QRectF frame(x, 2, wb, hb);
    const QPainterPath shape = roundedRect(frame, 3);
    painter.save();
    painter.fillPath(shape, verticalGradient(frame, withAlpha(crewColor(), 0.5), withAlpha(crewColor(), 0.25)));
    // The nested save lets the hatch clip be dropped before the border is stroked, so the border
    // draws in full around the shape.
    painter.save();
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.setPen(QPen(red(0.15), 1));
    // One diagonal is drawn every 8 points across the width plus the height, so lines that start
    // past the right edge still cross the frame's lower part. With wb = 40 and hb = 36, n = 9 and
    // ten lines start from x to x + 72.
    const int n = int((wb + hb) / 8);
    for (int i = 0; i <= n; ++i)
        painter.drawLine(QPointF(x + 8.0 * i, 2), QPointF(x + 8.0 * i - hb, 2 + hb));
    painter.restore();
    if (isSelected)
        painter.strokePath(shape, QPen(TimelineStyle::selectionColor(), 2.5));
    else
        painter.strokePath(shape, QPen(red(0.5), 1));
    painter.setFont(discardFont());
    painter.setPen(white(0.85));
    // The label row starts 5 points from the top and is 17 points tall.
    painter.drawText(QRectF(x + 4, 2 + 3, std::max(wb - 8, 0.0), 20 - 3), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("DISCARD"));
    const double stripHeight = hb - 4;
    // The strips are 10 points wide at both ends and start 4 points from the top.
    painter.fillRect(QRectF(x, 2 + 2, 10, stripHeight), red(0.15));
    painter.fillRect(QRectF(x + wb - 10, 2 + 2, 10, stripHeight), red(0.15));
    painter.restore();
}

// ---- MiniTimelineMainTrack -------------------------------------------------------------------

MiniTimelineMainTrack::MiniTimelineMainTrack(EditorState& editor, DragPreviewState& preview, QWidget* parent)
    : TimelineLane(editor, TimelineGeometry::mainTrackHeight, parent)
    , m_preview(&preview)
{
    setAccessibleName(QStringLiteral("Keywords"));
    // The overlay is a child widget; refreshStripes sizes it to the whole lane and raises it.
    m_stripes = new DoneStripeOverlay(this);
    // Every preview change repaints, so drag feedback follows the pointer.
    connect(&preview, &DragPreviewState::changed, this, [this]() { update(); });
    // Without an AppState, changes to the done state and the keyword store are not observed.
    if (AppState* state = editor.appState()) {
        connect(state, &AppState::changed, this, [this](AppState::Field field) {
            if (field == AppState::Field::completedClipGroups || field == AppState::Field::keywordStore) {
                refreshStripes();
                update();
            }
        });
    }
    // Clip changes only refresh the stripes; this connection does not repaint the lane.
    connect(&editor, &EditorState::changed, this, [this](EditorState::Field field) {
        if (field == EditorState::Field::currentClipIndex || field == EditorState::Field::clips)
            refreshStripes();
    });
    // This first sync gives the overlay its starting geometry and visibility.
    refreshStripes();
}

void MiniTimelineMainTrack::refreshStripes()
{
    // Raising keeps the overlay above the lane's other children.
    m_stripes->setGeometry(rect());
    m_stripes->setVisible(EditGate::isCurrentGroupDone(editor()));
    m_stripes->raise();
}

void MiniTimelineMainTrack::resizeEvent(QResizeEvent* event)
{
    TimelineLane::resizeEvent(event);
    // Only the geometry follows a resize; visibility changes come only from refreshStripes.
    m_stripes->setGeometry(rect());
}

QList<EditorKeyword> MiniTimelineMainTrack::renderKeywords() const
{
    // The preview takes over whenever it holds a list, even an empty one, so a drag that removes
    // every block draws no blocks. If the preview object is gone, the committed list is used.
    if (m_preview && m_preview->previewKeywords())
        return *m_preview->previewKeywords();
    return editor().keywords();
}

QList<TimeRange> MiniTimelineMainTrack::renderCrewTalk() const
{
    if (m_preview && m_preview->previewCrewTalk())
        return *m_preview->previewCrewTalk();
    return editor().crewTalkRanges();
}

QList<double> MiniTimelineMainTrack::rollMarkerPositions(const QList<EditorKeyword>& keywords,
                                                         const QList<TimeRange>& crewTalk, double pps)
{
    QList<double> xs;
    // Each keyword is compared only with the next one in list order. A gap or overlap under 0.5 s
    // puts a marker at the first block's end: an end of 4.0 s and a next start of 4.3 s at 50 pps
    // give x = 200.
    for (qsizetype i = 0; i + 1 < keywords.size(); ++i) {
        if (std::fabs(keywords[i + 1].startSeconds - keywords[i].endSeconds) < rollTolerance)
            xs.append(keywords[i].endSeconds * pps);
    }
    // A Discard edge gets a marker when any keyword ends near the range's start or starts near its
    // end. A keyword junction at the same place can add a second marker there.
    for (const TimeRange& range : crewTalk) {
        const bool nearStart = std::any_of(keywords.cbegin(), keywords.cend(), [&](const EditorKeyword& k) {
            return std::fabs(k.endSeconds - range.start) < rollTolerance;
        });
        const bool nearEnd = std::any_of(keywords.cbegin(), keywords.cend(), [&](const EditorKeyword& k) {
            return std::fabs(k.startSeconds - range.end) < rollTolerance;
        });
        if (nearStart)
            xs.append(range.start * pps);
        if (nearEnd)
            xs.append(range.end * pps);
    }
    return xs;
}

MainTrackKeywordBlockVisual MiniTimelineMainTrack::keywordVisual(const EditorKeyword& block)
{
    MainTrackKeywordBlockVisual v;
    // blockSpan returns the start x and the drawn width, given the minimum keyword visual width.
    const auto [x0, width] = TimelineGeometry::blockSpan(block.startSeconds, block.endSeconds, pps(),
                                                         TimelineDragEngine::minKeywordVisualWidth);
    v.baseWidth = width;
    v.trackHeight = laneHeight();
    v.stickyOffset = TimelineGeometry::stickyOffset(scrollOffset(), x0, width);
    // A block shows as selected if the editor selects it or if it is part of the running drag.
    v.isSelected = editor().selectedKeywordIds().contains(block.id)
        || (m_preview && m_preview->draggedKeywordIds().contains(block.id));
    v.isSnapped = m_preview && m_preview->snappedKeywordId() == block.id;
    const std::optional<DialogueKeyword> line = block.keyword(editor().appState());
    // Without a resolvable dialogue line, the labels fall back to "?" and the colour of a speaker
    // named "?", and the dialogue stays empty.
    if (line) {
        v.number = line->displayNumber();
        v.character = line->character.toUpper();
        v.dialogue = line->dialogue;
        v.speakerColor = editor().speakerColors.color(line->character);
    } else {
        v.number = QStringLiteral("?");
        v.character = QStringLiteral("?");
        v.speakerColor = editor().speakerColors.color(QStringLiteral("?"));
    }
    v.confidenceColor = ConfidenceLevels::color(block.confidence);
    return v;
}

void MiniTimelineMainTrack::paintLane(QPainter& painter, const QRectF& exposed)
{
    const double h = laneHeight();
    const double p = pps();
    const double s = scrollOffset();
    const double w = editor().viewportWidth();
    const QList<EditorKeyword> keywords = renderKeywords();
    const QList<TimeRange> crewTalk = renderCrewTalk();
    painter.setRenderHint(QPainter::Antialiasing);

    // Rubber bands of a Discard range and a keyword being drawn.
    if (m_preview && m_preview->crewCreateStartPx() && m_preview->crewCreateEndPx()) {
        const double a = *m_preview->crewCreateStartPx(), b = *m_preview->crewCreateEndPx();
        painter.fillRect(QRectF(std::min(a, b), 0, std::fabs(b - a), h), grey(0.25));
    }
    if (m_preview && m_preview->kwCreateStartPx() && m_preview->kwCreateEndPx()) {
        const double a = *m_preview->kwCreateStartPx(), b = *m_preview->kwCreateEndPx();
        const QPainterPath band = roundedRect(QRectF(std::min(a, b), 5, std::fabs(b - a), h - 10), 4);
        painter.fillPath(band, blue(0.2));
        painter.strokePath(band, QPen(blue(0.5), 1));
    }
    // The hint on an empty lane (the committed list decides).
    if (editor().keywords().isEmpty()) {
        painter.setFont(hintFont());
        painter.setPen(grey(0.35));
        painter.drawText(QRectF(0, 0, width(), h), Qt::AlignCenter, emptyHint());
    }

    // Discard ranges, then keyword blocks, inside the culling window.
    const QSet<CrewTalkRangeKey>& selectedRanges = editor().selectedCrewTalkRanges();
    // Two culls apply. The time test uses the scroll offset and viewport width. The
    // exposed-rectangle test then uses the drawn width, including the 20-point minimum, so a
    // partly exposed block still paints.
    for (const TimeRange& range : crewTalk) {
        if (!TimelineGeometry::isInCullingWindow(range.start, range.end, s, w, p))
            continue;
        CrewTalkBlockVisual v;
        // The width is at least 20 points: 0.2 s at 50 pps is 10 points but is drawn as 20.
        v.baseWidth = std::max((range.end - range.start) * p, minDiscardWidth);
        v.trackHeight = h;
        v.isSelected = selectedRanges.contains(CrewTalkRangeKey {range.start, range.end});
        const double x = range.start * p;
        if (x > exposed.right() || x + std::max(v.baseWidth, minFrameWidth) < exposed.left())
            continue;
        v.paint(painter, x);
    }
    // Keywords paint after the Discard ranges, so they cover any range they overlap.
    for (const EditorKeyword& block : keywords) {
        if (!TimelineGeometry::isInCullingWindow(block.startSeconds, block.endSeconds, s, w, p))
            continue;
        const MainTrackKeywordBlockVisual v = keywordVisual(block);
        const double x = block.startSeconds * p;
        if (x > exposed.right() || x + std::max(v.baseWidth, minFrameWidth) < exposed.left())
            continue;
        v.paint(painter, x);
    }

    // Roll markers, the snap line and the marquee.
    for (double x : rollMarkerPositions(keywords, crewTalk, p))
        painter.fillRect(QRectF(x - 1, 4, 2, h - 8), white(0.25));
    // The snap line is 1 point wide and centred on the snap time.
    if (m_preview && m_preview->snapLineSeconds())
        painter.fillRect(QRectF(*m_preview->snapLineSeconds() * p - 0.5, 0, 1, h), cyan(0.8));
    if (m_preview && m_preview->marqueeStartPx() && m_preview->marqueeEndPx()) {
        const double a = *m_preview->marqueeStartPx(), b = *m_preview->marqueeEndPx();
        const QRectF band(std::min(a, b), 0, std::fabs(b - a), h);
        painter.fillRect(band, accent(0.12));
        painter.setPen(QPen(accent(0.6), 1));
        // With no brush, drawRect only outlines the band over its tinted fill.
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(band);
    }
}

void MiniTimelineMainTrack::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // The event's rectangle becomes the exposed area that paintLane culls blocks against.
    paintLane(painter, QRectF(event->rect()));
}

QList<TimelineLane::AccessibleItem> MiniTimelineMainTrack::accessibleItems() const
{
    QList<AccessibleItem> items;
    const double p = pps();
    const double h = laneHeight();
    const QList<TimeRange> crewTalk = renderCrewTalk();
    for (const TimeRange& range : crewTalk) {
        // This uses the same width rules as painting, so the reported rectangle matches the drawn
        // one.
        const double width = std::max(std::max((range.end - range.start) * p, minDiscardWidth), minFrameWidth);
        items.append({QStringLiteral("DISCARD"), QRectF(range.start * p, 2, width, h - 4), QAccessible::StaticText,
                      editor().selectedCrewTalkRanges().contains(CrewTalkRangeKey {range.start, range.end})});
    }
    for (const EditorKeyword& block : renderKeywords()) {
        const auto [x, width] = TimelineGeometry::blockSpan(block.startSeconds, block.endSeconds, p,
                                                            TimelineDragEngine::minKeywordVisualWidth);
        const std::optional<DialogueKeyword> line = block.keyword(editor().appState());
        // The accessible name is the display number and the upper-case character, or "? ?" without
        // a line.
        const QString name = line ? line->displayNumber() + QLatin1Char(' ') + line->character.toUpper()
                                  : QStringLiteral("? ?");
        items.append({name, QRectF(x, 2, std::max(width, minFrameWidth), h - 4), QAccessible::StaticText,
                      editor().selectedKeywordIds().contains(block.id)});
    }
    return items;
}
