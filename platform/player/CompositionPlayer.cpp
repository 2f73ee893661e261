/*
 * Drives one QMediaPlayer per segment from a clock made of an anchor time plus an elapsed timer
 * scaled by the rate. The constructor, setRate() and seek() re-anchor the clock and call
 * positionSegments(). While the rate is non-zero, a 40 ms timer runs follow(), which stops the
 * clock at an end or corrects segments that drift by more than 0.12 s. Each player's load status
 * feeds checkReady(), which positions every player once all have loaded and then calls the ready
 * observer from the event loop. A separate precise timer calls the tick observer at the interval
 * the caller sets.
 */
#include "player/CompositionPlayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoSink>
#include <cmath>

namespace {
constexpr int followIntervalMs = 40;
// A playing segment further than this from the clock is re-positioned.
constexpr double driftLimitSeconds = 0.12;
// Doubles of an exact frame start may lie a hair above it; this much is not a new millisecond.
constexpr double millisecondSlack = 1e-6;
}

qint64 CompositionPlayer::positionMilliseconds(double seconds)
{
    // The slack keeps a double that lands just above a whole millisecond on that millisecond.
    // Example: 2.0000000001 s gives ceil(1999.9999991) = 2000, whereas 41.708333 s gives 41709.
    return static_cast<qint64>(std::ceil(seconds * 1000.0 - millisecondSlack));
}

CompositionPlayer::CompositionPlayer(const MediaComposition& composition, QObject* parent)
    : QObject(parent), m_composition(composition), m_duration(composition.duration().seconds())
{
    // With no audio device, m_audioOutput stays null, the sound players get no output, and
    // hasAudioOutput() answers false.
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        m_audioOutput = new QAudioOutput(this);
        m_audioOutput->setVolume(m_volume);
    }
    // The flag turns false after the first video track's segments are added, so every later video
    // track is skipped.
    bool firstVideoTrack = true;
    for (const MediaComposition::Track& track : m_composition.tracks()) {
        const bool video = track.kind == MediaComposition::TrackKind::video;
        if (video && !firstVideoTrack)
            continue; // only the first picture track is shown
        for (const MediaComposition::Segment& segment : track.segments) {
            SegmentPlayer s;
            s.segment = segment;
            s.video = video;
            s.player = new QMediaPlayer(this);
            if (!video && m_audioOutput)
                s.player->setAudioOutput(m_audioOutput);
            QMediaPlayer* player = s.player;
            // The handler matches on the player pointer rather than holding a reference to s,
            // since later push_back calls can move the vector's elements. InvalidMedia also counts
            // as loaded, so a broken file does not hold readiness back.
            connect(player, &QMediaPlayer::mediaStatusChanged, this, [this, player](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia
                    || status == QMediaPlayer::InvalidMedia) {
                    for (SegmentPlayer& p : m_segments)
                        if (p.player == player)
                            p.loaded = true;
                    checkReady();
                }
            });
            player->setSource(QUrl::fromLocalFile(segment.path));
            m_segments.push_back(s);
        }
        if (video)
            firstVideoTrack = false;
    }
    m_followTimer.setInterval(followIntervalMs);
    connect(&m_followTimer, &QTimer::timeout, this, &CompositionPlayer::follow);
    connect(&m_observerTimer, &QTimer::timeout, this, &CompositionPlayer::report);
    m_observerTimer.setTimerType(Qt::PreciseTimer);
    // The clock starts paused at 0, and the forced positioning puts every player at the
    // composition's start.
    m_anchorClock.start();
    positionSegments(true);
}

CompositionPlayer::~CompositionPlayer()
{
    for (SegmentPlayer& s : m_segments)
        s.player->stop();
}

double CompositionPlayer::currentSeconds() const
{
    if (m_rate == 0)
        return m_anchorSeconds;
    // Example: with an anchor of 10 s and a rate of -2, the clock reads 4 s after 3 s have elapsed
    // and is clamped to 0 after 6 s.
    const double t = m_anchorSeconds + m_rate * (m_anchorClock.nsecsElapsed() / 1e9);
    return std::max(0.0, std::min(t, m_duration));
}

void CompositionPlayer::anchor(double seconds)
{
    m_anchorSeconds = std::max(0.0, std::min(seconds, m_duration));
    // Restarting the timer makes the elapsed time count from the new anchor.
    m_anchorClock.restart();
}

void CompositionPlayer::setRate(double rate)
{
    // Re-anchoring first fixes the time already run at the old rate, so changing m_rate does not
    // rescale it.
    anchor(currentSeconds());
    m_rate = rate;
    if (rate == 0) {
        m_followTimer.stop();
        m_observerTimer.stop();
        for (SegmentPlayer& s : m_segments)
            s.player->pause();
        positionSegments(true);
        report();
        return;
    }
    for (SegmentPlayer& s : m_segments)
        if (rate > 0)
            s.player->setPlaybackRate(rate);
    positionSegments(true);
    m_followTimer.start();
    // The observer timer runs only if a tick callback with a positive interval was set.
    if (m_tick && m_observerTimer.interval() > 0)
        m_observerTimer.start();
}

void CompositionPlayer::seek(double seconds, std::function<void()> done)
{
    anchor(seconds);
    positionSegments(true);
    QPointer<CompositionPlayer> self(this);
    // done and the tick run from the event loop; the QPointer skips the report if the player has
    // been destroyed by then, though done still runs.
    QTimer::singleShot(0, this, [self, done]() {
        if (done)
            done();
        if (self)
            self->report();
    });
}

void CompositionPlayer::setVolume(float volume)
{
    m_volume = volume;
    if (m_audioOutput)
        m_audioOutput->setVolume(volume);
}

void CompositionPlayer::setVideoSink(QVideoSink* sink)
{
    m_videoSink = sink;
    for (SegmentPlayer& s : m_segments) {
        if (s.video) {
            s.player->setVideoSink(sink);
            break; // a sink shows one player
        }
    }
}

void CompositionPlayer::setPeriodicTimeObserver(double intervalSeconds, std::function<void(double)> tick)
{
    m_tick = std::move(tick);
    m_observerTimer.stop();
    if (!m_tick || intervalSeconds <= 0)
        return;
    // Converts seconds to milliseconds, with a floor of 1. Example: 0.5 becomes 500, and 0.0004
    // rounds to 0 and so becomes 1.
    m_observerTimer.setInterval(std::max(1, static_cast<int>(std::lround(intervalSeconds * 1000))));
    if (m_rate != 0)
        m_observerTimer.start();
}

void CompositionPlayer::setReadyObserver(std::function<void(double)> ready)
{
    m_readyObserver = std::move(ready);
    // Clearing the flag lets a newly set observer be called even after an earlier one was.
    m_readyReported = false;
    checkReady();
}

void CompositionPlayer::checkReady()
{
    // With no segments the loop is empty, so the player is ready at once.
    for (const SegmentPlayer& s : m_segments)
        if (!s.loaded)
            return;
    if (!m_ready) {
        m_ready = true;
        // The first time every player has loaded, the clock's position is applied to all of them
        // again.
        positionSegments(true);
    }
    if (m_readyObserver && !m_readyReported) {
        m_readyReported = true;
        QPointer<CompositionPlayer> self(this);
        // The call is deferred so that the observer never runs inside setReadyObserver or a
        // media-status handler.
        QTimer::singleShot(0, this, [self]() {
            if (self && self->m_readyObserver)
                self->m_readyObserver(self->m_duration);
        });
    }
}

void CompositionPlayer::report()
{
    if (m_tick)
        m_tick(currentSeconds());
}

void CompositionPlayer::follow()
{
    const double t = currentSeconds();
    // Forward playback ends at the duration and backward playback at 0; the clamp in
    // currentSeconds() keeps t within both ends.
    if ((m_rate > 0 && t >= m_duration) || (m_rate < 0 && t <= 0)) {
        // The clock stops at the end it ran into, as a player halts at the end of its item.
        anchor(t);
        m_rate = 0;
        m_followTimer.stop();
        m_observerTimer.stop();
        for (SegmentPlayer& s : m_segments)
            s.player->pause();
        report();
        // Only this path emits reachedEnd; pausing through setRate(0) does not.
        emit reachedEnd();
        return;
    }
    positionSegments(false);
}

void CompositionPlayer::positionSegments(bool force)
{
    const double t = currentSeconds();
    for (SegmentPlayer& s : m_segments) {
        const bool inside = s.segment.contains(t);
        // Before its start, a segment is given the source time of its start; after its end, it is
        // given the source time of t.
        const double source = s.segment.sourceSeconds(inside ? t : std::max(t, s.segment.at.seconds()));
        const bool runsForward = m_rate > 0;
        // Segments outside the clock, and every segment while paused or running backwards, are
        // paused rather than played.
        if (!inside || !runsForward) {
            // Paused, not stopped: a stopped player (fresh from loading, or halted at its end)
            // renders nothing for a new position until it plays once.
            if (s.player->playbackState() == QMediaPlayer::PlayingState
                || (s.loaded && s.player->playbackState() == QMediaPlayer::StoppedState))
                s.player->pause();
            // The picture follows the clock while paused and backwards; sound waits silent.
            if (s.video && (force || m_rate < 0))
                s.player->setPosition(positionMilliseconds(inside ? source : s.segment.sourceStart.seconds()));
            else if (force)
                s.player->setPosition(positionMilliseconds(source));
            // Skips the rate and drift handling that apply only to the segment under a
            // forward-running clock.
            continue;
        }
        // The scale is source length over timeline length. Example: 20 s of source placed over 10
        // s of timeline gives a scale of 2, so the player runs at rate 2 when the clock runs at 1;
        // a zero duration falls back to 1.
        const double scale = s.segment.duration.seconds() > 0
            ? s.segment.sourceDuration.seconds() / s.segment.duration.seconds() : 1.0;
        const double wantedRate = m_rate * scale;
        // The tolerance avoids setting the same rate again on every 40 ms follow.
        if (std::fabs(s.player->playbackRate() - wantedRate) > 1e-6)
            s.player->setPlaybackRate(wantedRate);
        const double position = s.player->position() / 1000.0;
        // Example: a player at 5.20 s that should be at 5.05 s drifts by 0.15 s, which exceeds
        // 0.12, so it is seeked.
        if (force || std::fabs(position - source) > driftLimitSeconds)
            s.player->setPosition(positionMilliseconds(source));
        if (s.player->playbackState() != QMediaPlayer::PlayingState)
            s.player->play();
    }
}
