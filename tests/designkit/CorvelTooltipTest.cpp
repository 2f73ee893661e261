#include "CorvelTooltip.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace corvel;

namespace {

void enter(QWidget* widget)
{
    QEnterEvent event(QPointF(2, 2), widget->mapTo(widget->window(), QPointF(2, 2)), widget->mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(widget, &event);
}

void leave(QWidget* widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

TEST(CorvelTooltipTest, HorizontalCorrectionKeepsThePillInside)
{
    const QRectF bounds(0, 0, 400, 300);
    struct Case {
        const char* name;
        QRectF anchor;
        double pillWidth;
        double expected;
    };
    const Case cases[] = {
        { "middle", QRectF(180, 100, 40, 20), 100, 0 },
        { "near left", QRectF(0, 100, 20, 20), 100, 48 },     // left edge lands at 8
        { "near right", QRectF(380, 100, 20, 20), 100, -48 }, // right edge lands at 392
        { "wider than bounds", QRectF(180, 100, 40, 20), 500, 8 - (200 - 250) },
        { "no pill yet", QRectF(0, 100, 20, 20), 0, 0 },
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(CorvelTooltipPositioning::horizontalCorrection(c.anchor, QSizeF(c.pillWidth, 20), bounds, 8),
                         c.expected)
            << c.name;
    EXPECT_DOUBLE_EQ(CorvelTooltipPositioning::horizontalCorrection(QRectF(0, 0, 10, 10), QSizeF(100, 20), QRectF(), 8), 0);
}

TEST(CorvelTooltipTest, VerticalCorrectionPushesWithoutFlipping)
{
    const QRectF bounds(0, 0, 400, 300);
    struct Case {
        const char* name;
        QRectF anchor;
        CorvelEdge edge;
        double expected;
    };
    const Case cases[] = {
        { "top, room above", QRectF(100, 100, 40, 20), CorvelEdge::top, 0 },
        { "top near the top", QRectF(100, 10, 40, 20), CorvelEdge::top, 8 - (10 - 8 - 30) },
        { "bottom, room below", QRectF(100, 100, 40, 20), CorvelEdge::bottom, 0 },
        { "bottom near the bottom", QRectF(100, 270, 40, 20), CorvelEdge::bottom, 292 - (290 + 8 + 30) },
        { "leading counts as bottom", QRectF(100, 270, 40, 20), CorvelEdge::leading, 292 - 328 },
        { "trailing counts as bottom", QRectF(100, 100, 40, 20), CorvelEdge::trailing, 0 },
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(CorvelTooltipPositioning::verticalCorrection(c.anchor, QSizeF(80, 30), bounds, c.edge, 8, 8),
                         c.expected)
            << c.name;
    EXPECT_DOUBLE_EQ(CorvelTooltipPositioning::verticalCorrection(QRectF(100, 280, 4, 4), QSizeF(80, 0), bounds,
                                                                  CorvelEdge::bottom, 8, 8),
                     0);
}

TEST(CorvelTooltipTest, BlankTextDecoratesNothing)
{
    QPushButton button("Go");
    EXPECT_EQ(CorvelTooltip::install(&button, "  \n "), nullptr);
    EXPECT_TRUE(button.accessibleName().isEmpty());
    EXPECT_FALSE(CorvelTooltip::rendersPill("\t"));
    EXPECT_TRUE(CorvelTooltip::rendersPill(" a "));
}

TEST(CorvelTooltipTest, HoverShowsOnlyAfterTheDelayAndClickOrLeaveHides)
{
    QWidget window;
    window.resize(400, 300);
    auto* button = new QPushButton("Save", &window);
    button->setGeometry(180, 120, 60, 24);
    window.show();
    CorvelTooltip* tip = CorvelTooltip::install(button, "Save Session", QStringLiteral("Ctrl+S"));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(button->accessibleName(), "Save Session");
    EXPECT_EQ(button->accessibleDescription(), "Shortcut Ctrl+S");

    // Before the delay: nothing, however many events run meanwhile. Timers may run late on a busy
    // machine but never early, so the pill appears no sooner than the delay after the entry (a
    // coarse timer may fire up to 5 % early).
    QElapsedTimer sinceEntry;
    sinceEntry.start();
    enter(button);
    QCoreApplication::processEvents();
    EXPECT_FALSE(tip->isShown());
    EXPECT_TRUE(tip->isHovering());
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->isShown(); }, 10000));
    EXPECT_GE(sinceEntry.elapsed(), CorvelTooltip::hoverDelayMs * 95 / 100);

    // After the delay: the pill, below the anchor, centred, 8 points away, at most 220 wide.
    ASSERT_NE(tip->pill(), nullptr);
    EXPECT_TRUE(tip->pill()->isVisible());
    const QRectF pill = tip->pillFrame();
    EXPECT_NEAR(pill.top(), 144 + 8, 1);
    EXPECT_NEAR(pill.center().x(), 210, 1);
    EXPECT_LE(pill.width(), 220);

    // Leaving hides at once; leaving within the delay never shows it.
    leave(button);
    EXPECT_FALSE(tip->isShown());
    EXPECT_FALSE(tip->pill()->isVisible());
    enter(button);
    leave(button);
    EXPECT_FALSE(QTest::qWaitFor([&] { return tip->isShown(); }, CorvelTooltip::hoverDelayMs + 150));

    // Leaving and coming back within the delay: the first entry's check finds the pointer
    // inside and shows the pill.
    enter(button);
    leave(button);
    enter(button);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tip->isShown(); }, 10000));

    // A click dismisses at once; the button's own click still runs. (Wait first for every check
    // the entries scheduled: a check that finds the pointer inside shows a dismissed pill.)
    QTest::qWait(CorvelTooltip::hoverDelayMs + 50);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(tip->isShown());
    EXPECT_EQ(clicks, 1);
    // Dismissed: only a new entry brings it back.
    EXPECT_FALSE(QTest::qWaitFor([&] { return tip->isShown(); }, CorvelTooltip::hoverDelayMs + 150));

    leave(button);
    enter(button);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tip->isShown(); }, 10000));
    leave(button);
    EXPECT_FALSE(tip->isShown());
    EXPECT_FALSE(tip->pill()->isVisible());

    // Qt's own tooltip never shows on the decorated widget.
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
    EXPECT_TRUE(QCoreApplication::sendEvent(button, &help));
}

TEST(CorvelTooltipTest, AutoHidesAfterFourSecondsAndStaysInItsContainer)
{
    QWidget window;
    window.resize(500, 400);
    auto* container = new QWidget(&window);
    container->setGeometry(100, 100, 200, 150);
    CorvelTooltip::markContainer(container);
    auto* button = new QPushButton("x", container);
    button->setGeometry(0, 120, 20, 20); // near the container's left and bottom edges
    window.show();
    CorvelTooltip* tip = CorvelTooltip::install(button, "Remove this clip from the list", std::nullopt, CorvelEdge::bottom);
    EXPECT_EQ(tip->containerBounds(), QRectF(100, 100, 200, 150));
    QElapsedTimer sinceEntry;
    sinceEntry.start();
    enter(button);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->isShown(); }, 10000));
    const QRectF pill = tip->pillFrame();
    EXPECT_NEAR(pill.left(), 108, 1);          // 8 inside the container's left edge
    EXPECT_NEAR(pill.bottom() + 1, 242, 1);    // pushed up to 8 above the container's bottom
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tip->isShown(); }, 30000));
    // Shown no sooner than the delay, hidden no sooner than four seconds after that.
    EXPECT_GE(sinceEntry.elapsed(), CorvelTooltip::hoverDelayMs + CorvelTooltip::autoHideMs * 95 / 100);
    EXPECT_TRUE(tip->isHovering());
    // Stays hidden while the pointer rests.
    EXPECT_FALSE(QTest::qWaitFor([&] { return tip->isShown(); }, CorvelTooltip::hoverDelayMs + 150));
}
