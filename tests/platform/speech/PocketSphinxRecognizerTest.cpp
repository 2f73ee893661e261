// The PocketSphinx wrapper: filler words, utterance planning for long audio, locale support and a
// real recognition of spoken English.
#include "media/AudioReader.h"
#include "speech/PocketSphinxRecognizer.h"

#include "app/transcription/SpokenAudio.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {
// Every sample count below is seconds times this rate.
constexpr int kRate = PocketSphinxRecognizer::sampleRate;

// Loud noise-like samples with silent stretches [start, end) in seconds.
std::vector<int16_t> noiseWithGaps(double seconds, const QList<QPair<double, double>>& gaps)
{
    // Truncates seconds × rate to a whole sample count.
    std::vector<int16_t> samples(size_t(seconds * kRate));
    uint32_t state = 12345;
    for (size_t i = 0; i < samples.size(); ++i) {
        // A linear congruential generator with a fixed seed, so the noise is the same on every
        // run.
        state = state * 1664525u + 1013904223u;
        // The top 16 bits less 32768 span −32768…32767; dividing by 4 keeps the noise loud but
        // well away from clipping.
        samples[i] = int16_t(int32_t(state >> 16) - 32768) / 4;
    }
    for (const auto& gap : gaps) {
        // Gap bounds are clamped to the buffer, so a gap past the end is cut short.
        for (size_t i = size_t(gap.first * kRate); i < size_t(gap.second * kRate) && i < samples.size(); ++i)
            samples[i] = 0;
    }
    return samples;
}

// The chunks must tile the samples: the first starts at 0, the last ends at total, each is
// non-empty and at most maxSeconds long, and each begins where the previous one ended.
void expectContiguous(const std::vector<PocketSphinxRecognizer::Chunk>& chunks, int64_t total, double maxSeconds)
{
    ASSERT_FALSE(chunks.empty());
    EXPECT_EQ(chunks.front().begin, 0);
    EXPECT_EQ(chunks.back().end, total);
    for (size_t i = 0; i < chunks.size(); ++i) {
        EXPECT_LT(chunks[i].begin, chunks[i].end);
        EXPECT_LE(chunks[i].end - chunks[i].begin, int64_t(maxSeconds * kRate));
        if (i > 0) {
            EXPECT_EQ(chunks[i].begin, chunks[i - 1].end);
        }
    }
}
}

TEST(PocketSphinxRecognizerTest, FillersAreDroppedAndPronunciationSuffixesRemoved)
{
    // Fillers and silence markers map to no word, as does the empty string; a "(n)" pronunciation
    // suffix is removed; apostrophes stay.
    const QList<QPair<QString, std::optional<QString>>> cases = {
        { QStringLiteral("<s>"), std::nullopt },         { QStringLiteral("</s>"), std::nullopt },
        { QStringLiteral("<sil>"), std::nullopt },       { QStringLiteral("[NOISE]"), std::nullopt },
        { QStringLiteral("[SPEECH]"), std::nullopt },    { QStringLiteral("+NSN+"), std::nullopt },
        { QStringLiteral(""), std::nullopt },            { QStringLiteral("the(2)"), QStringLiteral("the") },
        { QStringLiteral("when(4)"), QStringLiteral("when") }, { QStringLiteral("don't"), QStringLiteral("don't") },
        { QStringLiteral("recognition"), QStringLiteral("recognition") },
    };
    for (const auto& [word, expected] : cases)
        EXPECT_EQ(PocketSphinxRecognizer::displayWord(word), expected) << word.toStdString();
}

TEST(PocketSphinxRecognizerTest, OnlyUsEnglishIsSupported)
{
    // Case and the separator between language and region do not matter.
    for (const char* id : { "en-US", "en_US", "EN-us" })
        EXPECT_TRUE(PocketSphinxRecognizer::supportsLocale(QString::fromLatin1(id))) << id;
    // A bare language, other regions or languages, the empty string and an extra subtag are all
    // rejected.
    for (const char* id : { "en", "en-GB", "de-DE", "", "en-US-x" })
        EXPECT_FALSE(PocketSphinxRecognizer::supportsLocale(QString::fromLatin1(id))) << id;
    EXPECT_FALSE(PocketSphinxRecognizer::modelFilesExist(QStringLiteral("/nonexistent/model")));
}

TEST(PocketSphinxRecognizerTest, ShortAudioIsOneUtteranceAndEmptyAudioNone)
{
    // 12.5 s is under the 30 s limit the later tests check, so it stays one chunk covering every
    // sample.
    const std::vector<int16_t> samples(size_t(12.5 * kRate), 100);
    const auto chunks = PocketSphinxRecognizer::planChunks(samples);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0], (PocketSphinxRecognizer::Chunk { 0, int64_t(samples.size()) }));
    // No samples give no chunks at all.
    EXPECT_TRUE(PocketSphinxRecognizer::planChunks({}).empty());
}

TEST(PocketSphinxRecognizerTest, LongAudioIsCutInsideItsSilences)
{
    // 75 s with pauses at 24.0-24.6 s and 49.0-49.5 s: both cuts fall inside the pauses.
    const auto samples = noiseWithGaps(75.3, { { 24.0, 24.6 }, { 49.0, 49.5 } });
    const auto chunks = PocketSphinxRecognizer::planChunks(samples);
    // 75.3 s with a 30 s limit needs at least three chunks, and the pauses at 24 s and 49 s are
    // both within reach of a limit.
    expectContiguous(chunks, int64_t(samples.size()), 30.0);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_GE(chunks[0].end, int64_t(24.0 * kRate));
    EXPECT_LE(chunks[0].end, int64_t(24.6 * kRate));
    EXPECT_GE(chunks[1].end, int64_t(49.0 * kRate));
    EXPECT_LE(chunks[1].end, int64_t(49.5 * kRate));
}

TEST(PocketSphinxRecognizerTest, AudioWithoutPausesIsCutAtTheLimit)
{
    // 95 s of noise with no pause must be cut at the limit: 95 / 30 rounds up to 4 chunks.
    const auto samples = noiseWithGaps(95.0, {});
    const auto chunks = PocketSphinxRecognizer::planChunks(samples);
    expectContiguous(chunks, int64_t(samples.size()), 30.0);
    EXPECT_EQ(chunks.size(), 4u);
}

TEST(PocketSphinxRecognizerTest, RecognisesSpokenEnglishWithTimesInsideTheFile)
{
    if (!SpokenAudio::espeakAvailable())
        GTEST_SKIP() << "espeak-ng is not installed";
    // Unlike the pool test, a missing speech model is a failure here, not a skip.
    ASSERT_TRUE(PocketSphinxRecognizer::isAvailable());
    QTemporaryDir dir;
    const QString wav = SpokenAudio::speak(dir.path(), QStringLiteral("spoken.wav"));
    ASSERT_FALSE(wav.isEmpty());
    AudioReader reader;
    ASSERT_TRUE(reader.open(wav));
    // The file's duration bounds where any recognised word may end.
    const double duration = reader.durationSeconds();

    QString error;
    const auto output = PocketSphinxRecognizer::shared().recognizeFile(wav, &error);
    ASSERT_TRUE(output) << error.toStdString();
    // At least kMinimumSharedWords of the spoken sentence must be recognised.
    EXPECT_GE(SpokenAudio::sharedWordCount(output->formattedString), SpokenAudio::kMinimumSharedWords) << output->formattedString.toStdString();
    ASSERT_FALSE(output->pieces.isEmpty());
    double previousStart = 0;
    for (const RecognizedWordPiece& piece : output->pieces) {
        // Displayed words carry no filler markup and no pronunciation suffix.
        EXPECT_FALSE(piece.text.contains(QLatin1Char('<')) || piece.text.contains(QLatin1Char('(')));
        // Start times never go backwards.
        EXPECT_GE(piece.timestamp, previousStart);
        EXPECT_GE(piece.duration, 0.0);
        EXPECT_LE(piece.timestamp + piece.duration, duration + 1e-9);
        EXPECT_GE(piece.confidence, 0.0);
        EXPECT_LE(piece.confidence, 1.0);
        previousStart = piece.timestamp;
    }
}

TEST(PocketSphinxRecognizerTest, LaterUtterancesKeepTheirAbsoluteTimes)
{
    if (!SpokenAudio::espeakAvailable())
        GTEST_SKIP() << "espeak-ng is not installed";
    QTemporaryDir dir;
    const QString wav = SpokenAudio::speak(dir.path(), QStringLiteral("twice.wav"));
    ASSERT_FALSE(wav.isEmpty());
    QString error;
    const auto speech = AudioDecode::decodeMono16kInt16(wav, &error);
    ASSERT_TRUE(speech) << error.toStdString();
    // The sentence, 1.5 s of silence, the sentence again; utterances of at most 10 s put the
    // second copy into an utterance of its own.
    std::vector<int16_t> samples = *speech;
    // Appends 1.5 s of silence; secondStart is the time at which the second copy begins.
    samples.resize(samples.size() + size_t(1.5 * kRate), 0);
    const double secondStart = double(samples.size()) / kRate;
    samples.insert(samples.end(), speech->begin(), speech->end());
    const double total = double(samples.size()) / kRate;

    // A 10 s limit puts the second copy into its own utterance, so its times must be shifted by
    // where that utterance starts.
    const auto output = PocketSphinxRecognizer::shared().recognizeSamples(samples, &error, 10.0);
    ASSERT_TRUE(output) << error.toStdString();
    QStringList first, second;
    for (const RecognizedWordPiece& piece : output->pieces) {
        EXPECT_LE(piece.timestamp + piece.duration, total + 1e-9);
        (piece.timestamp < secondStart - 1.5 ? first : second).append(piece.text);
        if (piece.timestamp >= secondStart - 1.5) {
            // A word of the second copy may start at most 0.2 s before that copy does, which fails
            // if the utterance's times were left relative to the utterance.
            EXPECT_GE(piece.timestamp, secondStart - 0.2) << piece.text.toStdString();
        }
    }
    EXPECT_GE(SpokenAudio::sharedWordCount(first.join(QLatin1Char(' '))), SpokenAudio::kMinimumSharedWords)
        << first.join(QLatin1Char(' ')).toStdString();
    EXPECT_GE(SpokenAudio::sharedWordCount(second.join(QLatin1Char(' '))), SpokenAudio::kMinimumSharedWords)
        << second.join(QLatin1Char(' ')).toStdString();
}

TEST(PocketSphinxRecognizerTest, UnreadableAudioAndMissingModelAreErrors)
{
    QTemporaryDir dir;
    const QString bogus = dir.filePath(QStringLiteral("bogus.wav"));
    QFile file(bogus);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not audio");
    file.close();
    QString error;
    EXPECT_FALSE(PocketSphinxRecognizer::shared().recognizeFile(bogus, &error));
    // The error names the unreadable file.
    EXPECT_TRUE(error.contains(QStringLiteral("bogus.wav"))) << error.toStdString();

    // The temporary directory has no model, so recognition must fail with an error naming it.
    PocketSphinxRecognizer missing(dir.path());
    error.clear();
    // 1600 samples are 0.1 s of silence.
    EXPECT_FALSE(missing.recognizeSamples(std::vector<int16_t>(1600, 0), &error));
    EXPECT_TRUE(error.contains(dir.path())) << error.toStdString();
}
