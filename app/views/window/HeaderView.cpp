/*
 * Builds the window's top bar: four phase tabs on the left, then the clip groups, keyword palette,
 * re-match, reset, help and diagnostics controls. Clicks mostly flip flags on the shared state or
 * hand a matching scope to the re-match callback. refresh recomputes which controls show from the
 * phase and the state's collections whenever a relevant field changes. After each refresh and
 * resize, fitToWidth steps through compaction levels until the row fits. Empty parts of the bar
 * act as a title bar: a double click toggles maximised, and a drag moves the window.
 */
#include "HeaderView.h"

#include "CorvelButtonStyles.h"
#include "CorvelColor.h"
#include "CorvelFloatingPanel.h"
#include "CorvelIcon.h"
#include "CorvelStyledButton.h"
#include "CorvelTooltip.h"
#include "CorvelTypography.h"
#include "model/AppState.h"
#include "views/window/PhaseButton.h"
#include "views/window/WindowTooltip.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QToolButton>
#include <QWindow>

namespace {
void tooltip(QWidget* widget, const QString& text)
{
    WindowTooltip::attach(widget, text);
}

corvel::CorvelStyledButton* kitButton(const QString& title, const QString& symbol, bool isActive, QWidget* parent)
{
    // Every kit button starts in the inactive style; refresh later swaps in a style that reflects
    // its tile's state.
    auto* button = new corvel::CorvelStyledButton(std::make_shared<corvel::CorvelButtonStyle>(isActive), title, parent);
    button->setSymbol(symbol, 13);
    button->setForeground(corvel::Color::white());
    button->setCursor(Qt::PointingHandCursor);
    return button;
}
}

HeaderView::HeaderView(AppState& appState, QWidget* parent)
    : QWidget(parent)
    , m_state(&appState)
    , m_openUrl([](const QUrl& url) { QDesktopServices::openUrl(url); })
{
    m_row = new QHBoxLayout(this);
    m_row->setSpacing(8);

    auto* tabs = new QHBoxLayout();
    tabs->setSpacing(4);
    for (WorkflowPhase phase : { WorkflowPhase::transcribe, WorkflowPhase::scriptParsing, WorkflowPhase::matchCaptions,
                                 WorkflowPhase::keywords }) {
        auto* tab = new PhaseButton(appState, phase, this);
        // Each tab's object name carries its phase's raw value, so each tab has a distinct name.
        tab->setObjectName(QStringLiteral("phaseTab%1").arg(WorkflowPhases::rawValue(phase)));
        m_tabs.append(tab);
        tabs->addWidget(tab);
    }
    m_row->addLayout(tabs);

    m_clipGroups = kitButton(QStringLiteral("Clip Groups"), QStringLiteral("sidebar.leading"), false, this);
    tooltip(m_clipGroups, QStringLiteral("Show/Hide Clip Groups"));
    // Flips the tile flag on the state; that field is one the change handler below listens to, so
    // the bar then refreshes.
    connect(m_clipGroups, &QAbstractButton::clicked, this, [this]() {
        if (m_state)
            m_state->setShowClipGroupsTile(!m_state->showClipGroupsTile());
    });
    m_row->addWidget(m_clipGroups);
    m_row->addStretch(1);

    m_keywordPalette = kitButton(QStringLiteral("Keyword Palette"), QStringLiteral("sidebar.trailing"), false, this);
    tooltip(m_keywordPalette, QStringLiteral("Show/Hide Keyword Palette"));
    connect(m_keywordPalette, &QAbstractButton::clicked, this, [this]() {
        if (m_state)
            m_state->setShowKeywordPaletteTile(!m_state->showKeywordPaletteTile());
    });
    m_row->addWidget(m_keywordPalette);

    m_rematch = new QToolButton(this);
    // MenuButtonPopup splits the button: the main part re-matches at the current scope, and the
    // arrow opens the all-clips menu.
    m_rematch->setPopupMode(QToolButton::MenuButtonPopup);
    m_rematch->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_rematch->setIcon(QIcon(QPixmap::fromImage(corvel::CorvelIcon::render(
        corvel::CorvelIcon::SourceKind::sfSymbol, QStringLiteral("arrow.triangle.2.circlepath"), 11,
        corvel::Color::corvelTextSecondary(), 2.0))));
    m_rematch->setFont(corvel::corvelFont(11, corvel::CorvelFontWeight::medium).font());
    // The 18-pixel right padding leaves room for the 14-pixel menu arrow part.
    m_rematch->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; background: %2; border: 1px solid rgba(255,255,255,0.12);"
                       " border-radius: 6px; padding: 3px 18px 3px 8px; }"
                       "QToolButton:hover { background: %3; }"
                       "QToolButton:disabled { color: %4; }"
                       "QToolButton::menu-button { border: none; width: 14px; }")
            .arg(corvel::Color::corvelTextSecondary().name(QColor::HexArgb), corvel::Color::corvelChipFill().name(QColor::HexArgb),
                 corvel::Color::corvelHover().name(QColor::HexArgb), corvel::Color::corvelTextTertiary().name(QColor::HexArgb)));
    auto* menu = new QMenu(m_rematch);
    m_rematchAll = menu->addAction(QStringLiteral("Re-Match All Clips"));
    m_rematch->setMenu(menu);
    connect(m_rematch, &QToolButton::clicked, this, [this]() {
        // With a clip name set, the main part targets only that clip; without one, it covers the
        // whole session, just like the menu item.
        rematch(m_rematchClipName ? WindowMatching::Scope::clip(*m_rematchClipName) : WindowMatching::Scope::wholeSession());
    });
    connect(m_rematchAll, &QAction::triggered, this, [this]() { rematch(WindowMatching::Scope::wholeSession()); });
    m_row->addWidget(m_rematch);

    m_reset = kitButton(QStringLiteral("Reset All"), QStringLiteral("arrow.counterclockwise"), false, this);
    tooltip(m_reset, QStringLiteral("Reset all pages: Transcription, Script, Matches, Titles"));
    connect(m_reset, &QAbstractButton::clicked, this, [this]() {
        if (m_state)
            m_state->setShowResetConfirmation(true);
    });
    m_row->addWidget(m_reset);

    m_help = kitButton(QStringLiteral("Help"), QStringLiteral("questionmark.circle"), false, this);
    tooltip(m_help, QStringLiteral("Opens the Kestrune Pro Website"));
    connect(m_help, &QAbstractButton::clicked, this, [this]() {
        const QUrl url = helpUrl();
        // Opens the URL only when it is valid and an opener is set.
        if (url.isValid() && m_openUrl)
            m_openUrl(url);
    });
    m_row->addWidget(m_help);

    m_diagnostics = new corvel::CorvelPanelToggleButton(QStringLiteral("stethoscope"), false, QStringLiteral("Diagnostics"),
                                                         [this]() {
                                                             // Flips the local flag first, so the emitted value
                                                             // is the new one.
                                                             setShowDiagnosticsPanel(!m_showDiagnostics);
                                                             emit diagnosticsPanelToggled(m_showDiagnostics);
                                                         },
                                                         this);
    m_row->addWidget(m_diagnostics);

    // Only fields that affect which controls show or what they say trigger a refresh; other
    // changes are ignored.
    connect(&appState, &AppState::changed, this, [this](AppState::Field field) {
        using F = AppState::Field;
        switch (field) {
        case F::currentPhase: case F::matchResults: case F::captions: case F::keywordStore: case F::keywordOrder:
        case F::isMatching: case F::showClipGroupsTile: case F::showKeywordPaletteTile:
            refresh();
            break;
        default:
            break;
        }
    });
    refresh();
}

QString HeaderView::rematchButtonTitle(bool isMatching, const std::optional<QString>& clipName)
{
    // While a match runs, the busy title takes precedence over the clip-specific one.
    if (isMatching)
        return QStringLiteral("Matching...");
    return clipName ? QStringLiteral("Re-Match Clip") : QStringLiteral("Re-Match");
}

QString HeaderView::rematchTooltip(const std::optional<QString>& clipName)
{
    if (clipName) {
        return QStringLiteral("Re-match only \"%1\". Every other clip keeps its current keywords — use the menu for all clips.")
            .arg(*clipName);
    }
    return QStringLiteral("Re-match every clip in this session.");
}

QUrl HeaderView::helpUrl()
{
    return QUrl(QStringLiteral("https://kestrune.example/"));
}

void HeaderView::setShowDiagnosticsPanel(bool shown)
{
    m_showDiagnostics = shown;
    m_diagnostics->setActive(shown);
}

void HeaderView::setSidebarVisible(bool visible)
{
    m_sidebarVisible = visible;
    refresh();
}

void HeaderView::setRematchClipName(const std::optional<QString>& clipName)
{
    // Skips the refresh, and with it the refit, when the name has not changed.
    if (m_rematchClipName == clipName)
        return;
    m_rematchClipName = clipName;
    refresh();
}

int HeaderView::leadingInset() const
{
    // A hidden sidebar adds hiddenSidebarExtraInset to the leading margin; a shown one uses the
    // plain inset.
    return inset + (m_sidebarVisible ? 0 : hiddenSidebarExtraInset);
}

void HeaderView::refresh()
{
    if (!m_state)
        return;
    const AppState& state = *m_state;
    m_row->setContentsMargins(leadingInset(), inset, inset, 8);

    const WorkflowPhase phase = state.currentPhase();
    const bool keywordsPhase = phase == WorkflowPhase::keywords;
    // The match group needs the match or keywords phase and at least one match result.
    const bool matchGroup = (phase == WorkflowPhase::matchCaptions || keywordsPhase) && !state.matchResults().isEmpty();
    m_clipGroups->setVisible(keywordsPhase);
    m_clipGroups->setButtonStyle(std::make_shared<corvel::CorvelButtonStyle>(state.showClipGroupsTile()));
    // The palette button shows only in the keywords phase, and only with match results.
    m_keywordPalette->setVisible(matchGroup && keywordsPhase);
    m_keywordPalette->setButtonStyle(std::make_shared<corvel::CorvelButtonStyle>(state.showKeywordPaletteTile()));
    // Re-match also needs captions and keywords; while a match runs, it stays visible but
    // disabled.
    m_rematch->setVisible(matchGroup && !state.captions().isEmpty() && !state.keywordOrder().isEmpty());
    m_rematch->setText(rematchButtonTitle(state.isMatching(), m_rematchClipName));
    m_rematch->setEnabled(!state.isMatching());
    tooltip(m_rematch, rematchTooltip(m_rematchClipName));
    // Visibility and titles change the row's width, so the bar refits after each refresh.
    fitToWidth();
}

void HeaderView::setCompactLevel(int level)
{
    m_compactLevel = level;
    // Levels are cumulative: 1 drops the button titles, 2 also compacts the tabs, and 3 also
    // tightens the spacing from 8 to 4.
    const bool symbolsOnly = level >= 1;
    // The titles go; the symbols, tooltips and accessible names stay.
    m_clipGroups->setText(symbolsOnly ? QString() : QStringLiteral("Clip Groups"));
    m_keywordPalette->setText(symbolsOnly ? QString() : QStringLiteral("Keyword Palette"));
    m_reset->setText(symbolsOnly ? QString() : QStringLiteral("Reset All"));
    m_help->setText(symbolsOnly ? QString() : QStringLiteral("Help"));
    m_rematch->setToolButtonStyle(symbolsOnly ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    for (PhaseButton* tab : m_tabs)
        tab->setCompact(level >= 2);
    m_row->setSpacing(level >= 3 ? 4 : 8);
    // The tabs' own row caches its size: measure afresh.
    if (QLayout* tabs = m_row->itemAt(0)->layout())
        tabs->invalidate();
    // Invalidating the outer row as well makes the next sizeHint reflect the new titles and
    // spacing, which fitToWidth reads right away.
    m_row->invalidate();
}

void HeaderView::fitToWidth()
{
    // The phase tabs keep their whole titles: when the bar is too narrow, the buttons on the
    // right give way first, then the tabs' icons, then the room between the controls.
    int level = 0;
    // Starts from level 0 each time, so widening the bar brings the titles back. Example: a width
    // of 600 with hints of 720, 640 and 580 for levels 0 to 2 stops at 2; if even level 3 does not
    // fit, the bar stays at 3.
    setCompactLevel(level);
    while (level < 3 && m_row->sizeHint().width() > width())
        setCompactLevel(++level);
}

void HeaderView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitToWidth();
}

void HeaderView::rematch(const WindowMatching::Scope& scope)
{
    // Ignored while a match runs or when no callback is set, so repeated clicks cannot start a
    // second run.
    if (m_onRematch && m_state && !m_state->isMatching())
        m_onRematch(scope);
}

void HeaderView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Only the bar's background: controls take their own clicks.
    if (childAt(event->position().toPoint()) == nullptr) {
        if (QWidget* window = this->window()) {
            if (window->isMaximized())
                window->showNormal();
            else
                window->showMaximized();
        }
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void HeaderView::mousePressEvent(QMouseEvent* event)
{
    m_pressedAt.reset();
    // Records a drag start only for a left press on the background; any other press clears it.
    if (event->button() == Qt::LeftButton && childAt(event->position().toPoint()) == nullptr)
        m_pressedAt = event->position();
    QWidget::mousePressEvent(event);
}

void HeaderView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressedAt && (event->buttons() & Qt::LeftButton)
        && (event->position() - *m_pressedAt).manhattanLength() >= QApplication::startDragDistance()) {
        m_pressedAt.reset();
        if (QWindow* handle = window()->windowHandle())
            handle->startSystemMove();
        return;
    }
    QWidget::mouseMoveEvent(event);
}
