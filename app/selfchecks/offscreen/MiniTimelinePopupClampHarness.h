#pragma once
// "--run-popup-clamp-test": the popups of the timeline editor stay inside the window. First the
// pure placement function on fixed numbers, then each popup (title label picker, title
// quick-add, keyword popup, keyword change overlay, keyword replace picker) rendered in an
// offscreen window at a wanted point that would cut it off, measuring where it really lands;
// last the label picker over, and inside, a zoomed timeline scrolled sideways. Writes no file.
#include <QRectF>
#include <QString>
#include <optional>

class QWidget;

namespace MiniTimelinePopupClampHarness {

// Runs every scenario; true when all passed.
bool run();

// The rendered popup under a view: the first widget below it, depth first in pre-order, whose
// width lies within the tolerance of the popup's fixed width and whose height exceeds 40
// points; its frame in the window's coordinates. None when no widget matches.
std::optional<QRectF> findContentFrame(QWidget* view, double expectedWidth, double tolerance);

// "(x, y, width, height)" with each number in its shortest round-trip form ("(250.0, 8.0, …)").
QString describe(const QRectF& rect);

}
