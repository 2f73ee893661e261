/*
 * Paints one phase tab and keeps its enabled and checked flags in step with AppState. The
 * constructor subscribes to changes of the current and the highest completed phase. refresh()
 * recomputes both flags from the state and asks for a new size, because the active title uses a
 * heavier font and so measures wider. sizeHint() and paintEvent() use the same constants, so the
 * painted content fits the hinted width; compact mode drops the icon in both.
 */
#include "PhaseButton.h"

#include "CorvelButtonStyles.h"
#include "CorvelColor.h"
#include "CorvelIcon.h"
#include "CorvelTypography.h"
#include "model/AppState.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <QPainter>
#include <QPainterPath>

namespace {
// Sizes in pixels: a 13-pixel square icon, 6 between icon and title, 12 (compact 8) of padding
// left and right, and 6 above and below.
constexpr double iconEdge = 13;
constexpr double spacing = 6;
constexpr double insetH = 12;
constexpr double compactInsetH = 8;
constexpr double insetV = 6;
}

PhaseButton::PhaseButton(AppState& appState, WorkflowPhase phase, QWidget* parent)
    : QAbstractButton(parent)
    , m_state(&appState)
    , m_phase(phase)
{
    setText(WorkflowPhases::title(phase));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // Checked while its phase is current, so that assistive technology says which tab is.
    setCheckable(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this]() {
        // A click on a locked tab changes nothing in the state.
        if (m_state && isPhaseEnabled())
            m_state->setCurrentPhase(m_phase);
        refresh(); // a click toggles the checked state; the state decides it
    });
    connect(&appState, &AppState::changed, this, [this](AppState::Field field) {
        // Other fields cannot change what the tab shows, so they are ignored.
        if (field == AppState::Field::currentPhase || field == AppState::Field::highestCompletedPhase)
            refresh();
    });
    refresh();
}

bool PhaseButton::isPhaseEnabled() const
{
    if (!m_state)
        return false;
    // Reachable up to one step past the highest completed phase: with the highest completed at raw
    // value 1, phases up to raw value 2 are enabled and 3 is locked.
    return WorkflowPhases::rawValue(m_phase) <= WorkflowPhases::rawValue(m_state->highestCompletedPhase()) + 1;
}

bool PhaseButton::isActive() const
{
    return m_state && m_state->currentPhase() == m_phase;
}

QColor PhaseButton::foregroundColor() const
{
    if (isActive())
        return corvel::Color::white();
    return isPhaseEnabled() ? corvel::Color::corvelTextSecondary() : corvel::Color::corvelTextTertiary();
}

QFont PhaseButton::titleFont() const
{
    return corvel::corvelFont(14, isActive() ? corvel::CorvelFontWeight::demiBold : corvel::CorvelFontWeight::medium)
        .font();
}

void PhaseButton::refresh()
{
    // The checked flag follows the current phase rather than QAbstractButton's own toggling.
    setEnabled(isPhaseEnabled());
    setChecked(isActive());
    updateGeometry();
    update();
}

void PhaseButton::setCompact(bool compact)
{
    if (m_compact == compact)
        return;
    m_compact = compact;
    updateGeometry();
    update();
}

QSize PhaseButton::sizeHint() const
{
    const QFontMetricsF metrics(titleFont());
    // Example with a title 80 wide: compact gives 16 + 80 = 96 and normal gives 24 + 13 + 6 + 80 =
    // 123; the height is 12 plus the taller of icon and font line.
    const double width = m_compact ? compactInsetH * 2 + std::ceil(metrics.horizontalAdvance(text()))
                                   : insetH * 2 + iconEdge + spacing + metrics.horizontalAdvance(text());
    const double height = insetV * 2 + std::max(iconEdge, metrics.height());
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void PhaseButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isPhaseEnabled() ? 1.0 : 0.5);
    const QRectF capsule = QRectF(rect());
    const double radius = capsule.height() / 2;
    painter.fillPath(corvel::corvelRoundedPath(capsule, radius), corvel::Color::corvelChipFill());
    if (drawsHoverFill())
        painter.fillPath(corvel::corvelRoundedPath(capsule, radius), corvel::Color::corvelHover());
    if (isActive()) {
        painter.fillPath(corvel::corvelRoundedPath(capsule, radius), corvel::Color::corvelSelection());
        corvel::strokeInside(painter, capsule, radius, corvel::Color::corvelAccent(), 1.5);
    }

    const QColor foreground = foregroundColor();
    const QFont font = titleFont();
    const QFontMetricsF metrics(font);
    const double iconWidth = m_compact ? 0 : iconEdge + spacing;
    const double contentWidth = iconWidth + metrics.horizontalAdvance(text());
    // The content is centred in the capsule; clamping at 0 makes a capsule narrower than its
    // content start drawing at the left edge instead of at a negative x.
    double x = std::max(0.0, (capsule.width() - contentWidth) / 2);
    if (!m_compact) {
        const QImage icon = corvel::CorvelIcon::render(corvel::CorvelIcon::SourceKind::sfSymbol, WorkflowPhases::icon(m_phase),
                                                       iconEdge, foreground, devicePixelRatioF());
        // A null icon leaves its space empty, so the title does not shift.
        if (!icon.isNull())
            painter.drawImage(QRectF(x, (capsule.height() - iconEdge) / 2, iconEdge, iconEdge), icon);
    }
    x += iconWidth;
    painter.setFont(font);
    painter.setPen(foreground);
    painter.drawText(QRectF(x, 0, capsule.width() - x, capsule.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void PhaseButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void PhaseButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}
