#pragma once
// Renders the sound of a MediaComposition as a pair of loudspeaker signals (left, right) at
// 48 kHz, the way the player's default mix hears it: every audio track's segments are read from
// their files, folded down to two channels and summed.
//
// Fold-down of one source: mono plays on both sides at unit gain; two or more channels are
// taken as discrete channels in order, channel 1 on the left and channel 2 on the right, and
// channels 3 and beyond are not heard (a multichannel track without a mixdown plays only its
// first two channels).
#include "media/MediaComposition.h"

#include <QString>
#include <optional>
#include <vector>

struct StereoSignal {
    std::vector<float> left;
    std::vector<float> right;
};

namespace CompositionAudioRenderer {

constexpr int sampleRate = 48000;

// The sound of [0, duration) of the composition. std::nullopt with *error when a segment's file
// cannot be read; a composition without sound gives two empty arrays.
std::optional<StereoSignal> renderStereo(const MediaComposition& composition, const MediaTime& duration,
                                         QString* error = nullptr);

// Folds interleaved frames of a source with the given channel count into left and right,
// adding to them from position at (the arrays grow as needed).
void foldDownAdd(const float* interleaved, int64_t frames, int channels, int64_t at, StereoSignal& out);

}
