/*
 * Implements value/timescale arithmetic by widening to 128 bits and dividing in divRound with
 * halves rounded away from zero. Results are saturated back to int64 by clamp64 instead of
 * wrapping. add and subtract first pick a shared scale with commonScale, then convert both
 * operands through convertScale, then combine the values.
 */
#include "time/MediaTimeOps.h"

#include <cmath>
#include <limits>
#include <numeric>

namespace {
using i128 = __int128;

// num / den rounded half away from zero (den > 0).
i128 divRound(i128 num, i128 den)
{
    const i128 q = num / den;
    const i128 r = num % den;
    // The remainder takes num's sign, so its doubled magnitude decides the step away from zero.
    // divRound(-5, 2) gives q = -2, r = -1 and twice = 2, so the result is -3.
    const i128 twice = (r < 0 ? -r : r) * 2;
    if (twice >= den)
        return num < 0 ? q - 1 : q + 1;
    return q;
}

int64_t clamp64(i128 v)
{
    if (v > std::numeric_limits<int64_t>::max())
        return std::numeric_limits<int64_t>::max();
    if (v < std::numeric_limits<int64_t>::min())
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

int64_t commonScale(int64_t a, int64_t b)
{
    // Callers pass only positive scales here. For 30000 and 48000 the gcd is 6000, so the least
    // common multiple 240000 fits 32 bits and is used.
    if (a == b || a % b == 0)
        return a;
    if (b % a == 0)
        return b;
    const i128 l = static_cast<i128>(a / std::gcd(a, b)) * b;
    if (l <= std::numeric_limits<int32_t>::max())
        return static_cast<int64_t>(l);
    return a > b ? a : b;
}
}

namespace MediaTimeOps {

MediaTime fromSeconds(double seconds, int64_t timescale)
{
    if (timescale <= 0 || !std::isfinite(seconds))
        return invalid();
    const double scaled = seconds * static_cast<double>(timescale);
    const double rounded = scaled < 0 ? -std::floor(-scaled + 0.5) : std::floor(scaled + 0.5);
    if (rounded >= 9.2e18 || rounded <= -9.2e18)
        return invalid();
    return make(static_cast<int64_t>(rounded), timescale);
}

MediaTime convertScale(const MediaTime& t, int64_t timescale)
{
    if (!isValid(t) || timescale <= 0)
        return invalid();
    if (timescale == t.timescale)
        return t;
    // For 1001/30000 converted to scale 48000, 1001 × 48000 / 30000 = 1601.6, which rounds to
    // 1602.
    return make(clamp64(divRound(static_cast<i128>(t.value) * timescale, t.timescale)), timescale);
}

int64_t framesAt(const MediaTime& t, int64_t rate)
{
    if (!isValid(t) || rate <= 0)
        return 0;
    return clamp64(divRound(static_cast<i128>(t.value) * rate, t.timescale));
}

MediaTime add(const MediaTime& a, const MediaTime& b)
{
    if (!isValid(a) || !isValid(b))
        return invalid();
    const int64_t scale = commonScale(a.timescale, b.timescale);
    // clamp64 saturates a sum beyond int64 at the limit instead of letting it wrap.
    return make(clamp64(static_cast<i128>(convertScale(a, scale).value) + convertScale(b, scale).value), scale);
}

MediaTime subtract(const MediaTime& a, const MediaTime& b)
{
    if (!isValid(a) || !isValid(b))
        return invalid();
    const int64_t scale = commonScale(a.timescale, b.timescale);
    return make(clamp64(static_cast<i128>(convertScale(a, scale).value) - convertScale(b, scale).value), scale);
}

int compare(const MediaTime& a, const MediaTime& b)
{
    if (!isValid(a) || !isValid(b))
        return isValid(a) == isValid(b) ? 0 : (isValid(a) ? -1 : 1);
    // Cross-multiplying avoids division, and both products fit 128 bits, so equal instants at
    // different scales compare as 0.
    const i128 l = static_cast<i128>(a.value) * b.timescale;
    const i128 r = static_cast<i128>(b.value) * a.timescale;
    return l < r ? -1 : (l > r ? 1 : 0);
}

QString toString(const MediaTime& t)
{
    return QStringLiteral("%1/%2").arg(t.value).arg(t.timescale);
}

}
