/*
 * Runs the single-file transcription step and its follow-up actions. The constructor lays out a
 * progress panel, a row holding the message, the status and the action buttons, and a results row.
 * refresh recomputes all of these from AppState, TranscriptionViewState and the shared
 * TranscriptionService on each of their change signals. startTranscription is a coroutine: it
 * reads the audio file on a worker thread and hands the bytes, with hints from the script, to the
 * transcription service. It writes the result or the error back to TranscriptionState, and the
 * view state holds a shared flag that can cancel it. The remaining slots export captions, move
 * between workflow phases or run the comparison test.
 */
#include "views/transcription/TranscriptionActionButtonsSection.h"

#include "CorvelColor.h"
#include "CorvelStyledButton.h"
#include "CorvelTooltip.h"
#include "core/CancellationError.h"
#include "core/Log.h"
#include "evaluation/engines/TranscriptionComparisonTest.h"
#include "export/CaptionGenerator.h"
#include "export/FCPXMLFolderExporter.h"
#include "export/FCPXMLImporter.h"
#include "model/AppState.h"
#include "transcription/AppleSpeechService.h"
#include "transcription/TranscriptionBookmarkHelper.h"
#include "transcription/TranscriptionError.h"
#include "transcription/TranscriptionService.h"
#include "views/transcription/TranscriptionViewState.h"
#include "views/transcription/TranscriptionWidgets.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <qcoro/qcorofuture.h>

using corvel::CorvelFontWeight;
namespace TW = TranscriptionWidgets;

namespace {
// Prefix for this section's log lines.
const QString kLog = QStringLiteral("[TranscriptionView] ");
}

// Collects recognition hints from the script. It takes each whitespace-separated dialogue word of
// three or more characters, then the character name, dropping duplicates and keeping first-seen
// order. Words keep their punctuation and case, so "We go now, Sam" spoken by SAM gives "now,",
// "Sam", "SAM".
QStringList TranscriptionActionButtonsSection::contextualBiasStrings(const QList<DialogueKeyword>& lines)
{
    QStringList hints;
    QSet<QString> seen;
    auto add = [&](const QString& text) {
        if (!seen.contains(text)) {
            seen.insert(text);
            hints.append(text);
        }
    };
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    for (const DialogueKeyword& line : lines) {
        for (const QString& word : line.dialogue.split(whitespace, Qt::SkipEmptyParts))
            if (word.size() >= 3)
                add(word);
        if (!line.character.isEmpty())
            add(line.character);
    }
    return hints;
}

// Reduces the name to its last path component and replaces slashes, backslashes and ".." with
// underscores.
QString TranscriptionActionButtonsSection::sanitizedProjectName(const QString& name, const QString& fallback)
{
    QString last = name;
    const qsizetype slash = last.lastIndexOf(QLatin1Char('/'));
    // "Reels/Day 1" gives "Day 1". With a trailing slash, "Reels/Day 1/", the component before the
    // slash is used. "/" alone leaves an empty string and falls back.
    if (slash >= 0 && slash + 1 < last.size())
        last = last.mid(slash + 1);
    else if (slash >= 0)
        last = last.left(slash).section(QLatin1Char('/'), -1);
    last.replace(QLatin1Char('/'), QLatin1Char('_'));
    last.replace(QLatin1Char('\\'), QLatin1Char('_'));
    // "a..b" becomes "a_b".
    last.replace(QStringLiteral(".."), QStringLiteral("_"));
    last = last.trimmed();
    // An empty or whitespace-only result gives the fallback.
    return last.isEmpty() ? fallback : last;
}

QString TranscriptionActionButtonsSection::exportProjectName(const QString& autoSequenceXML)
{
    const QString fallback = QStringLiteral("Transcription_Captions");
    QString name = fallback;
    // The pattern needs at least one non-quote character, so an empty project name keeps the
    // fallback. <project name="Scene 4" gives "Scene 4-captions only", and empty XML gives
    // "Transcription_Captions-captions only".
    if (!autoSequenceXML.isEmpty()) {
        static const QRegularExpression project(QStringLiteral("<project name=\"[^\"]+\""));
        const QRegularExpressionMatch match = project.match(autoSequenceXML);
        if (match.hasMatch()) {
            // captured(0) is the whole match; cutting off the fixed prefix leaves the quoted name,
            // and its quotes are then removed.
            QString found = match.captured(0).mid(QStringLiteral("<project name=").size());
            found.remove(QLatin1Char('"'));
            name = sanitizedProjectName(found, fallback);
        }
    }
    return name + QStringLiteral("-captions only");
}

TranscriptionActionButtonsSection::TranscriptionActionButtonsSection(AppState& appState, TranscriptionViewState& viewState,
                                                                     QWidget* parent)
    : QWidget(parent)
    , m_state(&appState)
    , m_view(&viewState)
{
    const QColor secondary = corvel::Color::corvelTextSecondary();
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(12);

    // The progress panel is shown only while transcribing.
    m_progressPanel = new TW::TintedPanel(corvel::withOpacity(corvel::Color::white(), 0.06), 14);
    auto* progressLayout = new QVBoxLayout(m_progressPanel);
    progressLayout->setContentsMargins(12, 12, 12, 12);
    progressLayout->setSpacing(8);
    auto* progressRow = new QHBoxLayout();
    progressRow->addWidget(TW::label(QStringLiteral("Transcribing..."), 14, CorvelFontWeight::demiBold, corvel::Color::white()));
    progressRow->addStretch(1);
    m_percent = TranscriptionWidgets::plainLabel();
    corvel::setTextColor(m_percent, corvel::Color::corvelAccent());
    progressRow->addWidget(m_percent);
    progressLayout->addLayout(progressRow);
    m_progress = new QProgressBar();
    // The range 0..1000 gives the bar steps of a tenth of a percent; refresh maps progress from
    // 0..1 onto it.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(QStringLiteral("Transcription progress"));
    progressLayout->addWidget(m_progress);
    stack->addWidget(m_progressPanel);

    auto* actionRow = new QHBoxLayout();
    m_message = TW::label(QString(), 12, CorvelFontWeight::regular, corvel::Color::red());
    m_message->setWordWrap(false);
    m_message->setAccessibleName(QStringLiteral("Transcription message"));
    actionRow->addWidget(m_message);
    actionRow->addStretch(1);
    m_status = TranscriptionWidgets::plainLabel();
    corvel::setTextColor(m_status, secondary);
    m_status->setAccessibleName(QStringLiteral("Transcription status"));
    actionRow->addWidget(m_status);
    actionRow->addSpacing(12);
    m_transcribe = TW::prominentButton(QStringLiteral("Transcribe"), QStringLiteral("mic"));
    connect(m_transcribe, &QAbstractButton::clicked, this, [this]() { startTranscription(); });
    actionRow->addWidget(m_transcribe);
    m_skip = TW::kitButton(QStringLiteral("Skip to Match"), QStringLiteral("arrow.right"));
    corvel::CorvelTooltip::install(m_skip, QStringLiteral("Developer: Skip transcription and go directly to Match Captions"));
    connect(m_skip, &QAbstractButton::clicked, this, &TranscriptionActionButtonsSection::skipToMatch);
    actionRow->addWidget(m_skip);
    m_test = TW::kitButton(QStringLiteral("Test Voice Isolation"), QStringLiteral("mic"));
    corvel::CorvelTooltip::install(m_test,
                                   QStringLiteral("Developer: Test Voice Isolation + Normalize effects on transcription accuracy"));
    connect(m_test, &QAbstractButton::clicked, this, &TranscriptionActionButtonsSection::runTranscriptionComparisonTest);
    actionRow->addWidget(m_test);
    stack->addLayout(actionRow);

    // The results area appears once a transcription result exists.
    m_results = new QWidget();
    auto* resultsLayout = new QVBoxLayout(m_results);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    resultsLayout->setSpacing(8);
    m_mergeHint = TW::label(QStringLiteral("Transcribe clips first, then merge captions"), 12, CorvelFontWeight::regular,
                            corvel::Color::orange());
    resultsLayout->addWidget(m_mergeHint);
    auto* resultsRow = new QHBoxLayout();
    m_clear = TW::kitButton(QStringLiteral("Clear"), QStringLiteral("trash"));
    m_clear->setForeground(corvel::Color::red());
    corvel::CorvelTooltip::install(m_clear, QStringLiteral("Clear transcription results"));
    connect(m_clear, &QAbstractButton::clicked, this, &TranscriptionActionButtonsSection::clearTranscription);
    resultsRow->addWidget(m_clear);
    m_export = TW::kitButton(QStringLiteral("Captions → FCP"), QStringLiteral("bubble.left.fill"));
    corvel::CorvelTooltip::install(m_export, QStringLiteral("Developer: Export raw captions to FCP for debugging"));
    connect(m_export, &QAbstractButton::clicked, this, [this]() { exportCaptionsToFCP(); });
    resultsRow->addWidget(m_export);
    resultsRow->addStretch(1);
    auto* nextColumn = new QVBoxLayout();
    nextColumn->setSpacing(4);
    QLabel* next = TW::label(QString(), 12, CorvelFontWeight::regular, secondary);
    next->setTextFormat(Qt::RichText);
    next->setText(QStringLiteral("<b>Next:</b> Continue to <b>Script</b> to import your screenplay"));
    nextColumn->addWidget(next, 0, Qt::AlignRight);
    m_continue = TW::prominentButton(QStringLiteral("Continue to Script"), QStringLiteral("arrow.right"));
    connect(m_continue, &QAbstractButton::clicked, this, &TranscriptionActionButtonsSection::mergeCaptionsAndContinue);
    nextColumn->addWidget(m_continue, 0, Qt::AlignRight);
    resultsRow->addLayout(nextColumn);
    resultsLayout->addLayout(resultsRow);
    stack->addWidget(m_results);

    // Every AppState change triggers a refresh, since many different fields feed this section.
    connect(&appState, &AppState::changed, this, &TranscriptionActionButtonsSection::refresh);
    connect(&viewState, &TranscriptionViewState::changed, this, &TranscriptionActionButtonsSection::refresh);
    connect(&TranscriptionService::shared(), &TranscriptionService::stateChanged, this,
            &TranscriptionActionButtonsSection::refresh);
    refresh();
}

bool TranscriptionActionButtonsSection::canTranscribe() const
{
    // The checks run in order: a state, an audio file and no running transcription. Then the
    // chosen engine must be ready, meaning authorization for the platform speech engine or a
    // loaded model for the others.
    if (!m_state || !m_state->audioFileURL() || m_view->isTranscribing())
        return false;
    const TranscriptionModelVersion engine = m_state->transcription().modelVersion();
    if (engine == TranscriptionModelVersion::appleSpeech)
        return AppleSpeechService::shared().isAuthorized();
    return TranscriptionService::shared().isModelLoaded();
}

// The first matching case wins: a running transcription, then existing captions, then a missing
// file. "Loading model..." covers every remaining case where canTranscribe is false.
QString TranscriptionActionButtonsSection::transcriptionStatusText() const
{
    if (m_view->isTranscribing())
        return QStringLiteral("Transcribing...");
    if (!m_state->captions().isEmpty())
        return QStringLiteral("Complete: ") + QString::number(m_state->captions().size()) + QStringLiteral(" captions");
    if (!m_state->audioFileURL())
        return QStringLiteral("No audio file");
    if (canTranscribe())
        return m_state->transcription().result().isEmpty() ? QStringLiteral("Ready for transcription")
                                                           : QStringLiteral("Re-Transcribe");
    return QStringLiteral("Loading model...");
}

void TranscriptionActionButtonsSection::refresh()
{
    if (!m_state || !m_view)
        return;
    const AppState& state = *m_state;
    const TranscriptionState& t = state.transcription();
    m_progressPanel->setVisible(m_view->isTranscribing());
    // A non-finite progress gives an empty bar and no percentage. A finite one is clamped to 0..1
    // for the bar, so 0.4237 sets 423. The label uses the unclamped value truncated, here "42%".
    const double progress = std::isfinite(t.progress()) ? std::clamp(t.progress(), 0.0, 1.0) : 0.0;
    m_percent->setText(std::isfinite(t.progress())
                           ? QString::number(static_cast<long long>(std::trunc(t.progress() * 100))) + QLatin1Char('%')
                           : QString());
    m_progress->setValue(static_cast<int>(progress * 1000));
    // An error takes precedence; the orange hint appears only when a result exists but no auto
    // sequence has been generated.
    if (t.error()) {
        m_message->setText(*t.error());
        corvel::setTextColor(m_message, corvel::Color::red());
    } else if (!t.result().isEmpty() && !state.autoSequenceGenerated()) {
        m_message->setText(QStringLiteral("Transcribe clips first to enable FCP export"));
        corvel::setTextColor(m_message, corvel::Color::orange());
    } else {
        m_message->setText(QString());
    }
    m_status->setText(transcriptionStatusText());
    // Loading is checked first because it is set together with isTranscribing when a run starts.
    if (m_view->isLoadingAudioFile())
        m_transcribe->setText(QStringLiteral("Loading audio..."));
    else if (m_view->isTranscribing())
        m_transcribe->setText(QStringLiteral("Transcribing..."));
    else if (!state.captions().isEmpty())
        m_transcribe->setText(QStringLiteral("Redo Transcription"));
    else
        m_transcribe->setText(QStringLiteral("Transcribe"));
    m_transcribe->setAccessibleName(m_transcribe->text());
    // The button is also disabled while the file is still being read.
    m_transcribe->setEnabled(canTranscribe() && !m_view->isLoadingAudioFile());
    m_skip->setVisible(state.devMode());
    m_test->setVisible(state.devMode());
    m_results->setVisible(!t.result().isEmpty());
    // The merge hint and the Continue button both depend on autoSequenceGenerated, and the tooltip
    // states which case applies.
    m_mergeHint->setVisible(!state.autoSequenceGenerated());
    m_export->setVisible(state.devMode());
    m_continue->setEnabled(state.autoSequenceGenerated());
    corvel::CorvelTooltip::install(m_continue, state.autoSequenceGenerated()
                                                   ? QStringLiteral("Merge captions into timeline and continue to Script")
                                                   : QStringLiteral("Transcribe clips first"));
}

QCoro::Task<> TranscriptionActionButtonsSection::startTranscription()
{
    // Weak pointers let each resume after a co_await check whether the section, the state or the
    // view has gone.
    QPointer<TranscriptionActionButtonsSection> self(this);
    QPointer<AppState> state = m_state;
    QPointer<TranscriptionViewState> view = m_view;
    // A press while a transcription is already running is ignored.
    if (!state || !view || view->isTranscribing())
        co_return;
    klogLine(kLog + QStringLiteral("Transcribe pressed; audio file: ")
             + (state->audioFileURL() ? state->audioFileURL()->toLocalFile() : QStringLiteral("nil")));
    // A stored audio reference that cannot be resolved becomes an error message, and nothing else
    // is changed.
    const std::optional<QUrl> url = TranscriptionBookmarkHelper::resolveAudioFileBookmark(*state);
    if (!url) {
        state->transcription().setError(QStringLiteral("No audio file selected"));
        co_return;
    }
    TranscriptionState& t = state->transcription();
    // Previous results and errors are cleared and the flags set before the first suspension, so
    // refresh already shows the progress panel while the file is read.
    t.setResult({});
    view->setIsTranscribing(true);
    view->setIsLoadingAudioFile(true);
    view->setTranscriptionComplete(false);
    t.setError(std::nullopt);
    t.setInProgress(true);
    t.setProgress(0);
    t.setStartTime(QDateTime::currentDateTime());
    // The view state's cancel hook and this coroutine share this flag. The service gets a raw
    // pointer, which stays valid because this frame holds the shared_ptr while it awaits the
    // service.
    auto cancel = std::make_shared<std::atomic_bool>(false);
    view->transcriptionTask = [cancel]() { cancel->store(true); };

    struct Read {
        QByteArray bytes;
        QString error;
    };
    const QString path = url->toLocalFile();
    // The future is made before the co_await: g++ 12 mishandles a capturing lambda that is a
    // temporary of the awaited expression.
    QFuture<Read> reading = QtConcurrent::run([path]() {
        Read r;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            r.error = file.errorString();
        else
            r.bytes = file.readAll();
        return r;
    });
    // The file is read on the global thread pool, so a large read does not block the interface.
    const Read read = co_await reading;
    // The section, the state or the view may have been destroyed while the coroutine was
    // suspended.
    if (!state || !view)
        co_return;
    // Each outcome below calls finish, so the panel and the buttons return to idle whether the run
    // succeeds, fails or is cancelled.
    auto finish = [&]() {
        state->transcription().setInProgress(false);
        state->transcription().setStartTime(std::nullopt);
        view->setIsTranscribing(false);
        view->setIsLoadingAudioFile(false);
        view->transcriptionTask = nullptr;
    };
    if (!read.error.isEmpty()) {
        state->transcription().setError(QStringLiteral("Failed to read audio file: ") + read.error);
        finish();
        co_return;
    }
    klogLine(kLog + QStringLiteral("Read %1 bytes").arg(read.bytes.size()));
    // Reading is done, so the button text changes from "Loading audio..." to "Transcribing...".
    view->setIsLoadingAudioFile(false);

    const QStringList hints = contextualBiasStrings(state->keywords());
    if (!hints.isEmpty())
        klogLine(kLog + QStringLiteral("Using %1 contextual bias strings from script keywords").arg(hints.size()));
    QPointer<AppState> progressState = state;
    // Each value is posted through the event loop to the application object's thread before it is
    // applied, whatever thread reports it. It is dropped if the state is gone by then.
    auto progress = [progressState](double value) {
        QMetaObject::invokeMethod(qApp, [progressState, value]() {
            if (progressState)
                progressState->transcription().setProgress(value);
        }, Qt::QueuedConnection);
    };
    try {
        const QString fileName = QFileInfo(path).fileName();
        QCoro::Task<QList<TranscriptionSegment>> transcribing = TranscriptionService::shared().transcribeFromData(
            read.bytes, fileName, t.enableDiarization(), t.segmentationMode(), t.modelVersion(), t.language(), hints,
            progress, cancel.get());
        const QList<TranscriptionSegment> segments = co_await std::move(transcribing);
        if (!state || !view)
            co_return;
        state->transcription().setResult(segments);
        finish();
        view->setTranscriptionComplete(true);
        state->setStatusMessage(QStringLiteral("Transcription complete: ") + QString::number(segments.size())
                                + QStringLiteral(" segments"));
        QApplication::beep();
    } catch (const CancellationError&) {
        // A cancellation resets the flags without recording an error, so no message appears.
        if (state && view)
            finish();
    } catch (...) {
        // Any other exception is turned into a message by TranscriptionError.
        if (state && view) {
            state->transcription().setError(TranscriptionError::localizedDescription(std::current_exception()));
            finish();
        }
    }
}

// Clears only the result and the error; captions and the auto sequence stay.
void TranscriptionActionButtonsSection::clearTranscription()
{
    m_state->transcription().setResult({});
    m_state->transcription().setError(std::nullopt);
    m_state->setStatusMessage(QStringLiteral("Cleared transcription data"));
}

QCoro::Task<> TranscriptionActionButtonsSection::exportCaptionsToFCP()
{
    QPointer<AppState> state = m_state;
    if (!state)
        co_return;
    TranscriptionState& t = state->transcription();
    // A previous error is cleared first, so a failure below replaces it.
    t.setError(std::nullopt);
    if (t.result().isEmpty()) {
        t.setError(QStringLiteral("No transcription results to export"));
        co_return;
    }
    const QString autoSequence = state->autoSequenceXML();
    // The frame rate is read from the auto sequence when one exists; otherwise it is 24 fps.
    const double frameRate = state->autoSequenceGenerated() && !autoSequence.isEmpty()
        ? CaptionGenerator::detectFrameRate(autoSequence)
        : 24.0;
    const QList<Caption> captions = TranscriptionService::segmentsToCaptions(t.result(), frameRate);
    if (captions.isEmpty()) {
        t.setError(QStringLiteral("No captions were generated from transcription"));
        co_return;
    }
    state->setCaptions(captions);
    CaptionGenerator::CaptionConfig config = CaptionGenerator::configForLanguage(t.language(), frameRate, false);
    // Drop-frame timecode is taken over from the auto sequence when it uses it.
    if (autoSequence.contains(QStringLiteral("tcFormat=\"DF\"")))
        config.tcFormat = FCPXMLTimecodeFormat::DropFrame;
    config.closeGaps = true;
    const QString projectName = exportProjectName(autoSequence);
    const QString xml = CaptionGenerator::generateStandaloneCaptionTimeline(captions, projectName, config);
    if (xml.isEmpty()) {
        t.setError(QStringLiteral("Failed to generate caption XML"));
        co_return;
    }
    state->setCaptionsXMLContent(xml);
    state->setCaptionsEmbeddedInAutoSequence(false);
    state->setStatusMessage(QStringLiteral("Importing ") + QString::number(captions.size())
                            + QStringLiteral(" captions into Final Cut Pro (use Ctrl+A, Ctrl+C to copy, then paste on timeline)..."));
    // saveIfConfigured returns a message only on failure; the message is logged and the export
    // continues.
    if (const std::optional<QString> copyFailure = FCPXMLFolderExporter::saveIfConfigured(xml, projectName))
        klogLine(QStringLiteral("[TranscriptionView] ") + *copyFailure);
    // The project "Scene 4-captions only" gives "Scene 4-captions only_Captions.fcpxml".
    const std::optional<QString> fileName = projectName + QStringLiteral("_Captions.fcpxml");
    const std::optional<QString> libraryPath = state->originatingLibraryPath();
    QCoro::Task<FCPXMLImportResult> handing = FCPXMLImporter::shared().importXML(xml, fileName, libraryPath);
    const FCPXMLImportResult result = co_await std::move(handing);
    // Only the state is rechecked, since nothing else is used after the import.
    if (!state)
        co_return;
    // On failure, the captions and XML stored above remain in the state.
    if (!result.succeeded()) {
        state->transcription().setError(QStringLiteral("FCP import failed: ") + result.error->description());
        co_return;
    }
    state->setStatusMessage(QStringLiteral("Exported ") + QString::number(captions.size())
                            + QStringLiteral(" captions to FCP - Select all (Ctrl+A), copy (Ctrl+C), then paste on your timeline"));
    state->transcription().setError(std::nullopt);
}

void TranscriptionActionButtonsSection::mergeCaptionsAndContinue()
{
    AppState& state = *m_state;
    // Both the flag and the XML must be present; the result check follows.
    if (!state.autoSequenceGenerated() || state.autoSequenceXML().isEmpty()) {
        state.transcription().setError(QStringLiteral("No Auto Sequence available (Developer Mode legacy workflow only)."));
        return;
    }
    if (state.transcription().result().isEmpty()) {
        state.transcription().setError(QStringLiteral("No transcription results available."));
        return;
    }
    state.setStatusMessage(QStringLiteral("Ready for Script..."));
    state.setHighestCompletedPhase(WorkflowPhase::transcribe);
    state.setCurrentPhase(WorkflowPhase::scriptParsing);
}

void TranscriptionActionButtonsSection::skipToMatch()
{
    // Marks script parsing as completed too, so both transcription and script import are passed
    // over.
    m_state->setHighestCompletedPhase(WorkflowPhase::scriptParsing);
    m_state->setCurrentPhase(WorkflowPhase::matchCaptions);
}

void TranscriptionActionButtonsSection::runTranscriptionComparisonTest()
{
    m_state->setStatusMessage(QStringLiteral("Running Voice Isolation comparison test..."));
    QPointer<AppState> state = m_state;
    // The test is deferred so that the click returns and the first message is set before it runs.
    // The second message is written only if the state still exists.
    QTimer::singleShot(0, this, [state]() {
        TranscriptionComparisonTest::shared().runExtendedAndPrintResults();
        if (state)
            state->setStatusMessage(QStringLiteral("Voice Isolation test completed - check console for results"));
    });
}
