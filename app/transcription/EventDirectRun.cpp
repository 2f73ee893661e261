/*
 * Each start runs one coroutine. startEventDirectWorkflow builds a Job, records it in a
 * process-wide table keyed by its token and gives the state a cancel closure. runJob then goes
 * through import, media check, engine load and transcription using the Steps functions, checking
 * for cancellation after each await. This object's m_job and the running coroutine own the Job
 * through shared_ptr, while the state's closure and the token table hold only weak references.
 * Every exception ends in one of three endings, after which the matching texts are written. The
 * static builders turn the transcriber's failed and skipped group lists into the sentences the
 * user reads.
 */
#include "transcription/EventDirectRun.h"

#include "audio/MediaAccessManager.h"
#include "core/CancellationError.h"
#include "core/Log.h"
#include "core/UserDefaults.h"
#include "import/EventImporter.h"
#include "model/AppState.h"
#include "model/EventErrorText.h"
#include "transcription/EventDirectTranscriber.h"
#include "transcription/TranscriptionError.h"
#include "transcription/TranscriptionService.h"

#include <QFileInfo>
#include <QSet>
#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

namespace {
const QString kComponent = QStringLiteral("EventDirect");

// The job was cancelled at one of its checks.
struct JobCancelled {};

QString number(qsizetype n) { return QString::number(n); }

// "/Volumes/X/a.mov" → "/", "Volumes", "X", "a.mov"; a relative path has no leading "/".
QStringList pathComponents(const QString& path)
{
    // Empty pieces from doubled or trailing slashes are dropped, so "a//b/" gives "a", "b".
    QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The leading "/" becomes its own first element, so for "/Volumes/X/a.mov" index 2 is "X";
    // mediaMissingText relies on that index.
    if (path.startsWith(QLatin1Char('/')))
        parts.prepend(QStringLiteral("/"));
    return parts;
}

QStringList groupNames(const QList<EventDirectRun::GroupIssue>& issues)
{
    QStringList names;
    for (const auto& issue : issues)
        names.append(issue.group);
    return names;
}

QString firstFiveNames(const QStringList& names)
{
    // Seven names give "a, b, c, d, e, …"; exactly five get no ellipsis.
    QString text = names.mid(0, 5).join(QStringLiteral(", "));
    if (names.size() > 5)
        text += QStringLiteral(", …");
    return text;
}

bool onTranscriptionScreen(WorkflowPhase phase)
{
    // These are the phases where a finished run's outcome is on screen; in any other phase the run
    // only reports in the background.
    return phase == WorkflowPhase::autoSequence || phase == WorkflowPhase::transcribe;
}
}

// The cancelled flag is only read at the run's checks and in the success pause, so setting it does
// not by itself end an await already in progress.
struct EventDirectRun::Job {
    QUrl url;
    bool forceRefresh = false;
    QUuid token;
    bool cancelled = false;

    void cancel() { cancelled = true; }
};

// The jobs still running, by run token (main thread only).
QHash<QUuid, std::weak_ptr<EventDirectRun::Job>>& EventDirectRun::runningJobs()
{
    // The table is built on first use. Entries are weak, so a cancel by token on a job that has
    // already ended finds an expired pointer and does nothing.
    static QHash<QUuid, std::weak_ptr<Job>> jobs;
    return jobs;
}

EventDirectRun::Steps EventDirectRun::Steps::live()
{
    Steps steps;
    steps.importEvent = [](QUrl url) -> QCoro::Task<EventImportResult> {
        // The import reads and walks the whole document: a worker thread does it, the run waits.
        struct Outcome {
            std::optional<EventImportResult> result;
            std::exception_ptr error;
        };
        // The future is made before the co_await: g++ 12 mishandles a capturing lambda that is a
        // temporary of the awaited expression.
        QFuture<Outcome> future = QtConcurrent::run([url]() {
            Outcome o;
            try {
                o.result = EventImporter::shared().importEvent(url);
            } catch (...) {
                o.error = std::current_exception();
            }
            return o;
        });
        Outcome outcome = co_await future;
        // The worker thread catches the import's exception and carries it back, so it is rethrown
        // here on the main thread, where runJob's handlers see it.
        if (outcome.error)
            std::rethrow_exception(outcome.error);
        // result is set whenever error is empty, because the import either returned or threw.
        co_return EventImportResult(*outcome.result);
    };
    steps.ensureMediaAccess = [](QString sourceXML) {
        MediaAccessManager& manager = MediaAccessManager::shared();
        // When the check for the export's media reports false, the manager is asked for access to
        // everything still pending.
        if (!manager.ensureMediaAccess(sourceXML))
            manager.requestAccessToAllPending();
    };
    steps.fileExists = [](QString path) { return QFileInfo::exists(path); };
    steps.loadModels = [](TranscriptionModelVersion version) { return TranscriptionService::shared().loadModels(version); };
    steps.transcribeAllClips = [](EventImportResult event, QString language, QStringList hints,
                                  TranscriptionModelVersion version, bool force) {
        return EventDirectTranscriber::shared().transcribeAllClips(std::move(event), std::move(language), std::move(hints),
                                                                  version, force);
    };
    // Copies the transcriber's own issue type into this class's GroupIssue, so the run and any
    // fake steps share one type.
    auto convert = [](const QList<EventDirectTranscriber::GroupIssue>& issues) {
        QList<GroupIssue> out;
        for (const auto& issue : issues)
            out.append({issue.group, issue.reason});
        return out;
    };
    steps.failedGroups = [convert]() { return convert(EventDirectTranscriber::shared().failedGroups()); };
    steps.skippedGroups = [convert]() { return convert(EventDirectTranscriber::shared().skippedGroups()); };
    steps.cancelTranscriber = []() { EventDirectTranscriber::shared().cancel(); };
    steps.autoAdvancePhase = []() {
        return UserDefaults::shared().optionalBool(QStringLiteral("autoAdvancePhase")).value_or(true);
    };
    steps.engineForRun = &EventDirectRun::engineForRun;
    return steps;
}

EventDirectRun::EventDirectRun(AppState& appState, EventErrorText& errorMessage, Steps steps, QObject* parent)
    : QObject(parent)
    , m_state(&appState)
    , m_error(&errorMessage)
    , m_steps(std::move(steps))
{
}

EventDirectRun::~EventDirectRun() = default;

void EventDirectRun::setStatus(const QString& status)
{
    m_status = status;
    emit statusChanged();
}

TranscriptionModelVersion EventDirectRun::engineForRun(bool devMode, TranscriptionModelVersion chosen)
{
    // In developer mode the stored choice is used as is; otherwise the run always asks for v3 and
    // takes whatever engine the service says it can run instead.
    if (devMode)
        return chosen;
    const TranscriptionModelVersion runs = TranscriptionService::shared().engineThatRuns(TranscriptionModelVersion::v3);
    // The fallback is logged once per process, not once per run.
    static bool logged = false;
    if (runs != TranscriptionModelVersion::v3 && !logged) {
        logged = true;
        klog(kComponent, QStringLiteral("%1 is not available on this system — using %2")
                             .arg(TranscriptionModelVersions::displayName(TranscriptionModelVersion::v3),
                                  TranscriptionModelVersions::displayName(runs)));
    }
    return runs;
}

void EventDirectRun::startEventDirectWorkflow(bool forceRefresh)
{
    if (!m_state)
        return;
    AppState& state = *m_state;
    if (!state.eventXMLURL()) {
        klogWarning(kComponent, QStringLiteral("⚠️ eventXMLURL is nil — cannot start workflow"));
        if (m_error)
            m_error->set(QStringLiteral("No Event FCPXML loaded. Please drop an FCPXML file first."));
        return;
    }
    // A second start while the flag is set is ignored. The flag is set before runJob begins, so
    // the guard also holds against a repeat start during the first await.
    if (state.isEventDirectRunning())
        return;
    state.setIsEventDirectRunning(true);
    setStatus(QStringLiteral("Importing event..."));
    if (m_error)
        m_error->clear();

    auto job = std::make_shared<Job>();
    job->url = *state.eventXMLURL();
    job->forceRefresh = forceRefresh;
    // A fresh token per run lets runJob later tell whether the state's running flag still belongs
    // to it.
    job->token = QUuid::createUuid();
    state.setEventDirectRunToken(job->token);
    std::weak_ptr<Job> weak = job;
    // The closure holds only a weak pointer, so the state never keeps an ended job alive, and
    // calling it after the end does nothing.
    state.setEventDirectTask([weak]() {
        if (auto j = weak.lock())
            j->cancel();
    });
    runningJobs().insert(job->token, weak);
    m_job = job;
    // runJob runs up to its first await, the import, and then returns here. The returned task is
    // not awaited, so jobFinished is the only report of the end.
    runJob(job);
}

void EventDirectRun::cancelEventDirectWorkflow()
{
    setStatus(QStringLiteral("Cancelling..."));
    // The transcriber is told to stop before the state is looked at, so it is stopped even when
    // there is no state or no run token.
    if (m_steps.cancelTranscriber)
        m_steps.cancelTranscriber();
    // The running job may belong to an earlier screen: the state's token names it.
    if (!m_state || !m_state->eventDirectRunToken())
        return;
    // value() on a token not in the table yields an empty weak_ptr, so a run that already ended is
    // left untouched.
    if (std::shared_ptr<Job> job = runningJobs().value(*m_state->eventDirectRunToken()).lock())
        job->cancel();
}

QString EventDirectRun::silentClipNote(const QStringList& skippedGroups)
{
    if (skippedGroups.isEmpty())
        return QString();
    const bool one = skippedGroups.size() == 1;
    // Two names give "2 clips have no audio track and were skipped — expected, …: a, b."; one name
    // switches to "clip has" and "was".
    return number(skippedGroups.size()) + QLatin1Char(' ')
        + (one ? QStringLiteral("clip has") : QStringLiteral("clips have")) + QStringLiteral(" no audio track and ")
        + (one ? QStringLiteral("was") : QStringLiteral("were"))
        + QStringLiteral(" skipped — expected, there is nothing to transcribe and no transcript was lost: ")
        + firstFiveNames(skippedGroups) + QLatin1Char('.');
}

QString EventDirectRun::mediaMissingText(const QStringList& missingPaths)
{
    QStringList roots;
    for (const QString& path : missingPaths) {
        const QStringList parts = pathComponents(path);
        // Roots are the distinct third components, such as "X" in "/Volumes/X/a.mov"; paths with
        // fewer than three components add none.
        if (parts.size() >= 3 && !roots.contains(parts.at(2)))
            roots.append(parts.at(2));
    }
    QStringList names;
    for (const QString& path : missingPaths.mid(0, 5))
        names.append(pathComponents(path).value(pathComponents(path).size() - 1));
    QString text = number(missingPaths.size()) + QStringLiteral(" media file(s) unreachable (volume mounted? ")
        + roots.join(QStringLiteral(", ")) + QStringLiteral("): ") + names.join(QStringLiteral(", "));
    if (missingPaths.size() > 5)
        text += QStringLiteral(", …");
    return text;
}

QString EventDirectRun::reasonText(const QList<GroupIssue>& failed)
{
    QStringList distinct;
    for (const auto& issue : failed)
        if (!distinct.contains(issue.reason))
            distinct.append(issue.reason);
    // No reason gives "unknown error" and one distinct reason is returned as is. Otherwise the
    // result reads like "3 failures, 2 different errors — first: X", naming the first failure's
    // reason, not the most frequent one.
    if (distinct.size() <= 1)
        return distinct.isEmpty() ? QStringLiteral("unknown error") : distinct.first();
    return number(failed.size()) + QStringLiteral(" failures, ") + number(distinct.size())
        + QStringLiteral(" different errors — first: ") + failed.first().reason;
}

QString EventDirectRun::allFailedText(const QList<GroupIssue>& failed, const QStringList& skippedNames)
{
    QStringList distinct;
    for (const auto& issue : failed)
        if (!distinct.contains(issue.reason))
            distinct.append(issue.reason);
    QString text;
    if (distinct.size() <= 1) {
        text = QStringLiteral("Transcription failed for all ") + number(failed.size()) + QStringLiteral(" clips: ")
            + (distinct.isEmpty() ? QStringLiteral("unknown error") : distinct.first());
    } else {
        text = QStringLiteral("Transcription failed for all ") + number(failed.size()) + QStringLiteral(" clips (")
            + number(distinct.size()) + QStringLiteral(" different errors). First: ") + failed.first().reason;
    }
    // The silent-clip note is added after the failure sentence, not instead of it.
    if (!skippedNames.isEmpty())
        text += QStringLiteral(" Separately, ") + silentClipNote(skippedNames);
    return text;
}

QString EventDirectRun::partialFailureText(const QList<GroupIssue>& failed, int groupCount, bool forceRefresh,
                                           const QStringList& skippedNames)
{
    // groupCount is the event's total group count, so successful and skipped groups are included
    // in the "of N".
    QString text = number(failed.size()) + QStringLiteral(" of ") + number(groupCount)
        + QStringLiteral(" clips could NOT be transcribed and were not updated — ");
    text += QStringLiteral("any transcript they had was discarded: ") + firstFiveNames(groupNames(failed))
        + QStringLiteral(". Reason: ") + reasonText(failed) + QStringLiteral(". ");
    text += forceRefresh
        ? QStringLiteral("Fix the cause and use “Re-Transcribe from Source” again — a plain “Transcribe Clips” re-run "
                         "would just re-serve their old cached transcript.")
        : QStringLiteral("Fix the cause and run “Transcribe Clips” again — only the failed clips are re-processed, "
                         "the successful ones stay cached.");
    if (!skippedNames.isEmpty())
        text += QStringLiteral(" Separately, ") + silentClipNote(skippedNames);
    return text;
}

QCoro::Task<> EventDirectRun::runJob(std::shared_ptr<Job> job)
{
    // The run may outlive this object (the screen rebuilt); it then only finishes its state work.
    QPointer<EventDirectRun> self(this);
    // Everything is copied before the first suspension. Steps is copied by value so a later change
    // to m_steps cannot affect this run, and each pointer is a QPointer so every use after an
    // await can see whether its object still exists.
    QPointer<AppState> state = m_state;
    QPointer<EventErrorText> error = m_error;
    const Steps steps = m_steps;
    auto status = [&](const QString& text) {
        if (self)
            self->setStatus(text);
    };
    auto setError = [&](const QString& text) {
        if (error)
            error->set(text);
    };
    // A destroyed state counts as a cancellation here, so the state-> uses after each check do not
    // touch a deleted object.
    auto checkCancelled = [&]() {
        if (job->cancelled || !state)
            throw JobCancelled {};
    };

    enum class Ending { outcome, cancelled, failed };
    // outcome means the try block has already written its own texts; cancelled and failed get
    // their texts after the catch.
    Ending ending = Ending::outcome;
    QString failure;
    try {
        status(QStringLiteral("Parsing event FCPXML..."));
        QCoro::Task<EventImportResult> importing = steps.importEvent(job->url);
        const EventImportResult event = co_await std::move(importing);
        klog(kComponent, QStringLiteral("Imported: %1 clips, %2 media URLs").arg(event.clips.size()).arg(event.allMediaURLs.size()));
        checkCancelled();

        if (!event.missingMediaURLs.isEmpty()) {
            status(QStringLiteral("Requesting media access..."));
            steps.ensureMediaAccess(event.sourceEventXML);
            checkCancelled();
        }
        QStringList stillMissing;
        for (const QUrl& url : event.missingMediaURLs) {
            // A URL that is not a local file falls back to its path part, so it can still be
            // checked on disk.
            const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
            if (!steps.fileExists(path))
                stillMissing.append(path);
        }
        if (!stillMissing.isEmpty()) {
            setError(mediaMissingText(stillMissing));
            status(QStringLiteral("Cancelled — media missing"));
            state->setStatusMessage(QStringLiteral("Event-Direct cancelled: ") + number(stillMissing.size())
                                    + QStringLiteral(" media missing"));
            throw JobCancelled {}; // ends without the Cancelled texts (set above)
        }

        status(QStringLiteral("Loading transcription model..."));
        const TranscriptionModelVersion engine =
            steps.engineForRun(state->devMode(), state->transcription().modelVersion());
        QCoro::Task<void> loading = steps.loadModels(engine);
        co_await std::move(loading);
        checkCancelled();
        status(job->forceRefresh ? QStringLiteral("Re-transcribing clips...") : QStringLiteral("Transcribing clips..."));

        QStringList hints;
        // The dialogue of each script line becomes a recognition hint for the engine.
        for (const DialogueKeyword& line : state->keywords())
            hints.append(line.dialogue);
        const QString language = state->transcription().language();
        QCoro::Task<ClipCaptions> transcribing = steps.transcribeAllClips(event, language, hints, engine, job->forceRefresh);
        const ClipCaptions captions = co_await std::move(transcribing);
        checkCancelled();

        // These are read right after transcribeAllClips returns, since they describe the
        // transcriber's last call.
        const QList<GroupIssue> failed = steps.failedGroups();
        const QList<GroupIssue> skipped = steps.skippedGroups();
        const QStringList failedNames = groupNames(failed);
        const QStringList skippedNames = groupNames(skipped);
        const QString note = silentClipNote(skippedNames);
        // The captions follow the event's clip order; clips the event does not name come last.
        QList<Caption> all;
        QSet<QString> taken;
        for (const EventClipInfo& clip : event.clips) {
            // taken stops a clip name that appears twice in event.clips from adding its captions
            // twice. For example, clips A, B, A with captions for A, B and Z give A, B, Z.
            if (captions.contains(clip.clipName) && !taken.contains(clip.clipName)) {
                taken.insert(clip.clipName);
                all.append(captions.value(clip.clipName));
            }
        }
        for (auto it = captions.cbegin(); it != captions.cend(); ++it)
            if (!taken.contains(it.key()))
                all.append(it.value());
        const qsizetype F = failed.size();
        const qsizetype S = skipped.size();
        const qsizetype C = captions.size();

        // Nothing is stored when there are no captions and the event has groups. The branch then
        // depends on whether any group failed, else whether any was skipped. An event with no
        // groups takes the storing branch even with no captions.
        if (all.isEmpty() && !event.groups.isEmpty()) {
            state->setFailedTranscriptionGroups(failedNames);
            state->setSkippedTranscriptionGroups(skippedNames);
            if (F > 0) {
                setError(allFailedText(failed, skippedNames));
                status(QStringLiteral("Failed"));
                state->setStatusMessage(QStringLiteral("Event-Direct: 0 clips transcribed"));
            } else if (S > 0) {
                setError(QStringLiteral("Nothing to transcribe: ") + note);
                status(QStringLiteral("Nothing to transcribe"));
                state->setStatusMessage(QStringLiteral("Event-Direct: no clip in this event has an audio track"));
            } else {
                setError(QStringLiteral("No clips transcribed. Please try again."));
                status(QStringLiteral("Failed"));
                state->setStatusMessage(QStringLiteral("Event-Direct: 0 clips transcribed"));
            }
        } else {
            state->setIsEventDirectMode(true);
            state->setEventDirectResult(event);
            state->setEventDirectCaptions(captions);
            state->setEventDirectCaptionsGeometryVersion(2);
            state->setCachedSourceEventXML(event.sourceEventXML);
            state->setOriginatingLibraryPath(event.libraryPath);
            state->setCaptions(all);
            state->setFailedTranscriptionGroups(failedNames);
            state->setSkippedTranscriptionGroups(skippedNames);
            klog(kComponent, QStringLiteral("Stored %1 clips (%2 total captions, %3 groups failed, %4 skipped without audio)")
                                 .arg(C)
                                 .arg(all.size())
                                 .arg(F)
                                 .arg(S));
            // Only autoSequence is moved on to transcribe; any other completed phase is left
            // unchanged.
            if (state->highestCompletedPhase() == WorkflowPhase::autoSequence)
                state->setHighestCompletedPhase(WorkflowPhase::transcribe);

            if (F > 0) {
                setError(partialFailureText(failed, static_cast<int>(event.groups.size()), job->forceRefresh, skippedNames));
                status(QStringLiteral("Finished with errors"));
                state->setStatusMessage(QStringLiteral("Event-Direct: ") + number(C) + QStringLiteral(" clips transcribed, ")
                                        + number(F) + QStringLiteral(" failed"));
            } else {
                status(QStringLiteral("Done! ") + number(C) + QStringLiteral(" clips transcribed"));
                // The pause and the automatic move to the script happen only while a transcription
                // screen is showing; otherwise the result is only announced.
                if (onTranscriptionScreen(state->currentPhase())) {
                    QString message = QStringLiteral("Event-Direct: ") + number(C) + QStringLiteral(" clips transcribed");
                    if (S > 0)
                        message += QStringLiteral(", ") + number(S) + QStringLiteral(" without audio skipped");
                    state->setStatusMessage(message);
                    // The pause ends early when the run is cancelled.
                    QElapsedTimer waited;
                    waited.start();
                    // Sleeping in slices of at most 20 ms lets a cancel end the pause within one
                    // slice; with doneWaitMs at 1000 that is about 50 wake-ups.
                    while (!job->cancelled && waited.elapsed() < steps.doneWaitMs) {
                        const qint64 left = steps.doneWaitMs - waited.elapsed();
                        co_await QCoro::sleepFor(std::chrono::milliseconds(std::clamp<qint64>(left, 1, 20)));
                    }
                    // The state and the phase are checked again, because the coroutine was
                    // suspended during the pause and either may have changed.
                    if (!job->cancelled && state && onTranscriptionScreen(state->currentPhase())
                        && steps.autoAdvancePhase())
                        state->setCurrentPhase(WorkflowPhase::scriptParsing);
                } else {
                    state->setStatusMessage(QStringLiteral("Transcription finished in background: ") + number(C)
                                            + QStringLiteral(" clips — results are ready"));
                }
            }
        }
    } catch (const JobCancelled&) {
        // A JobCancelled without the flag comes from the media-missing stop, whose texts are
        // already written, or from a destroyed state, which has nowhere to write. Either one ends
        // as an outcome.
        ending = job->cancelled ? Ending::cancelled : Ending::outcome;
    } catch (const CancellationError&) {
        ending = Ending::cancelled;
    } catch (const EventDirectTranscriber::TranscriptionError&) {
        // The transcriber's own error is handled as a cancellation, matching what
        // transcribeAllClips throws when it is stopped.
        ending = Ending::cancelled;
    } catch (...) {
        ending = Ending::failed;
        // Any other exception, import and model-load failures included, becomes the text shown as
        // error, status and status message.
        failure = TranscriptionError::localizedDescription(std::current_exception());
    }

    if (state) {
        if (ending == Ending::cancelled) {
            status(QStringLiteral("Cancelled"));
            state->setStatusMessage(QStringLiteral("Transcription cancelled — already-transcribed clips stay cached"));
        } else if (ending == Ending::failed) {
            setError(failure);
            status(QStringLiteral("Failed"));
            state->setStatusMessage(QStringLiteral("Event-Direct failed: ") + failure);
        }
        // When a newer start has replaced the token, that run's flag, cancel closure and token are
        // left as they are.
        if (state->eventDirectRunToken() == job->token) {
            state->setIsEventDirectRunning(false);
            state->clearEventDirectTask();
            state->setEventDirectRunToken(std::nullopt);
        }
    }
    // The table entry is removed on every ending, even when the state is gone.
    runningJobs().remove(job->token);
    if (self) {
        // m_job is cleared only if it is still this job, since a later start may have replaced it.
        if (self->m_job == job)
            self->m_job.reset();
        emit self->jobFinished();
    }
}
