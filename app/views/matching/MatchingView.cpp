/*
 * Builds the matching page: a toolbar strip above a stacked area holding the empty state and the
 * results layout, with the list panel beside a detail stack. Selection and the statistics flag
 * live in MatchingScreenModel, whose signals drive selectionChanged() and statisticsChanged().
 * AppState changes drive redraw(), and WindowMatching changes drive presentImportAlert(). The
 * statistics sheet and import alert are created on demand and delete themselves on close; QPointer
 * members let them read as null afterwards. Show and hide events that come from the application
 * itself apply the appearance rule and reset the page's view state.
 */
#include "MatchingView.h"

#include "CorvelColor.h"
#include "CorvelFloatingPanel.h"
#include "CorvelTypography.h"
#include "editor/EditorState.h"
#include "matchingrun/EditorMatchEditTarget.h"
#include "model/AppState.h"
#include "views/components/CorvelDivider.h"
#include "views/matching/MatchResultDetail.h"
#include "views/matching/MatchResultsList.h"
#include "views/matching/MatchStatisticsSheet.h"
#include "views/matching/MatchingEmptyState.h"
#include "views/matching/MatchingToolbar.h"
#include "views/window/WindowMatching.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QHideEvent>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// These are the indices passed to insertWidget; showsResultsLayout() and redraw() compare
// currentIndex against them.
enum ContentPage { emptyPage, resultsPage };

// Both glass sections use these colours: the section defaults, with the card fill, a 6% white
// stroke, and secondary text and icon colours.
corvel::CorvelPanelColors panelColors()
{
    corvel::CorvelPanelColors colors = corvel::CorvelPanelColors::glassSectionDefaults();
    colors.cardFill = corvel::Color::corvelCardFill();
    colors.cardStroke = corvel::withOpacity(Qt::white, 0.06);
    colors.textColor = corvel::Color::corvelTextSecondary();
    colors.iconColor = corvel::Color::corvelTextSecondary();
    return colors;
}
}

// Wraps the editor in an EditorMatchEditTarget and delegates to the constructor that takes any
// edit target.
MatchingView::MatchingView(AppState& appState, EditorState& editor, WindowMatching& matching, QWidget* parent)
    : MatchingView(appState, std::make_unique<EditorMatchEditTarget>(editor), matching, parent)
{
}

MatchingView::MatchingView(AppState& appState, std::unique_ptr<MatchEditTarget> editor, WindowMatching& matching,
                           QWidget* parent)
    : QWidget(parent)
    , m_state(appState)
    , m_matching(matching)
    , m_editor(std::move(editor))
{
    setAccessibleName(QStringLiteral("Matching"));
    m_model = new MatchingScreenModel(appState, m_editor.get(), this);
    // The widgets must exist before the connections below fire and before redraw() and
    // selectionChanged() use them.
    build();
    connect(m_model, &MatchingScreenModel::selectedResultChanged, this, &MatchingView::selectionChanged);
    connect(m_model, &MatchingScreenModel::showStatisticsChanged, this, &MatchingView::statisticsChanged);
    // Only the fields that change what redraw() shows trigger it.
    connect(&appState, &AppState::changed, this, [this](AppState::Field field) {
        using F = AppState::Field;
        switch (field) {
        case F::matchResults: case F::keywordStore: case F::keywordOrder: case F::captions: case F::isMatching:
            redraw();
            break;
        default:
            break;
        }
    });
    // Every WindowMatching change checks whether an import alert is due.
    connect(&matching, &WindowMatching::changed, this, &MatchingView::presentImportAlert);
    redraw();
    selectionChanged();
}

MatchingView::~MatchingView() = default;

void MatchingView::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_toolbarStrip = new QWidget(this);
    auto* strip = new QVBoxLayout(m_toolbarStrip);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
    strip->addWidget(new CorvelDivider(false, 22, m_toolbarStrip));
    // Match starts a whole-session run. The statistics callback only sets the model flag; the
    // sheet itself opens in statisticsChanged().
    m_toolbar = new MatchingToolbar(m_state, m_matching, [this]() { startWholeSessionRun(); },
                                    [this]() { m_model->setShowStatistics(true); }, m_toolbarStrip);
    strip->addWidget(m_toolbar);
    strip->addWidget(new CorvelDivider(false, 22, m_toolbarStrip));
    column->addWidget(m_toolbarStrip);

    m_content = new QStackedWidget(this);
    m_emptyState = new MatchingEmptyState([this]() { startWholeSessionRun(); }, m_content);
    m_content->insertWidget(emptyPage, m_emptyState);

    m_resultsLayout = new QWidget(m_content);
    auto* row = new QHBoxLayout(m_resultsLayout);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* leading = new corvel::CorvelFloatingPanelColumn(360, corvel::CorvelHorizontalEdge::leading, m_resultsLayout);
    m_list = new MatchResultsList(m_state);
    // A list selection goes to the model, whose selectedResultChanged signal comes back through
    // selectionChanged() to set the list and detail.
    m_list->setOnSelect([this](const std::optional<QUuid>& id) { m_model->selectResultId(id); });
    leading->addPanel(new corvel::CorvelGlassSection(QStringLiteral("Matches"), QStringLiteral("list.bullet"), m_list, panelColors()));
    row->addWidget(leading);

    // The stack starts with only the no-selection label. The detail widget is added on the first
    // selection.
    m_detailStack = new QStackedWidget();
    m_detailStack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_noSelection = new QLabel(QStringLiteral("Select a match to view details"), m_detailStack);
    m_noSelection->setAlignment(Qt::AlignCenter);
    m_noSelection->setFont(corvel::corvelFont(13, corvel::CorvelFontWeight::regular).font());
    corvel::setTextColor(m_noSelection, corvel::Color::corvelTextSecondary());
    m_detailStack->addWidget(m_noSelection);
    auto* details = new corvel::CorvelGlassSection(QStringLiteral("Details"), QStringLiteral("text.magnifyingglass"),
                                                   m_detailStack, panelColors());
    details->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* detailsHolder = new QWidget(m_resultsLayout);
    auto* detailsMargins = new QVBoxLayout(detailsHolder);
    // There is no leading margin, where the floating column sits beside the details; the other
    // sides get 8.
    detailsMargins->setContentsMargins(0, 8, 8, 8);
    detailsMargins->addWidget(details);
    row->addWidget(detailsHolder, 1);
    m_content->insertWidget(resultsPage, m_resultsLayout);
    column->addWidget(m_content, 1);
}

bool MatchingView::showsResultsLayout() const
{
    return m_content->currentIndex() == resultsPage;
}

MatchStatisticsSheet* MatchingView::statisticsSheet() const
{
    return m_statistics.data();
}

QMessageBox* MatchingView::importAlert() const
{
    return m_importAlert.data();
}

MatchResultDetail* MatchingView::detail() const
{
    // After the first selection the detail widget stays in the stack, so this checks whether it is
    // the page currently shown.
    return m_detailStack->currentWidget() == m_detail ? m_detail : nullptr;
}

void MatchingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, such as minimising or restoring the window.
    // Only showing or hiding the page itself applies the rule or resets state.
    if (event->spontaneous())
        return;
    applyAppearanceRule();
    // Covers results that already existed when the page opened; redraw() covers results that
    // arrive while it is visible.
    if (showsResultsLayout())
        m_model->resultsLayoutAppeared();
}

void MatchingView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    // Leaving the page ends its view state: the next visit starts with no selection and the
    // statistics closed.
    m_model->setShowStatistics(false);
    m_model->setSelectedResult(std::nullopt);
}

void MatchingView::applyAppearanceRule()
{
    // Outside developer mode the toolbar hides these options, so they are forced back to per-clip
    // matching and no combining.
    if (!m_state.devMode()) {
        m_matching.setMatchingMode(MatchingMode::perClip);
        m_state.setCombineCaptions(false);
    }
    // Loads only outside event-direct mode, with no captions yet and a non-empty transcription
    // result.
    if (!m_state.isEventDirectMode() && m_state.captions().isEmpty() && !m_state.transcription().result().isEmpty()) {
        // Started and not awaited: the outcome shows in the captions, the status and the alert.
        QPointer<AppState> state(&m_state);
        QPointer<WindowMatching> matching(&m_matching);
        // The load is deferred to the event loop after the show event. With the view as context it
        // is dropped if the view is destroyed, and the QPointers skip it if the state or matching
        // object is gone.
        QTimer::singleShot(0, this, [state, matching]() {
            if (state && matching)
                matching->loadTranscriptionAsCaptions(*state);
        });
    }
}

void MatchingView::redraw()
{
    const QList<MatchResult>& results = m_state.matchResults();
    const bool hasResults = !results.isEmpty();
    // The toolbar strip shows only until the first results exist.
    m_toolbarStrip->setVisible(!hasResults);
    m_emptyState->setFlags(!m_state.keywords().isEmpty(), !m_state.captions().isEmpty(), m_state.isMatching());
    m_content->setCurrentIndex(hasResults ? resultsPage : emptyPage);
    m_list->setResults(results);
    m_list->setSelectedId(m_model->selectedResultId());
    if (m_statistics)
        m_statistics->setResults(results);
    // True only on a change from no results to some. For example, going from 0 to 5 results fires,
    // 5 to 6 does not, and 6 to 0 to 3 fires again.
    const bool appeared = hasResults && !m_resultsShown;
    m_resultsShown = hasResults;
    // When hidden, showEvent reports the appearance instead.
    if (appeared && isVisible())
        m_model->resultsLayoutAppeared();
}

void MatchingView::selectionChanged()
{
    const std::optional<MatchResult>& selected = m_model->selectedResult();
    m_list->setSelectedId(m_model->selectedResultId());
    // With no selection the label is shown; any existing detail widget stays in the stack for
    // reuse.
    if (!selected) {
        m_detailStack->setCurrentWidget(m_noSelection);
        return;
    }
    // Built once and then reused through setResult. The callbacks read m_detail's current result
    // id when called, so edits apply to whichever result is displayed.
    if (!m_detail) {
        m_detail = new MatchResultDetail(
            m_state, *selected,
            [this](const QUuid& matchId) {
                if (m_detail)
                    m_model->removeIndividualMatch(m_detail->result().id, matchId);
            },
            [this](const Caption& caption) {
                if (m_detail)
                    m_model->assignCaptionToResult(m_detail->result().id, caption);
            },
            m_detailStack);
        m_detailStack->addWidget(m_detail);
    } else {
        m_detail->setResult(*selected);
    }
    m_detailStack->setCurrentWidget(m_detail);
}

void MatchingView::statisticsChanged()
{
    if (m_model->showStatistics()) {
        // Only one sheet at a time; a repeated request while it is open does nothing.
        if (m_statistics)
            return;
        // The sheet starts with the current results, and redraw() keeps it updated through
        // setResults.
        auto* sheet = new MatchStatisticsSheet(m_state.matchResults(), this);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        // Clears the model flag when the sheet finishes, so a later statistics request opens a new
        // sheet.
        connect(sheet, &QDialog::finished, this, [this]() { m_model->setShowStatistics(false); });
        m_statistics = sheet;
        sheet->open();
    } else if (m_statistics) {
        m_statistics->close();
    }
}

void MatchingView::presentImportAlert()
{
    // The alert is shown only when WindowMatching asks for one and none is already open, so
    // repeated changed signals do not stack alerts.
    if (!m_matching.showImportAlert() || m_importAlert)
        return;
    auto* alert = new QMessageBox(QMessageBox::Information, QStringLiteral("Caption Import"), QString(), QMessageBox::Ok, this);
    // The message is shown as plain text, so markup in it is not interpreted.
    alert->setTextFormat(Qt::PlainText);
    alert->setText(m_matching.importAlertMessage());
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // Dismissing the alert clears the request so a later import can raise a new one.
    connect(alert, &QMessageBox::finished, this, [this]() { m_matching.setShowImportAlert(false); });
    m_importAlert = alert;
    alert->open();
}

void MatchingView::startWholeSessionRun()
{
    // Both the toolbar's Match button and the empty state's action start runs here.
    m_matching.requestMatching(m_state, WindowMatching::Scope::wholeSession());
}
