#include "views/scriptintake/ClassicListKit.h"

#include "CorvelColor.h"
#include "CorvelIcon.h"

#include <QHash>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>

namespace ClassicListKit {

QIcon icon(const QString& symbol, double pointSize, const QColor& color)
{
    static QHash<QString, QIcon> cache;
    const QString key = symbol + QLatin1Char('|') + QString::number(pointSize) + QLatin1Char('|') + color.name(QColor::HexArgb);
    auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    QIcon made;
    const QImage image = corvel::CorvelIcon::render(corvel::CorvelIcon::SourceKind::sfSymbol, symbol, pointSize, color, 2.0);
    if (!image.isNull()) {
        QPixmap pixmap = QPixmap::fromImage(image);
        pixmap.setDevicePixelRatio(2.0);
        made = QIcon(pixmap);
    }
    cache.insert(key, made);
    return made;
}

QToolButton* symbolButton(const QString& symbol, double pointSize, const QColor& color, const QString& help,
                          QWidget* parent, corvel::CorvelEdge edge)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(icon(symbol, pointSize, color));
    button->setIconSize(QSize(int(pointSize + 2), int(pointSize + 2)));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::TabFocus);
    button->setAccessibleName(help);
    if (!help.isEmpty())
        corvel::CorvelTooltip::install(button, help, std::nullopt, edge);
    return button;
}

QToolButton* labelButton(const QString& symbol, const QString& text, double size, const QColor& color, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIcon(icon(symbol, 10, color));
    button->setIconSize(QSize(12, 12));
    button->setText(text);
    button->setFont(corvel::corvelFont(size, corvel::CorvelFontWeight::regular).font());
    setTextColor(button, color);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(text);
    return button;
}

QLabel* label(const QString& text, double size, corvel::CorvelFontWeight weight, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(corvel::corvelFont(size, weight).font());
    label->setTextFormat(Qt::PlainText);
    setTextColor(label, color);
    return label;
}

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

}
