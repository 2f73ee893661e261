// Where the picture and sound of an event clip come from: the media table per kind of clip,
// leads and starts, conformed spans, and the editor's event-clip lookup.
#include "editor/EditorState.h"
#include "editor/EventDirectMediaBuilder.h"

#include <gtest/gtest.h>

namespace {

using namespace EventDirectMediaBuilder;

// Builds a local URL under /media/; no test here reads these files.
QUrl file(const char* name)
{
    return QUrl::fromLocalFile(QStringLiteral("/media/") + QLatin1String(name));
}

// Every clip starts at source timecode 3600 s and lasts 20 s; picture and sound are optional, so
// one builder covers clips with and without media.
EventClipInfo clip(const QString& name, EventClipInfo::ClipType type, std::optional<QUrl> video,
                   std::optional<ExactTime> videoStartTC, std::optional<QUrl> audio = std::nullopt)
{
    EventClipInfo::Init init;
    init.clipName = name;
    init.clipType = type;
    init.sourceStartTC = ExactTime(3600);
    init.duration = ExactTime(20);
    init.videoURL = std::move(video);
    init.videoStartTC = videoStartTC;
    init.audioURL = std::move(audio);
    return EventClipInfo(init);
}

// Converts to seconds so the expected values can be written as plain doubles.
double sec(const MediaTime& t)
{
    return t.seconds();
}

// These match the start and length that clip() gives every clip, so the viewed span is the clip's
// whole span.
const ExactTime clipStart(3600);
const ExactTime clipDuration(20);

TEST(EventDirectMediaBuilder, MediaTable)
{
    const EventClipInfo camA = clip(QStringLiteral("A"), EventClipInfo::ClipType::assetClip, file("a.mov"), ExactTime(3600));
    const EventClipInfo camB = clip(QStringLiteral("B"), EventClipInfo::ClipType::assetClip, file("b.mov"),
                                    ExactTime(36025, 10)); // starts 2.5 s after the clip
    const EventClipInfo camNoPicture = clip(QStringLiteral("C"), EventClipInfo::ClipType::assetClip, std::nullopt, std::nullopt);
    // The multicam file starts at 3599, one second before the clip, so its reads begin 1 s into
    // the file (rawStart 1, videoStart 1).
    EventClipInfo mc = clip(QStringLiteral("MC"), EventClipInfo::ClipType::mcClip, file("mc.mov"), ExactTime(3599));
    EventClipInfo sync = clip(QStringLiteral("S"), EventClipInfo::ClipType::syncClip, file("s.mov"), ExactTime(3600));
    EventClipGroup::Init groupInit;
    groupInit.groupName = QStringLiteral("Take 1");
    groupInit.cameras = {camA, camB, camNoPicture};
    groupInit.mcClip = mc;
    groupInit.audioURL = file("take.wav");
    // The group's sound starts at 3598, 2 s before the clip, which is why every case expects audio
    // start 2 with no lead.
    groupInit.audioStartTC = ExactTime(3598);
    groupInit.duration = ExactTime(20);
    const EventClipGroup group(groupInit);

    struct Case {
        const char* name;
        EventClipInfo viewed;
        int camera;
        std::optional<QString> activeCamera;
        QUrl videoUrl;
        double rawStart, lead, videoStart, wanted;
        double audioStart, audioLead;
    };
    // rawStart is the clip's start minus the file's start. A negative value becomes black lead,
    // and wanted is the duration minus the lead. For camera 1: 3600 − 3602.5 = −2.5, giving lead
    // 2.5, videoStart 0 and wanted 20 − 2.5 = 17.5.
    const Case cases[] = {
        // A synchronised clip never has an active camera, whatever the index.
        {"sync, camera 3", sync, 3, std::nullopt, file("s.mov"), 0, 0, 0, 20, 2, 0},
        // Camera 1's file starts 2.5 s after the clip: black lead, reading from the file's start.
        {"multicam, camera 1", mc, 1, QStringLiteral("B"), file("b.mov"), -2.5, 2.5, 0, 17.5, 2, 0},
        {"multicam, anchor camera", mc, 0, QStringLiteral("A"), file("a.mov"), 0, 0, 0, 20, 2, 0},
        // A camera without picture, or an index outside the cameras: the multicam clip's own timing.
        {"multicam, camera without picture", mc, 2, std::nullopt, file("mc.mov"), 1, 0, 1, 20, 2, 0},
        {"multicam, index out of range", mc, 7, std::nullopt, file("mc.mov"), 1, 0, 1, 20, 2, 0},
        {"multicam, negative index", mc, -1, std::nullopt, file("mc.mov"), 1, 0, 1, 20, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Plan plan = resolve(c.viewed.clipName, clipStart, clipDuration, c.viewed, group, c.camera);
        // Compares by camera name, with no active camera mapped to nullopt.
        EXPECT_EQ(plan.activeCamera ? std::optional<QString>(plan.activeCamera->clipName) : std::nullopt, c.activeCamera);
        ASSERT_TRUE(plan.video);
        EXPECT_EQ(plan.video->url, c.videoUrl);
        EXPECT_DOUBLE_EQ(sec(plan.video->rawStart), c.rawStart);
        EXPECT_DOUBLE_EQ(sec(plan.video->lead), c.lead);
        EXPECT_DOUBLE_EQ(sec(plan.video->videoStart), c.videoStart);
        EXPECT_DOUBLE_EQ(sec(plan.video->wanted), c.wanted);
        // Without a conform map the source span equals the wanted span.
        EXPECT_EQ(plan.video->sourceSpan, plan.video->wanted);
        EXPECT_TRUE(plan.video->hasMaterial());
        // The sound follows the viewed event clip (here the group's file), never the camera.
        ASSERT_TRUE(plan.audio);
        EXPECT_EQ(plan.audio->url, file("take.wav"));
        EXPECT_DOUBLE_EQ(sec(plan.audio->start), c.audioStart);
        EXPECT_DOUBLE_EQ(sec(plan.audio->lead), c.audioLead);
    }
}

TEST(EventDirectMediaBuilder, SoundAnchors)
{
    EventClipInfo::Init init;
    init.clipName = QStringLiteral("S");
    init.clipType = EventClipInfo::ClipType::syncClip;
    init.videoURL = file("s.mov");
    init.videoStartTC = ExactTime(3600);
    init.audioURL = file("s.wav");
    init.audioStartTC = ExactTime(0); // overridden by the in-point
    init.soundInPoint = ExactTime(100);
    init.soundAssetStart = ExactTime(203, 2); // the sound starts 1.5 s after the clip's first frame
    const EventClipInfo late(init);
    // The sound asset starts at 203/2 = 101.5 s against an in-point of 100 s. That puts it 1.5 s
    // late, so reading starts at 0 after 1.5 s of lead, a raw start of −1.5.
    Plan plan = resolve(late.clipName, clipStart, clipDuration, late, std::nullopt, 0);
    ASSERT_TRUE(plan.audio);
    EXPECT_DOUBLE_EQ(sec(plan.audio->start), 0);
    EXPECT_DOUBLE_EQ(sec(plan.audio->lead), 1.5);
    EXPECT_DOUBLE_EQ(sec(plan.audio->rawStart()), -1.5);
    ASSERT_TRUE(plan.video);
    EXPECT_DOUBLE_EQ(sec(plan.video->lead), 0); // the picture is unaffected

    // With an in-point of 25/2 = 12.5 s and an asset start of 0, reading starts 12.5 s into the
    // sound with no lead.
    init.soundInPoint = ExactTime(25, 2);
    init.soundAssetStart = ExactTime(0);
    const EventClipInfo inside(init);
    plan = resolve(inside.clipName, clipStart, clipDuration, inside, std::nullopt, 0);
    EXPECT_DOUBLE_EQ(sec(plan.audio->start), 12.5);
    EXPECT_DOUBLE_EQ(sec(plan.audio->lead), 0);

    // No sound anywhere, no picture anywhere: both plans absent.
    const EventClipInfo bare = clip(QStringLiteral("X"), EventClipInfo::ClipType::assetClip, std::nullopt, std::nullopt);
    plan = resolve(bare.clipName, clipStart, clipDuration, bare, std::nullopt, 0);
    EXPECT_FALSE(plan.audio);
    EXPECT_FALSE(plan.video);
    // A name with neither an event clip nor a group resolves to no media at all.
    plan = resolve(QStringLiteral("unknown"), clipStart, clipDuration, std::nullopt, std::nullopt, 0);
    EXPECT_FALSE(plan.audio);
    EXPECT_FALSE(plan.video);
}

TEST(EventDirectMediaBuilder, ConformAndLeadLimits)
{
    EventClipInfo::Init init;
    init.clipName = QStringLiteral("V");
    init.videoURL = file("v.mov");
    init.videoStartTC = ExactTime(3600);
    // With the map's 1000-to-1001 ratio, the 10 s wanted span reads 10 × 1001/1000 = 10.01 s of
    // source.
    init.conform = ConformMap {ExactTime(0), ExactTime(1000), ExactTime(0), ExactTime(1001)};
    const EventClipInfo conformed(init);
    Plan plan = resolve(conformed.clipName, clipStart, ExactTime(10), conformed, std::nullopt, 0);
    ASSERT_TRUE(plan.video);
    EXPECT_DOUBLE_EQ(sec(plan.video->wanted), 10.0);
    EXPECT_NEAR(sec(plan.video->sourceSpan), 10.01, 1e-9);

    init.conform.reset();
    init.videoStartTC = ExactTime(3620); // starts a whole clip length late
    const EventClipInfo late(init);
    plan = resolve(late.clipName, clipStart, clipDuration, late, std::nullopt, 0);
    // The lead of 3620 − 3600 = 20 s uses up the whole 20 s clip, so nothing is wanted and the
    // plan has no material.
    EXPECT_DOUBLE_EQ(sec(plan.video->lead), 20.0);
    EXPECT_DOUBLE_EQ(sec(plan.video->wanted), 0.0);
    EXPECT_FALSE(plan.video->hasMaterial());

    // −5/2 = −2.5 s becomes 2.5 s of lead from the file's start; +2.5 s becomes a start 2.5 s in
    // with no lead.
    const LeadSplit negative = leadSplit(MediaTime {-5, 2});
    EXPECT_DOUBLE_EQ(sec(negative.start), 0);
    EXPECT_DOUBLE_EQ(sec(negative.lead), 2.5);
    const LeadSplit positive = leadSplit(MediaTime {5, 2});
    EXPECT_DOUBLE_EQ(sec(positive.start), 2.5);
    EXPECT_DOUBLE_EQ(sec(positive.lead), 0);

    // With no second time the offset is 0; 10 against 4 gives 6; 4 against 10 gives 0 rather than
    // −6.
    EXPECT_DOUBLE_EQ(sec(EditorState::sourceOffset(MediaTime {10, 1}, std::nullopt)), 0);
    EXPECT_DOUBLE_EQ(sec(EditorState::sourceOffset(MediaTime {10, 1}, MediaTime {4, 1})), 6);
    EXPECT_DOUBLE_EQ(sec(EditorState::sourceOffset(MediaTime {4, 1}, MediaTime {10, 1})), 0);
}

TEST(EventDirectMediaBuilder, EditorLooksUpEventClipsAndGroups)
{
    const EventClipInfo camA = clip(QStringLiteral("A"), EventClipInfo::ClipType::assetClip, file("a.mov"), ExactTime(3600));
    const EventClipInfo mc = clip(QStringLiteral("MC"), EventClipInfo::ClipType::mcClip, file("mc.mov"), ExactTime(3600));
    const EventClipInfo loose = clip(QStringLiteral("L"), EventClipInfo::ClipType::assetClip, file("l.mov"), ExactTime(3600));
    EventClipGroup::Init groupInit;
    groupInit.groupName = QStringLiteral("T");
    groupInit.cameras = {camA};
    groupInit.mcClip = mc;
    EditorState editor;
    // MC appears only as the group's multicam clip and A both in the clip list and among the
    // cameras, while L appears only in the list.
    editor.eventGroups = {EventClipGroup(groupInit)};
    editor.eventClips = {camA, loose};

    // The multicam clip is found through its group even though it is not in eventClips.
    EditorState::ResolvedEventClip r = editor.resolvedEventClip(QStringLiteral("MC"));
    ASSERT_TRUE(r.eventClip && r.group);
    EXPECT_EQ(r.eventClip->id, mc.id);
    r = editor.resolvedEventClip(QStringLiteral("A"));
    ASSERT_TRUE(r.eventClip && r.group);
    EXPECT_EQ(r.eventClip->id, camA.id);
    EXPECT_EQ(r.group->groupName, QStringLiteral("T"));
    // A clip outside every group resolves to the clip with no group.
    r = editor.resolvedEventClip(QStringLiteral("L"));
    EXPECT_TRUE(r.eventClip);
    EXPECT_FALSE(r.group);
    r = editor.resolvedEventClip(QStringLiteral("none"));
    EXPECT_FALSE(r.eventClip || r.group);
}

}
