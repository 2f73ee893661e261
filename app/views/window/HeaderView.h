#pragma once
// The top bar of the main window: the four phase tabs and, in the keywords phase, the
// clip-groups toggle on the left; after a matching run the keyword-palette toggle and the
// re-match control on the right, then always "Reset All", "Help" and the diagnostics toggle.
// Every rule is evaluated against the state on each change; the bar keeps no state of its own.
// Double-clicking its background zooms the window.
#include "views/window/WindowMatching.h"

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class AppState;
class PhaseButton;
class QHBoxLayout;
class QToolButton;

namespace corvel {
class CorvelPanelToggleButton;
class CorvelStyledButton;
}

class HeaderView : public QWidget {
    Q_OBJECT
public:
    static constexpr int inset = 16;
    static constexpr int hiddenSidebarExtraInset = 104;

    explicit HeaderView(AppState& appState, QWidget* parent = nullptr);

    // "Matching..." while matching, else "Re-Match Clip" with a clip name, else "Re-Match".
    static QString rematchButtonTitle(bool isMatching, const std::optional<QString>& clipName);
    static QString rematchTooltip(const std::optional<QString>& clipName);
    // The product's web page that "Help" opens.
    static QUrl helpUrl();

    // The two-way binding of the diagnostics panel: setter, and diagnosticsPanelToggled() on clicks.
    void setShowDiagnosticsPanel(bool shown);
    bool showDiagnosticsPanel() const { return m_showDiagnostics; }
    void setSidebarVisible(bool visible);
    void setRematchClipName(const std::optional<QString>& clipName);
    std::optional<QString> rematchClipName() const { return m_rematchClipName; }
    void setOnRematch(std::function<void(const WindowMatching::Scope&)> action) { m_onRematch = std::move(action); }
    // How the bar opens a web page (tests record instead).
    void setUrlOpener(std::function<void(const QUrl&)> opener) { m_openUrl = std::move(opener); }

    const QList<PhaseButton*>& tabs() const { return m_tabs; }
    corvel::CorvelStyledButton* clipGroupsButton() const { return m_clipGroups; }
    corvel::CorvelStyledButton* keywordPaletteButton() const { return m_keywordPalette; }
    QToolButton* rematchButton() const { return m_rematch; }
    QAction* rematchAllAction() const { return m_rematchAll; }
    corvel::CorvelStyledButton* resetButton() const { return m_reset; }
    corvel::CorvelStyledButton* helpButton() const { return m_help; }
    corvel::CorvelPanelToggleButton* diagnosticsToggle() const { return m_diagnostics; }
    int leadingInset() const;
    // How far the bar has given way so that the phase tabs keep their whole titles in a narrow
    // window: 0 nothing, 1 the labelled buttons on the right show only their symbols, 2 the tabs
    // also drop their icons and tighten their insets, 3 the controls stand 4 apart instead of 8.
    int compactLevel() const { return m_compactLevel; }
    bool isCompact() const { return m_compactLevel > 0; }

signals:
    void diagnosticsPanelToggled(bool shown);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // The window has no system title bar: dragging the bar's background moves it.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void fitToWidth();
    void setCompactLevel(int level);
    void rematch(const WindowMatching::Scope& scope);

    QPointer<AppState> m_state;
    QHBoxLayout* m_row = nullptr;
    QList<PhaseButton*> m_tabs;
    corvel::CorvelStyledButton* m_clipGroups = nullptr;
    corvel::CorvelStyledButton* m_keywordPalette = nullptr;
    QToolButton* m_rematch = nullptr;
    QAction* m_rematchAll = nullptr;
    corvel::CorvelStyledButton* m_reset = nullptr;
    corvel::CorvelStyledButton* m_help = nullptr;
    corvel::CorvelPanelToggleButton* m_diagnostics = nullptr;

    std::optional<QPointF> m_pressedAt;
    bool m_showDiagnostics = false;
    int m_compactLevel = 0;
    bool m_sidebarVisible = false;
    std::optional<QString> m_rematchClipName;
    std::function<void(const WindowMatching::Scope&)> m_onRematch;
    std::function<void(const QUrl&)> m_openUrl;
};
