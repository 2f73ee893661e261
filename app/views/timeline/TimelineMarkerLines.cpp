/*
 * Draws the playhead, skim and armed-edge lines from the editor's state at the current
 * points-per-second scale, and decides how much to repaint. A playhead step repaints only the old
 * and new strips, using the rect saved by the last paint or step. The editor's changed signal
 * repaints the whole view for a few fields, and setPps repaints on any scale change.
 */
#include "views/timeline/TimelineMarkerLines.h"

#include "editor/EditorState.h"
#include "editor/editing/KeyboardTrims.h"
#include "views/timeline/TimelineGeometry.h"

#include <QPainter>

TimelineMarkerLines::TimelineMarkerLines(EditorState& editor, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
{
    // Mouse events pass through to the lanes beneath, and without a system background only the
    // line rects are painted over them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // A playhead step repaints only the two strips the line left and entered.
    connect(editor.playhead(), &PlayheadState::secondsChanged, this, [this]() {
        const QRectF before = m_lastPlayhead;
        m_lastPlayhead = playheadLine().rect;
        // Each strip is widened by 2 pixels on both sides so pixels at the line's edges are
        // covered too.
        update(before.toAlignedRect().adjusted(-2, 0, 2, 0));
        update(m_lastPlayhead.toAlignedRect().adjusted(-2, 0, 2, 0));
    });
    connect(&editor, &EditorState::changed, this, [this](EditorState::Field field) {
        using F = EditorState::Field;
        if (field == F::skimmerSeconds || field == F::selectedEdge || field == F::keywords || field == F::zusatztitel)
            update();
    });
}

void TimelineMarkerLines::setPps(double pps)
{
    // Exact comparison: an unchanged scale skips the repaint.
    if (m_pps == pps)
        return;
    m_pps = pps;
    update();
}

TimelineMarkerLines::Line TimelineMarkerLines::playheadLine() const
{
    return {TimelineGeometry::playheadLineRect(m_editor.playheadSeconds(), m_pps, height()),
            m_editor.skimmerSeconds() ? QColor(Qt::white) : playheadColor()};
}

std::optional<TimelineMarkerLines::Line> TimelineMarkerLines::skimLine() const
{
    if (!m_editor.skimmerSeconds())
        return std::nullopt;
    return Line {TimelineGeometry::skimLineRect(*m_editor.skimmerSeconds(), m_pps, height()), playheadColor()};
}

std::optional<TimelineMarkerLines::Line> TimelineMarkerLines::armedEdgeLine() const
{
    if (!m_editor.selectedEdge())
        return std::nullopt;
    const std::optional<double> t = KeyboardTrims::edgeTime(m_editor, *m_editor.selectedEdge());
    if (!t)
        return std::nullopt;
    return Line {TimelineGeometry::armedEdgeLineRect(*t, m_pps, height()), armedEdgeColor()};
}

void TimelineMarkerLines::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Line playhead = playheadLine();
    // Saved here too, so the next playhead step clears the rect that was actually painted.
    m_lastPlayhead = playhead.rect;
    painter.fillRect(playhead.rect, playhead.color);
    if (const auto skim = skimLine())
        painter.fillRect(skim->rect, skim->color);
    if (const auto edge = armedEdgeLine())
        painter.fillRect(edge->rect, edge->color);
}
