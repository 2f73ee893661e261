#pragma once
// Frames from seconds, one rule for every subsystem: x = seconds × fps; where x lies within
// 1e-6 of an integer or of a half it snaps to it; then it is truncated or rounded (half away
// from zero). Rates that are zero, negative or not finite are refused, never divided by.
#include <QString>
#include <cstdint>
#include <optional>

namespace FrameMath {

constexpr double kSnapTolerance = 1e-6;

// True when fps is a usable frame rate (finite and > 0).
bool isValidRate(double fps);

// seconds × fps with the snap applied; std::nullopt for an invalid rate or non-finite seconds.
std::optional<double> snappedFrames(double seconds, double fps);

// Whole frames, truncated toward zero after the snap.
std::optional<int64_t> framesTruncated(double seconds, double fps);
// Whole frames, rounded half away from zero after the snap.
std::optional<int64_t> framesRounded(double seconds, double fps);

// The same, falling back to 0 for a refused rate (for callers that validated the rate already).
int64_t framesTruncatedOrZero(double seconds, double fps);
int64_t framesRoundedOrZero(double seconds, double fps);

// frames / fps; std::nullopt for an invalid rate.
std::optional<double> secondsFromFrames(double frames, double fps);

// Seconds quantised to the frame grid (rounded to the nearest frame); unchanged for a bad rate.
double quantize(double seconds, double fps);

// "Invalid frame rate: <fps>" — the message used when a rate is refused.
QString invalidRateMessage(double fps);

}
