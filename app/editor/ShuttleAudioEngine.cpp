/*
 * Chooses an audio render plan from a playback rate.
 */
#include "editor/ShuttleAudioEngine.h"

#include <cmath>

namespace ShuttleAudioEngine {

AudioRenderPlan plan(double shuttleRate)
{
    const double magnitude = std::fabs(shuttleRate);
    // Rates within 0.001 of zero are silent. In plan, magnitudes within 0.001 of one use the
    // time-domain plan, and any other rate, for example −2, renders spectrally.
    if (magnitude <= 0.001)
        return silent();
    if (std::fabs(magnitude - 1.0) <= 0.001)
        return audibleTimeDomain();
    return {true, TimelinePlayer::PitchAlgorithm::spectral};
}

AudioRenderPlan planForSlowMotion(double rate)
{
    if (std::fabs(rate) <= 0.001)
        return silent();
    // Any slow-motion rate other than about zero plays audibly with varispeed.
    return {true, TimelinePlayer::PitchAlgorithm::varispeed};
}

}
