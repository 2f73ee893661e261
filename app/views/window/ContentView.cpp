/*
 * Builds the main window's content: a split shell holding the session sidebar and the work area,
 * plus an overlay of window buttons and a sidebar toggle. It owns the window's undo manager,
 * editor state and matching. Appearance comes from UserDefaults through appearance() and is
 * reapplied whenever one of its five keys changes. contentDidAppear registers the undo manager on
 * each appearance, and on the first one restores the most recent session and starts autosave.
 * State changes open the reset confirmation and, outside a restore, save the state when a
 * non-empty auto-sequence XML appears while no session is current.
 */
#include "ContentView.h"

#include "CorvelAppearancePreset.h"
#include "CorvelButtonStyles.h"
#include "CorvelColor.h"
#include "CorvelSplitShell.h"
#include "CorvelStyledButton.h"
#include "CorvelTooltip.h"
#include "CorvelTrafficLights.h"
#include "core/UndoManager.h"
#include "core/UserDefaults.h"
#include "editor/EditorState.h"
#include "editor/CompositionTimelinePlayer.h"
#include "export/MulticamAngleSync.h"
#include "model/AppState.h"
#include "sessions/SessionManager.h"
#include "views/feedback/FeedbackSheet.h"
#include "views/sessions/SessionSidebar.h"
#include "views/settings/AboutTab.h"
#include "views/window/WindowMatching.h"
#include "views/window/WorkArea.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {
// These five keys are the only ones whose changes make the view reapply its appearance.
const QString showSidebarKey = QStringLiteral("showSessionSidebar");
const QString darknessKey = QStringLiteral("windowGlassDarkness");
const QString baseColorKey = QStringLiteral("corvelBaseColorHex");
const QString sidebarColorKey = QStringLiteral("corvelSidebarColorHex");
const QString sidebarDeltaKey = QStringLiteral("corvelSidebarDarknessDelta");
constexpr int undoLevels = 50;

QString resetMessage()
{
    return QStringLiteral("This will clear all data:\n• Transcription\n• Script & Keywords\n• Matches & Titles\n\n"
                          "This cannot be undone.");
}
}

// With no sidebar colour saved, a darkness of 0.7 and the default delta of 0.05, the sidebar gets
// the base colour at 0.65; with a darkness of 0.03 the sidebar opacity clamps to 0. A saved
// sidebar colour uses the base opacity unchanged. An unreadable sidebar hex falls back to the base
// colour, and an unreadable base hex falls back to black.
ContentView::Appearance ContentView::appearance(const UserDefaults& defaults)
{
    Appearance result;
    const QString baseHex = defaults.string(baseColorKey, corvel::CorvelAppearancePreset::deepBlack().baseColorHex);
    result.baseColor = corvel::Color::fromHex(baseHex).value_or(QColor(0, 0, 0));
    result.baseOpacity = defaults.doubleValue(darknessKey, 0.7);
    const QString sidebarHex = defaults.string(sidebarColorKey, QString());
    if (!sidebarHex.isEmpty()) {
        result.sidebarColor = corvel::Color::fromHex(sidebarHex).value_or(result.baseColor);
        result.sidebarOpacity = result.baseOpacity;
    } else {
        result.sidebarColor = result.baseColor;
        result.sidebarOpacity = std::max(0.0, result.baseOpacity - defaults.doubleValue(sidebarDeltaKey, 0.05));
    }
    result.sidebarVisible = defaults.boolValue(showSidebarKey, false);
    return result;
}

ContentView::ContentView(AppState& appState, SessionManager& sessions, QWidget* parent)
    : QWidget(parent)
    , m_state(&appState)
    , m_sessions(sessions)
    , m_seenAutoSequenceXML(appState.autoSequenceXML())
{
    m_undo = new UndoManager(this);
    m_undo->setLevelsOfUndo(undoLevels);
    m_editor = new EditorState(this);
    m_editor->setCameraAngleSync(&MulticamAngleSync::shared());
    m_editor->setPlayerFactory(CompositionTimelinePlayer::factory());
    m_matching = WindowMatching::create(this);

    const Appearance look = appearance(UserDefaults::shared());
    corvel::CorvelSplitShellConfig config;
    config.baseColor = look.baseColor;
    config.baseOpacity = look.baseOpacity;
    config.sidebarCardColor = look.sidebarColor;
    config.sidebarCardOpacity = look.sidebarOpacity;
    config.sidebarShowsCard = true;
    config.minSidebarWidth = 200;
    config.idealSidebarWidth = 240;
    config.maxSidebarWidth = 320;

    auto* sidebarPane = new QWidget();
    auto* sidebarLayout = new QVBoxLayout(sidebarPane);
    // The 40-point top margin leaves room above the sidebar content for the overlay row placed at
    // (24, 16).
    sidebarLayout->setContentsMargins(0, 40, 0, 0);
    sidebarLayout->addWidget(new SessionSidebar(appState, sessions, sidebarPane));

    m_workArea = new WorkArea(appState, *m_editor, *m_matching);
    m_shell = new corvel::CorvelSplitShell(config, sidebarPane, m_workArea, this);
    // Collapsing the shell and telling the work area always go together; applyAppearance repeats
    // the same pair.
    m_shell->setSidebarCollapsed(!look.sidebarVisible);
    m_workArea->setSidebarVisible(look.sidebarVisible);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_shell);

    // Window buttons and the sidebar toggle over the top-left corner.
    m_overlay = new QWidget(this);
    auto* overlayRow = new QHBoxLayout(m_overlay);
    overlayRow->setContentsMargins(0, 0, 0, 0);
    overlayRow->setSpacing(12);
    m_lights = new corvel::CorvelTrafficLights(m_overlay);
    overlayRow->addWidget(m_lights, 0, Qt::AlignVCenter);
    auto* toggle = new corvel::CorvelStyledButton(std::make_shared<corvel::CorvelPlainButtonStyle>(), QString(), m_overlay);
    toggle->setSymbol(QStringLiteral("sidebar.leading"), 13);
    toggle->setForeground(corvel::Color::corvelTextSecondary());
    toggle->setCursor(Qt::PointingHandCursor);
    connect(toggle, &QAbstractButton::clicked, this, &ContentView::toggleSidebar);
    m_sidebarToggle = toggle;
    overlayRow->addWidget(toggle, 0, Qt::AlignVCenter);
    // The overlay is not in any layout, so it is sized to its row here and placed by hand.
    m_overlay->adjustSize();
    m_overlay->move(24, 16);
    m_overlay->raise();

    connect(&UserDefaults::shared(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == showSidebarKey || key == darknessKey || key == baseColorKey || key == sidebarColorKey
            || key == sidebarDeltaKey)
            applyAppearance();
    });
    // Only two fields matter here; every other state change is ignored.
    connect(&appState, &AppState::changed, this, [this](AppState::Field field) {
        if (field == AppState::Field::showResetConfirmation)
            presentResetAlert();
        else if (field == AppState::Field::autoSequenceXML)
            autoSequenceChanged();
    });
    connect(&appState, &AppState::showFeedbackSheetRequested, this, &ContentView::presentFeedbackSheet);
    // The settings window's About tab opens the same sheet, naming its area.
    AboutTab::setFeedbackSheetFactory([](AppState& state, const QString& area, QWidget* owner) -> QDialog* {
        return new FeedbackSheet(state, area, owner);
    });
    // This first call also installs the toggle's tooltip, which the code above does not set.
    applyAppearance();
}

ContentView::~ContentView()
{
    // The state's undo manager is cleared only if it is still this window's, so another window's
    // registration survives.
    if (m_state && m_state->windowUndoManager() == m_undo)
        m_state->setWindowUndoManager(nullptr);
}

AppState& ContentView::appState() const
{
    return *m_state;
}

QMessageBox* ContentView::resetAlert() const
{
    return m_resetAlert.data();
}

QDialog* ContentView::feedbackSheet() const
{
    return m_feedbackSheet.data();
}

void ContentView::contentDidAppear()
{
    if (!m_state)
        return;
    // This runs on every appearance, so the window most recently shown holds the state's undo
    // manager.
    m_state->setWindowUndoManager(m_undo);
    if (m_didInitialLoad)
        return;
    m_didInitialLoad = true;
    // m_didInitialLoad is already true at this point, so m_restoring is what makes
    // autoSequenceChanged ignore the changes the restore itself causes.
    m_restoring = true;
    m_sessions.loadMostRecentSession(*m_state);
    m_restoring = false;
    m_sessions.startAutosave(*m_state);
    // What the restore brought is the starting point, not a change.
    m_seenAutoSequenceXML = m_state->autoSequenceXML();
}

void ContentView::setShowDiagnosticsPanel(bool shown)
{
    m_workArea->setShowDiagnosticsPanel(shown);
}

void ContentView::applyAppearance()
{
    const Appearance look = appearance(UserDefaults::shared());
    m_shell->setColors(look.baseColor, look.baseOpacity, look.sidebarColor, look.sidebarOpacity);
    m_shell->setSidebarCollapsed(!look.sidebarVisible);
    m_workArea->setSidebarVisible(look.sidebarVisible);
    // The tooltip is reinstalled on every call so that its text matches the current visibility.
    corvel::CorvelTooltip::install(m_sidebarToggle,
                                   look.sidebarVisible ? QStringLiteral("Hide Sidebar") : QStringLiteral("Show Sidebar"),
                                   std::nullopt, corvel::CorvelEdge::bottom);
}

void ContentView::toggleSidebar()
{
    UserDefaults& defaults = UserDefaults::shared();
    // The stored flag is flipped and then applied directly, instead of waiting on the defaults'
    // change signal.
    defaults.set(showSidebarKey, !defaults.boolValue(showSidebarKey, false));
    applyAppearance();
}

void ContentView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Raising again after each resize keeps the overlay above the shell.
    m_overlay->raise();
}

void ContentView::presentResetAlert()
{
    // Nothing is shown if the state is gone, the flag has already been cleared, or an alert is
    // already open.
    if (!m_state || !m_state->showResetConfirmation() || m_resetAlert)
        return;
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Reset Everything?"),
                                  QStringLiteral("Reset Everything?"), QMessageBox::NoButton, this);
    alert->setInformativeText(resetMessage());
    QPushButton* cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* reset = alert->addButton(QStringLiteral("Reset All"), QMessageBox::DestructiveRole);
    // Return and Escape both keep everything: only a deliberate click resets.
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    // The alert deletes itself once closed, so each request builds a fresh one.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    connect(alert, &QMessageBox::finished, this, [this, alert, reset]() {
        // Only a click on "Reset All" confirms; Escape, Return or closing the alert all count as
        // cancel.
        const bool confirmed = alert->clickedButton() == reset;
        if (!m_state)
            return;
        // The flag is cleared whatever the answer, so a later request can show the alert again.
        m_state->setShowResetConfirmation(false);
        if (confirmed)
            m_state->reset(true);
    });
    m_resetAlert = alert;
    // open() returns at once, and the answer arrives later through finished.
    alert->open();
}

void ContentView::presentFeedbackSheet()
{
    // Only one feedback sheet can be open at a time; further requests are ignored while it is.
    if (m_feedbackSheet)
        return;
    auto* sheet = new FeedbackSheet(*m_state, QString(), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_feedbackSheet = sheet;
    sheet->open();
}

void ContentView::autoSequenceChanged()
{
    if (!m_state)
        return;
    const QString current = m_state->autoSequenceXML();
    if (current == m_seenAutoSequenceXML)
        return;
    // The new value is recorded before the guards, so changes seen before the first load or during
    // a restore are absorbed and never acted on later.
    m_seenAutoSequenceXML = current;
    // Only changes after the content is shown count, and a restore is not one.
    if (!m_didInitialLoad || m_restoring)
        return;
    // Saving happens only for a non-empty sequence while no session is current; clearing the XML
    // or changing it inside an existing session saves nothing here.
    if (!current.isEmpty() && !m_sessions.currentSessionId())
        m_sessions.save(*m_state);
}
