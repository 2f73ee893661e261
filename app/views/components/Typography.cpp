/*
 * Maps each of the application's text roles to a font. Most roles come from the kit at a fixed
 * size and weight, and body and demiBold take the size from the caller. The timecode and mono
 * roles start instead from the platform's general system font.
 */
#include "views/components/Typography.h"

#include "CorvelTypography.h"

#include <QFontDatabase>

using corvel::CorvelFontWeight;

namespace Typography {

namespace {
QFont kit(double size, CorvelFontWeight weight)
{
    return corvel::corvelFont(size, weight).font();
}

// Sets the weight on the system font first, then sets the size through the kit's own point-size
// setter.
QFont system(double size, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setWeight(weight);
    corvel::setKitPointSize(font, size);
    return font;
}
}

QFont title() { return kit(22, CorvelFontWeight::bold); }
QFont title2() { return kit(18, CorvelFontWeight::demiBold); }
QFont headline() { return kit(14, CorvelFontWeight::demiBold); }
QFont subheadline() { return kit(12, CorvelFontWeight::medium); }
QFont bodyText() { return kit(14, CorvelFontWeight::regular); }
QFont caption() { return kit(10, CorvelFontWeight::regular); }
QFont body(double size) { return kit(size, CorvelFontWeight::regular); }
QFont demiBold(double size) { return kit(size, CorvelFontWeight::demiBold); }
QFont timecode() { return system(13, QFont::Medium); }
QFont mono(double size) { return system(size, QFont::Normal); }

}
