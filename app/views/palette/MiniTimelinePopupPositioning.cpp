/*
 * Computes a popup's frame: centred on the wanted point, then each axis clamped so the popup stays
 * a margin inside the bounds, or pinned to the leading margin when it cannot fit.
 */
#include "views/palette/MiniTimelinePopupPositioning.h"

#include <algorithm>
#include <cmath>

namespace MiniTimelinePopupPositioning {

namespace {
// Example: bounds 0 to 800, margin 8, length 420 give 8 to 372, so an origin of 500 becomes 372;
// when lo exceeds hi, lo is returned, since std::clamp needs lo no greater than hi.
double clamp(double origin, double length, double min, double max, double margin)
{
    const double lo = min + margin;
    const double hi = max - margin - length;
    if (lo <= hi)
        return std::clamp(origin, lo, hi);
    return lo;
}
}

QRectF clampedFrame(const QPointF& desiredCenter, const QSizeF& size, const QRectF& bounds, double margin)
{
    const QPointF origin(desiredCenter.x() - size.width() * 0.5, desiredCenter.y() - size.height() * 0.5);
    // Written as negated comparisons so NaN sizes fail the check too.
    if (!(size.width() > 0) || !(size.height() > 0) || !(bounds.width() > 0) || !(bounds.height() > 0)
        || !std::isfinite(origin.x()) || !std::isfinite(origin.y()))
        return QRectF(origin, size);
    const double x = clamp(origin.x(), size.width(), bounds.left(), bounds.right(), margin);
    const double y = clamp(origin.y(), size.height(), bounds.top(), bounds.bottom(), margin);
    return QRectF(QPointF(x, y), size);
}

QPointF clampedCenter(const QPointF& desiredCenter, const QSizeF& size, const QRectF& bounds, double margin)
{
    return clampedFrame(desiredCenter, size, bounds, margin).center();
}

}
