#pragma once
// The kit's own window chrome: windows without a system title bar or window buttons, whose
// content reaches the top edge, with a translucent background; an optional minimum size kept
// by watching resizes; the HUD backdrop. Without a compositor (offscreen, Xvfb) translucency
// shows black, so every backdrop also paints an opaque-enough tinted material of its own.
#include <QColor>
#include <QPainter>
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <optional>

namespace corvel {

namespace CorvelChromeMetrics {
inline constexpr double trafficLightsLeading = 15;
inline constexpr double rowTop = 12;
inline constexpr double rowHeight = 28;
inline constexpr double rowBottom = 40;
inline constexpr double maxActionLabelWidth = 220;
} // namespace CorvelChromeMetrics

namespace CorvelChromelessWindow {
// Hides the system title bar of a top-level widget (frameless), keeping its other flags.
void configure(QWidget* window);
} // namespace CorvelChromelessWindow

// Configures a window idempotently and, with a minimum size, keeps it at or above that size.
class CorvelWindowConfigurator : public QObject {
    Q_OBJECT
public:
    explicit CorvelWindowConfigurator(QObject* parent = nullptr);
    ~CorvelWindowConfigurator() override;

    void setMinSize(std::optional<QSize> minSize) { m_minSize = minSize; }
    std::optional<QSize> minSize() const { return m_minSize; }

    // Translucent, no background fill, frameless with edges that resize (CorvelEdgeResizer); with a
    // minimum size: the window's minimum, resize watching and a clamp. Every setting is read first
    // and written only if it differs.
    void apply(QWidget* window);
    void dismantle();

    QWidget* observedWindow() const { return m_observedWindow; }
    // How many window settings this configurator has written (each write counted once).
    int settingWrites() const { return m_settingWrites; }
    int observerRegistrations() const { return m_registrations; }

    // Grows a window smaller than the minimum, keeping its top-left corner.
    void clamp(QWidget* window, const QSize& minSize);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void observeResizes(QWidget* window);
    void removeObserver();

    std::optional<QSize> m_minSize;
    QPointer<QWidget> m_observedWindow;
    bool m_isClamping = false;
    int m_settingWrites = 0;
    int m_registrations = 0;
};

// View.corvelChromelessToolbar(): hides the tool bars of the main window hosting `content`.
void corvelChromelessToolbar(QWidget* content);

// View.corvelTransparentWindow(minSize:): configures the window that hosts `content` now (if it
// has one) and again whenever `content` moves into another window. The configurator lives as a
// child of `content`.
CorvelWindowConfigurator* corvelTransparentWindow(QWidget* content, std::optional<QSize> minSize = std::nullopt);

enum class CorvelMaterial { hudWindow, ultraThin };
enum class CorvelBlendingMode { behindWindow, withinWindow };

// The platform visual-effect view: the material's stand-in, painted; reconfigured only when the
// material or the blending mode actually changes.
class CorvelVisualEffectView : public QWidget {
    Q_OBJECT
public:
    CorvelVisualEffectView(CorvelMaterial material, CorvelBlendingMode blendingMode, QWidget* parent = nullptr);
    void setMaterial(CorvelMaterial material);
    void setBlendingMode(CorvelBlendingMode mode);
    CorvelMaterial material() const { return m_material; }
    CorvelBlendingMode blendingMode() const { return m_blendingMode; }
    int reconfigurations() const { return m_reconfigurations; }
    // Paints a material's stand-in into a rectangle (for views that draw their own backdrop).
    static void paintMaterial(QPainter& painter, const QRectF& rect, CorvelMaterial material);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CorvelMaterial m_material;
    CorvelBlendingMode m_blendingMode;
    int m_reconfigurations = 0;
};

// View.corvelHudBackground(color:opacity:): the HUD material under the colour at the opacity,
// filling the whole widget (there is no title bar area to spare).
class CorvelHudBackground : public QWidget {
    Q_OBJECT
public:
    CorvelHudBackground(const QColor& color, double opacity, QWidget* parent = nullptr);
    void setTint(const QColor& color, double opacity);
    QColor tint() const { return m_color; }
    double tintOpacity() const { return m_opacity; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    double m_opacity;
};

} // namespace corvel
