// Playback of the editor: play and pause, exact seeks and the throttled scrub, skimming, the
// J/K/L shuttle, slow motion, frame steps with their sound blip, the gesture hold and the
// follow-scrolling that keeps the playhead in view.
#include "editor/EditorState.h"

#include "editor/TimelineScrollView.h"

#include <QPointer>
#include <QTimer>
#include <chrono>
#include <cmath>

namespace {
// Minimum gap between two scrub seeks, in seconds. Scrub calls arriving sooner are dropped.
constexpr double scrubInterval = 0.08;
// Seek tolerance in seconds on each side for scrubbing, so the player may land on a nearby
// decodable frame.
constexpr double scrubTolerance = 0.5;
// Upper bound on the length of a frame-step sound blip, in seconds.
constexpr double blipMaxSeconds = 0.08;
// Extra seconds added after a blip, during which player reports do not move the playhead.
constexpr double blipSuppressMargin = 0.05;
// Distance in pixels from either viewport edge at which paged follow-scrolling turns the page.
constexpr double followMargin = 20;
// Fraction of the viewport width where the playhead is placed after a page turn or reveal.
constexpr double pageAnchor = 0.2;

double limited(double value, double low, double high)
{
    // Clamps `value` into [low, high]. If `low` exceeds `high`, the result is `low`.
    return std::max(low, std::min(value, high));
}
}

double EditorState::uptime() const
{
    // An injected clock replaces the steady clock when it is set. The suspension deadlines
    // compared in this file are read from this same clock.
    if (uptimeSource)
        return uptimeSource();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

float EditorState::shuttleRate(int speed) const
{
    // Speeds −3 to 3 map to indices 0 to 6, so speed 0 reads index 3. Any index outside the table
    // gives rate 0.
    const int index = speed + 3;
    return index >= 0 && index < shuttleRates.size() ? shuttleRates[index] : 0.0f;
}

// ---- Sound rendering ------------------------------------------------------------------------------

void EditorState::applyAudioPlan(const ShuttleAudioEngine::AudioRenderPlan& plan)
{
    // The pitch algorithm is set only when the player has an item to apply it to.
    if (m_videoPlayer && m_videoPlayer->hasCurrentItem())
        m_videoPlayer->setPitchAlgorithm(plan.pitchAlgorithm);
    if (plan.audible)
        restoreVolume();
    else
        muteForShuttle();
}

void EditorState::muteForShuttle()
{
    // `isDucking` makes muting and restoring idempotent. Restoring writes `userVolume` only after
    // a mute, so repeated calls don't reset a volume that was never ducked.
    if (isDucking)
        return;
    isDucking = true;
    if (m_videoPlayer)
        m_videoPlayer->setVolume(0);
}

void EditorState::restoreVolume()
{
    if (!isDucking)
        return;
    isDucking = false;
    if (m_videoPlayer)
        m_videoPlayer->setVolume(userVolume);
}

// ---- Play and pause -------------------------------------------------------------------------------

void EditorState::play()
{
    // In event-direct mode loading finishes later, so the player may still be missing below; the
    // load's completion starts it, because `m_isPlaying` is already true.
    if (!m_videoPlayer)
        loadMedia();
    isSlowMotionScrubbing = false;
    // Ending the skim first moves the picture back to the playhead. Playback then starts from the
    // playhead rather than from the skimmed spot.
    skimmerEnded();
    // The player goes to the exact playhead frame before the rate is set.
    seekVideoToClipStart();
    if (m_videoPlayer)
        m_videoPlayer->setRate(1);
    setIsPlaying(true);
    setShuttleSpeed(0);
    applyAudioPlan(ShuttleAudioEngine::audibleTimeDomain());
    updateJKLLabel();
}

void EditorState::pause(bool silenceAudio)
{
    // With `silenceAudio` false the current sound plan stays. `stepFrames` relies on this so its
    // blip can still sound.
    isSlowMotionScrubbing = false;
    setIsPlaying(false);
    setShuttleSpeed(0);
    if (m_videoPlayer)
        m_videoPlayer->pause();
    if (silenceAudio)
        applyAudioPlan(ShuttleAudioEngine::silent());
    updateJKLLabel();
}

void EditorState::togglePlay()
{
    if (m_isPlaying)
        pause(true);
    else
        play();
}

// ---- Seeking ------------------------------------------------------------------------------------

void EditorState::performPlayerSeek(const std::shared_ptr<TimelinePlayer>& player, double seconds,
                                    double toleranceBefore, double toleranceAfter)
{
    if (!player)
        return;
    // Each seek raises the counter and its completion lowers it. While the count is above zero,
    // `syncPlayheadFromPlayer` ignores the player's reports, so positions passed mid-seek don't
    // move the playhead.
    ++appSeeksInFlight;
    QPointer<EditorState> self(this);
    player->seek(seconds, toleranceBefore, toleranceAfter, [self]() {
        // The count drops on the main loop's next turn, as a completion that arrives later.
        QTimer::singleShot(0, [self]() {
            if (self)
                self->appSeeksInFlight = std::max(0, self->appSeeksInFlight - 1);
        });
    });
}

// Media times for the player use the preferred timescale 600.
static double onPlayerScale(double seconds)
{
    // Rounds to the nearest 1/600 s. Example: 1.2345 × 600 = 740.7, which rounds to 741, giving
    // 1.235 s.
    return std::round(seconds * 600.0) / 600.0;
}

void EditorState::seek(double seconds)
{
    // The target is clamped to the clip. The view scrolls only if the playhead left it, then the
    // player seeks frame-exactly.
    setPlayheadSeconds(std::max(0.0, std::min(seconds, m_clipDuration)));
    revealPlayheadIfOffscreen();
    seekVideoToClipStart();
}

void EditorState::seekVideoOnly(double seconds)
{
    // Same as `seek` but without scrolling the timeline.
    setPlayheadSeconds(std::max(0.0, std::min(seconds, m_clipDuration)));
    seekVideoToClipStart();
}

void EditorState::seekRelative(double seconds)
{
    seek(playheadSeconds() + seconds);
}

void EditorState::seekVideoToClipStart()
{
    if (m_videoPlayer)
        performPlayerSeek(m_videoPlayer, playerTimeOfPlayheadFrame(), 0, 0);
}

void EditorState::scrub(double seconds)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Calls within 80 ms of the last accepted one are dropped. The timestamp is updated even when
    // no player exists.
    if (lastScrubTime.isValid() && lastScrubTime.msecsTo(now) <= static_cast<qint64>(scrubInterval * 1000))
        return;
    lastScrubTime = now;
    if (!m_videoPlayer)
        return;
    // Scrubbing moves only the picture, never the playhead. In assembled mode the clip's start in
    // the file is added.
    double target = limited(seconds, 0, m_clipDuration);
    if (!isEventDirectMode)
        target += clipAudioStartSeconds();
    performPlayerSeek(m_videoPlayer, onPlayerScale(target), scrubTolerance, scrubTolerance);
}

// ---- Skimming -----------------------------------------------------------------------------------

void EditorState::toggleSkimming()
{
    setIsSkimmingEnabled(!m_isSkimmingEnabled);
    // Turning skimming off commits any skimmed position as the playhead.
    if (!m_isSkimmingEnabled)
        skimmerMoved(std::nullopt);
}

void EditorState::skimmerMoved(std::optional<double> seconds)
{
    if (seconds) {
        // The skimmed time is clamped to the clip, shown as the skimmer and previewed through a
        // throttled scrub.
        double s = *seconds > m_clipDuration ? m_clipDuration : *seconds;
        if (s < 0)
            s = 0;
        setSkimmerSeconds(s);
        scrub(s);
        return;
    }
    // A cleared skimmer becomes a real seek: the last skimmed time turns into the playhead.
    if (const std::optional<double> skimmed = m_skimmerSeconds) {
        setSkimmerSeconds(std::nullopt);
        seek(*skimmed);
    }
}

void EditorState::skimmerEnded()
{
    // Unlike `skimmerMoved(nullopt)`, this drops the skim without moving the playhead and returns
    // the picture to it.
    if (!m_skimmerSeconds)
        return;
    setSkimmerSeconds(std::nullopt);
    seekVideoOnly(playheadSeconds());
}

// ---- Player time to playhead ----------------------------------------------------------------------

EditorState::PlayheadAdvance EditorState::playheadAdvance(double clipRelative, double duration, float rate)
{
    // A forward or stopped player at or past the end reports the end; a reversing player at or
    // before 0 reports the start. Example: with duration 10, time 10.02 at rate 1 is the end, and
    // −0.01 at rate −2 is the start. Any other time is clamped into the clip.
    if (clipRelative >= duration && rate >= 0)
        return {PlayheadAdvanceKind::endReached, 0};
    if (clipRelative <= 0 && rate < 0)
        return {PlayheadAdvanceKind::startReached, 0};
    return {PlayheadAdvanceKind::position, limited(clipRelative, 0, duration)};
}

void EditorState::advancePlayhead(double clipRelative, double duration)
{
    // Without a player the rate counts as 0, which is handled like forward play.
    const float rate = m_videoPlayer ? m_videoPlayer->rate() : 0.0f;
    const PlayheadAdvance advance = playheadAdvance(clipRelative, duration, rate);
    switch (advance.kind) {
    case PlayheadAdvanceKind::endReached:
        // At the end the playhead keeps its last reported position; only the start case snaps it
        // to 0.
        pause(true);
        break;
    case PlayheadAdvanceKind::startReached:
        setPlayheadSeconds(0);
        pause(true);
        break;
    case PlayheadAdvanceKind::position:
        setPlayheadSeconds(advance.seconds);
        keepPlayheadVisible();
        break;
    }
}

void EditorState::syncPlayheadFromPlayer(double clipRelative)
{
    // Reports are ignored while app seeks are pending, while skimming, or during a blip's
    // suppression window.
    if (appSeeksInFlight > 0 || m_skimmerSeconds || uptime() < blipSuppressUntil)
        return;
    const double t = limited(clipRelative, 0, m_clipDuration);
    // Moves smaller than half a frame are ignored, which stops the playhead jittering around its
    // own frame. Example: at 25 fps the threshold is 0.02 s.
    const double halfFrame = fps() > 1 ? 0.5 / fps() : 0.5;
    if (std::fabs(t - playheadSeconds()) > halfFrame) {
        setPlayheadSeconds(t);
        keepPlayheadVisible();
    }
}

// ---- Follow-scrolling ---------------------------------------------------------------------------

void EditorState::keepPlayheadVisible()
{
    // `x` is the playhead's position in timeline content pixels, at the current fit scale and
    // zoom.
    const double x = playheadSeconds() * m_fitPixelsPerSecond * m_zoomScale;
    const double w = m_viewportWidth;
    if (m_isContinuousScrollEnabled) {
        // In continuous mode the view keeps the playhead centred, except while a recent user
        // scroll holds it back.
        if (uptime() < userScrollSuspendUntil)
            return;
        scrollTo(x - 0.5 * w);
        return;
    }
    const double o = timelineScrollView ? timelineScrollView->scrollOffset() : 0.0;
    // In paged mode the view jumps only when the playhead comes within 20 px of an edge, then puts
    // it at 20% of the width. Example: width 1000, offset 0, x 985 scrolls to 785.
    if (x < o + followMargin || x > o + w - followMargin)
        scrollTo(x - pageAnchor * w);
}

void EditorState::revealPlayheadIfOffscreen()
{
    const double w = m_viewportWidth;
    // A zero width means the viewport is not measured yet, so nothing is scrolled.
    if (w <= 0)
        return;
    const double x = playheadSeconds() * m_fitPixelsPerSecond * m_zoomScale;
    const double o = timelineScrollView ? timelineScrollView->scrollOffset() : 0.0;
    // This reacts only once the playhead is fully outside the view, and it ignores the user-scroll
    // suspension.
    if (x < o || x > o + w)
        scrollTo(m_isContinuousScrollEnabled ? x - 0.5 * w : x - pageAnchor * w);
}

// ---- Shuttle --------------------------------------------------------------------------------------

void EditorState::shuttle(int direction)
{
    if (!m_videoPlayer)
        return;
    if (direction == 0) {
        pause(true);
        return;
    }
    int next = 0;
    if (direction > 0)
        next = m_shuttleSpeed < 0 ? 1 : std::min(m_shuttleSpeed + 1, 3);
    else
        next = m_shuttleSpeed > 0 ? -1 : std::max(m_shuttleSpeed - 1, -3);
    isSlowMotionScrubbing = false;
    setShuttleSpeed(next);
    const float rate = shuttleRate(next);
    if (rate != 0) {
        applyAudioPlan(ShuttleAudioEngine::plan(rate));
        m_videoPlayer->setRate(rate);
        setIsPlaying(true);
    } else {
        // A zero rate in the table stops playback with silent sound instead of setting rate 0.
        m_videoPlayer->pause();
        setIsPlaying(false);
        applyAudioPlan(ShuttleAudioEngine::silent());
    }
    updateJKLLabel();
}

void EditorState::resumeShuttle(int speed)
{
    const float rate = shuttleRate(speed);
    // A held speed with rate 0 resumes as normal play.
    if (rate == 0) {
        play();
        return;
    }
    isSlowMotionScrubbing = false;
    setShuttleSpeed(speed);
    applyAudioPlan(ShuttleAudioEngine::plan(rate));
    if (m_videoPlayer)
        m_videoPlayer->setRate(rate);
    setIsPlaying(true);
    updateJKLLabel();
}

void EditorState::updateJKLLabel()
{
    const float rate = shuttleRate(m_shuttleSpeed);
    QString label;
    if (rate == 0)
        label = QStringLiteral("STOP");
    else if (rate == 1)
        label = QStringLiteral("▶");
    else if (rate == -1)
        label = QStringLiteral("◀");
    else if (rate > 0)
        label = QStringLiteral("▶ %1×").arg(static_cast<int>(rate));
    else
        label = QStringLiteral("◀ %1×").arg(static_cast<int>(-rate));
    setJklLabel(label);
}

// ---- Gesture hold ---------------------------------------------------------------------------------

void EditorState::beginPlaybackGestureHold()
{
    // Only a running playback is held, and only once. The optional tells "no hold" apart from a
    // held speed of 0.
    if (playbackGestureHoldSpeed || !m_isPlaying)
        return;
    playbackGestureHoldSpeed = m_shuttleSpeed;
    pause(true);
}

void EditorState::endPlaybackGestureHold()
{
    if (!playbackGestureHoldSpeed)
        return;
    const int held = *playbackGestureHoldSpeed;
    playbackGestureHoldSpeed.reset();
    // Speed 0 was normal play, so it resumes through `play()`.
    if (held != 0)
        resumeShuttle(held);
    else
        play();
}

// ---- Slow motion ----------------------------------------------------------------------------------

void EditorState::slowMotionScrub(bool forward)
{
    if (!m_videoPlayer)
        return;
    // The flag lets `stopSlowMotionScrub` pause only this mode. `play`, `pause`, `shuttle` and
    // `resumeShuttle` clear it.
    isSlowMotionScrubbing = true;
    setShuttleSpeed(0);
    float rate = slowMotionRate;
    if (forward) {
        // Slow motion wraps around: forward from the end restarts at 0, and backward from 0 starts
        // at the end.
        if (playheadSeconds() >= m_clipDuration)
            seek(0);
    } else {
        if (playheadSeconds() <= 0)
            seek(m_clipDuration);
        rate = -slowMotionRate;
    }
    applyAudioPlan(ShuttleAudioEngine::planForSlowMotion(rate));
    m_videoPlayer->setRate(rate);
    setIsPlaying(true);
    setJklLabel(forward ? QStringLiteral("▶ SLOW") : QStringLiteral("◀ SLOW"));
}

void EditorState::stopSlowMotionScrub()
{
    if (isSlowMotionScrubbing)
        pause(true);
}

// ---- Frame steps ----------------------------------------------------------------------------------

void EditorState::stepFrames(int frames, bool playBlip)
{
    // The sound is silenced only when there is no blip. The step is `frames / fps()` seconds, e.g.
    // 1 frame at 25 fps is 0.04 s, clamped by `seek`.
    pause(!playBlip);
    seek(playheadSeconds() + frames / fps());
    if (playBlip)
        playFrameBlip();
}

void EditorState::playFrameBlip()
{
    if (!m_videoPlayer || !m_videoPlayer->hasCurrentItem())
        return;
    if (m_blipTimer)
        m_blipTimer->stop();
    const int token = ++blipToken;
    // The blip lasts 1.5 frames, capped at 0.08 s. At 25 fps that is 0.06 s; at 10 fps, 0.15 s is
    // capped to 0.08 s.
    const double length = fps() > 1 ? std::min(1.5 / fps(), blipMaxSeconds) : blipMaxSeconds;
    // The playhead stays on the stepped frame while the player runs through the blip. `std::max`
    // keeps a later deadline from an earlier blip.
    blipSuppressUntil = std::max(blipSuppressUntil, uptime() + length + blipSuppressMargin);
    applyAudioPlan(ShuttleAudioEngine::audibleTimeDomain());
    m_videoPlayer->setRate(1);
    if (!m_blipTimer) {
        m_blipTimer = new QTimer(this);
        m_blipTimer->setSingleShot(true);
        m_blipTimer->setTimerType(Qt::PreciseTimer);
    }
    // The reused timer drops the previous blip's handler, and the token also voids any stale one.
    m_blipTimer->disconnect();
    connect(m_blipTimer, &QTimer::timeout, this, [this, token]() {
        // A stale blip, or one overtaken by real playback, leaves the player alone.
        if (token != blipToken || m_isPlaying || !m_videoPlayer)
            return;
        m_videoPlayer->pause();
        applyAudioPlan(ShuttleAudioEngine::silent());
        // After the blip the picture is moved back onto the stepped frame.
        performPlayerSeek(m_videoPlayer, playerTimeOfPlayheadFrame(), 0, 0);
    });
    m_blipTimer->start(static_cast<int>(std::lround(length * 1000)));
}
