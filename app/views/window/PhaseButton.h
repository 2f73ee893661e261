#pragma once
// One tab of the phase header: the phase's icon and title on a capsule; drawn active when the
// phase is current, reachable while the phase is at most one beyond the highest completed one,
// else locked at half opacity. A click on a reachable tab makes its phase current.
#include "model/WorkflowPhase.h"

#include <QAbstractButton>
#include <QPointer>

class AppState;

class PhaseButton : public QAbstractButton {
    Q_OBJECT
public:
    PhaseButton(AppState& appState, WorkflowPhase phase, QWidget* parent = nullptr);

    WorkflowPhase phase() const { return m_phase; }
    // Computed afresh on every call from the state.
    bool isPhaseEnabled() const;
    bool isActive() const;
    bool isHovered() const { return m_hovered; }
    // The colour of icon and title for the current state.
    QColor foregroundColor() const;
    // Whether the hover fill is drawn now.
    bool drawsHoverFill() const { return m_hovered && isPhaseEnabled() && !isActive(); }

    // In a narrow header the tab drops its icon and tightens its insets; the title stays whole.
    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void refresh();
    QFont titleFont() const;

    QPointer<AppState> m_state;
    WorkflowPhase m_phase;
    bool m_hovered = false;
    bool m_compact = false;
};
