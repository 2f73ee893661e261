/*
 * The chip chrome helpers pick fill, border and text colours by style and state, give insets by
 * size, and paint a rounded fill with an inside border. The chrome frame and the chip button both
 * paint themselves through these helpers. The chip lays out an optional icon, a label and an
 * optional trailing widget in a row with the size's insets. refresh reapplies its enabled state,
 * font, text colour and icon tint after every state change.
 */
#include "CorvelChip.h"

#include "CorvelButtonStyles.h"
#include "CorvelColor.h"
#include "CorvelIcon.h"
#include "CorvelTypography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainterPath>

namespace corvel {
namespace CorvelChipChrome {

CorvelChipColors colors(const CorvelChipStyle& style, bool isSelected, const QColor& tint, bool isDisabled)
{
    CorvelChipColors result;
    switch (style.kind()) {
    case CorvelChipStyle::Kind::standard:
        // Selected standard chips use the tint at 0.2 for the fill and 0.5 for the border, with
        // the full tint as text. Unselected ones use the shared chip fill, no border and secondary
        // text.
        result = isSelected ? CorvelChipColors { withOpacity(tint, 0.2), withOpacity(tint, 0.5), tint }
                            : CorvelChipColors { Color::corvelChipFill(), Color::clear(), Color::corvelTextSecondary() };
        break;
    case CorvelChipStyle::Kind::plain:
        result = isSelected ? CorvelChipColors { Color::clear(), withOpacity(tint, 0.5), tint }
                            : CorvelChipColors { Color::clear(), Color::corvelAccentStrokeFaint(),
                                                 Color::corvelTextSecondary() };
        break;
    case CorvelChipStyle::Kind::tabBare:
        // tabBare never draws a fill or border; only the text colour follows selection.
        result = { Color::clear(), Color::clear(), isSelected ? Color::white() : Color::corvelTextSecondary() };
        break;
    case CorvelChipStyle::Kind::colored: {
        // Colored ignores tint and uses the style's own colour. Selected gets a 0.9 fill with
        // white text; unselected shows the colour as a 0.3 border and as the text.
        const QColor k = style.color();
        result = isSelected ? CorvelChipColors { withOpacity(k, 0.9), Color::clear(), Color::white() }
                            : CorvelChipColors { Color::corvelChipFill(), withOpacity(k, 0.3), k };
        break;
    }
    }
    // Disabled overrides only the text, so fill and border keep their selected or unselected look.
    if (isDisabled)
        result.text = Color::corvelTextTertiary();
    return result;
}

QMarginsF insets(CorvelChipSize size)
{
    return size == CorvelChipSize::comfortable ? QMarginsF(10, 6, 10, 6) : QMarginsF(8, 4, 8, 4);
}

void paint(QPainter& painter, const QRectF& rect, const CorvelChipColors& colors)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(corvelRoundedPath(rect, cornerRadius), colors.fill);
    strokeInside(painter, rect, cornerRadius, colors.border, 1);
    painter.restore();
}

} // namespace CorvelChipChrome

namespace {
// Layout margins are whole numbers, so each fractional inset is rounded on its own side.
QMargins rounded(const QMarginsF& m)
{
    return QMargins(qRound(m.left()), qRound(m.top()), qRound(m.right()), qRound(m.bottom()));
}
} // namespace

CorvelChipChromeFrame::CorvelChipChromeFrame(bool isSelected, const QColor& tint, const CorvelChipStyle& style,
                                             CorvelChipSize size, QWidget* parent)
    : QWidget(parent), m_isSelected(isSelected), m_tint(tint), m_style(style), m_size(size)
{
    auto* layout = new QHBoxLayout(this);
    // The same insets as the chip, so content in the frame lines up with chip labels.
    layout->setContentsMargins(rounded(CorvelChipChrome::insets(size)));
    layout->setSpacing(4);
}

void CorvelChipChromeFrame::setSelected(bool isSelected)
{
    m_isSelected = isSelected;
    update();
}

CorvelChipColors CorvelChipChromeFrame::colors() const
{
    // The frame has no disabled state, so its text colour never turns tertiary.
    return CorvelChipChrome::colors(m_style, m_isSelected, m_tint);
}

void CorvelChipChromeFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CorvelChipChrome::paint(painter, QRectF(rect()), colors());
}

CorvelChip::CorvelChip(const QString& label, const std::optional<QString>& icon, bool isSelected, const QColor& tint,
                       const CorvelChipStyle& style, CorvelChipSize size, bool isDisabled, QWidget* trailing,
                       QWidget* parent)
    : QAbstractButton(parent), m_label(label), m_isSelected(isSelected), m_tint(tint), m_style(style), m_size(size),
      m_isDisabled(isDisabled), m_trailing(trailing)
{
    setText(label);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(rounded(CorvelChipChrome::insets(size)));
    layout->setSpacing(4);
    if (icon) {
        m_icon = new CorvelIconImage(*icon, 12, this);
        layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    }
    m_text = new QLabel(label, this);
    // Plain text shows markup characters as they are. Letting mouse events through means a click
    // on the text reaches the button.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_text, 0, Qt::AlignVCenter);
    if (trailing) {
        // Reparented so the chip owns it; m_trailing is a QPointer and reads null if the widget is
        // deleted elsewhere.
        trailing->setParent(this);
        layout->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    refresh();
}

void CorvelChip::setSelected(bool isSelected)
{
    m_isSelected = isSelected;
    refresh();
}

void CorvelChip::setDisabled(bool isDisabled)
{
    m_isDisabled = isDisabled;
    refresh();
}

CorvelChipColors CorvelChip::colors() const
{
    return CorvelChipChrome::colors(m_style, m_isSelected, m_tint, m_isDisabled);
}

void CorvelChip::refresh()
{
    setEnabled(!m_isDisabled);
    const CorvelChipColors c = colors();
    // Selected text is demiBold and other text medium, at 14 points. The weight changes the
    // label's width, so updateGeometry follows to refresh the size hint.
    m_text->setFont(corvelFont(14, m_isSelected ? CorvelFontWeight::demiBold : CorvelFontWeight::medium).font());
    setTextColor(m_text, c.text);
    if (m_icon)
        m_icon->setTint(c.text);
    updateGeometry();
    update();
}

QSize CorvelChip::sizeHint() const
{
    // The layout's hint is the insets plus icon, label and trailing widget with 4 points between
    // them; minimumSizeHint returns the same.
    return layout() ? layout()->sizeHint() : QSize();
}

bool CorvelChip::hitButton(const QPoint& pos) const
{
    // The whole rectangle, corners and insets included, accepts clicks.
    return rect().contains(pos);
}

void CorvelChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CorvelChipChrome::paint(painter, QRectF(rect()), colors());
}

} // namespace corvel
