// The QtMultimedia player on a short clip that the test makes with the ffmpeg tool: load, seek
// to a frame, play half a second, pause and report the position; a composition with a lead.
#include "media/MediaComposition.h"
#include "player/CompositionPlayer.h"
#include "app/editor/EditorTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QVideoFrame>
#include <QVideoSink>
#include <gtest/gtest.h>

namespace {

using EditorTestSupport::waitUntil;

// A 4 s clip at 24 fps (or the given rate): a test picture and a 440 Hz tone.
QString makeClip(const QString& dir, const QString& rate = QStringLiteral("24"))
{
    const QString path = dir + QStringLiteral("/clip-%1.mp4").arg(QString(rate).replace(u'/', u'-'));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=size=160x120:rate=%1:duration=4").arg(rate),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=440:duration=4:sample_rate=48000"), QStringLiteral("-c:v"),
                  QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest"), path});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return {};
    return path;
}

MediaComposition wholeClip(const QString& path, const MediaTime& lead = MediaTimeOps::zero())
{
    MediaComposition c;
    const MediaTime length = MediaTimeOps::make(4, 1);
    EXPECT_TRUE(c.insertTimeRange(c.addTrack(MediaComposition::TrackKind::video), path, MediaTimeOps::zero(), length, lead));
    EXPECT_TRUE(c.insertTimeRange(c.addTrack(MediaComposition::TrackKind::audio), path, MediaTimeOps::zero(), length, lead));
    return c;
}

}

TEST(CompositionPlayer, LoadsSeeksToAFramePlaysAndReportsThePosition)
{
    QTemporaryDir dir;
    const QString clip = makeClip(dir.path());
    ASSERT_FALSE(clip.isEmpty()) << "ffmpeg could not make the test clip";

    CompositionPlayer player(wholeClip(clip));
    QVideoSink sink;
    int frames = 0;
    QObject::connect(&sink, &QVideoSink::videoFrameChanged, [&frames](const QVideoFrame& f) { frames += f.isValid(); });
    player.setVideoSink(&sink);
    bool ready = false;
    double readyDuration = 0;
    player.setReadyObserver([&](double d) {
        ready = true;
        readyDuration = d;
    });
    ASSERT_TRUE(waitUntil([&] { return ready; }, 60000));
    EXPECT_NEAR(readyDuration, 4.0, 0.05);

    // Frame 36 at 24 fps.
    bool landed = false;
    player.seek(36.0 / 24, [&] { landed = true; });
    ASSERT_TRUE(waitUntil([&] { return landed; }, 60000));
    EXPECT_DOUBLE_EQ(player.currentSeconds(), 1.5);

    // Half a second of play, waited for (with the observer's reports and a picture) rather than
    // timed: the clock of the player is the wall clock, so the position it reports is checked
    // against the time that really passed between play and pause, however busy the machine is.
    std::vector<double> reports;
    player.setPeriodicTimeObserver(1.0 / 24, [&](double t) { reports.push_back(t); });
    QElapsedTimer outer;
    outer.start();
    player.play();
    QElapsedTimer inner;
    inner.start();
    ASSERT_TRUE(waitUntil([&] { return inner.elapsed() >= 500 && reports.size() >= 6 && frames > 0; }, 60000));
    const double playedAtLeast = inner.nsecsElapsed() / 1e9;
    player.pause();
    const double playedAtMost = outer.nsecsElapsed() / 1e9;
    const double position = player.currentSeconds();
    EXPECT_GE(position, std::min(1.5 + playedAtLeast, 4.0) - 1e-3);
    EXPECT_LE(position, std::min(1.5 + playedAtMost, 4.0) + 1e-3);
    EXPECT_GE(reports.size(), 6u);
    for (size_t i = 1; i < reports.size(); ++i)
        EXPECT_GE(reports[i], reports[i - 1]);
    // Paused, the position stands.
    EXPECT_FALSE(waitUntil([&] { return player.currentSeconds() != position; }, 200));
    EXPECT_GT(frames, 0) << "no picture reached the sink";
}

// Right after loading, before anything played, a seek shows a picture: the segment players are
// paused, not left stopped.
TEST(CompositionPlayer, SeeksShowAPictureBeforeTheFirstPlay)
{
    QTemporaryDir dir;
    const QString clip = makeClip(dir.path(), QStringLiteral("24000/1001"));
    ASSERT_FALSE(clip.isEmpty()) << "ffmpeg could not make the test clip";
    CompositionPlayer player(wholeClip(clip));
    QVideoSink sink;
    int pictures = 0;
    QObject::connect(&sink, &QVideoSink::videoFrameChanged, [&](const QVideoFrame& f) { pictures += f.isValid(); });
    player.setVideoSink(&sink);
    bool ready = false;
    player.setReadyObserver([&](double) { ready = true; });
    ASSERT_TRUE(waitUntil([&] { return ready; }));
    for (const int k : {3, 27, 50}) {
        SCOPED_TRACE(k);
        pictures = 0;
        player.seek(k * 1001.0 / 24000);
        ASSERT_TRUE(waitUntil([&] { return pictures > 0; }, 15000)) << "no picture after the seek";
    }
    EXPECT_EQ(player.rate(), 0);
}

TEST(CompositionPlayer, StopsAtEitherEndAndRunsBackwards)
{
    QTemporaryDir dir;
    const QString clip = makeClip(dir.path());
    ASSERT_FALSE(clip.isEmpty());
    // The clip placed after a lead of 1 s of black and silence.
    CompositionPlayer player(wholeClip(clip, MediaTimeOps::make(1, 1)));
    EXPECT_DOUBLE_EQ(player.durationSeconds(), 5.0);
    int ends = 0;
    QObject::connect(&player, &CompositionPlayer::reachedEnd, [&ends] { ++ends; });
    player.seek(4.8);
    player.setRate(2);
    ASSERT_TRUE(waitUntil([&] { return ends == 1; }, 60000));
    EXPECT_DOUBLE_EQ(player.currentSeconds(), 5.0);
    EXPECT_EQ(player.rate(), 0);

    player.seek(0.3);
    player.setRate(-1);
    ASSERT_TRUE(waitUntil([&] { return ends == 2; }, 60000));
    EXPECT_DOUBLE_EQ(player.currentSeconds(), 0);
    // Seeks are limited to the composition.
    player.seek(-2);
    EXPECT_DOUBLE_EQ(player.currentSeconds(), 0);
    player.seek(99);
    EXPECT_DOUBLE_EQ(player.currentSeconds(), 5);
}

TEST(MediaComposition, InsertChecksTheStreamAndTheRange)
{
    QTemporaryDir dir;
    const QString clip = makeClip(dir.path());
    ASSERT_FALSE(clip.isEmpty());
    MediaComposition c;
    const int audio = c.addTrack(MediaComposition::TrackKind::audio);
    QString error;
    EXPECT_FALSE(c.insertTimeRange(audio, dir.path() + QStringLiteral("/missing.wav"), MediaTimeOps::zero(),
                                   MediaTimeOps::make(1, 1), MediaTimeOps::zero(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("missing.wav")));
    EXPECT_FALSE(c.insertTimeRange(audio, clip, MediaTimeOps::make(5, 1), MediaTimeOps::make(1, 1), MediaTimeOps::zero(), &error));
    EXPECT_FALSE(c.insertTimeRange(audio, clip, MediaTimeOps::zero(), MediaTimeOps::zero(), MediaTimeOps::zero(), &error));
    EXPECT_TRUE(c.isEmpty());
    // A range past the end is shortened to the stream; a scaled segment maps its time.
    ASSERT_TRUE(c.insertTimeRange(audio, clip, MediaTimeOps::make(3, 1), MediaTimeOps::make(5, 1), MediaTimeOps::make(1, 2)));
    EXPECT_NEAR(c.duration().seconds(), 1.5, 0.05);
    const int video = c.addTrack(MediaComposition::TrackKind::video);
    ASSERT_TRUE(c.insertTimeRange(video, clip, MediaTimeOps::zero(), MediaTimeOps::make(2, 1), MediaTimeOps::make(1, 1)));
    ASSERT_TRUE(c.scaleTimeRange(video, MediaTimeOps::make(1, 1), MediaTimeOps::make(2, 1), MediaTimeOps::make(4, 1)));
    const MediaComposition::Segment& s = c.tracks()[video].segments[0];
    EXPECT_DOUBLE_EQ(s.sourceSeconds(3.0), 1.0);
    EXPECT_DOUBLE_EQ(c.duration().seconds(), 5.0);
}
