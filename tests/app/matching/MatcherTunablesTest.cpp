/*
 * Checks the parsers that turn raw environment-variable bytes into matcher settings, and the
 * values SyncClipMatcher reports from them. parseFlag, parseDouble and parsePositiveInt each take
 * optional bytes (std::nullopt when unset) and a fallback. The cases show that anything not wholly
 * valid gives the fallback. The last two tests set variables with qputenv and remove them again,
 * because the environment is shared by every test in the process.
 */
#include "matching/MatcherTunables.h"
#include "matching/SyncClipMatcher.h"

#include <gtest/gtest.h>

namespace {
// Wraps a literal as a set variable's bytes.
std::optional<QByteArray> v(const char* text) { return QByteArray(text); }
}

TEST(MatcherTunablesTest, FlagIsOnOnlyForExactlyOne)
{
    EXPECT_TRUE(MatcherTunables::parseFlag(v("1")));
    // Only the exact bytes 1 turn a flag on: no trimming, no leading zero and no other truthy
    // word.
    for (const char* off : {"true", "01", " 1", "1 ", "yes", "", "0"})
        EXPECT_FALSE(MatcherTunables::parseFlag(v(off))) << off;
    EXPECT_FALSE(MatcherTunables::parseFlag(std::nullopt));
}

TEST(MatcherTunablesTest, DoublesAcceptTheWholeValueInRange)
{
    // When bounded, a value must lie in (0, 1] to be taken: 1 is kept, while 1.5, 0 and -0.3 fall
    // back to 0.62. The whole string must parse, so padding or a comma decimal fails, while
    // exponent and plus-sign forms pass. Unbounded still rejects zero and infinity.
    struct Case { std::optional<QByteArray> value; bool unbounded; double expected; } cases[] = {
        {v("1"), false, 1.0},          {v("0.5"), false, 0.5},      {v("1.5"), false, 0.62},
        {v("0"), false, 0.62},         {v("-0.3"), false, 0.62},    {v("abc"), false, 0.62},
        {v(" 0.5"), false, 0.62},      {v("0.5 "), false, 0.62},    {v("0,5"), false, 0.62},
        {v(""), false, 0.62},          {std::nullopt, false, 0.62}, {v("nan"), false, 0.62},
        {v("1e-1"), false, 0.1},       {v("+0.25"), false, 0.25},
        // The pickup gap has no upper bound but must be a finite positive number.
        {v("10"), true, 10.0},         {v("0"), true, 0.62},        {v("inf"), true, 0.62},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(MatcherTunables::parseDouble(c.value, 0.62, c.unbounded), c.expected)
            << (c.value ? c.value->constData() : "<unset>");
    }
}

TEST(MatcherTunablesTest, IntegersArePositiveDecimals)
{
    // Negatives, zero, fractions, padding and a value past the int64 range all fall back to 48.
    // INT64_MAX itself parses, so the overflow limit sits exactly at the type's maximum.
    struct Case { const char* value; int64_t expected; } cases[] = {
        {"+60", 60}, {"60", 60}, {"-5", 48}, {"0", 48}, {"60.5", 48}, {"", 48}, {" 60", 48},
        {"99999999999999999999", 48}, {"9223372036854775807", INT64_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatcherTunables::parsePositiveInt(v(c.value), 48), c.expected) << c.value;
    EXPECT_EQ(MatcherTunables::parsePositiveInt(std::nullopt, 48), 48);
}

TEST(MatcherTunablesTest, DefaultsAndReadOncePerProcess)
{
    // The test environment sets no QXR_ variable.
    EXPECT_FALSE(SyncClipMatcher::ablationNoIDF());
    EXPECT_DOUBLE_EQ(SyncClipMatcher::idfDampFactor(), 0.55);
    EXPECT_EQ(SyncClipMatcher::mergeGapFrames(), 48);
    EXPECT_DOUBLE_EQ(SyncClipMatcher::swMinAvgScore(), 0.45);
    EXPECT_DOUBLE_EQ(SyncClipMatcher::swMinMatchRatio(), 0.4);
    EXPECT_DOUBLE_EQ(SyncClipMatcher::junkSegmentMinScore(), 0.45);
    EXPECT_EQ(SyncClipMatcher::recoveryMinGap(), 3);
    EXPECT_DOUBLE_EQ(SyncClipMatcher::recoverySemMinScore(), 0.55);
    EXPECT_FALSE(SyncClipMatcher::ablationNoShortGen());
    EXPECT_DOUBLE_EQ(SyncClipMatcher::forceFillCompressionMin(), 0.5);
    EXPECT_TRUE(SyncClipMatcher::anchorGapFillEnabled());
    EXPECT_DOUBLE_EQ(SyncClipMatcher::anchorGapFillMinAnchor(), 0.75);
    EXPECT_DOUBLE_EQ(SyncClipMatcher::headExpandMinScore(), 0.55);
    EXPECT_EQ(SyncClipMatcher::headExpandMaxGapFrames(), 96);
    EXPECT_DOUBLE_EQ(SyncClipMatcher::shortKwThreshold(), 0.7);
    EXPECT_FALSE(SyncClipMatcher::ablationNoClipDedup());
    EXPECT_DOUBLE_EQ(SyncClipMatcher::pickupGapSeconds(), 2.5);
    EXPECT_DOUBLE_EQ(SyncClipMatcher::pickupMinScore(), 0.62);

    // The first read above already fixed the value for the process, so setting 10 now leaves 96.
    qputenv("QXR_HEAD_GAP", "10");
    EXPECT_EQ(SyncClipMatcher::headExpandMaxGapFrames(), 96);
    qunsetenv("QXR_HEAD_GAP");
}

TEST(MatcherTunablesTest, AlignmentPathIsChosenWhenTheMatcherIsBuilt)
{
    // The path is read from QXR_USE_DP when a matcher is default-constructed. dp is built while
    // the value is exactly 1.
    qputenv("QXR_USE_DP", "1");
    const SyncClipMatcher dp;
    for (const char* other : {"true", "yes", ""}) {
        qputenv("QXR_USE_DP", other);
        // Every other value, including true and empty, keeps the sliding window.
        EXPECT_TRUE(SyncClipMatcher().useSlidingWindow) << other;
    }
    qunsetenv("QXR_USE_DP");
    // dp is checked only after the variable is gone, which shows the choice is stored in the
    // object and not read again.
    EXPECT_FALSE(dp.useSlidingWindow);
    EXPECT_TRUE(SyncClipMatcher().useSlidingWindow);
}
