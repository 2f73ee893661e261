// The script screen's comparison of the script with the transcript (analysis, deactivating the
// lines not heard, adding improvisations) and its step on to matching (captions from the
// transcript, embedded into the autosequence).
#include "scriptintake/ScriptParsingScreen.h"

#include "core/Log.h"
#include "core/MainThreadContext.h"
#include "export/CaptionGenerator.h"
#include "transcription/TranscriptionService.h"

#include <QFuture>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

// ---- Analysis ------------------------------------------------------------------------------------

void ScriptParsingScreen::runAnalysis()
{
    // Each run takes a new token. A result is stored only while its token is still the newest, so
    // after quick repeated calls (deactivating lines, adding an improvisation) only the last run's
    // result lands, and only that run clears the analyzing flag.
    const quint64 token = ++m_analysisToken;
    setIsAnalyzing(true);
    // The lines and the transcript are copied into the worker lambda, so edits made on the main
    // thread while it runs do not reach this analysis.
    const QList<DialogueKeyword> lines = m_appState->keywords();
    const QList<TranscriptionSegment> segments = m_appState->transcription().result();
    QPointer<ScriptParsingScreen> self(this);
    QtConcurrent::run([lines, segments]() { return ScriptAnalyzer::shared().analyze(lines, segments); })
        .then(mainThreadContext(this), [self, token](const ScriptAnalyzer::AnalysisResult& result) {
            // A result is dropped if the screen was destroyed or a newer run started; the newer
            // run then sets the result and the flag itself.
            if (!self || token != self->m_analysisToken)
                return;
            self->setAnalysisResult(result);
            self->setIsAnalyzing(false);
            // The details open only when something differs. A clean result leaves the details flag
            // as it was rather than closing it.
            if (!result.missingKeywords.isEmpty() || !result.improvisations.isEmpty())
                self->setShowAnalysisDetails(true);
            emit self->analysisFinished();
        });
}

void ScriptParsingScreen::deactivateMissingKeywords(const QList<ScriptAnalyzer::MissingKeyword>& missing)
{
    // The missing entries are gathered as ids, and the walk goes over the current line order. A
    // line deleted since the analysis is therefore skipped instead of being updated.
    QSet<QUuid> ids;
    for (const ScriptAnalyzer::MissingKeyword& entry : missing)
        ids.insert(entry.keyword.id);
    for (const QUuid& id : m_appState->keywordOrder()) {
        if (ids.contains(id))
            m_appState->updateKeyword(id, std::nullopt, std::nullopt, std::nullopt, false);
    }
    // The count is the number of entries passed in, not the number of lines actually changed.
    m_appState->setStatusMessage(QStringLiteral("Deactivated %1 keywords not found in audio").arg(missing.size()));
    // Re-analysing lets the stored result reflect the new active flags.
    runAnalysis();
}

void ScriptParsingScreen::addImprovisationAsKeyword(const ScriptAnalyzer::Improvisation& improvisation)
{
    // The fixed speaker is a placeholder, and the status text asks for it to be renamed. The line
    // is inserted without a position.
    DialogueKeyword line;
    line.character = QStringLiteral("IMPROV");
    line.dialogue = improvisation.text;
    line.isManuallyAdded = true;
    line.provenance = ScriptProvenance::authored();
    m_appState->insertKeyword(line);
    // The display number is read from the stored line by its id; if no line is found, the message
    // shows an empty number.
    const std::optional<DialogueKeyword> stored = m_appState->keywordFor(line.id);
    const QString number = stored ? stored->displayNumber() : QString();
    m_appState->setStatusMessage(QStringLiteral("Added improvisation as keyword #%1 - edit the character name").arg(number));
    runAnalysis();
}

void ScriptParsingScreen::addSelectedImprovisations(const QList<ScriptAnalyzer::Improvisation>& improvisations,
                                                    const QString& character, const std::optional<QString>& scene)
{
    // base is the index just after the last line of the chosen scene, found by scanning from the
    // end. For example, lines of scene "3" at 4 and 6 give base 7, and three improvisations go to
    // 7, 8 and 9 in their given order. With no scene, or a scene no line has, each is inserted
    // without a position.
    std::optional<qsizetype> base;
    if (scene) {
        const QList<DialogueKeyword> lines = m_appState->keywords();
        for (qsizetype i = lines.size() - 1; i >= 0; --i) {
            if (lines[i].sceneNumber == scene) {
                base = i + 1;
                break;
            }
        }
    }
    for (qsizetype i = 0; i < improvisations.size(); ++i) {
        DialogueKeyword line;
        line.character = character;
        line.dialogue = improvisations[i].text;
        line.sceneNumber = scene;
        line.isManuallyAdded = true;
        line.provenance = ScriptProvenance::authored();
        m_appState->insertKeyword(line, base ? std::optional<qsizetype>(*base + i) : std::nullopt);
    }
    m_appState->setStatusMessage(
        QStringLiteral("Added %1 improvisations as %2").arg(improvisations.size()).arg(character));
}

QStringList ScriptParsingScreen::existingCharacters() const
{
    QSet<QString> names;
    for (const DialogueKeyword& line : m_appState->keywords())
        names.insert(line.character);
    // A set has no defined order, so the names are sorted as QString. That order is by code unit
    // and case-sensitive: "Zed" comes before "amy".
    QStringList sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

QStringList ScriptParsingScreen::existingScenes() const
{
    QSet<QString> scenes;
    for (const DialogueKeyword& line : m_appState->keywords()) {
        // Lines without a scene add nothing.
        if (line.sceneNumber)
            scenes.insert(*line.sceneNumber);
    }
    QStringList sorted(scenes.begin(), scenes.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// ---- On to matching ------------------------------------------------------------------------------

void ScriptParsingScreen::performScriptGuidedSegmentation()
{
    m_appState->setIsProcessing(true);
    m_appState->setStatusMessage(QStringLiteral("Creating captions from transcription..."));
    // The state is the application's; it outlives the screen, which may go as soon as the phase
    // changes.
    QPointer<AppState> state(m_appState);
    // The merge is copied so the deferred task needs nothing from the screen, which may already be
    // gone.
    const CaptionMerge merge = m_captionMerge;
    // The zero-delay timer runs the work on a later turn of the main loop, after this call has
    // returned and the processing flag and status are set.
    QTimer::singleShot(0, mainThreadContext(this), [state, merge]() {
        if (!state)
            return;
        const QString autosequence = state->autoSequenceXML();
        // Without an autosequence, 24 frames per second is assumed.
        const double frameRate = autosequence.isEmpty() ? 24.0 : CaptionGenerator::detectFrameRate(autosequence);
        const QList<TranscriptionSegment> segments = state->transcription().result();
        // Without segments, no captions are set, but the phase still moves on to matching.
        if (segments.isEmpty()) {
            state->setIsProcessing(false);
            state->setStatusMessage(QStringLiteral("No transcription available"));
            state->setHighestCompletedPhase(WorkflowPhase::scriptParsing);
            state->setCurrentPhase(WorkflowPhase::matchCaptions);
            return;
        }
        const QList<Caption> captions = TranscriptionService::segmentsToCaptions(segments, frameRate);
        state->setCaptions(captions);
        std::optional<QString> mergeFailure;
        if (!autosequence.isEmpty()) {
            try {
                // The merge takes a whole frame rate: 23.976 rounds to 24 and 29.97 to 30.
                const QString merged = merge(autosequence, captions, static_cast<int>(std::lround(frameRate)));
                state->setMergedAutosequenceXML(merged);
                state->setCaptionsXMLContent(merged);
                state->setCaptionsEmbeddedInAutoSequence(true);
            } catch (const std::exception& error) {
                mergeFailure = QString::fromUtf8(error.what());
                printStdout(QStringLiteral("[ScriptParsingView] Caption merge failed: ") + *mergeFailure);
            }
        }
        state->setIsProcessing(false);
        QString status = QStringLiteral("%1 captions created from transcription").arg(captions.size());
        if (mergeFailure)
            status += QStringLiteral(" (not embedded in the autosequence: %1)").arg(*mergeFailure);
        state->setStatusMessage(status);
        state->setHighestCompletedPhase(WorkflowPhase::scriptParsing);
        state->setCurrentPhase(WorkflowPhase::matchCaptions);
    });
}
