// The channel self-check's own fixtures: the timecode generator, level measurement, the marker
// filter, the WAV writer's layout tags and repetitions, and the mono reader.
#include "selfchecks/audio/ChannelAnalyzerTests.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using T = ChannelAnalyzerTests;

TEST(ChannelAnalyzerTestsFixtures, TimecodeIsBiphaseMarkWithItsFrameSync)
{
    const std::vector<float> s = T::ltc(25, 0.72f, 0xDEADBEEF);
    ASSERT_EQ(s.size(), static_cast<size_t>(T::frameCount));
    // The first bit is a 1: a transition at its start and one in its middle.
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(s[static_cast<size_t>(k)], -0.72f) << k;
    for (int k = 12; k < 24; ++k)
        EXPECT_EQ(s[static_cast<size_t>(k)], 0.72f) << k;
    // Bits 64 and 65 are 0: no transition in their middle.
    EXPECT_EQ(s[64 * 24 + 11], s[64 * 24 + 12]);
    EXPECT_NE(s[63 * 24 + 11], s[63 * 24 + 12]);
    const T::Measurement m = T::measure(s);
    EXPECT_NEAR(m.rms, 0.72f, 1e-5f);
    EXPECT_NEAR(m.crest, 1.0f, 1e-5f);
}

TEST(ChannelAnalyzerTestsFixtures, MeasureAndMarkersAtTheirEdges)
{
    const T::Measurement empty = T::measure({});
    EXPECT_EQ(empty.rms, 0);
    EXPECT_EQ(T::fmt(empty.crest), QStringLiteral("inf"));
    const T::Measurement shortSignal = T::measure(std::vector<float>(1000, 0.5f));
    EXPECT_TRUE(std::isinf(shortSignal.crest));
    EXPECT_FLOAT_EQ(shortSignal.rms, 0.5f);

    EXPECT_EQ(T::markerEnergy({}, 0), 0);
    const std::vector<float> marked = T::withMarker(std::vector<float>(T::frameCount, 0.0f), 5);
    EXPECT_NEAR(T::markerEnergy(marked, 5), 0.03f, 0.001f);
    EXPECT_LT(T::markerEnergy(marked, 4), 0.001f);
    EXPECT_EQ(T::withMarker(std::vector<float>(10, 0.0f), 0).size(), 10u);
    EXPECT_TRUE(T::markerLine({}, QStringLiteral("L:")).endsWith(QStringLiteral("0.0000 0.0000 0.0000 0.0000")));
}

TEST(ChannelAnalyzerTestsFixtures, WriterChecksTheLayoutAndReaderAveragesChannels)
{
    QTemporaryDir dir;
    const std::vector<float> x = T::tone(440, 0.5f);
    std::vector<float> minus(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        minus[i] = -x[i];
    // Repeats 0 writes the buffer once; x and -x average to silence.
    const QString path = T::writeMultichannelWAV(dir.filePath(QStringLiteral("pair.wav")), {x, minus}, T::stereoTag, 0);
    const std::vector<float> mono = T::readMono(path);
    ASSERT_EQ(mono.size(), static_cast<size_t>(T::frameCount));
    EXPECT_TRUE(std::all_of(mono.begin(), mono.end(), [](float v) { return v == 0.0f; }));
    EXPECT_EQ(T::readMono(T::writeMultichannelWAV(path, {x, x}, T::stereoTag, 2)).size(),
              static_cast<size_t>(2 * T::frameCount));
    // A tag that does not describe the channels is refused.
    EXPECT_THROW(T::writeMultichannelWAV(path, {x, x}, 12345, 1), T::FixtureError);
    EXPECT_THROW(T::writeMultichannelWAV(path, {x, x, x}, T::discreteFourTag, 1), T::FixtureError);
}
