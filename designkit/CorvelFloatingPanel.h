#pragma once
// Panels that float over or beside a window's content: the collapsible floating panel card, the
// never-collapsing glass section, a fixed-width column of such cards and a small panel toggle.
#include "CorvelTooltip.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace corvel {

class CorvelIconImage;
class CorvelStyledButton;

struct CorvelPanelColors {
    QColor cardFill;
    QColor cardStroke;
    QColor textColor;
    QColor iconColor;
    // The colours every glass section of the application uses.
    static CorvelPanelColors glassSectionDefaults();
};

// A caller's drag on the panel header: called with the vertical translation while dragging (a
// drag starts after 4 points) and once at the end.
struct CorvelHeaderDrag {
    std::function<void(double translationY)> changed;
    std::function<void(double translationY)> ended;
};

class CorvelFloatingPanel : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::optional<QString> icon;
        bool isCollapsed = false;
        std::function<void()> onToggleCollapse;
        std::function<void()> onExpand;
        std::function<void()> onClose;
        std::optional<CorvelHeaderDrag> headerDrag;
        CorvelPanelColors colors = CorvelPanelColors::glassSectionDefaults();
    };

    // Takes over `content` as the panel body.
    CorvelFloatingPanel(const QString& title, Options options, QWidget* content, QWidget* parent = nullptr);

    bool isCollapsed() const { return m_options.isCollapsed; }
    void setCollapsed(bool collapsed);
    bool hasChevron() const { return m_chevron != nullptr; }
    double chevronRotation() const;
    QWidget* header() const { return m_header; }
    QWidget* content() const { return m_content; }
    CorvelStyledButton* expandButton() const { return m_expand; }
    CorvelStyledButton* closeButton() const { return m_close; }
    QString accessibleState() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    Options m_options;
    QWidget* m_header = nullptr;
    CorvelIconImage* m_chevron = nullptr;
    QLabel* m_title = nullptr;
    CorvelStyledButton* m_expand = nullptr;
    CorvelStyledButton* m_close = nullptr;
    QPointer<QWidget> m_content;
    QWidget* m_body = nullptr;
    std::optional<QPointF> m_pressAt;
    bool m_dragging = false;
};

// A titled section card: a floating panel that never collapses and has no header buttons.
class CorvelGlassSection : public CorvelFloatingPanel {
    Q_OBJECT
public:
    CorvelGlassSection(const QString& title, const std::optional<QString>& icon, QWidget* content,
                       const CorvelPanelColors& colors = CorvelPanelColors::glassSectionDefaults(),
                       QWidget* parent = nullptr);
};

enum class CorvelHorizontalEdge { leading, trailing };

// A fixed-width column of cards (8 apart), padded 8 at top, bottom and the outer side.
class CorvelFloatingPanelColumn : public QWidget {
    Q_OBJECT
public:
    CorvelFloatingPanelColumn(double width, CorvelHorizontalEdge edge, QWidget* parent = nullptr);
    void addPanel(QWidget* panel);
    CorvelHorizontalEdge edge() const { return m_edge; }

private:
    CorvelHorizontalEdge m_edge;
    QVBoxLayout* m_stack = nullptr;
};

// A small icon button whose icon takes the accent colour while the panel it controls is shown.
class CorvelPanelToggleButton : public QWidget {
    Q_OBJECT
public:
    CorvelPanelToggleButton(const QString& icon, bool isActive, const QString& help, std::function<void()> action,
                            QWidget* parent = nullptr);
    void setActive(bool isActive);
    bool isActive() const { return m_isActive; }
    QColor iconColor() const;
    CorvelStyledButton* button() const { return m_button; }

private:
    bool m_isActive;
    CorvelStyledButton* m_button = nullptr;
};

} // namespace corvel
