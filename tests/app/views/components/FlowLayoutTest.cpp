/*
 * Checks the flow layout two ways. FlowLayout::layout is a pure row walk: it takes child sizes, a
 * spacing and an available width and returns positions and a total size. It is driven from a table
 * of cases. A second test puts real fixed-size widgets through setGeometry and heightForWidth.
 */
#include "views/components/FlowLayout.h"

#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

TEST(FlowLayoutTest, RowWalk)
{
    struct Case {
        const char* name;
        QList<QSize> children;
        int width;
        QList<QPoint> positions;
        QSize size;
    };
    const int unlimited = std::numeric_limits<int>::max();
    // The total width includes trailing spacing. For example, in "row height is the tallest", x
    // advances 0, then 24, then 48 and wraps because 48+20 > 50. That gives a width of 48, a
    // second row at 30+4 = 34 and a height of 44.
    const Case cases[] = {
        {"three 30-wide in 70", {{30, 10}, {30, 10}, {30, 10}}, 70, {{0, 0}, {34, 0}, {0, 14}}, {68, 24}},
        {"no children", {}, 70, {}, {0, 0}},
        {"open width keeps one row", {{30, 10}, {30, 20}}, unlimited, {{0, 0}, {34, 0}}, {68, 20}},
        {"too wide stays on its empty row", {{100, 10}, {20, 5}}, 50, {{0, 0}, {0, 14}}, {104, 19}},
        {"row height is the tallest", {{20, 30}, {20, 10}, {20, 10}}, 50, {{0, 0}, {24, 0}, {0, 34}}, {48, 44}},
    };
    for (const Case& c : cases) {
        const FlowLayout::Result r = FlowLayout::layout(c.children, 4, c.width);
        EXPECT_EQ(r.positions, c.positions) << c.name;
        EXPECT_EQ(r.size, c.size) << c.name;
    }
}

TEST(FlowLayoutTest, PlacesWidgetsAtTheirIdealSize)
{
    QWidget host;
    auto* flow = new FlowLayout(4, &host);
    QList<QWidget*> chips;
    for (int i = 0; i < 3; ++i) {
        auto* chip = new QWidget;
        chip->setFixedSize(30, 10);
        flow->addWidget(chip);
        chips.append(chip);
    }
    flow->setGeometry(QRect(0, 0, 70, 100));
    EXPECT_EQ(chips[0]->geometry(), QRect(0, 0, 30, 10));
    EXPECT_EQ(chips[1]->geometry(), QRect(34, 0, 30, 10));
    EXPECT_EQ(chips[2]->geometry(), QRect(0, 14, 30, 10));
    // At width 200 all three 30-wide chips fit on one row, so the height is just the chip height
    // of 10.
    EXPECT_EQ(flow->heightForWidth(70), 24);
    EXPECT_EQ(flow->heightForWidth(200), 10);
}
