// The script row's delete button under the pointer: hidden at rest in a slot that stays laid
// out, shown by hover events (the form in which the pointer reaches a row), hidden on leaving.
#include "scripteditor/ScriptDocumentStore.h"
#include "views/scripteditor/EditorFocus.h"
#include "views/scripteditor/TwoFieldRowView.h"

#include <QApplication>
#include <QHoverEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

TEST(TwoFieldRowHoverTest, HoverEventsShowTheDeleteButtonInItsReservedSlot)
{
    ScriptDocumentStore store;
    DialogueKeyword line;
    line.number = 1;
    line.character = QStringLiteral("ANNA");
    line.dialogue = QStringLiteral("Kurze Zeile 1.");
    line.sceneNumber = QStringLiteral("12");
    store.setKeywords({line});
    EditorFocus focus;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* row = new TwoFieldRowView(store, line.id, focus, &window);
    layout->addWidget(row);
    window.resize(520, 60);
    window.show();
    QApplication::processEvents();

    EXPECT_FALSE(row->deleteButton()->isVisible());
    const int badgeX = row->badge()->x();
    // The slot ahead of the badge is held even while the button is hidden: the row's 10-point
    // inset, the 16-point button and the 10-point spacing.
    EXPECT_EQ(badgeX, 36);

    QHoverEvent entered(QEvent::HoverEnter, QPointF(400, 20), row->mapToGlobal(QPointF(400, 20)), QPointF(-1, -1));
    QApplication::sendEvent(row, &entered);
    EXPECT_TRUE(row->isHovering());
    EXPECT_TRUE(row->deleteButton()->isVisible());
    QApplication::processEvents();
    EXPECT_EQ(row->badge()->x(), badgeX);

    QHoverEvent left(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(400, 20));
    QApplication::sendEvent(row, &left);
    EXPECT_FALSE(row->isHovering());
    EXPECT_FALSE(row->deleteButton()->isVisible());

    // A move inside the row shows it as well (the pointer may arrive without an entry).
    QHoverEvent moved(QEvent::HoverMove, QPointF(300, 20), row->mapToGlobal(QPointF(300, 20)), QPointF(290, 20));
    QApplication::sendEvent(row, &moved);
    EXPECT_TRUE(row->deleteButton()->isVisible());
}
