/*
 * Builds the event transcription controls and keeps them in step with the run. The constructor
 * wires the buttons to the EventDirectRun that this section owns. refresh recomputes every visible
 * part from AppState, the shared TranscriptionService and the shared EventDirectTranscriber
 * whenever one of them signals. While a run is active, a 120 ms timer advances a spinner frame and
 * calls refresh, so the main button also serves as the live status line that liveStatusText
 * builds. The re-transcribe link goes through a confirmation box, and only accepting that box
 * starts a run that ignores the cache.
 */
#include "views/transcription/EventTranscribeSection.h"

#include "CorvelColor.h"
#include "CorvelStyledButton.h"
#include "CorvelTooltip.h"
#include "model/AppState.h"
#include "transcription/EventDirectTranscriber.h"
#include "transcription/TranscriptionService.h"
#include "views/transcription/TranscriptionWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

using corvel::CorvelFontWeight;
namespace TW = TranscriptionWidgets;

// Returns progress × 100 truncated toward zero, as digits: 0.427 gives "42" and -0.019 gives "0".
// NaN, infinities and magnitudes above 1e12 give an empty string, which keeps the cast to long
// long within range.
QString EventTranscribeSection::percentage(double progress)
{
    if (!std::isfinite(progress) || std::fabs(progress) > 1e12)
        return QString();
    return QString::number(static_cast<long long>(std::trunc(progress * 100)));
}

QString EventTranscribeSection::liveStatusText(bool isLoading, double modelLoadProgress, bool isTranscribing,
                                               double progress, const QString& eventDirectStatus)
{
    // When the percentage is empty, the prefix loses its trailing space, so a NaN load progress
    // shows "Loading speech model…" with no blank after it.
    auto withPercent = [](const QString& prefix, double value) {
        const QString p = percentage(value);
        return p.isEmpty() ? prefix.trimmed() : prefix + p + QLatin1Char('%');
    };
    // Model loading is checked before transcription, so a run that reports both shows the load;
    // isLoading with a progress of 0.5 gives "Loading speech model… 50%".
    if (isLoading)
        return withPercent(QStringLiteral("Loading speech model… "), modelLoadProgress);
    if (isTranscribing)
        return withPercent(QStringLiteral("Transcribing clips… "), progress);
    return eventDirectStatus;
}

EventTranscribeSection::EventTranscribeSection(AppState& appState, EventErrorText& errorMessage,
                                               EventDirectRun::Steps steps, QWidget* parent)
    : QWidget(parent)
    , m_state(&appState)
{
    // The run is a child of this section and lives as long as it does; the buttons below forward
    // to it.
    m_run = new EventDirectRun(appState, errorMessage, std::move(steps), this);
    setMaximumWidth(500);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    m_main = TW::prominentButton(QStringLiteral("Transcribe Clips"), QStringLiteral("mic"));
    m_main->setAccessibleName(QStringLiteral("Transcribe Clips"));
    m_main->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    corvel::CorvelTooltip::install(m_main, QStringLiteral("Transcribe every clip that has no transcript yet. Clips already "
                                                          "transcribed are reused from the cache, so an interrupted or partly "
                                                          "failed run resumes almost instantly."));
    // false means a normal run that reuses cached clip transcripts.
    connect(m_main, &QAbstractButton::clicked, this, [this]() { startEventDirectWorkflow(false); });
    row->addWidget(m_main, 1);
    m_cancel = TW::kitButton(QStringLiteral("Cancel"));
    corvel::CorvelTooltip::install(m_cancel, QStringLiteral("Stop the transcription. Already-transcribed clips stay cached, so "
                                                            "the next run resumes almost instantly."));
    connect(m_cancel, &QAbstractButton::clicked, this, [this]() { cancelEventDirectWorkflow(); });
    row->addWidget(m_cancel);
    column->addLayout(row);

    column->addWidget(TW::label(QStringLiteral("Each clip is transcribed from its own source audio — no FCP roundtrip needed."),
                                12, CorvelFontWeight::regular, corvel::Color::corvelTextSecondary()));

    m_retranscribe = TW::kitButton(QStringLiteral("Re-Transcribe from Source"), QStringLiteral("arrow.clockwise"));
    corvel::CorvelTooltip::install(m_retranscribe,
                                   QStringLiteral("Ignore every cached transcript for this Event and transcribe all clips again "
                                                  "from their source audio. Use this after updating Kestrune Pro or changing "
                                                  "audio settings. This takes as long as the first run did."));
    // The link never starts a run directly; only the confirmation box does, and it passes
    // forceRefresh as true.
    connect(m_retranscribe, &QAbstractButton::clicked, this, &EventTranscribeSection::showRetranscribeConfirmation);
    column->addWidget(m_retranscribe, 0, Qt::AlignLeft);

    // Each tick steps the frame index, and refresh maps that index onto four glyphs, so one full
    // turn takes 480 ms.
    m_spinner = new QTimer(this);
    m_spinner->setInterval(120);
    connect(m_spinner, &QTimer::timeout, this, [this]() {
        ++m_spinnerStep;
        refresh();
    });

    // Only the fields that refresh reads trigger it, so unrelated state changes do not rewrite the
    // button text.
    connect(&appState, &AppState::changed, this, [this](AppState::Field field) {
        using F = AppState::Field;
        if (field == F::eventXMLURL || field == F::isEventDirectRunning || field == F::isProcessing
            || field == F::isEventDirectMode || field == F::captions)
            refresh();
    });
    connect(m_run, &EventDirectRun::statusChanged, this, &EventTranscribeSection::refresh);
    connect(&TranscriptionService::shared(), &TranscriptionService::stateChanged, this, &EventTranscribeSection::refresh);
    connect(&EventDirectTranscriber::shared(), &EventDirectTranscriber::stateChanged, this,
            &EventTranscribeSection::refresh);
    // Sets the initial visibility and text before the first signal arrives.
    refresh();
}

bool EventTranscribeSection::hasTranscript() const
{
    // A transcript here means event-direct captions; captions made any other way leave the link
    // hidden.
    return m_state && m_state->isEventDirectMode() && !m_state->captions().isEmpty();
}

QString EventTranscribeSection::mainButtonText() const { return m_main->text(); }

void EventTranscribeSection::refresh()
{
    // AppState is held weakly; once it is gone, the widgets keep their last state.
    if (!m_state)
        return;
    const AppState& state = *m_state;
    // The whole section shows only while an event export is loaded.
    setVisible(state.eventXMLURL().has_value());
    const bool running = state.isEventDirectRunning();
    // The button is disabled during its own run and while other processing is under way, so it
    // cannot start a second job.
    m_main->setEnabled(!running && !state.isProcessing());
    m_cancel->setVisible(running);
    m_retranscribe->setVisible(hasTranscript() && !running);
    if (running) {
        const TranscriptionService& service = TranscriptionService::shared();
        const EventDirectTranscriber& transcriber = EventDirectTranscriber::shared();
        static const QStringList frames {QStringLiteral("◐"), QStringLiteral("◓"), QStringLiteral("◑"), QStringLiteral("◒")};
        const QString status = liveStatusText(service.isLoading(), service.modelLoadProgress(), transcriber.isTranscribing(),
                                              transcriber.progress(), m_run->eventDirectStatus());
        // The icon is cleared while the spinner glyph takes its place at the start of the text;
        // the else branch restores it.
        m_main->setSymbol(QString(), 0);
        // Step 5 with the status "Transcribing clips… 42%" shows frames[1], giving "◓
        // Transcribing clips… 42%". The step counter is never reset, so a new run continues from
        // the frame where the last one stopped.
        m_main->setText(frames.at(m_spinnerStep % frames.size()) + QStringLiteral("  ") + status);
        // Screen readers get the status without the spinner glyph.
        m_main->setAccessibleDescription(status);
        if (!m_spinner->isActive())
            m_spinner->start();
    } else {
        m_spinner->stop();
        m_main->setSymbol(QStringLiteral("mic"), 14);
        m_main->setText(QStringLiteral("Transcribe Clips"));
        m_main->setAccessibleDescription(QString());
    }
}

void EventTranscribeSection::showRetranscribeConfirmation()
{
    // m_confirm is a QPointer that becomes null once the box, deleted on close, goes away, so a
    // second click while the box is open does nothing.
    if (m_confirm)
        return;
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Re-transcribe all clips?"),
                                QStringLiteral("Every clip in this Event is extracted and transcribed again from its source "
                                               "audio, ignoring the cached transcripts. This takes as long as the first run "
                                               "did, and replaces the current captions."),
                                QMessageBox::NoButton, window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* go = box->addButton(QStringLiteral("Re-Transcribe"), QMessageBox::AcceptRole);
    // Cancel is both the default and the escape button, so Return or Escape dismisses the box
    // without starting the long forced run.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    m_confirm = box;
    // Any button other than Re-Transcribe, Cancel included, only closes the box.
    connect(box, &QMessageBox::buttonClicked, this, [this, go](QAbstractButton* button) {
        if (button == go)
            startEventDirectWorkflow(true);
    });
    // open() shows the box window-modal and returns at once; the outcome arrives through
    // buttonClicked.
    box->open();
}

QMessageBox* EventTranscribeSection::retranscribeConfirmation() const { return m_confirm; }
