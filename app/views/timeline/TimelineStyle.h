#pragma once
// Colours and faces the timeline lanes share: the selection colour, the named colours of the
// platform as this desktop draws them, and the system face at a size and weight.
#include <QColor>
#include <QFont>

namespace TimelineStyle {

// sRGB components 0...1 with an opacity.
inline QColor rgb(double r, double g, double b, double a = 1.0) { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); }
inline QColor withAlpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

// The outline of a selected block, in every lane: sRGB (1, 0.82, 0).
inline QColor selectionColor() { return rgb(1, 0.82, 0); }
// The named colours.
inline QColor white(double a = 1.0) { return rgb(1, 1, 1, a); }
inline QColor black(double a = 1.0) { return rgb(0, 0, 0, a); }
inline QColor grey(double a = 1.0) { return withAlpha(QColor(142, 142, 147), a); }
inline QColor red(double a = 1.0) { return withAlpha(QColor(255, 59, 48), a); }
inline QColor green(double a = 1.0) { return withAlpha(QColor(52, 199, 89), a); }
inline QColor blue(double a = 1.0) { return withAlpha(QColor(0, 122, 255), a); }
inline QColor cyan(double a = 1.0) { return withAlpha(QColor(50, 173, 230), a); }
inline QColor yellow(double a = 1.0) { return withAlpha(QColor(255, 204, 0), a); }
inline QColor accent(double a = 1.0) { return withAlpha(QColor(10, 132, 255), a); }

// The system face at a size in points; rounded only changes nothing here (no rounded face).
QFont systemFont(double size, QFont::Weight weight = QFont::Normal);

}
