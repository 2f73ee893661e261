#pragma once
// The one geometry of the timeline editor's lanes: their heights and order, the scale in points
// per second, the content size, and the small rectangles the lanes and markers draw. Pure
// functions, shared by the lanes, the pane and the tests.
#include <QList>
#include <QRectF>
#include <optional>
#include <utility>

namespace TimelineGeometry {

// Lane heights, indexed by lane (not in screen order): ruler, main lane, caption lane, title lane.
inline constexpr double trackHeights[4] = {28, 130, 36, 36};
inline constexpr double rulerHeight = trackHeights[0];
inline constexpr double mainTrackHeight = trackHeights[1];
inline constexpr double captionTrackHeight = trackHeights[2];
inline constexpr double zusatztitelHeight = trackHeights[3];
inline constexpr double laneGap = 3;
inline constexpr double transportHeight = 36;
// Content height: 236 points.
inline constexpr double contentHeight =
    trackHeights[0] + trackHeights[1] + trackHeights[2] + trackHeights[3] + 2 * laneGap;
// The timeline area: the content plus 2 points above and below.
inline constexpr double timelineAreaHeight = contentHeight + 4;
// Left and right padding of the scroll view inside the timeline area.
inline constexpr double timelineSidePadding = 4;

// Top edges of the lanes in the content, from the top.
inline constexpr double rulerY = 0;
inline constexpr double zusatztitelY = rulerHeight + laneGap;                  // 31
inline constexpr double mainTrackY = zusatztitelY + zusatztitelHeight + laneGap; // 70
inline constexpr double captionTrackY = mainTrackY + mainTrackHeight;          // 200
// The interaction layer over the title lane, the gap and the main lane.
inline constexpr double interactionY = zusatztitelY;
inline constexpr double interactionHeight = zusatztitelHeight + laneGap + mainTrackHeight; // 169

// Points per second: the fit scale times the zoom.
inline double pixelsPerSecond(double fitPixelsPerSecond, double zoomScale) { return fitPixelsPerSecond * zoomScale; }
// Content width: the clip at that scale, never narrower than the viewport.
double contentWidth(double clipDuration, double pps, double viewportWidth);
// The clip time of a content x, clamped to the clip.
double secondsAt(double contentX, double pps, double clipDuration);

// A block drawn at least minWidth points wide from its start: (x, width).
std::pair<double, double> blockSpan(double start, double end, double pps, double minWidth);

// Where the label of a block that starts left of the visible area is shifted to: with the scroll
// offset s, min(max(width - 50, 0), s - x), never below 0.
double stickyOffset(double scrollOffset, double blockX, double blockWidth);

// A block or range lies in the visible window widened by 200 points on each side.
bool isInCullingWindow(double start, double end, double scrollOffset, double viewportWidth, double pps);

// The centre the title label picker asks for, in timeline-area coordinates: the middle of the
// drawn span in viewport x, and the middle of the title lane.
QPointF labelPickerCenter(double pendingStart, double pendingEnd, double pps, double scrollOffset);

// The three marker lines over the content, each a filled rectangle centred on its time.
QRectF playheadLineRect(double seconds, double pps, double height);
QRectF skimLineRect(double seconds, double pps, double height);
QRectF armedEdgeLineRect(double seconds, double pps, double height);

// The x positions of the diagonal Done stripes on a canvas: from -h up to w + h, 8 apart.
QList<double> doneStripeStarts(double width, double height);

}
