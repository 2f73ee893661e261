// The popup clamp harness's own parts: how it finds a rendered popup in a widget tree, and the
// strip host that keeps a popup inside the window from wherever the strip sits, also when a
// scroll moves the strip.
#include "selfchecks/offscreen/MiniTimelinePopupClampHarness.h"
#include "selfchecks/offscreen/PopupStripHost.h"
#include "views/palette/MiniTimelinePopupPositioning.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QWidget* child(QWidget* parent, const QRect& geometry)
{
    auto* w = new QWidget(parent);
    w->setGeometry(geometry);
    return w;
}

}

TEST(PopupClampHarnessTest, FindsTheFirstWidgetOfThePopupWidthInPreOrderInWindowCoordinates)
{
    QWidget window;
    window.resize(800, 500);
    QWidget* view = child(&window, QRect(0, 0, 800, 500));
    // Too low to be a popup, though of its width.
    child(view, QRect(5, 5, 300, 40));
    QWidget* branch = child(view, QRect(50, 60, 400, 300));
    QWidget* nested = child(branch, QRect(10, 20, 300, 100));
    // A later sibling of the branch with the width: pre-order reaches the nested one first.
    child(view, QRect(0, 400, 300, 90));
    // Its own child of the same width is not looked at once the parent matched.
    child(nested, QRect(0, 0, 300, 50));
    window.show();

    const std::optional<QRectF> found = MiniTimelinePopupClampHarness::findContentFrame(view, 300.5, 1);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, QRectF(60, 80, 300, 100));
    // Width outside the tolerance, and the view itself is never a candidate.
    EXPECT_FALSE(MiniTimelinePopupClampHarness::findContentFrame(view, 302, 1).has_value());
    EXPECT_FALSE(MiniTimelinePopupClampHarness::findContentFrame(branch->parentWidget(), 800, 1).has_value());
    nested->hide();
    EXPECT_EQ(MiniTimelinePopupClampHarness::findContentFrame(view, 300, 1), QRectF(0, 400, 300, 90));
    EXPECT_EQ(MiniTimelinePopupClampHarness::describe(QRectF(250, -101, 300, 300)), "(250.0, -101.0, 300.0, 300.0)");
}

TEST(PopupClampHarnessTest, StripHostClampsInWindowBoundsThatFollowTheScroll)
{
    // The zoomed timeline: a 5000-point strip in a scroll view at (200, 524) of a 1210 × 800
    // window, a 300 × 200 popup wanted at x 4900 of the strip.
    int placements = 0;
    QWidget window;
    window.setFixedSize(1210, 800);
    auto* scroll = new QScrollArea(&window);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setGeometry(200, 524, 1010, 236);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* strip = new PopupStripHost(236);
    strip->setFixedSize(5000, 236);
    scroll->setWidget(strip);
    auto* popup = new QWidget(strip->strip());
    popup->resize(300, 200);
    strip->setPopup(QPointF(4900, 49), [&](const QPointF& center, const QRectF& bounds) {
        ++placements;
        const QRectF frame = MiniTimelinePopupPositioning::clampedFrame(center, QSizeF(popup->size()), bounds, 8);
        popup->move(frame.topLeft().toPoint());
    });
    window.show();
    // The window's bounds arrive a turn after the host is shown.
    QTRY_COMPARE(strip->windowBounds(), QRect(0, 0, 1210, 800));

    scroll->horizontalScrollBar()->setValue(2000);
    EXPECT_EQ(strip->boundsInStrip(), QRectF(1800, -524, 1210, 800));
    // Placed again by the scroll: x limited to 1808 … 2702, so 902 … 1202 in the window.
    EXPECT_EQ(popup->mapTo(&window, QPoint(0, 0)), QPoint(902, 473));
    EXPECT_GE(placements, 2);

    scroll->horizontalScrollBar()->setValue(4000);
    EXPECT_EQ(popup->mapTo(&window, QPoint(0, 0)).x(), 902);
}
