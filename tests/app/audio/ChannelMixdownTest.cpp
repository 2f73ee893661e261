/*
 * Checks the look-ahead sum limiter and the channel-subset mixdown writer. Limiter tests push
 * samples through process and then flush. They check that every sample comes out once and never
 * above the ceiling, that the gain ramps down before a loud block, and how fast it recovers
 * afterwards. The writeMix tests read a synthetic four-channel WAV whose samples are known. They
 * cover channel validation, fixed and limited levels and mono 48 kHz output, and they check that a
 * destination is replaced only by a complete mix.
 */
#include "audio/ChannelMixdown.h"

#include "media/MediaInfo.h"
#include "app/audio/MediaTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

using namespace MediaTestSupport;
using Limiter = ChannelMixdown::SumLimiter;

namespace {
// process returns only the samples the look-ahead has released, and flush returns the ones still
// held, so the two together are the full output in order.
std::vector<float> runLimiter(Limiter& limiter, const std::vector<float>& input)
{
    std::vector<float> out = limiter.process(input);
    const std::vector<float> rest = limiter.flush();
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// Four channels whose samples are known: ch c at frame i = (c + 1) × 0.1 × sign.
QString fourChannelFile(const QString& path, int frames)
{
    // Samples are interleaved, frame i of channel c at index i*4+c. The sign flips every 100
    // frames: frames 0 to 99 are positive and 100 to 199 negative.
    std::vector<float> v(static_cast<size_t>(frames) * 4);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 4; ++c)
            v[static_cast<size_t>(i) * 4 + c] = (c + 1) * 0.1f * ((i / 100) % 2 ? -1.0f : 1.0f);
    return writeWav(path, v, 4);
}
}

TEST(SumLimiterTest, ConstantOverloadIsHeldAtTheCeilingFromTheFirstSample)
{
    // A constant 2.0 needs a gain of 0.98 / 2 = 0.49 from the very first sample, so no sample may
    // get through before the gain has dropped.
    Limiter limiter(0.98f, 48000, 120);
    const auto out = runLimiter(limiter, std::vector<float>(1000, 2.0f));
    ASSERT_EQ(out.size(), 1000u);
    for (float v : out)
        ASSERT_NEAR(v, 0.98f, 1e-6);
    EXPECT_NEAR(limiter.minGain(), 0.49f, 1e-7);
}

TEST(SumLimiterTest, LookAheadRampBeforeALoudBlock)
{
    Limiter limiter(0.98f, 48000, 120);
    // Two quiet 256-sample blocks, then a loud one. The first block stays untouched. Over the
    // second, sample i is scaled by 1 − 0.51·i/256, a linear ramp from 1 toward 0.49, so the loud
    // block starts at the ceiling.
    std::vector<float> input(256 * 2, 0.1f);
    input.insert(input.end(), 256, 2.0f);
    const auto out = runLimiter(limiter, input);
    ASSERT_EQ(out.size(), input.size());
    for (int i = 0; i < 256; ++i)
        ASSERT_FLOAT_EQ(out[i], 0.1f);
    for (int i = 0; i < 256; ++i)
        ASSERT_NEAR(out[256 + i], 0.1f * (1.0f - 0.51f * i / 256.0f), 1e-6) << i;
    for (int i = 0; i < 256; ++i)
        ASSERT_NEAR(out[512 + i], 0.98f, 1e-6);
}

TEST(SumLimiterTest, ShortInputFlushAndPassThrough)
{
    Limiter limiter(0.98f, 48000, 120);
    // Fewer samples than one block are all held back by process. flush releases all 100, and the
    // last one is 1.96 × 0.49 ≈ 0.96, about the 0.98 ceiling.
    EXPECT_TRUE(limiter.process(std::vector<float>(100, 1.96f)).empty());
    const auto flushed = limiter.flush();
    ASSERT_EQ(flushed.size(), 100u);
    EXPECT_NEAR(flushed[99], 0.98f, 1e-6);

    Limiter quiet(0.98f, 48000, 120);
    std::vector<float> input(1000);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 0.98f * std::sin(static_cast<float>(i) * 0.01f);
    // The sine peaks at 0.98 but never goes above the ceiling, so the output equals the input
    // exactly and the gain stays at 1.
    EXPECT_EQ(runLimiter(quiet, input), input);
    EXPECT_EQ(quiet.minGain(), 1.0f);

    // A zero ceiling is raised to a floor of 0.0001, and a zero sample rate is accepted.
    Limiter floor(0.0f, 0.0, 120);
    EXPECT_FLOAT_EQ(floor.ceiling(), 0.0001f);
    Limiter rate(0.5f, 48000, 120);
    // At 48 kHz the expected release factor is about 1.0765 per block.
    EXPECT_NEAR(rate.releasePerBlock(), 1.0765f, 1e-4);
}

TEST(SumLimiterTest, EveryInputSampleComesOutOnceAndNeverAboveTheCeiling)
{
    // The fixed seed makes all 20 random rounds repeat exactly.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> amp(-3.0f, 3.0f);
    std::uniform_int_distribution<int> split(0, 700);
    for (int round = 0; round < 20; ++round) {
        // Lengths run from 1 to 4901 samples and chunks from 0 to 700, so blocks are split at
        // arbitrary points, empty chunks included.
        std::vector<float> input(static_cast<size_t>(split(rng) * 7 + 1));
        for (float& v : input)
            v = amp(rng);
        Limiter limiter(0.98f, 48000, 120);
        std::vector<float> out;
        size_t pos = 0;
        while (pos < input.size()) {
            const size_t n = std::min(input.size() - pos, static_cast<size_t>(split(rng)));
            // This overload appends the released samples to out instead of returning them.
            limiter.process(input.data() + pos, n, out);
            pos += n;
        }
        limiter.flush(out);
        ASSERT_EQ(out.size(), input.size());
        for (float v : out)
            ASSERT_LE(std::fabs(v), 0.98f * 1.0001f);
    }
}

TEST(SumLimiterTest, GainRecoversAtMostOneReleaseStepPerBlock)
{
    Limiter limiter(0.98f, 48000, 120);
    std::vector<float> input(256, 4.0f);
    input.insert(input.end(), 256 * 20, 0.1f);
    const auto out = runLimiter(limiter, input);
    // Gain is the output divided by the known input, 4.0 in the loud block and 0.1 after it. The
    // loud block needs 0.98 / 4 = 0.245.
    float previous = out[255] / 4.0f;
    for (int block = 2; block < 20; ++block) {
        const float gain = out[static_cast<size_t>(block) * 256] / 0.1f;
        // The first sample of each block may rise by no more than one release step over the gain
        // at the end of the block checked before it.
        EXPECT_LE(gain, previous * limiter.releasePerBlock() * 1.0001f);
        previous = out[static_cast<size_t>(block) * 256 + 255] / 0.1f;
    }
}

TEST(ChannelMixdownTest, ChannelSetsAreCheckedBeforeAnythingIsRead)
{
    QTemporaryDir dir;
    const QString source = fourChannelFile(dir.filePath("four.wav"), 4800);
    // Messages list the requested channels 1-based, so index 4 shows as 5 and −1 as 0. An empty
    // set is rejected as well.
    const std::vector<std::pair<std::vector<int>, QString>> cases = {
        {{}, QStringLiteral("[] out of range for a 4-channel source")},
        {{4}, QStringLiteral("[5] out of range for a 4-channel source")},
        {{-1}, QStringLiteral("[0] out of range for a 4-channel source")},
        {{2, 4}, QStringLiteral("[3, 5] out of range for a 4-channel source")},
    };
    for (const auto& [channels, message] : cases) {
        try {
            ChannelMixdown::writeMix(source, MediaTimeOps::zero(), MediaTimeOps::make(1, 10), channels, 4,
                                     ChannelMixdown::Level::fixed(1), dir.filePath("out.wav"));
            ADD_FAILURE() << "no error";
        } catch (const ChannelMixdown::MixError& e) {
            EXPECT_EQ(e.errorCase(), ChannelMixdown::MixError::Case::invalidChannels);
            EXPECT_EQ(e.message(), message);
        }
    }
    // Validation throws before any output file is created.
    EXPECT_FALSE(QFile::exists(dir.filePath("out.wav")));
}

TEST(ChannelMixdownTest, FixedAndLimitedMixesOfARange)
{
    QTemporaryDir dir;
    const QString source = fourChannelFile(dir.filePath("four.wav"), 48000);
    const QString average = dir.filePath("average.wav");
    // A start of 1/4 s and a length of 1/2 s at 48 kHz give 24000 frames, and the fixed level
    // reports its own gain as minGain.
    const auto fixed = ChannelMixdown::writeMix(source, MediaTimeOps::make(1, 4), MediaTimeOps::make(1, 2), {0, 1}, 4,
                                                ChannelMixdown::Level::fixed(0.5f), average);
    EXPECT_EQ(fixed.frames, 24000u);
    EXPECT_EQ(fixed.minGain, 0.5f);
    int channels = 0;
    int rate = 0;
    const auto samples = readAll(average, &channels, &rate);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(rate, 48000);
    ASSERT_EQ(samples.size(), 24000u);
    EXPECT_NEAR(std::fabs(samples[0]), 0.15f, 1e-6); // (0.1 + 0.2) / 2

    const QString limited = dir.filePath("limited.wav");
    // All four channels together give 0.1 + 0.2 + 0.3 + 0.4, and the limited level has to keep
    // that under 0.98.
    const auto sum = ChannelMixdown::writeMix(source, MediaTimeOps::make(1, 4), MediaTimeOps::make(1, 2), {0, 1, 2, 3}, 4,
                                              ChannelMixdown::Level::limitedSum(0.98f), limited);
    EXPECT_EQ(sum.frames, fixed.frames);
    EXPECT_NEAR(sum.minGain, 0.98f, 1e-6); // the sum peaks at exactly 1.0
    const auto limitedSamples = readAll(limited);
    ASSERT_EQ(limitedSamples.size(), 24000u);
    for (float v : limitedSamples)
        ASSERT_LE(std::fabs(v), 0.98f * 1.0001f);
    // Fixed gains are labelled with three decimals.
    EXPECT_EQ(ChannelMixdown::Level::limitedSum(0.98f).label(), QStringLiteral("limited sum ≤ 0.98"));
    EXPECT_EQ(ChannelMixdown::Level::fixed(0.5f).label(), QStringLiteral("fixed 0.500"));
}

TEST(ChannelMixdownTest, NothingIsPublishedUnlessComplete)
{
    QTemporaryDir dir;
    const QString source = fourChannelFile(dir.filePath("four.wav"), 4800);
    const QString dest = dir.filePath("dest.wav");
    // An earlier destination whose bytes must survive the failed mix.
    QFile old(dest);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous");
    old.close();
    try {
        // The range lies after the end of the file.
        ChannelMixdown::writeMix(source, MediaTimeOps::make(5, 1), MediaTimeOps::make(1, 1), {0}, 4,
                                 ChannelMixdown::Level::fixed(1), dest);
        ADD_FAILURE() << "no error";
    } catch (const ChannelMixdown::MixError& e) {
        // The source has 4800 frames, which is 0.1 s, so a range starting at 5 s reads nothing.
        EXPECT_EQ(e.errorCase(), ChannelMixdown::MixError::Case::emptyOutput);
        EXPECT_EQ(e.message(), QStringLiteral("Channel-subset read produced 0 frames"));
    }
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("previous"));
    old.close();
    // A failed mix leaves no .part file in the folder.
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.part")}).isEmpty());

    // A complete mix replaces the old file.
    ChannelMixdown::writeMix(source, MediaTimeOps::zero(), MediaTimeOps::make(1, 10), {3}, 4, ChannelMixdown::Level::fixed(1), dest);
    // Channel index 3 alone gives a mono file that replaces the earlier bytes.
    const auto info = MediaInfo::probe(dest);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->channelCount, 1);
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.part")}).isEmpty());

    // A destination folder that does not exist fails to publish with the system's text.
    try {
        ChannelMixdown::writeMix(source, MediaTimeOps::zero(), MediaTimeOps::make(1, 10), {0}, 4, ChannelMixdown::Level::fixed(1),
                                 dir.filePath("missing/dest.wav"));
        ADD_FAILURE() << "no error";
    } catch (const ChannelMixdown::MixError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("No such file or directory"))) << e.message().toStdString();
    }
}
