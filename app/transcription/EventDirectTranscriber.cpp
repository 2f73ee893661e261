/*
 * Runs one transcription of an event's clip groups on the main thread and moves the blocking
 * extraction to worker threads. transcribeAllClips loops: it applies finished outcomes in group
 * order, starts the next group through startGroup when a job slot and that group's extractor file
 * name are free, and otherwise suspends on the run's Wakeup. startGroup either settles a group at
 * once (skip, failure or cache hit) or launches runJob. runJob awaits transcribeWindow, writes the
 * cache entry, records the outcome in the shared RunState and queues a wake-up. Cancellation
 * travels through the one atomic flag that every job receives, and the run throws only after all
 * running jobs have ended.
 */
#include "transcription/EventDirectTranscriber.h"

#include "core/CancellationError.h"
#include "core/Log.h"
#include "audio/MediaAccessManager.h"
#include "transcription/TranscriptionError.h"
#include "transcription/TranscriptionService.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <coroutine>
#include <exception>
#include <utility>
#include <qcoro/qcorofuture.h>

namespace {

const QString kLog = QStringLiteral("EventDirectTranscriber");

void log(const QString& message)
{
    klog(kLog, message);
}

// Classifies a job failure by rethrowing it. A CancellationError, or an extraction error whose
// case is cancelled, counts as cancellation, and anything else is a real failure. In this file it
// is called only from runJob, with a non-null pointer.
bool isCancellation(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (const ClipAudioExtractor::ExtractionError& extraction) {
        return extraction.errorCase() == ClipAudioExtractor::ExtractionError::Case::cancelled;
    } catch (...) {
        return false;
    }
}

// Resumes the coroutine waiting in wait() once notify() has been called; a notification that
// comes while nobody waits is kept for the next wait(). Main thread only.
class Wakeup {
public:
    void notify()
    {
        m_pending = true;
        // The waiter is cleared before resuming, so a notify() made while the resumed coroutine
        // runs only sets the pending flag and does not resume it a second time.
        if (std::coroutine_handle<> waiter = std::exchange(m_waiter, {}))
            waiter.resume();
    }
    auto wait()
    {
        struct Awaiter {
            Wakeup& wakeup;
            // A notify() that came before this wait lets the await finish without suspending. Only
            // one suspended waiter is held at a time.
            bool await_ready() const noexcept { return wakeup.m_pending; }
            void await_suspend(std::coroutine_handle<> waiter) noexcept { wakeup.m_waiter = waiter; }
            // Consumes the notification, so several notify() calls before one wait count as a
            // single wake-up. The run loop re-checks all of its state after each wake-up for this
            // reason.
            void await_resume() noexcept { wakeup.m_pending = false; }
        };
        return Awaiter {*this};
    }

private:
    bool m_pending = false;
    std::coroutine_handle<> m_waiter;
};

// What a worker thread hands back: the extracted file's path and bytes, or the error.
struct ExtractedAudio {
    QString path;
    QByteArray bytes;
    // Filled instead of throwing. The worker catches everything, and transcribeWindow rethrows it
    // on the main thread once the future has resolved.
    std::exception_ptr error;
};

// Worker thread: extract the stretch and read the file whole.
ExtractedAudio extractAndRead(const EventDirectTranscriber::ExtractFunction& extract, const QString& sourcePath,
                              const MediaTime& start, const MediaTime& duration, const QString& clipName,
                              const std::atomic_bool* cancel)
{
    ExtractedAudio out;
    try {
        // The path is kept so transcribeWindow can delete the extracted file after the
        // transcription.
        out.path = extract(sourcePath, start, duration, clipName, cancel).audioURL;
        QFile file(out.path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(
                QStringLiteral("The file “%1” couldn’t be opened.").arg(QFileInfo(out.path).fileName()).toStdString());
        out.bytes = file.readAll();
    } catch (...) {
        out.error = std::current_exception();
    }
    return out;
}

}

EventDirectTranscriber& EventDirectTranscriber::shared()
{
    // Allocated on the first call and never deleted; every caller gets the same object.
    static EventDirectTranscriber* instance = new EventDirectTranscriber;
    return *instance;
}

EventDirectTranscriber::EventDirectTranscriber()
{
    // Passing empty functions installs the real extractor and the real transcription service, so a
    // fresh instance never holds empty seams.
    setExtractFunctionForTesting({});
    setTranscribeFunctionForTesting({});
}

void EventDirectTranscriber::setExtractFunctionForTesting(ExtractFunction function)
{
    if (!function)
        function = [](const QString& path, const MediaTime& start, const MediaTime& duration, const QString& clipName,
                      const std::atomic_bool* cancel) {
            return ClipAudioExtractor::shared().extractAudio(path, start, duration, clipName, cancel);
        };
    m_extract = std::move(function);
}

void EventDirectTranscriber::setTranscribeFunctionForTesting(TranscribeFunction function)
{
    if (!function)
        function = [](QByteArray audioData, QString filename, TranscriptionModelVersion version, QString languageCode,
                      QStringList contextualStrings, ProgressHandler progress, const std::atomic_bool* cancel) {
            // Every event run passes false and sentence segmentation here; only the version,
            // language, hints, progress handler and cancel flag change from run to run.
            return TranscriptionService::shared().transcribeFromData(
                std::move(audioData), std::move(filename), false, SegmentationMode::sentence, version,
                std::move(languageCode), std::move(contextualStrings), std::move(progress), cancel);
        };
    m_transcribe = std::move(function);
}

TranscriptionModelVersion EventDirectTranscriber::engineFor(const QString& languageCode,
                                                            TranscriptionModelVersion requested)
{
    // For example, "zh-Hant" lowers to "zh-hant" with prefix "zh" and gives speechAnalyzer,
    // "yue-HK" matches the "yue" check, and "en-US" keeps the requested engine.
    const QString code = languageCode.toLower();
    const QString prefix = code.left(2);
    const bool cjk = prefix == QLatin1String("ja") || prefix == QLatin1String("ko") || prefix == QLatin1String("zh")
                     || code.startsWith(QLatin1String("yue"));
    return cjk ? TranscriptionModelVersion::speechAnalyzer : requested;
}

void EventDirectTranscriber::cancel()
{
    m_isCancelled = true;
}

int EventDirectTranscriber::maxParallelJobs() const
{
    // For example, 0 or -3 on an 8-core machine gives 8, and 3 gives 3. std::max keeps the result
    // at 1 or more even when idealThreadCount reports less.
    return m_maxParallelJobs > 0 ? m_maxParallelJobs : std::max(1, QThread::idealThreadCount());
}

void EventDirectTranscriber::setProgress(double value)
{
    m_progress = value;
    emit stateChanged();
}

void EventDirectTranscriber::finishRun()
{
    MediaAccessManager::shared().stopAccessingSecurityScopedResources();
    m_isTranscribing = false;
    // Set directly rather than through updateProgress, so a cancelled run also ends at 1.
    m_progress = 1.0;
    ++m_runToken; // late progress reports of this run are dropped
    emit stateChanged();
}

struct EventDirectTranscriber::RunState {
    // What one group came to; read and written on the main thread only.
    struct GroupOutcome {
        // A group stays pending until startGroup or runJob settles it. "nothing" is applied with
        // no effect, "skipped" and "failed" go to the issue lists, and "captions" are distributed
        // to the clips.
        enum class Kind { pending, nothing, skipped, failed, captions };
        Kind kind = Kind::pending;
        QString reason;                // skipped or failed
        QList<Caption> captions;       // captions
        // Only runJob sets this. A failed outcome from startGroup has a reason but no failure, and
        // applyGroup tells the two apart by this field.
        std::exception_ptr failure;    // a job's failure
        bool endedByCancellation = false;
        // Raised by progress reports and set to 1 when the outcome is settled.
        double fraction = 0;           // share of the group that is done, 0...1
        bool finished() const { return kind != Kind::pending; }
    };

    QList<GroupOutcome> outcomes;
    // Counts the jobs that have started and not yet ended. A cancelled run ends only when this is
    // back to zero.
    int running = 0;
    QSet<QString> runningAudioNames; // extractor file names in use by running jobs
    Wakeup wakeup;
    // The m_runToken value at the start of the run. Progress callbacks drop their report once
    // finishRun or a new run has changed the counter.
    quint64 token = 0;
    TranscriptionModelVersion engine = TranscriptionModelVersion::appleSpeech;
    QString languageCode;
    QStringList contextualStrings;
    bool forceRefresh = false;
    double frameRate = 0;
};

struct EventDirectTranscriber::TranscriptionJob {
    // Index into both outcomes and event.groups.
    int index = 0;
    EventClipGroup group;
    TranscriptionWindow window;
    std::optional<QString> cacheURL;
    // Held in runningAudioNames from the start of the job until its end.
    QString audioName;
};

void EventDirectTranscriber::updateProgress(const RunState& run)
{
    if (run.outcomes.isEmpty())
        return;
    double done = 0;
    for (const RunState::GroupOutcome& outcome : run.outcomes)
        done += outcome.fraction;
    // For example, four groups with fractions 1, 1, 0.5 and 0 give 2.5 / 4 = 0.625.
    const double value = done / double(run.outcomes.size());
    // Progress only rises, so the value shown never moves back.
    if (value > m_progress)
        setProgress(value);
}

QCoro::Task<EventDirectTranscriber::ClipCaptions>
EventDirectTranscriber::transcribeAllClips(EventImportResult event, QString languageCode, QStringList contextualStrings,
                                           TranscriptionModelVersion version, bool forceRefresh)
{
    const TranscriptionModelVersion engine = engineFor(languageCode, version);
    if (engine != version)
        log(QStringLiteral("CJK language '%1' → routing ASR to SpeechAnalyzer (Parakeet is European-only)")
                .arg(languageCode));

    // Reset before the first suspension, so observers see the new run at once. Bumping the token
    // drops late reports from an earlier run.
    m_isTranscribing = true;
    m_isCancelled = false;
    m_progress = 0;
    m_failedGroups.clear();
    m_skippedGroups.clear();
    ++m_runToken;
    emit stateChanged();
    MediaAccessManager::shared().startAccessingSecurityScopedResources();

    const int count = static_cast<int>(event.groups.size());
    // Shared, so each job keeps the state alive until it has written its outcome; progress
    // callbacks hold it only weakly.
    auto run = std::make_shared<RunState>();
    for (int i = 0; i < count; ++i)
        run->outcomes.append(RunState::GroupOutcome());
    run->token = m_runToken;
    run->engine = engine;
    run->languageCode = languageCode;
    run->contextualStrings = contextualStrings;
    run->forceRefresh = forceRefresh;
    run->frameRate = event.frameRate;
    const int jobLimit = maxParallelJobs();

    ClipCaptions result;
    int started = 0;
    int applied = 0;
    for (;;) {
        // Outcomes are applied in group order, as soon as every earlier group is applied.
        bool endedByCancellation = false;
        // applied never passes started. A group that is still pending blocks every later group, so
        // captions and issue lists come out in group order even when later jobs end first.
        while (applied < started && run->outcomes[applied].finished()) {
            if (!applyGroup(run, event.groups[applied], applied, result)) {
                endedByCancellation = true;
                break;
            }
            ++applied;
        }
        // A cancel() call is seen only when the loop next resumes. The flag is set again so that a
        // cancellation first seen in an outcome also stops the other running jobs.
        if (endedByCancellation || m_isCancelled) {
            // No new group starts; the run ends once every running job has stopped.
            m_isCancelled = true;
            // Throwing only at zero keeps isTranscribing true until every job has stopped. A new
            // run resets m_isCancelled, and old jobs still read that flag.
            if (run->running == 0) {
                finishRun();
                throw TranscriptionError::cancelled();
            }
            co_await run->wakeup.wait();
            continue;
        }
        // With zero groups, applied == started == count == 0, so the loop ends at once and the
        // result is empty.
        if (applied == count)
            break;
        // Groups start strictly in order. If all slots are busy or the next group's extractor file
        // name is in use, nothing starts until a job ends, even if later groups would be free.
        if (started < count && run->running < jobLimit
            && !run->runningAudioNames.contains(ClipAudioExtractor::safeName(event.groups[started].groupName))) {
            // startGroup may settle the group at once (a skip or a cache hit); continue goes back
            // to the apply step, so such groups are applied without a wait.
            startGroup(run, event.groups[started], started);
            ++started;
            continue;
        }
        // Each job that ends queues a notify, so this wait always has a job that will wake it.
        co_await run->wakeup.wait();
    }

    log(QStringLiteral("Done: %1 clips transcribed from %2 groups (%3 failed, %4 skipped without audio)")
            .arg(result.size())
            .arg(count)
            .arg(m_failedGroups.size())
            .arg(m_skippedGroups.size()));
    finishRun();
    co_return result;
}

void EventDirectTranscriber::startGroup(const std::shared_ptr<RunState>& run, const EventClipGroup& group, int index)
{
    const int count = static_cast<int>(run->outcomes.size());
    RunState::GroupOutcome& outcome = run->outcomes[index];
    m_currentClipName = group.groupName;
    updateProgress(*run);
    emit stateChanged();
    log(QStringLiteral("Group %1/%2: %3 (%4 cameras)").arg(index + 1).arg(count).arg(group.groupName).arg(group.cameras.size()));
    // Captures outcome by reference; this holds because outcomes is never resized during a run.
    // The fraction of 1 counts settled groups as done for progress.
    const auto settle = [&](RunState::GroupOutcome::Kind kind, const QString& reason = {}) {
        outcome.kind = kind;
        outcome.reason = reason;
        outcome.fraction = 1.0;
    };

    if (group.isPictureOnlyConformVariant()) {
        log(QStringLiteral("Skipping %1 — picture-only conform variant (keywords come from %2)")
                .arg(group.groupName, group.pairedGroupName.value_or(QStringLiteral("the paired take"))));
        // Picture-only variants add no issue-list entry.
        settle(RunState::GroupOutcome::Kind::nothing);
        return;
    }
    if (!group.audioURL) {
        if (group.hasNoAudioBySource()) {
            log(QStringLiteral("Skipping %1 — source declares no audio track (silent/MOS)").arg(group.groupName));
            settle(RunState::GroupOutcome::Kind::skipped, QStringLiteral("No audio track in source (silent/MOS clip)"));
        } else {
            log(QStringLiteral("⚠️ Failed %1 — no audio URL could be resolved").arg(group.groupName));
            settle(RunState::GroupOutcome::Kind::failed, QStringLiteral("No audio source"));
        }
        return;
    }
    // Every nullopt from transcriptionWindow is reported with this one reason.
    const std::optional<TranscriptionWindow> window = transcriptionWindow(group, run->frameRate);
    if (!window) {
        log(QStringLiteral("Skipping %1 — sound starts after the take ends").arg(group.groupName));
        settle(RunState::GroupOutcome::Kind::skipped,
               QStringLiteral("Set recording starts after this clip ends — no sound to transcribe"));
        return;
    }
    const EventClipInfo& reference = group.cameras.first();
    // nullopt, when the file's data or the support folder can't be read, means no lookup here and
    // no write in runJob.
    const std::optional<QString> cacheURL = transcriptCacheURL(
        group.audioURL->toLocalFile(), window->startInWAV.cmTimeValue(), window->duration.cmTimeValue(), run->engine,
        run->languageCode, run->frameRate, run->contextualStrings);

    if (const auto cached = cachedCaptions(cacheURL, run->forceRefresh)) {
        // The cache key holds no clip name, so an entry written for another group over the same
        // audio stretch is renamed to this group's reference clip.
        QList<Caption> captions = *cached;
        for (Caption& caption : captions)
            caption.clipName = reference.clipName;
        log(QStringLiteral("💾 Cache hit %1 (%2 captions)").arg(group.groupName).arg(captions.size()));
        settle(RunState::GroupOutcome::Kind::captions);
        outcome.captions = std::move(captions);
        return;
    }
    if (run->forceRefresh)
        log(QStringLiteral("♻️ Force refresh %1 — ignoring any cached transcript, re-extracting").arg(group.groupName));

    TranscriptionJob job;
    job.index = index;
    job.group = group;
    job.window = *window;
    job.cacheURL = cacheURL;
    job.audioName = ClipAudioExtractor::safeName(group.groupName);
    // Counted before runJob starts, so the run loop's checks already see the slot and the name as
    // taken.
    ++run->running;
    run->runningAudioNames.insert(job.audioName);
    runJob(run, std::move(job)); // runs on by itself; it wakes the run when it ends
}

QCoro::Task<> EventDirectTranscriber::runJob(std::shared_ptr<RunState> run, TranscriptionJob job)
{
    QList<Caption> captions;
    std::exception_ptr failure;
    try {
        captions = co_await transcribeWindow(run, job);
    } catch (...) {
        failure = std::current_exception();
    }
    // Written as soon as the group is done (a whole file, atomically), even when a cancellation
    // came in meanwhile; a failed or cancelled attempt leaves an existing entry untouched.
    if (!failure && job.cacheURL)
        writeCachedCaptions(*job.cacheURL, captions);

    // Both extraction and transcription errors arrive here as failure.
    RunState::GroupOutcome& outcome = run->outcomes[job.index];
    outcome.fraction = 1.0;
    if (failure) {
        outcome.kind = RunState::GroupOutcome::Kind::failed;
        outcome.failure = failure;
        outcome.endedByCancellation = m_isCancelled || isCancellation(failure);
        if (outcome.endedByCancellation)
            m_isCancelled = true; // the other jobs stop as well
    } else {
        outcome.kind = RunState::GroupOutcome::Kind::captions;
        outcome.captions = std::move(captions);
    }
    // Freeing the slot and the name lets the loop start the next group after the wake-up.
    --run->running;
    run->runningAudioNames.remove(job.audioName);
    // Skipped once the run has ended, so the final 1.0 from finishRun stays.
    if (run->token == m_runToken)
        updateProgress(*run);
    // Resume the run from the event loop rather than from inside this job.
    QMetaObject::invokeMethod(this, [run] { run->wakeup.notify(); }, Qt::QueuedConnection);
}

bool EventDirectTranscriber::applyGroup(const std::shared_ptr<RunState>& run, const EventClipGroup& group, int index,
                                        ClipCaptions& result)
{
    RunState::GroupOutcome& outcome = run->outcomes[index];
    switch (outcome.kind) {
    // The loop calls this only for finished outcomes, so pending is listed only to cover the enum.
    case RunState::GroupOutcome::Kind::pending:
    case RunState::GroupOutcome::Kind::nothing:
        return true;
    case RunState::GroupOutcome::Kind::skipped:
        m_skippedGroups.append({group.groupName, outcome.reason});
        emit stateChanged();
        return true;
    case RunState::GroupOutcome::Kind::failed:
        if (outcome.failure) {
            // Returning false sends the run loop into its cancellation path, and the group is not
            // listed as failed.
            if (outcome.endedByCancellation)
                return false;
            outcome.reason = ::TranscriptionError::localizedDescription(outcome.failure);
            log(QStringLiteral("⚠️ Failed %1: %2").arg(group.groupName, outcome.reason));
        }
        // Failures from startGroup already carry their reason.
        m_failedGroups.append({group.groupName, outcome.reason});
        emit stateChanged();
        return true;
    case RunState::GroupOutcome::Kind::captions:
        break;
    }
    distributeCaptions(outcome.captions, group, run->frameRate, result);
    log(QStringLiteral("%1 → %2 captions → %3 clips")
            .arg(group.groupName)
            .arg(outcome.captions.size())
            .arg(group.cameras.size() + (group.mcClip ? 1 : 0)));
    // Frees the captions, which stay in RunState until the run ends.
    outcome.captions.clear();
    return true;
}

QCoro::Task<QList<Caption>> EventDirectTranscriber::transcribeWindow(const std::shared_ptr<RunState>& run,
                                                                    const TranscriptionJob& job)
{
    // Extraction and reading block: they run on a worker thread.
    const EventClipGroup& group = job.group;
    // startGroup makes a job only when audioURL is set.
    const QString sourcePath = group.audioURL->toLocalFile();
    const MediaTime start = job.window.startInWAV.cmTimeValue();
    const MediaTime duration = job.window.duration.cmTimeValue();
    const QString clipName = group.groupName;
    // The cancel flag points at the member atomic, so cancel() reaches the worker during
    // extraction.
    QFuture<ExtractedAudio> extraction = QtConcurrent::run(extractAndRead, m_extract, sourcePath, start, duration,
                                                           clipName, static_cast<const std::atomic_bool*>(&m_isCancelled));
    const ExtractedAudio extracted = co_await extraction;
    if (extracted.error)
        std::rethrow_exception(extracted.error);

    // For example, "Day1/A001..take" becomes "A001..take", then "A001_take", then "A001_take.wav".
    QString name = group.groupName.section(QLatin1Char('/'), -1);
    name.replace(QStringLiteral(".."), QStringLiteral("_"));
    name += QStringLiteral(".wav");

    // Progress reports may come from any thread; each is applied on the main thread, and
    // dropped once this run has ended.
    QPointer<EventDirectTranscriber> self(this);
    const int index = job.index;
    std::weak_ptr<RunState> weakRun = run;
    // The QPointer and the weak_ptr let the handler outlive both the transcriber and the run
    // without keeping the run alive.
    ProgressHandler progress = [self, weakRun, index](double fraction) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, weakRun, index, fraction]() {
                const std::shared_ptr<RunState> state = weakRun.lock();
                if (!self || !state || self->m_runToken != state->token || !self->m_isTranscribing)
                    return;
                RunState::GroupOutcome& outcome = state->outcomes[index];
                // A report of 0.3 after 0.4 keeps 0.4, and a report of 1.2 is clamped to 1.0.
                outcome.fraction = std::max(outcome.fraction, std::clamp(fraction, 0.0, 1.0));
                self->updateProgress(*state);
            },
            Qt::QueuedConnection);
    };

    const QList<TranscriptionSegment> segments = co_await m_transcribe(
        extracted.bytes, name, run->engine, run->languageCode, run->contextualStrings, progress, &m_isCancelled);
    const QList<Caption> captions =
        captionsFromSegments(segments, job.window.leadFrames, run->frameRate, group.cameras.first().clipName);
    // The extracted file is deleted once the captions are built.
    QFile::remove(extracted.path);
    co_return captions;
}
