// The FFmpeg media layer: range reading, conversion, WAV and M4A writing, probing.
#include "media/AacFileWriter.h"
#include "media/AudioReader.h"
#include "media/MediaInfo.h"
#include "time/MediaTimeOps.h"
#include "media/WavFileWriter.h"

#include "app/audio/MediaTestSupport.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace MediaTestSupport;

namespace {
// Two channels whose samples encode their frame index: L = i / 2^20, R = -L.
std::vector<float> rampStereo(int frames)
{
    // The cast to size_t comes before the multiply, so the count is computed in size_t rather than
    // int.
    std::vector<float> v(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        // Dividing by 2^20 keeps every value exact in a float while i stays below 2^24, so
        // EXPECT_FLOAT_EQ can check which frame a sample came from.
        v[2 * i] = static_cast<float>(i) / 1048576.0f;
        v[2 * i + 1] = -v[2 * i];
    }
    return v;
}
}

TEST(MediaTimeOpsTest, ArithmeticIsExact)
{
    using namespace MediaTimeOps;
    EXPECT_EQ(compare(add(make(1001, 24000), make(1, 2)), make(13001, 24000)), 0);
    // 3601 − 3600 = 1 s, which must compare equal to 48000/48000, so values on different
    // timescales compare by value.
    EXPECT_EQ(compare(subtract(make(3601, 1), make(3600, 1)), make(48000, 48000)), 0);
    // 1/3 = 0.33333… is larger than 0.33333, so compare returns 1 when the first argument is the
    // greater.
    EXPECT_EQ(compare(make(1, 3), make(33333, 100000)), 1);
    EXPECT_EQ(compare(make(2, 4), make(1, 2)), 0);
    // 1.0005 s × 600 = 600.3, so 600.
    EXPECT_EQ(convertScale(make(10005, 10000), 600).value, 600);   // 1.0005 s
    // 1.0017 s × 600 = 601.02, so 601.
    EXPECT_EQ(convertScale(make(10017, 10000), 600).value, 601);   // 1.0017 s
    // −1/1200 s × 600 = −0.5 exactly, the tie case of the rounding.
    EXPECT_EQ(convertScale(make(-1, 1200), 600).value, -1);        // half away from zero
    // 1001/30000 s × 44100 = 1471.47 frames, so the expected 1471 holds whether framesAt rounds or
    // truncates.
    EXPECT_EQ(framesAt(make(1001, 30000), 44100), 1471);
    // 5 s × 48000 = 240000.
    EXPECT_EQ(fromSeconds(5.0, 48000).value, 240000);
}

TEST(AudioReaderTest, RangeStartsOnTheExactFrameAndKeepsChannels)
{
    QTemporaryDir dir;
    // 96000 frames at the 48 kHz rate checked below make a 2 s ramp.
    const QString path = writeWav(dir.filePath("ramp.wav"), rampStereo(96000), 2);
    int channels = 0;
    int rate = 0;
    // A start of 1/2 s and a length of 1/4 s at 48 kHz select frames 24000 up to 36000: 12000
    // frames of two interleaved channels.
    const auto samples = readAll(path, &channels, &rate, MediaTimeOps::make(1, 2), MediaTimeOps::make(1, 4));
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 48000);
    // Checks the exact rational arithmetic: 1001/24000 + 1/2 = 1001/24000 + 12000/24000 =
    // 13001/24000, and compare returns 0 for equal values.
    ASSERT_EQ(samples.size(), 12000u * 2);
    EXPECT_FLOAT_EQ(samples[0], 24000.0f / 1048576.0f);
    EXPECT_FLOAT_EQ(samples[1], -24000.0f / 1048576.0f);
    // The last left sample is frame 35999, so the range end is exclusive.
    EXPECT_FLOAT_EQ(samples[samples.size() - 2], 35999.0f / 1048576.0f);

    // A start that is not on a whole millisecond: 1001/30000 s at 48 kHz = frame 1601.6 → 1602.
    const auto odd = readAll(path, nullptr, nullptr, MediaTimeOps::make(1001, 30000), MediaTimeOps::make(1, 100));
    // 1/100 s at 48 kHz is 480 frames.
    ASSERT_EQ(odd.size(), 480u * 2);
    EXPECT_FLOAT_EQ(odd[0], 1602.0f / 1048576.0f);
}

TEST(AudioReaderTest, ConvertsToSixteenKilohertzMonoByAveraging)
{
    QTemporaryDir dir;
    // One second of stereo at 48 kHz with L = 0.5 and R = −0.1, whose average is 0.2.
    std::vector<float> v(48000 * 2);
    for (size_t i = 0; i < v.size(); i += 2) {
        v[i] = 0.5f;
        v[i + 1] = -0.1f;
    }
    const QString path = writeWav(dir.filePath("dc.wav"), v, 2);
    QString error;
    const auto mono = AudioDecode::decodeMono16k(path, &error);
    ASSERT_TRUE(mono) << error.toStdString();
    // One second at 16 kHz gives 16000 samples.
    EXPECT_EQ(mono->size(), 16000u);
    EXPECT_NEAR((*mono)[8000], 0.2f, 1e-3);
    const auto ints = AudioDecode::decodeMono16kInt16(path, &error, MediaTimeOps::zero(), MediaTimeOps::make(1, 2));
    ASSERT_TRUE(ints);
    // Half a second at 16 kHz is 8000 samples.
    EXPECT_EQ(ints->size(), 8000u);
    // 0.2 on the 16-bit scale is about 0.2 × 32768 = 6553.6.
    EXPECT_NEAR((*ints)[4000], 6553, 40);
}

TEST(AudioReaderTest, ErrorsCarryFFmpegText)
{
    QTemporaryDir dir;
    QFile junk(dir.filePath("junk.wav"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' carry no container header FFmpeg can recognise.
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    AudioReader reader;
    EXPECT_FALSE(reader.open(junk.fileName()));
    EXPECT_FALSE(reader.hasAudioStream());
    EXPECT_TRUE(reader.errorString().contains(QStringLiteral("Invalid data found when processing input")))
        << reader.errorString().toStdString();
    QString error;
    // Probing a file that does not exist must pass on the system's error text.
    EXPECT_FALSE(MediaInfo::probe(dir.filePath("missing.wav"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("No such file or directory"))) << error.toStdString();
}

TEST(MediaWritersTest, WavRoundTripsFloatMonoAndSixteenBitStereo)
{
    QTemporaryDir dir;
    // 1.5 lies above full scale, and 0.999 tests precision just below it.
    std::vector<float> mono = {0.0f, 0.25f, -0.5f, 0.999f, 1.5f};
    const QString f = writeWav(dir.filePath("mono.wav"), mono, 1);
    int channels = 0;
    auto back = readAll(f, &channels);
    EXPECT_EQ(channels, 1);
    ASSERT_EQ(back.size(), mono.size());
    EXPECT_FLOAT_EQ(back[3], 0.999f);
    EXPECT_FLOAT_EQ(back[4], 1.5f); // float keeps values above full scale

    std::vector<float> stereo = {0.5f, -0.5f, 2.0f, -2.0f, 0.0f, 0.25f};
    // With Int16 the samples ±2.0 are clipped to ±32767, which reads back as ±32767/32768.
    const QString s = writeWav(dir.filePath("stereo.wav"), stereo, 2, 48000, WavFileWriter::SampleFormat::Int16);
    back = readAll(s, &channels);
    EXPECT_EQ(channels, 2);
    ASSERT_EQ(back.size(), stereo.size());
    EXPECT_NEAR(back[0], 0.5f, 1e-4);
    EXPECT_NEAR(back[2], 32767.0f / 32768.0f, 1e-6); // clipped
    EXPECT_NEAR(back[3], -32767.0f / 32768.0f, 1e-6);
    const auto info = MediaInfo::probe(s);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->sampleRate, 48000);
    EXPECT_EQ(info->channelCount, 2);
    // A 44-byte WAV header plus 6 samples of 2 bytes each.
    EXPECT_EQ(QFileInfo(s).size(), 44 + 6 * 2);
}

TEST(MediaWritersTest, AacM4aHoldsTheEncodedRange)
{
    QTemporaryDir dir;
    const QString source = tone(dir.path(), QStringLiteral("sine"), QStringLiteral("sine"), 440, 2.0, 0.5);
    const QString out = dir.filePath("range.m4a");
    QString error;
    int64_t frames = 0;
    // Encodes the source from 0.5 s for 1 s; frames receives the encoded frame count, 1 s × 48 kHz
    // = 48000.
    ASSERT_TRUE(AacFileWriter::transcode(source, MediaTimeOps::make(1, 2), MediaTimeOps::make(1, 1), out, 0, 1, 128000,
                                         &error, &frames))
        << error.toStdString();
    EXPECT_EQ(frames, 48000);
    const auto info = MediaInfo::probe(out);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->channelCount, 1);
    EXPECT_EQ(info->sampleRate, 48000);
    EXPECT_NEAR(info->durationSeconds, 1.0, 0.05);
    const auto decoded = readAll(out);
    // The 2048-frame tolerance allows for AAC coding in frames of 1024 samples, which can lengthen
    // the decoded result.
    EXPECT_NEAR(static_cast<double>(decoded.size()), 48000.0, 2048.0);

    // A failed transcode leaves nothing behind.
    EXPECT_FALSE(AacFileWriter::transcode(dir.filePath("none.wav"), MediaTimeOps::zero(), MediaTimeOps::invalid(),
                                          dir.filePath("x.m4a"), 0, 1, 128000, &error));
    // The failed transcode must not leave a partial output file.
    EXPECT_FALSE(QFile::exists(dir.filePath("x.m4a")));
}
