/*
 * Paints one script line as a clickable, non-focusable button and can offer a single-entry context
 * menu. paintEvent lays the texts out in fixed columns over a rounded fill taken from
 * backgroundColor. setContextEntry stores the title and action that contextMenuEvent and
 * triggerContextEntry use; with no action there is no menu.
 */
#include "views/palette/KeywordLineRow.h"

#include "views/timeline/TimelineStyle.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

using namespace TimelineStyle;

KeywordLineRow::KeywordLineRow(const DialogueKeyword& keyword, const QColor& speakerColor, bool isMarked, QWidget* parent)
    : QAbstractButton(parent)
    , m_keyword(keyword)
    , m_speakerColor(speakerColor)
    , m_marked(isMarked)
{
    setCursor(Qt::PointingHandCursor);
    // Clicking a row does not take keyboard focus.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(keyword.displayNumber() + QLatin1Char(' ') + keyword.character + QLatin1Char(' ')
                      + shownDialogue(keyword.dialogue));
}

QColor KeywordLineRow::backgroundColor() const { return withAlpha(m_speakerColor, m_marked ? 0.25 : 0.08); }

void KeywordLineRow::setContextEntry(const QString& title, std::function<void()> action)
{
    m_contextTitle = title;
    m_contextAction = std::move(action);
}

QSize KeywordLineRow::sizeHint() const
{
    const QFontMetricsF metrics(systemFont(11, QFont::Bold));
    // The height is the bold 11-point line height plus the 4-point top and bottom insets
    // paintEvent uses, rounded up. The width of 200 is only a hint, since the row expands
    // horizontally.
    return QSize(200, int(std::ceil(metrics.height() + 8)));
}

void KeywordLineRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(shape, backgroundColor());
    const QRectF content = QRectF(rect()).adjusted(8, 4, -8, -4);
    const QFont bold = systemFont(11, QFont::Bold);
    const QFont regular = systemFont(11);
    double x = content.left();
    const QString number = m_keyword.displayNumber();
    painter.setFont(bold);
    painter.setPen(yellow(0.7));
    // The columns are: the number, at least 30 wide; a 6-point gap; the character, elided to 65;
    // another 6-point gap; and the dialogue in the rest, less 16 for the check mark when marked.
    // Example: a marked row 300 wide has content from 8 to 292. With a number that fits in 30, the
    // dialogue starts at 8+30+6+65+6=115 and gets 292-16-115=161 points.
    const double numberWidth = std::max(QFontMetricsF(bold).horizontalAdvance(number), 30.0);
    painter.drawText(QRectF(x, content.top(), numberWidth, content.height()), Qt::AlignLeft | Qt::AlignVCenter, number);
    x += numberWidth + 6;
    painter.setPen(m_speakerColor);
    painter.drawText(QRectF(x, content.top(), 65, content.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(bold).elidedText(m_keyword.character, Qt::ElideRight, 65));
    x += 65 + 6;
    const double markWidth = m_marked ? 16 : 0;
    painter.setFont(regular);
    painter.setPen(white(0.85));
    // Clamped at zero, so a very narrow row gets no dialogue instead of a negative rectangle.
    const double dialogueWidth = std::max(content.right() - markWidth - x, 0.0);
    painter.drawText(QRectF(x, content.top(), dialogueWidth, content.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(regular).elidedText(shownDialogue(m_keyword.dialogue), Qt::ElideRight, dialogueWidth));
    if (m_marked) {
        painter.setFont(systemFont(10, QFont::Bold));
        painter.setPen(m_speakerColor);
        painter.drawText(QRectF(content.right() - markWidth, content.top(), markWidth, content.height()),
                         Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("✓"));
    }
}

void KeywordLineRow::contextMenuEvent(QContextMenuEvent* event)
{
    // An ignored event goes on to the parent, so a row without an action opens no menu of its own.
    if (!m_contextAction) {
        event->ignore();
        return;
    }
    QMenu menu(this);
    menu.addAction(m_contextTitle, this, [this]() { triggerContextEntry(); });
    menu.exec(event->globalPos());
}
