/*
 * Builds a card as a vertical stack. A header row appears only when a title is given, with a
 * tinted icon only when a symbol is also given, and a body takes the content and the remaining
 * height. resizeEvent masks the widget, children included, to a radius-12 shape, and paintEvent
 * fills that shape with either a solid control colour or HUD material under a black wash at 0.75.
 */
#include "views/components/GlassSection.h"

#include "CorvelButtonStyles.h"
#include "CorvelColor.h"
#include "CorvelIcon.h"
#include "CorvelTypography.h"
#include "views/components/VisualEffectView.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace corvel;

QColor GlassSection::controlBackground()
{
    return QColor(30, 30, 30);
}

GlassSection::GlassSection(const std::optional<QString>& title, const std::optional<QString>& systemImage,
                           QWidget* content, bool adaptiveBackground, QWidget* parent)
    : QWidget(parent), m_adaptiveBackground(adaptiveBackground), m_content(content)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    // Without a title, m_header and m_title stay null, so hasHeader is false and shownTitle is
    // empty.
    if (title) {
        m_header = new QWidget(this);
        auto* header = new QHBoxLayout(m_header);
        header->setContentsMargins(12, 8, 12, 0);
        header->setSpacing(6);
        if (systemImage) {
            auto* icon = new CorvelIconImage(*systemImage, 12, m_header);
            icon->setTint(Color::rgb(1, 1, 1, 0.55)); // the secondary label colour
            header->addWidget(icon, 0, Qt::AlignVCenter);
        }
        m_title = new QLabel(title->toUpper(), m_header);
        // Plain text, so any markup in the title is shown literally.
        m_title->setTextFormat(Qt::PlainText);
        // The application's section header face: the system font at 11 points, semibold.
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setWeight(QFont::DemiBold);
        setKitPointSize(font, 11);
        m_title->setFont(font);
        setTextColor(m_title, Color::rgb(1, 1, 1, 0.25)); // the tertiary label colour
        header->addWidget(m_title, 0, Qt::AlignVCenter);
        header->addStretch(1);
        stack->addWidget(m_header);
    }
    auto* body = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(body);
    // The body has no top inset; the stack's spacing of 8 separates it from the header.
    bodyLayout->setContentsMargins(12, 0, 12, 12);
    if (content) {
        content->setParent(body);
        bodyLayout->addWidget(content);
    }
    stack->addWidget(body, 1);
}

QString GlassSection::shownTitle() const
{
    return m_title ? m_title->text() : QString();
}

void GlassSection::resizeEvent(QResizeEvent*)
{
    // The whole card is clipped to its rounded rectangle.
    const QPainterPath path = corvelRoundedPath(QRectF(rect()), 12);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void GlassSection::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = corvelRoundedPath(QRectF(rect()), 12);
    // The adaptive path returns before any clipping, since a solid fill of the path needs none.
    if (m_adaptiveBackground) {
        painter.fillPath(path, controlBackground());
        return;
    }
    // Clipping keeps the rectangular material inside the rounded corners.
    painter.setClipPath(path);
    VisualEffectView::paintMaterial(painter, QRectF(rect()), CorvelMaterial::hudWindow);
    painter.fillPath(path, Color::rgb(0, 0, 0, 0.75));
}
