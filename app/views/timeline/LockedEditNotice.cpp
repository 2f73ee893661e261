/*
 * Shows a fading capsule notice each time the refusal count rises above the last count seen, then
 * fades it out after a fixed wait. setRejectionCount compares the new count with m_seenCount; a
 * rise calls setNoticeVisible(true) and restarts the single-shot timer, and the timer's timeout
 * fades the notice out again. The fade animation drives the opacity effect, and the widget is
 * hidden only once a fade-out has finished. sizeHint and paintEvent share the padding constants,
 * so the painted capsule fits the hinted size.
 */
#include "views/timeline/LockedEditNotice.h"

#include "CorvelIcon.h"
#include "views/timeline/DoneStripeOverlay.h"
#include "views/timeline/TimelineStyle.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

namespace {
// A transparent strip above the capsule: sizeHint adds it to the height and paintEvent starts the
// capsule below it.
constexpr double topPadding = 6;
constexpr double hPadding = 10;
constexpr double vPadding = 5;
constexpr double iconSize = 11;
constexpr double iconGap = 4;

QFont noticeFont() { return TimelineStyle::systemFont(11, QFont::Medium); }
}

LockedEditNotice::LockedEditNotice(QWidget* parent) : QWidget(parent)
{
    // Clicks pass through to the timeline lanes underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAccessibleName(text());
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(visibleMs);
    connect(&m_hideTimer, &QTimer::timeout, this, [this]() { setNoticeVisible(false); });
    m_opacity = new QGraphicsOpacityEffect(this);
    // Starts fully transparent, so the first show fades in from nothing.
    m_opacity->setOpacity(0);
    setGraphicsEffect(m_opacity);
    m_fade = new QPropertyAnimation(m_opacity, "opacity", this);
    m_fade->setDuration(fadeMs);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_fade, &QPropertyAnimation::finished, this, [this]() {
        // If a show arrived during the fade-out, m_visible is true again and the widget stays up.
        if (!m_visible)
            hide();
    });
    hide();
}

void LockedEditNotice::setBaseline(int count) { m_seenCount = count; }

void LockedEditNotice::setRejectionCount(int count)
{
    // A count that is not higher only becomes the new seen count, so a later rise from there still
    // shows the notice: seen 3, count 1 gives seen 1, and then count 2 shows it.
    if (count <= m_seenCount) {
        m_seenCount = count;
        return;
    }
    m_seenCount = count;
    setNoticeVisible(true);
    // Restarting a running single-shot timer resets the wait, so the last refusal sets when the
    // notice leaves.
    m_hideTimer.start();
}

void LockedEditNotice::setNoticeVisible(bool visible)
{
    // Repeated shows while already visible do not restart the fade.
    if (m_visible == visible)
        return;
    m_visible = visible;
    if (visible) {
        show();
        // Raised so the notice draws over the sibling widgets in the timeline area.
        raise();
    }
    m_fade->stop();
    // Starting from the current opacity lets a reversed fade continue from where it stopped
    // instead of jumping.
    m_fade->setStartValue(m_opacity->opacity());
    m_fade->setEndValue(visible ? 1.0 : 0.0);
    m_fade->start();
}

QSize LockedEditNotice::sizeHint() const
{
    const QFontMetricsF metrics(noticeFont());
    const double width = hPadding * 2 + iconSize + iconGap + metrics.horizontalAdvance(text());
    // The row is as tall as the taller of the text line and the icon, plus the padding and the top
    // strip.
    const double height = topPadding + vPadding * 2 + std::max(metrics.height(), iconSize);
    // Rounded up so the text is not clipped by a fraction of a pixel.
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void LockedEditNotice::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule(0, topPadding, width(), height() - topPadding);
    QColor fill = DoneStripeOverlay::tint();
    fill.setAlphaF(0.92f);
    QPainterPath path;
    // A corner radius of half the height gives fully round ends.
    path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.fillPath(path, fill);
    const QImage lock = corvel::CorvelIcon::render(corvel::CorvelIcon::SourceKind::sfSymbol, QStringLiteral("lock.fill"),
                                                   iconSize, Qt::white, devicePixelRatioF());
    double x = hPadding;
    if (!lock.isNull()) {
        painter.drawImage(QRectF(x, capsule.center().y() - iconSize / 2, iconSize, iconSize), lock);
    }
    // The text keeps its place after the icon slot even when the icon failed to render, matching
    // sizeHint.
    x += iconSize + iconGap;
    painter.setPen(Qt::white);
    painter.setFont(noticeFont());
    painter.drawText(QRectF(x, capsule.top(), capsule.width() - x, capsule.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
}
