/*
 * Makes the small widgets of the classic script list. Icons are rendered at double resolution and
 * cached process-wide by symbol, size and colour, and both button makers draw from that cache. For
 * lazy tooltips, setLazyTooltip only stores the text in a dynamic property; installLazyTooltips
 * later walks a widget tree and installs the kit tooltip once on each marked widget. The popover
 * helpers each append their widgets to the caller's column layout, parented to the popover.
 */
#include "views/scriptintake/ClassicListKit.h"

#include "CorvelColor.h"
#include "CorvelIcon.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace ClassicListKit {

QIcon icon(const QString& symbol, double pointSize, const QColor& color)
{
    // Entries are only ever inserted, never removed, so the cache lives for the process.
    static QHash<QString, QIcon> cache;
    // The key joins the symbol, the size and the colour as #AARRGGBB, for example
    // "trash|12|#ff808080", so the same symbol in another colour is a separate entry.
    const QString key = symbol + QLatin1Char('|') + QString::number(pointSize) + QLatin1Char('|') + color.name(QColor::HexArgb);
    auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    QIcon made;
    // The image is rendered with a factor of 2.0, and the pixmap is given a device pixel ratio of
    // 2.0, so it shows at its logical size.
    const QImage image = corvel::CorvelIcon::render(corvel::CorvelIcon::SourceKind::sfSymbol, symbol, pointSize, color, 2.0);
    if (!image.isNull()) {
        QPixmap pixmap = QPixmap::fromImage(image);
        pixmap.setDevicePixelRatio(2.0);
        made = QIcon(pixmap);
    }
    // A failed render caches the empty icon too, so it is not retried.
    cache.insert(key, made);
    return made;
}

QToolButton* symbolButton(const QString& symbol, double pointSize, const QColor& color, const QString& help,
                          QWidget* parent, corvel::CorvelEdge edge, bool lazyTooltip)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(icon(symbol, pointSize, color));
    // The icon is 2 px larger than the point size, truncated: 12.5 gives 14.
    button->setIconSize(QSize(int(pointSize + 2), int(pointSize + 2)));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::TabFocus);
    button->setAccessibleName(help);
    // The lazy path takes precedence. The edge argument applies only to the direct install, and an
    // empty help text is still stored.
    if (lazyTooltip)
        setLazyTooltip(button, help);
    else if (!help.isEmpty())
        corvel::CorvelTooltip::install(button, help, std::nullopt, edge);
    return button;
}

static const char* const lazyTooltipProperty = "classicListLazyTooltip";

void setLazyTooltip(QWidget* widget, const QString& text)
{
    // The accessible name is set at once, before any tooltip exists.
    widget->setAccessibleName(text);
    widget->setProperty(lazyTooltipProperty, text);
}

void installLazyTooltips(QWidget* root)
{
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    // The root itself can carry a lazy tooltip, so it is checked too.
    widgets.prepend(root);
    for (QWidget* widget : std::as_const(widgets)) {
        const QVariant text = widget->property(lazyTooltipProperty);
        if (!text.isValid())
            continue;
        // Clearing the mark first means a later call on the same tree skips this widget, so it
        // gets only one tooltip.
        widget->setProperty(lazyTooltipProperty, QVariant());
        corvel::CorvelTooltip::install(widget, text.toString());
    }
}

QToolButton* labelButton(const QString& symbol, const QString& text, double size, const QColor& color, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The icon stays at 10 pt and 12 px whatever the text size is.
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
    // Three roles are set, so the colour takes for labels (WindowText), buttons (ButtonText) and
    // editors (Text) alike.
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

QComboBox* addCharacterRow(QVBoxLayout* column, QWidget* popover, double labelSize)
{
    auto* row = new QHBoxLayout;
    row->addWidget(label(QStringLiteral("Character:"), labelSize, corvel::CorvelFontWeight::regular, corvel::Color::primary(), popover));
    auto* picker = new QComboBox(popover);
    picker->setFixedWidth(120);
    picker->setAccessibleName(QStringLiteral("Character"));
    row->addWidget(picker);
    row->addStretch(1);
    column->addLayout(row);
    // The picker is returned empty. The caller fills its items.
    return picker;
}

QLineEdit* addTextField(QVBoxLayout* column, QWidget* popover, const QString& placeholder, const QString& name)
{
    auto* field = new QLineEdit(popover);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(name);
    field->setFixedWidth(300);
    column->addWidget(field);
    return field;
}

QPushButton* addButtonRow(QVBoxLayout* column, QWidget* popover, const QString& confirm)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), popover);
    auto* confirmButton = new QPushButton(confirm, popover);
    confirmButton->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(confirmButton);
    column->addLayout(buttons);
    // Only Cancel is wired here. The caller connects the returned confirming button.
    QObject::connect(cancel, &QPushButton::clicked, popover, &QWidget::close);
    return confirmButton;
}

}
