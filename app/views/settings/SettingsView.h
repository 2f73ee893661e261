#pragma once
// The settings window: one window of independent tabs whose controls write straight to user
// defaults or the application state. "General" shows while developer mode is on, "Advanced"
// once Alt has been held while the window is open (until it closes). Creating the window runs
// the legacy transparency migration.
#include "views/settings/LLMSettingsTab.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class AboutTab;
class AdvancedSettingsTab;
class AppState;
class DisplaySettingsTab;
class ExportSettingsTab;
class GeneralSettingsTab;
class KeyboardSettingsTab;
class OllamaClient;
class ParsingSettingsTab;
class QTabWidget;
class ShortcutCenter;
class UserDefaults;

// What the settings window works on; unset members are the process-wide instances.
struct SettingsServices {
    UserDefaults* defaults = nullptr;
    ShortcutCenter* shortcuts = nullptr;
    OllamaClient* llm = nullptr;
    LLMSettingsTab::MemorySource memory;
};

class SettingsView : public QWidget {
    Q_OBJECT
public:
    using Services = SettingsServices;
    // The modifier keys held right now (the platform's query by default).
    using ModifierQuery = std::function<Qt::KeyboardModifiers()>;

    enum Tab { General, Parsing, Display, Export, LLM, Advanced, Shortcuts, About };

    explicit SettingsView(AppState& state, Services services = {}, ModifierQuery modifiers = {}, QWidget* parent = nullptr);
    ~SettingsView() override;

    // Shows the one settings window, creating it when none is open; it is deleted when closed.
    static SettingsView* present(AppState& state, QWidget* parent = nullptr);
    static SettingsView* openWindow();

    QStringList visibleTabTitles() const;
    QString currentTabTitle() const;
    bool developerTabRevealed() const { return m_developerTabRevealed; }
    bool isWatchingModifiers() const { return m_watching; }
    QTabWidget* tabs() const { return m_tabs; }
    void selectTab(Tab tab);

    GeneralSettingsTab* generalTab() const { return m_general; }
    ParsingSettingsTab* parsingTab() const { return m_parsing; }
    DisplaySettingsTab* displayTab() const { return m_display; }
    ExportSettingsTab* exportTab() const { return m_export; }
    LLMSettingsTab* llmTab() const { return m_llm; }
    AdvancedSettingsTab* advancedTab() const { return m_advanced; }
    KeyboardSettingsTab* shortcutsTab() const { return m_shortcuts; }
    AboutTab* aboutTab() const { return m_about; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateTabVisibility();
    void revealDeveloperTab();
    void stopWatching();

    AppState& m_state;
    ModifierQuery m_modifiers;
    QTabWidget* m_tabs;
    GeneralSettingsTab* m_general;
    ParsingSettingsTab* m_parsing;
    DisplaySettingsTab* m_display;
    ExportSettingsTab* m_export;
    LLMSettingsTab* m_llm;
    AdvancedSettingsTab* m_advanced;
    KeyboardSettingsTab* m_shortcuts;
    AboutTab* m_about;
    bool m_developerTabRevealed = false;
    bool m_watching = false;
    bool m_shownOnce = false;
    int m_lastTab = -1;
};
