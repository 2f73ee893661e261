#pragma once
// The application's dark appearance: the widget style, a dark palette with dimmed colours for
// disabled controls, and the kit's face as the application font, so that menus, alerts and
// standard controls match the kit's own views.
#include <QFont>
#include <QPalette>

class QApplication;

namespace corvel {

namespace CorvelDarkAppearance {

// Every colour group is set; disabled text is dimmer than enabled text and disabled controls
// draw no light etching.
QPalette palette();
// The kit's face at the interface's standard size.
QFont interfaceFont();
// Applies style, palette and font to the application.
void apply(QApplication& application);

} // namespace CorvelDarkAppearance

} // namespace corvel
