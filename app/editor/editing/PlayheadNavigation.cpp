/*
 * Moves the playhead forward or back to the nearest point of interest. Each jump builds a fresh
 * list of times: snap targets plus title edges, keyword block edges, or keyword and title edges
 * together. It sorts that list and scans it from the playhead in the chosen direction, passing
 * over points within pointTolerance so a jump does not land where the playhead already sits.
 * Caption stepping scans the editor's captions in list order instead, and also selects the caption
 * it reaches. Every move goes through seek, which hands the time to the editor.
 */
#include "editor/editing/PlayheadNavigation.h"

#include "editor/editing/LaneLookup.h"

#include <algorithm>

namespace PlayheadNavigation {

namespace {

// Takes the list by value, so the caller's list is untouched; duplicate times are kept.
QList<double> sorted(QList<double> points)
{
    std::sort(points.begin(), points.end());
    return points;
}

// Appends the start and end of every title unsorted; each caller sorts afterwards.
void appendTitleEdges(const EditorState& editor, QList<double>& points)
{
    for (const EditorState::ZusatztitelBlock& title : editor.zusatztitel())
        points << title.startSeconds << title.endSeconds;
}

// Points must be ascending. Forward takes the first point more than pointTolerance after the
// playhead; backward walks from the end for the last point more than pointTolerance before it.
// E.g. playhead 5.005 with points 5.0, 5.01, 6.0: forward passes 5.01 (5.015 is not below it) and
// seeks 6.0; backward finds nothing, since 5.0 is not below 4.995, so the playhead stays put.
void jump(EditorState& editor, const QList<double>& points, bool forward)
{
    const double p = editor.playheadSeconds();
    if (forward) {
        for (double point : points) {
            if (p + pointTolerance < point) {
                seek(editor, point);
                return;
            }
        }
        return;
    }
    for (qsizetype i = points.size() - 1; i >= 0; --i) {
        if (points[i] < p - pointTolerance) {
            seek(editor, points[i]);
            return;
        }
    }
}

} // namespace

// The one route by which jumps and caption steps move the playhead and player.
void seek(EditorState& editor, double seconds)
{
    editor.seek(seconds);
}

QList<double> sortedEditPoints(const EditorState& editor)
{
    QList<double> points = LaneLookup::snapTargets(editor);
    appendTitleEdges(editor, points);
    return sorted(points);
}

QList<double> sortedKeywordEdgePoints(const EditorState& editor)
{
    QList<double> points;
    for (const EditorKeyword& block : editor.keywords())
        points << block.startSeconds << block.endSeconds;
    return sorted(points);
}

// Starts from the already sorted keyword edges, but the appended title edges need a second sort.
QList<double> sortedTitleEdgePoints(const EditorState& editor)
{
    QList<double> points = sortedKeywordEdgePoints(editor);
    appendTitleEdges(editor, points);
    return sorted(points);
}

void jumpToNextEditPoint(EditorState& editor) { jump(editor, sortedEditPoints(editor), true); }
void jumpToPrevEditPoint(EditorState& editor) { jump(editor, sortedEditPoints(editor), false); }
void jumpToNextKeywordEdge(EditorState& editor) { jump(editor, sortedKeywordEdgePoints(editor), true); }
void jumpToPrevKeywordEdge(EditorState& editor) { jump(editor, sortedKeywordEdgePoints(editor), false); }
void jumpToNextTitleEdge(EditorState& editor) { jump(editor, sortedTitleEdgePoints(editor), true); }
void jumpToPrevTitleEdge(EditorState& editor) { jump(editor, sortedTitleEdgePoints(editor), false); }

// Takes the first caption in list order whose start lies more than captionTolerance (0.1 s) after
// the playhead, seeks to it and selects it; captions starting within 0.1 s after the playhead are
// passed over, so a press from a caption's start moves on.
void nextCaption(EditorState& editor)
{
    const double p = editor.playheadSeconds();
    for (const EditorCaption& caption : editor.captions()) {
        if (p + captionTolerance < caption.startSeconds) {
            seek(editor, caption.startSeconds);
            editor.setSelectedCaptionId(caption.id);
            return;
        }
    }
}

// Backward counterpart: walks the captions from the end for the first one starting more than 0.1 s
// before the playhead, then seeks to it and selects it.
void prevCaption(EditorState& editor)
{
    const double p = editor.playheadSeconds();
    const QList<EditorCaption>& captions = editor.captions();
    for (qsizetype i = captions.size() - 1; i >= 0; --i) {
        if (captions[i].startSeconds < p - captionTolerance) {
            seek(editor, captions[i].startSeconds);
            editor.setSelectedCaptionId(captions[i].id);
            return;
        }
    }
}

}
