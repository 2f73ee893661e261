/*
 * Checks AudioFingerprintService on small inputs: the mel band edges and triangular filters for 40
 * bands with size 512 at 16000 Hz, fingerprints cut from loaded samples by a frame range at a
 * frame rate, and the similarity of two prints. Each fingerprint is expected to hold 320 values
 * laid out as eight rows of 40 bands. A print compared with itself is expected to score close to
 * 1.
 */
#include "evaluation/AudioFingerprintService.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(AudioFingerprintServiceTest, MelEdgeBinsAndFilters)
{
    const std::vector<int> expected = { 0, 1, 2, 4, 6, 8, 9, 11, 14, 16, 18, 21, 24, 27, 30, 33, 37, 41, 45, 49, 53,
                                        58, 63, 69, 75, 81, 87, 94, 102, 110, 118, 127, 137, 147, 158, 169, 181, 194,
                                        208, 222, 238, 255 };
    EXPECT_EQ(AudioFingerprintService::melEdgeBins(40, 512, 16000), expected);
    const auto filters = AudioFingerprintService::buildMelFilterbank(40, 512, 16000);
    ASSERT_EQ(filters.size(), 40u);
    EXPECT_FLOAT_EQ(filters[2][4], 1.0f);    // centre bin of band 2 (edges 2, 4, 6)
    // Band 2 rises from 0 at bin 2 to 1 at bin 4, so bin 3, halfway up, gets 0.5.
    EXPECT_FLOAT_EQ(filters[2][3], 0.5f);
    EXPECT_FLOAT_EQ(filters[2][6], 0.0f);    // the right edge keeps weight 0
}

TEST(AudioFingerprintServiceTest, RangesAndShapes)
{
    AudioFingerprintService service;
    EXPECT_FALSE(service.fingerprint(0, 10, 24).has_value());   // nothing loaded
    // 16000 samples, which the frame arithmetic below treats as one second.
    std::vector<float> samples(16000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(std::sin(0.05 * i) * 0.3 + std::sin(0.71 * i) * 0.1);
    service.setSamples(samples);

    // One frame at 50 fps is 320 samples: too short. One frame at 24 fps is 666: one analysis frame.
    EXPECT_FALSE(service.fingerprint(0, 1, 50).has_value());
    const auto single = service.fingerprint(0, 1, 24);
    ASSERT_TRUE(single.has_value());
    ASSERT_EQ(single->size(), 320u);
    // A 666-sample span fills a single analysis frame, and all eight rows are expected to equal
    // row 0.
    for (int t = 1; t < 8; ++t)
        for (int b = 0; b < 40; ++b)
            EXPECT_FLOAT_EQ((*single)[t * 40 + b], (*single)[b]);
    EXPECT_NEAR(AudioFingerprintService::similarity(*single, *single), 1.0, 1e-6);

    // Frames 1 to 3 at 24 fps are samples 666 … 1999.
    EXPECT_EQ(service.fingerprint(1, 3, 24), service.computeFingerprint(samples.data() + 666, 1334));
    // A negative first frame and an empty range give no print.
    EXPECT_FALSE(service.fingerprint(-1, 3, 24).has_value());
    EXPECT_FALSE(service.fingerprint(3, 3, 24).has_value());
    EXPECT_FALSE(service.fingerprint(0, 25, 24).has_value());   // beyond the audio
}

TEST(AudioFingerprintServiceTest, SilenceAndComparison)
{
    AudioFingerprintService service;
    const std::vector<float> silence(4000, 0.0f);
    const auto print = service.computeFingerprint(silence.data(), silence.size());
    ASSERT_TRUE(print.has_value());
    for (const float v : *print)
        EXPECT_NEAR(v, -1.0 / std::sqrt(320.0), 1e-6);
    EXPECT_NEAR(AudioFingerprintService::similarity(*print, *print), 1.0, 1e-6);
    // An empty print, or prints of different lengths, compare as 0.
    EXPECT_EQ(AudioFingerprintService::similarity({}, *print), 0.0);
    EXPECT_EQ(AudioFingerprintService::similarity(*print, std::vector<float>(10, 0.1f)), 0.0);
}
