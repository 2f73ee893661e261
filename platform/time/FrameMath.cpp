/*
 * Converts between seconds and frame counts in doubles. Every seconds-to-frames path goes through
 * snappedFrames, so truncation, rounding and quantisation share one rate check and one snap rule.
 */
#include "time/FrameMath.h"

#include "core/ValueFormatter.h"

#include <cmath>

namespace FrameMath {

bool isValidRate(double fps)
{
    return std::isfinite(fps) && fps > 0.0;
}

std::optional<double> snappedFrames(double seconds, double fps)
{
    if (!isValidRate(fps) || !std::isfinite(seconds))
        return std::nullopt;
    const double x = seconds * fps;
    const double nearestInteger = std::round(x);
    // Whole frames snap first: 1/3 s at 30 fps gives x ≈ 9.9999999, which becomes 10 rather than
    // truncating to 9.
    if (std::fabs(x - nearestInteger) <= kSnapTolerance)
        return nearestInteger;
    // The half-frame snap catches values the whole-frame snap misses. x = 2.4999999 is within
    // tolerance of 2.5, so framesRounded gives 3 instead of 2.
    const double nearestHalf = std::round(x * 2.0) / 2.0;
    if (std::fabs(x - nearestHalf) <= kSnapTolerance)
        return nearestHalf;
    return x;
}

std::optional<int64_t> framesTruncated(double seconds, double fps)
{
    const auto x = snappedFrames(seconds, fps);
    if (!x)
        return std::nullopt;
    return static_cast<int64_t>(std::trunc(*x));
}

std::optional<int64_t> framesRounded(double seconds, double fps)
{
    const auto x = snappedFrames(seconds, fps);
    if (!x)
        return std::nullopt;
    return static_cast<int64_t>(std::round(*x)); // std::round rounds half away from zero
}

int64_t framesTruncatedOrZero(double seconds, double fps)
{
    return framesTruncated(seconds, fps).value_or(0);
}

int64_t framesRoundedOrZero(double seconds, double fps)
{
    return framesRounded(seconds, fps).value_or(0);
}

std::optional<double> secondsFromFrames(double frames, double fps)
{
    if (!isValidRate(fps))
        return std::nullopt;
    return frames / fps;
}

double quantize(double seconds, double fps)
{
    const auto frames = framesRounded(seconds, fps);
    if (!frames)
        return seconds;
    // For example, 0.51 s at 25 fps gives x = 12.75, which rounds to 13 frames, so 0.52 s.
    return static_cast<double>(*frames) / fps;
}

QString invalidRateMessage(double fps)
{
    return QStringLiteral("Invalid frame rate: %1").arg(ValueFormatter::format(fps));
}

}
