/*
 * The constructor hosts the content edge to edge and wires the animation to m_amount.
 * setDropTargeted animates m_amount towards 1 or 0, and paintEvent cross-fades the dashed and
 * solid borders by it.
 */
#include "views/components/GlassDropZone.h"

#include "CorvelButtonStyles.h"
#include "CorvelColor.h"

#include <QPainterPath>
#include <QVBoxLayout>

using namespace corvel;

GlassDropZone::GlassDropZone(QWidget* content, bool showDashedBorder, QWidget* parent)
    : QWidget(parent), m_content(content), m_showDashedBorder(showDashedBorder)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content) {
        content->setParent(this);
        layout->addWidget(content);
    }
    m_animation.setDuration(120);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    // Each animation step stores the value and repaints; this is the only place m_amount changes.
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_amount = value.toDouble();
        update();
    });
}

void GlassDropZone::setDropTargeted(bool targeted)
{
    if (m_targeted == targeted)
        return;
    m_targeted = targeted;
    m_animation.stop();
    // Starting from the current amount lets a reversal mid-way continue from where the border is
    // instead of jumping.
    m_animation.setStartValue(m_amount);
    m_animation.setEndValue(targeted ? 1.0 : 0.0);
    m_animation.start();
}

void GlassDropZone::resizeEvent(QResizeEvent*)
{
    const QPainterPath path = corvelRoundedPath(QRectF(rect()), 12);
    // The mask clips the content to the radius-12 shape as well.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void GlassDropZone::paintEvent(QPaintEvent*)
{
    // With the border off nothing is painted, including the solid targeted border.
    if (!m_showDashedBorder)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF inner = QRectF(rect()).adjusted(1, 1, -1, -1); // inside the edge by half the 2-point line
    const QPainterPath path = corvelRoundedPath(inner, 11);
    // Mid-animation both borders are drawn: at amount 0.25, the dashed line at opacity 0.75 and
    // the solid one at 0.25.
    if (m_amount < 1) {
        QPen dashed(Color::corvelDivider(), 2, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        dashed.setDashPattern({ 4, 4 }); // in units of the line width: 8 on, 8 off
        dashed.setDashOffset(0);
        dashed.setMiterLimit(10);
        painter.setOpacity(1 - m_amount);
        painter.setPen(dashed);
        painter.drawPath(path);
    }
    if (m_amount > 0) {
        QPen solid(Color::corvelAccent(), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        solid.setMiterLimit(10);
        painter.setOpacity(m_amount);
        painter.setPen(solid);
        painter.drawPath(path);
    }
}
