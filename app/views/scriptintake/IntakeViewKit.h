#pragma once
// Small widget makers the script screen's views share: kit-font labels, symbol images, the
// kit's bordered text buttons, the 1-point divider, and emptying a layout.
#include "CorvelTypography.h"

#include <QColor>
#include <QString>

class QAbstractButton;
class QLabel;
class QLayout;
class QWidget;

namespace IntakeViewKit {

QLabel* label(const QString& text, double size, corvel::CorvelFontWeight weight, const QColor& color,
              QWidget* parent = nullptr);
// A symbol image at a point size in a colour.
QWidget* symbol(const QString& name, double size, const QColor& color, QWidget* parent = nullptr);
// A small bordered push button with an accessible name equal to its text.
QAbstractButton* button(const QString& text, QWidget* parent = nullptr, const QString& symbolName = QString());
// The design kit's button style (not active).
QAbstractButton* kitButton(const QString& text, QWidget* parent = nullptr);
// A 1-point rectangle in the divider colour, inset 12 points on each side.
QWidget* divider(QWidget* parent = nullptr, int inset = 12);
// Deletes every item and widget of the layout (widgets later, on the event loop).
void clear(QLayout* layout);

}
