/*
 * Implements the shared widget makers. Each returns a new widget parented to the given parent, and
 * clear empties a layout, including nested layouts.
 */
#include "views/scriptintake/IntakeViewKit.h"

#include "CorvelButtonStyles.h"
#include "CorvelColor.h"
#include "CorvelIcon.h"
#include "CorvelStyledButton.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

namespace IntakeViewKit {

QLabel* label(const QString& text, double size, corvel::CorvelFontWeight weight, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(corvel::corvelFont(size, weight).font());
    corvel::setTextColor(label, color);
    // Plain text, so any markup characters in the text show literally.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QWidget* symbol(const QString& name, double size, const QColor& color, QWidget* parent)
{
    auto* image = new corvel::CorvelIconImage(name, size, parent);
    image->setTint(color);
    return image;
}

QAbstractButton* button(const QString& text, QWidget* parent, const QString& symbolName)
{
    auto* button = new QPushButton(text, parent);
    // An icon is added only when a symbol name is given; it is rendered once into a pixmap in the
    // secondary text colour.
    if (!symbolName.isEmpty())
        button->setIcon(QIcon(QPixmap::fromImage(corvel::CorvelIcon::render(
            corvel::CorvelIcon::SourceKind::sfSymbol, symbolName, 12, corvel::Color::corvelTextSecondary(), 2.0))));
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QAbstractButton* kitButton(const QString& text, QWidget* parent)
{
    auto* button = new corvel::CorvelStyledButton(std::make_shared<corvel::CorvelButtonStyle>(false), text, parent);
    button->setAccessibleName(text);
    return button;
}

// The holder is fixed at 1 point high, and the inner line fills its width less the inset on each
// side.
QWidget* divider(QWidget* parent, int inset)
{
    auto* holder = new QWidget(parent);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(inset, 0, inset, 0);
    auto* line = new QWidget(holder);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, corvel::Color::corvelDivider());
    line->setPalette(palette);
    row->addWidget(line);
    holder->setFixedHeight(1);
    return holder;
}

void clear(QLayout* layout)
{
    if (!layout)
        return;
    // takeAt(0) returns null once the layout is empty, which ends the loop.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hidden at once so the widget disappears before its deferred deletion runs.
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            // Nested layouts are emptied recursively before their own item is deleted below.
            clear(inner);
        }
        delete item;
    }
}

}
