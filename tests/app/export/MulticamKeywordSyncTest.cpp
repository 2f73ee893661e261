#include "export/MulticamAngleSync.h"
#include "export/MulticamKeywordSync.h"

#include <gtest/gtest.h>

namespace {

// A take of two cameras and a multicam clip sharing one sound recording: camera 2's picture
// starts 3 s after camera 1's, the multicam clip's zero lies 1 s before camera 1's.
EventClipInfo member(const QString& name, int64_t soundIn, int64_t duration)
{
    EventClipInfo::Init init;
    init.clipName = name;
    init.duration = ExactTime(duration);
    init.soundAssetRef = QStringLiteral("sound");
    init.soundInPoint = ExactTime(soundIn);
    return EventClipInfo(init);
}

const QString kCam1 = QStringLiteral("12-1-1 Cam A");
const QString kCam2 = QStringLiteral("12-1-1 Cam B");
const QString kMc = QStringLiteral("12-1-1 MC");

EventClipGroup take(int64_t cam1Duration = 30)
{
    EventClipGroup::Init init;
    init.groupName = QStringLiteral("12-1-1");
    init.cameras = {member(kCam1, 100, cam1Duration), member(kCam2, 103, 30)};
    init.mcClip = member(kMc, 99, 35);
    return EventClipGroup(init);
}

EditorKeyword block(QUuid line, double start, double end, bool corrected = false)
{
    return EditorKeyword(line, start, end, ConfidenceLevel::high, corrected);
}

QList<std::pair<double, double>> spans(const QList<EditorKeyword>& blocks)
{
    QList<std::pair<double, double>> result;
    for (const EditorKeyword& b : blocks)
        result.append({b.startSeconds, b.endSeconds});
    return result;
}

using Spans = QList<std::pair<double, double>>;

}   // namespace

TEST(MulticamKeywordSyncTest, PropagatesTheWholePayloadThroughTheSoundGeometry)
{
    const QList<EventClipGroup> groups = {take()};
    ZusatztitelBlockData title;
    title.label = QStringLiteral("Sign");
    title.startSeconds = 10;
    title.endSeconds = 11;
    TimelineEditsMap store = {{kCam1, ClipTimelineEdits({block(QUuid::createUuid(), 10, 12)}, {title}, {{14, 15}}, 5.0,
                                                        20.0, true)},
                              {kCam2, ClipTimelineEdits({block(QUuid::createUuid(), 28, 29)}, {}, {}, 1.0)}};
    const auto result = MulticamKeywordSync::propagate(kCam1, store, groups, {}, 24);
    EXPECT_EQ(result.written, (QStringList {kCam2, kMc}));
    EXPECT_TRUE(result.unmappable.isEmpty());
    const ClipTimelineEdits& cam2 = store[kCam2];
    // Camera 2's own block after camera 1's window (which ends at 27 s on camera 2) stays.
    EXPECT_EQ(spans(cam2.keywords), (Spans {{7, 9}, {28, 29}}));
    EXPECT_EQ(cam2.zusatztitel.first().startSeconds, 7);
    EXPECT_EQ(cam2.crewTalk, (QList<TimeRange> {{11, 12}}));
    EXPECT_EQ(cam2.triggerStart, 2.0);
    EXPECT_EQ(cam2.triggerEnd, 17.0);
    EXPECT_EQ(cam2.userEdited, true);
    EXPECT_EQ(spans(store[kMc].keywords), (Spans {{11, 13}}));

    // Nothing changed: nothing written. An edit on the multicam clip reaches both cameras.
    EXPECT_TRUE(MulticamKeywordSync::propagate(kCam1, store, groups, {}, 24).isEmpty());
    store[kMc] = ClipTimelineEdits({block(QUuid::createUuid(), 4, 5)}, {}, {}, std::nullopt, std::nullopt, true);
    MulticamKeywordSync::propagate(kMc, store, groups, {}, 24);
    EXPECT_EQ(spans(store[kCam1].keywords), (Spans {{3, 4}}));
    EXPECT_EQ(spans(store[kCam2].keywords), (Spans {{0, 1}}));
    EXPECT_FALSE(store[kCam1].triggerStart);   // the source had none
}

TEST(MulticamKeywordSyncTest, ClipEdgesAndUnmappableMembers)
{
    // Camera 1 ends 20 s before camera 2's end (10 s long).
    const QList<EventClipGroup> groups = {take(10)};
    TimelineEditsMap store = {{kCam2, ClipTimelineEdits({block(QUuid::createUuid(), 2, 4),     // straddles cam 1's start
                                                         block(QUuid::createUuid(), 5, 9),     // straddles cam 1's end
                                                         block(QUuid::createUuid(), 15, 16),   // after cam 1
                                                         block(QUuid::createUuid(), 6, 6)})}};  // zero length
    MulticamKeywordSync::propagate(kCam2, store, groups, {}, 24);
    EXPECT_EQ(spans(store[kCam1].keywords), (Spans {{5, 7}, {8, 10}, {9, 9 + 1.0 / 24}}));

    // A member without any geometry is reported and left untouched; the others are written.
    EventClipGroup lonely = take();
    EventClipInfo::Init silent;
    silent.clipName = QStringLiteral("12-1-1 Cam C");
    silent.duration = ExactTime(30);
    lonely.cameras.append(EventClipInfo(silent));
    TimelineEditsMap other = {{kCam1, ClipTimelineEdits({block(QUuid::createUuid(), 10, 12)})}};
    const auto result = MulticamKeywordSync::propagate(kCam1, other, {lonely}, {}, 24);
    EXPECT_EQ(result.written, (QStringList {kCam2, kMc}));
    EXPECT_EQ(result.unmappable, QStringList {QStringLiteral("12-1-1 Cam C")});
    EXPECT_FALSE(other.contains(QStringLiteral("12-1-1 Cam C")));
    EXPECT_TRUE(MulticamKeywordSync::propagate(kCam1, other, {}, {}, 24).isEmpty());
}

TEST(MulticamKeywordSyncTest, DissolvedTakeCollectsTheUnionOnTheMulticamClip)
{
    const QList<EventClipGroup> groups = {take()};
    const QSet<QString> dissolved = {QStringLiteral("12-1-1")};
    const QUuid line1 = QUuid::createUuid(), line2 = QUuid::createUuid(), line3 = QUuid::createUuid(),
                ownLine = QUuid::createUuid();
    TimelineEditsMap store = {
        {kCam1, ClipTimelineEdits({block(line1, 1, 2), block(line2, 5, 6)}, {}, {{20, 21}}, 1.0, 25.0, true)},
        {kCam2, ClipTimelineEdits({block(line2, 2, 3), block(line3, 6, 7)}, {}, {{18, 19}}, 0.5, 20.0, true)},
        // Work on the multicam clip before it was dissolved: one block beyond both cameras' reach.
        {kMc, ClipTimelineEdits({block(ownLine, 34, 34.5), block(line1, 8, 9)}, {}, {}, std::nullopt, std::nullopt, true)}};
    const ClipTimelineEdits cam1Before = store[kCam1];
    const auto result = MulticamKeywordSync::propagate(kCam2, store, groups, dissolved, 24);
    EXPECT_EQ(result.written, QStringList {kMc});
    EXPECT_EQ(store[kCam1], cam1Before);
    const ClipTimelineEdits& mc = store[kMc];
    // Lines 1, 2 (once) and 3 at the multicam clip's positions, plus its own uncovered block.
    EXPECT_EQ(spans(mc.keywords), (Spans {{2, 3}, {6, 7}, {10, 11}, {34, 34.5}}));
    EXPECT_EQ(mc.keywords.last().keywordId, ownLine);
    EXPECT_EQ(mc.crewTalk, (QList<TimeRange> {{21, 23}}));   // 21–22 and 22–23 touch
    EXPECT_EQ(mc.triggerStart, 2.0);
    EXPECT_EQ(mc.triggerEnd, 26.0);
    EXPECT_TRUE(MulticamKeywordSync::propagate(kCam2, store, groups, dissolved, 24).isEmpty());
    // While dissolved the multicam clip never dictates.
    EXPECT_TRUE(MulticamKeywordSync::propagate(kMc, store, groups, dissolved, 24).isEmpty());
}

TEST(MulticamKeywordSyncTest, HealingNeedsExactlyOneAuthoredMember)
{
    const QList<EventClipGroup> groups = {take()};
    const auto automatic = [](double start) { return ClipTimelineEdits({block(QUuid::createUuid(), start, start + 1)}); };
    const ClipTimelineEdits authored({block(QUuid::createUuid(), 10, 12, true)}, {}, {}, std::nullopt, std::nullopt, true);
    TimelineEditsMap store = {{kCam1, automatic(1)}, {kCam2, authored}, {kMc, automatic(2)}};
    const auto healed = MulticamKeywordSync::healDivergentTake(kCam1, store, groups, {}, 24);
    EXPECT_EQ(healed.written, (QStringList {kCam1, kMc}));
    // Camera 1's own block before camera 2's window (from 3 s on camera 1) stays.
    EXPECT_EQ(spans(store[kCam1].keywords), (Spans {{1, 2}, {13, 15}}));
    EXPECT_TRUE(MulticamKeywordSync::healDivergentTake(kMc, store, groups, {}, 24).isEmpty());

    // Crew talk alone is not manual work; two authored members, or a dissolved take, change nothing.
    const ClipTimelineEdits crewOnly({}, {}, {{1, 2}}, std::nullopt, std::nullopt, true);
    TimelineEditsMap unauthored = {{kCam1, crewOnly}, {kCam2, automatic(3)}};
    EXPECT_TRUE(MulticamKeywordSync::healDivergentTake(kCam1, unauthored, groups, {}, 24).isEmpty());
    // A member holding Discard ranges is never written over; the others still are.
    TimelineEditsMap withDiscards = {{kCam1, crewOnly}, {kCam2, authored}, {kMc, automatic(2)}};
    const auto spared = MulticamKeywordSync::healDivergentTake(kCam1, withDiscards, groups, {}, 24);
    EXPECT_EQ(spared.written, QStringList {kMc});
    EXPECT_EQ(withDiscards[kCam1], crewOnly);
    TimelineEditsMap twoAuthors = {{kCam1, authored}, {kCam2, authored}};
    EXPECT_TRUE(MulticamKeywordSync::healDivergentTake(kCam1, twoAuthors, groups, {}, 24).isEmpty());
    TimelineEditsMap dissolved = {{kCam1, automatic(1)}, {kCam2, authored}};
    EXPECT_TRUE(MulticamKeywordSync::healDivergentTake(kCam1, dissolved, groups, {QStringLiteral("12-1-1")}, 24).isEmpty());

    const struct {
        std::optional<ClipTimelineEdits> edits;
        bool expected;
    } cases[] = {
        {std::nullopt, false},
        {ClipTimelineEdits({block(QUuid(), 1, 2, true)}), false},                          // userEdited absent
        {ClipTimelineEdits({block(QUuid(), 1, 2)}, {}, {}, std::nullopt, std::nullopt, true), false},
        {crewOnly, false},
        {ClipTimelineEdits({}, {}, {}, 1.0, std::nullopt, true), true},
        {ClipTimelineEdits({}, {ZusatztitelBlockData()}, {}, std::nullopt, std::nullopt, true), true},
        {authored, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulticamKeywordSync::carriesManualWork(c.edits), c.expected);
}

TEST(MulticamKeywordSyncTest, ServesTheEditorsCrossAngleStep)
{
    const QList<EventClipGroup> groups = {take()};
    TimelineEditsMap store = {{kCam1, ClipTimelineEdits({block(QUuid::createUuid(), 10, 12)})}};
    CameraAngleSync& sync = MulticamAngleSync::shared();
    EXPECT_EQ(sync.propagate(kCam1, store, groups, {}, 24).written, (QStringList {kCam2, kMc}));
    EXPECT_EQ(spans(store[kMc].keywords), (Spans {{11, 13}}));
    const QList<EventClipInfo> members = CameraAngleSync::members(groups.first());
    store[kCam1].keywords.first().startSeconds = 9;
    EXPECT_EQ(sync.write(members[0], {members[1]}, members, store, 24).written, QStringList {kCam2});
    EXPECT_EQ(spans(store[kCam2].keywords), (Spans {{6, 9}}));
}
