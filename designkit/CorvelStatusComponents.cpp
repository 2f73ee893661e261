/*
 * Implements small status widgets that paint themselves on a translucent background. The status
 * dot and the spinner each drive a looping QVariantAnimation whose value is copied into a member
 * and triggers a repaint; both start it at their first show only, and not at all while the
 * process-wide reduce-motion flag is set. The pill and count badges, section header and divider
 * are static, sized from font metrics or fixed numbers.
 */
#include "CorvelStatusComponents.h"

#include "CorvelColor.h"
#include "CorvelTypography.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <cmath>

namespace corvel {

namespace CorvelMotion {
namespace {
bool& flag()
{
    // A function-local static shared by the whole process; changing it affects only widgets shown
    // afterwards, since animations start at first show.
    static bool reduce = false;
    return reduce;
}
} // namespace
bool reduceMotion() { return flag(); }
void setReduceMotion(bool on) { flag() = on; }
} // namespace CorvelMotion

// --- status dot ---

CorvelStatusDot::CorvelStatusDot(const QColor& color, double size, bool glow, QWidget* parent)
    : QWidget(parent), m_color(color), m_size(size), m_glow(glow)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Room for the glow around the dot.
    const int edge = int(std::ceil(size + (glow ? 8 : 0)));
    setFixedSize(edge, edge);
    connect(&m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_dim = value.toDouble();
        update();
    });
}

CorvelStatusDot::CorvelStatusDot(CorvelStatusDotState state, double size, const QColor& tint, QWidget* parent)
    : CorvelStatusDot(Color::clear(), size, false, parent)
{
    // Delegating with a clear colour and no glow, then setting the state, gives the dot a state,
    // which enables the ring look and the pulse.
    setState(state, tint);
}

void CorvelStatusDot::setState(CorvelStatusDotState state, const QColor& tint)
{
    m_state = state;
    switch (state) {
    case CorvelStatusDotState::idle: m_color = Color::rgb(1, 1, 1, 0.15); break;
    case CorvelStatusDotState::working: m_color = Color::rgb(1, 1, 1, 0.28); break;
    // Only the attention state uses the tint; the others ignore it.
    case CorvelStatusDotState::attention: m_color = tint; break;
    case CorvelStatusDotState::problem: m_color = Color::corvelProblem(); break;
    }
    // A state change never starts or stops the pulse; that is decided once, at first show.
    update();
}

double CorvelStatusDot::currentOpacity() const
{
    if (m_state != CorvelStatusDotState::working)
        return 1.0;
    // m_dim 0 gives full opacity, 1 gives 0.35; dots made from a colour have no state and always
    // draw at 1.
    return 1.0 - 0.65 * m_dim;
}

QSize CorvelStatusDot::sizeHint() const
{
    return size();
}

void CorvelStatusDot::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Runs on every show; the flag sets the animation up only once, and hiding does not stop it.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    if (m_state == CorvelStatusDotState::working && !CorvelMotion::reduceMotion()) {
        // Ease in and out to the dimmed half over 0.9 s and back, for ever.
        m_pulse.setDuration(1800);
        m_pulse.setKeyValueAt(0, 0.0);
        m_pulse.setKeyValueAt(0.5, 1.0);
        m_pulse.setKeyValueAt(1, 0.0);
        m_pulse.setEasingCurve(QEasingCurve::InOutSine);
        m_pulse.setLoopCount(-1);
        m_pulse.start();
    }
}

void CorvelStatusDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(currentOpacity());
    const QRectF dot(QRectF(rect()).center() - QPointF(m_size / 2, m_size / 2), QSizeF(m_size, m_size));
    if (m_glow) {
        // A soft shadow of radius 4 in the dot's colour at half opacity.
        for (int ring = 4; ring >= 1; --ring) {
            // The outermost ring is faintest and the rings overlap: for alpha 1 they add 0.05,
            // 0.1, 0.15 and 0.2 from ring 4 inwards.
            QColor halo = withOpacity(m_color, 0.5 * m_color.alphaF() * (0.25 * (5 - ring)) / 2.5);
            painter.setPen(Qt::NoPen);
            painter.setBrush(halo);
            painter.drawEllipse(dot.adjusted(-ring, -ring, ring, ring));
        }
    }
    if (isRing()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(m_color, 1));
        // Inset by half the 1-point pen so the ring's stroke stays inside the dot's bounds.
        painter.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(dot);
    }
}

// --- spinner ---

CorvelProgressSpinner::CorvelProgressSpinner(double size, double lineWidth, const QColor& tint, QWidget* parent)
    : QWidget(parent), m_size(size), m_lineWidth(lineWidth), m_tint(tint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    const int edge = int(std::ceil(size));
    setFixedSize(edge, edge);
    m_rotation.setStartValue(0.0);
    m_rotation.setEndValue(360.0);
    // One full turn every 800 ms, repeating without end.
    m_rotation.setDuration(800);
    m_rotation.setLoopCount(-1);
    connect(&m_rotation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_angle = value.toDouble();
        update();
    });
}

QSize CorvelProgressSpinner::sizeHint() const
{
    return size();
}

void CorvelProgressSpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    if (!CorvelMotion::reduceMotion())
        m_rotation.start();
}

void CorvelProgressSpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(0, 0, m_size, m_size);
    // Rotates the painter about the square's centre so the arc spins in place.
    painter.translate(bounds.center());
    painter.rotate(m_angle);
    painter.translate(-bounds.center());
    QPen pen(m_tint, m_lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    // Inset by half the line width so the stroke is not clipped at the widget's edges.
    const double inset = m_lineWidth / 2;
    // A three-quarter arc starting at three o'clock, running clockwise.
    painter.drawArc(bounds.adjusted(inset, inset, -inset, -inset), 0, -270 * 16);
}

// --- pill badge ---

CorvelPillBadge::CorvelPillBadge(const QString& text, const QColor& tint, CorvelPillBadgeStyle style, QWidget* parent)
    : QWidget(parent), m_text(text), m_tint(tint), m_style(style)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont CorvelPillBadge::labelFont() const
{
    QFont font = CorvelTypeface::body(12, QFont::Bold).font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    return font;
}

QColor CorvelPillBadge::fillColor() const
{
    // The soft style fills at 18 percent of the tint's own alpha: a tint at alpha 1 gives 0.18.
    return m_style == CorvelPillBadgeStyle::solid ? m_tint : withOpacity(m_tint, 0.18 * m_tint.alphaF());
}

QColor CorvelPillBadge::textColor() const
{
    return m_style == CorvelPillBadgeStyle::solid ? Color::white() : m_tint;
}

QSize CorvelPillBadge::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    // Measures the uppercase text as drawn, adding 6 points each side and 2 above and below.
    return QSize(int(std::ceil(metrics.horizontalAdvance(shownText()) + 12)), int(std::ceil(metrics.height() + 4)));
}

void CorvelPillBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    // A radius of half the height gives fully round ends.
    const double radius = bounds.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    painter.drawRoundedRect(bounds, radius, radius);
    painter.setFont(labelFont());
    painter.setPen(textColor());
    painter.drawText(bounds, Qt::AlignCenter, shownText());
}

// --- count badge ---

CorvelCountBadge::CorvelCountBadge(qint64 count, const QColor& tint, QWidget* parent) : QLabel(parent)
{
    // The kit's face, like every other text of the window (the platform's rounded face is not
    // installed here).
    setFont(CorvelTypeface::body(12, QFont::DemiBold).font());
    setTextFormat(Qt::PlainText);
    setCount(count);
    setTint(tint);
}

QString CorvelCountBadge::format(qint64 count)
{
    // QString::number gives plain digits with a leading minus for negatives: 12345 shows as
    // "12345".
    return QString::number(count);
}

void CorvelCountBadge::setCount(qint64 count)
{
    setText(format(count));
}

void CorvelCountBadge::setTint(const QColor& tint)
{
    setTextColor(this, tint);
}

// --- section header ---

void applySectionHeaderStyle(QWidget* widget)
{
    // Kept as a free function so other widgets can take the section header's look.
    widget->setFont(CorvelTypeface::body(13, QFont::Medium).font());
    setTextColor(widget, Color::corvelTextSecondary());
}

CorvelSectionHeader::CorvelSectionHeader(const QString& title, QWidget* parent) : QLabel(title, parent)
{
    setTextFormat(Qt::PlainText);
    applySectionHeaderStyle(this);
}

// --- kit divider ---

CorvelDivider::CorvelDivider(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QRectF CorvelDivider::lineRect() const
{
    // A width of 100 gives a line from x 12 to 88; below 24 the width is 0 and nothing shows.
    return QRectF(12, 0, std::max(0, width() - 24), 1);
}

void CorvelDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(lineRect(), Color::corvelDivider());
}

} // namespace corvel
