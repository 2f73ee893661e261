/*
 * Builds the single settings window: a tab widget with one page per settings area, built against
 * injected services or the shared instances. The kTabs table, the page list and the Tab enum share
 * one order, so an enum value is also a tab index. General's visibility follows developer mode.
 * Advanced appears on an Alt press: while the window is shown, an application-wide event filter
 * watches key events. Hiding the window (but not minimising it) removes the filter and hides
 * Advanced again. present and openWindow share one static guarded pointer.
 */
#include "views/settings/SettingsView.h"

#include "core/UserDefaults.h"
#include "llm/OllamaClient.h"
#include "model/AppState.h"
#include "settings/SettingsMigration.h"
#include "shortcuts/ShortcutCenter.h"
#include "views/settings/AboutTab.h"
#include "views/settings/AdvancedSettingsTab.h"
#include "views/settings/DisplaySettingsTab.h"
#include "views/settings/ExportSettingsTab.h"
#include "views/settings/GeneralSettingsTab.h"
#include "views/settings/KeyboardSettingsTab.h"
#include "views/settings/ParsingSettingsTab.h"
#include "views/settings/SettingsControls.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// A QPointer becomes null once the window is deleted, which is how present knows to build a new
// one.
QPointer<SettingsView>& sharedWindow()
{
    static QPointer<SettingsView> window;
    return window;
}

struct TabInfo {
    const char* label;
    const char* symbol;
};
// Entry i labels page i of the constructor's list; both follow the Tab enum's order.
const TabInfo kTabs[] = {
    { "General", "gear" },         { "Parsing", "doc.text" },
    { "Display", "sun.max" },      { "Export", "square.and.arrow.up" },
    { "LLM", "brain" },            { "Advanced", "wrench.and.screwdriver" },
    { "Shortcuts", "keyboard.badge.ellipsis" }, { "About", "info.circle" },
};
}

SettingsView::SettingsView(AppState& state, Services services, ModifierQuery modifiers, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_state(state)
    , m_modifiers(modifiers ? std::move(modifiers) : ModifierQuery(&QGuiApplication::queryKeyboardModifiers))
{
    UserDefaults& defaults = services.defaults ? *services.defaults : UserDefaults::shared();
    ShortcutCenter& shortcuts = services.shortcuts ? *services.shortcuts : ShortcutCenter::shared();
    OllamaClient& llm = services.llm ? *services.llm : OllamaClient::shared();
    // Runs before any tab is built, so tabs that read defaults while being constructed see the
    // migrated values.
    SettingsMigration::migrateLegacyTransparency(defaults);

    setWindowTitle(QStringLiteral("Settings"));
    setAccessibleName(QStringLiteral("Settings"));
    setMinimumSize(760, 400);
    resize(820, 420);

    m_tabs = new QTabWidget(this);
    m_tabs->setDocumentMode(true);
    m_tabs->setAccessibleName(QStringLiteral("Settings tabs"));
    m_general = new GeneralSettingsTab(defaults);
    m_parsing = new ParsingSettingsTab(defaults);
    m_display = new DisplaySettingsTab(defaults);
    m_export = new ExportSettingsTab(state, defaults);
    m_llm = new LLMSettingsTab(state, llm, services.memory);
    m_advanced = new AdvancedSettingsTab(state);
    m_shortcuts = new KeyboardSettingsTab(shortcuts);
    m_about = new AboutTab(state);
    const QList<QWidget*> pages { m_general, m_parsing, m_display, m_export, m_llm, m_advanced, m_shortcuts, m_about };
    for (int i = 0; i < pages.size(); ++i) {
        const QString label = QString::fromLatin1(kTabs[i].label);
        pages[i]->setAccessibleName(label);
        m_tabs->addTab(pages[i], SettingsControls::symbolIcon(QString::fromLatin1(kTabs[i].symbol), 16), label);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);

    // Developer mode toggles only the General tab; other state changes are ignored here.
    connect(&state, &AppState::changed, this, [this](AppState::Field field) {
        if (field == AppState::Field::devMode)
            updateTabVisibility();
    });
    // Ctrl+Tab would also step onto a hidden tab: step on to the next shown one instead.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        // Visible targets, and -1 when no tab exists, are simply recorded as the last tab.
        if (index < 0 || m_tabs->isTabVisible(index)) {
            m_lastTab = index;
            return;
        }
        const int count = m_tabs->count();
        // Arriving at the tab right after the last one means stepping forward. Example with 8
        // tabs: if Advanced (5) is hidden, moving from LLM (4) to 5 gives step 1 and lands on
        // Shortcuts (6). If General (0) is hidden, moving back from Parsing (1) to 0 gives step -1
        // and wraps to About (7).
        const int step = (index == (m_lastTab + 1) % count) ? 1 : -1;
        for (int i = 1; i < count; ++i) {
            // Adding count keeps the modulo non-negative when stepping back past 0.
            const int candidate = (index + step * i + count) % count;
            if (m_tabs->isTabVisible(candidate)) {
                // This re-enters the handler on a visible tab, which records that tab in
                // m_lastTab.
                m_tabs->setCurrentIndex(candidate);
                return;
            }
        }
    });
    // Sets the initial visibility: General according to developer mode, and Advanced hidden.
    updateTabVisibility();
}

SettingsView::~SettingsView()
{
    // Removes the application-wide filter if it is still installed.
    stopWatching();
}

SettingsView* SettingsView::present(AppState& state, QWidget* parent)
{
    QPointer<SettingsView>& window = sharedWindow();
    if (!window) {
        window = new SettingsView(state, {}, {}, parent);
        // Closing deletes the window, after which the guarded pointer reads null.
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window.data();
}

SettingsView* SettingsView::openWindow()
{
    // Returns null when no window from present is open.
    return sharedWindow().data();
}

QStringList SettingsView::visibleTabTitles() const
{
    QStringList titles;
    for (int i = 0; i < m_tabs->count(); ++i)
        if (m_tabs->isTabVisible(i))
            titles.append(m_tabs->tabText(i));
    return titles;
}

QString SettingsView::currentTabTitle() const
{
    // Gives empty text when no tab is current.
    return m_tabs->tabText(m_tabs->currentIndex());
}

void SettingsView::selectTab(Tab tab)
{
    m_tabs->setCurrentIndex(int(tab));
}

void SettingsView::updateTabVisibility()
{
    m_tabs->setTabVisible(General, m_state.devMode());
    // Advanced stays hidden until it is revealed, whatever developer mode says.
    m_tabs->setTabVisible(Advanced, m_developerTabRevealed);
}

void SettingsView::revealDeveloperTab()
{
    // A reveal queued by the filter can arrive after the window has hidden; without the watching
    // check, it would reveal Advanced on a closed window.
    if (m_developerTabRevealed || !m_watching)
        return;
    m_developerTabRevealed = true;
    updateTabVisibility();
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_watching) {
        // If Alt is already held when the window appears, Advanced is revealed at once, since no
        // key event would report it.
        if (m_modifiers() & Qt::AltModifier) {
            m_developerTabRevealed = true;
            updateTabVisibility();
        }
        // Watches every key event of the application, not only this window's; m_watching ensures
        // the filter is installed only once per showing.
        qApp->installEventFilter(this);
        m_watching = true;
    }
    if (!m_shownOnce) {
        m_shownOnce = true;
        // No tab is remembered: the window opens on the first visible one.
        m_tabs->setCurrentIndex(m_state.devMode() ? int(General) : int(Parsing));
    }
}

void SettingsView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;  // minimised: the window is still open
    stopWatching();
    // Each new showing starts with Advanced hidden again.
    m_developerTabRevealed = false;
    updateTabVisibility();
}

void SettingsView::stopWatching()
{
    if (!m_watching)
        return;
    qApp->removeEventFilter(this);
    m_watching = false;
}

bool SettingsView::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        // A press of the Alt key itself counts even before its modifier flag is set; a key release
        // counts only when its modifiers include Alt.
        const bool alt = key->modifiers().testFlag(Qt::AltModifier) || (type != QEvent::KeyRelease && key->key() == Qt::Key_Alt);
        // Shown on the next turn; the event itself goes on unchanged.
        if (alt && !m_developerTabRevealed)
            QTimer::singleShot(0, this, &SettingsView::revealDeveloperTab);
    }
    // The base filter does not consume the event, so every key event still reaches its receiver.
    return QWidget::eventFilter(watched, event);
}
