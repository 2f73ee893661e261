/*
 * Builds the small styled widgets that the transcription screen's sections share. Each builder
 * creates a widget under the given parent, applies the kit's font, colour or button style, and
 * returns it to the caller. card wraps a content widget under a header row of symbol and
 * upper-cased title. TintedPanel and the file-local Card draw their own antialiased rounded paths
 * in paintEvent instead of using style sheets. clearLayout empties a layout recursively so that a
 * section can rebuild its rows.
 */
#include "views/transcription/TranscriptionWidgets.h"

#include "CorvelButtonStyles.h"
#include "CorvelColor.h"
#include "CorvelIcon.h"
#include "CorvelStyledButton.h"
#include "views/components/CorvelButtonStyle.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace TranscriptionWidgets {

QLabel* label(const QString& text, double size, corvel::CorvelFontWeight weight, const QColor& color, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(corvel::corvelFont(size, weight).font());
    corvel::setTextColor(l, color);
    // Wrapping is on by default; card turns it off again for its heading so that the title stays
    // on one line.
    l->setWordWrap(true);
    // Plain text makes any markup-like characters in the text show as written instead of being
    // read as rich text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(corvel::corvelFont(13, corvel::CorvelFontWeight::regular).font());
    corvel::setTextColor(l, corvel::Color::white());
    l->setTextFormat(Qt::PlainText);
    return l;
}

corvel::CorvelIconImage* symbol(const QString& name, double size, const QColor& tint, QWidget* parent)
{
    auto* icon = new corvel::CorvelIconImage(name, size, parent);
    icon->setTint(tint);
    return icon;
}

corvel::CorvelStyledButton* prominentButton(const QString& text, const QString& symbolName, QWidget* parent)
{
    auto* button = new corvel::CorvelStyledButton(std::make_shared<::CorvelButtonStyle>(::CorvelButtonStyle::Variant::primary),
                                                  text, parent);
    // An empty symbol name leaves a text-only button; prominent buttons use a 14-point symbol, kit
    // buttons a 12-point one.
    if (!symbolName.isEmpty())
        button->setSymbol(symbolName, 14);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

corvel::CorvelStyledButton* kitButton(const QString& text, const QString& symbolName, QWidget* parent)
{
    auto* button = new corvel::CorvelStyledButton(std::make_shared<corvel::CorvelButtonStyle>(false), text, parent);
    if (!symbolName.isEmpty())
        button->setSymbol(symbolName, 12);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

corvel::CorvelStyledButton* iconButton(const QString& symbolName, double size, const QString& accessibleName,
                                       QWidget* parent)
{
    // The icon button has no visible text, which is why its accessible name is passed in
    // separately rather than taken from the text.
    auto* button = new corvel::CorvelStyledButton(std::make_shared<corvel::CorvelIconButtonStyle>(size), QString(), parent);
    button->setSymbol(symbolName, 12);
    button->setAccessibleName(accessibleName);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QWidget* dividerLine(QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    // The 12-point side margins inset the line, so in a 300-point-wide holder the line itself is
    // 276 points wide.
    layout->setContentsMargins(12, 0, 12, 0);
    auto* line = new TintedPanel(corvel::Color::corvelDivider(), 0, holder);
    line->setFixedHeight(1);
    layout->addWidget(line);
    // Fixing the holder's height at 1 as well keeps the divider from taking more vertical space
    // than the line.
    holder->setFixedHeight(1);
    return holder;
}

TintedPanel::TintedPanel(const QColor& fill, double radius, QWidget* parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_radius(radius)
{
}

void TintedPanel::setFill(const QColor& fill)
{
    m_fill = fill;
    // update() schedules the repaint; without it the new fill would only appear at the next
    // unrelated repaint.
    update();
}

void TintedPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(path, m_fill);
}

namespace {
class Card : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset keeps the 1-pixel stroke, which is centred on the path, fully
        // inside the widget instead of half-clipped at its edges.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.fillPath(path, corvel::Color::corvelCardFill());
        painter.setPen(QPen(corvel::withOpacity(corvel::Color::white(), 0.06), 1));
        painter.drawPath(path);
    }
};
}

QWidget* card(const QString& title, const QString& symbolName, QWidget* content, QWidget* parent)
{
    auto* c = new Card(parent);
    c->setAccessibleName(title);
    auto* stack = new QVBoxLayout(c);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    auto* header = new QHBoxLayout();
    header->setContentsMargins(12, 8, 12, 0);
    header->setSpacing(6);
    // The symbol and heading are created without a parent and are reparented to the card once the
    // header layout joins the card's layout.
    header->addWidget(symbol(symbolName, 12, corvel::Color::corvelTextSecondary()), 0, Qt::AlignVCenter);
    QLabel* heading = label(title.toUpper(), 11, corvel::CorvelFontWeight::demiBold, corvel::Color::corvelTextSecondary());
    heading->setWordWrap(false);
    header->addWidget(heading, 1);
    stack->addLayout(header);
    auto* body = new QVBoxLayout();
    body->setContentsMargins(12, 0, 12, 12);
    // A null content gives a header-only card; otherwise the content takes stretch 1, and so does
    // the body in the card's stack, so it gets all the remaining height.
    if (content)
        body->addWidget(content, 1);
    stack->addLayout(body, 1);
    return c;
}

void clearLayout(QBoxLayout* layout)
{
    // Items are always taken from the front until takeAt returns null, so the loop ends with the
    // layout empty.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            delete w;
        // A nested box layout is emptied first so that its widgets are deleted too; deleting the
        // item then deletes that nested layout itself.
        if (auto* nested = qobject_cast<QBoxLayout*>(item->layout()))
            clearLayout(nested);
        delete item;
    }
}

}
