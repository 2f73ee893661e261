/*
 * Tests frame rates built from a frame duration and a timecode format string, and timecodes that
 * map HH:MM:SS:FF labels to frame counts within one day. Drop-frame rates skip the first two
 * labels (four at 59.94) of every minute not divisible by ten, while frame counts stay contiguous.
 * Counts wrap modulo frames per day. fromTime keeps the fractional frame as a sub-frame value.
 */
#include "time/Timecode.h"

#include <gtest/gtest.h>

namespace {

TEST(TimecodeTest, RatesFromFcpxmlAttributes)
{
    // An empty format string is accepted as non-drop, and 2002/60000s reduces to the same rate as
    // 1001/30000s.
    const struct {
        const char* duration;
        const char* tcFormat;
        const char* name;
        int nominal;
        bool drop;
    } cases[] = {
        { "1001/24000s", "NDF", "23.976", 24, false },
        { "100/2400s", "NDF", "24", 24, false },
        { "100/2500s", "", "25", 25, false },
        { "1001/30000s", "NDF", "29.97", 30, false },
        { "1001/30000s", "DF", "29.97 DF", 30, true },
        { "2002/60000s", "DF", "29.97 DF", 30, true },
        { "1/30s", "NDF", "30", 30, false },
        { "1001/48000s", "NDF", "47.952", 48, false },
        { "1/50s", "NDF", "50", 50, false },
        { "1001/60000s", "DF", "59.94 DF", 60, true },
        { "1/60s", "NDF", "60", 60, false },
        { "1001/120000s", "NDF", "119.88", 120, false },
    };
    for (const auto& c : cases) {
        QString error;
        const auto rate = TimecodeFrameRate::fromFCPXML(QString::fromLatin1(c.duration), QString::fromLatin1(c.tcFormat), &error);
        ASSERT_TRUE(rate.has_value()) << c.duration << " " << c.tcFormat << ": " << error.toStdString();
        EXPECT_EQ(rate->displayName(), QString::fromLatin1(c.name));
        EXPECT_EQ(rate->nominalFps(), c.nominal);
        EXPECT_EQ(rate->isDropFrame(), c.drop);
        EXPECT_EQ(rate->frameDuration(), *ExactTime::parse(c.duration));
    }
    // rate() is the reciprocal of the frame duration.
    EXPECT_EQ(TimecodeFrameRate::fps23_976().rate(), ExactTime(24000, 1001));
    EXPECT_DOUBLE_EQ(TimecodeFrameRate::fps29_97().fps(), 30000.0 / 1001.0);
    // A default-constructed rate equals 24 fps.
    EXPECT_EQ(TimecodeFrameRate(), TimecodeFrameRate::fps24());
}

TEST(TimecodeTest, RefusesUnknownRatesAndFormats)
{
    QString error;
    // Refusals cover an unlisted duration, drop-frame on a rate without it, an unknown format, and
    // a duration lacking the "s" suffix.
    EXPECT_FALSE(TimecodeFrameRate::fromFCPXML(u"1/7s", u"NDF", &error).has_value());
    EXPECT_EQ(error, QStringLiteral("Unsupported frame duration 1/7s"));
    EXPECT_FALSE(TimecodeFrameRate::fromFCPXML(u"1/25s", u"DF", &error).has_value());
    EXPECT_TRUE(error.contains(QStringLiteral("Drop-frame")));
    EXPECT_FALSE(TimecodeFrameRate::fromFCPXML(u"1/25s", u"XDF", &error).has_value());
    EXPECT_FALSE(TimecodeFrameRate::fromFCPXML(u"1/25", u"NDF", &error).has_value());
    EXPECT_EQ(error, QStringLiteral("Invalid time format"));
}

TEST(TimecodeTest, FramesPerDay)
{
    // 24 * 86400 = 2073600. The 23.976 rate counts at its nominal 24, so it has the same total.
    EXPECT_EQ(TimecodeFrameRate::fps24().framesPerDay(), 2073600);
    EXPECT_EQ(TimecodeFrameRate::fps23_976().framesPerDay(), 2073600);
    // 30 * 86400 = 2592000, minus 2 labels in each of the 1296 minutes not divisible by ten (2592
    // in all), gives 2589408. 59.94 DF drops 4 per such minute from 5184000.
    EXPECT_EQ(TimecodeFrameRate::fps29_97DF().framesPerDay(), 2589408);
    EXPECT_EQ(TimecodeFrameRate::fps59_94DF().framesPerDay(), 5178816);
}

TEST(TimecodeTest, ParsesAtTheNominalRate)
{
    for (const auto& rate : { TimecodeFrameRate::fps24(), TimecodeFrameRate::fps23_976() }) {
        const auto tc = Timecode::parse(u"17:21:01:13", rate);
        ASSERT_TRUE(tc.has_value());
        // (17*3600 + 21*60 + 1) * 24 + 13 = 1499077. Labels count at the nominal rate, so 23.976
        // gives the same count.
        EXPECT_EQ(tc->frameCount(), 1499077);
        EXPECT_EQ(tc->toString(), QStringLiteral("17:21:01:13"));
    }
    const auto ntsc = Timecode::parse(u"17:21:01:13", TimecodeFrameRate::fps23_976());
    // As a time, the 23.976 count is scaled by the 1001/24000 frame duration.
    EXPECT_EQ(ntsc->toExactTime(), ExactTime(int64_t(1499077) * 1001, 24000));
    // An hour has 54 minutes that each drop 2 labels, so 108000 - 108 = 107892.
    EXPECT_EQ(Timecode::parse(u"01:00:00;00", TimecodeFrameRate::fps29_97DF())->frameCount(), 107892);
}

TEST(TimecodeTest, RefusesInvalidTexts)
{
    const auto fps24 = TimecodeFrameRate::fps24();
    // Refused: fields at or above their limits, a wrong field count, empty or non-numeric fields,
    // four-digit hours, and a sign.
    const char16_t* cases[] = { u"", u"24:00:00:00", u"00:60:00:00", u"00:00:60:00", u"00:00:00:24",
                                u"1:2:3", u"aa:bb:cc:dd", u"00:00:00:00:00", u"00::00:00", u"00:00:00:",
                                u"0000:00:00:00", u"-1:00:00:00" };
    for (const char16_t* text : cases) {
        QString error;
        EXPECT_FALSE(Timecode::parse(text, fps24, &error).has_value()) << QString::fromUtf16(text).toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    // Dropped labels do not exist at drop-frame rates, except in every tenth minute.
    EXPECT_FALSE(Timecode::parse(u"00:01:00;00", TimecodeFrameRate::fps29_97DF()).has_value());
    EXPECT_FALSE(Timecode::parse(u"00:01:00;01", TimecodeFrameRate::fps29_97DF()).has_value());
    EXPECT_TRUE(Timecode::parse(u"00:01:00;02", TimecodeFrameRate::fps29_97DF()).has_value());
    EXPECT_TRUE(Timecode::parse(u"00:10:00;00", TimecodeFrameRate::fps29_97DF()).has_value());
    // At 59.94 DF the labels ;00 through ;03 are skipped, so ;03 is refused.
    EXPECT_FALSE(Timecode::parse(u"00:01:00;03", TimecodeFrameRate::fps59_94DF()).has_value());
    EXPECT_TRUE(Timecode::parse(u"00:01:00:00", TimecodeFrameRate::fps29_97()).has_value());
}

TEST(TimecodeTest, DropFrameLabels)
{
    const auto df = TimecodeFrameRate::fps29_97DF();
    // Minute 0 holds 1800 frames and minutes 1 to 9 hold 1798 each. So minute 10 starts at 1800 +
    // 9*1798 = 17982 and keeps its ;00 label.
    const struct {
        int64_t frames;
        const char* text;
    } cases[] = {
        { 0, "00:00:00;00" },
        { 1799, "00:00:59;29" },
        { 1800, "00:01:00;02" },
        { 3598, "00:02:00;02" },
        { 17981, "00:09:59;29" },
        { 17982, "00:10:00;00" },
        { 107892, "01:00:00;00" },
        { 2589407, "23:59:59;29" },
        { 2589408, "00:00:00;00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Timecode::fromFrames(c.frames, df).toString(), QString::fromLatin1(c.text)) << c.frames;
    // Frame 3600 at 59.94 DF starts minute 1, where ;00 to ;03 are skipped.
    EXPECT_EQ(Timecode::fromFrames(3600, TimecodeFrameRate::fps59_94DF()).toString(), QStringLiteral("00:01:00;04"));
}

TEST(TimecodeTest, EveryFrameRoundTripsThroughItsText)
{
    for (const auto& rate : { TimecodeFrameRate::fps29_97DF(), TimecodeFrameRate::fps59_94DF(), TimecodeFrameRate::fps25() }) {
        // 40000 frames spans more than ten minutes at both drop-frame rates, so both kinds of
        // minute boundary are crossed.
        for (int64_t frame = 0; frame < 40000; ++frame) {
            const Timecode tc = Timecode::fromFrames(frame, rate);
            ASSERT_EQ(tc.frameCount(), frame) << rate.displayName().toStdString();
            const auto back = Timecode::parse(tc.toString(), rate);
            ASSERT_TRUE(back.has_value()) << tc.toString().toStdString();
            ASSERT_EQ(back->frameCount(), frame);
        }
    }
}

TEST(TimecodeTest, WrapsAroundTheDay)
{
    const auto fps24 = TimecodeFrameRate::fps24();
    EXPECT_EQ(Timecode::fromFrames(2073600, fps24).toString(), QStringLiteral("00:00:00:00"));
    EXPECT_EQ(Timecode::fromFrames(2073599, fps24).toString(), QStringLiteral("23:59:59:23"));
    // Negative counts wrap backwards. 2073600*3 + 25 reduces to 25 frames, which is one second and
    // one frame.
    EXPECT_EQ(Timecode::fromFrames(-1, fps24).toString(), QStringLiteral("23:59:59:23"));
    EXPECT_EQ(Timecode::fromFrames(2073600 * 3 + 25, fps24).toString(), QStringLiteral("00:00:01:01"));
}

TEST(TimecodeTest, ThreeDigitFramesAboveNinetyNine)
{
    // At 120 fps the frame field widens to three digits, and 1 * 120 + 100 = 220.
    EXPECT_EQ(Timecode::fromFrames(119, TimecodeFrameRate::fps120()).toString(), QStringLiteral("00:00:00:119"));
    EXPECT_EQ(Timecode::parse(u"00:00:01:100", TimecodeFrameRate::fps120())->frameCount(), 220);
}

TEST(TimecodeTest, FromTimeKeepsSubFrames)
{
    // 1/48 s is half a frame at 24 fps, so the whole count is 0 and subFrames reports 50.
    const auto tc = Timecode::fromTime(ExactTime(1, 48), TimecodeFrameRate::fps24());
    ASSERT_TRUE(tc.has_value());
    EXPECT_EQ(tc->frameCount(), 0);
    EXPECT_EQ(tc->subFrames(), 50);
    EXPECT_EQ(tc->toExactTime(), ExactTime(1, 48));
    // -1/48 s floors to frame -1, which wraps to the day's last label and keeps a half-frame
    // remainder.
    const auto before = Timecode::fromTime(ExactTime(-1, 48), TimecodeFrameRate::fps24());
    EXPECT_EQ(before->toString(), QStringLiteral("23:59:59:23"));
    EXPECT_EQ(before->subFrames(), 50);
    // An invalid time gives no timecode.
    EXPECT_FALSE(Timecode::fromTime(ExactTime(1, 0), TimecodeFrameRate::fps24()).has_value());
}
}
