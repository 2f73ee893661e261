// The script screen's view state, its showing and requests, and the screenplay intake: a PDF's
// scene numbers, the scenes the clips carry, the whole-PDF parse, the scene-selective re-parse,
// pasted text and clearing.
#include "scriptintake/ScriptParsingScreen.h"

#include "core/Log.h"
#include "core/MainThreadContext.h"
#include "export/AutoSequenceGenerator.h"
#include "feedback/ExportDiagnosticsWriter.h"
#include "script/ScriptParser.h"

#include <QDateTime>
#include <QFuture>
#include <QPointer>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

// Prefix of the lines this screen prints to stdout.
const QString kView = QStringLiteral("[ScriptParsingView] ");

// Joins at most ten items, adding "..." only when there were more: eleven items give ten names and
// then "...".
QString firstTen(QStringList items)
{
    const bool more = items.size() > 10;
    items = items.mid(0, 10);
    return items.join(QStringLiteral(", ")) + (more ? QStringLiteral("...") : QString());
}

// A plain text sort, so "10" comes before "9"; it is only used for log output.
QStringList sortedList(const QSet<QString>& set)
{
    QStringList list(set.begin(), set.end());
    std::sort(list.begin(), list.end());
    return list;
}

}

// A scene extraction result carried from the worker thread to the main thread; error is set when
// extraction failed.
struct ScriptParsingScreen::SceneExtraction {
    QStringList scenes;
    std::optional<QString> error;
};

// Result of a worker-thread parse; an error discards the whole outcome, even if lines were filled
// before it.
struct ScriptParsingScreen::ParseOutcome {
    QList<DialogueKeyword> lines;
    QStringList detectedWatermarks;
    std::optional<QString> error;
};

// The seen request ids start at their current values, so requests made before construction are
// never acted on.
ScriptParsingScreen::ScriptParsingScreen(AppState& appState, QObject* parent)
    : QObject(parent)
    , m_appState(&appState)
    , m_session(new ScriptEditingSession(this))
    , m_seenClearRequest(appState.clearScriptRequestId())
    , m_seenContinueRequest(appState.continueToMatchRequestId())
{
    // A replaceable hook; this default forwards to the shared AutoSequenceGenerator.
    m_captionMerge = [](const QString& xml, const QList<Caption>& captions, int fps) {
        return AutoSequenceGenerator::shared().mergeCaptionsIntoAutosequence(xml, captions, fps);
    };
    // Every AppState change arrives at requestsChanged, which reacts only to the two request ids.
    connect(&appState, &AppState::changed, this, &ScriptParsingScreen::requestsChanged);
}

ScriptParsingScreen::~ScriptParsingScreen() = default;

// ---- View state ----------------------------------------------------------------------------------

void ScriptParsingScreen::setIsDropTargeted(bool value) { assign(m_isDropTargeted, value, Field::isDropTargeted); }
void ScriptParsingScreen::setShowingFilePicker(bool value) { assign(m_showingFilePicker, value, Field::showingFilePicker); }
void ScriptParsingScreen::setParseError(const std::optional<QString>& value) { assign(m_parseError, value, Field::parseError); }
void ScriptParsingScreen::setEditingKeywordId(const std::optional<QUuid>& value) { assign(m_editingKeywordId, value, Field::editingKeywordId); }
void ScriptParsingScreen::setPastedScriptText(const QString& value) { assign(m_pastedScriptText, value, Field::pastedScriptText); }
void ScriptParsingScreen::setShowingTextInput(bool value) { assign(m_showingTextInput, value, Field::showingTextInput); }
void ScriptParsingScreen::setSelectedKeywordIds(const QSet<QUuid>& value) { assign(m_selectedKeywordIds, value, Field::selectedKeywordIds); }
void ScriptParsingScreen::setShowingSplitSheet(bool value) { assign(m_showingSplitSheet, value, Field::showingSplitSheet); }
void ScriptParsingScreen::setKeywordToSplit(const std::optional<DialogueKeyword>& value) { assign(m_keywordToSplit, value, Field::keywordToSplit); }
void ScriptParsingScreen::setScrollToKeywordId(const std::optional<QUuid>& value) { assign(m_scrollToKeywordId, value, Field::scrollToKeywordId); }
void ScriptParsingScreen::setAnalysisResult(const std::optional<ScriptAnalyzer::AnalysisResult>& value) { assign(m_analysisResult, value, Field::analysisResult); }
void ScriptParsingScreen::setShowAnalysisDetails(bool value) { assign(m_showAnalysisDetails, value, Field::showAnalysisDetails); }
void ScriptParsingScreen::setIsAnalyzing(bool value) { assign(m_isAnalyzing, value, Field::isAnalyzing); }

void ScriptParsingScreen::setShowingScriptPreview(bool value)
{
    // A panel is requested only on a change from false to true; setting true again while already
    // true emits nothing.
    const bool request = value && !m_showingScriptPreview;
    assign(m_showingScriptPreview, value, Field::showingScriptPreview);
    if (request)
        emit panelRequested(Panel::scriptPreview);
}

void ScriptParsingScreen::setShowingImprovisations(bool value)
{
    const bool request = value && !m_showingImprovisations;
    assign(m_showingImprovisations, value, Field::showingImprovisations);
    if (!request)
        return;
    // Without a result there is nothing to show; the flag must not stay set, or no later
    // request could open the panel.
    if (!m_analysisResult) {
        assign(m_showingImprovisations, false, Field::showingImprovisations);
        return;
    }
    emit panelRequested(Panel::improvisations);
}

void ScriptParsingScreen::setShowingSceneClipChecklist(bool value)
{
    const bool request = value && !m_showingSceneClipChecklist;
    assign(m_showingSceneClipChecklist, value, Field::showingSceneClipChecklist);
    if (request)
        emit panelRequested(Panel::sceneClipChecklist);
}

void ScriptParsingScreen::setSceneToAdd(const QString& value)
{
    // sceneToAdd works as a one-shot command. A non-empty value joins the selection, the field is
    // reset to empty, and a loaded PDF is re-parsed for the new selection.
    assign(m_sceneToAdd, value, Field::sceneToAdd);
    if (value.isEmpty())
        return;
    SceneKeySet selection = m_appState->selectedScenes();
    selection.insert(value);
    m_appState->setSelectedScenes(selection);
    assign(m_sceneToAdd, QString(), Field::sceneToAdd);
    if (const OptionalUrl url = m_appState->loadedPDFURL())
        reparseWithScenes(url->toLocalFile());
}

// ---- Showing and requests ------------------------------------------------------------------------

void ScriptParsingScreen::appear()
{
    // Requests raised while the screen was hidden are marked as seen here and so are never carried
    // out.
    m_shown = true;
    m_seenClearRequest = m_appState->clearScriptRequestId();
    m_seenContinueRequest = m_appState->continueToMatchRequestId();
    autoSelectScenesFromClips();
    // Analysis starts only when lines and a transcription exist and no result is held yet.
    if (!m_appState->keywords().isEmpty() && !m_appState->transcription().result().isEmpty() && !m_analysisResult)
        runAnalysis();
}

void ScriptParsingScreen::disappear()
{
    m_shown = false;
    // Advancing both tokens makes every continuation still pending drop its result when it
    // returns.
    ++m_intakeToken;
    ++m_analysisToken;
    // The processing flag is reset only when this screen had an intake running.
    if (m_intakeRunning) {
        m_intakeRunning = false;
        m_appState->setIsProcessing(false);
    }
}

void ScriptParsingScreen::requestsChanged(AppState::Field field)
{
    if (field == AppState::Field::clearScriptRequestId) {
        const qint64 value = m_appState->clearScriptRequestId();
        // Any change of the id counts as a request. While the screen is hidden the new id is
        // recorded as seen and nothing is done.
        const bool request = value != m_seenClearRequest;
        m_seenClearRequest = value;
        if (request && m_shown)
            clearSavedScript();
    } else if (field == AppState::Field::continueToMatchRequestId) {
        const qint64 value = m_appState->continueToMatchRequestId();
        const bool request = value != m_seenContinueRequest;
        m_seenContinueRequest = value;
        if (request && m_shown)
            performScriptGuidedSegmentation();
    }
}

// ---- Pure rules ----------------------------------------------------------------------------------

qint64 ScriptParsingScreen::sceneValue(const QString& key)
{
    // Same rule as SceneSelectionModel::orderKey: a whole signed ASCII number within 64 bits,
    // otherwise 0.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    if (!whole.match(key).hasMatch())
        return 0;
    bool ok = false;
    const qint64 value = key.toLongLong(&ok);
    return ok ? value : 0;
}

QString ScriptParsingScreen::reparseStatus(qsizetype lineCount, const QSet<QString>& selectedScenes)
{
    if (selectedScenes.isEmpty())
        return QStringLiteral("Parsed %1 script lines from all scenes").arg(lineCount);
    // Keys are sorted by value and then by text: {"10", "2", "A"} gives "A, 2, 10", because "A"
    // has value 0.
    QStringList keys(selectedScenes.begin(), selectedScenes.end());
    std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
        const qint64 va = sceneValue(a);
        const qint64 vb = sceneValue(b);
        return va != vb ? va < vb : a < b;
    });
    return QStringLiteral("Parsed %1 script lines from scenes %2").arg(lineCount).arg(keys.join(QStringLiteral(", ")));
}

QStringList ScriptParsingScreen::watermarkList(const QString& setting)
{
    // One watermark per line of the setting; empty lines are skipped, and other whitespace is
    // kept.
    return setting.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

SpeakerRoles ScriptParsingScreen::withSpeakerRoles(SpeakerRoles roles, const QList<DialogueKeyword>& lines)
{
    for (const DialogueKeyword& line : lines) {
        // Existing roles are never overwritten and empty names are skipped. A new speaker "VERA"
        // gets the role "VERA.VERA-1".
        if (line.character.isEmpty() || roles.contains(line.character))
            continue;
        roles.insert(line.character, line.character + QLatin1Char('.') + line.character + QStringLiteral("-1"));
    }
    return roles;
}

QString ScriptParsingScreen::noLinesInTextMessage()
{
    return QStringLiteral(
        "No script lines found. Ensure character names are in ALL CAPS on their own line, followed by dialogue.");
}

void ScriptParsingScreen::assignSpeakerRoles(const QList<DialogueKeyword>& lines)
{
    const SpeakerRoles roles = withSpeakerRoles(m_appState->speakerRoles(), lines);
    // The roles are written back only when at least one was added.
    if (roles != m_appState->speakerRoles())
        m_appState->setSpeakerRoles(roles);
}

void ScriptParsingScreen::renumberKeywords()
{
    m_appState->renumberAllKeywords();
}

void ScriptParsingScreen::finishIntake()
{
    // isProcessing is not touched here; each caller resets it before calling when that is needed.
    m_intakeRunning = false;
    emit intakeFinished();
}

// ---- PDF intake ----------------------------------------------------------------------------------

void ScriptParsingScreen::processDroppedPDF(const QString& path)
{
    // Each intake takes a fresh token, and its continuations compare that token on return, so only
    // the latest intake writes to the state.
    const quint64 token = ++m_intakeToken;
    m_intakeRunning = true;
    m_appState->setIsProcessing(true);
    setParseError(std::nullopt);
    m_appState->setStatusMessage(QStringLiteral("Extracting scenes from PDF..."));

    QPointer<ScriptParsingScreen> self(this);
    // The worker captures only the path and turns every exception into a message, so nothing is
    // thrown across threads.
    QtConcurrent::run([path]() {
        SceneExtraction outcome;
        try {
            outcome.scenes = ScriptParser::shared().extractSceneNumbers(path);
        } catch (const ParserError& error) {
            outcome.error = error.errorDescription();
        } catch (const std::exception& error) {
            outcome.error = QString::fromUtf8(error.what());
        }
        return outcome;
    }).then(mainThreadContext(this), [self, token, path](const SceneExtraction& outcome) {
        if (self && token == self->m_intakeToken)
            self->finishSceneExtraction(token, path, outcome);
    });
}

// Stores the PDF's scenes and URL and empties the lines. It then either selects clip scenes and
// starts a scene re-parse, parses the whole PDF, or stops and waits for the user to pick scenes.
void ScriptParsingScreen::finishSceneExtraction(quint64 token, const QString& path, const SceneExtraction& outcome)
{
    AppState& state = *m_appState;
    if (outcome.error) {
        setParseError(outcome.error);
        state.setIsProcessing(false);
        state.setStatusMessage(QStringLiteral("Failed to extract scenes from PDF"));
        finishIntake();
        return;
    }
    const QStringList& scenes = outcome.scenes;
    // Scenes and URL are stored before any parse starts, because the re-parse and later scene
    // additions read them from the state.
    state.setAvailableScenes(scenes);
    state.setLoadedPDFURL(QUrl::fromLocalFile(path));
    // The new screenplay replaces the lines; Undo brings them back.
    if (!state.keywordOrder().isEmpty())
        state.saveUndoState();
    state.setKeywords({});

    klog(QStringLiteral("ScriptParsingView"),
         QStringLiteral("DEBUG: PDF scenes (%1): %2").arg(scenes.size()).arg(firstTen(scenes)));
    const QStringList clipScenes = sortedList(state.detectedScenesFromClips());
    klog(QStringLiteral("ScriptParsingView"),
         QStringLiteral("DEBUG: FCPXML scenes (%1): %2").arg(clipScenes.size()).arg(firstTen(clipScenes)));

    bool reparseStarted = false;
    // When clips carry scenes, the selection becomes those the PDF has; an empty match still
    // replaces the old selection.
    if (!clipScenes.isEmpty()) {
        SceneKeySet matching;
        // Iterating the PDF's scenes ensures the selection holds only scenes the PDF actually has.
        for (const QString& scene : scenes) {
            if (state.detectedScenesFromClips().contains(scene))
                matching.insert(scene);
        }
        const QString joined = sortedList(matching).join(QStringLiteral(", "));
        klog(QStringLiteral("ScriptParsingView"),
             QStringLiteral("DEBUG: Matching scenes (%1): %2").arg(matching.size()).arg(joined));
        state.setSelectedScenes(matching);
        klog(QStringLiteral("ScriptParsingView"),
             QStringLiteral("Auto-selected %1 scenes from clips: %2").arg(matching.size()).arg(joined));
        if (!matching.isEmpty()) {
            reparseStarted = true;
            // reparseWithScenes takes a new token, so any continuation still holding the token
            // passed in here is dropped.
            reparseWithScenes(path);
        }
    } else {
        klog(QStringLiteral("ScriptParsingView"), QStringLiteral("DEBUG: No FCPXML scenes detected - skipping auto-selection"));
        state.setSelectedScenes({});
    }

    // Example: PDF scenes 1, 2 and 3 with clip scene 2 select {2}, and the re-parse alone fills
    // the lines. No PDF scenes and no clip scenes lead to the whole-PDF parse. Three scenes with
    // no selection end the intake and wait for the user.
    if (scenes.size() < 2) {
        // A lone clip scene is parsed by the re-parse alone; two parses would race for the lines.
        if (!reparseStarted)
            startWholePDFParse(token, path);
    } else if (state.selectedScenes().isEmpty()) {
        state.setIsProcessing(false);
        state.setStatusMessage(
            QStringLiteral("PDF loaded: %1 scenes found. Select scenes and click Parse.").arg(scenes.size()));
        finishIntake();
    }
}

void ScriptParsingScreen::startWholePDFParse(quint64 token, const QString& path)
{
    m_appState->setStatusMessage(QStringLiteral("Parsing PDF..."));
    // The watermark setting is read on the main thread before the worker starts.
    const QStringList watermarks = watermarkList(m_appState->watermarkTexts());
    QPointer<ScriptParsingScreen> self(this);
    QtConcurrent::run([path, watermarks]() {
        ParseOutcome outcome;
        try {
            outcome.lines = ScriptParser::shared().parsePDF(path, std::nullopt, watermarks);
            // Watermark detection shares the try block with the parse, so an exception from it
            // turns the parsed lines into an error as well.
            outcome.detectedWatermarks = ScriptParser::shared().detectWatermarks(path);
        } catch (const ParserError& error) {
            outcome.error = error.errorDescription();
        } catch (const std::exception& error) {
            outcome.error = QString::fromUtf8(error.what());
        }
        return outcome;
    }).then(mainThreadContext(this), [self, token](const ParseOutcome& outcome) {
        if (self && token == self->m_intakeToken)
            self->finishWholePDFParse(outcome);
    });
}

void ScriptParsingScreen::finishWholePDFParse(const ParseOutcome& outcome)
{
    AppState& state = *m_appState;
    if (outcome.error) {
        setParseError(outcome.error);
        state.setIsProcessing(false);
        finishIntake();
        return;
    }
    state.setKeywords(outcome.lines);
    ExportDiagnosticsWriter::saveScriptBaselineIfNeeded(outcome.lines, QDateTime::currentDateTimeUtc());
    state.setIsProcessing(false);

    // Newly detected watermarks are appended once each after the known ones. The status recommends
    // a re-parse because this parse ran without them.
    QStringList known = watermarkList(state.watermarkTexts());
    QStringList added;
    for (const QString& watermark : outcome.detectedWatermarks) {
        if (!known.contains(watermark) && !added.contains(watermark))
            added.append(watermark);
    }
    if (!added.isEmpty()) {
        known.append(added);
        state.setWatermarkTexts(known.join(QLatin1Char('\n')));
        state.setStatusMessage(QStringLiteral("Parsed %1 lines. Detected watermarks: %2. Re-parse recommended.")
                                   .arg(outcome.lines.size())
                                   .arg(added.join(QStringLiteral(", "))));
    } else {
        state.setStatusMessage(QStringLiteral("Parsed %1 script lines from PDF").arg(outcome.lines.size()));
    }
    assignSpeakerRoles(outcome.lines);
    finishIntake();
}

void ScriptParsingScreen::reparseWithScenes(const QString& path)
{
    // Staged edits are applied first, so the snapshot of existing lines taken below includes them.
    if (m_session->hasStagedEdits())
        m_session->apply();
    const quint64 token = ++m_intakeToken;
    m_intakeRunning = true;
    AppState& state = *m_appState;
    state.setIsProcessing(true);
    setParseError(std::nullopt);
    // The selection and lines are captured now, and the continuation works with these snapshots
    // rather than the state at completion.
    const QSet<QString> selection = state.selectedScenes();
    const QList<DialogueKeyword> existing = state.keywords();

    state.setStatusMessage(QStringLiteral("Re-parsing PDF for selected scenes..."));
    const QStringList watermarks = watermarkList(state.watermarkTexts());
    QPointer<ScriptParsingScreen> self(this);
    QtConcurrent::run([path, watermarks]() {
        ParseOutcome outcome;
        try {
            // The whole PDF is parsed here; narrowing to the selected scenes happens afterwards on
            // the main thread.
            outcome.lines = ScriptParser::shared().parsePDF(path, std::nullopt, watermarks);
        } catch (const ParserError& error) {
            outcome.error = error.errorDescription();
        } catch (const std::exception& error) {
            outcome.error = QString::fromUtf8(error.what());
        }
        return outcome;
    }).then(mainThreadContext(this), [self, token, existing, selection](const ParseOutcome& outcome) {
        if (self && token == self->m_intakeToken)
            self->finishReparse(outcome, existing, selection);
    });
}

void ScriptParsingScreen::finishReparse(const ParseOutcome& outcome, const QList<DialogueKeyword>& existing,
                                        const QSet<QString>& selection)
{
    AppState& state = *m_appState;
    if (outcome.error) {
        setParseError(outcome.error);
        state.setIsProcessing(false);
        state.setStatusMessage(QStringLiteral("Re-parsing failed"));
        finishIntake();
        return;
    }
    // The parsed lines pass through ScriptParser::restrict with the captured selection and lines,
    // then through reconcile against the same captured lines.
    const QList<DialogueKeyword> restricted = ScriptParser::restrict(outcome.lines, selection, existing);
    const QList<DialogueKeyword> reconciled = ScriptParser::reconcile(restricted, existing);
    state.setKeywords(reconciled);
    renumberKeywords();
    // The baseline is taken from the state after renumbering, whereas the whole-PDF path passes
    // the parser's lines directly.
    ExportDiagnosticsWriter::saveScriptBaselineIfNeeded(state.keywords(), QDateTime::currentDateTimeUtc());
    state.setIsProcessing(false);
    state.setStatusMessage(reparseStatus(reconciled.size(), state.selectedScenes()));
    assignSpeakerRoles(reconciled);
    finishIntake();
}

void ScriptParsingScreen::autoSelectScenesFromClips()
{
    AppState& state = *m_appState;
    // Acts only when clips carry scenes, the PDF's scenes are known, nothing is selected and no
    // lines exist yet.
    if (state.detectedScenesFromClips().isEmpty() || state.availableScenes().isEmpty()
        || !state.selectedScenes().isEmpty() || !state.keywordOrder().isEmpty())
        return;
    SceneKeySet scenes;
    for (const QString& scene : state.availableScenes()) {
        if (state.detectedScenesFromClips().contains(scene))
            scenes.insert(scene);
    }
    if (scenes.isEmpty())
        return;
    state.setSelectedScenes(scenes);
    printStdout(kView + QStringLiteral("Auto-selected %1 scenes from clips: %2")
                            .arg(scenes.size())
                            .arg(sortedList(scenes).join(QStringLiteral(", "))));
    // Without a loaded PDF the selection is set but no parse starts.
    if (const OptionalUrl url = state.loadedPDFURL())
        reparseWithScenes(url->toLocalFile());
}

// ---- Pasted text, file chooser, clearing ---------------------------------------------------------

void ScriptParsingScreen::parseTextInput()
{
    // Blank or whitespace-only text is ignored, with no status change and no error.
    if (m_pastedScriptText.trimmed().isEmpty())
        return;
    // A running PDF intake must not overwrite what the text gives.
    ++m_intakeToken;
    AppState& state = *m_appState;
    state.setIsProcessing(true);
    setParseError(std::nullopt);
    state.setStatusMessage(QStringLiteral("Parsing text..."));

    const QStringList textLines = m_pastedScriptText.split(QLatin1Char('\n'));
    printStdout(kView + QStringLiteral("Parsing %1 lines of pasted text").arg(textLines.size()));
    for (qsizetype i = 0; i < std::min<qsizetype>(10, textLines.size()); ++i)
        printStdout(kView + QStringLiteral("Line %1: '%2'").arg(i).arg(textLines[i]));

    // The pasted text is parsed synchronously on the main thread, so no token check is needed
    // afterwards.
    const QList<DialogueKeyword> lines = ScriptParser::shared().parseScriptText(m_pastedScriptText);
    printStdout(kView + QStringLiteral("Parser returned %1 keywords").arg(lines.size()));
    if (!lines.isEmpty()) {
        state.setKeywords(lines);
        ExportDiagnosticsWriter::saveScriptBaselineIfNeeded(lines, QDateTime::currentDateTimeUtc());
        state.setScriptText(m_pastedScriptText);
        // Text replaces the PDF source: the URL and scenes are cleared, so no scene re-parse can
        // later read the old PDF.
        state.setLoadedPDFURL(std::nullopt);
        state.setAvailableScenes({});
        state.setStatusMessage(QStringLiteral("Parsed %1 script lines from text").arg(lines.size()));
        assignSpeakerRoles(lines);
    } else {
        // When no lines are found, the existing lines are left as they are and only the error is
        // shown.
        setParseError(noLinesInTextMessage());
    }
    state.setIsProcessing(false);
    m_intakeRunning = false;
    emit intakeFinished();
}

void ScriptParsingScreen::handleFileImport(const QStringList& paths, const std::optional<QString>& error)
{
    // An error from the file chooser is shown, and no intake starts.
    if (error) {
        setParseError(error);
        return;
    }
    // Only the first chosen path is imported.
    if (!paths.isEmpty())
        processDroppedPDF(paths.first());
}

void ScriptParsingScreen::clearSavedScript()
{
    AppState& state = *m_appState;
    // A running intake would fill the lines again after the clearing.
    ++m_intakeToken;
    // The flag is reset only for an intake this screen started.
    if (m_intakeRunning) {
        m_intakeRunning = false;
        state.setIsProcessing(false);
    }
    // An undo step is saved only when there are lines, so clearing an empty list adds none.
    if (!state.keywordOrder().isEmpty())
        state.saveUndoState();
    state.setKeywords({});
    state.setScriptText(QString());
    state.setLoadedPDFURL(std::nullopt);
    state.setAvailableScenes({});
    // Selected scenes are not cleared here, while the single selected scene number, the speaker
    // roles and the other script fields are.
    state.setSelectedSceneNumber(std::nullopt);
    state.setSpeakerRoles({});
    state.setStatusMessage(QStringLiteral("Cleared saved script data"));
}
