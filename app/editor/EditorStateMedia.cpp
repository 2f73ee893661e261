// Media of the editor's current clip: the time base between playhead and player, the player of
// the assembled sequence file or the composition of an imported event's clip (its picture file
// and the monitoring mix of its sound), and the camera switch of multicam clips.
#include "editor/EditorState.h"

#include "audio/ChannelMixdown.h"
#include "core/Log.h"
#include "media/AudioReader.h"
#include "media/MediaComposition.h"
#include "media/MediaInfo.h"
#include "time/FrameMath.h"

#include <QFileInfo>
#include <QPointer>
#include "core/MainThreadContext.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <cmath>

namespace {
const QString editorLog = QStringLiteral("Editor");

// What the background part of an event-direct load hands back.
struct BuiltComposition {
    MediaComposition composition;
    std::optional<float> videoFrameRate;  // nominal rate of the picture file's first video track
};

QString localPath(const QUrl& url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.toString();
}

void logMonitoringFormat(const QString& path)
{
    AudioReader reader;
    if (!reader.open(path))
        return;
    klog(editorLog, QStringLiteral("🔊 Monitoring '%1': %2 audio track(s) in file (only #1 is played), track #1 has %3 "
                                   "channel(s), layout tag %4")
                        .arg(QFileInfo(path).fileName())
                        .arg(1)
                        .arg(reader.sourceChannelCount())
                        .arg(reader.sourceLayoutName().isEmpty() ? QStringLiteral("none") : reader.sourceLayoutName()));
}

BuiltComposition buildEventComposition(const EventDirectMediaBuilder::Plan& plan, const MediaTime& clipDuration)
{
    BuiltComposition built;
    MediaComposition& composition = built.composition;
    if (plan.video) {
        const EventDirectMediaBuilder::VideoPlan& video = *plan.video;
        const QString path = localPath(video.url);
        const std::optional<MediaInfo> info = MediaInfo::probe(path);
        if (info && info->hasVideo) {
            const int track = composition.addTrack(MediaComposition::TrackKind::video);
            if (video.hasMaterial()) {
                QString error;
                if (!composition.insertTimeRange(track, path, video.videoStart, video.sourceSpan, video.lead, &error))
                    klog(editorLog, QStringLiteral("⚠️ Video insertTimeRange failed: %1").arg(error));
                else if (MediaTimeOps::compare(video.sourceSpan, video.wanted) != 0)
                    composition.scaleTimeRange(track, video.lead, video.sourceSpan, video.wanted);
            }
            built.videoFrameRate = static_cast<float>(info->videoFrameRate);
        }
    }
    if (plan.audio)
        EditorState::insertMonitorAudioNow(composition, localPath(plan.audio->url), plan.audio->start, plan.audio->lead,
                                           clipDuration);
    return built;
}
}

// ---- Time base ------------------------------------------------------------------------------------

double EditorState::clipAudioStartSeconds() const
{
    // Returns how far the current clip starts after the earliest clip, in seconds. The
    // `clipOffset` values are divided by `fps()`, so they are frame counts. Example: offsets 100,
    // 40 and 250, current index 0, 25 fps gives (100 − 40) / 25 = 2.4 s. The result is 0 for an
    // index out of range or a non-positive rate.
    if (m_currentClipIndex < 0 || m_currentClipIndex >= m_clips.size() || fps() <= 0)
        return 0;
    int64_t smallest = m_clips.first().clipOffset;
    for (const SyncClipData& c : m_clips)
        smallest = std::min(smallest, c.clipOffset);
    return static_cast<double>(m_clips[m_currentClipIndex].clipOffset - smallest) / fps();
}

// In event-direct mode the player holds only this clip, so player time and playhead time match.
// Otherwise the player plays the whole assembled file, and the clip's start inside that file has
// to be added.
double EditorState::absolutePlayheadTime() const
{
    return isEventDirectMode ? playheadSeconds() : playheadSeconds() + clipAudioStartSeconds();
}

double EditorState::playerTimeOfPlayheadFrame() const
{
    // The playhead is cut down to a whole frame, and a negative playhead counts as 0. When that
    // conversion fails, the seconds-based absolute time is used instead.
    const std::optional<int64_t> frame = FrameMath::framesTruncated(std::max(0.0, playheadSeconds()), fps());
    if (!frame)
        return absolutePlayheadTime();
    int64_t frames = *frame;
    // In assembled mode the clip's offset is added in frames rather than seconds, so the sum stays
    // exact. Example: 1.03 s at 25 fps is frame 25; an offset of 60 frames makes it frame 85.
    if (!isEventDirectMode && m_currentClipIndex >= 0 && m_currentClipIndex < m_clips.size()) {
        int64_t smallest = m_clips.first().clipOffset;
        for (const SyncClipData& c : m_clips)
            smallest = std::min(smallest, c.clipOffset);
        frames += m_clips[m_currentClipIndex].clipOffset - smallest;
    }
    // Frames go back to seconds through the frame duration of `m_videoFrameRate`, so seeks land on
    // frame boundaries. If that conversion fails, the absolute playhead time is used.
    const std::optional<ExactTime> start = ExactTime::fromFrames(frames, m_videoFrameRate.frameDuration());
    return start ? start->toSeconds() : absolutePlayheadTime();
}

// ---- Player installation and time reports ---------------------------------------------------------

void EditorState::installPlayer(std::shared_ptr<TimelinePlayer> player, std::optional<double> loadedDuration)
{
    // The report interval is one frame at the whole-number part of the rate: 29.97 becomes 29,
    // which gives about 0.0345 s. Rates below 1 fall back to 1/24 s.
    const int wholeFps = static_cast<int>(fps());
    const double interval = wholeFps > 0 ? 1.0 / wholeFps : 1.0 / 24;
    QPointer<EditorState> self(this);
    // The observer holds only a `QPointer`. Reports that arrive after the `EditorState` is
    // destroyed are dropped.
    player->setPeriodicTimeObserver(interval, [self, loadedDuration](double seconds) {
        if (self)
            self->playerTimeReported(seconds, loadedDuration);
    });
    setVideoPlayer(player);
    // The new player is moved at once to the current playhead frame, so it shows the position the
    // user already had.
    seekVideoToClipStart();
}

void EditorState::playerTimeReported(double playerSeconds, std::optional<double> loadedDuration)
{
    // Player time becomes clip-relative here. While playing, the end check uses the duration
    // captured at load when one was given, else the current `m_clipDuration`; while paused, the
    // playhead is only re-synced.
    const double clipRelative = isEventDirectMode ? playerSeconds : playerSeconds - clipAudioStartSeconds();
    if (m_isPlaying)
        advancePlayhead(clipRelative, loadedDuration.value_or(m_clipDuration));
    else
        syncPlayheadFromPlayer(clipRelative);
}

// ---- Loading ----------------------------------------------------------------------------------------

void EditorState::loadMedia()
{
    // The old player stops reporting; it stays installed until a new one replaces it.
    if (m_videoPlayer)
        m_videoPlayer->setPeriodicTimeObserver(0, {});
    // Seeks sent to the previous player stop counting. Their late completions can only lower the
    // counter, which never drops below zero.
    appSeeksInFlight = 0;
    // The index is checked here against `eventClips`, while `loadMediaFromSourceFile` checks it
    // again against `m_clips`.
    if (isEventDirectMode && m_currentClipIndex >= 0 && m_currentClipIndex < eventClips.size()) {
        loadMediaFromSourceFile();
        return;
    }
    AppState* state = appState();
    if (!state)
        return;
    // The video file is preferred; the audio file is used only when there is no video URL.
    const std::optional<QUrl> url = state->videoFileURL() ? state->videoFileURL() : state->audioFileURL();
    if (!url)
        return;
    const QString path = localPath(*url);
    MediaComposition composition;
    if (const std::optional<MediaInfo> info = MediaInfo::probe(path)) {
        // The file's length is expressed at timescale 600. Tracks are added only for a positive
        // length, so a failed probe leaves an empty composition that still goes to the factory.
        const MediaTime length = MediaTimeOps::fromSeconds(info->durationSeconds, 600);
        if (info->hasVideo && length.value > 0) {
            composition.insertTimeRange(composition.addTrack(MediaComposition::TrackKind::video), path,
                                        MediaTimeOps::zero(), length, MediaTimeOps::zero());
            // The editor's frame rate changes only when the file has video; an audio-only file
            // keeps the previous rate.
            setVideoFrameRate(detectFrameRate(static_cast<float>(info->videoFrameRate)));
            klog(editorLog, QStringLiteral("Detected framerate: %1 → %2")
                                .arg(info->videoFrameRate, 0, 'f', 3)
                                .arg(m_videoFrameRate.displayName()));
        }
        if (info->hasAudio && length.value > 0)
            composition.insertTimeRange(composition.addTrack(MediaComposition::TrackKind::audio), path,
                                        MediaTimeOps::zero(), length, MediaTimeOps::zero());
    }
    if (!m_playerFactory)
        return;
    // If there is no factory or it returns no player, nothing is installed. The old player stays
    // in place with its time observer already removed.
    std::shared_ptr<TimelinePlayer> player = m_playerFactory(composition);
    if (!player)
        return;
    player->setReadyObserver([](double seconds) {
        klog(editorLog, QStringLiteral("Media ready: %1s").arg(seconds, 0, 'f', 1));
    });
    // No captured duration is passed here, so the end check reads `m_clipDuration` at each report.
    installPlayer(std::move(player), std::nullopt);
}

void EditorState::loadMediaFromSourceFile()
{
    if (m_currentClipIndex < 0 || m_currentClipIndex >= m_clips.size())
        return;
    // The clip is copied by value, so the plan does not depend on `m_clips` changing later.
    const SyncClipData clip = m_clips[m_currentClipIndex];
    const ResolvedEventClip resolved = resolvedEventClip(clip.clipName);
    const EventDirectMediaBuilder::Plan plan = EventDirectMediaBuilder::resolve(
        clip.clipName, clip.clipStartTime, clip.clipDurationTime, resolved.eventClip, resolved.group, m_activeCameraIndex);
    // Each load takes a new generation number. A result whose token is no longer current is thrown
    // away, so only the latest clip or camera choice gets installed.
    const int token = ++mediaLoadGeneration;
    // The duration is captured now. The end check for this player then refers to the clip it was
    // built for.
    const double loadedDuration = m_clipDuration;
    const MediaTime clipDuration = clip.clipDurationTime.cmTimeValue();

    // Probing, mixdown and inserts run off the main thread. The lambda captures `plan` and
    // `clipDuration` by value, so it never touches editor state.
    QFuture<BuiltComposition> future = QtConcurrent::run([plan, clipDuration]() {
        return buildEventComposition(plan, clipDuration);
    });
    QPointer<EditorState> self(this);
    // The continuation runs in the main-thread context. Frame rate, player and rate changes all
    // happen there.
    future.then(mainThreadContext(this), [self, token, loadedDuration](BuiltComposition built) {
        if (!self || token != self->mediaLoadGeneration)
            return; // a newer load has started
        if (built.videoFrameRate)
            self->setVideoFrameRate(detectFrameRate(*built.videoFrameRate));
        if (!self->m_playerFactory)
            return;
        std::shared_ptr<TimelinePlayer> player = self->m_playerFactory(built.composition);
        if (!player)
            return;
        player->setReadyObserver([](double) { klog(editorLog, QStringLiteral("Event-Direct composition ready")); });
        self->installPlayer(player, loadedDuration);
        // `play()` may have run while this load was still pending, leaving no player to start;
        // this branch starts the new one. A shuttle rate of 0 means normal play, so it becomes 1.
        if (self->m_isPlaying) {
            // The user switched clip or camera while playing: go on at the shuttle speed.
            float rate = self->shuttleRate(self->m_shuttleSpeed);
            if (rate == 0)
                rate = 1;
            self->applyAudioPlan(ShuttleAudioEngine::plan(rate));
            player->setRate(rate);
        }
    });
}

// ---- Monitoring sound -------------------------------------------------------------------------------

void EditorState::insertMonitorAudioNow(MediaComposition& composition, const QString& path, const MediaTime& start,
                                        const MediaTime& lead, const MediaTime& duration)
{
    // Only the part of the clip after the lead can carry sound. Example: a 10 s clip with a 2 s
    // lead gets 8 s of sound, placed at 2 s.
    const MediaTime remaining = MediaTimeOps::subtract(duration, lead);
    if (MediaTimeOps::compare(remaining, MediaTimeOps::zero()) <= 0) {
        klog(editorLog, QStringLiteral("Audio lead %1s >= clip duration %2s — no sound inside this clip, leaving it silent")
                            .arg(lead.seconds(), 0, 'f', 3)
                            .arg(duration.seconds(), 0, 'f', 3));
        return;
    }
    // If a mixdown file is produced it is read from its beginning; otherwise the raw source is
    // read from `start`.
    const std::optional<QString> mix = ChannelMixdown::monitorMix(path, start, remaining);
    const QString file = mix.value_or(path);
    const MediaTime readStart = mix ? MediaTimeOps::zero() : start;
    const std::optional<MediaInfo> info = MediaInfo::probe(file);
    if (!info || !info->hasAudio) {
        klog(editorLog, QStringLiteral("⚠️ No audio track in '%1' — this clip will be SILENT (mixdown: %2, file present: %3)")
                            .arg(QFileInfo(file).fileName(),
                                 mix ? QStringLiteral("yes") : QStringLiteral("no, raw source"),
                                 QFileInfo::exists(file) ? QStringLiteral("yes") : QStringLiteral("NO")));
        return;
    }
    logMonitoringFormat(file);
    MediaTime length = remaining;
    // A mix shorter than the remaining span trims the inserted length to the mix's own duration at
    // timescale 48000. Example: a 7.5 s mix against 8 s remaining inserts 7.5 s. The raw source
    // always gets the full remaining span.
    if (mix && info->durationSeconds > 0 && info->durationSeconds < remaining.seconds())
        length = MediaTimeOps::fromSeconds(info->durationSeconds, 48000);
    const int track = composition.addTrack(MediaComposition::TrackKind::audio);
    QString error;
    if (!composition.insertTimeRange(track, file, readStart, length, lead, &error))
        klog(editorLog, QStringLiteral("⚠️ Audio insertTimeRange failed: %1").arg(error));
}

// The sound is built into a separate composition on a worker with `insertMonitorAudioNow`. Its
// tracks and segments are then copied into `target` after resuming.
QCoro::Task<> EditorState::insertMonitorAudio(const std::shared_ptr<MediaComposition>& target, const QString& file,
                                              const MediaTime& startTime, const MediaTime& leadTime,
                                              const MediaTime& clipDuration)
{
    // Copies first, before the first suspension.
    const std::shared_ptr<MediaComposition> composition = target;
    const QString path = file;
    const MediaTime start = startTime;
    const MediaTime lead = leadTime;
    const MediaTime duration = clipDuration;
    // The mix and the file reads run on a worker; the composition changes on the caller's thread.
    // The closure and the future are named: the compiler in use destroys non-trivial
    // temporaries of a co_await expression twice.
    auto job = [path, start, lead, duration]() {
        MediaComposition part;
        insertMonitorAudioNow(part, path, start, lead, duration);
        return part;
    };
    QFuture<MediaComposition> future = QtConcurrent::run(job);
    MediaComposition added = co_await future;
    // Every track from the worker is added as a new track, after those already in the target.
    // Existing tracks are left untouched.
    for (const MediaComposition::Track& track : added.tracks()) {
        const int index = composition->addTrack(track.kind);
        for (const MediaComposition::Segment& s : track.segments)
            composition->appendSegment(index, s);
    }
}

// ---- Camera -----------------------------------------------------------------------------------------

void EditorState::switchCamera(int index)
{
    // Camera angles exist only for event clips. In assembled mode the call does nothing.
    if (!isEventDirectMode)
        return;
    if (m_currentClipIndex >= 0 && m_currentClipIndex < m_clips.size()) {
        const ResolvedEventClip resolved = resolvedEventClip(m_clips[m_currentClipIndex].clipName);
        // Only multicam clips switch: the new angle is stored first, because the reload reads
        // `m_activeCameraIndex` when it resolves the plan. The reload also bumps the load
        // generation, which drops any pending build.
        if (resolved.eventClip && resolved.eventClip->clipType == EventClipInfo::ClipType::mcClip) {
            setActiveCameraIndex(index);
            loadMedia();
            return;
        }
    }
    klog(editorLog, QStringLiteral("switchCamera(to: %1) ignored — angle switching for decoupled sync-clips isn't "
                                   "wired up yet")
                        .arg(index));
}
