// Event-direct transcription of a shooting day in miniature: 16 clip groups of 20 s of speech
// each (espeak-ng, or a voice-like signal without it), extracted and recognised with the built-in
// recogniser, once with one job and once with one job per core, in the same run. The model is
// loaded before the measurements; both runs ignore the transcript cache and write their own.
// Counters: "one_job_s" and "all_cores_s" (wall-clock seconds), "speedup" (their ratio), "jobs"
// (the cores used), "audio_s" (seconds of sound per run), and "one_job_cpus" / "all_cores_cpus":
// the processor time the process got during each run divided by its wall-clock time, that is how
// many cores it actually had. On a machine shared with other work the scheduler may grant fewer
// cores than there are jobs; these two show it. The benchmark's own time is the all-core run.
#include "BenchSpeech.h"
#include "core/TaskWaiter.h"
#include "speech/PocketSphinxRecognizerPool.h"
#include "transcription/EventDirectTranscriber.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <memory>
#include <sys/resource.h>

namespace {

constexpr int kClips = 16;
constexpr double kClipSeconds = 20.0;

ExactTime seconds(double value)
{
    return *ExactTime::fromSeconds(value, 1000);
}

// The event: one group per spoken file, one camera each, sound from the file's start.
EventImportResult dayOfClips(const QStringList& sounds)
{
    QList<EventClipGroup> groups;
    for (int i = 0; i < sounds.size(); ++i) {
        EventClipInfo::Init camera;
        camera.clipName = QStringLiteral("Take %1 A").arg(i + 1);
        camera.duration = seconds(kClipSeconds);
        camera.soundInPoint = seconds(0);
        camera.soundAssetStart = seconds(0);
        EventClipGroup::Init group;
        group.groupName = QStringLiteral("Take %1").arg(i + 1);
        group.cameras = {EventClipInfo(camera)};
        group.audioURL = QUrl::fromLocalFile(sounds[i]);
        group.duration = seconds(kClipSeconds);
        groups.append(EventClipGroup(group));
    }
    EventImportResult::Init init;
    init.eventName = QStringLiteral("Bench Day");
    init.groups = groups;
    init.frameRate = 25;
    return EventImportResult(init);
}

double processorSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Wall-clock seconds of one forced run with the given number of jobs (negative on failure), and
// the cores the process had on average.
double timedRun(const EventImportResult& event, int jobs, const QString& home, QString* failure, double* cores)
{
    qputenv("KESTRUNE_HOME", home.toUtf8());
    auto& transcriber = EventDirectTranscriber::shared();
    transcriber.setMaxParallelJobs(jobs);
    PocketSphinxRecognizerPool::shared().setMaxJobs(jobs);
    QElapsedTimer timer;
    const double processorBefore = processorSeconds();
    timer.start();
    const auto result = TaskWaiter::wait(transcriber.transcribeAllClips(
        event, QStringLiteral("en"), {}, TranscriptionModelVersion::appleSpeech, true));
    const double elapsed = double(timer.nsecsElapsed()) / 1e9;
    *cores = (processorSeconds() - processorBefore) / elapsed;
    if (!transcriber.failedGroups().isEmpty() || result.size() != event.groups.size()) {
        *failure = QStringLiteral("%1 of %2 groups failed (%3)")
                       .arg(transcriber.failedGroups().size())
                       .arg(event.groups.size())
                       .arg(transcriber.failedGroups().value(0).reason);
        return -1;
    }
    return elapsed;
}

void BM_EventDirectOneJobVsAllCores(benchmark::State& state)
{
    if (!PocketSphinxRecognizer::isAvailable()) {
        state.SkipWithError("no speech model");
        return;
    }
    QTemporaryDir dir;
    const QByteArray previousHome = qgetenv("KESTRUNE_HOME");
    const std::vector<float> speech = BenchSpeech::spokenOrVoiceLike(dir.path(), kClipSeconds);
    QStringList sounds;
    for (int i = 0; i < kClips; ++i) {
        const QString path = dir.filePath(QStringLiteral("take%1.wav").arg(i + 1));
        // Each clip starts at another place in the sentences, so no two clips are the same.
        if (!BenchSpeech::writeLooped(path, speech, kClipSeconds, 1.3 * i)) {
            state.SkipWithError("cannot write the clips");
            return;
        }
        sounds.append(path);
    }
    const EventImportResult event = dayOfClips(sounds);
    const int cores = std::max(1, QThread::idealThreadCount());

    // Load one recogniser per core outside the measurements: every utterance of this warm-up
    // takes a recogniser while the others are still loading.
    PocketSphinxRecognizerPool& pool = PocketSphinxRecognizerPool::shared();
    pool.setMaxJobs(cores);
    QString error;
    std::vector<int16_t> warmUp(size_t(cores) * PocketSphinxRecognizer::sampleRate / 5, 0);
    for (size_t i = 0; i < warmUp.size(); i += 7)
        warmUp[i] = int16_t((i % 2 == 0) ? 3000 : -3000);
    pool.recognizeSamples(warmUp, &error, nullptr, 0.2);

    double oneJob = 0, allCores = 0, oneJobCores = 0, allCoresCores = 0;
    for (auto _ : state) {
        QString failure;
        oneJob = timedRun(event, 1, dir.filePath(QStringLiteral("home-one")), &failure, &oneJobCores);
        if (oneJob >= 0)
            allCores = timedRun(event, cores, dir.filePath(QStringLiteral("home-all")), &failure, &allCoresCores);
        if (oneJob < 0 || allCores < 0) {
            state.SkipWithError(failure.toUtf8().constData());
            break;
        }
        state.SetIterationTime(allCores);
    }
    qputenv("KESTRUNE_HOME", previousHome);
    EventDirectTranscriber::shared().setMaxParallelJobs(0);
    pool.setMaxJobs(0);
    state.counters["one_job_s"] = oneJob;
    state.counters["all_cores_s"] = allCores;
    state.counters["speedup"] = allCores > 0 ? oneJob / allCores : 0;
    state.counters["jobs"] = cores;
    state.counters["audio_s"] = kClips * kClipSeconds;
    state.counters["recognisers"] = pool.recognizerCount();
    state.counters["one_job_cpus"] = oneJobCores;
    state.counters["all_cores_cpus"] = allCoresCores;
}
BENCHMARK(BM_EventDirectOneJobVsAllCores)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

}
