#pragma once
// Small widget makers the classic script list shares: tinted symbol icons (drawn once per
// name, size and colour), plain symbol buttons with the kit's tooltip, and kit-font labels.
#include "CorvelTooltip.h"
#include "CorvelTypography.h"

#include <QColor>
#include <QIcon>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace ClassicListKit {

QIcon icon(const QString& symbol, double pointSize, const QColor& color);
// A flat button showing only the symbol; `help` is its kit tooltip (at `edge`) and its
// accessible name.
QToolButton* symbolButton(const QString& symbol, double pointSize, const QColor& color, const QString& help,
                          QWidget* parent = nullptr, corvel::CorvelEdge edge = corvel::CorvelEdge::bottom,
                          bool lazyTooltip = false);
// A tooltip (at the bottom edge) installed only by installLazyTooltips(): a long list keeps
// thousands of rows without a tooltip object each until the pointer first enters one.
void setLazyTooltip(QWidget* widget, const QString& text);
void installLazyTooltips(QWidget* root);
// A flat button with a symbol and a text, in one colour.
QToolButton* labelButton(const QString& symbol, const QString& text, double size, const QColor& color,
                         QWidget* parent = nullptr);
QLabel* label(const QString& text, double size, corvel::CorvelFontWeight weight, const QColor& color,
              QWidget* parent = nullptr);
void setTextColor(QWidget* widget, const QColor& color);

// Parts of the line popovers, each appended to the popover's column.
// "Character:" (in the given size) and its 120-pt picker.
QComboBox* addCharacterRow(QVBoxLayout* column, QWidget* popover, double labelSize);
// A 300-pt text field with its placeholder and accessible name.
QLineEdit* addTextField(QVBoxLayout* column, QWidget* popover, const QString& placeholder, const QString& name);
// Cancel (closes the popover) and the confirming default button, at the trailing edge; returns
// the confirming button.
QPushButton* addButtonRow(QVBoxLayout* column, QWidget* popover, const QString& confirm);

}
