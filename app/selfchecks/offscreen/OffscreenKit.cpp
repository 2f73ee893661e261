/*
 * Implements the offscreen kit: colour samples, bitmap reading, the hidden window, the event-loop
 * settle, PNG snapshots, the orientation probe and check lines. A capture is made by laying a view
 * out, grabbing it into an image and wrapping it in a Bitmap. The Bitmap keeps an sRGB ARGB32 copy
 * and maps points to pixels by its scale, clamping at the edges. probeBitmapOrientation sets the
 * row-order flag that bitmap() passes to every later capture, so it should run before pixels are
 * read. Scenarios settle between steps so that posted layouts and paints are delivered before
 * drawing.
 */
#include "selfchecks/offscreen/OffscreenKit.h"

#include "core/Log.h"

#include <QBuffer>
#include <QColorSpace>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLayout>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>

// ---------------------------------------------------------------------------------------------
// ColorSample

QString ColorSample::tripleText() const
{
    return QStringLiteral("(%1, %2, %3)").arg(red).arg(green).arg(blue);
}

int ColorSample::deviation(const ColorSample& a, const ColorSample& b)
{
    // Example: (10, 20, 30) against (12, 25, 29) gives max(2, 5, 1) = 5.
    return std::max({std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
}

// ---------------------------------------------------------------------------------------------
// Bitmap

namespace {
// A null image stays null. An image in another colour space is converted to sRGB first, then to
// unpremultiplied ARGB32, so pixel() returns straight 0–255 components.
QImage readableCopy(const QImage& rep)
{
    if (rep.isNull())
        return {};
    QImage image = rep;
    const QColorSpace space = image.colorSpace();
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb))
        image.convertToColorSpace(QColorSpace::SRgb);
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Example with count 100: 42.9 gives 42, 99.7 gives 99 (count − 1), and −3.2 gives 0. A count of 0
// also gives 0, so callers check for an empty picture first.
int clampIndex(double value, int count)
{
    if (count <= 0)
        return 0;
    // trunc, then clamp; a NaN counts as 0.
    const double truncated = std::isnan(value) ? 0.0 : std::trunc(value);
    if (truncated <= 0.0)
        return 0;
    if (truncated >= static_cast<double>(count - 1))
        return count - 1;
    return static_cast<int>(truncated);
}

ColorSample sampleOf(QRgb rgb)
{
    return {qRed(rgb), qGreen(rgb), qBlue(rgb)};
}
}

// A scale of 0 or less falls back to 1.0, so widthPt and heightPt never divide by zero. The
// readable copy is made once, here.
Bitmap::Bitmap(QImage rep, double scale, bool rowsAreTopDown)
    : m_rep(std::move(rep))
    , m_scale(scale > 0.0 ? scale : 1.0)
    , m_rowsAreTopDown(rowsAreTopDown)
{
    m_srgb = readableCopy(m_rep);
}

Bitmap Bitmap::captured(const QImage& rep, double viewWidthPt, bool rowsAreTopDown)
{
    // Example: a 2420-pixel-wide image of a 1210-point view gives scale 2.
    const double scale = viewWidthPt > 0.0 ? rep.width() / viewWidthPt : 1.0;
    return Bitmap(rep, scale, rowsAreTopDown);
}

int Bitmap::pixelRow(double yFromTopPt) const
{
    // Clamps in top-down terms first, then flips. Example: height 80, scale 2, y 10 gives row 20,
    // or row 59 when rows run bottom-up.
    const int r = clampIndex(yFromTopPt * m_scale, pixelHeight());
    return logicalRow(r);
}

int Bitmap::pixelColumn(double xPt) const
{
    return clampIndex(xPt * m_scale, pixelWidth());
}

int Bitmap::logicalRow(int rowFromTop) const
{
    return m_rowsAreTopDown ? rowFromTop : pixelHeight() - 1 - rowFromTop;
}

ColorSample Bitmap::rgb(double xPt, double yPt) const
{
    // Unlike pixel(), this ignores alpha and reads even transparent pixels.
    if (m_srgb.isNull() || pixelWidth() <= 0 || pixelHeight() <= 0)
        return ColorSample::unreadable();
    return sampleOf(m_srgb.pixel(pixelColumn(xPt), pixelRow(yPt)));
}

std::optional<ColorSample> Bitmap::pixel(int column, int row) const
{
    if (m_srgb.isNull() || column < 0 || row < 0 || column >= pixelWidth() || row >= pixelHeight())
        return std::nullopt;
    const QRgb value = m_srgb.pixel(column, row);
    // Alpha 127 or less counts as unreadable; 128 and above count.
    if (qAlpha(value) * 2 <= 255)
        return std::nullopt;
    return sampleOf(value);
}

int Bitmap::maxDeviation(double yFromTopPt, const ColorSample& reference) const
{
    if (m_srgb.isNull() || pixelHeight() <= 0)
        return 0;
    // Only this single row is scanned. Transparent pixels are skipped, so a fully transparent row
    // also gives 0.
    const int row = pixelRow(yFromTopPt);
    int largest = 0;
    for (int column = 0; column < pixelWidth(); ++column) {
        if (const std::optional<ColorSample> sample = pixel(column, row))
            largest = std::max(largest, ColorSample::deviation(*sample, reference));
    }
    return largest;
}

// ---------------------------------------------------------------------------------------------
// OffscreenWindow

OffscreenWindow::OffscreenWindow(QWidget* content, QSize sizePt)
    : m_content(content)
{
    // Delete-on-close is off because close() deletes the window itself. The far-off position keeps
    // it away from any screen.
    m_window = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->setFixedSize(sizePt);
    m_window->move(-30000, -30000);

    // The hosting view sits at the window's origin. Its layout has no margins or spacing, so the
    // content fills it exactly.
    m_hosting = new QWidget(m_window);
    m_hosting->setObjectName(QStringLiteral("OffscreenHostingView"));
    m_hosting->setGeometry(0, 0, sizePt.width(), sizePt.height());
    auto* layout = new QVBoxLayout(m_hosting);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_content)
        layout->addWidget(m_content);

    m_window->show();
}

std::unique_ptr<OffscreenWindow> OffscreenWindow::fitting(QWidget* content)
{
    return std::make_unique<OffscreenWindow>(content, fittingSize(content));
}

// The layout is activated before the size hint is read, so the hint reflects the children. The
// result is kept within the minimum and maximum sizes, raised for height-for-width, and never
// smaller than 1×1.
QSize OffscreenWindow::fittingSize(QWidget* content)
{
    if (!content)
        return {1, 1};
    content->ensurePolished();
    if (QLayout* layout = content->layout())
        layout->activate();
    QSize size = content->sizeHint().expandedTo(content->minimumSize()).boundedTo(content->maximumSize());
    if (content->hasHeightForWidth() && size.width() > 0)
        size.setHeight(std::max(size.height(), content->heightForWidth(size.width())));
    return size.expandedTo(QSize(1, 1));
}

OffscreenWindow::~OffscreenWindow()
{
    close();
}

// Deleting the window also deletes the hosting view and the content, which the layout reparented
// into it. The nulled pointers make a second close() and the destructor do nothing.
void OffscreenWindow::close()
{
    if (!m_window)
        return;
    m_window->close();
    delete m_window;
    m_window = nullptr;
    m_hosting = nullptr;
    m_content = nullptr;
}

// ---------------------------------------------------------------------------------------------
// OffscreenKit

namespace {
// Lays the view's subtree out and lets pending updates through, as a display pass would.
void layOut(QWidget* view)
{
    view->ensurePolished();
    // Posted layout requests are sent both before and after activating the top layout, because
    // activation can post new requests for child layouts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (QLayout* layout = view->layout())
        layout->activate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

std::optional<QImage> draw(QWidget* view)
{
    if (!view)
        return std::nullopt;
    layOut(view);
    const QPixmap pixmap = view->grab();
    if (pixmap.isNull())
        return std::nullopt;
    return pixmap.toImage();
}

std::optional<QByteArray> pngData(const QImage& image)
{
    QByteArray data;
    QBuffer buffer(&data);
    // Encoding into memory first keeps an encoding failure apart from a write failure.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || data.isEmpty())
        return std::nullopt;
    return data;
}

// Writes the bytes; the platform's error text when that fails.
std::optional<QString> writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return file.errorString();
    // A short write counts as a failure as well.
    if (file.write(data) != data.size())
        return file.errorString();
    file.close();
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    return std::nullopt;
}

// A band of one colour.
QWidget* colourFill(const QColor& colour, QWidget* parent)
{
    auto* fill = new QWidget(parent);
    fill->setAutoFillBackground(true);
    QPalette palette = fill->palette();
    palette.setColor(QPalette::Window, colour);
    fill->setPalette(palette);
    return fill;
}
}

OffscreenKit::OffscreenKit(Voice voice)
    : m_voice(std::move(voice))
{
}

void OffscreenKit::say(const QString& text) const
{
    printStdout(text);
}

void OffscreenKit::prepareOutputFolder(const QString& folder)
{
    QDir().mkpath(folder);
}

void OffscreenKit::settle(double seconds)
{
    if (seconds > 0.0) {
        // Example: 0.05 seconds gives a 50 ms deadline, run as about three turns of at most 20 ms.
        // In each turn, a nested event loop runs until a single-shot timer quits it, so timers and
        // posted events are handled in the meantime.
        const QDeadlineTimer deadline(static_cast<qint64>(std::ceil(seconds * 1000.0)));
        while (!deadline.hasExpired()) {
            // One turn of the loop, at most 20 ms long.
            QEventLoop loop;
            QTimer::singleShot(std::clamp<qint64>(deadline.remainingTime(), 0, 20), &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
    // Pending events are flushed even when no time was asked for.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool OffscreenKit::snapshot(QWidget* view, const QString& path) const
{
    const std::optional<QImage> image = draw(view);
    const bool speaks = m_voice.snapshotWording != SnapshotWording::silent;
    const bool combined = m_voice.snapshotWording == SnapshotWording::combined;
    if (!image) {
        if (speaks)
            say(m_voice.tag + (combined ? QStringLiteral(" snapshot failed for ") : QStringLiteral(" no bitmap rep for ")) + path);
        return false;
    }
    const std::optional<QByteArray> data = pngData(*image);
    if (!data) {
        if (speaks)
            say(m_voice.tag + (combined ? QStringLiteral(" snapshot failed for ") : QStringLiteral(" PNG encoding failed for ")) + path);
        return false;
    }
    // A returned text means the write failed.
    if (const std::optional<QString> error = writeFile(path, *data)) {
        if (speaks)
            say(m_voice.tag + QStringLiteral(" write failed ") + path + QStringLiteral(": ") + *error);
        return false;
    }
    if (speaks)
        say(m_voice.tag + QStringLiteral(" wrote ") + path);
    return true;
}

std::optional<Bitmap> OffscreenKit::bitmap(QWidget* view) const
{
    const std::optional<QImage> image = draw(view);
    if (!image)
        return std::nullopt;
    return Bitmap::captured(*image, view->width(), m_rowsAreTopDown);
}

bool OffscreenKit::write(const Bitmap& bitmap, const QString& path) const
{
    const std::optional<QByteArray> data = pngData(bitmap.rep());
    // Any error text returned by writeFile means failure, which is never printed whatever the
    // voice says.
    if (!data || writeFile(path, *data))
        return false;
    if (m_voice.announceBitmapWrites)
        say(m_voice.tag + QStringLiteral(" wrote ") + path);
    return true;
}

void OffscreenKit::probeBitmapOrientation()
{
    // A 40×40 stack made of two 20-point bands, red above blue. When rows run top-down, row 2 of
    // the middle column lies in the red band.
    auto* stack = new QWidget;
    auto* layout = new QVBoxLayout(stack);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(colourFill(QColor(255, 0, 0), stack));
    layout->addWidget(colourFill(QColor(0, 0, 255), stack));
    stack->setFixedSize(40, 40);

    OffscreenWindow window(stack, QSize(40, 40));
    settle(0.3);
    const std::optional<QImage> image = draw(window.hostingView());
    if (!image || image->isNull() || image->height() <= 2)
        return;
    const Bitmap picture = Bitmap::captured(*image, window.hostingView()->width(), true);
    const std::optional<ColorSample> sample = picture.pixel(picture.pixelWidth() / 2, 2);
    if (!sample)
        return;
    // If red wins, row 2 is the view's top band, so the rows run top-down.
    m_rowsAreTopDown = sample->red > sample->blue;
    QString line = m_voice.probeTag + QStringLiteral(" bitmap rows are ")
        + (m_rowsAreTopDown ? QStringLiteral("TOP-DOWN") : QStringLiteral("BOTTOM-UP"));
    if (m_voice.probeDetail) {
        line += QStringLiteral(" (row 2 = rgb(%1,%2,%3), red band is at the view's top)")
                    .arg(sample->red).arg(sample->green).arg(sample->blue);
    }
    say(line);
}

QString OffscreenKit::checkLine(const QString& lead, const QString& label, bool condition)
{
    return lead + (condition ? QStringLiteral("PASS") : QStringLiteral("FAIL")) + QStringLiteral(" — ") + label;
}

bool OffscreenKit::check(const QString& label, bool condition)
{
    say(checkLine(m_voice.checkLead, label, condition));
    // Failing labels accumulate across checks until clearFailures() is called.
    if (!condition)
        m_failures.append(label);
    return condition;
}
