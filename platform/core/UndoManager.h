#pragma once
// Undo manager with inverse closures, one per window (50 levels there).
//
// registerUndo(target, handler) records a closure that undoes a change. While undoing, the
// registrations go to the redo stack (they are the redo actions); while redoing they go to the
// undo stack; any other registration clears the redo stack.
//
// Grouping: with groupsByEvent (the default) every registration (and every explicit
// beginUndoGrouping) made in one turn of the event loop lands in one top-level group, which is
// closed on the next turn. beginUndoGrouping / endUndoGrouping nest; inner groups merge into
// the enclosing top-level group. undo() closes an open top-level event group first; it refuses
// (with a warning) while an explicit group is still open. Without groupsByEvent a registration
// outside any group becomes a group of its own.
//
// Undoing a group runs its closures in reverse order of registration. Empty groups are dropped.
// setLevelsOfUndo(n) (0 = unlimited) may be called at any time and trims the oldest groups.
// changed() is emitted on every change of the stacks, of the names or of the state.
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class UndoManager : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    explicit UndoManager(QObject* parent = nullptr);
    ~UndoManager() override;

    virtual void registerUndo(const void* target, Handler handler);

    virtual void undo();
    virtual void redo();
    virtual bool canUndo() const;
    virtual bool canRedo() const;
    bool isUndoing() const { return m_undoing; }
    bool isRedoing() const { return m_redoing; }

    virtual void beginUndoGrouping();
    virtual void endUndoGrouping();
    // Open groups, including the automatic event group.
    int groupingLevel() const { return m_groupingLevel; }
    bool groupsByEvent() const { return m_groupsByEvent; }
    void setGroupsByEvent(bool on) { m_groupsByEvent = on; }

    int levelsOfUndo() const { return m_levels; }
    virtual void setLevelsOfUndo(int levels);

    // Registration can be paused (nested disable/enable pairs count).
    void disableUndoRegistration();
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const { return m_disableCount == 0; }

    // Names the group being built (or, when none is open, the newest undo group). While
    // undoing it names the redo group being built.
    virtual void setActionName(const QString& name);
    QString undoActionName() const;
    QString redoActionName() const;

    virtual void removeAllActions();
    virtual void removeAllActions(const void* target);

    // Closed groups on each stack (for tests and menus).
    int undoCount() const { return static_cast<int>(m_undoStack.size()); }
    int redoCount() const { return static_cast<int>(m_redoStack.size()); }

signals:
    void changed();

private:
    struct Action {
        const void* target;
        Handler handler;
    };
    struct Group {
        std::vector<Action> actions;
        QString actionName;
    };

    void openTopLevelGroup();
    void closeTopLevelGroup();
    void closeEventGroup();
    void trim();
    std::vector<Group>& registrationStack();
    void runGroup(Group group, bool undoing);
    // undo() and redo(): the newest group of the undo (or redo) stack.
    void runTopGroup(bool undoing);

    std::vector<Group> m_undoStack;
    std::vector<Group> m_redoStack;
    Group m_openGroup;
    bool m_openGroupIsEvent = false;
    bool m_eventCloseScheduled = false;
    int m_groupingLevel = 0;
    int m_levels = 0;
    int m_disableCount = 0;
    bool m_groupsByEvent = true;
    bool m_undoing = false;
    bool m_redoing = false;
};
