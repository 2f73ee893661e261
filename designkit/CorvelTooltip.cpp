/*
 * Puts a custom tooltip on a widget: install stores the CorvelTooltip in a dynamic property on the
 * anchor and filters the anchor's events. Hover entry starts a delayed check, and if the pointer
 * is still inside, setShown creates a CorvelTooltipPill as a child of the anchor's window on first
 * use, places it and fades it in, while a single-shot timer hides it later. placePill combines
 * anchorFrame and containerBounds, both in window coordinates, with the pure functions in
 * CorvelTooltipPositioning, which return the shift that keeps the pill inside its container.
 * Leaving, releasing a mouse button or hiding the anchor hides the pill again.
 */
#include "CorvelTooltip.h"

#include "CorvelButtonStyles.h"
#include "CorvelColor.h"
#include "CorvelTypography.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QScreen>
#include <cmath>
#include <limits>

namespace corvel {

namespace {
// Dynamic property on the anchor that holds its CorvelTooltip; of() reads it back.
const char* const tooltipProperty = "corvelTooltip";
// Boolean property set by markContainer, which containerBounds looks for on the anchor's
// ancestors.
const char* const containerProperty = "corvelTooltipContainer";
} // namespace

namespace CorvelTooltipPositioning {

// Example: an anchor centred at x = 20, a pill 100 wide, bounds starting at 0 and a margin of 8
// give left = -30, so the shift is 8 - (-30) = 38 and the pill starts at 8. When the pill is wider
// than the bounds, the left test fires first and the right edge is not corrected.
double horizontalCorrection(const QRectF& anchorFrame, const QSizeF& pillSize, const QRectF& bounds, double margin)
{
    // The negated comparisons make empty, negative and NaN sizes all give no shift.
    if (!(pillSize.width() > 0) || !(bounds.width() > 0))
        return 0;
    const double mid = anchorFrame.center().x();
    const double left = mid - pillSize.width() / 2;
    if (left < bounds.left() + margin)
        return (bounds.left() + margin) - left;
    const double right = mid + pillSize.width() / 2;
    const double maxX = bounds.left() + bounds.width();
    if (right > maxX - margin)
        return (maxX - margin) - right;
    return 0;
}

double verticalCorrection(const QRectF& anchorFrame, const QSizeF& pillSize, const QRectF& bounds, CorvelEdge edge,
                          double gap, double margin)
{
    if (!(pillSize.height() > 0) || !(bounds.height() > 0))
        return 0;
    // Example: an anchor top of 10, a gap of 8 and a pill 30 tall put the pill top at -28; with
    // bounds from 0 and a margin of 8 the shift is 36, moving the pill down over the anchor rather
    // than below it.
    if (edge == CorvelEdge::top) {
        const double top = anchorFrame.top() - gap - pillSize.height();
        if (top < bounds.top() + margin)
            return (bounds.top() + margin) - top;
        return 0;
    }
    // Every edge other than top is treated as a pill below the anchor.
    const double bottom = anchorFrame.top() + anchorFrame.height() + gap + pillSize.height();
    const double maxY = bounds.top() + bounds.height();
    if (bottom > maxY - margin)
        return (maxY - margin) - bottom;
    return 0;
}

QRectF currentContainerBounds(const QWidget* anchor)
{
    // The first two cases are in window coordinates with their origin at 0,0, matching
    // anchorFrame.
    if (const QWidget* active = QApplication::activeWindow())
        return QRectF(QPointF(0, 0), QSizeF(active->size()));
    if (anchor && anchor->window())
        return QRectF(QPointF(0, 0), QSizeF(anchor->window()->size()));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return QRectF(screen->availableGeometry());
    // A quarter of the largest double keeps both the width and left + width finite while still
    // being too large to trigger any correction.
    const double quarter = std::numeric_limits<double>::max() / 4;
    return QRectF(-quarter, -quarter, 2 * quarter, 2 * quarter);
}

} // namespace CorvelTooltipPositioning

// The pill itself: laid out at its ideal size, at most 220 points wide.
class CorvelTooltipPill : public QWidget {
public:
    CorvelTooltipPill(const QString& text, const std::optional<QString>& shortcut, QWidget* parent)
        : QWidget(parent), m_text(text), m_shortcut(shortcut)
    {
        // Pointer events pass through the pill to whatever lies beneath it, the anchor included.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
        // Sized once from its content; the text and the shortcut never change after construction.
        resize(idealSize());
    }

    void setOpacity(double opacity)
    {
        m_opacity = opacity;
        update();
    }
    double opacity() const { return m_opacity; }

    static QFont textFont() { return corvelFont(12, CorvelFontWeight::medium).font(); }
    static QFont shortcutFont() { return corvelFont(12, CorvelFontWeight::regular).font(); }

    QSize idealSize() const
    {
        const QSizeF text = textSize();
        double width = text.width();
        double height = text.height();
        if (m_shortcut) {
            const QSizeF shortcut = shortcutSize();
            width = std::max(width, shortcut.width());
            height += 2 + shortcut.height();
        }
        // The 16 is 8 points of padding on each side, the 8 is 4 above and 4 below, and the 2
        // separates the shortcut line. Example: text of 150 by 15 and a shortcut of 80 by 15 give
        // 166 by 40.
        return QSize(int(std::ceil(width + 16)), int(std::ceil(height + 8)));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(m_opacity);
        const QRectF bounds(rect());
        painter.fillPath(corvelRoundedPath(bounds, 6), Color::rgb(0.17, 0.17, 0.18));
        strokeInside(painter, bounds, 6, Color::rgb(1, 1, 1, 0.08), 1);
        const QSizeF text = textSize();
        // The top at 4 matches the vertical padding in idealSize.
        const QRectF textRect(bounds.center().x() - text.width() / 2, 4, text.width(), text.height());
        painter.setFont(textFont());
        painter.setPen(Color::rgb(1, 1, 1, 0.9));
        painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_text);
        if (m_shortcut) {
            const QSizeF shortcut = shortcutSize();
            painter.setFont(shortcutFont());
            painter.setPen(Color::corvelTextTertiary());
            painter.drawText(QRectF(bounds.center().x() - shortcut.width() / 2, textRect.bottom() + 2, shortcut.width(),
                                    shortcut.height()),
                             Qt::AlignHCenter | Qt::AlignTop, *m_shortcut);
        }
    }

private:
    // Wrapped within the maximum width less the padding; lines centred.
    QSizeF textSize() const
    {
        const QFontMetricsF metrics(textFont());
        // The 10000-point height leaves wrapping unbounded downward; only the width is capped, at
        // 220 - 16 = 204.
        const QRectF bounds = metrics.boundingRect(QRectF(0, 0, CorvelTooltip::pillMaxWidth - 16, 10000),
                                                   Qt::AlignHCenter | Qt::TextWordWrap, m_text);
        return bounds.size();
    }
    QSizeF shortcutSize() const
    {
        const QFontMetricsF metrics(shortcutFont());
        // A long shortcut is measured at no more than 204 points wide, the same cap as the text.
        return QSizeF(std::min(metrics.horizontalAdvance(*m_shortcut), CorvelTooltip::pillMaxWidth - 16), metrics.height());
    }

    QString m_text;
    std::optional<QString> m_shortcut;
    double m_opacity = 1;
};

CorvelTooltip* CorvelTooltip::install(QWidget* anchor, const QString& text, const std::optional<QString>& shortcut,
                                      CorvelEdge edge)
{
    if (!anchor)
        return nullptr;
    // Deleting the earlier tooltip first clears its property and event filter, so installing a
    // blank text removes any existing tooltip and then returns null.
    delete of(anchor);
    if (!rendersPill(text))
        return nullptr;
    return new CorvelTooltip(anchor, text, shortcut, edge);
}

CorvelTooltip* CorvelTooltip::of(const QWidget* anchor)
{
    if (!anchor)
        return nullptr;
    // Yields null when the property is unset or holds something other than a CorvelTooltip.
    return qobject_cast<CorvelTooltip*>(anchor->property(tooltipProperty).value<QObject*>());
}

bool CorvelTooltip::rendersPill(const QString& text)
{
    return !text.trimmed().isEmpty();
}

void CorvelTooltip::markContainer(QWidget* container)
{
    if (container)
        container->setProperty(containerProperty, true);
}

// Parented to the anchor, so the tooltip is destroyed with it.
CorvelTooltip::CorvelTooltip(QWidget* anchor, const QString& text, const std::optional<QString>& shortcut,
                             CorvelEdge edge)
    : QObject(anchor), m_anchor(anchor), m_text(text), m_shortcut(shortcut), m_edge(edge)
{
    anchor->setProperty(tooltipProperty, QVariant::fromValue<QObject*>(this));
    anchor->setAccessibleName(text);
    anchor->setAccessibleDescription(shortcut ? QStringLiteral("Shortcut ") + *shortcut : QString());
    // Needed for the anchor to receive HoverEnter and HoverLeave, which the filter acts on.
    anchor->setAttribute(Qt::WA_Hover);
    anchor->installEventFilter(this);
    m_autoHide.setSingleShot(true);
    m_autoHide.setInterval(autoHideMs);
    // Hides without animation once autoHideMs has passed after a show.
    connect(&m_autoHide, &QTimer::timeout, this, [this] { setShown(false, false); });
    m_fade.setStartValue(0.0);
    m_fade.setEndValue(1.0);
    m_fade.setDuration(showAnimationMs);
    m_fade.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // The pill may not exist yet, or may already be gone with its window.
        if (m_pill)
            m_pill->setOpacity(value.toDouble());
    });
}

CorvelTooltip::~CorvelTooltip()
{
    // The QPointer is null when the anchor has already been destroyed.
    if (m_anchor) {
        m_anchor->removeEventFilter(this);
        m_anchor->setProperty(tooltipProperty, QVariant());
    }
    // The pill is a child of the anchor's window, not of this object, so it is deleted explicitly;
    // the QPointer makes this do nothing if the window already destroyed it.
    delete m_pill;
}

QWidget* CorvelTooltip::pill() const
{
    return m_pill;
}

QRectF CorvelTooltip::anchorFrame() const
{
    if (!m_anchor)
        return QRectF();
    const QWidget* window = m_anchor->window();
    // Window coordinates are what the pill, a child of that window, is moved in.
    return QRectF(QPointF(m_anchor->mapTo(window, QPoint(0, 0))), QSizeF(m_anchor->size()));
}

QRectF CorvelTooltip::containerBounds() const
{
    if (!m_anchor)
        return QRectF();
    const QWidget* window = m_anchor->window();
    // The walk starts at the parent, so a marked anchor does not bound its own tooltip, and it
    // stops at the window.
    for (const QWidget* ancestor = m_anchor->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (ancestor->property(containerProperty).toBool())
            return QRectF(QPointF(ancestor->mapTo(window, QPoint(0, 0))), QSizeF(ancestor->size()));
        if (ancestor->isWindow())
            break;
    }
    return CorvelTooltipPositioning::currentContainerBounds(m_anchor);
}

QSizeF CorvelTooltip::pillSize() const
{
    return m_pill ? QSizeF(m_pill->size()) : QSizeF();
}

QRectF CorvelTooltip::pillFrame() const
{
    return m_pill ? QRectF(m_pill->geometry()) : QRectF();
}

void CorvelTooltip::placePill()
{
    if (!m_pill || !m_anchor)
        return;
    const QRectF anchor = anchorFrame();
    const QSizeF size = pillSize();
    const QRectF bounds = containerBounds();
    const double dx = CorvelTooltipPositioning::horizontalCorrection(anchor, size, bounds, margin);
    const double dy = CorvelTooltipPositioning::verticalCorrection(anchor, size, bounds, m_edge, gap, margin);
    // Example: an anchor at 100,50 of 40 by 20 on the bottom edge and a pill of 60 by 24 with no
    // correction give x = 120 - 30 = 90 and y = 50 + 20 + 8 = 78.
    const double x = anchor.center().x() - size.width() / 2 + dx;
    const double y = m_edge == CorvelEdge::top ? anchor.top() - size.height() - gap + dy
                                               : anchor.top() + anchor.height() + gap + dy;
    m_pill->move(int(std::lround(x)), int(std::lround(y)));
    // Keeps the pill above any siblings added to the window after it.
    m_pill->raise();
}

void CorvelTooltip::setShown(bool shown, bool animated)
{
    // A repeated show does not restart the fade or the auto-hide timer, and a repeated hide does
    // nothing.
    if (m_isShown == shown)
        return;
    m_isShown = shown;
    m_fade.stop();
    if (shown && m_anchor) {
        if (!m_pill) {
            // Created on the first show only, then reused.
            m_pill = new CorvelTooltipPill(m_text, m_shortcut, m_anchor->window());
        }
        // An animated show starts transparent, and m_fade brings it to full opacity.
        m_pill->setOpacity(animated ? 0.0 : 1.0);
        placePill();
        m_pill->show();
        if (animated)
            m_fade.start();
        m_autoHide.start();
    } else {
        m_autoHide.stop();
        if (m_pill)
            m_pill->hide();
    }
}

bool CorvelTooltip::eventFilter(QObject* watched, QEvent* event)
{
    // Every event is passed on with false, so the anchor still handles it; only ToolTip is
    // consumed.
    if (watched != m_anchor)
        return false;
    switch (event->type()) {
    case QEvent::ToolTip:
        return true; // the platform's own tooltip never shows on a decorated widget
    case QEvent::Enter:
    case QEvent::HoverEnter:
        // Enter and HoverEnter can both arrive for one entry; the flag keeps it to a single
        // delayed check.
        if (!m_isHovering) {
            m_isHovering = true;
            // Each entry schedules one check; whichever check finds the pointer inside shows the pill.
            QTimer::singleShot(hoverDelayMs, this, [this] {
                if (m_isHovering)
                    setShown(true, true);
            });
        }
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
        if (m_isHovering) {
            m_isHovering = false;
            setShown(false, false);
        }
        break;
    case QEvent::MouseButtonRelease:
        // m_isHovering stays set here, so the pill stays hidden until the pointer leaves and
        // enters again.
        setShown(false, false);
        break;
    case QEvent::Hide:
        m_isHovering = false;
        setShown(false, false);
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // placePill does nothing while the pill has not been created.
        placePill();
        break;
    default:
        break;
    }
    return false;
}

} // namespace corvel
