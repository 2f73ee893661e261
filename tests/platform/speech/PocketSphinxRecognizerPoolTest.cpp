// Parallel recognition: utterances decoded on several recognisers give exactly what one
// recogniser gives in order; concurrent callers share at most maxJobs recognisers; a cancel stops
// before the next utterance.
#include "media/AudioReader.h"
#include "speech/PocketSphinxRecognizerPool.h"

#include "app/transcription/SpokenAudio.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <future>

namespace {

// All samples here are at the recogniser's own rate, so no resampling takes place.
constexpr int kRate = PocketSphinxRecognizer::sampleRate;
constexpr double kUtteranceSeconds = 1.5;

// The spoken sentence: several utterances of at most kUtteranceSeconds.
std::vector<int16_t> spokenSamples(const QString& dir)
{
    // speak returns an empty path when it cannot produce audio; the empty vector returned then is
    // caught by the ASSERT in the test.
    const QString wav = SpokenAudio::speak(dir, QStringLiteral("pool.wav"));
    if (wav.isEmpty())
        return {};
    QString error;
    // A decode failure likewise yields an empty vector rather than an error.
    return AudioDecode::decodeMono16kInt16(wav, &error).value_or(std::vector<int16_t>());
}

}

TEST(PocketSphinxRecognizerPoolTest, ParallelUtterancesGiveTheSequentialResult)
{
    if (!SpokenAudio::espeakAvailable() || !PocketSphinxRecognizer::isAvailable())
        GTEST_SKIP() << "espeak-ng or the speech model is not installed";
    QTemporaryDir dir;
    const std::vector<int16_t> samples = spokenSamples(dir.path());
    ASSERT_FALSE(samples.empty());
    // Plans the utterances with the same length limit and search window as the recognisers use; at
    // least four are needed so that a pool of three has more work than recognisers.
    const size_t utterances = PocketSphinxRecognizer::planChunks(samples, kUtteranceSeconds,
                                                                 PocketSphinxRecognizer::searchSecondsFor(kUtteranceSeconds))
                                  .size();
    ASSERT_GE(utterances, 4u);

    QString error;
    PocketSphinxRecognizer single;
    // One recogniser working in order gives the reference result that every pooled run must match.
    const auto expected = single.recognizeSamples(samples, &error, kUtteranceSeconds);
    ASSERT_TRUE(expected) << error.toStdString();
    ASSERT_FALSE(expected->pieces.isEmpty());

    PocketSphinxRecognizerPool pool(PocketSphinxRecognizer::defaultModelDirectory(), 3);
    for (int round = 0; round < 2; ++round) { // the second round reuses the loaded recognisers
        const auto output = pool.recognizeSamples(samples, &error, nullptr, kUtteranceSeconds);
        ASSERT_TRUE(output) << error.toStdString();
        // Both the word pieces and the formatted text must equal the sequential result.
        EXPECT_EQ(output->pieces, expected->pieces);
        EXPECT_EQ(output->formattedString, expected->formattedString);
    }
    // With three jobs the pool loads at least two recognisers but never more than three.
    EXPECT_GE(pool.recognizerCount(), 2);
    EXPECT_LE(pool.recognizerCount(), 3);

    // Two callers at once on two jobs: both get the same result, and no more than two
    // recognisers exist.
    PocketSphinxRecognizerPool small(PocketSphinxRecognizer::defaultModelDirectory(), 2);
    std::vector<std::future<std::optional<SpeechRecognitionOutput>>> callers;
    for (int i = 0; i < 2; ++i)
        callers.push_back(std::async(std::launch::async, [&] {
            QString callerError;
            return small.recognizeSamples(samples, &callerError, nullptr, kUtteranceSeconds);
        }));
    for (auto& caller : callers) {
        const auto output = caller.get();
        ASSERT_TRUE(output);
        EXPECT_EQ(output->pieces, expected->pieces);
    }
    // Even with two callers at once, the two-job pool never holds more than two recognisers.
    EXPECT_LE(small.recognizerCount(), 2);
}

TEST(PocketSphinxRecognizerPoolTest, CancelAndErrors)
{
    QTemporaryDir dir;
    PocketSphinxRecognizerPool pool(PocketSphinxRecognizer::defaultModelDirectory(), 2);
    // The cancel flag is already set, so recognition of these 3 s of silence must stop before its
    // first utterance.
    const std::atomic_bool cancelled {true};
    QString error;
    EXPECT_FALSE(pool.recognizeSamples(std::vector<int16_t>(kRate * 3, 0), &error, &cancelled, 1.0));
    EXPECT_EQ(error, PocketSphinxRecognizerPool::cancelledMessage());
    // A cancel this early must not load any recogniser.
    EXPECT_EQ(pool.recognizerCount(), 0);

    const QString bogus = dir.filePath(QStringLiteral("bogus.wav"));
    QFile file(bogus);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not audio");
    file.close();
    EXPECT_FALSE(pool.recognizeFile(bogus, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("bogus.wav"))) << error.toStdString();

    // The temporary directory holds no model files, so the error must name that directory.
    PocketSphinxRecognizerPool missing(dir.path(), 2);
    EXPECT_FALSE(missing.recognizeSamples(std::vector<int16_t>(kRate, 0), &error));
    EXPECT_TRUE(error.contains(dir.path())) << error.toStdString();
    // Empty input must also fail on this pool.
    EXPECT_FALSE(missing.recognizeSamples({}, &error));
}
