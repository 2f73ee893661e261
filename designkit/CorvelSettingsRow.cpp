/*
 * Builds the settings row from one horizontal layout: a 14-point selection mark, a 20-wide slot
 * holding the 12-point row icon, and a text column with the title line over the subtitle. All
 * labels let mouse events through, so any click on the row reaches the button. setSelected swaps
 * the mark's symbol and tint and repaints the rounded accent background. The chip has no child
 * widgets. Its font, colours, size hint and painting all follow its selection flag.
 */
#include "CorvelSettingsRow.h"

#include "CorvelButtonStyles.h"
#include "CorvelColor.h"
#include "CorvelIcon.h"
#include "CorvelTypography.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

namespace corvel {

namespace {

// Plain text keeps names with angle brackets from being read as rich text. Mouse transparency lets
// presses fall through to the enclosing button.
QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    setTextColor(label, color);
    return label;
}

// White at 55% and 25% alpha, for secondary icons and the subtitle.
QColor secondary() { return Color::rgb(1, 1, 1, 0.55); }
QColor tertiary() { return Color::rgb(1, 1, 1, 0.25); }

} // namespace

CorvelSettingsRow::CorvelSettingsRow(const QString& icon, const QString& title, const QString& subtitle,
                                     const std::optional<QString>& suffix, const QColor& suffixColor, bool isSelected,
                                     QWidget* parent)
    : QAbstractButton(parent), m_isSelected(isSelected)
{
    setText(title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(10);
    // Starts as "circle". The setSelected call at the end of the constructor sets the real symbol
    // and tint.
    m_mark = new CorvelIconImage(QStringLiteral("circle"), 14, this);
    row->addWidget(m_mark, 0, Qt::AlignVCenter);
    // The fixed 20-wide slot keeps the title column at the same x in every row, whatever width the
    // icon takes.
    auto* iconSlot = new QWidget(this);
    iconSlot->setFixedWidth(20);
    iconSlot->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* slotLayout = new QHBoxLayout(iconSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    auto* rowIcon = new CorvelIconImage(icon, 12, iconSlot);
    rowIcon->setTint(secondary());
    slotLayout->addWidget(rowIcon, 0, Qt::AlignCenter);
    row->addWidget(iconSlot, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* titleLine = new QHBoxLayout();
    titleLine->setSpacing(4);
    const QFont titleFont = CorvelTypeface::body(11, QFont::Medium).font();
    titleLine->addWidget(textLabel(title, titleFont, Color::primary(), this));
    if (suffix) {
        // The suffix shares the title font but takes its own colour. Without a suffix, m_suffix
        // stays null and suffixLabel returns null.
        m_suffix = textLabel(*suffix, titleFont, suffixColor, this);
        titleLine->addWidget(m_suffix);
    }
    // The stretch keeps the title and suffix packed at the left instead of spread across the line.
    titleLine->addStretch(1);
    texts->addLayout(titleLine);
    QLabel* subtitleLabel = textLabel(subtitle, CorvelTypeface::body(11, QFont::Normal).font(), tertiary(), this);
    // An empty subtitle still takes its line.
    subtitleLabel->setMinimumHeight(int(std::ceil(QFontMetricsF(subtitleLabel->font()).height())));
    texts->addWidget(subtitleLabel);
    // Stretch factor 1 gives the text column all the width the mark and icon slot leave.
    row->addLayout(texts, 1);
    // Must run after m_mark is created, because setSelected dereferences it.
    setSelected(isSelected);
}

QString CorvelSettingsRow::selectionSymbol() const
{
    return m_isSelected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle");
}

QColor CorvelSettingsRow::backgroundColor() const
{
    return m_isSelected ? withOpacity(Color::corvelAccent(), 0.1) : Color::clear();
}

void CorvelSettingsRow::setSelected(bool isSelected)
{
    m_isSelected = isSelected;
    m_mark->setName(selectionSymbol());
    m_mark->setTint(isSelected ? Color::corvelAccent() : secondary());
    update();
}

QSize CorvelSettingsRow::sizeHint() const
{
    // The row's height and width come from the layout built in the constructor.
    return layout()->sizeHint();
}

void CorvelSettingsRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Unselected rows fill with a clear colour, so only a selected row shows its accent tint at
    // 10%.
    painter.fillPath(corvelRoundedPath(QRectF(rect()), 6), backgroundColor());
}

CorvelSegmentedChip::CorvelSegmentedChip(const QString& label, bool isSelected, QWidget* parent)
    : QAbstractButton(parent), m_isSelected(isSelected)
{
    setText(label);
    // Maximum lets the chip shrink below its hint but never grow wider. The height stays fixed.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void CorvelSegmentedChip::setSelected(bool isSelected)
{
    m_isSelected = isSelected;
    // The label turns demi-bold when selected, which changes the text width in sizeHint, so the
    // layout must ask again.
    updateGeometry();
    update();
}

QColor CorvelSegmentedChip::fillColor() const
{
    return m_isSelected ? withOpacity(Color::corvelAccent(), 0.2) : withOpacity(Color::primary(), 0.05);
}

QColor CorvelSegmentedChip::outlineColor() const
{
    return m_isSelected ? withOpacity(Color::corvelAccent(), 0.5) : Color::clear();
}

QColor CorvelSegmentedChip::textColor() const
{
    return m_isSelected ? Color::corvelAccent() : Color::primary();
}

QFont CorvelSegmentedChip::labelFont() const
{
    return CorvelTypeface::body(11, m_isSelected ? QFont::DemiBold : QFont::Normal).font();
}

QSize CorvelSegmentedChip::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    // The 14 is the 7-point padding each side and the 8 is 4 above and below, matching the text
    // rectangle in paintEvent. A label 40 points wide gives a chip 54 wide.
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()) + 14)), int(std::ceil(metrics.height() + 8)));
}

void CorvelSegmentedChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    painter.fillPath(corvelRoundedPath(bounds, 5), fillColor());
    // Only a selected chip has a visible outline. The half-point inset puts the 1-point stroke on
    // whole pixels inside the bounds.
    if (outlineColor().alpha() > 0) {
        painter.setPen(QPen(outlineColor(), 1));
        painter.drawPath(corvelRoundedPath(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 5));
    }
    painter.setFont(labelFont());
    painter.setPen(textColor());
    const QRectF textRect = bounds.adjusted(7, 4, -7, -4);
    // One line, cut at its end with an ellipsis when too long.
    painter.drawText(textRect, Qt::AlignCenter,
                     QFontMetricsF(labelFont()).elidedText(text(), Qt::ElideRight, textRect.width()));
}

} // namespace corvel
