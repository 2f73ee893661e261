#pragma once
// The window's tooltips: the kit's tooltip at the bottom edge without a shortcut label. A control
// keeps its visible label as its accessible name and the tooltip describes it; a control without
// text is named by its tooltip.
#include <QString>

class QWidget;

namespace WindowTooltip {

void attach(QWidget* control, const QString& text);

} // namespace WindowTooltip
