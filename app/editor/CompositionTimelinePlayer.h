#pragma once
// The editor's real player: a CompositionPlayer (QtMultimedia) behind the editor's player
// interface. factory() makes one per loaded clip; the timeline view shows its picture through
// compositionPlayer()->setVideoSink().
#include "editor/TimelinePlayer.h"
#include "player/CompositionPlayer.h"

class CompositionTimelinePlayer : public TimelinePlayer {
public:
    explicit CompositionTimelinePlayer(const MediaComposition& composition);

    static TimelinePlayerFactory factory();

    void play() override { m_player->setRate(1); }
    void pause() override { m_player->setRate(0); }
    void setRate(float rate) override { m_player->setRate(rate); }
    float rate() const override { return static_cast<float>(m_player->rate()); }
    void seek(double seconds, bool) override { m_player->seek(seconds); }
    void seek(double seconds, double, double, std::function<void()> done) override;
    double currentSeconds() const override { return m_player->currentSeconds(); }
    void setVolume(float volume) override { m_player->setVolume(volume); }
    float volume() const override { return m_player->volume(); }
    bool hasCurrentItem() const override { return !m_player->composition().isEmpty(); }
    // QtMultimedia offers no choice of time-pitch algorithm: the plan is kept for the record.
    void setPitchAlgorithm(PitchAlgorithm algorithm) override { m_algorithm = algorithm; }
    PitchAlgorithm pitchAlgorithm() const { return m_algorithm; }
    void setPeriodicTimeObserver(double interval, std::function<void(double)> tick) override
    {
        m_player->setPeriodicTimeObserver(interval, std::move(tick));
    }
    void setReadyObserver(std::function<void(double)> ready) override { m_player->setReadyObserver(std::move(ready)); }

    CompositionPlayer* compositionPlayer() const { return m_player.get(); }

private:
    std::unique_ptr<CompositionPlayer> m_player;
    PitchAlgorithm m_algorithm = PitchAlgorithm::timeDomain;
};
