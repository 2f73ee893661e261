#pragma once
// The media player of the timeline editor, as the editor model sees it: one player per loaded
// clip, driven on the main thread. The real player (picture and sound of the clip) and the fake
// player of the tests implement it; the model never needs more than these calls.
#include <functional>

class EditorState;

class TimelinePlayer {
public:
    virtual ~TimelinePlayer() = default;

    virtual void play() = 0;
    virtual void pause() = 0;
    // Playback rate: 0 stopped, 1 normal, negative backwards.
    virtual void setRate(float rate) = 0;
    virtual float rate() const = 0;
    // Seeks to a time in seconds on the clip's own timeline; exact seeks land on that frame.
    virtual void seek(double seconds, bool exact) = 0;
    virtual double currentSeconds() const = 0;
    virtual void setVolume(float volume) = 0;
    virtual float volume() const = 0;
};

// Loads the media of the editor's current clip into a new player (installed by the playback
// layer); called by EditorState::loadMedia() after the generation counter has been raised.
using TimelineMediaLoader = std::function<void(EditorState& editor, int generation)>;
