#pragma once
// How the editor's sound behaves at each playback speed: whether it is heard and which
// time-pitch algorithm renders it.
#include "editor/TimelinePlayer.h"

namespace ShuttleAudioEngine {

struct AudioRenderPlan {
    bool audible = false;  // false ducks the player to silence
    TimelinePlayer::PitchAlgorithm pitchAlgorithm = TimelinePlayer::PitchAlgorithm::timeDomain;
    bool operator==(const AudioRenderPlan&) const = default;
};

// Stopped: silent, time domain; 1× either way: audible, time domain; faster: audible, spectral.
AudioRenderPlan plan(double shuttleRate);
// Stopped: silent, time domain; otherwise audible with varispeed (the pitch drops with speed).
AudioRenderPlan planForSlowMotion(double rate);

inline AudioRenderPlan silent() { return {false, TimelinePlayer::PitchAlgorithm::timeDomain}; }
inline AudioRenderPlan audibleTimeDomain() { return {true, TimelinePlayer::PitchAlgorithm::timeDomain}; }

}
