// The pure rules of the timeline lanes: spans, culling, sticking labels, roll markers, minimum
// widths, stripes, caption cover, marker rectangles and popup placement.
#include "editor/drag/TimelineDragEngine.h"
#include "views/palette/MiniTimelinePopupPositioning.h"
#include "views/timeline/MiniTimelineCaptionTrack.h"
#include "views/timeline/MiniTimelineMainTrack.h"
#include "views/timeline/MiniTimelineRulerTrack.h"
#include "views/timeline/TimelineGeometry.h"

#include <gtest/gtest.h>

using Span = MiniTimelineRulerTrack::Span;

// Each case gives optional in and out points, block start and end lists, Discard spans and a clip
// length, and expects the spans left over. Without in or out points the range runs from the
// earliest block start to the latest end: starts {3, 10, 1} and ends {8, 14, 2} give 1 to 14. With
// neither points nor blocks the result is empty, even with a Discard present. A Discard that only
// touches the range, like 5 to 7 against an in point of 7, leaves it whole. An in point after the
// out point also gives nothing.
TEST(TimelineGeometryTest, ActionCutSegmentsFollowTriggersBlocksAndDiscards)
{
    struct Case {
        const char* name;
        std::optional<double> in, out;
        QList<double> starts, ends;
        QList<Span> crew;
        double duration;
        QList<Span> expected;
    };
    const QList<Case> cases {
        {"in point, discard before it", 2.0, std::nullopt, {}, {}, {{0, 2}}, 30, {{2, 30}}},
        {"untouched clip", std::nullopt, std::nullopt, {}, {}, {{1, 3}}, 30, {}},
        {"blocks and a title", std::nullopt, std::nullopt, {3, 10, 1}, {8, 14, 2}, {}, 30, {{1, 14}}},
        {"out point only", std::nullopt, 12.0, {}, {}, {}, 30, {{0, 12}}},
        {"discard inside", 2.0, std::nullopt, {}, {}, {{10, 12}}, 30, {{2, 10}, {12, 30}}},
        {"discard covers all", 2.0, std::nullopt, {}, {}, {{1, 31}}, 30, {}},
        {"discard only touches", 7.0, 9.0, {}, {}, {{5, 7}}, 30, {{7, 9}}},
        {"in after out", 20.0, 10.0, {}, {}, {}, 30, {}},
        {"discards applied in start order", 0.0, 10.0, {}, {}, {{6, 7}, {2, 3}}, 30, {{0, 2}, {3, 6}, {7, 10}}},
    };
    // The case name goes into the failure message so a failing row can be told from the others.
    for (const Case& c : cases) {
        EXPECT_EQ(MiniTimelineRulerTrack::actionCutSegments(c.in, c.out, c.starts, c.ends, c.crew, c.duration), c.expected)
            << c.name;
    }
}

// Scroll 1000 at 100 pps puts the left edge at 10 s, and the 800-point viewport ends at 18 s.
// Widening by 200 points, or 2 s, on each side gives 8 s to 20 s. Both ends are exclusive: a block
// ending exactly at 8.0 or starting exactly at 20.0 is culled.
TEST(TimelineGeometryTest, CullingWindowIsTheViewportWidenedBy200Points)
{
    // Scrolled to 1000 points with an 800-point viewport at 100 pps: 8 s to 20 s is visible.
    EXPECT_TRUE(TimelineGeometry::isInCullingWindow(7.0, 8.01, 1000, 800, 100));
    EXPECT_FALSE(TimelineGeometry::isInCullingWindow(7.0, 8.0, 1000, 800, 100));
    EXPECT_TRUE(TimelineGeometry::isInCullingWindow(19.99, 25, 1000, 800, 100));
    EXPECT_FALSE(TimelineGeometry::isInCullingWindow(20.0, 25, 1000, 800, 100));
}

TEST(TimelineGeometryTest, LabelsStickToTheVisibleLeftEdge)
{
    // Keyword blocks: 200 wide, start 300 or 40 points left of the edge, or visible.
    EXPECT_EQ(TimelineGeometry::stickyOffset(500, 200, 200), 150);
    EXPECT_EQ(TimelineGeometry::stickyOffset(500, 460, 200), 40);
    EXPECT_EQ(TimelineGeometry::stickyOffset(500, 600, 200), 0);
    // Titles: 120 points hidden, 200 or 100 wide.
    EXPECT_EQ(TimelineGeometry::stickyOffset(500, 380, 200), 120);
    // Here 120 points are hidden, but a 100-wide title allows at most 100 - 50 = 50.
    EXPECT_EQ(TimelineGeometry::stickyOffset(500, 380, 100), 50);
    // No scroll view: offset 0.
    EXPECT_EQ(TimelineGeometry::stickyOffset(0, 10, 300), 0);
}

TEST(TimelineGeometryTest, RollMarkersWhereBlocksMeet)
{
    const auto kw = [](double s, double e) { return EditorKeyword(QUuid::createUuid(), s, e, ConfidenceLevel::high); };
    // Two blocks 0.4 s apart still meet, and the marker sits at the left block's end: 10 s × 100 =
    // 1000 points. A gap of 0.5 s gives no marker.
    EXPECT_EQ(MiniTimelineMainTrack::rollMarkerPositions({kw(5, 10.0), kw(10.4, 12)}, {}, 100), QList<double>({1000.0}));
    EXPECT_TRUE(MiniTimelineMainTrack::rollMarkerPositions({kw(5, 10.0), kw(10.5, 12)}, {}, 100).isEmpty());
    // A Discard (4, 6) between a keyword ending at 3.7 and one starting at 6.2; a second keyword
    // ending near 4 adds no second marker there.
    EXPECT_EQ(MiniTimelineMainTrack::rollMarkerPositions({kw(1, 3.7), kw(6.2, 9)}, {{4, 6}}, 100),
              QList<double>({400.0, 600.0}));
    // Here the next keyword starts 0.6 s after the Discard ends at 6, which is too far apart, so
    // there is no marker at 600. The two keywords ending at 3.7 and 3.9 share the single marker at
    // 400.
    EXPECT_EQ(MiniTimelineMainTrack::rollMarkerPositions({kw(1, 3.7), kw(2, 3.9), kw(6.6, 9)}, {{4, 6}}, 100),
              QList<double>({400.0}));
}

TEST(TimelineGeometryTest, MinimumWidthsOfBlocksTitlesRangesAndCaptions)
{
    // A 0.1 s block at 100 pps would be 10 points wide. Keyword blocks are widened to 30 points
    // and Discard ranges to the given 20. At 8 pps a title 0.8 points wide becomes 40 points, and
    // its x stays at 1.0 × 8 = 8.
    EXPECT_EQ(TimelineDragEngine::kwVisualRect(1.0, 1.1, 100).width, 30);
    EXPECT_EQ(TimelineGeometry::blockSpan(1.0, 1.1, 100, 20).second, 20); // Discard range
    EXPECT_EQ(TimelineDragEngine::ztVisualRect(1.0, 1.1, 8).width, 40);
    EXPECT_EQ(TimelineDragEngine::ztVisualRect(1.0, 1.1, 8).x, 8);
    EXPECT_EQ(TimelineGeometry::blockSpan(1.0, 1.2, 8, MiniTimelineCaptionTrack::minWidth).second, 20);
    EXPECT_EQ(MiniTimelineRulerTrack::minSpanWidth, 20); // a 0.05 s span at 100 pps
}

TEST(TimelineGeometryTest, DialogueRowFrom61PointsAndLighterText)
{
    // The dialogue row appears only on blocks wider than 60 points. The text colour is a lighter
    // version of the tint: (0.5, 0, 1) becomes (0.9, 0.2, 1.0), with blue already at its top.
    EXPECT_FALSE(MainTrackKeywordBlockVisual::showsDialogue(60));
    EXPECT_TRUE(MainTrackKeywordBlockVisual::showsDialogue(61));
    const QColor text = MainTrackKeywordBlockVisual::textColor(QColor::fromRgbF(0.5f, 0.0f, 1.0f));
    EXPECT_NEAR(text.redF(), 0.9, 1e-3);
    EXPECT_NEAR(text.greenF(), 0.2, 1e-3);
    EXPECT_NEAR(text.blueF(), 1.0, 1e-3);
}

TEST(TimelineGeometryTest, DoneStripesStartEvery8PointsFromMinusHeight)
{
    // With a height of 30 and a width of 100, the starts are -30, -22, -14 and so on in steps of
    // 8. The last start is the final one that does not pass width plus height, 130.
    const QList<double> starts = TimelineGeometry::doneStripeStarts(100, 30);
    ASSERT_GE(starts.size(), 3);
    EXPECT_EQ(starts[0], -30);
    EXPECT_EQ(starts[1], -22);
    EXPECT_EQ(starts[2], -14);
    EXPECT_LE(starts.last(), 130);
    EXPECT_GT(starts.last() + 8, 130);
}

TEST(TimelineGeometryTest, CaptionIsCoveredByTheFirstBlockHoldingItsStart)
{
    const EditorKeyword a(QUuid::createUuid(), 2, 5, ConfidenceLevel::high);
    const EditorKeyword b(QUuid::createUuid(), 1, 6, ConfidenceLevel::high);
    EditorCaption atStart {QUuid::createUuid(), "x", 2, 3, std::nullopt};
    EditorCaption atEnd {QUuid::createUuid(), "y", 5, 7, std::nullopt};
    EditorCaption before {QUuid::createUuid(), "z", 1.5, 3, std::nullopt};
    // A block covers a caption when the caption's start lies in the block, counting the block's
    // start but not its end. Caption x starts at 2, which is a's start, so a covers it. Caption y
    // starts at 5, which is a's end, so it is not covered. When two blocks both hold the start,
    // the first in list order wins, whatever their spans.
    EXPECT_EQ(MiniTimelineCaptionTrack::coveringKeyword(atStart, {a}).value().id, a.id);
    EXPECT_FALSE(MiniTimelineCaptionTrack::coveringKeyword(atEnd, {a}).has_value());
    EXPECT_FALSE(MiniTimelineCaptionTrack::coveringKeyword(before, {a}).has_value());
    EXPECT_EQ(MiniTimelineCaptionTrack::coveringKeyword(atStart, {a, b}).value().id, a.id);
    EXPECT_EQ(MiniTimelineCaptionTrack::coveringKeyword(atStart, {b, a}).value().id, b.id);
}

TEST(TimelineGeometryTest, MarkerRectanglesAreCentredOnTheirTime)
{
    // Lines are 1.5 points wide and centred on time × pps: 2 s × 100 = 200, so the line starts at
    // 199.25. The armed edge line is 2 points wide, so it starts at 49. The height passed in
    // becomes the rectangle's height.
    EXPECT_EQ(TimelineGeometry::skimLineRect(2.0, 100, 236), QRectF(199.25, 0, 1.5, 236));
    EXPECT_EQ(TimelineGeometry::playheadLineRect(1.0, 50, 236), QRectF(49.25, 0, 1.5, 236));
    EXPECT_EQ(TimelineGeometry::armedEdgeLineRect(1.0, 50, 236), QRectF(49, 0, 2, 236));
    EXPECT_EQ(TimelineGeometry::labelPickerCenter(10, 14, 20, 100), QPointF(140, 49));
}

TEST(TimelineGeometryTest, PopupsStayEightPointsInsideTheWindow)
{
    using MiniTimelinePopupPositioning::clampedFrame;
    const QRectF window(0, 0, 1000, 700);
    // The frame is centred on the anchor: 500 - 160 = 340 and 350 - 100 = 250. It is then pushed
    // inside the window with an 8-point margin. Centred at x 950, a 420-wide frame would end at
    // 1160, so it moves to 1000 - 8 - 420 = 572.
    EXPECT_EQ(clampedFrame({500, 350}, {320, 200}, window, 8).topLeft(), QPointF(340, 250));
    EXPECT_EQ(clampedFrame({600, 60}, {320, 240}, window, 8).topLeft(), QPointF(440, 8));
    EXPECT_EQ(clampedFrame({950, 300}, {420, 150}, window, 8).x(), 572);
    EXPECT_EQ(clampedFrame({100, 300}, {360, 150}, window, 8).x(), 8);
    // A frame taller than the window less its margins is pinned to the top margin. A zero-size
    // frame or an empty window leaves the plain centred position.
    EXPECT_EQ(clampedFrame({500, 150}, {320, 400}, QRectF(0, 0, 1000, 300), 8).y(), 8);
    EXPECT_EQ(clampedFrame({500, 350}, {0, 200}, window, 8).topLeft(), QPointF(500, 250));
    EXPECT_EQ(clampedFrame({500, 350}, {320, 200}, QRectF(), 8).topLeft(), QPointF(340, 250));
    // The margin counts from the window's own top at -120, so the centred y of -200 is clamped to
    // -112.
    EXPECT_EQ(clampedFrame({500, -100}, {320, 200}, QRectF(0, -120, 1000, 700), 8).y(), -112);
}
