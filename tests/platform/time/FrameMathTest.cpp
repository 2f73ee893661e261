/*
 * Tests conversion between floating-point seconds and frame counts. The product of seconds and
 * rate is snapped when it lies within rounding noise of an integer or a half, then truncated or
 * rounded half away from zero. Rates that are zero, negative, NaN or infinite leave the
 * optional-returning functions empty, make framesRoundedOrZero return 0, and make quantize return
 * its input unchanged.
 */
#include "time/FrameMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(FrameMathTest, SnapsNearIntegersAndHalvesBeforeCutting)
{
    // In the last case 3600 * 30000/1001 is about 107892.1, so both modes give 107892.
    const struct {
        double seconds;
        double fps;
        int64_t truncated;
        int64_t rounded;
    } cases[] = {
        { 4.02, 25, 100, 101 },    // 100.49999999999999 snaps to the half, rounds up
        { 0.28, 25, 7, 7 },        // 6.999999999999999 snaps to 7
        { 0.02, 25, 0, 1 },        // exactly half: away from zero
        { -0.02, 25, 0, -1 },
        { 1.0 / 48.0, 24, 0, 1 },
        { 1.3, 24, 31, 31 },       // 31.2: no snap
        { 1.49 / 24.0, 24, 1, 1 },
        { 0.0, 30, 0, 0 },
        { 3600.0, 30000.0 / 1001.0, 107892, 107892 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FrameMath::framesTruncated(c.seconds, c.fps), c.truncated) << c.seconds << " x " << c.fps;
        EXPECT_EQ(FrameMath::framesRounded(c.seconds, c.fps), c.rounded) << c.seconds << " x " << c.fps;
    }
}

TEST(FrameMathTest, RefusesUnusableRates)
{
    const double bad[] = { 0.0, -25.0, std::nan(""), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity() };
    for (double fps : bad) {
        EXPECT_FALSE(FrameMath::isValidRate(fps));
        EXPECT_FALSE(FrameMath::framesRounded(1.0, fps).has_value());
        EXPECT_FALSE(FrameMath::framesTruncated(1.0, fps).has_value());
        EXPECT_FALSE(FrameMath::secondsFromFrames(10, fps).has_value());
        EXPECT_EQ(FrameMath::framesRoundedOrZero(1.0, fps), 0);
        EXPECT_EQ(FrameMath::quantize(1.234, fps), 1.234);
    }
    EXPECT_FALSE(FrameMath::framesRounded(std::nan(""), 25).has_value());
    // The message prints the rate with one decimal place.
    EXPECT_EQ(FrameMath::invalidRateMessage(0), QStringLiteral("Invalid frame rate: 0.0"));
    EXPECT_EQ(FrameMath::invalidRateMessage(-24), QStringLiteral("Invalid frame rate: -24.0"));
}

TEST(FrameMathTest, SecondsAndQuantize)
{
    EXPECT_EQ(FrameMath::secondsFromFrames(50, 25), 2.0);
    // 1.03 * 24 = 24.72 frames, which rounds to 25, so the result is 25/24 seconds.
    EXPECT_DOUBLE_EQ(FrameMath::quantize(1.03, 24), 25.0 / 24.0);
    EXPECT_DOUBLE_EQ(FrameMath::quantize(4.02, 25), 101.0 / 25.0);
}
}
