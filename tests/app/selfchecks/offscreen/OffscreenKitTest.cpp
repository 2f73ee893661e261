/*
 * Tests the offscreen toolkit used by the visual harnesses. It covers how Bitmap maps view points
 * to pixel rows and columns, its colour reads and deviation measure, and OffscreenKit's snapshot,
 * write, orientation probe, check lines and event-loop settling. Pure Bitmap cases run on small
 * hand-built images. The other cases render real widgets in an OffscreenWindow and call settle so
 * the event loop lays out and paints them before the pixels are read back. OffscreenKit is built
 * from a set of tags plus optional wording and loudness options, which decide the printed prefixes
 * and whether anything is printed.
 */
#include "selfchecks/offscreen/OffscreenKit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
// A 4 × 3 picture: row 0 red, row 1 green, row 2 blue; the last column of row 0 white.
QImage rowsImage()
{
    // A new QImage's contents are undefined, so the loop writes every one of the 12 pixels.
    QImage image(4, 3, QImage::Format_ARGB32);
    for (int x = 0; x < 4; ++x) {
        image.setPixel(x, 0, qRgb(255, 0, 0));
        image.setPixel(x, 1, qRgb(0, 255, 0));
        image.setPixel(x, 2, qRgb(0, 0, 255));
    }
    image.setPixel(3, 0, qRgb(255, 255, 255));
    return image;
}

// Auto-fill makes the widget paint its Window palette colour, so a snapshot shows a solid colour.
// The returned widget has no parent; a window or parent has to take it.
QWidget* filled(const QColor& colour)
{
    auto* widget = new QWidget;
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    return widget;
}

// Returns exactly what the work printed to stdout, newlines included.
std::string captured(const std::function<void()>& work)
{
    testing::internal::CaptureStdout();
    work();
    return testing::internal::GetCapturedStdout();
}
}

TEST(OffscreenKitBitmapTest, RowsAndColumnsClampToTheEdgesWhicheverWayTheRowsRun)
{
    // Scale 2: a 10 × 6 representation of a 5 × 3 point view.
    const QImage rep(10, 6, QImage::Format_ARGB32);
    // The row is floor(y × scale), clamped to 0..5, and bottom-up rows count from the last one.
    // For example, y 1.4 gives 2.8, which is row 2 top-down and 5 - 2 = 3 bottom-up.
    struct Case { bool topDown; double y; int row; };
    const Case cases[] = {
        {true, -5.0, 0}, {true, 0.0, 0}, {true, 1.4, 2}, {true, 2.9, 5}, {true, 3.0 + 10.0, 5},
        {false, -5.0, 5}, {false, 0.0, 5}, {false, 1.4, 3}, {false, 3.0 + 10.0, 0},
    };
    for (const Case& c : cases) {
        const Bitmap bitmap(rep, 2.0, c.topDown);
        EXPECT_EQ(bitmap.pixelRow(c.y), c.row) << "topDown " << c.topDown << " y " << c.y;
    }
    const Bitmap bitmap(rep, 2.0, true);
    // Columns clamp the same way: 4.9 × 2 = 9.8 gives 9, the last column.
    EXPECT_EQ(bitmap.pixelColumn(-1.0), 0);
    EXPECT_EQ(bitmap.pixelColumn(4.9), 9);
    EXPECT_EQ(bitmap.pixelColumn(400.0), 9);
    // Height in points is pixel rows over scale: 6 / 2 = 3.
    EXPECT_DOUBLE_EQ(bitmap.heightPt(), 3.0);
}

TEST(OffscreenKitBitmapTest, ColourReadsFollowTheOrientationAndClampOutsideThePicture)
{
    const Bitmap topDown(rowsImage(), 1.0, true);
    EXPECT_EQ(topDown.rgb(0, 0), (ColorSample{255, 0, 0}));
    // Out-of-range points clamp to the nearest pixel, so (99, -1) reads the white top-right
    // corner.
    EXPECT_EQ(topDown.rgb(-7, -7), (ColorSample{255, 0, 0}));
    EXPECT_EQ(topDown.rgb(99, -1), (ColorSample{255, 255, 255}));
    EXPECT_EQ(topDown.rgb(1, 99), (ColorSample{0, 0, 255}));

    // Bottom-up: y = 0 is the representation's last row.
    const Bitmap bottomUp(rowsImage(), 1.0, false);
    EXPECT_EQ(bottomUp.rgb(0, 0), (ColorSample{0, 0, 255}));
    // y 2.5 maps to logical row 2 counted from the bottom, which is the representation's row 0, so
    // column 3 is white.
    EXPECT_EQ(bottomUp.rgb(99, 2.5), (ColorSample{255, 255, 255}));
    EXPECT_EQ(bottomUp.logicalRow(0), 2);

    const Bitmap empty;
    // A default Bitmap has no pixels: colour reads return the unreadable sample and the deviation
    // is 0.
    EXPECT_EQ(empty.rgb(1, 1), ColorSample::unreadable());
    EXPECT_EQ(empty.maxDeviation(0, {0, 0, 0}), 0);
    EXPECT_EQ(topDown.rgb(0, 0).tripleText(), QStringLiteral("(255, 0, 0)"));
}

// Only pixels with alpha of at least one half count, so a fully transparent row gives 0 against
// any reference.
TEST(OffscreenKitBitmapTest, MaxDeviationCountsOnlyOpaquePixels)
{
    QImage image(5, 3, QImage::Format_ARGB32);
    image.fill(Qt::transparent);  // row 0 stays clear
    for (int x = 0; x < 5; ++x)
        image.setPixel(x, 1, qRgb(40, 40, 40));
    image.setPixel(2, 1, qRgb(40, 100, 30));  // one pixel off by 60 in green
    image.setPixel(0, 2, qRgba(255, 255, 255, 127));  // alpha 0.498: skipped
    image.setPixel(1, 2, qRgba(200, 40, 40, 128));    // alpha 0.502: counts
    const Bitmap bitmap(image, 1.0, true);

    EXPECT_EQ(bitmap.maxDeviation(0, {0, 0, 0}), 0);
    EXPECT_EQ(bitmap.maxDeviation(0, {255, 255, 255}), 0);
    // Row 1 differs only at x = 2, by 100 - 40 = 60 in green.
    EXPECT_EQ(bitmap.maxDeviation(1, {40, 40, 40}), 60);
    // In row 2 only the alpha-128 pixel counts, giving 200 - 0 = 200 in red. The transparent rest
    // and the alpha-127 pixel are skipped.
    EXPECT_EQ(bitmap.maxDeviation(2, {0, 40, 40}), 200);
    // pixel() gives no value for a skipped pixel or for a column outside the image.
    EXPECT_FALSE(bitmap.pixel(0, 2).has_value());
    EXPECT_FALSE(bitmap.pixel(5, 0).has_value());
    // Above and below the picture clamp to its edge rows.
    EXPECT_EQ(bitmap.maxDeviation(-3, {40, 40, 40}), 0);
    EXPECT_EQ(bitmap.maxDeviation(50, {0, 40, 40}), 200);
}

TEST(OffscreenKitBitmapTest, ScaleIsPixelsPerPointOfTheView)
{
    const QImage retina(80, 80, QImage::Format_ARGB32);
    // Scale is the pixel width over the given point width, 80 / 40 = 2. A point width of 0 falls
    // back to scale 1.
    const Bitmap bitmap = Bitmap::captured(retina, 40.0, true);
    EXPECT_DOUBLE_EQ(bitmap.scale(), 2.0);
    EXPECT_DOUBLE_EQ(bitmap.widthPt(), 40.0);
    EXPECT_DOUBLE_EQ(Bitmap::captured(retina, 0.0, true).scale(), 1.0);
}

TEST(OffscreenKitTest, SnapshotWritesAPictureOrSaysWhyNot)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The three tags are the snapshot prefix, the check-line prefix and the probe prefix.
    OffscreenKit kit({QStringLiteral("[Harness]"), QStringLiteral("[Toggle] "), QStringLiteral("[Panel]")});
    OffscreenWindow window(filled(QColor(10, 200, 30)), QSize(60, 30));
    // Lets the window lay out and paint before it is captured.
    OffscreenKit::settle(0.05);

    const QString good = dir.path() + QStringLiteral("/nested/a.png");
    // Makes the nested folder so the snapshot can write into it.
    OffscreenKit::prepareOutputFolder(dir.path() + QStringLiteral("/nested"));
    bool wrote = false;
    EXPECT_EQ(captured([&] { wrote = kit.snapshot(window.hostingView(), good); }),
              ("[Harness] wrote " + good + "\n").toStdString());
    EXPECT_TRUE(wrote);
    const QImage read(good);
    ASSERT_EQ(read.size(), QSize(60, 30));
    EXPECT_EQ(QColor(read.pixel(30, 15)), QColor(10, 200, 30));

    // A folder that cannot be made: a file stands in its place.
    QFile blocker(dir.path() + QStringLiteral("/blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    OffscreenKit::prepareOutputFolder(blocker.fileName());
    const QString bad = blocker.fileName() + QStringLiteral("/b.png");
    const std::string out = captured([&] { wrote = kit.snapshot(window.hostingView(), bad); });
    EXPECT_FALSE(wrote);
    // Only the start of the message is fixed; the reason after the colon comes from the failed
    // write.
    EXPECT_EQ(out.rfind(("[Harness] write failed " + bad + ": ").toStdString(), 0), 0u) << out;

    // The switch harness's wording, and a silent one.
    OffscreenKit quiet({QStringLiteral("[X]"), QString(), QString(), OffscreenKit::SnapshotWording::silent});
    EXPECT_EQ(captured([&] { wrote = quiet.snapshot(window.hostingView(), bad); }), "");
    EXPECT_FALSE(wrote);
    // A null view has nothing to capture, and the message wording depends on SnapshotWording.
    EXPECT_EQ(captured([&] { wrote = kit.snapshot(nullptr, good); }), ("[Harness] no bitmap rep for " + good + "\n").toStdString());
    OffscreenKit switching({QStringLiteral("[SwitchHarness]"), QString(), QString(), OffscreenKit::SnapshotWording::combined});
    EXPECT_EQ(captured([&] { switching.snapshot(nullptr, good); }), ("[SwitchHarness] snapshot failed for " + good + "\n").toStdString());
}

TEST(OffscreenKitTest, BitmapOfARenderedViewReadsItsColoursAndWritesQuietly)
{
    auto* stack = new QWidget;
    // Two stacked bands, red in the top 20 points and blue in the bottom 20, so reads at y 5 and y
    // 35 fall clearly inside each.
    auto* top = filled(QColor(200, 0, 0));
    auto* bottom = filled(QColor(0, 0, 200));
    top->setParent(stack);
    bottom->setParent(stack);
    top->setGeometry(0, 0, 80, 20);
    bottom->setGeometry(0, 20, 80, 20);
    OffscreenWindow window(stack, QSize(80, 40));
    OffscreenKit kit({QStringLiteral("[RowVisual]"), QString(), QStringLiteral("[RowVisual]")});
    OffscreenKit::settle(0.05);

    const std::optional<Bitmap> bitmap = kit.bitmap(window.hostingView());
    ASSERT_TRUE(bitmap.has_value());
    EXPECT_DOUBLE_EQ(bitmap->widthPt(), 80.0);
    EXPECT_EQ(bitmap->rgb(40, 5), (ColorSample{200, 0, 0}));
    EXPECT_EQ(bitmap->rgb(40, 35), (ColorSample{0, 0, 200}));
    // Row 10 lies in the red band, so no pixel deviates.
    EXPECT_EQ(bitmap->maxDeviation(10, {200, 0, 0}), 0);

    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/c.png");
    // write prints nothing by default.
    EXPECT_EQ(captured([&] { EXPECT_TRUE(kit.write(*bitmap, path)); }), "");
    EXPECT_TRUE(QFile::exists(path));
    // The last option turns on the wrote line for write.
    OffscreenKit loud({QStringLiteral("[RowVisual]"), QString(), QString(), OffscreenKit::SnapshotWording::detailed, true});
    EXPECT_EQ(captured([&] { loud.write(*bitmap, path); }), ("[RowVisual] wrote " + path + "\n").toStdString());
    // write does not create a missing folder, so it returns false, still silently.
    EXPECT_EQ(captured([&] { EXPECT_FALSE(kit.write(*bitmap, dir.path() + "/missing/d.png")); }), "");

    window.close();
    EXPECT_FALSE(window.isOpen());
}

TEST(OffscreenKitTest, ProbeFindsTopDownRowsAndChecksPrintTaggedLines)
{
    OffscreenKit kit({QStringLiteral("[Harness]"), QStringLiteral("[Toggle] "), QStringLiteral("[Panel]")});
    // The probe overrides the wrong preset: it renders a red band at the top and reads which
    // bitmap row holds it.
    kit.setBitmapRowsAreTopDown(false);
    EXPECT_EQ(captured([&] { kit.probeBitmapOrientation(); }),
              "[Panel] bitmap rows are TOP-DOWN (row 2 = rgb(255,0,0), red band is at the view's top)\n");
    EXPECT_TRUE(kit.bitmapRowsAreTopDown());

    // Check lines use the second tag as their prefix, and only failing checks enter failures().
    EXPECT_EQ(captured([&] { EXPECT_TRUE(kit.check(QStringLiteral("holds"), true)); }), "[Toggle] PASS — holds\n");
    EXPECT_EQ(captured([&] { EXPECT_FALSE(kit.check(QStringLiteral("broken"), false)); }), "[Toggle] FAIL — broken\n");
    EXPECT_EQ(kit.failures(), QStringList{QStringLiteral("broken")});
    EXPECT_EQ(OffscreenKit::checkLine(QStringLiteral("  "), QStringLiteral("x"), true), QStringLiteral("  PASS — x"));
}

TEST(OffscreenKitTest, SettleLetsTheEventLoopWork)
{
    bool fired = false;
    QTimer::singleShot(30, [&fired] { fired = true; });
    // Runs the event loop for about 0.2 seconds, long enough for the 30 ms timer to fire.
    OffscreenKit::settle(0.2);
    EXPECT_TRUE(fired);

    // Zero only delivers what is already posted.
    bool queued = false;
    QMetaObject::invokeMethod(qApp, [&queued] { queued = true; }, Qt::QueuedConnection);
    OffscreenKit::settle(0);
    EXPECT_TRUE(queued);
}

TEST(OffscreenKitTest, FittingWindowTakesTheContentsSizeHint)
{
    auto* content = new QWidget;
    content->setMinimumSize(33, 17);
    content->setMaximumSize(33, 17);
    // Equal minimum and maximum pin the content's size, so both the fitting window and its hosting
    // view take 33 × 17.
    const std::unique_ptr<OffscreenWindow> window = OffscreenWindow::fitting(content);
    EXPECT_EQ(window->hostingView()->size(), QSize(33, 17));
    EXPECT_EQ(window->window()->size(), QSize(33, 17));
}
