#pragma once
// Where a timeline popup goes: centred on the point it is opened at, then shifted per axis so it
// keeps a margin inside the window. A popup longer than the room between the margins is pinned to
// the leading (left or top) margin. Nothing moves while the popup or the window has no size, or
// the wanted origin is not finite.
#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace MiniTimelinePopupPositioning {

inline constexpr double margin = 8;

QRectF clampedFrame(const QPointF& desiredCenter, const QSizeF& size, const QRectF& bounds, double margin);
QPointF clampedCenter(const QPointF& desiredCenter, const QSizeF& size, const QRectF& bounds, double margin);

}
