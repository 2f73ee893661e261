#pragma once
// Two companions of the dock column: a narrow full-height chevron button that shows or hides a
// docked column, and a frame that keeps its content laid out at its last width while frozen.
#include "CorvelFloatingPanel.h"

#include <QAbstractButton>
#include <QPointer>
#include <optional>

namespace corvel {

class CorvelDockCollapseStrip : public QAbstractButton {
    Q_OBJECT
public:
    CorvelDockCollapseStrip(bool isCollapsed, CorvelHorizontalEdge edge, QWidget* parent = nullptr);
    bool isCollapsed() const { return m_isCollapsed; }
    void setCollapsed(bool collapsed);
    bool pointsLeading() const;
    QString chevronSymbol() const;
    QString tooltipText() const;
    bool isHovering() const { return m_isHovering; }
    QColor chevronColor() const;
    QColor fillColor() const;
    QSize sizeHint() const override { return QSize(16, 44); }

signals:
    void collapsedChanged(bool collapsed);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool m_isCollapsed;
    CorvelHorizontalEdge m_edge;
    bool m_isHovering = false;
};

// View.corvelFrozenLayoutWidth(while:): while frozen, the content keeps the width it last had
// unfrozen, anchored top-left and clipped to the frame.
class CorvelFrozenWidthFrame : public QWidget {
    Q_OBJECT
public:
    explicit CorvelFrozenWidthFrame(QWidget* content, QWidget* parent = nullptr);
    void setFrozen(bool frozen);
    bool isFrozen() const { return m_isFrozen; }
    std::optional<int> restingWidth() const { return m_restingWidth; }
    QWidget* content() const { return m_content; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    QPointer<QWidget> m_content;
    bool m_isFrozen = false;
    std::optional<int> m_restingWidth;
};

} // namespace corvel
