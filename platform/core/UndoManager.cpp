/*
 * Keeps undo and redo stacks of handler groups plus one open group that registrations fill.
 * Closing the top-level group pushes it onto the undo stack, or onto the redo stack while undoing.
 * With grouping by event, the first registration or begin of an event-loop turn opens an event
 * group at level 1 and queues its close for the next turn, so one turn undoes as one step. Undo
 * and redo pop a group and run its handlers in reverse, and the handlers' own registrations form
 * the inverse group on the other stack.
 */
#include "core/UndoManager.h"

#include "core/Log.h"

#include <QMetaObject>
#include <algorithm>

namespace {
const QString kComponent = QStringLiteral("UndoManager");
}

UndoManager::UndoManager(QObject* parent)
    : QObject(parent)
{
}

UndoManager::~UndoManager() = default;

std::vector<UndoManager::Group>& UndoManager::registrationStack()
{
    // Inverse registrations made while undoing become redo steps. All others, including those made
    // while redoing, become undo steps.
    return m_undoing ? m_redoStack : m_undoStack;
}

void UndoManager::openTopLevelGroup()
{
    m_openGroup = Group {};
    m_openGroupIsEvent = false;
}

void UndoManager::closeTopLevelGroup()
{
    // An empty group is dropped, so a grouping with no registration adds no undo step.
    if (!m_openGroup.actions.empty()) {
        registrationStack().push_back(std::move(m_openGroup));
        trim();
    }
    m_openGroup = Group {};
    m_openGroupIsEvent = false;
}

void UndoManager::closeEventGroup()
{
    // Level 1 means only the event group is left, so it closes now. A deeper level means an
    // explicit group is still open; endUndoGrouping queues another close once it drops back to
    // level 1.
    if (m_groupingLevel == 1 && m_openGroupIsEvent) {
        m_groupingLevel = 0;
        closeTopLevelGroup();
        emit changed();
    } else if (m_groupingLevel > 1 && m_openGroupIsEvent) {
        klogWarning(kComponent, QStringLiteral("An undo group is still open at the end of an event; it stays open until it ends"));
    }
}

void UndoManager::trim()
{
    // Zero means no limit; setLevelsOfUndo never stores a negative value.
    if (m_levels <= 0)
        return;
    const auto limit = static_cast<size_t>(m_levels);
    if (m_undoStack.size() > limit)
        m_undoStack.erase(m_undoStack.begin(), m_undoStack.begin() + static_cast<std::ptrdiff_t>(m_undoStack.size() - limit));
    if (m_redoStack.size() > limit)
        m_redoStack.erase(m_redoStack.begin(), m_redoStack.begin() + static_cast<std::ptrdiff_t>(m_redoStack.size() - limit));
}

void UndoManager::registerUndo(const void* target, Handler handler)
{
    // Registrations are ignored without a handler or while any disable is in effect.
    if (!handler || m_disableCount > 0)
        return;
    bool closeNow = false;
    if (m_groupingLevel == 0) {
        if (m_groupsByEvent) {
            beginUndoGrouping(); // opens the event group (level 1) and a level of its own
            --m_groupingLevel;   // keep only the event group
        } else {
            openTopLevelGroup();
            // Without event grouping, each registration outside an explicit group becomes a
            // one-action group and closes at once.
            m_groupingLevel = 1;
            closeNow = true;
        }
    }
    m_openGroup.actions.push_back(Action { target, std::move(handler) });
    // A new change outside undo and redo makes the redo history obsolete. Registrations made
    // during undo or redo belong to the inverse group instead.
    if (!m_undoing && !m_redoing)
        m_redoStack.clear();
    if (closeNow) {
        m_groupingLevel = 0;
        closeTopLevelGroup();
    }
    emit changed();
}

void UndoManager::beginUndoGrouping()
{
    if (m_groupingLevel == 0) {
        openTopLevelGroup();
        // While running undo or redo, no event group opens, so its inverse group is not merged
        // into a turn's changes.
        if (m_groupsByEvent && !m_undoing && !m_redoing) {
            // Everything of this event-loop turn joins one group, closed on the next turn.
            m_openGroupIsEvent = true;
            m_groupingLevel = 1;
            // Only one queued close is pending at a time.
            if (!m_eventCloseScheduled) {
                m_eventCloseScheduled = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        m_eventCloseScheduled = false;
                        closeEventGroup();
                    },
                    Qt::QueuedConnection);
            }
        }
    }
    // A begin at level 0 under event grouping ends at level 2: the event group at 1 and the
    // explicit group at 2.
    ++m_groupingLevel;
}

void UndoManager::endUndoGrouping()
{
    // An unbalanced end only warns, so the level never goes below zero.
    if (m_groupingLevel == 0) {
        klogWarning(kComponent, QStringLiteral("endUndoGrouping called with no open group"));
        return;
    }
    --m_groupingLevel;
    // Only an explicit top-level group reaches 0 here, because an event group is closed by its
    // queued call or by undo.
    if (m_groupingLevel == 0) {
        closeTopLevelGroup();
        emit changed();
    } else if (m_groupingLevel == 1 && m_openGroupIsEvent && !m_eventCloseScheduled) {
        // An explicit group outlived its event turn; the event group closes on the next turn.
        m_eventCloseScheduled = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_eventCloseScheduled = false;
                closeEventGroup();
            },
            Qt::QueuedConnection);
    }
}

void UndoManager::runGroup(Group group, bool undoing)
{
    // These flags send closed groups to the other stack, keep registerUndo from clearing redo, and
    // keep beginUndoGrouping from opening event groups.
    m_undoing = undoing;
    m_redoing = !undoing;
    // The inverse registrations form one group named like the group being run.
    openTopLevelGroup();
    m_openGroup.actionName = group.actionName;
    // Level 1 makes the handlers' registrations join this group instead of each opening its own.
    m_groupingLevel = 1;
    // The last action registered runs first: actions A then B run as B, then A.
    for (auto it = group.actions.rbegin(); it != group.actions.rend(); ++it)
        it->handler();
    m_groupingLevel = 0;
    closeTopLevelGroup();
    m_undoing = false;
    m_redoing = false;
    emit changed();
}

void UndoManager::undo()
{
    runTopGroup(true);
}

void UndoManager::redo()
{
    runTopGroup(false);
}

void UndoManager::runTopGroup(bool undoing)
{
    // An undo or redo requested from inside a running handler is ignored.
    if (m_undoing || m_redoing)
        return;
    if (m_groupingLevel == 1 && m_openGroupIsEvent) {
        // An event group still open is closed first, so undo right after changes in the same turn
        // undoes them.
        closeEventGroup();
    } else if (m_groupingLevel > 0) {
        klogWarning(kComponent, QStringLiteral("%1 refused: an undo group is still open")
                                    .arg(undoing ? QStringLiteral("undo") : QStringLiteral("redo")));
        return;
    }
    auto& stack = undoing ? m_undoStack : m_redoStack;
    if (stack.empty())
        return;
    Group group = std::move(stack.back());
    stack.pop_back();
    runGroup(std::move(group), undoing);
}

bool UndoManager::canUndo() const
{
    if (!m_undoStack.empty())
        return true;
    // The open event group counts when it holds actions, because runTopGroup would close it and
    // then undo it.
    return m_groupingLevel == 1 && m_openGroupIsEvent && !m_openGroup.actions.empty();
}

bool UndoManager::canRedo() const
{
    // A registration in the open event group clears the redo stack at once, so the stack says it all.
    return !m_redoStack.empty();
}

void UndoManager::setLevelsOfUndo(int levels)
{
    // A negative value means the same as 0, no limit.
    m_levels = std::max(0, levels);
    const size_t before = m_undoStack.size() + m_redoStack.size();
    trim();
    if (m_undoStack.size() + m_redoStack.size() != before)
        emit changed();
}

void UndoManager::disableUndoRegistration()
{
    ++m_disableCount;
}

void UndoManager::enableUndoRegistration()
{
    if (m_disableCount == 0) {
        klogWarning(kComponent, QStringLiteral("enableUndoRegistration called without a matching disable"));
        return;
    }
    --m_disableCount;
}

void UndoManager::setActionName(const QString& name)
{
    // The name goes to the open group, or else to the latest closed undo step. With neither,
    // nothing changes and no signal is sent.
    if (m_groupingLevel > 0)
        m_openGroup.actionName = name;
    else if (!m_undoStack.empty())
        m_undoStack.back().actionName = name;
    else
        return;
    emit changed();
}

QString UndoManager::undoActionName() const
{
    if (m_groupingLevel > 0 && m_openGroupIsEvent && !m_openGroup.actions.empty())
        return m_openGroup.actionName;
    return m_undoStack.empty() ? QString() : m_undoStack.back().actionName;
}

QString UndoManager::redoActionName() const
{
    return m_redoStack.empty() ? QString() : m_redoStack.back().actionName;
}

void UndoManager::removeAllActions()
{
    m_undoStack.clear();
    m_redoStack.clear();
    m_openGroup.actions.clear();
    // The grouping level is kept, so open groups still need their endUndoGrouping. The disable
    // count is reset, so registration is enabled again.
    m_disableCount = 0;
    emit changed();
}

void UndoManager::removeAllActions(const void* target)
{
    // A target's actions are removed from every group, and stack groups left empty are dropped.
    // The open group stays, since closing it empty pushes nothing.
    auto strip = [target](Group& group) {
        auto& actions = group.actions;
        actions.erase(std::remove_if(actions.begin(), actions.end(), [target](const Action& a) { return a.target == target; }),
                      actions.end());
    };
    auto stripStack = [&](std::vector<Group>& stack) {
        for (Group& group : stack)
            strip(group);
        stack.erase(std::remove_if(stack.begin(), stack.end(), [](const Group& g) { return g.actions.empty(); }),
                    stack.end());
    };
    stripStack(m_undoStack);
    stripStack(m_redoStack);
    strip(m_openGroup);
    emit changed();
}
