/*
 * Takes the application font, rounds the size half up to a pixel size of at least 1, and sets the
 * weight.
 */
#include "views/timeline/TimelineStyle.h"

#include <QGuiApplication>

namespace TimelineStyle {

QFont systemFont(double size, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(std::max(1, int(size + 0.5)));
    font.setWeight(weight);
    return font;
}

}
