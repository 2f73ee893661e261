// The playhead's timecode, the measured-rate table and the speaker colours of the editor.
#include "editor/EditorState.h"
#include "editor/PlayheadState.h"
#include "editor/SpeakerColors.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

// Each row sets a frame rate, a clip start in frames and a playhead time in seconds, then compares
// the absolute timecode; at 24 fps a base of 86400 frames is 3600 s, so 0 s reads 01:00:00:00 and
// 1.5 s adds 36 frames, read as 1 s and 12 frames.
TEST(EditorPlayhead, TimecodeTable)
{
    struct Case {
        TimecodeFrameRate rate;
        int64_t base;
        double seconds;
        const char* text;
    };
    // One day at 24 fps is 24 × 3600 × 24 = 2,073,600 frames, so day24 - 1 is the last frame of
    // the day, 23:59:59:23, and one frame later wraps to 00:00:00:00.
    const int64_t day24 = 24LL * 3600 * 24;
    // Negative time, NaN seconds and a base of INT64_MAX must each still give a well-formed
    // string, 00:00:00:00 in these rows.
    const Case cases[] = {
        {TimecodeFrameRate::fps24(), 86400, 0.0, "01:00:00:00"},
        {TimecodeFrameRate::fps24(), 86400, 1.5, "01:00:01:12"},
        // The frame after the last one of the day rolls over to hour 00.
        {TimecodeFrameRate::fps24(), day24 - 1, 0.0, "23:59:59:23"},
        {TimecodeFrameRate::fps24(), day24 - 1, 1.0 / 24.0, "00:00:00:00"},
        // Before a clip whose base is 0.
        {TimecodeFrameRate::fps24(), 0, -0.5, "00:00:00:00"},
        // 23.976 counts its frames with the exact rate: 1001/24000 s is exactly one frame.
        {TimecodeFrameRate::fps23_976(), 86400, 1001.0 / 24000.0, "01:00:00:01"},
        {TimecodeFrameRate::fps25(), 0, 2.0, "00:00:02:00"},
        {TimecodeFrameRate::fps24(), 0, std::nan(""), "00:00:00:00"},
        {TimecodeFrameRate::fps24(), INT64_MAX, 10.0, "00:00:00:00"},
    };
    for (const Case& c : cases) {
        // A fresh playhead for each row keeps one row's rate and base from leaking into the next.
        PlayheadState playhead;
        playhead.setFrameRate(c.rate);
        playhead.setClipStartFrames(c.base);
        playhead.setSeconds(c.seconds);
        // Seconds and base are streamed so that a failing row can be told apart.
        EXPECT_EQ(playhead.absoluteTimecode(), QString::fromLatin1(c.text)) << c.seconds << " base " << c.base;
    }
}

// The playhead is moved to 50 fps behind the editor's back, so assigning the 24 fps the editor
// already holds must still reach the playhead instead of being skipped as unchanged.
TEST(EditorPlayhead, FrameRateAssignmentAlwaysReachesThePlayhead)
{
    EditorState editor;
    EXPECT_EQ(editor.playhead()->frameRate(), TimecodeFrameRate::fps24());
    editor.playhead()->setFrameRate(TimecodeFrameRate::fps50());
    editor.setVideoFrameRate(TimecodeFrameRate::fps24()); // same as the editor holds
    EXPECT_EQ(editor.playhead()->frameRate(), TimecodeFrameRate::fps24());
    editor.setVideoFrameRate(TimecodeFrameRate::fps25());
    EXPECT_EQ(editor.playhead()->frameRate(), TimecodeFrameRate::fps25());
    // fps() follows the assigned rate as a plain number.
    EXPECT_DOUBLE_EQ(editor.fps(), 25.0);
}

TEST(EditorFrameRate, MeasuredRateTable)
{
    struct Case {
        float measured;
        TimecodeFrameRate expected;
    };
    const Case cases[] = {
        {23.976f, TimecodeFrameRate::fps23_976()}, {23.5f, TimecodeFrameRate::fps23_976()},
        {23.99f, TimecodeFrameRate::fps23_976()},  {24.0f, TimecodeFrameRate::fps24()},
        {24.5f, TimecodeFrameRate::fps24()},       {25.0f, TimecodeFrameRate::fps25()},
        {25.2f, TimecodeFrameRate::fps24()},       {29.97f, TimecodeFrameRate::fps29_97()},
        {29.9f, TimecodeFrameRate::fps29_97()},    {29.98f, TimecodeFrameRate::fps29_97()},
        // A true 30p or 60p clip keeps its integer rate.
        {30.0f, TimecodeFrameRate::fps30()},       {60.0f, TimecodeFrameRate::fps60()},
        {59.94f, TimecodeFrameRate::fps59_94()},   {48.0f, TimecodeFrameRate::fps48()},
        {50.0f, TimecodeFrameRate::fps50()},       {50.2f, TimecodeFrameRate::fps24()},
        {0.0f, TimecodeFrameRate::fps24()},        {12.0f, TimecodeFrameRate::fps24()},
        {30.1f, TimecodeFrameRate::fps24()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditorState::detectFrameRate(c.measured), c.expected) << c.measured;
    // The 29.97 picked from a measurement is non-drop-frame.
    EXPECT_FALSE(EditorState::detectFrameRate(29.97f).isDropFrame());
}

// Hues go to names in order of first request and keep splitting the circle: 0 and 180, then 90 and
// 270, then the four odd multiples of 45, then 22.5 and 67.5.
TEST(EditorSpeakerColors, HuesSpreadAndStayStable)
{
    SpeakerColors colors;
    const QList<double> expected {0, 180, 90, 270, 45, 135, 225, 315, 22.5, 67.5};
    for (int i = 0; i < expected.size(); ++i)
        colors.color(QStringLiteral("C%1").arg(i));
    EXPECT_EQ(colors.assignedHues(), expected);

    const QColor nurse = colors.color(QStringLiteral("NURSE"));
    // A repeated name returns the same colour, and names are matched case-sensitively, so "nurse"
    // gets a colour of its own.
    EXPECT_EQ(colors.color(QStringLiteral("NURSE")), nurse);
    EXPECT_NE(colors.color(QStringLiteral("nurse")), nurse);

    const QColor first = colors.color(QStringLiteral("C0"));
    // hsvHueF runs from 0 to 1, so the 180° hue of C1 reads as 0.5; every colour shares saturation
    // 0.62 and value 0.92 within rounding.
    EXPECT_NEAR(first.hsvHueF(), 0.0, 1e-6);
    EXPECT_NEAR(first.hsvSaturationF(), 0.62, 0.003);
    EXPECT_NEAR(first.valueF(), 0.92, 0.003);
    EXPECT_NEAR(colors.color(QStringLiteral("C1")).hsvHueF(), 0.5, 0.003);
}

}
