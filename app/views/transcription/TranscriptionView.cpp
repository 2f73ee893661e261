/*
 * Assembles the transcription screen. A fixed-width left column holds the import card and a
 * scrolling transcribe card with the completion banner, transcribe section, settings and a
 * developer-only manual-workflow block. A right card's stacked layout shows results, a caption
 * summary or an empty state, and a developer-only action bar sits below. One
 * TranscriptionViewState, parented to the view, is shared with the settings, audio-file and action
 * sections. refresh runs on relevant AppState fields and view-state changes. Showing the screen
 * may set the launch flag, forces audio defaults outside developer mode and starts one background
 * model load; hiding it calls and clears any stored transcription task.
 */
#include "views/transcription/TranscriptionView.h"

#include "CorvelColor.h"
#include "CorvelStyledButton.h"
#include "CorvelTooltip.h"
#include "core/Log.h"
#include "model/AppState.h"
#include "sessions/SessionManager.h"
#include "transcription/EventDirectRun.h"
#include "transcription/TranscriptionError.h"
#include "transcription/TranscriptionService.h"
#include "views/transcription/EventImportSection.h"
#include "views/transcription/EventTranscribeSection.h"
#include "views/transcription/TranscriptionActionButtonsSection.h"
#include "views/transcription/TranscriptionAudioFileSection.h"
#include "views/transcription/TranscriptionResultsSection.h"
#include "views/transcription/TranscriptionSettingsSection.h"
#include "views/transcription/TranscriptionViewState.h"
#include "views/transcription/TranscriptionWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

using corvel::CorvelFontWeight;
namespace TW = TranscriptionWidgets;

namespace {
// The coroutine is started without being awaited. Any exception is caught and printed with its
// localized description, so a failed automatic load goes no further than stdout.
QCoro::Task<> loadModelsQuietly(TranscriptionModelVersion version)
{
    try {
        co_await TranscriptionService::shared().loadModels(version);
    } catch (...) {
        printStdout(QStringLiteral("Auto-load failed: ") + TranscriptionError::localizedDescription(std::current_exception()));
    }
}

// Stretches above and below centre the widgets vertically. Labels take the full width so their own
// alignment centres the text, while other widgets are centred horizontally.
QWidget* centredColumn(QList<QWidget*> widgets, int spacing)
{
    auto* holder = new QWidget();
    auto* layout = new QVBoxLayout(holder);
    layout->setSpacing(spacing);
    layout->addStretch(1);
    for (QWidget* w : widgets) {
        if (qobject_cast<QLabel*>(w))
            layout->addWidget(w); // full width, its text centred
        else
            layout->addWidget(w, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);
    return holder;
}
}

TranscriptionView::RightContent TranscriptionView::rightContent(const AppState& appState)
{
    // Precedence: developer mode with results wins over captions. With developer mode off, results
    // and no captions, the empty state shows.
    if (appState.devMode() && !appState.transcription().result().isEmpty())
        return RightContent::results;
    if (!appState.captions().isEmpty())
        return RightContent::summary;
    return RightContent::emptyState;
}

QString TranscriptionView::summaryCountText(const AppState& appState)
{
    // Example: 42 captions and 5 clips give "42 captions from 5 clips".
    return QString::number(appState.captions().size()) + QStringLiteral(" captions from ")
        + QString::number(appState.eventDirectCaptions().size()) + QStringLiteral(" clips");
}

TranscriptionView::TranscriptionView(AppState& appState, QWidget* parent)
    : QWidget(parent)
    , m_state(&appState)
    , m_lastAudioURL(appState.audioFileURL())
{
    m_view = new TranscriptionViewState(this);
    const QColor secondary = corvel::Color::corvelTextSecondary();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* columns = new QHBoxLayout();
    columns->setContentsMargins(8, 8, 8, 8);
    columns->setSpacing(8);
    outer->addLayout(columns, 1);

    // Left column.
    auto* left = new QWidget();
    left->setFixedWidth(360);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(8);

    auto* importContent = new QWidget();
    auto* importLayout = new QVBoxLayout(importContent);
    importLayout->setContentsMargins(12, 4, 12, 12);
    importLayout->setSpacing(16);
    importLayout->addWidget(TW::label(QStringLiteral("Import your FCP Event — each clip is automatically transcribed from "
                                                     "its own source audio."),
                                      12, CorvelFontWeight::regular, secondary));
    m_import = new EventImportSection(appState, m_view->autosequenceErrorMessage);
    importLayout->addWidget(m_import);
    leftLayout->addWidget(TW::card(QStringLiteral("Import"), QStringLiteral("square.and.arrow.down"), importContent));

    auto* transcribeContent = new QWidget();
    auto* transcribeLayout = new QVBoxLayout(transcribeContent);
    transcribeLayout->setContentsMargins(12, 4, 12, 12);
    transcribeLayout->setSpacing(16);

    m_banner = new TW::TintedPanel(corvel::withOpacity(corvel::Color::green(), 0.1), 8);
    m_banner->setAccessibleName(QStringLiteral("Transcription Complete!"));
    auto* bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(12, 12, 12, 12);
    bannerRow->setSpacing(12);
    bannerRow->addWidget(TW::symbol(QStringLiteral("checkmark.circle.fill"), 20, corvel::Color::green()));
    auto* bannerTexts = new QVBoxLayout();
    bannerTexts->setSpacing(4);
    bannerTexts->addWidget(TW::label(QStringLiteral("Transcription Complete!"), 14, CorvelFontWeight::demiBold, corvel::Color::green()));
    m_bannerCount = TW::label(QString(), 12, CorvelFontWeight::regular, secondary);
    bannerTexts->addWidget(m_bannerCount);
    bannerRow->addLayout(bannerTexts, 1);
    auto* dismiss = TW::iconButton(QStringLiteral("xmark.circle.fill"), 24, QStringLiteral("Dismiss"));
    corvel::CorvelTooltip::install(dismiss, QStringLiteral("Dismiss"));
    connect(dismiss, &QAbstractButton::clicked, this, [this]() { m_view->setTranscriptionComplete(false); });
    bannerRow->addWidget(dismiss, 0, Qt::AlignTop);
    transcribeLayout->addWidget(m_banner);

    m_transcribe = new EventTranscribeSection(appState, m_view->autosequenceErrorMessage);
    transcribeLayout->addWidget(m_transcribe);
    m_settings = new TranscriptionSettingsSection(appState, *m_view);
    transcribeLayout->addWidget(m_settings);

    m_developerBlock = new QWidget();
    auto* devLayout = new QVBoxLayout(m_developerBlock);
    devLayout->setContentsMargins(0, 0, 0, 0);
    devLayout->setSpacing(16);
    devLayout->addWidget(TW::dividerLine());
    devLayout->addWidget(TW::label(QStringLiteral("Developer Tools — Legacy Manual Workflow"), 12, CorvelFontWeight::regular,
                                   secondary));
    m_audioFile = new TranscriptionAudioFileSection(appState, *m_view);
    devLayout->addWidget(m_audioFile);
    transcribeLayout->addWidget(m_developerBlock);
    transcribeLayout->addStretch(1);

    auto* scroll = new QScrollArea();
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(transcribeContent);
    scroll->viewport()->setAutoFillBackground(false);
    transcribeContent->setAutoFillBackground(false);
    scroll->setAccessibleName(QStringLiteral("Transcribe"));
    leftLayout->addWidget(TW::card(QStringLiteral("Transcribe"), QStringLiteral("mic"), scroll), 1);
    columns->addWidget(left);

    // Right card.
    auto* rightContentWidget = new QWidget();
    rightContentWidget->setMinimumWidth(400);
    m_right = new QStackedLayout(rightContentWidget);
    // The results section gets a no-op save callback, so its edits only update AppState.
    m_results = new TranscriptionResultsSection(appState, [] {});
    m_right->addWidget(m_results);
    m_summaryCount = TW::label(QString(), 14, CorvelFontWeight::demiBold, corvel::Color::white());
    m_summaryCount->setAlignment(Qt::AlignCenter);
    m_summaryCount->setAccessibleName(QStringLiteral("Caption count"));
    QLabel* continueText = TW::label(QStringLiteral("Continue to \"2. Script\" to import your screenplay."), 12,
                                     CorvelFontWeight::regular, secondary);
    continueText->setAlignment(Qt::AlignCenter);
    m_summary = centredColumn({TW::symbol(QStringLiteral("checkmark.circle.fill"), 40, corvel::Color::green()), m_summaryCount, continueText}, 12);
    m_right->addWidget(m_summary);
    QLabel* emptyTitle = TW::label(QStringLiteral("Captions will appear here"), 13, CorvelFontWeight::medium, secondary);
    emptyTitle->setAlignment(Qt::AlignCenter);
    QLabel* emptyHint = TW::label(QStringLiteral("Click \"Transcribe Clips\" above to start"), 12, CorvelFontWeight::regular,
                                  corvel::withOpacity(secondary, 0.7));
    emptyHint->setAlignment(Qt::AlignCenter);
    m_empty = centredColumn({TW::symbol(QStringLiteral("text.bubble"), 48, corvel::withOpacity(secondary, 0.5)), emptyTitle, emptyHint}, 16);
    m_right->addWidget(m_empty);
    auto* rightCard = TW::card(QStringLiteral("Transcription"), QStringLiteral("text.bubble"), rightContentWidget);
    columns->addWidget(rightCard, 1);

    m_actions = new TranscriptionActionButtonsSection(appState, *m_view);
    outer->addWidget(m_actions);

    // An audio URL change is handled separately because it may clear the transcription instead of
    // only refreshing.
    connect(&appState, &AppState::changed, this, [this](AppState::Field field) {
        using F = AppState::Field;
        if (field == F::audioFileURL)
            audioFileChanged();
        if (field == F::devMode || field == F::captions || field == F::eventDirectCaptions || field == F::transcription)
            refresh();
    });
    connect(m_view, &TranscriptionViewState::changed, this, &TranscriptionView::refresh);
    refresh();
}

TranscriptionView::~TranscriptionView()
{
    // Calls the stored transcription task callback, the same one screenDidDisappear calls when the
    // screen is hidden.
    if (m_view && m_view->transcriptionTask)
        m_view->transcriptionTask();
}

void TranscriptionView::refresh()
{
    if (!m_state)
        return;
    const AppState& state = *m_state;
    m_developerBlock->setVisible(state.devMode());
    m_actions->setVisible(state.devMode());
    // The banner needs both the completion flag and at least one caption.
    m_banner->setVisible(m_view->transcriptionComplete() && !state.captions().isEmpty());
    m_bannerCount->setText(QString::number(state.captions().size()) + QStringLiteral(" captions transcribed"));
    m_summaryCount->setText(summaryCountText(state));
    m_shownRight = rightContent(state);
    switch (m_shownRight) {
    case RightContent::results:
        m_right->setCurrentWidget(m_results);
        break;
    case RightContent::summary:
        m_right->setCurrentWidget(m_summary);
        break;
    case RightContent::emptyState:
        m_right->setCurrentWidget(m_empty);
        break;
    }
}

void TranscriptionView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    screenDidAppear();
}

void TranscriptionView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // isHidden is true only when this widget itself was hidden, so hide events caused by an
    // ancestor or the window do not call the task.
    if (isHidden())
        screenDidDisappear();
}

void TranscriptionView::screenDidAppear()
{
    if (!m_state)
        return;
    AppState& state = *m_state;
    // On the first appearance with no current session, the launch flag is set; an existing result
    // is kept and only logged.
    if (!state.transcription().didClearOnLaunch() && !SessionManager::shared().currentSessionId()) {
        if (!state.transcription().result().isEmpty())
            klogLine(QStringLiteral("[TranscriptionView] Fresh launch — keeping existing transcription"));
        state.transcription().setDidClearOnLaunch(true);
    }
    // Outside developer mode, normalisation and isolation are forced on at level 0.6 (slider step
    // 6) every time the screen appears.
    if (!state.devMode()) {
        m_view->setNormalizeAudio(true);
        m_view->setVoiceIsolation(true);
        m_view->setVoiceIsolationLevel(0.6f);
    }
    // The automatic model load is attempted only on this view's first appearance.
    if (!m_didInitialLoad) {
        m_didInitialLoad = true;
        autoLoadModelIfNeeded();
    }
}

void TranscriptionView::screenDidDisappear()
{
    if (m_view->transcriptionTask) {
        // The callback is moved out and the field nulled before the call, since a moved-from
        // std::function has no guaranteed state. Later hides and the destructor then find nothing
        // to call.
        auto cancel = std::move(m_view->transcriptionTask);
        m_view->transcriptionTask = nullptr;
        cancel();
    }
}

void TranscriptionView::autoLoadModelIfNeeded()
{
    TranscriptionService& service = TranscriptionService::shared();
    // Nothing loads when there are no models on disk or when one is already loaded or loading.
    if (!m_state || !service.modelsExist() || service.isModelLoaded() || service.isLoading())
        return;
    // Loads the engine that would run, which may differ from the stored version.
    loadModelsQuietly(EventDirectRun::engineForRun(m_state->devMode(), m_state->transcription().modelVersion()));
}

void TranscriptionView::audioFileChanged()
{
    if (!m_state)
        return;
    AppState& state = *m_state;
    // The previous URL is read before m_lastAudioURL is updated. The update happens even without a
    // loaded session, so a change made before a session loads never clears anything later.
    const std::optional<QUrl> old = m_lastAudioURL;
    const std::optional<QUrl> now = state.audioFileURL();
    m_lastAudioURL = now;
    if (!state.sessionLoaded())
        return;
    // Replacing one file with another clears the result, the error and the completion flag.
    // Removing the file clears only the result. A first choice, with no previous URL, clears
    // nothing.
    if (old && now && *old != *now) {
        klogLine(QStringLiteral("[TranscriptionView] Audio file changed by user - clearing transcription cache"));
        state.transcription().setResult({});
        state.transcription().setError(std::nullopt);
        m_view->setTranscriptionComplete(false);
        state.setStatusMessage(QStringLiteral("Audio file changed - previous transcription cleared"));
    } else if (old && !now) {
        state.transcription().setResult({});
        state.setStatusMessage(QStringLiteral("Audio file removed"));
    }
}
