#pragma once
// Small widget makers the classic script list shares: tinted symbol icons (drawn once per
// name, size and colour), plain symbol buttons with the kit's tooltip, and kit-font labels.
#include "CorvelTooltip.h"
#include "CorvelTypography.h"

#include <QColor>
#include <QIcon>
#include <QString>

class QLabel;
class QToolButton;
class QWidget;

namespace ClassicListKit {

QIcon icon(const QString& symbol, double pointSize, const QColor& color);
// A flat button showing only the symbol; `help` is its kit tooltip (at `edge`) and its
// accessible name.
QToolButton* symbolButton(const QString& symbol, double pointSize, const QColor& color, const QString& help,
                          QWidget* parent = nullptr, corvel::CorvelEdge edge = corvel::CorvelEdge::bottom);
// A flat button with a symbol and a text, in one colour.
QToolButton* labelButton(const QString& symbol, const QString& text, double size, const QColor& color,
                         QWidget* parent = nullptr);
QLabel* label(const QString& text, double size, corvel::CorvelFontWeight weight, const QColor& color,
              QWidget* parent = nullptr);
void setTextColor(QWidget* widget, const QColor& color);

}
