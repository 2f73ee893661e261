#pragma once
// Arithmetic on the platform media time (MediaTime of ExactTime.h: value / timescale seconds),
// as the media layer and the timeline export need it: exact sums, differences and comparisons
// (128-bit intermediates), scale conversion and sample-frame positions. A time with a
// timescale of 0 or less is invalid.
#include "time/ExactTime.h"

#include <QString>
#include <cstdint>

namespace MediaTimeOps {

inline MediaTime make(int64_t value, int64_t timescale) { return MediaTime {value, timescale}; }
inline MediaTime zero() { return MediaTime {0, 1}; }
inline MediaTime invalid() { return MediaTime {0, 0}; }
inline bool isValid(const MediaTime& t) { return t.timescale > 0; }

// seconds × timescale rounded half away from zero; invalid for non-finite input.
MediaTime fromSeconds(double seconds, int64_t timescale);
// The same instant over another time scale, rounded half away from zero.
MediaTime convertScale(const MediaTime& t, int64_t timescale);
// Whole frames at a sample rate (value × rate / timescale), rounded half away from zero;
// exact for times that fall on a sample. 0 for an invalid time.
int64_t framesAt(const MediaTime& t, int64_t rate);
// Exact sum and difference (common scale: the larger when one divides the other, else the
// least common multiple when it fits 32 bits, else the larger scale with rounding).
MediaTime add(const MediaTime& a, const MediaTime& b);
MediaTime subtract(const MediaTime& a, const MediaTime& b);
// Exact three-way comparison of the instants (-1, 0, 1); invalid times sort last.
int compare(const MediaTime& a, const MediaTime& b);
// "value/timescale", for logs.
QString toString(const MediaTime& t);

}
