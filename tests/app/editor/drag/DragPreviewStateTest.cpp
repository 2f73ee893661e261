/*
 * Checks that DragPreviewState emits changed only for values that really change: clearing an empty
 * state, or applying the same result twice, emits nothing. It also checks that apply turns absent
 * snap and lane fields into absent state, and that clear resets the marquee and keyword-create
 * positions.
 */
#include "editor/drag/DragPreviewState.h"

#include "DragEngineTestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(DragPreviewState, NotifiesOnlyOnChange)
{
    DragPreviewState state;
    QSignalSpy spy(&state, &DragPreviewState::changed);
    state.clear();
    EXPECT_EQ(spy.count(), 0);

    DragPreviewResult tick;
    tick.keywords = DragTest::lane({{1, 2}});
    tick.snapLineSeconds = 2.0;
    tick.snappedKeywordId = tick.keywords->first().id;
    tick.draggedKeywordIds = {tick.keywords->first().id};
    tick.moveDelta = 1.0;
    state.apply(tick);
    EXPECT_EQ(spy.count(), 4);
    EXPECT_EQ(state.previewKeywords(), tick.keywords);
    // The same result again: every stored value already matches.
    state.apply(tick);
    EXPECT_EQ(spy.count(), 4);

    // a tick without a snap drops the indicator and the snapped block together
    DragPreviewResult unsnapped = tick;
    unsnapped.snapLineSeconds.reset();
    unsnapped.snappedKeywordId.reset();
    state.apply(unsnapped);
    EXPECT_FALSE(state.snapLineSeconds());
    EXPECT_FALSE(state.snappedKeywordId());

    // all lanes absent: the views fall back to the editor's lanes
    state.apply(DragPreviewResult());
    EXPECT_FALSE(state.previewKeywords());
    EXPECT_TRUE(state.draggedKeywordIds().isEmpty());

    spy.clear();
    state.setMarquee(10, 20, true);
    state.setKwCreate(5, std::nullopt);
    EXPECT_EQ(spy.count(), 4);
    EXPECT_TRUE(state.marqueeCoversZtLane());
    // clear reverts the four values set just above, one emission each.
    state.clear();
    EXPECT_EQ(spy.count(), 8);
    EXPECT_FALSE(state.marqueeStartPx());
    EXPECT_FALSE(state.kwCreateStartPx());
}
