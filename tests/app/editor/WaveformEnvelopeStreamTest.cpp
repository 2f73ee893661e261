// The waveform envelope fed in pieces gives exactly the bins of the whole buffer at once.
#include "editor/WaveformState.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

TEST(WaveformEnvelopeStreamTest, PiecesGiveTheSameBinsAsTheWholeBuffer)
{
    struct Case {
        int channels;
        int64_t available;
        int64_t requested;
        int64_t lead;
    };
    const QList<Case> cases {{2, 10001, 10001, 0}, {1, 100, 100, 0}, {2, 9000, 12000, 7}, {3, 50000, 50011, 1250},
                             {1, 700, 1000, 0}};
    for (const Case& c : cases) {
        std::vector<float> samples(static_cast<size_t>(c.available * c.channels));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = float(std::sin(double(i) * 0.013) * (0.2 + 0.8 * std::fabs(std::sin(double(i) * 0.0007))));
        const WaveformState::Envelope whole =
            WaveformState::envelope(samples.data(), c.channels, c.available, c.requested, c.lead);
        for (int64_t pieceSize : {int64_t(1), int64_t(333), int64_t(4096)}) {
            WaveformState::EnvelopeAccumulator accumulator(c.channels, c.requested, c.lead);
            for (int64_t at = 0; at < c.available; at += pieceSize)
                accumulator.add(samples.data() + at * c.channels, std::min(pieceSize, c.available - at));
            const WaveformState::Envelope pieces = accumulator.finish();
            EXPECT_EQ(pieces.peaks, whole.peaks) << c.requested << " in pieces of " << pieceSize;
            EXPECT_EQ(pieces.rms, whole.rms) << c.requested << " in pieces of " << pieceSize;
        }
    }
    // Nothing requested, or no channels: empty.
    EXPECT_TRUE(WaveformState::EnvelopeAccumulator(0, 100, 0).finish().peaks.isEmpty());
    EXPECT_TRUE(WaveformState::EnvelopeAccumulator(2, 0, 0).finish().peaks.isEmpty());
}
