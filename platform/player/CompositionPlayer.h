#pragma once
// Plays a MediaComposition with QtMultimedia: one QMediaPlayer per segment of the first picture
// track and of every sound track, kept in step with a clock of the player's own.
//
// The clock is the player's time: it runs at the set rate (negative backwards), is limited to
// the composition and stops at either end. Segment players follow it: while the clock runs
// forwards, the segment under it plays at the same rate and is re-positioned when it drifts;
// backwards, the picture is seeked along and the sound is paused. Without an audio device the
// sound players get no output (the sound is not rendered) and everything else works, so the
// player loads, seeks and reports positions also on a headless machine.
//
// Main thread only.
#include "media/MediaComposition.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class QAudioOutput;
class QMediaPlayer;
class QVideoSink;

class CompositionPlayer : public QObject {
    Q_OBJECT
public:
    explicit CompositionPlayer(const MediaComposition& composition, QObject* parent = nullptr);
    ~CompositionPlayer() override;

    const MediaComposition& composition() const { return m_composition; }
    double durationSeconds() const { return m_duration; }

    // Rate 0 pauses; any other rate runs the clock (and the media) at that speed.
    void setRate(double rate);
    double rate() const { return m_rate; }
    void play() { setRate(1); }
    void pause() { setRate(0); }

    // Moves the clock (limited to the composition) and the media; done runs on the main loop
    // once the segment players have been positioned.
    void seek(double seconds, std::function<void()> done = {});
    double currentSeconds() const;
    // The media position a segment player is given for a time: the first whole millisecond at
    // or after it, so a time on a frame's start lands inside that frame and never shows the one
    // before (frames at 23.976 or 29.97 start between milliseconds).
    static qint64 positionMilliseconds(double seconds);

    void setVolume(float volume);
    float volume() const { return m_volume; }
    // True when the sound reaches an audio device.
    bool hasAudioOutput() const { return static_cast<bool>(m_audioOutput); }

    // The picture of the first video track goes to this sink (none: not shown).
    void setVideoSink(QVideoSink* sink);

    // Calls tick with the clock every interval seconds while the clock runs, and once after
    // every seek and every stop.
    void setPeriodicTimeObserver(double intervalSeconds, std::function<void(double)> tick);
    // Calls ready once, when every segment's media has loaded (at once for an empty one).
    void setReadyObserver(std::function<void(double durationSeconds)> ready);
    bool isReady() const { return m_ready; }

signals:
    // The clock stopped by itself at an end of the composition.
    void reachedEnd();

private:
    struct SegmentPlayer {
        MediaComposition::Segment segment;
        bool video = false;
        QMediaPlayer* player = nullptr;
        bool loaded = false;
    };

    void follow();
    void positionSegments(bool force);
    void report();
    void checkReady();
    void anchor(double seconds);

    MediaComposition m_composition;
    double m_duration = 0;
    std::vector<SegmentPlayer> m_segments;
    QAudioOutput* m_audioOutput = nullptr;
    QPointer<QVideoSink> m_videoSink;

    double m_rate = 0;
    double m_anchorSeconds = 0;
    QElapsedTimer m_anchorClock;
    float m_volume = 1;

    QTimer m_followTimer;
    QTimer m_observerTimer;
    std::function<void(double)> m_tick;
    std::function<void(double)> m_readyObserver;
    bool m_readyReported = false;
    bool m_ready = false;
};
