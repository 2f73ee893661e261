// A walk through the keywords pane as a new user makes it, with real mouse events on the pane's
// own widgets: drag a block, trim its edge, Ctrl-draw a new block, undo, open the context menu,
// go to the next clip with the transport bar and mark the take Done, after which a drag is
// refused and counted.
#include "TimelinePaneSupport.h"

#include "CorvelStyledButton.h"
#include "editor/editing/EditGate.h"
#include "views/timeline/MiniTimelineTransportBar.h"
#include "views/timeline/MiniTimelineVideoArea.h"
#include "views/timeline/TimelineInteractionView.h"

#include <QMenu>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

struct Walk : TimelinePaneSupport::PaneFixture {
    TimelineInteractionView* view() const { return pane->interactionView(); }
    ulong clock = 5000;

    void send(QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
    {
        QMouseEvent e(type, p, view()->mapToGlobal(p), button, buttons, mods);
        e.setTimestamp(clock += 700);
        QApplication::sendEvent(view(), &e);
    }
    // A drag in seconds along the main lane.
    void drag(double fromSec, double toSec, Qt::KeyboardModifiers mods = {})
    {
        const double y = 100;
        send(QEvent::MouseButtonPress, QPointF(fromSec * pps(), y), Qt::LeftButton, Qt::LeftButton, mods);
        send(QEvent::MouseMove, QPointF((fromSec + toSec) / 2 * pps(), y), Qt::NoButton, Qt::LeftButton, mods);
        send(QEvent::MouseMove, QPointF(toSec * pps(), y), Qt::NoButton, Qt::LeftButton, mods);
        send(QEvent::MouseButtonRelease, QPointF(toSec * pps(), y), Qt::LeftButton, Qt::NoButton, mods);
    }
};

}

TEST(ReviewPaneWalkTest, DragTrimDrawUndoMenuNextClipDone)
{
    Walk w;
    ASSERT_DOUBLE_EQ(w.pps(), 100);
    ASSERT_TRUE(w.view());
    EXPECT_EQ(w.view()->geometry(), QRect(0, 31, int(w.pane->contentWidth()), 169));
    w.editor.setClipNames({QStringLiteral("A"), QStringLiteral("B")});
    w.load({w.block(1, 1, 3), w.block(2, 5, 7)});
    w.editor.seek(9.5);

    w.drag(2, 2.6); // the first block's body, 0.6 s later
    EXPECT_EQ(w.lane(), (QStringList {"1@1.6-3.6", "2@5-7"}));
    w.drag(7, 8); // the second block's end edge
    EXPECT_EQ(w.lane(), (QStringList {"1@1.6-3.6", "2@5-8"}));
    w.drag(3.8, 4.8, Qt::ControlModifier); // Ctrl draws a new block in the gap
    ASSERT_EQ(w.editor.keywords().size(), 3);

    w.undo.undo();
    EXPECT_EQ(w.editor.keywords().size(), 2);
    w.undo.undo();
    EXPECT_EQ(w.lane(), (QStringList {"1@1.6-3.6", "2@5-7"}));

    std::unique_ptr<QMenu> menu(w.view()->buildContextMenu(QPointF(600, 100)));
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->actions().first()->text().startsWith(QStringLiteral("Delete ")));

    MiniTimelineTransportBar* bar = w.pane->transportBar();
    ASSERT_TRUE(bar);
    bar->button(QStringLiteral("Next clip"))->click();
    EXPECT_EQ(w.editor.currentClipIndex(), 1);
    bar->button(QStringLiteral("Mark clip group as done"))->click();
    EXPECT_TRUE(EditGate::isCurrentGroupDone(w.editor));
    w.load({w.block(3, 1, 3)});
    const int before = w.editor.lockedEditRejections();
    ASSERT_TRUE(EditGate::isTimelineLocked(w.editor));
    w.drag(2, 4);
    EXPECT_EQ(w.lane(), QStringList {"3@1-3"});
    EXPECT_EQ(w.editor.lockedEditRejections(), before + 1);
    EXPECT_TRUE(w.pane->videoArea()->showsPlaceholder());
}
