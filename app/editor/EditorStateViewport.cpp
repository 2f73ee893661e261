// The timeline's scale, document width, scrolling and zoom; the waveform of the current clip;
// the event media of a clip; and the playback hooks the loaders call.
#include "editor/EditorState.h"
#include "editor/TimelineScrollView.h"

#include "core/Log.h"

#include <QCoreApplication>
#include <QPointer>
#include "core/MainThreadContext.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Widths within half a pixel count as equal, so a document width of 1200.3 against a target of
// 1200 is left alone rather than reset over sub-pixel drift.
constexpr double documentWidthSlack = 0.5;
// Offsets within a thousandth of a pixel of the current scroll position count as already reached.
constexpr double scrollSlack = 0.001;

}

// ---- Viewport ------------------------------------------------------------------------------------

void EditorState::updateFitScale(double viewWidth)
{
    // Pixels per second that fit the whole clip into the view: 1200 px over a 60 s clip gives 20
    // px/s. A clip shorter than one second is laid out as if it were one second long, and the
    // result is floored at 1 px/s, so 500 px over 1000 s gives 1 rather than 0.5.
    double fit = m_clipDuration >= 1.0 ? viewWidth / m_clipDuration : viewWidth;
    if (fit < 1.0)
        fit = 1.0;
    setFitPixelsPerSecond(fit);
}

// Returns true only when it resized the document; scrollTo uses this to reapply the offset even if
// the offset looks unchanged.
bool EditorState::syncDocumentViewWidth(TimelineScrollView& view)
{
    // The document is never narrower than the viewport: a 60 s clip at 20 px/s and zoom 2 gives
    // 2400 px.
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
    // A document no wider than the frame gives a maximum offset of 0, so the view stays at its
    // start.
    const double maxOffset = std::max(0.0, view->documentWidth() - view->frameWidth());
    const double target = std::max(0.0, std::min(offset, maxOffset));
    // Scrolling is skipped only when the width is unchanged and the offset is already within
    // scrollSlack; after a resize the offset is always reapplied.
    if (!widthChanged && std::fabs(target - view->scrollOffset()) <= scrollSlack)
        return;
    view->scrollToOffset(target);
}

// Zooms while keeping one time at the same screen x, either the given pivot time or the time under
// the cursor.
void EditorState::zoom(double scaleDelta, std::optional<double> pivotSeconds)
{
    const double old = m_zoomScale;
    const double fit = m_fitPixelsPerSecond;
    const double scroll = timelineScrollView ? timelineScrollView->scrollOffset() : 0.0;
    // The zoom factor is multiplied by scaleDelta, then clamped to the range minZoom to maxZoom.
    const double next = std::max(minZoom, std::min(maxZoom, old * scaleDelta));
    double screenX = 0;
    double pivot = 0;
    if (pivotSeconds) {
        pivot = *pivotSeconds;
        // A given pivot time stays at the screen x it occupies at the old zoom.
        screenX = fit * old * pivot - scroll;
    } else {
        // Otherwise the pivot is the cursor x, or the viewport centre when there is no cursor.
        // With fit 20, zoom 1, scroll 400 and x 200, the pivot is 30 s.
        screenX = cursorViewportX.value_or(m_viewportWidth / 2.0);
        pivot = (scroll + screenX) / (fit * old);
    }
    setZoomScale(next);
    // The waveform is re-rendered only when the content is at least 1 px wide and peaks exist. Its
    // width is capped at maxWaveformRenderWidth.
    const double content = std::trunc(next * fit * m_clipDuration);
    if (content >= 1 && !m_waveformState->peaks().isEmpty())
        m_waveformState->renderImage(static_cast<int>(std::min<double>(content, maxWaveformRenderWidth)), waveformHeight);
    // The new offset puts the pivot back at screenX: at zoom 2 this is 2 × 20 × 30 − 200 = 1000.
    scrollTo(next * fit * pivot - screenX);
}

// ---- Waveform ----------------------------------------------------------------------------------

std::optional<EditorState::WaveformSource> EditorState::waveformSource() const
{
    const auto at = currentClipPosition();
    return at ? waveformSource(static_cast<int>(*at)) : std::nullopt;
}

std::optional<EditorState::WaveformSource> EditorState::prefetchWaveformSource(int index) const
{
    // Slots of an imported event are matching positions, not positions in an audio file, and
    // the event's media plan depends on the camera shown when the clip loads.
    if (isEventDirectMode)
        return std::nullopt;
    return waveformSource(index);
}

std::optional<EditorState::WaveformSource> EditorState::waveformSource(int index) const
{
    const AppState* state = appState();
    // A missing app state or an index outside m_clips gives no source.
    if (!state || index < 0 || index >= m_clips.size())
        return std::nullopt;
    const SyncClipData& clip = m_clips[index];
    const double rate = fps();
    // The negated test also rejects a rate of zero, a negative rate or NaN before the division.
    if (!(rate > 0))
        return std::nullopt;
    // Clip length in seconds: 240 frames at 24 fps gives 10 s.
    const double duration = static_cast<double>(clip.clipDuration) / rate;

    // For an imported event, the media plan's sound (start and lead) comes first. Failing that,
    // the event clip's own picture file is used, read from the clip start past the video start
    // timecode, with no lead.
    if (isEventDirectMode && index < eventClips.size()) {
        if (const std::optional<EventDirectMediaBuilder::Plan> plan = mediaPlan(index); plan && plan->audio) {
            return WaveformSource {plan->audio->url.toLocalFile(), plan->audio->start.seconds(),
                                   plan->audio->lead.seconds(), duration};
        }
        const ResolvedEventClip resolved = resolvedEventClip(clip.clipName);
        if (!resolved.eventClip || !resolved.eventClip->videoURL)
            return std::nullopt;
        const std::optional<MediaTime> videoStart =
            resolved.eventClip->videoStartTC ? std::optional<MediaTime>(resolved.eventClip->videoStartTC->cmTimeValue())
                                             : std::nullopt;
        // With no video start timecode the read begins at zero; otherwise sourceOffset floors a
        // negative offset at zero.
        const MediaTime start = videoStart ? sourceOffset(clip.clipStartTime.cmTimeValue(), videoStart)
                                           : MediaTimeOps::zero();
        return WaveformSource {resolved.eventClip->videoURL->toLocalFile(), start.seconds(), 0.0, duration};
    }
    if (!state->audioFileURL())
        return std::nullopt;
    // With a single shared audio file, each clip's position is its offset past the smallest offset
    // of all clips. Offsets of 100 and 340 at 24 fps place the second clip at 10 s.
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
        // Without audio there is no waveform, and the previous clip's onsets are no snap targets.
        m_waveformState->setPeaks({});
        m_waveformState->setRms({});
        m_waveformState->setOnsetMarkers({});
        return;
    }
    // The generation and QPointer discard the result if another clip load has started or this
    // object is gone before the read finishes.
    const int generation = m_waveformState->clipLoadGeneration;
    QPointer<EditorState> self(this);
    const WaveformSource job = *source;
    // The file is read off the calling thread through QtConcurrent::run, and the results are
    // applied in the continuation.
    QFuture<std::optional<WaveformState::Data>> future = QtConcurrent::run([job] { return WaveformState::read(job); });
    future.then(mainThreadContext(this), [self, generation, job](std::optional<WaveformState::Data> result) {
        if (!self || self->m_waveformState->clipLoadGeneration != generation)
            return;
        // A failed or empty read shows no waveform rather than the previous clip's.
        WaveformState* wave = self->m_waveformState;
        // A failed read becomes an empty Data, which clears every field below.
        const WaveformState::Data data = result.value_or(WaveformState::Data());
        wave->setPeaks(data.peaks);
        wave->setRms(data.rms);
        wave->setCachedImage(data.image);
        // The duration comes from the job, so it matches the clip that was read.
        wave->setClipDuration(job.duration);
        wave->setOnsetMarkers(data.onsets);
    });
}

// ---- Event media -----------------------------------------------------------------------------

EditorState::ResolvedEventClip EditorState::resolvedEventClip(const QString& clipName) const
{
    // A name matching the group's multicam clip returns that clip. Otherwise the first clip of
    // eventClips with the same name is used, keeping any group found. No match leaves both parts
    // empty.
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
    return at ? mediaPlan(static_cast<int>(*at)) : std::nullopt;
}

std::optional<EventDirectMediaBuilder::Plan> EditorState::mediaPlan(int index) const
{
    // An index outside m_clips gives no plan.
    if (index < 0 || index >= m_clips.size())
        return std::nullopt;
    const SyncClipData& clip = m_clips[index];
    const ResolvedEventClip resolved = resolvedEventClip(clip.clipName);
    // The active camera index picks the shown angle of a multicam clip.
    return EventDirectMediaBuilder::resolve(clip.clipName, clip.clipStartTime, clip.clipDurationTime,
                                            resolved.eventClip, resolved.group, m_activeCameraIndex);
}

// Offset of time past minus, floored at zero: 10 s minus 12 s gives 0, and a missing minus also
// gives 0.
MediaTime EditorState::sourceOffset(const MediaTime& time, const std::optional<MediaTime>& minus)
{
    if (!minus)
        return MediaTimeOps::zero();
    const MediaTime difference = MediaTimeOps::subtract(time, *minus);
    return MediaTimeOps::compare(difference, MediaTimeOps::zero()) < 0 ? MediaTimeOps::zero() : difference;
}

