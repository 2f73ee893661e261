// The editor's monitoring sound on compositions: the sound lead, a lead that fills the clip,
// offline media, the mixdown of a multichannel recording and the stereo render's fold-down.
#include "LogCapture.h"
#include "app/audio/MediaTestSupport.h"

#include "core/TaskWaiter.h"
#include "editor/EditorState.h"
#include "media/CompositionAudioRenderer.h"
#include "media/MediaComposition.h"
#include "selfchecks/audio/ChannelAnalyzerTests.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Seconds of interleaved frames: channel c is a sine of 200 × (c + 1) Hz at amplitude 0.2.
QString tones(const QString& dir, const QString& name, int channels, double seconds)
{
    // Frame count at a fixed 48 kHz rate, so 10 s gives 480000 frames per channel.
    const int frames = static_cast<int>(seconds * 48000);
    // Interleaved layout: sample c of frame i sits at index i × channels + c, so 4 s of stereo
    // holds 384000 floats.
    std::vector<float> data(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            data[static_cast<size_t>(i * channels + c)] =
                static_cast<float>(0.2 * std::sin(2 * M_PI * 200 * (c + 1) * i / 48000.0));
    return MediaTestSupport::writeWav(dir + QLatin1Char('/') + name, data, channels);
}

// Builds an empty composition and blocks until the editor's asynchronous monitor-audio insertion
// has finished; start, lead and duration are turned into times on a 600 timescale.
std::shared_ptr<MediaComposition> monitored(const QString& path, double start, double lead, double duration)
{
    auto composition = std::make_shared<MediaComposition>();
    TaskWaiter::wait(EditorState::insertMonitorAudio(composition, path, MediaTimeOps::fromSeconds(start, 600),
                                                     MediaTimeOps::fromSeconds(lead, 600),
                                                     MediaTimeOps::fromSeconds(duration, 600)));
    return composition;
}

// Root mean square of the samples in [from, to); an empty or reversed range returns 0 instead of
// dividing by zero.
double rms(const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
}

}

TEST(EditorMonitorAudio, LeadPlaysSilenceThenTheSoundForTheRestOfTheClip)
{
    QTemporaryDir dir;
    const QString stereo = tones(dir.path(), QStringLiteral("stereo.wav"), 2, 10);
    const auto c = monitored(stereo, 2.0, 1.5, 4.0);
    const QList<MediaComposition::Track> audio = c->tracks(MediaComposition::TrackKind::audio);
    ASSERT_EQ(audio.size(), 1);
    ASSERT_EQ(audio[0].segments.size(), 1);
    // The single segment is read from the source start, placed after the lead and cut to what is
    // left of the clip: 4.0 − 1.5 = 2.5 s.
    const MediaComposition::Segment& s = audio[0].segments[0];
    EXPECT_EQ(s.path, stereo); // two channels are never mixed
    EXPECT_DOUBLE_EQ(s.sourceStart.seconds(), 2.0);
    EXPECT_DOUBLE_EQ(s.at.seconds(), 1.5);
    EXPECT_DOUBLE_EQ(s.duration.seconds(), 2.5);

    // Rendering 4 s at 48 kHz yields 192000 samples on each side.
    const std::optional<StereoSignal> out = CompositionAudioRenderer::renderStereo(*c, MediaTimeOps::make(4, 1));
    ASSERT_TRUE(out);
    ASSERT_EQ(out->left.size(), 192000u);
    // The first 72000 samples (1.5 s × 48000) fall inside the lead and must be exact silence, not
    // merely quiet.
    EXPECT_EQ(rms(out->left, 0, 72000), 0.0);
    // A sine of amplitude 0.2 has an RMS of 0.2 / √2 ≈ 0.141, and the tolerance of 0.01 allows for
    // the segment edges.
    EXPECT_NEAR(rms(out->left, 72000, 192000), 0.2 / std::sqrt(2.0), 0.01);
    // Stereo stays stereo: the right side carries channel 2 only.
    EXPECT_NEAR(rms(out->right, 72000, 192000), 0.2 / std::sqrt(2.0), 0.01);
}

TEST(EditorMonitorAudio, NoSoundInsideTheClipOrOfflineMediaLeaveItSilent)
{
    QTemporaryDir dir;
    const QString stereo = tones(dir.path(), QStringLiteral("stereo.wav"), 2, 4);
    LogCapture log;
    // A lead equal to the clip duration leaves no room for sound, so no track is added at all and
    // a log line explains why.
    EXPECT_TRUE(monitored(stereo, 0, 4.0, 4.0)->tracks().isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral(
        "[Editor] Audio lead 4.000s >= clip duration 4.000s — no sound inside this clip, leaving it silent")));
    // A path with no file behind it also ends in an empty composition rather than a failed wait.
    EXPECT_TRUE(monitored(dir.path() + QStringLiteral("/gone.wav"), 0, 0, 4.0)->tracks().isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral(
        "[Editor] ⚠️ No audio track in 'gone.wav' — this clip will be SILENT (mixdown: no, raw source, file present: NO)")));
}

TEST(EditorMonitorAudio, MultichannelRecordingsPlayTheirMixOnBothSides)
{
    QTemporaryDir dir;
    using T = ChannelAnalyzerTests;
    const QString four = T::writeMultichannelWAV(dir.filePath(QStringLiteral("four.wav")),
                                                 {T::speech(1, 1.0f, 115), T::speech(2, 0.5f, 210), T::speech(3, 0.3f, 115),
                                                  T::speech(4, 0.3f, 190)},
                                                 T::discreteFourTag, 1);
    // No lead and a source start of 1 s, so any offset seen in the segment comes from the mixdown,
    // not the request.
    const auto c = monitored(four, 1.0, 0, 4.0);
    const QList<MediaComposition::Track> audio = c->tracks(MediaComposition::TrackKind::audio);
    ASSERT_EQ(audio.size(), 1);
    const MediaComposition::Segment& s = audio[0].segments.at(0);
    // A path other than the recording shows that the segment plays a separate mixdown file.
    EXPECT_NE(s.path, four);
    EXPECT_DOUBLE_EQ(s.sourceStart.seconds(), 0); // the mix begins at the clip's start
    const std::optional<StereoSignal> out = CompositionAudioRenderer::renderStereo(*c, MediaTimeOps::make(4, 1));
    ASSERT_TRUE(out);
    // Equal sides show that the mix is played as the same signal on left and right.
    EXPECT_EQ(out->left, out->right);
    // The raw track folds down to its first two channels; the mix holds all four.
    MediaComposition raw;
    // Reference composition: the raw four-channel file inserted directly for 4 s at time zero,
    // with no mixdown.
    ASSERT_TRUE(raw.insertTimeRange(raw.addTrack(MediaComposition::TrackKind::audio), four, MediaTimeOps::zero(),
                                    MediaTimeOps::make(4, 1), MediaTimeOps::zero()));
    const std::optional<StereoSignal> folded = CompositionAudioRenderer::renderStereo(raw, MediaTimeOps::make(4, 1));
    ASSERT_TRUE(folded);
    // Compared over the whole 4 s, the mix must carry more energy than the two-channel fold-down.
    EXPECT_GT(rms(out->left, 0, 192000), rms(folded->left, 0, 192000));
}
