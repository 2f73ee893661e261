// The timeline's scale, document width, scrolling and zoom; the waveform of the current clip;
// the event media of a clip; and the playback hooks the loaders call.
#include "editor/EditorState.h"
#include "editor/OnsetDetector.h"
#include "editor/TimelineScrollView.h"

#include "core/Log.h"
#include "media/AudioReader.h"

#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double documentWidthSlack = 0.5;
constexpr double scrollSlack = 0.001;
constexpr double onsetMinGapSeconds = 0.3;
constexpr int renderedWaveformWidth = 4000;

struct WaveformResult {
    QList<float> peaks;
    QList<float> rms;
    std::optional<QImage> image;
    QList<double> onsets;
};

// Reads the clip's stretch of the file; nothing when there is nothing to show.
std::optional<WaveformResult> readWaveform(const EditorState::WaveformSource& source)
{
    AudioReader reader;
    if (!reader.open(source.path)) {
        klogLine(QStringLiteral("[Editor] Waveform error: %1").arg(reader.errorString()), LogLevel::Warning);
        return std::nullopt;
    }
    const double rate = reader.sourceSampleRate();
    if (!(rate > 0))
        return std::nullopt;
    const int64_t startFrame = std::max<int64_t>(0, static_cast<int64_t>(source.start * rate));
    const int64_t requested = static_cast<int64_t>(static_cast<uint32_t>(std::max(0.0, source.duration * rate)));
    const int64_t leadFrames = static_cast<int64_t>(std::max(0.0, source.lead) * rate);
    const int64_t wanted = std::max<int64_t>(0, requested - leadFrames);
    if (wanted == 0)
        return std::nullopt;
    const int64_t fileFrames = static_cast<int64_t>(reader.durationSeconds() * rate);
    if (fileFrames > 0 && startFrame >= fileFrames)
        return std::nullopt;
    reader.setRange(MediaTimeOps::make(startFrame, static_cast<int64_t>(rate)),
                    MediaTimeOps::make(wanted, static_cast<int64_t>(rate)));
    const int channels = reader.outputChannelCount();
    if (channels <= 0)
        return std::nullopt;
    std::vector<float> samples(static_cast<size_t>(wanted) * static_cast<size_t>(channels));
    int64_t got = 0;
    while (got < wanted) {
        const int64_t n = reader.read(samples.data() + got * channels, wanted - got);
        if (n < 0) {
            klogLine(QStringLiteral("[Editor] Waveform error: %1").arg(reader.errorString()), LogLevel::Warning);
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += n;
    }
    if (got == 0)
        return std::nullopt;
    WaveformState::Envelope env = WaveformState::envelope(samples.data(), channels, got, requested, leadFrames);
    if (env.peaks.isEmpty())
        return std::nullopt;
    WaveformResult result;
    result.onsets = OnsetDetector::detect(env.rms, static_cast<double>(env.rms.size()) / source.duration,
                                          onsetMinGapSeconds);
    result.image = WaveformState::renderWaveformImage(env.peaks, env.rms, renderedWaveformWidth,
                                                      EditorState::waveformHeight);
    result.peaks = std::move(env.peaks);
    result.rms = std::move(env.rms);
    return result;
}

}

// ---- Viewport ------------------------------------------------------------------------------------

void EditorState::updateFitScale(double viewWidth)
{
    double fit = m_clipDuration >= 1.0 ? viewWidth / m_clipDuration : viewWidth;
    if (fit < 1.0)
        fit = 1.0;
    setFitPixelsPerSecond(fit);
}

bool EditorState::syncDocumentViewWidth(TimelineScrollView& view)
{
    const double target = std::max(m_viewportWidth, m_clipDuration * m_fitPixelsPerSecond * m_zoomScale);
    if (std::fabs(view.documentWidth() - target) <= documentWidthSlack)
        return false;
    view.setDocumentWidth(target);
    return true;
}

void EditorState::scrollTo(double offset)
{
    TimelineScrollView* view = timelineScrollView;
    if (!view || !view->hasDocumentView())
        return;
    const bool widthChanged = syncDocumentViewWidth(*view);
    const double maxOffset = std::max(0.0, view->documentWidth() - view->frameWidth());
    const double target = std::max(0.0, std::min(offset, maxOffset));
    if (!widthChanged && std::fabs(target - view->scrollOffset()) <= scrollSlack)
        return;
    view->scrollToOffset(target);
}

void EditorState::zoom(double scaleDelta, std::optional<double> pivotSeconds)
{
    const double old = m_zoomScale;
    const double fit = m_fitPixelsPerSecond;
    const double scroll = timelineScrollView ? timelineScrollView->scrollOffset() : 0.0;
    const double next = std::max(minZoom, std::min(maxZoom, old * scaleDelta));
    double screenX = 0;
    double pivot = 0;
    if (pivotSeconds) {
        pivot = *pivotSeconds;
        screenX = fit * old * pivot - scroll;
    } else {
        screenX = cursorViewportX.value_or(m_viewportWidth / 2.0);
        pivot = (scroll + screenX) / (fit * old);
    }
    setZoomScale(next);
    const double content = std::trunc(next * fit * m_clipDuration);
    if (content >= 1 && !m_waveformState->peaks().isEmpty())
        m_waveformState->renderImage(static_cast<int>(std::min<double>(content, maxWaveformRenderWidth)), waveformHeight);
    scrollTo(next * fit * pivot - screenX);
}

// ---- Waveform ----------------------------------------------------------------------------------

std::optional<EditorState::WaveformSource> EditorState::waveformSource() const
{
    const AppState* state = appState();
    const auto at = currentClipPosition();
    if (!state || !at)
        return std::nullopt;
    const SyncClipData& clip = m_clips[*at];
    const double rate = fps();
    if (!(rate > 0))
        return std::nullopt;
    const double duration = static_cast<double>(clip.clipDuration) / rate;

    if (isEventDirectMode && *at < eventClips.size()) {
        if (const std::optional<EventDirectMediaBuilder::Plan> plan = currentMediaPlan(); plan && plan->audio) {
            return WaveformSource {plan->audio->url.toLocalFile(), plan->audio->start.seconds(),
                                   plan->audio->lead.seconds(), duration};
        }
        const ResolvedEventClip resolved = resolvedEventClip(clip.clipName);
        if (!resolved.eventClip || !resolved.eventClip->videoURL)
            return std::nullopt;
        const std::optional<MediaTime> videoStart =
            resolved.eventClip->videoStartTC ? std::optional<MediaTime>(resolved.eventClip->videoStartTC->cmTimeValue())
                                             : std::nullopt;
        const MediaTime start = videoStart ? sourceOffset(clip.clipStartTime.cmTimeValue(), videoStart)
                                           : MediaTimeOps::zero();
        return WaveformSource {resolved.eventClip->videoURL->toLocalFile(), start.seconds(), 0.0, duration};
    }
    if (!state->audioFileURL())
        return std::nullopt;
    int64_t firstOffset = std::numeric_limits<int64_t>::max();
    for (const SyncClipData& c : m_clips)
        firstOffset = std::min(firstOffset, c.clipOffset);
    return WaveformSource {state->audioFileURL()->toLocalFile(),
                           static_cast<double>(clip.clipOffset - firstOffset) / rate, 0.0, duration};
}

void EditorState::computeWaveform()
{
    const std::optional<WaveformSource> source = waveformSource();
    if (!source) {
        m_waveformState->setPeaks({});
        m_waveformState->setRms({});
        return;
    }
    const int generation = m_waveformState->clipLoadGeneration;
    QPointer<EditorState> self(this);
    const WaveformSource job = *source;
    QFuture<std::optional<WaveformResult>> future = QtConcurrent::run([job] { return readWaveform(job); });
    future.then(this, [self, generation, job](std::optional<WaveformResult> result) {
        if (!self || !result || self->m_waveformState->clipLoadGeneration != generation)
            return;
        WaveformState* wave = self->m_waveformState;
        wave->setPeaks(result->peaks);
        wave->setRms(result->rms);
        wave->setCachedImage(result->image);
        wave->setClipDuration(job.duration);
        wave->setOnsetMarkers(result->onsets);
    });
}

// ---- Event media -----------------------------------------------------------------------------

EditorState::ResolvedEventClip EditorState::resolvedEventClip(const QString& clipName) const
{
    ResolvedEventClip out;
    if (const EventClipGroup* group = CameraAngleSync::group(clipName, eventGroups)) {
        out.group = *group;
        if (group->mcClip && group->mcClip->clipName == clipName) {
            out.eventClip = group->mcClip;
            return out;
        }
    }
    const auto clip = std::find_if(eventClips.begin(), eventClips.end(),
                                   [&](const EventClipInfo& c) { return c.clipName == clipName; });
    if (clip != eventClips.end())
        out.eventClip = *clip;
    return out;
}

std::optional<EventDirectMediaBuilder::Plan> EditorState::currentMediaPlan() const
{
    const auto at = currentClipPosition();
    if (!at)
        return std::nullopt;
    const SyncClipData& clip = m_clips[*at];
    const ResolvedEventClip resolved = resolvedEventClip(clip.clipName);
    return EventDirectMediaBuilder::resolve(clip.clipName, clip.clipStartTime, clip.clipDurationTime,
                                            resolved.eventClip, resolved.group, m_activeCameraIndex);
}

MediaTime EditorState::sourceOffset(const MediaTime& time, const std::optional<MediaTime>& minus)
{
    if (!minus)
        return MediaTimeOps::zero();
    const MediaTime difference = MediaTimeOps::subtract(time, *minus);
    return MediaTimeOps::compare(difference, MediaTimeOps::zero()) < 0 ? MediaTimeOps::zero() : difference;
}

// ---- Playback hooks ------------------------------------------------------------------------------

void EditorState::pause(bool silenceAudio)
{
    if (m_videoPlayer) {
        m_videoPlayer->pause();
        if (silenceAudio)
            m_videoPlayer->setRate(0);
    }
    setIsPlaying(false);
    setShuttleSpeed(0);
    setJklLabel(QStringLiteral("STOP"));
}

void EditorState::loadMedia()
{
    ++mediaLoadGeneration;
    appSeeksInFlight = 0;
    if (m_mediaLoader)
        m_mediaLoader(*this, mediaLoadGeneration);
}
