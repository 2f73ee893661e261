#pragma once
// The "arrow.up.arrow.down" button beside every line of the classic script list: its popover
// asks for a position counted from 1 ("5 / 12") and hands onMove the 0-based target, limited to
// the list ("Top", "Bottom", "Move").
#include <QPointer>
#include <QToolButton>
#include <functional>

#include "views/scriptintake/LinePopover.h"
class QLabel;
class QLineEdit;
class QPushButton;

class MoveToPositionButton : public QToolButton {
    Q_OBJECT
public:
    MoveToPositionButton(qsizetype currentIndex, qsizetype totalCount, std::function<void(qsizetype)> onMove,
                         QWidget* parent = nullptr);

    void setPosition(qsizetype currentIndex, qsizetype totalCount);
    void setOnMove(std::function<void(qsizetype)> onMove) { m_onMove = std::move(onMove); }

    void open();
    void moveToTop();
    void moveToBottom();
    void moveToTyped();
    qint64 targetPosition() const { return m_targetPosition; }

    LinePopover* popover() const { return m_popover; }
    QLineEdit* positionField() const { return m_field; }
    QLabel* totalLabel() const { return m_total; }

private:
    void build();
    void finish(qsizetype target);

    qsizetype m_currentIndex;
    qsizetype m_totalCount;
    std::function<void(qsizetype)> m_onMove;
    qint64 m_targetPosition = 1;

    QPointer<LinePopover> m_popover;
    QLineEdit* m_field = nullptr;
    QLabel* m_total = nullptr;
};
