#pragma once
// The media player of the timeline editor, as the editor model sees it: one player per loaded
// clip, driven on the main thread. The real player (picture and sound of the clip) and the fake
// player of the tests implement it; the model never needs more than these calls.
//
// Times are the player's own media time in seconds: the composition's time of an imported
// event's clip (0 = the clip's first frame), the sequence file's time in autosequence mode.
#include <functional>
#include <memory>

class EditorState;
class MediaComposition;

class TimelinePlayer {
public:
    // How sound is rendered at rates other than 1.
    enum class PitchAlgorithm { spectral, timeDomain, varispeed };

    virtual ~TimelinePlayer() = default;

    virtual void play() = 0;
    virtual void pause() = 0;
    // Playback rate: 0 stopped, 1 normal, negative backwards.
    virtual void setRate(float rate) = 0;
    virtual float rate() const = 0;
    // Seeks to a time in seconds; exact seeks land on that frame.
    virtual void seek(double seconds, bool exact) = 0;
    virtual double currentSeconds() const = 0;
    virtual void setVolume(float volume) = 0;
    virtual float volume() const = 0;

    // Seeks within the tolerances (seconds before and after the target; both 0 is exact) and
    // calls done on the main thread once the seek has landed or was abandoned.
    virtual void seek(double seconds, double toleranceBefore, double toleranceAfter, std::function<void()> done)
    {
        seek(seconds, toleranceBefore == 0 && toleranceAfter == 0);
        if (done)
            done();
    }
    // False while the player has nothing loaded.
    virtual bool hasCurrentItem() const { return true; }
    virtual void setPitchAlgorithm(PitchAlgorithm) {}
    // Calls tick with the player's time every interval seconds on the main thread, until
    // replaced or cleared (an empty function); the tick holds no reference to the player.
    virtual void setPeriodicTimeObserver(double, std::function<void(double)>) {}
    // Calls ready once when the media can play (the real player: when the item is loaded).
    virtual void setReadyObserver(std::function<void(double durationSeconds)>) {}
};

// Makes a player for a composition: the playback layer installs one; without it the editor has
// no player.
using TimelinePlayerFactory = std::function<std::shared_ptr<TimelinePlayer>(const MediaComposition&)>;
