/*
 * Paints a script line as one clickable row over a rounded fill: a number column with a minimum
 * width, the character name in the speaker colour, and the dialogue elided to the width that
 * remains. Metrics sets every font size, padding and spacing used, and the highlight changes both
 * the strength of the fill and the accent border.
 */
#include "views/palette/ScopedKeywordSearchRow.h"

#include "views/timeline/TimelineStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

using namespace TimelineStyle;

ScopedKeywordSearchRow::ScopedKeywordSearchRow(const DialogueKeyword& keyword, const QColor& speakerColor,
                                               const Metrics& metrics, bool isHighlighted, std::function<void()> action,
                                               QWidget* parent)
    : QAbstractButton(parent)
    , m_keyword(keyword)
    , m_speakerColor(speakerColor)
    , m_metrics(metrics)
    , m_highlighted(isHighlighted)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The text is painted rather than held in labels, so the accessible name joins number,
    // character and dialogue with spaces.
    setAccessibleName(keyword.displayNumber() + QLatin1Char(' ') + keyword.character + QLatin1Char(' ') + keyword.dialogue);
    // With no action the row still emits clicked but runs nothing of its own.
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)]() { action(); });
}

void ScopedKeywordSearchRow::setHighlighted(bool highlighted)
{
    // Skips the repaint when the state is unchanged.
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

QColor ScopedKeywordSearchRow::backgroundColor() const { return withAlpha(m_speakerColor, m_highlighted ? 0.3 : 0.1); }

QSize ScopedKeywordSearchRow::sizeHint() const
{
    const QFontMetricsF metrics(systemFont(m_metrics.fontSize, QFont::Bold));
    const double height = metrics.height() + 2 * m_metrics.verticalPadding;
    // Width 200 is only a hint that the Expanding policy lets the layout widen; the height is one
    // bold line plus both paddings, rounded up, e.g. 13.2 + 8 gives 22.
    return QSize(200, int(std::ceil(height)));
}

void ScopedKeywordSearchRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QPainterPath shape;
    shape.addRoundedRect(bounds, m_metrics.cornerRadius, m_metrics.cornerRadius);
    // Clipping to the rounded shape keeps the text inside the corners.
    painter.setClipPath(shape);
    painter.fillPath(shape, backgroundColor());

    const QRectF content = bounds.adjusted(m_metrics.horizontalPadding, m_metrics.verticalPadding,
                                           -m_metrics.horizontalPadding, -m_metrics.verticalPadding);
    const QFont bold = systemFont(m_metrics.fontSize, QFont::Bold);
    const QFont regular = systemFont(m_metrics.fontSize);
    const QString number = m_keyword.displayNumber();
    double x = content.left();
    painter.setFont(bold);
    painter.setPen(yellow(0.7));
    // The number column is at least numberMinWidth wide, 34 by default, so names line up across
    // rows with short numbers; a wider number pushes the rest of its row right.
    const double numberWidth = std::max(QFontMetricsF(bold).horizontalAdvance(number), m_metrics.numberMinWidth);
    painter.drawText(QRectF(x, content.top(), numberWidth, content.height()), Qt::AlignLeft | Qt::AlignVCenter, number);
    x += numberWidth + m_metrics.columnSpacing;
    painter.setPen(m_speakerColor);
    const double characterWidth = QFontMetricsF(bold).horizontalAdvance(m_keyword.character);
    // One extra point of width keeps the bold name from being clipped by rounding.
    painter.drawText(QRectF(x, content.top(), characterWidth + 1, content.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     m_keyword.character);
    x += characterWidth + m_metrics.columnSpacing;
    painter.setFont(regular);
    painter.setPen(white(m_metrics.dialogueOpacity));
    // Clamped at zero when number and name already fill the row, so the dialogue never gets a
    // negative width.
    const double dialogueWidth = std::max(content.right() - x, 0.0);
    painter.drawText(QRectF(x, content.top(), dialogueWidth, content.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(regular).elidedText(m_keyword.dialogue, Qt::ElideRight, dialogueWidth));
    // The border is always stroked; without the highlight its alpha is zero, so nothing shows.
    painter.strokePath(shape, QPen(accent(m_highlighted ? 0.9 : 0.0), 1.5));
}
