/*
 * Builds the pane's layout and routes state changes to it. One AppState::changed handler does
 * three jobs: it switches the stacked page by phase, reloads the editor when the run counter
 * moves, and forwards single-line re-match requests. Editor clip changes and event-direct mode
 * recompute the header's re-match scope. WindowMatching::changed opens at most one dialog per
 * question, and each dialog's answer goes back to the orchestration. Both counters are compared
 * with the last id seen, so a notification that brings no new id does nothing.
 */
#include "WorkArea.h"

#include "CorvelColor.h"
#include "CorvelFloatingPanel.h"
#include "editor/EditorState.h"
#include "model/AppState.h"
#include "views/matching/MatchingView.h"
#include "views/scriptintake/ScriptParsingView.h"
#include "views/timeline/KeywordsView.h"
#include "views/transcription/TranscriptionView.h"
#include "views/window/DiagnosticsPanel.h"
#include "views/window/DividerRule.h"
#include "views/window/HeaderView.h"
#include "views/window/StatusBarView.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// Pages are inserted in this order, so each enumerator is the stacked-widget index of its page.
enum PageIndex { transcriptionPage, scriptPage, matchingPage, keywordsPage };

// A one-pixel rule inset 12 px on each side; the holder is also fixed at 1 px, so the column gives
// it no extra height.
QWidget* dividerLine(QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(12, 0, 12, 0);
    QWidget* line = DividerRule::make(holder);
    line->setFixedHeight(1);
    layout->addWidget(line);
    holder->setFixedHeight(1);
    return holder;
}
}

// Seeding the seen ids from the current state means a run or line request made before this pane
// existed is not replayed.
WorkArea::WorkArea(AppState& appState, EditorState& editor, WindowMatching& matching, QWidget* parent)
    : QWidget(parent)
    , m_state(&appState)
    , m_editor(editor)
    , m_matching(matching)
    , m_seenMatchRunId(appState.matchRunId())
    , m_seenRematchLineRequestId(appState.rematchLineRequestId())
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new HeaderView(appState, this);
    m_header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The header's re-match goes straight to the orchestration; the m_state check skips it once
    // the AppState has been destroyed.
    m_header->setOnRematch([this](const WindowMatching::Scope& scope) {
        if (m_state)
            m_matching.requestMatching(*m_state, scope);
    });
    // A toggle in the header updates the column here and is re-emitted, so the owner can follow
    // the panel's visibility.
    connect(m_header, &HeaderView::diagnosticsPanelToggled, this, [this](bool shown) {
        setShowDiagnosticsPanel(shown);
        emit diagnosticsPanelChanged(shown);
    });
    column->addWidget(m_header);
    column->addWidget(dividerLine(this));

    m_pages = new QStackedWidget(this);
    m_pages->insertWidget(transcriptionPage, new TranscriptionView(appState, m_pages));
    m_pages->insertWidget(scriptPage, new ScriptParsingView(appState, m_pages));
    m_pages->insertWidget(matchingPage, new MatchingView(appState, editor, matching, m_pages));
    m_pages->insertWidget(keywordsPage, new KeywordsView(appState, editor, m_pages));
    // Stretch 1 gives the page all spare height; the header and the status bar have fixed vertical
    // policies.
    column->addWidget(m_pages, 1);
    column->addWidget(dividerLine(this));

    m_statusBar = new StatusBarView(appState, this);
    m_statusBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column->addWidget(m_statusBar);
    row->addLayout(column, 1);

    m_diagnosticsColumn = new corvel::CorvelFloatingPanelColumn(diagnosticsWidth, corvel::CorvelHorizontalEdge::trailing, this);
    // The panel's close callback has the same effect as switching the panel off in the header: it
    // hides the column and emits the change.
    m_diagnostics = new DiagnosticsPanel(appState, [this]() {
        setShowDiagnosticsPanel(false);
        emit diagnosticsPanelChanged(false);
    });
    m_diagnosticsColumn->addPanel(m_diagnostics);
    m_diagnosticsColumn->setVisible(false);
    row->addWidget(m_diagnosticsColumn);

    connect(&appState, &AppState::changed, this, [this](AppState::Field field) {
        using F = AppState::Field;
        switch (field) {
        case F::currentPhase:
            showPageForPhase();
            break;
        case F::matchRunId:
            reloadEditorAfterMatching();
            break;
        case F::rematchLineRequestId:
            rematchRequestedLine();
            break;
        case F::isEventDirectMode:
            refreshRematchScope();
            break;
        default:
            break;
        }
    });
    connect(&editor, &EditorState::changed, this, [this](EditorState::Field field) {
        if (field == EditorState::Field::clips || field == EditorState::Field::currentClipIndex)
            refreshRematchScope();
    });
    connect(&matching, &WindowMatching::changed, this, &WorkArea::presentMatchingQuestions);

    // Run once here, because the handlers above only fire on later changes.
    showPageForPhase();
    refreshRematchScope();
}

// Example: event-direct mode on, index 2, three clips gives a scope naming clip 2's clipName.
// Index −1 or 3, or the mode off, gives the whole session.
WindowMatching::Scope WorkArea::rematchScope(const AppState& appState, const EditorState& editor)
{
    const int index = editor.currentClipIndex();
    if (appState.isEventDirectMode() && index >= 0 && index < editor.clips().size())
        return WindowMatching::Scope::clip(editor.clips().at(index).clipName);
    return WindowMatching::Scope::wholeSession();
}

// A pending clip scope names that clip and says no other clip changes. No pending scope, or a
// whole-session scope, uses the general sentence. The same tail about discarded and kept edits
// follows either way.
QString WorkArea::rematchConfirmationMessage(const std::optional<WindowMatching::Scope>& pendingScope)
{
    QString start;
    if (pendingScope && pendingScope->clipName) {
        start = QStringLiteral("Re-matching regenerates the keyword placements on \"%1\" from fresh match results. "
                               "No other clip is touched. ")
                    .arg(*pendingScope->clipName);
    } else {
        start = QStringLiteral("Re-matching regenerates all keyword placements from the new match results. ");
    }
    return start
        + QStringLiteral("Manual keyword edits on the timeline (moved, trimmed or deleted blocks and manually assigned "
                         "captions) will be discarded. Additional titles and crew-talk markings are kept.");
}

// Only a count of exactly 1 takes the singular; 0 reads "0 clips have…".
QString WorkArea::forkedMirrorTitle(qsizetype clipCount)
{
    if (clipCount == 1)
        return QStringLiteral("1 clip has manual edits on its 48fps side");
    return QStringLiteral("%1 clips have manual edits on their 48fps side").arg(clipCount);
}

QString WorkArea::forkedMirrorMessage()
{
    return QStringLiteral("These clips mirror another conform variant's keywords, but you've edited them directly. "
                          "\"Re-derive from Original\" discards those edits and goes back to mirroring the original — "
                          "\"Leave As Is\" keeps your edits and re-matches every other clip normally.");
}

// Null when no dialog is open, because the QPointer clears when the dialog deletes itself on
// close.
QMessageBox* WorkArea::rematchAlert() const
{
    return m_rematchAlert.data();
}

QMessageBox* WorkArea::forkedMirrorAlert() const
{
    return m_forkedAlert.data();
}

QWidget* WorkArea::currentPage() const
{
    return m_pages->currentWidget();
}

// Keeps the flag, the header's toggle and the column's visibility in step. It emits nothing, so
// callers that need diagnosticsPanelChanged emit it themselves.
void WorkArea::setShowDiagnosticsPanel(bool shown)
{
    m_showDiagnostics = shown;
    m_header->setShowDiagnosticsPanel(shown);
    m_diagnosticsColumn->setVisible(shown);
}

void WorkArea::setSidebarVisible(bool visible)
{
    m_header->setSidebarVisible(visible);
}

void WorkArea::showPageForPhase()
{
    if (!m_state)
        return;
    // autoSequence shares the transcription page. The status bar is refreshed after every call,
    // even when the page stays the same.
    switch (m_state->currentPhase()) {
    case WorkflowPhase::autoSequence:
    case WorkflowPhase::transcribe:
        m_pages->setCurrentIndex(transcriptionPage);
        break;
    case WorkflowPhase::scriptParsing:
        m_pages->setCurrentIndex(scriptPage);
        break;
    case WorkflowPhase::matchCaptions:
        m_pages->setCurrentIndex(matchingPage);
        break;
    case WorkflowPhase::keywords:
        m_pages->setCurrentIndex(keywordsPage);
        break;
    }
    m_statusBar->refresh();
}

void WorkArea::refreshRematchScope()
{
    // The header gets a clip name only for a clip scope; nullopt stands for the whole session.
    if (m_state)
        m_header->setRematchClipName(rematchScope(*m_state, m_editor).clipName);
}

void WorkArea::reloadEditorAfterMatching()
{
    // Only a run id different from the last one seen acts, so a repeated notification for the same
    // run does not reload twice.
    if (!m_state || m_state->matchRunId() == m_seenMatchRunId)
        return;
    m_seenMatchRunId = m_state->matchRunId();
    AppState& state = *m_state;
    const std::optional<WindowMatching::Scope> lastRun = m_matching.lastRunScope();
    // A run scoped to one clip reloads only the current clip. Otherwise event-direct mode with a
    // result loads from that result and its captions, and every other case loads from AppState.
    if (lastRun && lastRun->clipName) {
        m_editor.reloadCurrentClipFromCanonical();
    } else if (state.isEventDirectMode() && state.eventDirectResult()) {
        m_editor.loadFromEventDirect(*state.eventDirectResult(), state.eventDirectCaptions(), &state);
    } else {
        m_editor.loadFromAppState(&state);
    }
}

void WorkArea::rematchRequestedLine()
{
    if (!m_state || m_state->rematchLineRequestId() == m_seenRematchLineRequestId)
        return;
    // The id is marked as seen before the keyword is checked, so a request without a keyword is
    // consumed rather than retried.
    m_seenRematchLineRequestId = m_state->rematchLineRequestId();
    const std::optional<QUuid> line = m_state->rematchLineKeywordId();
    if (!line)
        return;
    m_matching.rematchSingleKeyword(*line, *m_state);
}

void WorkArea::presentMatchingQuestions()
{
    // The QPointer check keeps one dialog per question while it is open; without it, every
    // changed() while the flag is set would stack another.
    if (m_matching.showRematchConfirmation() && !m_rematchAlert) {
        auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Re-Match and discard manual edits?"),
                                      QStringLiteral("Re-Match and discard manual edits?"), QMessageBox::NoButton, this);
        alert->setInformativeText(rematchConfirmationMessage(m_matching.pendingScope()));
        QPushButton* confirm = alert->addButton(QStringLiteral("Re-Match"), QMessageBox::DestructiveRole);
        QPushButton* cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        // Return and Escape keep the manual edits.
        alert->setDefaultButton(cancel);
        alert->setEscapeButton(cancel);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        // Whichever way the dialog closes, the confirmation flag is cleared; only a click on
        // Re-Match confirms the pending run.
        connect(alert, &QMessageBox::finished, this, [this, alert, confirm]() {
            const bool confirmed = alert->clickedButton() == confirm;
            m_matching.setShowRematchConfirmation(false);
            if (confirmed && m_state)
                m_matching.confirmPendingMatching(*m_state);
        });
        m_rematchAlert = alert;
        // open() shows the dialog window-modal and returns at once; the answer arrives through
        // finished.
        alert->open();
    }
    if (m_matching.showForkedMirrorChoice() && !m_forkedAlert) {
        // The title counts the forked clip names as they are when the dialog opens.
        const QString title = forkedMirrorTitle(m_matching.forkedMirrorClipNames().size());
        auto* alert = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, this);
        alert->setInformativeText(forkedMirrorMessage());
        QPushButton* reDerive = alert->addButton(QStringLiteral("Re-derive from Original"), QMessageBox::DestructiveRole);
        QPushButton* leave = alert->addButton(QStringLiteral("Leave As Is"), QMessageBox::AcceptRole);
        // Return and Escape keep the user's edits.
        alert->setDefaultButton(leave);
        alert->setEscapeButton(leave);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        // Any close other than Re-derive, Escape included, passes false, so the choice is resolved
        // on every close.
        connect(alert, &QMessageBox::finished, this, [this, alert, reDerive]() {
            if (m_state)
                m_matching.resolveForkedMirrorChoice(alert->clickedButton() == reDerive, *m_state);
        });
        m_forkedAlert = alert;
        alert->open();
    }
}
