/*
 * Draws a QAbstractButton entirely from a shared ButtonStyle, which supplies size, insets, font,
 * opacity, scale, clip path, background, overlay and an optional label colour for a
 * CorvelButtonState built from two amounts. Entering and leaving drive the hover amount, and
 * pressed and released drive the press amount, each through its own QVariantAnimation that stores
 * the value and repaints. sizeHint and paintEvent lay out the same row of optional icon, gap and
 * text, so the requested size matches what is drawn.
 */
#include "CorvelStyledButton.h"

#include "CorvelColor.h"
#include "CorvelIcon.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainterPath>
#include <cmath>

namespace corvel {

namespace {
// Points between the icon and the text; added only when both are present.
constexpr double iconGap = 6;
}

CorvelStyledButton::CorvelStyledButton(std::shared_ptr<const ButtonStyle> style, const QString& text, QWidget* parent)
    : QAbstractButton(parent), m_style(std::move(style)), m_foreground(Color::primary())
{
    setText(text);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::ArrowCursor);
    m_hoverAnimation.setEasingCurve(QEasingCurve::OutCubic);
    m_pressAnimation.setEasingCurve(QEasingCurve::OutCubic);
    // Each animation tick stores its value in the amount that buttonState() reads, then schedules
    // a repaint.
    connect(&m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_hoverAmount = value.toDouble();
        update();
    });
    connect(&m_pressAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_pressAmount = value.toDouble();
        update();
    });
    // The duration is read from the current style at every press, so a style swapped later applies
    // from the next press on.
    connect(this, &QAbstractButton::pressed, this,
            [this] { animate(m_pressAnimation, m_pressAmount, 1.0, m_style->pressAnimationMs()); });
    connect(this, &QAbstractButton::released, this,
            [this] { animate(m_pressAnimation, m_pressAmount, 0.0, m_style->pressAnimationMs()); });
}

void CorvelStyledButton::setButtonStyle(std::shared_ptr<const ButtonStyle> style)
{
    m_style = std::move(style);
    // sizeHint depends on the style's fixed size, font and insets, so layouts must be told to ask
    // again.
    updateGeometry();
    update();
}

void CorvelStyledButton::setSymbol(const QString& symbolName, double pointSize)
{
    m_symbol = symbolName;
    m_symbolSize = pointSize;
    m_symbolIsKitName = false;
    updateGeometry();
    update();
}

void CorvelStyledButton::setKitIcon(const QString& kitName, double pointSize)
{
    setSymbol(kitName, pointSize);
    // Must come after setSymbol, which resets the flag to false.
    m_symbolIsKitName = true;
}

void CorvelStyledButton::setForeground(const QColor& color)
{
    m_foreground = color;
    update();
}

void CorvelStyledButton::animate(QVariantAnimation& animation, double& value, double target, int milliseconds)
{
    // Stopping first keeps a running animation from overwriting the amount after a jump or a
    // restart.
    animation.stop();
    // A zero or negative duration sets the amount at once, with no animation.
    if (milliseconds <= 0) {
        value = target;
        update();
        return;
    }
    animation.setDuration(milliseconds);
    // Starting from the current amount lets a reversal continue smoothly: leaving at hover 0.4
    // animates from 0.4 to 0, not from 1 to 0.
    animation.setStartValue(value);
    animation.setEndValue(target);
    animation.start();
}

void CorvelStyledButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    animate(m_hoverAnimation, m_hoverAmount, 1.0, m_style->hoverAnimationMs());
    QAbstractButton::enterEvent(event);
}

void CorvelStyledButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    animate(m_hoverAnimation, m_hoverAmount, 0.0, m_style->hoverAnimationMs());
    QAbstractButton::leaveEvent(event);
}

QFont CorvelStyledButton::labelFont() const
{
    if (const auto fontSpec = m_style->font())
        return fontSpec->font();
    return font();
}

QSize CorvelStyledButton::sizeHint() const
{
    // A fixed size wins over the content: 23.2 gives a 24 by 24 square.
    if (const auto fixed = m_style->fixedSize()) {
        const int edge = int(std::ceil(*fixed));
        return QSize(edge, edge);
    }
    const QFontMetricsF metrics(labelFont());
    double width = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    double height = metrics.height();
    // Example: text 40 wide and 16 tall, a symbol of 14 and insets of 10 left and right and 4 top
    // and bottom give a width of 40 + 14 + 6 = 60 and a height of max(16, 14) = 16, so the hint is
    // 80 by 24.
    if (!m_symbol.isEmpty()) {
        width += m_symbolSize + (text().isEmpty() ? 0 : iconGap);
        height = std::max(height, m_symbolSize);
    }
    const QMarginsF insets = m_style->labelInsets();
    return QSize(int(std::ceil(width + insets.left() + insets.right())),
                 int(std::ceil(height + insets.top() + insets.bottom())));
}

void CorvelStyledButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const CorvelButtonState state = buttonState();
    const QRectF bounds = QRectF(rect());
    painter.setOpacity(m_style->opacity(state));
    const double scale = m_style->scale(state);
    // Scaling about the centre keeps the shrunk or grown button centred, instead of pulling it
    // toward the top-left corner.
    if (scale != 1.0) {
        painter.translate(bounds.center());
        painter.scale(scale, scale);
        painter.translate(-bounds.center());
    }
    if (const auto radius = m_style->clipRadius())
        painter.setClipPath(corvelRoundedPath(bounds, *radius));

    m_style->paintBackground(painter, bounds, state);

    // The style's colour for this state wins, and m_foreground is only the fallback.
    const QColor color = m_style->foreground(state).value_or(m_foreground);
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    const double textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    const double symbolWidth = m_symbol.isEmpty() ? 0 : m_symbolSize + (text().isEmpty() ? 0 : iconGap);
    // The label row is centred horizontally: a 60-wide row in a 100-wide button starts at x = 20.
    double x = bounds.center().x() - (textWidth + symbolWidth) / 2;
    if (!m_symbol.isEmpty()) {
        // Kit names render from the lucide set and other names as platform symbols, tinted with
        // the label colour at the device pixel ratio.
        const QImage icon = CorvelIcon::render(m_symbolIsKitName ? CorvelIcon::SourceKind::lucide : CorvelIcon::SourceKind::sfSymbol, m_symbol, m_symbolSize, color,
                                               devicePixelRatioF());
        if (!icon.isNull())
            painter.drawImage(QRectF(x, bounds.center().y() - m_symbolSize / 2, m_symbolSize, m_symbolSize), icon);
        x += symbolWidth;
    }
    if (!text().isEmpty()) {
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(QRectF(x, bounds.top(), textWidth + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         text());
    }
    // Painted last, so it sits above the background, the icon and the text.
    m_style->paintOverlay(painter, bounds, state);
}

} // namespace corvel
