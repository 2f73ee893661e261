/*
 * Tests UndoManager. Registered handlers are collected into groups, either one group per
 * event-loop turn, closed when events are processed, or explicit groups opened with begin and end.
 * Undo runs the newest group's handlers in reverse order. Handlers that register during an undo
 * fill the redo stack, and the reverse happens during redo. Further tests cover trimming to a
 * level limit, action names, the undoing and redoing flags, removal by target, disabled
 * registration and the changed signal.
 */
#include "core/UndoManager.h"

#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Counts calls through the virtual interface, as screens' tests do.
class CountingUndoManager : public UndoManager {
public:
    int registrations = 0;
    int undos = 0;
    int redos = 0;
    // Each override counts the call and then forwards to the base class, so the manager behaves
    // exactly as the plain UndoManager does.
    void registerUndo(const void* target, Handler handler) override
    {
        ++registrations;
        UndoManager::registerUndo(target, std::move(handler));
    }
    void undo() override
    {
        ++undos;
        UndoManager::undo();
    }
    void redo() override
    {
        ++redos;
        UndoManager::redo();
    }
};

// A value whose setter registers its own inverse, the usual pattern of the models.
struct Value {
    UndoManager* manager;
    int value = 0;
    QStringList* log = nullptr;
    void set(int newValue)
    {
        const int old = value;
        value = newValue;
        if (log)
            *log << QString::number(newValue);
        // The handler captures the old value. When undo runs it, set registers the opposite
        // change, which is how the redo stack gets filled.
        manager->registerUndo(this, [this, old] { set(old); });
    }
};

void nextTurn()
{
    // Processing events runs the manager's scheduled close of the open event group, which ends the
    // "turn".
    QCoreApplication::processEvents();
}

TEST(UndoManagerTest, UndoAndRedoRestoreValuesStepByStep)
{
    CountingUndoManager manager;
    Value v { &manager };
    v.set(1);
    // Without this turn the two sets would form one group, and undoCount would be 1.
    nextTurn();
    v.set(2);
    nextTurn();
    EXPECT_EQ(manager.undoCount(), 2);
    EXPECT_TRUE(manager.canUndo());
    EXPECT_FALSE(manager.canRedo());

    manager.undo();
    EXPECT_EQ(v.value, 1);
    manager.undo();
    EXPECT_EQ(v.value, 0);
    EXPECT_FALSE(manager.canUndo());
    EXPECT_EQ(manager.redoCount(), 2);
    manager.redo();
    EXPECT_EQ(v.value, 1);
    manager.redo();
    EXPECT_EQ(v.value, 2);
    EXPECT_FALSE(manager.canRedo());
    manager.undo();
    EXPECT_EQ(v.value, 1);
    EXPECT_EQ(manager.undos, 3);
    EXPECT_EQ(manager.redos, 2);
    // The test makes 2 direct set calls. Each of the 3 undos and 2 redos calls set once more, so
    // the total is 2 + 5 = 7.
    EXPECT_EQ(manager.registrations, 7); // 2 direct + one inverse per undo or redo
}

TEST(UndoManagerTest, RegistrationsOfOneEventTurnFormOneGroupUndoneInReverse)
{
    UndoManager manager;
    QStringList order;
    manager.registerUndo(nullptr, [&] { order << QStringLiteral("first"); });
    manager.registerUndo(nullptr, [&] { order << QStringLiteral("second"); });
    // The first registration opens the event group, so the grouping level is 1 until the turn
    // ends.
    EXPECT_EQ(manager.groupingLevel(), 1);
    EXPECT_TRUE(manager.canUndo()); // the open event group can be undone already
    nextTurn();
    EXPECT_EQ(manager.groupingLevel(), 0);
    EXPECT_EQ(manager.undoCount(), 1);
    manager.undo();
    // The handlers run newest first.
    EXPECT_EQ(order, (QStringList { QStringLiteral("second"), QStringLiteral("first") }));
}

TEST(UndoManagerTest, UndoInTheSameTurnClosesTheEventGroupFirst)
{
    UndoManager manager;
    Value v { &manager };
    v.set(5);
    // Undo in the same turn first closes the open event group and then undoes it, bringing the
    // value back to 0.
    manager.undo();
    EXPECT_EQ(v.value, 0);
    EXPECT_TRUE(manager.canRedo());
    nextTurn(); // the scheduled close finds nothing open
    EXPECT_EQ(manager.redoCount(), 1);
    manager.redo();
    EXPECT_EQ(v.value, 5);
}

TEST(UndoManagerTest, ExplicitGroupsNestIntoOneTopLevelGroup)
{
    UndoManager manager;
    // Event grouping is turned off, so only explicit begin and end calls form groups.
    manager.setGroupsByEvent(false);
    Value v { &manager };
    manager.beginUndoGrouping();
    v.set(1);
    manager.beginUndoGrouping();
    v.set(2);
    v.set(3);
    manager.endUndoGrouping();
    // The inner end only closes the nested level, and the outer group is still open, so nothing is
    // on the stack yet.
    EXPECT_EQ(manager.undoCount(), 0);
    manager.undo(); // refused while a group is open
    EXPECT_EQ(v.value, 3);
    manager.endUndoGrouping();
    // The outer end pushes one group with all three changes. Its undo runs set(2), set(1) and
    // set(0) in that order.
    EXPECT_EQ(manager.undoCount(), 1);
    manager.undo();
    EXPECT_EQ(v.value, 0);
    // Without event grouping, a registration outside a group is a group of its own.
    v.set(7);
    v.set(8);
    EXPECT_EQ(manager.undoCount(), 2);
    manager.endUndoGrouping(); // unbalanced: ignored
    EXPECT_EQ(manager.groupingLevel(), 0);
}

TEST(UndoManagerTest, ExplicitGroupInsideAnEventJoinsThatEventsGroup)
{
    UndoManager manager;
    Value v { &manager };
    // The explicit group opened inside this turn nests in the event group, so all three changes
    // are undone together.
    v.set(1);
    manager.beginUndoGrouping();
    v.set(2);
    manager.endUndoGrouping();
    v.set(3);
    nextTurn();
    EXPECT_EQ(manager.undoCount(), 1);
    manager.undo();
    EXPECT_EQ(v.value, 0);
}

TEST(UndoManagerTest, NewRegistrationClearsRedo)
{
    UndoManager manager;
    Value v { &manager };
    v.set(1);
    nextTurn();
    manager.undo();
    EXPECT_TRUE(manager.canRedo());
    // A registration that is not part of an undo or redo empties the redo stack.
    v.set(9);
    EXPECT_FALSE(manager.canRedo());
}

TEST(UndoManagerTest, LevelsTrimTheOldestGroups)
{
    UndoManager manager;
    manager.setLevelsOfUndo(3);
    Value v { &manager };
    for (int i = 1; i <= 5; ++i) {
        v.set(i);
        nextTurn();
    }
    EXPECT_EQ(manager.undoCount(), 3);
    // Lowering the limit trims the stack at once to the two newest groups, those that set 4 and 5.
    manager.setLevelsOfUndo(2);
    EXPECT_EQ(manager.undoCount(), 2);
    manager.undo();
    manager.undo();
    // The two kept undos go from 5 to 4 and then to 3.
    EXPECT_EQ(v.value, 3); // the two newest changes were kept
    EXPECT_FALSE(manager.canUndo());
}

TEST(UndoManagerTest, ActionNamesFollowTheGroupsAcrossUndoAndRedo)
{
    UndoManager manager;
    Value v { &manager };
    v.set(1);
    // The name is attached to the group that is still open and stays with it after the turn closes
    // it.
    manager.setActionName(QStringLiteral("Move Line"));
    EXPECT_EQ(manager.undoActionName(), QStringLiteral("Move Line"));
    nextTurn();
    EXPECT_EQ(manager.undoActionName(), QStringLiteral("Move Line"));
    manager.undo();
    // After the undo there is no group left to undo, so the undo name is empty and the name moves
    // to the redo group.
    EXPECT_EQ(manager.undoActionName(), QString());
    EXPECT_EQ(manager.redoActionName(), QStringLiteral("Move Line"));
    manager.redo();
    EXPECT_EQ(manager.undoActionName(), QStringLiteral("Move Line"));
}

TEST(UndoManagerTest, StateFlagsInsideHandlers)
{
    UndoManager manager;
    bool sawUndoing = false;
    bool sawRedoing = false;
    manager.registerUndo(nullptr, [&] {
        sawUndoing = manager.isUndoing() && !manager.isRedoing();
        // This registration happens during the undo, so it lands on the redo stack and runs on
        // redo.
        manager.registerUndo(nullptr, [&] { sawRedoing = manager.isRedoing() && !manager.isUndoing(); });
    });
    nextTurn();
    manager.undo();
    manager.redo();
    EXPECT_TRUE(sawUndoing);
    EXPECT_TRUE(sawRedoing);
    // Both flags are cleared again after the handlers have run.
    EXPECT_FALSE(manager.isUndoing());
    EXPECT_FALSE(manager.isRedoing());
}

TEST(UndoManagerTest, RemoveActionsOfOneTargetOrAll)
{
    UndoManager manager;
    Value a { &manager };
    Value b { &manager };
    a.set(1);
    b.set(1);
    nextTurn();
    b.set(2);
    nextTurn();
    // The first group keeps a's handler. The second group held only b's handler, so it becomes
    // empty and is removed.
    manager.removeAllActions(&b);
    EXPECT_EQ(manager.undoCount(), 1); // the group with only b's change is gone
    manager.undo();
    EXPECT_EQ(a.value, 0);
    // b keeps 2 because its handlers were removed.
    EXPECT_EQ(b.value, 2);

    a.set(3);
    // removeAllActions also drops the group that is still open, so the close on the next turn
    // finds nothing.
    manager.removeAllActions();
    EXPECT_FALSE(manager.canUndo());
    EXPECT_FALSE(manager.canRedo());
    nextTurn();
    EXPECT_EQ(manager.undoCount(), 0);
}

TEST(UndoManagerTest, DisabledRegistrationIsDropped)
{
    UndoManager manager;
    Value v { &manager };
    // Registrations made while disabled are dropped, not kept for later.
    manager.disableUndoRegistration();
    v.set(1);
    manager.enableUndoRegistration();
    nextTurn();
    EXPECT_FALSE(manager.canUndo());
}

TEST(UndoManagerTest, ChangedSignalOnEveryChange)
{
    UndoManager manager;
    int changes = 0;
    QObject::connect(&manager, &UndoManager::changed, [&] { ++changes; });
    Value v { &manager };
    v.set(1);
    EXPECT_EQ(changes, 1);
    nextTurn();
    // The registration emits changed once, and closing the event group on the next turn emits
    // again.
    EXPECT_EQ(changes, 2);
    manager.undo();
    // Only a lower bound is checked, because the undo also causes a redo registration.
    EXPECT_GE(changes, 3);
    const int beforeRemove = changes;
    manager.removeAllActions();
    // Removing everything emits changed exactly once.
    EXPECT_EQ(changes, beforeRemove + 1);
}
}
