/*
 * Drives the transcript-cache self-check. run() blocks on the runAll() coroutine through
 * TaskWaiter. runAll() refuses to start unless KESTRUNE_HOME names a throwaway home that contains
 * the folder a derived cache entry lands in. It then writes one speech recording into a private
 * temp folder and runs cases [A] to [C], and runs [D] and [E] only if those returned true. Every
 * check is tallied in a HarnessReport that lives on runAll's frame and is reached through the
 * static s_report, which expect() and report() dereference. The remaining helpers build one-camera
 * events, seed cache entries with sentinel captions and count extractor output files.
 */
#include "selfchecks/transcription/TranscriptCacheForceRefreshTests.h"

#include "audio/ClipAudioExtractor.h"
#include "core/AppPaths.h"
#include "core/Log.h"
#include "core/TaskWaiter.h"
#include "import/EventImporter.h"
#include "selfchecks/HarnessReport.h"
#include "selfchecks/audio/ChannelAnalyzerTests.h"
#include "transcription/EventDirectTranscriber.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Null outside runAll. expect() and report() dereference it without a check, so they may only be
// called while runAll's harness is alive.
HarnessReport* TranscriptCacheForceRefreshTests::s_report = nullptr;

namespace {

// The language, frame rate and model version are fixed, so every cacheURL call and every
// transcription run here use the same inputs.
const QString kLanguage = QStringLiteral("de");
constexpr double kFrameRate = 25.0;
// The cases set this variable to steer channel selection. It feeds the cache key, so it must be
// set or cleared before a key is derived.
const char* kChannelVariable = "QXR_AUDIO_CHANNELS";

// True when path lies inside folder (whole path components).
bool isInside(const QString& path, const QString& folder)
{
    // Both paths are cleaned and the base gets a trailing slash. So /tmp/h/a counts as inside
    // /tmp/h, while /tmp/hx and /tmp/h itself do not.
    const QString base = QDir::cleanPath(folder);
    const QString target = QDir::cleanPath(path);
    return target.startsWith(base + QLatin1Char('/'));
}

// The throwaway home, when KESTRUNE_HOME names one: set, existing, and neither the root nor the
// user's own home folder.
std::optional<QString> throwawayHome()
{
    const QString home = qEnvironmentVariable("KESTRUNE_HOME");
    if (home.isEmpty())
        return std::nullopt;
    // canonicalFilePath is empty for a path that does not exist, which rejects a missing folder.
    // Comparing canonical forms also catches symlinks or trailing slashes that resolve to the root
    // or to the real home.
    const QString canonical = QFileInfo(home).canonicalFilePath();
    if (canonical.isEmpty() || canonical == QLatin1String("/")
        || canonical == QFileInfo(QDir::homePath()).canonicalFilePath())
        return std::nullopt;
    // The result is already canonical, so runAll can compare it directly with the canonical probe
    // folder.
    return canonical;
}

}

bool TranscriptCacheForceRefreshTests::run()
{
    try {
        // TaskWaiter::wait drives the coroutine to completion on this thread and returns its bool.
        // An exception that reaches this point counts as a failed run.
        return TaskWaiter::wait(runAll());
    } catch (const std::exception& error) {
        printStdout(QStringLiteral("  ❌ unexpected error: ") + QString::fromUtf8(error.what()));
        return false;
    }
}

void TranscriptCacheForceRefreshTests::expect(bool condition, const QString& label)
{
    s_report->check(condition, label);
}

bool TranscriptCacheForceRefreshTests::report()
{
    return s_report->finishWithCheckCount(QStringLiteral("==="));
}

QString TranscriptCacheForceRefreshTests::testDirectory()
{
    // mkpath runs on every call, so the folder exists even after cleanup has removed it.
    const QString folder = AppPaths::privateTempPath(QStringLiteral("QXR_TranscriptCacheTests"));
    QDir().mkpath(folder);
    return folder;
}

QString TranscriptCacheForceRefreshTests::extractorTempDirectory()
{
    // extractorOutputCount counts this folder and resetExtractorTempDirectory wipes it. The cases
    // measure extraction by the files that appear here.
    return AppPaths::privateTempPath(QStringLiteral("KestrunePro_Audio"));
}

void TranscriptCacheForceRefreshTests::resetExtractorTempDirectory()
{
    QDir(extractorTempDirectory()).removeRecursively();
}

int TranscriptCacheForceRefreshTests::extractorOutputCount()
{
    // Hidden and system entries are counted and . and .. are excluded. One file left by the
    // extractor gives 1.
    return static_cast<int>(
        QDir(extractorTempDirectory()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size());
}

std::optional<QString> TranscriptCacheForceRefreshTests::cacheURL(const QString& audio)
{
    // Every key uses the window 0/1 to 20/1, model v3, the fixed language and the fixed frame
    // rate. Keys differ only by audio path and by whatever else the transcriber folds in, such as
    // the channel variable that [B] checks. The result is nullopt when no key can be derived.
    return EventDirectTranscriber::transcriptCacheURL(audio, MediaTime {0, 1}, MediaTime {20, 1},
                                                      TranscriptionModelVersion::v3, kLanguage, kFrameRate, {});
}

QList<Caption> TranscriptCacheForceRefreshTests::sentinel(const QString& text, const QString& clip)
{
    // A single caption whose text marks where it came from. A returned caption with this text must
    // have been read from a seeded cache entry, not produced by transcription.
    Caption caption;
    caption.text = text;
    caption.startTime = 0;
    caption.endTime = 25;
    caption.clipName = clip;
    return {caption};
}

void TranscriptCacheForceRefreshTests::seed(const QString& entry, const QString& text, const QString& clip)
{
    EventDirectTranscriber::writeCachedCaptions(entry, sentinel(text, clip));
}

QCoro::Task<TranscriptCacheForceRefreshTests::ClipCaptions>
TranscriptCacheForceRefreshTests::run(const EventImportResult& event, bool force)
{
    // The event is copied into the coroutine frame so it outlives the caller's reference across
    // suspension. Any exception becomes an empty map, so a throwing run looks to the cases like a
    // run that returned no captions.
    const EventImportResult copy = event;
    try {
        co_return co_await EventDirectTranscriber::shared().transcribeAllClips(copy, kLanguage, {},
                                                                               TranscriptionModelVersion::v3, force);
    } catch (...) {
        co_return ClipCaptions();
    }
}

EventImportResult TranscriptCacheForceRefreshTests::makeEvent(const QString& audio, const QString& groupName)
{
    // A one-group event whose only camera is always TEST_CAM_A, the clip name the [A] to [C]
    // checks look up.
    return makeEvent(QList<GroupEntry> {{groupName, QStringLiteral("TEST_CAM_A"), audio}});
}

EventImportResult TranscriptCacheForceRefreshTests::makeEvent(const QList<GroupEntry>& entries)
{
    // Each clip and group lasts 20/1, the same value cacheURL passes as the window end.
    const ExactTime length(20, 1);
    QList<EventClipInfo> clips;
    QList<EventClipGroup> groups;
    QList<QUrl> media;
    for (const GroupEntry& entry : entries) {
        const QUrl audio = QUrl::fromLocalFile(entry.audio);
        EventClipInfo::Init clip;
        clip.clipName = entry.clip;
        clip.sceneNumber = QStringLiteral("1");
        clip.duration = length;
        clip.clipType = EventClipInfo::ClipType::syncClip;
        clip.audioURL = audio;
        clip.audioStartTC = ExactTime();
        clip.audioSrcChannel = 1;
        clip.angleKey = entry.clip;
        // The same camera value goes both into the flat clip list and into its own group, one
        // camera per group. Its name doubles as the angle key.
        const EventClipInfo camera(clip);

        EventClipGroup::Init group;
        group.groupName = entry.group;
        group.sceneNumber = QStringLiteral("1");
        group.cameras = {camera};
        group.audioURL = audio;
        group.audioStartTC = ExactTime();
        group.duration = length;
        group.takeName = entry.group;
        clips.append(camera);
        groups.append(EventClipGroup(group));
        media.append(audio);
    }
    EventImportResult::Init init;
    init.eventName = QStringLiteral("TranscriptCacheForceRefreshTests");
    init.clips = clips;
    init.groups = groups;
    init.frameRate = kFrameRate;
    init.allMediaURLs = media;
    init.schemaVersion = EventImportResult::kCurrentSchemaVersion;
    // The takes are derived from the groups with the same frame rate, so they stay consistent with
    // the groups above.
    init.takes = EventImporter::buildTakes(groups, kFrameRate);
    return EventImportResult(init);
}

std::optional<QString> TranscriptCacheForceRefreshTests::firstText(const ClipCaptions& captions, const QString& clip)
{
    // Returns nullopt both when the clip is missing and when its list is empty. A case therefore
    // cannot tell these apart, and neither matches an expected text.
    const auto it = captions.constFind(clip);
    if (it == captions.constEnd() || it->isEmpty())
        return std::nullopt;
    return it->first().text;
}

QString TranscriptCacheForceRefreshTests::writeSpeechWAV(const QString& path, uint64_t seedA, uint64_t seedB)
{
    // Two speech signals with different seeds are written as a stereo-tagged file. A failed write
    // throws, and each caller catches that.
    return ChannelAnalyzerTests::writeMultichannelWAV(
        path,
        {ChannelAnalyzerTests::speech(seedA, 1.0f, 115, 2, 3.2), ChannelAnalyzerTests::speech(seedB, 0.7f, 190, 2, 3.2)},
        ChannelAnalyzerTests::stereoTag, 1);
}

QCoro::Task<bool> TranscriptCacheForceRefreshTests::runAll()
{
    HarnessReport harness(QStringLiteral("=== EventDirectTranscriber — transcript cache force refresh ==="),
                         HarnessReport::Marks::emoji);
    // s_report is set to null again before every co_return, so it never outlives the harness.
    s_report = &harness;

    // The cache and the sessions folder are written for real: only inside a throwaway home.
    // Without a throwaway home nothing is derived, so not even the cache folder is created.
    const std::optional<QString> home = throwawayHome();
    // /dev/null is tried first and /etc/hosts as a fallback. Only the folder of the derived entry
    // is used, to see where the cache would be written.
    std::optional<QString> probe;
    if (home)
        probe = cacheURL(QStringLiteral("/dev/null"));
    if (home && !probe)
        probe = cacheURL(QStringLiteral("/etc/hosts"));
    const QString probeFolder = probe ? QFileInfo(*probe).absolutePath() : QString();
    // Canonicalised so the comparison with the canonical home is like for like. The path is empty
    // if the folder does not exist yet, which fails isInside.
    const QString canonicalProbeFolder = probe ? QFileInfo(probeFolder).canonicalFilePath() : QString();
    if (!home || !probe || !isInside(canonicalProbeFolder, *home)) {
        harness.line(QStringLiteral("  ❌ refusing to run: set KESTRUNE_HOME to a throwaway directory first —"));
        harness.line(QStringLiteral("     the transcript cache lives in Application Support and must not be written to "
                                   "for real."));
        s_report = nullptr;
        co_return false;
    }
    harness.line(QStringLiteral("  cache root: ") + probeFolder);

    const QString dir = testDirectory();
    // Captures dir by reference. It runs once, after report(), on every path that gets this far.
    const auto cleanup = [&dir]() {
        QDir(dir).removeRecursively();
        resetExtractorTempDirectory();
    };

    const QString setRecording = QDir(dir).filePath(QStringLiteral("set_recording.wav"));
    bool proceed = true;
    try {
        // A failed write sets proceed to false and skips every case, but report and cleanup still
        // run.
        writeSpeechWAV(setRecording, 5, 6);
    } catch (const std::exception& error) {
        const QString text = QString::fromUtf8(error.what());
        harness.fail(QStringLiteral("unexpected error: ") + text, QStringLiteral("  ❌ unexpected error: ") + text);
        qunsetenv(kChannelVariable);
        proceed = false;
    }
    // [D] and [E] run only when forceRefreshCases returned true, which it does only after both of
    // its cache keys were derived.
    if (proceed && co_await forceRefreshCases(setRecording)) {
        co_await partialFailureAftermath(dir);
        co_await silentClipCategorisation(dir);
    }
    // Reported before cleanup, so the pass count does not depend on whether removal succeeds.
    const bool passed = report();
    cleanup();
    s_report = nullptr;
    co_return passed;
}
