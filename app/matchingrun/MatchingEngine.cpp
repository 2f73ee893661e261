/*
 * Drives caption matching. requestMatching either asks for confirmation when manual edits exist or
 * goes straight to performMatching, which checks the lines and the scope and starts the coroutine
 * run. run matches on a worker thread, runs the language-model stages on whole-session runs, and
 * stores the results, merged when only one clip was matched. It then regenerates timeline
 * placements, and the completion step that clears the matching state follows the placements. A
 * regeneration that touches forked mirrors parks until resolveForkedMirrorChoice, and later
 * regenerations queue behind it. The cancellation flag is held through a shared_ptr so a worker
 * can outlive the engine.
 */
#include "matchingrun/MatchingEngine.h"

#include "core/Log.h"
#include "core/ObservableSetter.h"
#include "editor/EditorState.h"
#include "export/CaptionGenerator.h"
#include "feedback/ExportDiagnosticsWriter.h"
#include "llm/LLMGapFiller.h"
#include "llm/LLMVerifier.h"
#include "llm/OllamaClient.h"
#include "matching/SyncClipMatcher.h"
#include "matchingrun/EventDirectSyncClips.h"
#include "matchingrun/ForkedMirrors.h"
#include "matchingrun/LanguageModelStages.h"
#include "matchingrun/MatchResultMerge.h"
#include "matchingrun/MatchingStatusTexts.h"
#include "matchingrun/RequestCountingBackend.h"
#include "matchingrun/TranscriptionCaptions.h"
#include "model/AppState.h"

#include <QDateTime>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <QHash>
#include <QSet>
#include <algorithm>

namespace {
// Given to every active line when hasNoCaptions holds; matching is then skipped entirely.
const QString kNoCaptionsNote = QStringLiteral("No captions available for matching");

void logLine(const QString& message)
{
    klogLine(QStringLiteral("[MatchingEngine] ") + message);
}

// Each call makes a fresh random result id, so these results never keep an earlier result's
// identity.
MatchResult noMatchResult(const QUuid& keywordId, const QString& note)
{
    return MatchResult(QUuid::createUuid(), keywordId, std::optional<Caption>(), 0.0, MatchStatus::noMatch, note);
}

// The captions and clips the gap filler works on, on the matching timeline.
struct GapFillContext {
    QList<Caption> captions;
    QList<SyncClipData> clips;
    double rate = 24;
};

// In event-direct mode, captions are moved onto the combined timeline; for example, frame 100 on a
// clip with offset 5000 becomes 5100, tagged with that clip's name. Otherwise it uses the auto
// sequence XML and the flat caption list.
GapFillContext gapFillContext(const AppState& appState)
{
    GapFillContext context;
    if (appState.isEventDirectMode() && appState.eventDirectResult()) {
        const EventImportResult& event = *appState.eventDirectResult();
        context.rate = event.frameRate;
        context.clips = EventDirectSyncClips::syncClips(event);
        for (const SyncClipData& clip : context.clips) {
            // Each caption is a copy, so shifting it leaves the stored per-clip captions
            // untouched; a clip with no entry yields no captions.
            for (Caption caption : appState.eventDirectCaptions().value(clip.clipName)) {
                caption.startTime += clip.clipOffset;
                caption.endTime += clip.clipOffset;
                caption.clipName = clip.clipName;
                context.captions.append(caption);
            }
        }
        return context;
    }
    context.rate = CaptionGenerator::detectFrameRate(appState.autoSequenceXML());
    context.clips = SyncClipMatcher::extractSyncClips(appState.autoSequenceXML(),
                                                      EventDirectSyncClips::integerRate(context.rate));
    context.captions = appState.captions();
    return context;
}

// Failures take precedence over success: both failed, then either one, and only then whether any
// stage ran at all.
MatchingStatusTexts::LanguageModelOutcome outcomeOf(bool ran, bool verificationFailed, bool gapFillingFailed)
{
    using Outcome = MatchingStatusTexts::LanguageModelOutcome;
    if (verificationFailed && gapFillingFailed)
        return Outcome::bothFailed;
    if (verificationFailed)
        return Outcome::verificationFailed;
    if (gapFillingFailed)
        return Outcome::gapFillingFailed;
    return ran ? Outcome::ran : Outcome::none;
}
}

MatchingEngine::MatchingEngine(QObject* parent) : QObject(parent) { }

MatchingEngine::~MatchingEngine()
{
    // A worker still running sees this flag through its own shared_ptr copy; matchOnCaptions then
    // publishes nothing from that run.
    m_cancelMatching->store(true, std::memory_order_release);
}

void MatchingEngine::setMatchingMode(MatchingMode mode)
{
    setObservable(this, m_matchingMode, mode, &MatchingEngine::changed);
}

void MatchingEngine::setMatchAcrossScenes(bool value)
{
    setObservable(this, m_matchAcrossScenes, value, &MatchingEngine::changed);
}

void MatchingEngine::setShowRematchConfirmation(bool value)
{
    setObservable(this, m_showRematchConfirmation, value, &MatchingEngine::changed);
}

void MatchingEngine::setShowImportAlert(bool value)
{
    setObservable(this, m_showImportAlert, value, &MatchingEngine::changed);
}

void MatchingEngine::setMatchingProgress(double value)
{
    setObservable(this, m_matchingProgress, value, &MatchingEngine::changed);
}

// Only selected lines with an empty suffix are matched; suffixed lines are manual variants that
// rematchSingleKeyword also refuses.
QList<DialogueKeyword> MatchingEngine::activeLines(const QList<DialogueKeyword>& lines)
{
    QList<DialogueKeyword> active;
    for (const DialogueKeyword& line : lines) {
        if (line.isSelected && line.suffix.isEmpty())
            active.append(line);
    }
    return active;
}

// ---- Request and confirmation ----------------------------------------------------------------

void MatchingEngine::requestMatching(AppState& appState, const MatchScope& scope)
{
    // Kept so confirmPendingMatching can start the same scope after the confirmation dialog.
    m_pendingScope = scope;
    // Edits the editor holds but has not committed count as manual work too.
    commitEditorWorkingCopy(appState);
    const TimelineEditsMap& edits = appState.timelineEdits();
    bool manualWork = false;
    // A clip-scoped run counts manual work only on that clip's entry; a whole-session run counts
    // it on any entry.
    if (scope.clipName()) {
        const auto entry = edits.constFind(*scope.clipName());
        manualWork = entry != edits.constEnd() && entry->isUserEdited();
    } else {
        manualWork = std::any_of(edits.begin(), edits.end(), [](const ClipTimelineEdits& e) { return e.isUserEdited(); });
    }
    if (manualWork) {
        setShowRematchConfirmation(true);
        return;
    }
    performMatching(appState, scope);
}

void MatchingEngine::confirmPendingMatching(AppState& appState)
{
    performMatching(appState, m_pendingScope);
}

// ---- The run ---------------------------------------------------------------------------------

bool MatchingEngine::hasNoCaptions(const AppState& appState)
{
    // All lists must be empty, and this is also true when there are no clips at all, because
    // all_of over an empty range is true.
    if (appState.isEventDirectMode() && appState.eventDirectResult()) {
        const EventDirectCaptions& perClip = appState.eventDirectCaptions();
        return std::all_of(perClip.begin(), perClip.end(), [](const QList<Caption>& list) { return list.isEmpty(); });
    }
    return appState.captions().isEmpty();
}

void MatchingEngine::commitEditorWorkingCopy(AppState& appState)
{
    // The open clip's pending edits go into the store now, under the clip they were made on; the
    // editor then holds nothing that a later reload could commit over the fresh placements.
    if (auto* editor = appState.activeEditorAs<EditorState>()) {
        editor->commitCurrentClip();
        // The flag is cleared along with the commit, so the editor does not treat the committed
        // edits as still pending.
        editor->clipHasBeenEdited = false;
    }
}

void MatchingEngine::performMatching(AppState& appState, const MatchScope& scope)
{
    if (!appState.isEventDirectMode()) {
        const QList<Caption>& captions = appState.captions();
        // Captions are rebuilt from the transcription when they are empty or start before
        // rebuildBelowFrame, but only if both a transcription and an auto sequence exist.
        const bool rebuild = captions.isEmpty() || captions.first().startTime < TranscriptionCaptions::rebuildBelowFrame;
        if (rebuild && !appState.transcription().result().isEmpty() && !appState.autoSequenceXML().isEmpty()) {
            const double rate = CaptionGenerator::detectFrameRate(appState.autoSequenceXML());
            appState.setCaptions(TranscriptionCaptions::captions(appState.transcription().result(), rate));
            logLine(QStringLiteral("Auto-loaded %1 captions from transcription (with tcStart)").arg(appState.captions().size()));
        }
    }

    const QList<DialogueKeyword> lines = appState.keywords();
    const QList<DialogueKeyword> active = activeLines(lines);
    if (active.isEmpty()) {
        appState.setStatusMessage(MatchingStatusTexts::noActiveKeywords());
        return;
    }
    // A clip-scoped run needs event-direct mode with that clip in the import; otherwise only a
    // status message is set and isMatching stays untouched.
    if (scope.clipName()) {
        const auto& event = appState.eventDirectResult();
        const bool inImport = appState.isEventDirectMode() && event
            && std::any_of(event->clips.begin(), event->clips.end(),
                           [&scope](const EventClipInfo& clip) { return clip.clipName == *scope.clipName(); });
        if (!inImport) {
            appState.setStatusMessage(MatchingStatusTexts::clipNotInImport(*scope.clipName()));
            return;
        }
    }

    // isMatching is cleared only by the completion closure passed to regenerateTimelineEdits.
    appState.setIsMatching(true);
    m_lastRunScope = scope;
    setMatchingProgress(0);
    appState.setStatusMessage(MatchingStatusTexts::start(active.size(), lines.size(), scope.clipName(), m_matchingMode));
    // The run is not kept: it finishes on its own and reports through the state.
    auto task = run(QPointer<AppState>(&appState), active, scope);
    Q_UNUSED(task);
}

QCoro::Task<QList<MatchResult>> MatchingEngine::matchOnCaptions(AppState& appState, QList<DialogueKeyword> lines,
                                                                MatchScope scope)
{
    CaptionMatcher* matcher = &CaptionMatcher::shared();
    const QString language = appState.transcription().language();
    const double threshold = appState.similarityThreshold();
    // Settings are read on this thread before the worker starts; later changes do not reach a run
    // already under way.
    const bool acrossScenes = m_matchAcrossScenes;
    // The flag is shared with the worker, which may outlive this engine.
    const std::shared_ptr<std::atomic<bool>> cancel = m_cancelMatching;
    // control holds a raw pointer to the flag, and keepFlagAlive keeps the atomic alive for as
    // long as the worker lambda exists.
    const SyncClipMatcher::RunControl control { m_matchingJobs, cancel.get() };
    QFuture<CaptionMatcher::RunOutcome> work;
    if (appState.isEventDirectMode() && appState.eventDirectResult()) {
        QList<SyncClipData> clips = EventDirectSyncClips::syncClips(*appState.eventDirectResult());
        if (scope.clipName())
            clips.removeIf([&scope](const SyncClipData& clip) { return clip.clipName != *scope.clipName(); });
        // A clip name absent from the import leaves no clips, so the run ends with an empty list
        // and nothing is published.
        if (clips.isEmpty())
            co_return QList<MatchResult>();
        // Captions for all clips are copied, not only the scoped one; the lambda captures this
        // copy by value.
        QHash<QString, QList<Caption>> perClip;
        const EventDirectCaptions& stored = appState.eventDirectCaptions();
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            perClip.insert(it.key(), it.value());
        work = QtConcurrent::run([=, keepFlagAlive = cancel] {
            return matcher->computeWithClips(lines, clips, perClip, threshold, acrossScenes, language, control);
        });
    } else {
        const MatchingMode mode = m_matchingMode;
        const QString xml = appState.autoSequenceXML();
        const QList<Caption> captions = appState.captions();
        const bool combine = appState.combineCaptions();
        const bool strict = appState.strictSequence();
        // The shared matcher is configured from this thread before the worker is started, not
        // inside the worker.
        matcher->setMatchingMode(mode);
        matcher->setAutoSequenceXML(xml);
        work = QtConcurrent::run([=, keepFlagAlive = cancel] {
            return matcher->computeMatch(xml, lines, captions, threshold, mode, combine, strict, acrossScenes, language,
                                         control);
        });
    }
    const CaptionMatcher::RunOutcome outcome = co_await work;
    // A cancelled run belongs to an engine that is gone: nothing of it is published.
    if (outcome.cancelled)
        co_return QList<MatchResult>();
    CaptionMatcher::shared().publish(outcome);
    co_return outcome.results;
}

QCoro::Task<> MatchingEngine::run(QPointer<AppState> appState, QList<DialogueKeyword> active, MatchScope scope)
{
    QPointer<MatchingEngine> self(this);
    QList<MatchResult> results;
    // Without captions, every line becomes noMatch without matching, but the language-model stages
    // below can still run on those results.
    if (hasNoCaptions(*appState)) {
        for (const DialogueKeyword& line : active)
            results.append(noMatchResult(line.id, kNoCaptionsNote));
    } else {
        results = co_await matchOnCaptions(*appState, active, scope);
        // The engine or the state may be destroyed during any suspension; each resume checks both
        // before touching them.
        if (!self || !appState)
            co_return;
        setMatchingProgress(CaptionMatcher::shared().matchingProgress());
    }

    // Language-model stages: a whole-session run with the language model switched on.
    OllamaClient& client = OllamaClient::shared();
    // The shared client's configuration is overwritten from the state at the start of every run.
    client.config.enabled = appState->llmEnabled();
    client.config.modelName = appState->llmModelName();
    bool stageRan = false;
    bool verificationFailed = false;
    bool gapFillingFailed = false;
    if (scope.isWholeSession() && client.config.enabled) {
        co_await client.checkStatus();
        if (!self || !appState)
            co_return;

        if (client.isAvailable() && client.config.useForVerification) {
            const auto inputs = LanguageModelStages::verificationInputs(results, active);
            // With no inputs the stage is skipped and does not count as ran.
            if (!inputs.isEmpty()) {
                appState->setStatusMessage(MatchingStatusTexts::verifying());
                qsizetype captionCount = 0;
                for (const auto& input : inputs)
                    captionCount += input.captionTexts.size();
                logLine(QStringLiteral("LLM verifying %1 matches across %2 keywords").arg(captionCount).arg(inputs.size()));
                // Requests go through the counting wrapper, so a failed request marks the stage
                // failed even when nothing throws.
                RequestCountingBackend counting(client);
                QList<LLMVerifier::VerificationResult> verdicts;
                bool threw = false;
                try {
                    verdicts = co_await LLMVerifier::shared().verifyAllPerKeyword(
                        inputs, LLMVerifier::PromptStyle::multiTakeFrame, &counting);
                } catch (...) {
                    threw = true;
                }
                if (!self || !appState)
                    co_return;
                stageRan = true;
                verificationFailed = threw || counting.failures() > 0;
                // Rejections are applied even after a failure, using whatever verdicts arrived;
                // this list is empty if the call threw.
                const int rejected = LanguageModelStages::applyRejections(results, verdicts);
                if (rejected > 0)
                    logLine(QStringLiteral("LLM rejected %1 matches (incl. cross-keyword)").arg(rejected));
            }
        }

        if (client.isAvailable() && client.config.useForGapFilling) {
            // Counted after the rejections, so matches the verifier removed also become gaps to
            // fill.
            const auto missing = std::count_if(results.begin(), results.end(),
                                               [](const MatchResult& r) { return r.matches.isEmpty(); });
            if (missing > 0) {
                appState->setStatusMessage(MatchingStatusTexts::gapFilling(missing));
                const GapFillContext context = gapFillContext(*appState);
                RequestCountingBackend counting(client);
                QList<LLMGapFiller::GapFillResult> fills;
                bool threw = false;
                try {
                    fills = co_await LLMGapFiller::shared().fillGaps(counting, client.config, active, results,
                                                                     context.captions, context.clips, context.rate);
                } catch (...) {
                    threw = true;
                }
                if (!self || !appState)
                    co_return;
                // Gap filling counts as ran only if it threw or sent at least one request.
                stageRan = stageRan || threw || counting.requests() > 0;
                gapFillingFailed = threw || counting.failures() > 0;
                QHash<QString, qint64> offsets;
                for (const SyncClipData& clip : context.clips) {
                    // If a clip name appears twice, its first offset is kept.
                    if (!offsets.contains(clip.clipName))
                        offsets.insert(clip.clipName, clip.clipOffset);
                }
                LanguageModelStages::applyGapFills(results, fills, offsets, context.rate);
                if (!threw)
                    logLine(QStringLiteral("LLM filled %1 gaps").arg(fills.size()));
            }
        }
    }

    // Finishing: store, baseline, placements; the completion follows the placements.
    AppState& state = *appState;
    // Committed again because the editor may have changed during the suspensions; uncommitted
    // edits could otherwise be written over the new placements.
    commitEditorWorkingCopy(state);
    // A clip run merges into the stored results and keeps their identities; a whole-session run
    // replaces them outright.
    const QList<MatchResult> stored = scope.clipName()
        ? MatchResultMerge::merged(state.matchResults(), results, *scope.clipName())
        : results;
    state.setMatchResults(stored);
    ExportDiagnosticsWriter::saveMatchBaselineIfNeeded(stored, state.keywordStore(), QDateTime::currentDateTime());

    // These counts come from this run's results, not from the merged store, so a clip run reports
    // only its own clip.
    const qsizetype matched = std::count_if(results.begin(), results.end(),
                                            [](const MatchResult& r) { return !r.matches.isEmpty(); });
    qsizetype instances = 0;
    for (const MatchResult& result : results)
        instances += result.matches.size();
    const qsizetype resultCount = results.size();
    const auto outcome = outcomeOf(stageRan, verificationFailed, gapFillingFailed);
    const MatchingMode mode = m_matchingMode;

    // The closure may run later, after the forked-mirror choice, so it captures guarded pointers
    // and values rather than references.
    regenerateTimelineEdits(state, scope.clipName(), [self, appState, scope, matched, instances, resultCount, outcome, mode]() {
        if (!appState)
            return;
        appState->setMatchRunId(appState->matchRunId() + 1);
        appState->setIsMatching(false);
        if (self)
            self->setMatchingProgress(1.0);
        // The phase only moves forward: it is raised to matchCaptions from scriptParsing or
        // earlier, and a later phase is left as it is.
        if (static_cast<int>(appState->highestCompletedPhase()) <= static_cast<int>(WorkflowPhase::scriptParsing))
            appState->setHighestCompletedPhase(WorkflowPhase::matchCaptions);
        appState->setStatusMessage(scope.clipName()
                                       ? MatchingStatusTexts::endClip(*scope.clipName(), matched, instances)
                                       : MatchingStatusTexts::endWholeSession(matched, resultCount, instances, mode, outcome));
        if (self)
            emit self->runFinished();
    });
}

// ---- Single-line re-match --------------------------------------------------------------------

QCoro::Task<> MatchingEngine::rematchSingleKeyword(QUuid keywordId, AppState& appState)
{
    const QList<DialogueKeyword> lines = appState.keywords();
    const auto found = std::find_if(lines.begin(), lines.end(), [&keywordId](const DialogueKeyword& l) { return l.id == keywordId; });
    // An unknown line id returns silently, without a status message or any state change.
    if (found == lines.end())
        co_return;
    const DialogueKeyword line = *found;
    if (!line.suffix.isEmpty()) {
        appState.setStatusMessage(MatchingStatusTexts::manualVariant(line));
        co_return;
    }
    appState.setIsMatching(true);
    m_lastRunScope = MatchScope::wholeSession();
    emit changed();
    appState.setStatusMessage(MatchingStatusTexts::rematching(line));

    // This note remains if the matcher returns nothing, for example after cancellation or when no
    // clips are left.
    MatchResult result = noMatchResult(line.id, QStringLiteral("No match result returned"));
    if (hasNoCaptions(appState)) {
        result = noMatchResult(line.id, kNoCaptionsNote);
    } else {
        QPointer<MatchingEngine> guard(this);
        QPointer<AppState> stateGuard(&appState);
        QList<DialogueKeyword> only;
        only.append(line);
        // A whole-session scope, so every clip is searched for the single line.
        const QList<MatchResult> results = co_await matchOnCaptions(appState, only, MatchScope::wholeSession());
        if (!guard || !stateGuard)
            co_return;
        if (!results.isEmpty())
            result = results.first();
    }

    commitEditorWorkingCopy(appState);
    const QList<MatchResult> previous = appState.matchResults();
    QList<MatchResult> replaced;
    replaced.reserve(previous.size() + 1);
    for (const MatchResult& old : previous) {
        if (old.keywordId != line.id)
            replaced.append(old);
    }
    // The new result goes last, so the re-matched line moves to the end of the stored order.
    replaced.append(result);
    appState.setMatchResults(replaced);

    // Only the clips that carry the line are regenerated.
    const QStringList carrying = TimelinePlacements::clipsCarryingLine(line.id, previous, appState);
    const QSet<QString> names(carrying.begin(), carrying.end());
    QList<ClipRegenInfo> infos = clipRegenInfos(appState);
    infos.removeIf([&names](const ClipRegenInfo& info) { return !names.contains(info.name); });

    const bool matched = !result.matches.isEmpty();
    QPointer<MatchingEngine> self(this);
    QPointer<AppState> state(&appState);
    // A Regeneration with a line id goes through applyLineRegeneration, which touches only that
    // line's placements.
    regenerate(appState, Regeneration { infos, line.id, [self, state, line, matched]() {
                                           if (!state)
                                               return;
                                           state->setMatchRunId(state->matchRunId() + 1);
                                           state->setIsMatching(false);
                                           state->setStatusMessage(MatchingStatusTexts::rematched(line, matched));
                                           if (self)
                                               emit self->runFinished();
                                       } });
}

// ---- Captions from the transcription ---------------------------------------------------------

void MatchingEngine::loadTranscriptionAsCaptions(AppState& appState)
{
    printStdout(QStringLiteral("[MatchingEngine] loadTranscriptionAsCaptions called"));
    const QList<TranscriptionSegment>& segments = appState.transcription().result();
    if (segments.isEmpty()) {
        printStdout(QStringLiteral("[MatchingEngine] No transcription results available"));
        return;
    }
    // Without an auto sequence, the captions cannot be placed, so the user is alerted and nothing
    // is loaded.
    if (appState.autoSequenceXML().isEmpty()) {
        // A transcription exists; what is missing is the assembled sequence it belongs to.
        printStdout(QStringLiteral("[MatchingEngine] No Auto Sequence XML available"));
        appState.setStatusMessage(QStringLiteral("No Auto Sequence available. Please generate the Auto Sequence first."));
        m_importAlertMessage = QStringLiteral("The transcription has no Auto Sequence to place its captions on. "
                                              "Please generate the Auto Sequence first.");
        setShowImportAlert(true);
        return;
    }
    const double rate = CaptionGenerator::detectFrameRate(appState.autoSequenceXML());
    const QList<Caption> captions = TranscriptionCaptions::captions(segments, rate);
    // The captions replace the current ones for matching only; the flags mark them as separate
    // from the auto sequence, which becomes the base.
    appState.setFcpxmlData(TranscriptionCaptions::legacyRecord(captions, rate));
    appState.setCaptions(captions);
    appState.setCaptionsEmbeddedInAutoSequence(false);
    appState.setUseAutoSequenceAsBase(true);
    appState.setStatusMessage(QStringLiteral("Loaded %1 captions from transcription (for matching)").arg(captions.size()));

    // On an empty result, the log reports a first start of 0 frames.
    const qint64 firstStart = captions.isEmpty() ? 0 : captions.first().startTime;
    for (const QString& text :
         { QStringLiteral("[MatchingEngine] ========== TRANSCRIPTION LOADED (Page 4) =========="),
           QStringLiteral("[MatchingEngine] Source: Transcription results"),
           QStringLiteral("[MatchingEngine] Count: %1").arg(captions.size()),
           QStringLiteral("[MatchingEngine] Timeline start: 01:00:00:00 (86400 frames)"),
           QStringLiteral("[MatchingEngine] First caption start: %1 frames").arg(firstStart),
           QStringLiteral("[MatchingEngine] Auto Sequence XML: unchanged (captions must be created in FCP)"),
           QStringLiteral("[MatchingEngine] Captions are for MATCHING only, not embedded in XML"),
           QStringLiteral("[MatchingEngine] ==============================================") })
        printStdout(text);

    // The empty QString produces a blank line between the summary and the steps.
    m_importAlertMessage = QStringList { QStringLiteral("Loaded %1 captions from transcription for matching.").arg(captions.size()),
                                         QString(), QStringLiteral("To add captions to FCP:"),
                                         QStringLiteral("1. Click 'Send to FCP' to open Auto Sequence"),
                                         QStringLiteral("2. In FCP: Edit \u2192 Captions \u2192 Add Caption"),
                                         QStringLiteral("3. Re-export timeline with captions for final workflow") }
                               .join(QLatin1Char('\n'));
    setShowImportAlert(true);
}

// ---- Placements and the forked-mirror question -----------------------------------------------

void MatchingEngine::regenerateTimelineEdits(AppState& appState, const std::optional<QString>& limitedTo,
                                             std::function<void()> onComplete)
{
    QList<ClipRegenInfo> infos = clipRegenInfos(appState);
    // Filters the clips down to the one named clip; a name that matches no clip leaves an empty
    // list.
    if (limitedTo)
        infos.removeIf([&limitedTo](const ClipRegenInfo& info) { return info.name != *limitedTo; });
    regenerate(appState, Regeneration { infos, std::nullopt, std::move(onComplete) });
}

void MatchingEngine::regenerate(AppState& appState, Regeneration regeneration)
{
    // While a regeneration is parked, new ones queue in arrival order, and their completions wait
    // with them.
    if (m_parked) {
        m_queued.append(std::move(regeneration));
        return;
    }
    QStringList names;
    for (const ClipRegenInfo& info : regeneration.infos)
        names.append(info.name);
    const QStringList forked = ForkedMirrors::forkedMirrorClipNames(names, appState);
    // With no forked mirrors, the placements are applied without re-deriving and the completion
    // runs synchronously, before regenerate returns.
    if (forked.isEmpty()) {
        apply(appState, regeneration, false);
        if (regeneration.onComplete)
            regeneration.onComplete();
        return;
    }
    // Otherwise the regeneration parks and the choice is shown; its completion runs only in
    // resolveForkedMirrorChoice.
    m_forkedMirrorClipNames = forked;
    m_parked = std::move(regeneration);
    m_showForkedMirrorChoice = true;
    emit changed();
}

void MatchingEngine::apply(AppState& appState, const Regeneration& regeneration, bool reDerive)
{
    if (regeneration.lineId)
        TimelinePlacements::applyLineRegeneration(regeneration.infos, appState, *regeneration.lineId, reDerive);
    else
        TimelinePlacements::applyRegenerated(regeneration.infos, appState, reDerive);
}

void MatchingEngine::resolveForkedMirrorChoice(bool reDerive, AppState& appState)
{
    m_showForkedMirrorChoice = false;
    std::optional<Regeneration> parked = std::move(m_parked);
    // Moving out of a std::optional leaves it engaged, so the reset is what actually clears the
    // parked slot.
    m_parked.reset();
    m_forkedMirrorClipNames.clear();
    emit changed();
    if (parked) {
        apply(appState, *parked, reDerive);
        if (parked->onComplete)
            parked->onComplete();
    }
    // Each queued regeneration either applies at once or parks again; draining stops at the first
    // one that parks.
    while (!m_parked && !m_queued.isEmpty())
        regenerate(appState, m_queued.takeFirst());
}

// ---- Class-level operations ------------------------------------------------------------------

QList<ClipRegenInfo> MatchingEngine::clipRegenInfos(const AppState& appState)
{
    // This and the following class-level members delegate directly to TimelinePlacements,
    // ForkedMirrors, MatchResultMerge and EventDirectSyncClips.
    return TimelinePlacements::clipRegenInfos(appState);
}

std::optional<TimelinePlacements::ClipFrameInfo> MatchingEngine::clipFrameInfo(const QString& clipName,
                                                                               const AppState& appState)
{
    return TimelinePlacements::clipFrameInfo(clipName, appState);
}

QList<EditorKeyword> MatchingEngine::derivedClipKeywords(const QString& clipName, qint64 offset, qint64 durationFrames,
                                                         double fps, const AppState& appState)
{
    return TimelinePlacements::derivedClipKeywords(clipName, offset, durationFrames, fps, appState);
}

void MatchingEngine::applyRegeneratedTimelineEdits(const QList<ClipRegenInfo>& clipInfos, AppState& appState,
                                                   bool reDeriveForkedMirrors)
{
    TimelinePlacements::applyRegenerated(clipInfos, appState, reDeriveForkedMirrors);
}

QStringList MatchingEngine::forkedMirrorClipNames(const QStringList& among, const AppState& appState)
{
    return ForkedMirrors::forkedMirrorClipNames(among, appState);
}

QList<MatchResult> MatchingEngine::mergedMatchResults(const QList<MatchResult>& existing,
                                                      const QList<MatchResult>& clipRun, const QString& clipName)
{
    return MatchResultMerge::merged(existing, clipRun, clipName);
}

QList<SyncClipData> MatchingEngine::eventDirectSyncClips(const EventImportResult& event)
{
    return EventDirectSyncClips::syncClips(event);
}
