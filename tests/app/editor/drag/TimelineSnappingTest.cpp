#include "editor/drag/TimelineSnapping.h"

#include "DragEngineTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace TimelineDragEngine;

TEST(TimelineSnapping, TargetsFollowPriorityAndThinning)
{
    DragEngineSnapshot snap;
    snap.keywords = DragTest::lane({{10.15, 12.0}, {30.0, 31.0}});
    snap.crewTalk = {TimeRange {40.0, 41.0}};
    snap.zusatztitel = DragTest::titles({{50.0, 52.0}});
    const double inf = std::numeric_limits<double>::infinity();
    const QList<double> targets = buildSnapTargets(10.0, {10.3, 30.05, 60.0, inf}, snap, {41.1, 70.0, 70.1}, 0.1,
                                                   {snap.keywords[1].id}, std::nullopt, {});
    // the keyword edge at 10.15 is within 0.2 of the playhead; the excluded block gives nothing;
    // the caption edge at 30.05 survives because 30.0 was excluded; 41.1 is near a Discard edge;
    // the first of two close onsets wins; the infinite candidate never counts
    EXPECT_EQ(targets, (QList<double> {10.0, 10.3, 12.0, 30.05, 40.0, 41.0, 50.0, 52.0, 60.0, 70.0}));

    const QList<double> noCrew = buildSnapTargets(std::nullopt, {}, snap, {}, 0.1, {}, 0, {snap.zusatztitel[0].id});
    EXPECT_EQ(noCrew, (QList<double> {10.15, 12.0, 30.0, 31.0}));

    // a keyword edge claims the spot it shares with a caption edge
    DragEngineSnapshot shared;
    shared.keywords = DragTest::lane({{10.05, 11.0}});
    EXPECT_EQ(buildSnapTargets(std::nullopt, {10.0}, shared, {}, 0.1, {}, std::nullopt, {}),
              (QList<double> {10.05, 11.0}));
}

TEST(TimelineSnapping, SnapValueAndMoveDelta)
{
    DragSession s;
    s.snapTargets = {1.0, 2.0};
    s.snapRadiusSec = 1.0;
    struct Case {
        double v;
        double expected;
        bool snaps;
    };
    for (const Case& c : QList<Case> {{1.5, 1.0, true}, {3.0, 3.0, false}, {2.2, 2.0, true}, {-0.5, -0.5, false}}) {
        const SnapOutcome out = snapValue(c.v, s, true);
        EXPECT_EQ(out.value, c.expected) << c.v;
        EXPECT_EQ(out.target.has_value(), c.snaps) << c.v;
    }
    EXPECT_FALSE(snapValue(1.5, s, false).target);
    EXPECT_EQ(snapValue(1.5, s, false).value, 1.5);

    // 12–14 moved by +0.9 with a target at 15 and radius 0.2: the end edge snaps
    DragSession m;
    m.snapTargets = {15.0};
    m.snapRadiusSec = 0.2;
    const SnapOutcome moved = snapMoveDelta(12.0, 14.0, 0.9, m, true);
    EXPECT_DOUBLE_EQ(moved.value, 1.0);
    EXPECT_EQ(moved.target, 15.0);
    // one target near both edges: the start edge wins a tie
    m.snapTargets = {13.0};
    m.snapRadiusSec = 1.5;
    EXPECT_EQ(snapMoveDelta(12.0, 14.0, 0.0, m, true).value, 1.0);
    EXPECT_EQ(snapMoveDelta(12.0, 14.0, 0.9, m, false).value, 0.9);
}

TEST(TimelineSnapping, ClampedMoveDeltaRoundsBoundsInward)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double requested, lo, hi, fps, expected;
    };
    const QList<Case> cases {
        {-5, -2.5, 3.0, 25, -2.48},  // -62 frames, not -62.5
        {4, -2.5, 3.0, 25, 3.0},
        {0.5, 0.7, 3.0, 25, 0.5},    // a lower bound above zero counts as zero
        {-1, 0.7, 3.0, 25, 0.0},
        {1, -2, -0.3, 25, 0.0},      // an upper bound below zero counts as zero
        {1e6, -inf, inf, 25, 1e6},   // infinite bounds do not clamp
        {-5, -2.5, 3.0, 0, -2.5},    // no frame grid
    };
    for (const Case& c : cases)
        EXPECT_NEAR(clampedMoveDelta(c.requested, c.lo, c.hi, c.fps), c.expected, 1e-12) << c.requested;
}
