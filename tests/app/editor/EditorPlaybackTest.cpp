// The editor's playback against a recording fake player: shuttle and labels, the gesture hold,
// the end rules of playing, following the player, follow-scrolling, skimming and frame steps,
// and the media loading around it (time base, load generations, camera switching).
#include "EditorTestSupport.h"
#include "LogCapture.h"

#include "editor/EditorState.h"
#include "media/MediaComposition.h"
#include "player/CompositionPlayer.h"
#include "model/AppState.h"

#include <QThreadPool>
#include <gtest/gtest.h>

using namespace EditorTestSupport;

namespace {

class RecordingPlayer : public FakePlayer {
public:
    void seek(double seconds, double before, double after, std::function<void()> done) override
    {
        seeks.push_back({seconds, before, after});
        FakePlayer::seek(seconds, before == 0 && after == 0);
        if (done)
            done();
    }
    void setPitchAlgorithm(PitchAlgorithm a) override { algorithm = a; }
    void setPeriodicTimeObserver(double interval, std::function<void(double)> tick) override
    {
        observerInterval = interval;
        this->tick = std::move(tick);
    }
    struct Seek {
        double seconds, before, after;
    };
    std::vector<Seek> seeks;
    PitchAlgorithm algorithm = PitchAlgorithm::timeDomain;
    double observerInterval = 0;
    std::function<void(double)> tick;
};

struct PlaybackFixture {
    AppState state;
    EditorState editor;
    FakeScrollView view;
    std::shared_ptr<RecordingPlayer> player = std::make_shared<RecordingPlayer>();
    double now = 100;

    PlaybackFixture()
    {
        editor.setAppState(&state);
        editor.uptimeSource = [this] { return now; };
        editor.setClips({clipData(QStringLiteral("A"), 0, 240)});
        editor.setClipDuration(10);
        editor.setVideoPlayer(player);
    }
};

TEST(EditorPlayback, ShuttleRatesLabelsAndSoundPlans)
{
    PlaybackFixture f;
    struct Step {
        int direction;
        float rate;
        const char* label;
        bool playing;
    };
    // L, L, L from stop; a fourth L stays at 4×; J going forward jumps to -1; J, J; L going
    // backwards jumps to 1; K stops.
    const Step steps[] = {{1, 1, "▶", true},   {1, 2, "▶ 2×", true},  {1, 4, "▶ 4×", true},
                          {1, 4, "▶ 4×", true}, {-1, -1, "◀", true},   {-1, -2, "◀ 2×", true},
                          {-1, -4, "◀ 4×", true}, {-1, -4, "◀ 4×", true}, {1, 1, "▶", true},
                          {0, 0, "STOP", false}};
    for (const Step& s : steps) {
        f.editor.shuttle(s.direction);
        EXPECT_EQ(f.editor.jklLabel(), QString::fromUtf8(s.label)) << s.direction;
        EXPECT_EQ(f.editor.isPlaying(), s.playing);
        if (s.playing) {
            EXPECT_FLOAT_EQ(f.player->rate(), s.rate);
        }
    }
    // 2× and 4× play spectral, 1× time domain; a stop ducks the sound.
    f.editor.shuttle(1);
    f.editor.shuttle(1);
    EXPECT_EQ(f.player->algorithm, TimelinePlayer::PitchAlgorithm::spectral);
    f.editor.shuttle(0);
    EXPECT_TRUE(f.editor.isDucking);
    EXPECT_FLOAT_EQ(f.player->volume(), 0);
    f.editor.play();
    EXPECT_FALSE(f.editor.isDucking);
    EXPECT_FLOAT_EQ(f.player->volume(), 1);
    EXPECT_EQ(f.player->algorithm, TimelinePlayer::PitchAlgorithm::timeDomain);
    EXPECT_EQ(f.editor.jklLabel(), QStringLiteral("STOP")); // plain play keeps the index at 0

    EXPECT_EQ(ShuttleAudioEngine::plan(-1), ShuttleAudioEngine::audibleTimeDomain());
    EXPECT_EQ(ShuttleAudioEngine::planForSlowMotion(0.25).pitchAlgorithm, TimelinePlayer::PitchAlgorithm::varispeed);
    EXPECT_FALSE(ShuttleAudioEngine::planForSlowMotion(0).audible);

    // Without a player the shuttle does nothing.
    f.editor.pause(true);
    f.editor.setVideoPlayer(nullptr);
    f.editor.shuttle(1);
    EXPECT_FALSE(f.editor.isPlaying());
}

TEST(EditorPlayback, GestureHoldResumesTheHeldSpeed)
{
    PlaybackFixture f;
    // Playing at 1×: the hold freezes, mouse-up resumes at 1×.
    f.editor.play();
    f.editor.beginPlaybackGestureHold();
    EXPECT_FALSE(f.editor.isPlaying());
    EXPECT_EQ(f.editor.playbackGestureHoldSpeed, 0);
    f.editor.endPlaybackGestureHold();
    EXPECT_TRUE(f.editor.isPlaying());
    EXPECT_FLOAT_EQ(f.player->rate(), 1);
    EXPECT_FALSE(f.editor.playbackGestureHoldSpeed);

    // Shuttling at 4×: resumes at 4×, although the pause set the live index to 0; a second
    // begin keeps the first held index.
    f.editor.shuttle(1);
    f.editor.shuttle(1);
    f.editor.shuttle(1);
    f.editor.beginPlaybackGestureHold();
    EXPECT_EQ(f.editor.shuttleSpeed(), 0);
    f.editor.beginPlaybackGestureHold();
    EXPECT_EQ(f.editor.playbackGestureHoldSpeed, 3);
    f.editor.endPlaybackGestureHold();
    EXPECT_EQ(f.editor.shuttleSpeed(), 3);
    EXPECT_FLOAT_EQ(f.player->rate(), 4);
    EXPECT_EQ(f.editor.jklLabel(), QStringLiteral("▶ 4×"));

    // Stopped: no hold is taken and mouse-up does not start playback; a second end does nothing.
    f.editor.pause(true);
    f.editor.beginPlaybackGestureHold();
    EXPECT_FALSE(f.editor.playbackGestureHoldSpeed);
    f.editor.endPlaybackGestureHold();
    f.editor.endPlaybackGestureHold();
    EXPECT_FALSE(f.editor.isPlaying());
}

TEST(EditorPlayback, GestureHoldKeepsABackwardShuttleAndRearmsAfterAStoppedBegin)
{
    PlaybackFixture f;
    // J once: shuttling backwards at 1× (index -1); the hold keeps the direction.
    f.editor.shuttle(-1);
    f.editor.beginPlaybackGestureHold();
    EXPECT_EQ(f.editor.playbackGestureHoldSpeed, -1);
    f.editor.endPlaybackGestureHold();
    EXPECT_EQ(f.editor.shuttleSpeed(), -1);
    EXPECT_FLOAT_EQ(f.player->rate(), -1);
    EXPECT_TRUE(f.editor.isPlaying());

    // A begin while stopped leaves nothing behind: the next begin after play() captures 1×.
    f.editor.pause(true);
    f.editor.beginPlaybackGestureHold();
    f.editor.play();
    f.editor.beginPlaybackGestureHold();
    EXPECT_EQ(f.editor.playbackGestureHoldSpeed, 0);
    EXPECT_FALSE(f.editor.isPlaying());
}

TEST(EditorPlayback, PlayheadAdvanceEndRules)
{
    using K = EditorState::PlayheadAdvanceKind;
    struct Case {
        double t, d;
        float rate;
        K kind;
        double seconds;
    };
    const Case cases[] = {
        {0, 10, -1, K::startReached, 0},       // reverse reaching exactly 0
        {-4.0 / 24, 10, -4, K::startReached, 0}, // overshooting below 0 at -4×
        {0, 10, 1, K::position, 0},            // forward from 0 is no stop
        {0, 10, 4, K::position, 0},
        {0, 10, 0, K::position, 0},            // a report at 0 with rate 0 is no reverse stop
        {10, 10, 1, K::endReached, 0},         // the end and past it
        {10.2, 10, 2, K::endReached, 0},
        {10, 10, 0, K::endReached, 0},         // the player halted itself at the end
        {10, 10, -0.25f, K::position, 10},     // reverse from exactly the end plays
        {10.1, 10, -1, K::position, 10},       // a reverse report beyond the end: the end
        {4.5, 10, 1, K::position, 4.5},
    };
    for (const Case& c : cases) {
        const EditorState::PlayheadAdvance a = EditorState::playheadAdvance(c.t, c.d, c.rate);
        EXPECT_EQ(a.kind, c.kind) << c.t << " " << c.rate;
        if (c.kind == K::position) {
            EXPECT_DOUBLE_EQ(a.seconds, c.seconds);
        }
    }

    PlaybackFixture f;
    f.editor.setPlayheadSeconds(3);
    f.editor.shuttle(-1);
    f.editor.advancePlayhead(-0.1, 10);
    EXPECT_DOUBLE_EQ(f.editor.playheadSeconds(), 0);
    EXPECT_FALSE(f.editor.isPlaying());
    f.editor.setPlayheadSeconds(9.9);
    f.editor.play();
    f.editor.advancePlayhead(10.05, 10);
    EXPECT_DOUBLE_EQ(f.editor.playheadSeconds(), 9.9); // the playhead stays where it was
    EXPECT_FALSE(f.editor.isPlaying());
}

TEST(EditorPlayback, PausedPlayerMovesThePlayheadOnlyBeyondHalfAFrame)
{
    PlaybackFixture f;
    f.editor.setPlayheadSeconds(2);
    f.editor.syncPlayheadFromPlayer(2 + 0.4 / 24);
    EXPECT_DOUBLE_EQ(f.editor.playheadSeconds(), 2);
    f.editor.syncPlayheadFromPlayer(2.5);
    EXPECT_DOUBLE_EQ(f.editor.playheadSeconds(), 2.5);
    f.editor.syncPlayheadFromPlayer(12);
    EXPECT_DOUBLE_EQ(f.editor.playheadSeconds(), 10); // limited to the clip

    // Ignored while the editor's own seeks land, while skimming and during a blip.
    f.editor.appSeeksInFlight = 1;
    f.editor.syncPlayheadFromPlayer(5);
    f.editor.appSeeksInFlight = 0;
    f.editor.setSkimmerSeconds(1.0);
    f.editor.syncPlayheadFromPlayer(5);
    f.editor.setSkimmerSeconds(std::nullopt);
    f.editor.blipSuppressUntil = f.now + 0.01;
    f.editor.syncPlayheadFromPlayer(5);
    EXPECT_DOUBLE_EQ(f.editor.playheadSeconds(), 10);

    // Seeks count in flight until their completion reaches the main loop.
    f.editor.seek(3);
    EXPECT_EQ(f.editor.appSeeksInFlight, 1);
    ASSERT_TRUE(waitUntil([&] { return f.editor.appSeeksInFlight == 0; }));
    EXPECT_DOUBLE_EQ(f.player->seeks.back().seconds, 3);
    EXPECT_EQ(f.player->seeks.back().before, 0);
}

TEST(EditorPlayback, FollowScrollingContinuousAndPaged)
{
    PlaybackFixture f;
    f.editor.timelineScrollView = &f.view;
    f.editor.setFitPixelsPerSecond(100); // 10 s = 1000 px; viewport 800
    f.view.docWidth = 1000;
    f.view.frame = 800;
    f.editor.setViewportWidth(800);
    // Continuous: centred, inside the document's limits.
    f.editor.setPlayheadSeconds(6);
    f.editor.keepPlayheadVisible();
    EXPECT_DOUBLE_EQ(f.view.offset, 200);
    // A live user scroll is not overridden while it lasts; afterwards following resumes.
    f.view.offset = 0;
    f.editor.userScrollSuspendUntil = f.now + 1;
    f.editor.keepPlayheadVisible();
    EXPECT_DOUBLE_EQ(f.view.offset, 0);
    // A jump still reveals the playhead during the suspension.
    f.editor.seek(9.5);
    EXPECT_DOUBLE_EQ(f.view.offset, 200);
    f.now += 2;

    // Paged: nothing moves while the playhead is 20 px inside; crossing jumps to 20 %.
    f.editor.setIsContinuousScrollEnabled(false);
    f.view.offset = 0;
    f.editor.setPlayheadSeconds(7.7);
    f.editor.keepPlayheadVisible();
    EXPECT_DOUBLE_EQ(f.view.offset, 0);
    f.editor.setPlayheadSeconds(7.85);
    f.editor.keepPlayheadVisible();
    EXPECT_DOUBLE_EQ(f.view.offset, 200); // 785 - 160, limited to the document
    // seekVideoOnly never scrolls; a jump inside the view does not scroll.
    f.view.offset = 0;
    f.editor.seekVideoOnly(9.9);
    f.editor.seek(3);
    EXPECT_DOUBLE_EQ(f.view.offset, 0);
}

TEST(EditorPlayback, SkimmingScrubsWithoutMovingThePlayhead)
{
    PlaybackFixture f;
    f.editor.setPlayheadSeconds(2);
    f.editor.skimmerMoved(12.0);
    EXPECT_EQ(f.editor.skimmerSeconds(), 10.0);
    ASSERT_EQ(f.player->seeks.size(), 1u);
    EXPECT_DOUBLE_EQ(f.player->seeks[0].seconds, 10);
    EXPECT_DOUBLE_EQ(f.player->seeks[0].before, 0.5);
    // A second scrub within 0.08 s is ignored.
    f.editor.skimmerMoved(-3.0);
    EXPECT_EQ(f.editor.skimmerSeconds(), 0.0);
    EXPECT_EQ(f.player->seeks.size(), 1u);
    EXPECT_DOUBLE_EQ(f.editor.playheadSeconds(), 2);
    // Leaving the timeline returns the picture to the playhead.
    f.editor.skimmerEnded();
    EXPECT_FALSE(f.editor.skimmerSeconds());
    EXPECT_DOUBLE_EQ(f.player->seeks.back().seconds, 2);
    EXPECT_DOUBLE_EQ(f.editor.playheadSeconds(), 2);
    // Turning skimming off while hovering moves the playhead to the hovered time.
    f.editor.setSkimmerSeconds(4.0);
    f.editor.toggleSkimming();
    EXPECT_FALSE(f.editor.isSkimmingEnabled());
    EXPECT_DOUBLE_EQ(f.editor.playheadSeconds(), 4);
}

TEST(EditorPlayback, SlowMotionWrapsAndFrameStepsBlip)
{
    PlaybackFixture f;
    f.editor.setPlayheadSeconds(0);
    f.editor.slowMotionScrub(false);
    EXPECT_DOUBLE_EQ(f.editor.playheadSeconds(), 10);
    EXPECT_FLOAT_EQ(f.player->rate(), -0.25f);
    EXPECT_EQ(f.editor.jklLabel(), QStringLiteral("◀ SLOW"));
    EXPECT_EQ(f.player->algorithm, TimelinePlayer::PitchAlgorithm::varispeed);
    f.editor.slowMotionScrub(true);
    EXPECT_DOUBLE_EQ(f.editor.playheadSeconds(), 0);
    EXPECT_EQ(f.editor.jklLabel(), QStringLiteral("▶ SLOW"));
    f.editor.stopSlowMotionScrub();
    EXPECT_FALSE(f.editor.isPlaying());

    // One frame at 24 fps, with a 62.5 ms blip at rate 1 that ends back on the stepped frame.
    f.editor.setPlayheadSeconds(1);
    f.editor.stepForward(true);
    EXPECT_DOUBLE_EQ(f.editor.playheadSeconds(), 1 + 1.0 / 24);
    EXPECT_FLOAT_EQ(f.player->rate(), 1);
    EXPECT_DOUBLE_EQ(f.editor.blipSuppressUntil, f.now + 0.0625 + 0.05);
    ASSERT_TRUE(waitUntil([&] { return !f.player->playing && f.editor.isDucking; }, 2000));
    EXPECT_NEAR(f.player->seeks.back().seconds, 1 + 1.0 / 24, 1.0 / 600);
    f.editor.stepBackward(false);
    EXPECT_NEAR(f.editor.playheadSeconds(), 1, 1e-12);
}

// Every frame of a second, reached by a seek to its time and by frame steps: the player is sent
// a time that its media position (whole milliseconds) puts inside that frame, never the one
// before, also at the rates whose frames start between milliseconds.
TEST(EditorPlayback, ExactSeeksShowTheFrameThatHoldsThePlayhead)
{
    const TimecodeFrameRate rates[] = {TimecodeFrameRate::fps23_976(), TimecodeFrameRate::fps25(),
                                       TimecodeFrameRate::fps29_97(), TimecodeFrameRate::fps59_94()};
    for (const TimecodeFrameRate& rate : rates) {
        SCOPED_TRACE(rate.displayName().toStdString());
        PlaybackFixture f;
        f.editor.setVideoFrameRate(rate);
        // The clip sits 1001 frames into the sequence file, whose frame grid the player follows.
        f.editor.setClips({clipData(QStringLiteral("A"), 1000, 240), clipData(QStringLiteral("B"), 2001, 240)});
        f.editor.setCurrentClipIndex(1);
        f.editor.setClipDuration(100);
        const ExactTime frameRate = rate.rate();
        // The frame a player shows at a media position of ms milliseconds.
        const auto shownFrame = [&](double seconds) {
            const qint64 ms = CompositionPlayer::positionMilliseconds(seconds);
            return (ms * frameRate.numerator()) / (1000 * frameRate.denominator());
        };
        for (int k = 0; k <= rate.nominalFps(); ++k) {
            SCOPED_TRACE(k);
            const int64_t inFile = 1001 + k;
            f.editor.seek(k / f.editor.fps());
            EXPECT_EQ(shownFrame(f.player->seeks.back().seconds), inFile) << "seek";
            // A time inside the frame shows the same frame.
            f.editor.seek((k + 0.6) / f.editor.fps());
            EXPECT_EQ(shownFrame(f.player->seeks.back().seconds), inFile) << "inside";
        }
        f.editor.seek(0);
        for (int k = 1; k <= rate.nominalFps(); ++k) {
            f.editor.stepForward(false);
            EXPECT_EQ(shownFrame(f.player->seeks.back().seconds), 1001 + k) << "step " << k;
        }
    }
}

TEST(EditorPlayback, SequenceTimeBaseAndObserverInterval)
{
    PlaybackFixture f;
    f.editor.setClips({clipData(QStringLiteral("A"), 240, 240), clipData(QStringLiteral("B"), 480, 240),
                       clipData(QStringLiteral("C"), 960, 240)});
    f.editor.setCurrentClipIndex(1);
    EXPECT_DOUBLE_EQ(f.editor.clipAudioStartSeconds(), 10);
    f.editor.setPlayheadSeconds(2);
    EXPECT_DOUBLE_EQ(f.editor.absolutePlayheadTime(), 12);
    f.editor.seekVideoToClipStart();
    EXPECT_DOUBLE_EQ(f.player->seeks.back().seconds, 12);
    f.editor.setCurrentClipIndex(3);
    EXPECT_DOUBLE_EQ(f.editor.clipAudioStartSeconds(), 0);

    // The sequence file loads through the factory; reports come every 1/23 s at 23.976 and
    // are turned into clip time.
    f.editor.setCurrentClipIndex(1);
    f.state.setVideoFileURL(QUrl::fromLocalFile(QStringLiteral("/nonexistent/sequence.mov")));
    f.editor.setVideoFrameRate(EditorState::detectFrameRate(23.976f));
    auto next = std::make_shared<RecordingPlayer>();
    f.editor.setPlayerFactory([&](const MediaComposition&) { return next; });
    f.editor.loadMedia();
    ASSERT_EQ(f.editor.videoPlayer(), next);
    EXPECT_DOUBLE_EQ(next->observerInterval, 1.0 / 23);
    const double start = 240 / f.editor.fps();
    // The player is sent the start of the frame that holds the playhead (2 s is inside frame 47),
    // 240 frames into the sequence.
    EXPECT_NEAR(next->seeks.back().seconds, (240 + 47) * 1001.0 / 24000, 1e-9);
    ASSERT_TRUE(next->tick);
    ASSERT_TRUE(waitUntil([&] { return f.editor.appSeeksInFlight == 0; }));
    next->tick(start + 5);
    EXPECT_DOUBLE_EQ(f.editor.playheadSeconds(), 5);
}

// An imported event with one multicam clip and one synchronised clip, without media files.
struct EventPlaybackFixture : PlaybackFixture {
    ManualTimerSource clock;
    std::vector<std::shared_ptr<RecordingPlayer>> made;

    EventPlaybackFixture()
    {
        editor.setTimerSource(&clock);
        editor.setSaveAction([] {});
        editor.setVideoPlayer(nullptr);
        editor.setPlayerFactory([this](const MediaComposition&) {
            made.push_back(std::make_shared<RecordingPlayer>());
            return made.back();
        });
        EventImportResult::Init event;
        event.clips = {clip(QStringLiteral("MC"), EventClipInfo::ClipType::mcClip),
                       clip(QStringLiteral("SYNC"), EventClipInfo::ClipType::syncClip)};
        event.frameRate = 24;
        editor.loadFromEventDirect(EventImportResult(event), {}, &state);
    }
    static EventClipInfo clip(const QString& name, EventClipInfo::ClipType type)
    {
        EventClipInfo::Init init;
        init.clipName = name;
        init.clipType = type;
        init.sourceStartTC = ExactTime(3600);
        init.duration = ExactTime(10);
        return EventClipInfo(init);
    }
    // Lets the background composition builds finish and their results arrive.
    void settled()
    {
        QThreadPool::globalInstance()->waitForDone();
        waitUntil([] { return false; }, 100);
    }
};

TEST(EditorPlayback, OnlyTheNewestEventLoadInstallsItsPlayer)
{
    EventPlaybackFixture f;
    ASSERT_TRUE(f.editor.isEventDirectMode);
    f.settled();
    f.made.clear();
    f.editor.loadMedia();
    f.editor.loadMedia();
    f.settled();
    ASSERT_EQ(f.made.size(), 1u);
    EXPECT_EQ(f.editor.videoPlayer(), f.made[0]);
}

TEST(EditorPlayback, CameraSwitchKeepsTheShuttleSpeedAndSyncClipsIgnoreIt)
{
    EventPlaybackFixture f;
    f.settled();
    ASSERT_TRUE(f.editor.videoPlayer());
    f.editor.shuttle(1);
    f.editor.shuttle(1); // rate 2
    f.editor.switchCamera(1);
    f.settled();
    EXPECT_EQ(f.editor.activeCameraIndex(), 1);
    EXPECT_FLOAT_EQ(f.made.back()->rate(), 2);
    EXPECT_EQ(f.editor.videoPlayer(), f.made.back());

    f.editor.play(); // playing at index 0 continues at 1
    f.editor.switchCamera(0);
    f.settled();
    EXPECT_FLOAT_EQ(f.made.back()->rate(), 1);

    f.editor.pause(true);
    f.editor.loadClip(1);
    f.settled();
    const auto before = f.editor.videoPlayer();
    const int camera = f.editor.activeCameraIndex();
    LogCapture log;
    f.editor.switchCamera(camera + 1);
    f.settled();
    EXPECT_TRUE(log.contains(QStringLiteral("switchCamera(to: %1) ignored").arg(camera + 1)));
    EXPECT_EQ(f.editor.activeCameraIndex(), camera);
    EXPECT_EQ(f.editor.videoPlayer(), before);
}

}
