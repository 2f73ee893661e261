// Per-clip extraction with channel choice, and whole-file extraction.
#include "audio/AudioExtractor.h"
#include "audio/ClipAudioExtractor.h"

#include "media/MediaInfo.h"
#include "ScopedEnv.h"
#include "app/audio/MediaTestSupport.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace MediaTestSupport;
using Error = ClipAudioExtractor::ExtractionError;

namespace {

// Builds the recordings once per suite: two speech clips, a 1200 Hz square tone named ltc and a
// 1000 Hz sine, merged into multi-channel files in one temporary folder.
class ClipRecordings : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The folder is static, so it and its files outlive each test and are deleted only when
        // TearDownTestSuite resets it.
        dir = std::make_unique<QTemporaryDir>();
        const QString d = dir->path();
        const QString a = speech(d, QStringLiteral("a"), QStringLiteral("Nobody leaves this room until we find the key."));
        const QString b = speech(d, QStringLiteral("b"), QStringLiteral("Then we will be here all night, detective."));
        const QString ltc = tone(d, QStringLiteral("ltc"), QStringLiteral("square"), 1200, 4.0, 0.5);
        const QString sine = tone(d, QStringLiteral("sine"), QStringLiteral("sine"), 1000, 4.0, 0.3);
        // The channel layouts are speech on 1–2 with square tones on 3–4, the reverse order, four
        // tones and no speech, and two-channel speech alone.
        dialogueFirst = merge(d, QStringLiteral("dialogue_first"), {a, b, ltc, ltc});
        timecodeFirst = merge(d, QStringLiteral("timecode_first"), {ltc, ltc, a, b});
        allCarriers = merge(d, QStringLiteral("all_carriers"), {ltc, sine, ltc, sine});
        stereo = merge(d, QStringLiteral("stereo"), {a, b});
    }
    static void TearDownTestSuite() { dir.reset(); }

    // Extracts from time zero for the given seconds, at a timescale of 600, through the shared
    // extractor instance.
    static ClipAudioExtractor::ExtractionResult extract(const QString& path, const QString& clip, double seconds = 4.0)
    {
        return ClipAudioExtractor::shared().extractAudio(path, MediaTimeOps::zero(), MediaTimeOps::fromSeconds(seconds, 600), clip);
    }

    static inline std::unique_ptr<QTemporaryDir> dir;
    static inline QString dialogueFirst, timecodeFirst, allCarriers, stereo;
};

}

TEST(ClipAudioExtractorTest, SafeNamesAndGate)
{
    // Spaces and slashes become underscores and a run of dots collapses to one, so "../../" turns
    // into four underscores and no path separator is left.
    EXPECT_EQ(ClipAudioExtractor::safeName(QStringLiteral("Sc 1/2 A..B")), QStringLiteral("Sc_1_2_A_B"));
    EXPECT_EQ(ClipAudioExtractor::safeName(QStringLiteral("../../etc/passwd")), QStringLiteral("____etc_passwd"));
    // Quiet samples are scaled down by a factor that depends on their level: 0.02 becomes 0.00104
    // (× 0.052), 0.068 is scaled by 0.526 with its sign kept, and 0.5 passes through unchanged.
    EXPECT_NEAR(ClipAudioExtractor::voiceIsolationSample(0.02f), 0.00104f, 1e-7);
    EXPECT_NEAR(ClipAudioExtractor::voiceIsolationSample(0.068f), 0.068f * 0.526f, 1e-6);
    EXPECT_NEAR(ClipAudioExtractor::voiceIsolationSample(-0.068f), -0.068f * 0.526f, 1e-6);
    EXPECT_EQ(ClipAudioExtractor::voiceIsolationSample(0.5f), 0.5f);
}

TEST(ClipAudioExtractorTest, ManualChannelSelectionValues)
{
    struct Case {
        QByteArray value;
        std::optional<std::vector<int>> channels;
        QString error;
    };
    // The shared ending of every range error for a 4-channel source.
    const QString range = QStringLiteral("expected comma-separated 1-based channel numbers within 1...4");
    // Valid values are 1-based and come back 0-based, sorted and without duplicates, so "4, 2, 4"
    // gives {1, 3}. Spaces, tabs and a plus sign are allowed, and a blank value means no
    // selection. Zero, letters, 9 and empty items raise errors.
    const std::vector<Case> cases = {
        {"3,4", std::vector<int> {2, 3}, {}},
        {"4, 2, 4", std::vector<int> {1, 3}, {}},
        {" +1 ,\t2", std::vector<int> {0, 1}, {}},
        {"   ", std::nullopt, {}},
        {"0", std::nullopt, QStringLiteral("Invalid manual channel selection: '0' — ") + range},
        {"1,x", std::nullopt, QStringLiteral("Invalid manual channel selection: '1,x' — ") + range},
        {"9", std::nullopt, QStringLiteral("Invalid manual channel selection: '9' — ") + range},
        {",,", std::nullopt, QStringLiteral("Invalid manual channel selection: ',,' — no channels given")},
    };
    for (const auto& c : cases) {
        // ScopedEnv sets the variable for this iteration only.
        ScopedEnv env("QXR_AUDIO_CHANNELS", c.value);
        try {
            EXPECT_EQ(ClipAudioExtractor::manualChannelSelection(4), c.channels) << c.value.constData();
            // Reaching this line in a case that expects an error records a failure.
            EXPECT_TRUE(c.error.isEmpty()) << c.value.constData();
        } catch (const Error& e) {
            EXPECT_EQ(e.errorCase(), Error::Case::invalidChannelSelection);
            EXPECT_EQ(e.description(), c.error);
        }
    }
    // With the variable gone, no manual selection applies.
    qunsetenv("QXR_AUDIO_CHANNELS");
    EXPECT_EQ(ClipAudioExtractor::manualChannelSelection(4), std::nullopt);
}

TEST_F(ClipRecordings, DialogueChannelsAreSummedAtHalfGain)
{
    const auto result = extract(dialogueFirst, QStringLiteral("Take 1"));
    // The result reports the source's four channels and the full 4 s that was asked for.
    EXPECT_EQ(result.channelCount, 4);
    EXPECT_EQ(result.duration, 4.0);
    // The file name is the clip's safe name followed by the 1-based speech channels.
    EXPECT_EQ(QFileInfo(result.audioURL).fileName(), QStringLiteral("Take_1_ch1-2.wav"));
    int channels = 0;
    const auto mixed = readAll(result.audioURL, &channels);
    int sourceChannels = 0;
    const auto source = readAll(dialogueFirst, &sourceChannels);
    ASSERT_EQ(channels, 1);
    // The mono mix has one sample for each four-sample source frame.
    ASSERT_EQ(mixed.size() * 4, source.size());
    // Every 997th frame must equal the sum of source channels 1 and 2 at half gain.
    for (size_t i = 0; i < mixed.size(); i += 997)
        ASSERT_NEAR(mixed[i], (source[i * 4] + source[i * 4 + 1]) * 0.5f, 1e-6);

    const auto swapped = extract(timecodeFirst, QStringLiteral("Take 2"));
    // With the tones on 1–2, the speech is found on channels 3–4 instead.
    EXPECT_EQ(QFileInfo(swapped.audioURL).fileName(), QStringLiteral("Take_2_ch3-4.wav"));
}

TEST_F(ClipRecordings, AllCarriersRefuseUnlessChannelsAreNamed)
{
    try {
        extract(allCarriers, QStringLiteral("Tone Take"));
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.errorCase(), Error::Case::noSpeechChannels);
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("Tone Take: 4-channel audio")));
        // The error names the clip and its channel count and suggests naming channels through the
        // environment variable.
        EXPECT_TRUE(e.description().contains(QStringLiteral("QXR_AUDIO_CHANNELS=1,2")));
    }
    {
        // Named channels get past the refusal.
        ScopedEnv env("QXR_AUDIO_CHANNELS", "3,4");
        EXPECT_EQ(QFileInfo(extract(allCarriers, QStringLiteral("Tone Take")).audioURL).fileName(),
                  QStringLiteral("Tone_Take_ch3-4.wav"));
    }
    {
        // Single-channel mode does not consult the carrier rules.
        ScopedEnv env("QXR_CHANNEL_SELECT", "1");
        // Single-channel mode still puts _ch in the name and gives a mono file.
        const auto single = extract(allCarriers, QStringLiteral("Tone Take"));
        EXPECT_TRUE(QFileInfo(single.audioURL).fileName().contains(QStringLiteral("_ch")));
        EXPECT_EQ(MediaInfo::probe(single.audioURL)->channelCount, 1);
    }
}

TEST_F(ClipRecordings, StereoIsExportedWholeAsM4A)
{
    // Stereo with no channel choice is exported whole: a two-channel m4a of the 2 s range starting
    // at 1 s.
    const auto result = ClipAudioExtractor::shared().extractAudio(stereo, MediaTimeOps::make(1, 1), MediaTimeOps::make(2, 1),
                                                                  QStringLiteral("Wide"));
    EXPECT_EQ(result.channelCount, 2);
    EXPECT_EQ(QFileInfo(result.audioURL).fileName(), QStringLiteral("Wide.m4a"));
    const auto info = MediaInfo::probe(result.audioURL);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->channelCount, 2);
    EXPECT_NEAR(info->durationSeconds, 2.0, 0.05);
    {
        ScopedEnv env("QXR_AUDIO_CHANNELS", "2");
        // Choosing channel 2 switches to a mono WAV named after that channel.
        EXPECT_EQ(QFileInfo(extract(stereo, QStringLiteral("Wide")).audioURL).fileName(), QStringLiteral("Wide_ch2.wav"));
    }
}

TEST_F(ClipRecordings, VoiceIsolationWritesAGatedCopy)
{
    // With voice isolation on, the gated copy gets .iso before .wav and the ungated file lies
    // beside it.
    ScopedEnv env("QXR_VOICE_ISO", "1");
    const auto result = extract(dialogueFirst, QStringLiteral("Gated"));
    EXPECT_EQ(QFileInfo(result.audioURL).fileName(), QStringLiteral("Gated_ch1-2.iso.wav"));
    const auto gated = readAll(result.audioURL);
    const auto plain = readAll(QFileInfo(result.audioURL).absolutePath() + QStringLiteral("/Gated_ch1-2.wav"));
    ASSERT_EQ(gated.size(), plain.size());
    // Each checked sample of the gated copy is the gate applied to the plain sample.
    for (size_t i = 0; i < plain.size(); i += 501)
        ASSERT_NEAR(gated[i], ClipAudioExtractor::voiceIsolationSample(plain[i]), 1e-6);
}

TEST_F(ClipRecordings, MissingAndSilentSources)
{
    try {
        extract(dir->filePath("moved/away.wav"), QStringLiteral("Gone"));
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.errorCase(), Error::Case::mediaFileNotFound);
        // The error for a missing source carries its path.
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("Media file not found at ") + dir->filePath("moved/away.wav")));
    }
    QFile text(dir->filePath("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not media at all");
    text.close();
    // A file that is not media also raises an extraction error.
    EXPECT_THROW(extract(text.fileName(), QStringLiteral("Text")), Error);
}

TEST(AudioExtractorTest, VideoExtensions)
{
    // Detection goes by extension regardless of case, and a name without an extension is not
    // video.
    EXPECT_TRUE(AudioExtractor::isVideoFile(QStringLiteral("/x/A001.MOV")));
    EXPECT_TRUE(AudioExtractor::isVideoFile(QStringLiteral("/x/clip.prores")));
    EXPECT_TRUE(AudioExtractor::isVideoFile(QStringLiteral("/x/clip.Mkv")));
    EXPECT_FALSE(AudioExtractor::isVideoFile(QStringLiteral("/x/sound.wav")));
    EXPECT_FALSE(AudioExtractor::isVideoFile(QStringLiteral("/x/mov")));
}

TEST(AudioExtractorTest, ExtractsWholeFilesToDistinctM4AFiles)
{
    QTemporaryDir dir;
    // Three sine tones are merged into one file and copied under a .mov name.
    const QString source = merge(dir.path(), QStringLiteral("quad"),
                                 {tone(dir.path(), QStringLiteral("t1"), QStringLiteral("sine"), 300, 1.5),
                                  tone(dir.path(), QStringLiteral("t2"), QStringLiteral("sine"), 500, 1.5),
                                  tone(dir.path(), QStringLiteral("t3"), QStringLiteral("sine"), 700, 1.5)});
    const QString video = dir.filePath("camera.mov"); // the content is probed, not the name
    ASSERT_TRUE(QFile::copy(source, video));
    // Two extractions of the same file get different paths, each a 2-channel m4a lasting 1.5 s.
    const QString first = AudioExtractor::extractAudio(video);
    const QString second = AudioExtractor::extractAudio(video);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.endsWith(QStringLiteral(".m4a")));
    const auto info = MediaInfo::probe(first);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->channelCount, 2);
    EXPECT_NEAR(info->durationSeconds, 1.5, 0.05);
    QFile::remove(first);
    QFile::remove(second);

    try {
        AudioExtractor::extractAudio(dir.filePath("none.mov"));
        ADD_FAILURE() << "no error";
    } catch (const AudioExtractor::Error& e) {
        // A missing file fails in the Media domain with a non-empty description.
        EXPECT_EQ(e.domain(), QStringLiteral("Media"));
        EXPECT_FALSE(e.localizedDescription().isEmpty());
    }
}

TEST(AudioExtractorTest, VideoFilesGiveTheirSoundOrTheRightError)
{
    QTemporaryDir dir;
    const QString video = dir.filePath("scene.mp4");
    // The last argument says whether the 2 s, 25 fps video has sound. The extracted file has no
    // video stream and one channel.
    ASSERT_TRUE(makeVideo(video, 2.0, 25, true));
    const QString audio = AudioExtractor::extractAudio(video);
    const auto info = MediaInfo::probe(audio);
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->hasVideo);
    EXPECT_EQ(info->channelCount, 1);
    EXPECT_NEAR(info->durationSeconds, 2.0, 0.1);
    QFile::remove(audio);

    const QString silent = dir.filePath("silent.mp4");
    ASSERT_TRUE(makeVideo(silent, 2.0, 25, false));
    try {
        AudioExtractor::extractAudio(silent);
        ADD_FAILURE() << "no error";
    } catch (const AudioExtractor::Error& e) {
        // A short video without sound fails with code 1 in the AudioExtractor domain.
        EXPECT_EQ(e.domain(), QStringLiteral("AudioExtractor"));
        EXPECT_EQ(e.code(), 1);
        EXPECT_EQ(e.localizedDescription(), QStringLiteral("Cannot create export session"));
    }
    // Longer than 600 s without sound (one picture per second keeps it small).
    const QString longSilent = dir.filePath("long.mov");
    ASSERT_TRUE(makeVideo(longSilent, 610.0, 1, false));
    try {
        AudioExtractor::extractAudio(longSilent);
        ADD_FAILURE() << "no error";
    } catch (const AudioExtractor::Error& e) {
        // A silent video longer than 600 s fails with code 3 instead.
        EXPECT_EQ(e.code(), 3);
        EXPECT_EQ(e.localizedDescription(), QStringLiteral("No audio track found"));
    }
}

TEST(ClipAudioExtractorTest, VideoSoundRangeIsExported)
{
    QTemporaryDir dir;
    const QString video = dir.filePath("cam.mov");
    ASSERT_TRUE(makeVideo(video, 3.0, 25, true));
    // The range runs from 1 s to 2 s of a 3 s video, so about 48000 samples are expected, within
    // 2048.
    const auto result = ClipAudioExtractor::shared().extractAudio(video, MediaTimeOps::make(1, 1), MediaTimeOps::make(1, 1),
                                                                  QStringLiteral("Cam A"));
    EXPECT_EQ(result.channelCount, 1);
    const auto samples = readAll(result.audioURL);
    EXPECT_NEAR(static_cast<double>(samples.size()), 48000.0, 2048.0);
}
