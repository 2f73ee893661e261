#pragma once
// The two-pane window shell: a base layer over the whole window (HUD material under the base
// colour), a sidebar column on the left whose width the user drags on a 9-point handle, and the
// content pane taking the rest. The sidebar sits in an inset rounded card (radius 14, 8 points
// from the window's edges) or fills a flush strip.
#include <QColor>
#include <QPointer>
#include <QWidget>
#include <optional>

class UserDefaults;

namespace corvel {

class CorvelAppearanceSettings;

struct CorvelSplitShellConfig {
    QColor baseColor = QColor(0, 0, 0);
    double baseOpacity = 0.7;
    QColor sidebarCardColor = QColor(0, 0, 0);
    double sidebarCardOpacity = 0.65;
    bool sidebarShowsCard = true;
    double minSidebarWidth = 200;
    double idealSidebarWidth = 240;
    double maxSidebarWidth = 320;
    // The user-defaults key of the stored width, used verbatim; absent: never read or written.
    std::optional<QString> persistenceKey;
};

class CorvelSplitShell : public QWidget {
    Q_OBJECT
public:
    static constexpr double cardInset = 8;
    static constexpr double cardRadius = 14;
    static constexpr double handleWidth = 9;

    // Takes over `sidebar` and `content` as children. Settings are read from `defaults` (the
    // shared user defaults when null).
    CorvelSplitShell(const CorvelSplitShellConfig& config, QWidget* sidebar, QWidget* content, QWidget* parent = nullptr,
                     UserDefaults* defaults = nullptr);

    // The clamping rule: raised to the minimum, then lowered to the maximum (the maximum wins).
    static double clampWidth(double value, double minWidth, double maxWidth);
    // The start width: the clamped ideal, replaced by a stored value above 0 (clamped).
    static double startWidth(const CorvelSplitShellConfig& config, UserDefaults& defaults);

    double sidebarWidth() const { return m_sidebarWidth; }
    bool isSidebarCollapsed() const { return m_collapsed; }
    void setSidebarCollapsed(bool collapsed);
    // New colours (for example after the appearance changed).
    void setColors(const QColor& baseColor, double baseOpacity, const QColor& sidebarCardColor, double sidebarCardOpacity);
    const CorvelSplitShellConfig& config() const { return m_config; }
    // Takes its colours from the stored appearance now and whenever it changes.
    void followAppearance(CorvelAppearanceSettings* appearance);

    // The drag on the handle: started at the first movement, recomputed from the start width at
    // every step, stored (with a persistence key) when it ends.
    void dragHandle(double horizontalTranslation);
    void endHandleDrag();
    bool isDragging() const { return m_dragStartWidth.has_value(); }

    QWidget* sidebar() const { return m_sidebar; }
    QWidget* content() const { return m_content; }
    QWidget* resizeHandle() const { return m_handle; }
    // The sidebar card's rectangle (with the card) or the sidebar strip's.
    QRectF sidebarRect() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutPanes();

    CorvelSplitShellConfig m_config;
    UserDefaults& m_defaults;
    double m_sidebarWidth;
    std::optional<double> m_dragStartWidth;
    bool m_collapsed = false;
    QPointer<QWidget> m_sidebar;
    QPointer<QWidget> m_content;
    QWidget* m_handle = nullptr;
};

} // namespace corvel
