#pragma once
// A vertical column of collapsible floating panels docked at a window edge. The user changes its
// width on a handle at its inner edge, collapses a panel by clicking its header, shares the height
// between neighbouring expanded panels on the divider between them, and reorders panels by
// dragging a header. Width, shares and order are stored under a caller's key (".width",
// ".shares", ".order") when a drag ends, and a new column with that key starts from them.
#include "CorvelDockMath.h"
#include "CorvelFloatingPanel.h"

#include <QHash>
#include <QWidget>
#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;
class UserDefaults;

namespace corvel {

namespace CorvelDockMetrics {
inline constexpr double collapsedPanelHeight = 36;
inline constexpr double gap = 8;
inline constexpr double widthHandleThickness = 9;
} // namespace CorvelDockMetrics

enum class CorvelDockHeightMode { shared, content };

struct CorvelDockPanel {
    QString id;
    QString title;
    std::optional<QString> icon;
    double minHeight = 0;
    // The caller's expanded flag.
    std::function<bool()> isExpanded;
    std::function<void(bool)> setExpanded;
    CorvelPanelColors colors = CorvelPanelColors::glassSectionDefaults();
    QWidget* content = nullptr;
};

class CorvelDockColumn : public QWidget {
    Q_OBJECT
public:
    struct Config {
        std::optional<QString> persistenceKey;
        CorvelHorizontalEdge edge = CorvelHorizontalEdge::trailing;
        CorvelDockHeightMode heightMode = CorvelDockHeightMode::shared;
        double minWidth = 240;
        double idealWidth = 300;
        double maxWidth = 480;
        double topInset = 0;
    };

    CorvelDockColumn(const Config& config, const QList<CorvelDockPanel>& panels, QWidget* parent = nullptr,
                     UserDefaults* defaults = nullptr);

    // H less the collapsed rows (36 each) and the gaps between rows (8 each), at least 0.
    static double availableHeight(double columnHeight, int panelCount, int expandedCount);

    double columnWidth() const { return m_width; }
    CorvelDockMath::ShareMap shares() const { return m_shares; }
    QStringList storedOrder() const { return m_order; }
    // The panels by stored order (unlisted ones after, in declaration order).
    QStringList orderedPanelIDs() const;
    QStringList expandedIDs() const;
    CorvelDockMath::ShareMap minHeights() const;
    // The current row heights in display order.
    QList<double> rowHeights() const;
    CorvelFloatingPanel* panelView(const QString& id) const { return m_views.value(id); }
    bool isResizingWidth() const { return m_dragStartWidth.has_value(); }

    void togglePanel(const QString& id);
    // The gestures, as the handles drive them.
    void dragWidth(double translationX);
    void endWidthDrag();
    void dragDivider(int dividerIndex, double translationY);
    void endDividerDrag();
    void dragReorder(const QString& id, double translationY);
    void endReorder(const QString& id, double translationY);

signals:
    void resizingWidthChanged(bool resizing);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    QRectF panelArea() const;
    double sharedAvailableHeight() const;

    Config m_config;
    QList<CorvelDockPanel> m_panels;
    UserDefaults& m_defaults;
    double m_width;
    CorvelDockMath::ShareMap m_shares;
    QStringList m_order;
    std::optional<double> m_dragStartWidth;
    std::optional<CorvelDockMath::ShareMap> m_dragStartShares;
    std::optional<std::pair<QString, double>> m_reorderDrag;
    QHash<QString, CorvelFloatingPanel*> m_views;
    QWidget* m_widthHandle = nullptr;
    QList<QWidget*> m_dividers;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_contentStack = nullptr;
};

} // namespace corvel
