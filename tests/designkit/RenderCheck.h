#pragma once
// Offscreen renders of widgets over the kit's base colour, saved as PNGs under the build folder
// ("designkit-renders" beside the test binary) for a person to judge, and colour comparisons.
#include "CorvelColor.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

namespace renderCheck {

inline QString folder()
{
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/designkit-renders");
    QDir().mkpath(path);
    return path;
}

// The widget laid out at `size` (its size hint when invalid), drawn over the base colour and saved
// as <name>.png.
inline QImage render(QWidget* widget, const QString& name, QSize size = QSize())
{
    if (!size.isValid())
        size = widget->sizeHint().expandedTo(QSize(1, 1));
    widget->resize(size);
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->show();
    QCoreApplication::processEvents();
    QImage image(size, QImage::Format_ARGB32);
    image.fill(corvel::Color::corvelBase());
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    image.save(folder() + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
}

// `top` composited over the opaque `bottom`.
inline QColor over(const QColor& top, const QColor& bottom)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

inline ::testing::AssertionResult near(const QColor& actual, const QColor& expected, int tolerance = 3)
{
    if (std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.name().toStdString() << " is not near "
                                         << expected.name().toStdString();
}

inline QColor pixel(const QImage& image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

} // namespace renderCheck
