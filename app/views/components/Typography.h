#pragma once
// The application's font roles (the kit's Avenir Next faces, with the kit's fallbacks).
#include <QFont>

namespace Typography {
QFont title();        // Avenir Next Bold 22
QFont title2();       // Avenir Next Demi Bold 18
QFont headline();     // Avenir Next Demi Bold 14
QFont subheadline();  // Avenir Next Medium 12
QFont bodyText();     // Avenir Next 14
QFont caption();      // Avenir Next 10
QFont body(double size);
QFont demiBold(double size);
QFont timecode();     // the system font at 13, medium
QFont mono(double size);  // the system font at the given size
}
