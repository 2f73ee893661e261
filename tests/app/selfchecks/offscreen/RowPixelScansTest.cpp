// The script row harness's pixel scans on small synthetic pictures: where runs and bands begin
// and end (gaps of 4 points, edges, scales), which pixel is the most colourful, and how far the
// bright or drawn pixels of a column range reach.
#include "selfchecks/offscreen/RowPixelScans.h"

#include <QPainter>
#include <gtest/gtest.h>

using RowPixelScans::Span;

namespace {

const QColor backdrop(30, 30, 30);

QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(backdrop);
    return image;
}

void fillColumns(QImage& image, int first, int last, const QColor& colour, int top = 0, int bottom = -1)
{
    QPainter painter(&image);
    painter.fillRect(QRect(QPoint(first, top), QPoint(last, bottom < 0 ? image.height() - 1 : bottom)), colour);
}

}

TEST(RowPixelScansTest, ColumnRunsCloseAfterAGapOfFourPointsAndAtTheRightEdge)
{
    struct Case {
        double scale;
        QList<std::pair<int, int>> drawn;  // pixel columns
        QList<Span> runs;                  // points
    };
    const QList<Case> cases = {
        // A 3-pixel gap joins, a 4-pixel gap separates; content reaching the edge ends there.
        {1.0, {{5, 9}, {13, 14}, {19, 25}, {37, 39}}, {{5, 14}, {19, 25}, {37, 39}}},
        // A run with fewer than four empty columns after it still ends at the last column.
        {1.0, {{2, 4}, {34, 36}}, {{2, 4}, {34, 39}}},
        // Two pixels per point: the gap is 8 pixels.
        {2.0, {{4, 9}, {16, 19}, {28, 29}}, {{2, 9.5}, {14, 14.5}}},
        // Below half a pixel per point a single empty column ends a run.
        {0.4, {{4, 5}, {7, 7}}, {{10, 12.5}, {17.5, 17.5}}},
    };
    for (const Case& c : cases) {
        QImage image = picture(40, 6);
        for (const auto& [first, last] : c.drawn)
            fillColumns(image, first, last, QColor(200, 200, 200));
        const Bitmap bitmap(image, c.scale, true);
        EXPECT_EQ(RowPixelScans::contentColumnRuns(bitmap, bitmap.rgb(0, 0)), c.runs) << "scale " << c.scale;
    }
    // Nothing drawn, and a change of 12 or less from the backdrop, is no content.
    QImage faint = picture(40, 6);
    fillColumns(faint, 10, 20, QColor(42, 42, 42));
    const Bitmap faintBitmap(faint, 1.0, true);
    EXPECT_TRUE(RowPixelScans::contentColumnRuns(faintBitmap, faintBitmap.rgb(0, 0)).isEmpty());
    EXPECT_EQ(RowPixelScans::describe({{5, 14}, {19.24, 25}}), "5.0…14.0  19.2…25.0");
}

TEST(RowPixelScansTest, ChromaticBandsCountRowsFromTheViewsTopWhicheverWayTheRowsRun)
{
    // Two coloured names in the column x 10…19 with a grey line between them, and a coloured
    // mark outside the column that must not count.
    QImage image = picture(40, 40);
    fillColumns(image, 10, 19, QColor(51, 153, 230), 3, 8);
    fillColumns(image, 10, 19, QColor(150, 150, 150), 12, 14);
    fillColumns(image, 10, 19, QColor(230, 102, 102), 20, 39);
    fillColumns(image, 30, 35, QColor(0, 255, 0), 10, 16);
    const Span column {10, 19};

    const Bitmap topDown(image, 1.0, true);
    EXPECT_EQ(RowPixelScans::chromaticRowBands(topDown, column), (QList<Span> {{3, 8}, {20, 39}}));
    EXPECT_EQ(RowPixelScans::peakChroma(topDown, column), 179);
    EXPECT_EQ(RowPixelScans::dominantChroma(topDown, column, {0, 10}), (ColorSample {51, 153, 230}));

    // The same picture stored bottom-up: row 0 of the view is the image's last row.
    const Bitmap bottomUp(image.mirrored(false, true), 1.0, false);
    EXPECT_EQ(RowPixelScans::chromaticRowBands(bottomUp, column), (QList<Span> {{3, 8}, {20, 39}}));
    EXPECT_EQ(RowPixelScans::dominantChroma(bottomUp, column, {20, 25}), (ColorSample {230, 102, 102}));
}

TEST(RowPixelScansTest, DominantChromaKeepsTheFirstOfEqualsAndSkipsTransparentPixels)
{
    QImage image = picture(10, 10);
    image.setPixelColor(6, 2, QColor(0, 100, 0));
    image.setPixelColor(2, 5, QColor(100, 0, 0));   // same chroma, later row
    image.setPixelColor(1, 2, QColor(0, 0, 255, 120));  // more colourful, but not opaque enough
    const Bitmap bitmap(image, 1.0, true);
    EXPECT_EQ(RowPixelScans::dominantChroma(bitmap, {0, 9}, {0, 9}), (ColorSample {0, 100, 0}));

    QImage clear(10, 10, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    EXPECT_EQ(RowPixelScans::dominantChroma(Bitmap(clear, 1.0, true), {0, 9}, {0, 9}), (ColorSample {0, 0, 0}));
    EXPECT_EQ(RowPixelScans::peakChroma(Bitmap(clear, 1.0, true), {0, 9}), 0);
}

TEST(RowPixelScansTest, VerticalExtentReachesTheBrightPixelsOnlyWithAMinimumLuminance)
{
    // A capsule (average 169) rows 4…19 with bright digits (average 170) rows 8…15 in it.
    QImage image = picture(30, 24);
    fillColumns(image, 5, 20, QColor(150, 169, 188), 4, 19);
    fillColumns(image, 9, 16, QColor(170, 170, 170), 8, 15);
    const Bitmap bitmap(image, 2.0, true);
    const ColorSample back = bitmap.rgb(0, 0);
    EXPECT_EQ(RowPixelScans::verticalExtent(bitmap, {0, 14}, back, std::nullopt), (Span {2, 9.5}));
    EXPECT_EQ(RowPixelScans::verticalExtent(bitmap, {0, 14}, back, 170), (Span {4, 7.5}));
    EXPECT_FALSE(RowPixelScans::verticalExtent(bitmap, {0, 14}, back, 171).has_value());
    EXPECT_FALSE(RowPixelScans::verticalExtent(bitmap, {12, 14}, back, std::nullopt).has_value());
    // Columns of a range lie inside the picture.
    EXPECT_EQ(RowPixelScans::pixelColumns(bitmap, {-3, 100}), std::make_pair(0, 29));
    EXPECT_EQ(RowPixelScans::pixelColumns(bitmap, {4, 2}), std::make_pair(8, 8));
}
