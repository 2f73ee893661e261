/*
 * Pure conversions between clip seconds and content points at a points-per-second scale, and the
 * small rectangles and stripe positions the lanes draw; nothing here keeps state.
 */
#include "views/timeline/TimelineGeometry.h"

#include <algorithm>

namespace TimelineGeometry {

double contentWidth(double clipDuration, double pps, double viewportWidth)
{
    return std::max(clipDuration * pps, viewportWidth);
}

double secondsAt(double contentX, double pps, double clipDuration)
{
    // A zero, negative or NaN scale gives 0; the negated test also catches NaN.
    if (!(pps > 0))
        return 0;
    return std::clamp(contentX / pps, 0.0, std::max(clipDuration, 0.0));
}

std::pair<double, double> blockSpan(double start, double end, double pps, double minWidth)
{
    return {start * pps, std::max((end - start) * pps, minWidth)};
}

double stickyOffset(double scrollOffset, double blockX, double blockWidth)
{
    // Example: scroll 300, block at 100, width 400: s - x is 200, under the cap of 350, so the
    // label shifts 200.
    return std::max(std::min(scrollOffset - blockX, std::max(blockWidth - 50.0, 0.0)), 0.0);
}

bool isInCullingWindow(double start, double end, double scrollOffset, double viewportWidth, double pps)
{
    if (!(pps > 0))
        return false;
    // Example: scroll 0, viewport 800, pps 10 gives a window from -20 to 100 s, so a block from 95
    // to 120 s is inside.
    return (scrollOffset - 200) / pps < end && (scrollOffset + viewportWidth + 200) / pps > start;
}

QPointF labelPickerCenter(double pendingStart, double pendingEnd, double pps, double scrollOffset)
{
    return {(pendingStart + pendingEnd) / 2 * pps - scrollOffset, rulerHeight + laneGap + zusatztitelHeight / 2};
}

QRectF playheadLineRect(double seconds, double pps, double height)
{
    return {seconds * pps - 0.75, 0, 1.5, height};
}

QRectF skimLineRect(double seconds, double pps, double height)
{
    return {seconds * pps - 0.75, 0, 1.5, height};
}

QRectF armedEdgeLineRect(double seconds, double pps, double height)
{
    return {seconds * pps - 1, 0, 2, height};
}

QList<double> doneStripeStarts(double width, double height)
{
    QList<double> starts;
    for (double x = -height; x <= width + height; x += 8)
        starts.append(x);
    return starts;
}

}
