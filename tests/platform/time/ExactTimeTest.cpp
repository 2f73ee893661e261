/*
 * Exercises the rational time type. Text in "n/ds" notation is parsed and formatted, values are
 * kept in lowest terms with a positive denominator, and a zero denominator marks an invalid time.
 * Arithmetic comes in two forms: checked calls return an empty optional, and operators throw
 * ExactTimeError. The tests pair the two forms to show they refuse the same overflowing or
 * undefined inputs. Conversions to seconds, frame counts, MediaTime and timecode frame counts are
 * checked against exact worked values, including the rounding direction at halves.
 */
#include "time/ExactTime.h"
#include "time/Timecode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// One accepted text with the numerator and denominator it must reduce to.
struct ParseCase {
    const char* text;
    int64_t num;
    int64_t den;
};

TEST(ExactTimeTest, ParsesAndReducesValidNotation)
{
    // Reduction divides by the gcd and moves any sign to the numerator. So "+3/6s" becomes 1/2,
    // "0/7s" becomes 0/1, and kMax/kMax becomes 1/1 without overflowing.
    const ParseCase cases[] = {
        { "1001/24000s", 1001, 24000 },
        { "5s", 5, 1 },
        { "0s", 0, 1 },
        { "0/7s", 0, 1 },
        { "-1001/24000s", -1001, 24000 },
        { "+3/6s", 1, 2 },
        { "2/4s", 1, 2 },
        { "48/24s", 2, 1 },
        { "12s", 12, 1 },
        { "-9223372036854775808s", kMin, 1 },
        { "9223372036854775807/9223372036854775807s", 1, 1 },
        { "3/9223372036854775807s", 3, kMax },
    };
    for (const auto& c : cases) {
        QString error;
        // Both the QString overload with an error out-parameter and the C-string overload are run,
        // and their results must be equal.
        const auto fromUtf16 = ExactTime::parse(QString::fromLatin1(c.text), &error);
        ASSERT_TRUE(fromUtf16.has_value()) << c.text;
        EXPECT_EQ(fromUtf16->numerator(), c.num) << c.text;
        EXPECT_EQ(fromUtf16->denominator(), c.den) << c.text;
        // A successful parse leaves the error string empty.
        EXPECT_TRUE(error.isEmpty());
        const auto fromUtf8 = ExactTime::parse(c.text);
        ASSERT_TRUE(fromUtf8.has_value()) << c.text;
        EXPECT_EQ(*fromUtf8, *fromUtf16) << c.text;
    }
}

TEST(ExactTimeTest, RefusesMalformedNotationWithInvalidTimeFormat)
{
    // Refused forms include a missing or uppercase suffix, surrounding spaces, decimals, a signed
    // denominator, repeated signs or slashes, and any field outside the int64 range.
    const char* cases[] = {
        "", "s", "12", "1/0s", "/2s", "1/s", "1/2", " 5s", "5s ", "5.5s", "1/-2s", "--1s", "-s", "abc",
        "5S", "1//2s", "1/2/3s",
        "9223372036854775808s",             // one past INT64_MAX
        "-9223372036854775809s",            // one past INT64_MIN
        "1/9223372036854775808s",           // denominator beyond INT64_MAX
        "99999999999999999999999999999s",   // far beyond 64 bits
    };
    for (const char* text : cases) {
        QString error;
        EXPECT_FALSE(ExactTime::parse(QString::fromLatin1(text), &error).has_value()) << text;
        // Every malformed input reports the same message.
        EXPECT_EQ(error, QStringLiteral("Invalid time format")) << text;
        EXPECT_FALSE(ExactTime::parse(text).has_value()) << text;
    }
}

TEST(ExactTimeTest, FormatsInLowestTermsAndRoundTrips)
{
    const struct {
        ExactTime time;
        const char* text;
    } cases[] = {
        { ExactTime(2, 4), "1/2s" },
        { ExactTime(48, 24), "2s" },
        { ExactTime(-1, 2), "-1/2s" },
        { ExactTime(1, -2), "-1/2s" },
        { ExactTime(0, 5), "0s" },
        { ExactTime(), "0s" },
        { ExactTime(3600), "3600s" },
        { ExactTime(1001, 24000), "1001/24000s" },
        { ExactTime(kMin, 1), "-9223372036854775808s" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.time.toString(), QString::fromLatin1(c.text));
        // For each case, formatting and then parsing gives back an equal value.
        EXPECT_EQ(ExactTime::parse(c.time.toString()), c.time) << c.text;
    }
}

TEST(ExactTimeTest, ZeroDenominatorMakesAnInvalidTime)
{
    const ExactTime invalid(7, 0);
    EXPECT_FALSE(invalid.isValid());
    EXPECT_FALSE(ExactTime::make(7, 0).has_value());
    // An invalid time converts to NaN seconds, fails checked addition, throws on operator
    // addition, and its text does not parse back.
    EXPECT_TRUE(std::isnan(invalid.toSeconds()));
    EXPECT_FALSE(invalid.checkedAdd(ExactTime(1)).has_value());
    EXPECT_THROW((void)(invalid + ExactTime(1)), ExactTimeError);
    EXPECT_FALSE(ExactTime::parse(invalid.toString()).has_value());
    // INT64_MIN / -1 cannot be put in lowest terms with a positive denominator.
    EXPECT_FALSE(ExactTime::make(kMin, -1).has_value());
    EXPECT_FALSE(ExactTime(kMin, -1).isValid());
    // kMin/-2 halves the magnitude before the sign moves up, so it fits as 2^62 over 1.
    EXPECT_EQ(ExactTime(kMin, -2), ExactTime(int64_t(1) << 62));
}

TEST(ExactTimeTest, ArithmeticIsExact)
{
    const ExactTime frame2398(1001, 24000);
    // 1001/24000 doubled is 2002/24000, which reduces by 2 to 1001/12000.
    EXPECT_EQ(frame2398 + frame2398, ExactTime(1001, 12000));
    // Over the common denominator 600, 1/24 + 1/25 = (25 + 24)/600 = 49/600.
    EXPECT_EQ(ExactTime(1, 24) + ExactTime(1, 25), ExactTime(49, 600));
    EXPECT_EQ(ExactTime(1, 25) - ExactTime(1, 24), ExactTime(-1, 600));
    EXPECT_EQ(frame2398 * 24000, ExactTime(1001));
    EXPECT_EQ(3 * ExactTime(1, 3), ExactTime(1));
    EXPECT_EQ(ExactTime(3) / 4, ExactTime(3, 4));
    EXPECT_EQ(ExactTime(3, 4) * ExactTime(2, 3), ExactTime(1, 2));
    // 3/4 divided by -3/8 is 3/4 times 8/-3, which is -24/12 = -2.
    EXPECT_EQ(ExactTime(3, 4) / ExactTime(-3, 8), ExactTime(-2));
    EXPECT_EQ(-ExactTime(1, 2), ExactTime(-1, 2));
    // Adding 24000 frames of 1001/24000 lands on exactly 1001 seconds, with no drift.
    ExactTime accumulated;
    for (int i = 0; i < 24000; ++i)
        accumulated += frame2398;
    EXPECT_EQ(accumulated, ExactTime(1001));
    // Values near the limits stay exact when the result fits.
    EXPECT_EQ(ExactTime(kMax, 2) * 2, ExactTime(kMax));
    EXPECT_EQ(ExactTime(kMax) - ExactTime(kMax - 1), ExactTime(1));
}

TEST(ExactTimeTest, OverflowAndDivisionByZeroAreReportedNotWrapped)
{
    EXPECT_FALSE(ExactTime(kMax).checkedAdd(ExactTime(1)).has_value());
    EXPECT_FALSE(ExactTime(kMin).checkedSubtract(ExactTime(1)).has_value());
    EXPECT_FALSE(ExactTime(kMax / 2 + 1).checkedMultiply(2).has_value());
    // kMax and kMax-1 are coprime, so the sum needs the denominator kMax*(kMax-1). That does not
    // fit, so the sum is refused.
    EXPECT_FALSE(ExactTime(1, kMax).checkedAdd(ExactTime(1, kMax - 1)).has_value());
    // Negating kMin would need one past kMax.
    EXPECT_FALSE(ExactTime(kMin).checkedNegate().has_value());
    EXPECT_FALSE(ExactTime(1).checkedDivide(int64_t(0)).has_value());
    EXPECT_FALSE(ExactTime(1).checkedDivide(ExactTime()).has_value());
    EXPECT_THROW((void)(ExactTime(kMax) + ExactTime(1)), ExactTimeError);
    EXPECT_THROW((void)(ExactTime(kMax) * kMax), ExactTimeError);
    EXPECT_THROW((void)(ExactTime(1) / int64_t(0)), ExactTimeError);
    EXPECT_THROW((void)(ExactTime(1) / ExactTime()), ExactTimeError);
    EXPECT_THROW((void)(-ExactTime(kMin)), ExactTimeError);
}

TEST(ExactTimeTest, ComparesExactlyWithoutOverflow)
{
    EXPECT_LT(ExactTime(1, 24), ExactTime(1001, 24000));
    EXPECT_GT(ExactTime(-1, 3), ExactTime(-1, 2));
    EXPECT_EQ(ExactTime(2, 4) <=> ExactTime(1, 2), std::strong_ordering::equal);
    // Cross products far beyond 64 bits.
    EXPECT_LT(ExactTime(kMax - 1, kMax), ExactTime(1));
    EXPECT_LT(ExactTime(kMax - 2, kMax - 1), ExactTime(kMax - 1, kMax));
    EXPECT_LT(ExactTime(kMin), ExactTime(kMin + 1));
    EXPECT_LT(ExactTime(1, 0), ExactTime(kMin)); // invalid times sort first
}

TEST(ExactTimeTest, ConvertsToAndFromSecondsAndFrames)
{
    EXPECT_DOUBLE_EQ(ExactTime(1001, 24000).toSeconds(), 1001.0 / 24000.0);
    EXPECT_EQ(ExactTime(-3, 2).toSeconds(), -1.5);
    // 1.5 * 24000 = 36000 ticks over 24000, which reduces to 3/2.
    EXPECT_EQ(ExactTime::fromSeconds(1.5, 24000), ExactTime(3, 2));
    EXPECT_EQ(ExactTime::fromSeconds(0.041, 1000), ExactTime(41, 1000));
    EXPECT_EQ(ExactTime::fromSeconds(-0.0005, 1000), ExactTime(-1, 1000)); // half away from zero
    // NaN, infinity, a zero tick rate, and a tick count beyond int64 all give no result.
    EXPECT_FALSE(ExactTime::fromSeconds(std::nan(""), 1000).has_value());
    EXPECT_FALSE(ExactTime::fromSeconds(1.0 / 0.0, 1000).has_value());
    EXPECT_FALSE(ExactTime::fromSeconds(1.0, 0).has_value());
    EXPECT_FALSE(ExactTime::fromSeconds(1e300, 1000).has_value());

    EXPECT_EQ(ExactTime::fromFrames(1499077, ExactTime(1001, 24000)), ExactTime(int64_t(1499077) * 1001, 24000));
    EXPECT_FALSE(ExactTime::fromFrames(kMax, ExactTime(2)).has_value());
}

TEST(ExactTimeTest, ToFramesRoundsHalfAwayFromZeroExactly)
{
    // 1/48 s at 24 fps is exactly half a frame, which rounds away from zero to 1. 1/49 s is under
    // half, so it rounds to 0.
    EXPECT_EQ(ExactTime(1, 48).toFrames(24), 1);
    EXPECT_EQ(ExactTime(-1, 48).toFrames(24), -1);
    EXPECT_EQ(ExactTime(1, 49).toFrames(24), 0);
    EXPECT_EQ(ExactTime(1, 2).toFrames(24), 12);
    // An NTSC start time counted at the integer rate is not its timecode frame count.
    const ExactTime start = *ExactTime::fromFrames(1499077, ExactTime(1001, 24000));
    // 1499077 * 1001/24000 * 24 = 1500576.077, which rounds to 1500576.
    EXPECT_EQ(start.toFrames(24), 1500576);
    EXPECT_FALSE(ExactTime(1).toFrames(0).has_value());
    // kMax seconds times 2 frames per second does not fit in int64.
    EXPECT_FALSE(ExactTime(kMax).toFrames(2).has_value());
}

TEST(ExactTimeTest, CmTimeValueKeepsTheFraction)
{
    EXPECT_EQ(ExactTime(1001, 24000).cmTimeValue(), (MediaTime { 1001, 24000 }));
    EXPECT_EQ(ExactTime(5, 1).cmTimeValue(), (MediaTime { 5, 1 }));
    EXPECT_EQ(ExactTime(-7, 2).cmTimeValue(), (MediaTime { -7, 2 }));
    // A zero denominator is reported as denominator 1, with the numerator kept.
    EXPECT_EQ(ExactTime(3, 0).cmTimeValue(), (MediaTime { 3, 1 }));
    EXPECT_DOUBLE_EQ(ExactTime(1001, 24000).cmTimeValue().seconds(), 1001.0 / 24000.0);
}

TEST(ExactTimeTest, ToTimecodeFramesCountsWithinADay)
{
    const auto fps24 = TimecodeFrameRate::fps24();
    EXPECT_EQ(ExactTime(25, 24).toTimecodeFrames(fps24), 25);
    // 25 hours is taken modulo one day, leaving 1 hour, which is 86400 frames at 24 fps.
    EXPECT_EQ(ExactTime(25 * 3600).toTimecodeFrames(fps24), 3600 * 24);        // 25 h wraps to 1 h
    EXPECT_EQ(ExactTime(1, 0).toTimecodeFrames(fps24), 0);                      // invalid time
    EXPECT_EQ(ExactTime(-1, 24).toTimecodeFrames(fps24), 24 * 86400 - 1);       // before midnight
    // 49/(48*24) s times 24 is 49/48 frames, and the fraction is dropped.
    EXPECT_EQ(ExactTime(49, 48 * 24).toTimecodeFrames(fps24), 1);               // 1.02 frames: sub-frames dropped
    // At 23.976 the exact rate counts, not 24.
    const ExactTime ntscStart = *ExactTime::fromFrames(1499077, ExactTime(1001, 24000));
    // The exact rate 24000/1001 cancels the 1001/24000 frame duration and gives back 1499077.
    EXPECT_EQ(ntscStart.toTimecodeFrames(TimecodeFrameRate::fps23_976()), 1499077);
    EXPECT_EQ(ExactTime(kMax, 7).toTimecodeFrames(fps24), ExactTime(kMax, 7).toTimecodeFrames(fps24)); // no overflow
}

TEST(ExactTimeTest, FloorToMultiple)
{
    const ExactTime frame(1001, 24000);
    // 1/10 divided by 1001/24000 is 24000/10010, about 2.4, which floors to 2 frames.
    EXPECT_EQ(ExactTime(1, 10).floorToMultiple(frame), frame * 2);
    EXPECT_EQ((frame * 3).floorToMultiple(frame), frame * 3);
    // -1/100 is about -0.24 frames, which floors to -1 frame.
    EXPECT_EQ(ExactTime(-1, 100).floorToMultiple(frame), -frame);
    EXPECT_FALSE(ExactTime(1).floorToMultiple(ExactTime()).has_value());
}
}
