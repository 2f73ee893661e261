/*
 * Builds a window's Edit menu and sends each command to whatever holds the keyboard focus.
 * TextCell records which kind of text editor has the focus in the given window, and undo, redo and
 * every action handler start by asking focusedCell for it. Undo and Redo use the focused editor's
 * own history and fall back to the window's UndoManager. Cut, Copy, Paste and Select All act only
 * on an editor. Titles and enabled states are worked out when the menu opens and reset to enabled
 * when it closes.
 */
#include "views/components/StandardEditMenu.h"

#include "core/UndoManager.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace StandardEditMenu {

namespace {

// Holds the focused editor under the pointer for its type, with the other pointers null; the bool
// conversion tells whether any editor has the focus.
struct TextCell {
    QLineEdit* line = nullptr;
    QPlainTextEdit* plain = nullptr;
    QTextEdit* rich = nullptr;
    explicit operator bool() const { return line || plain || rich; }
    // Asks the single-line editor first, then the plain editor's document, then the rich editor's
    // document; with no editor it answers false.
    bool canUndo() const
    {
        if (line)
            return line->isUndoAvailable();
        if (plain)
            return plain->document()->isUndoAvailable();
        return rich && rich->document()->isUndoAvailable();
    }
    bool canRedo() const
    {
        if (line)
            return line->isRedoAvailable();
        if (plain)
            return plain->document()->isRedoAvailable();
        return rich && rich->document()->isRedoAvailable();
    }
};

// Returns an empty cell when nothing has the focus or the focus is in a different top-level
// window; a null window accepts the focus anywhere. Both sides go through window(), so any widget
// inside the window may be passed. Each cast yields null unless the focus widget is of that editor
// type.
TextCell focusedCell(QWidget* window)
{
    QWidget* w = QApplication::focusWidget();
    if (!w || (window && w->window() != window->window()))
        return {};
    TextCell cell;
    cell.line = qobject_cast<QLineEdit*>(w);
    cell.plain = qobject_cast<QPlainTextEdit*>(w);
    cell.rich = qobject_cast<QTextEdit*>(w);
    return cell;
}

}

// A focused editor shadows the window's manager, which is asked only when no editor has the focus
// and only when it reports something to undo.
void undo(QWidget* window, UndoManager* windowUndo)
{
    const TextCell cell = focusedCell(window);
    if (cell.line)
        cell.line->undo();
    else if (cell.plain)
        cell.plain->undo();
    else if (cell.rich)
        cell.rich->undo();
    else if (windowUndo && windowUndo->canUndo())
        windowUndo->undo();
}

void redo(QWidget* window, UndoManager* windowUndo)
{
    const TextCell cell = focusedCell(window);
    if (cell.line)
        cell.line->redo();
    else if (cell.plain)
        cell.plain->redo();
    else if (cell.rich)
        cell.rich->redo();
    else if (windowUndo && windowUndo->canRedo())
        windowUndo->redo();
}

// The bar and the window are used without null checks, so both must be given; the six actions
// carry the platform's standard shortcuts.
QMenu* install(QMenuBar* bar, QWidget* window, std::function<UndoManager*()> windowUndo)
{
    QMenu* menu = bar->addMenu(QStringLiteral("Edit"));
    QAction* undoAction = menu->addAction(QStringLiteral("Undo"));
    undoAction->setShortcut(QKeySequence::Undo);
    QAction* redoAction = menu->addAction(QStringLiteral("Redo"));
    redoAction->setShortcut(QKeySequence::Redo);
    menu->addSeparator();
    QAction* cut = menu->addAction(QStringLiteral("Cut"));
    cut->setShortcut(QKeySequence::Cut);
    QAction* copy = menu->addAction(QStringLiteral("Copy"));
    copy->setShortcut(QKeySequence::Copy);
    QAction* paste = menu->addAction(QStringLiteral("Paste"));
    paste->setShortcut(QKeySequence::Paste);
    QAction* selectAll = menu->addAction(QStringLiteral("Select All"));
    selectAll->setShortcut(QKeySequence::SelectAll);

    // windowUndo is called at each trigger rather than once here, so the manager current at that
    // moment is used; with the window as context the connection ends when the window is destroyed.
    QObject::connect(undoAction, &QAction::triggered, window, [window, windowUndo]() { undo(window, windowUndo()); });
    QObject::connect(redoAction, &QAction::triggered, window, [window, windowUndo]() { redo(window, windowUndo()); });
    // Builds a handler from two member-function pointers, one per editor type; it acts on a
    // focused single-line or plain editor and does nothing with any other focus.
    const auto onCell = [window](auto lineOp, auto plainOp) {
        return [window, lineOp, plainOp]() {
            const TextCell cell = focusedCell(window);
            if (cell.line)
                (cell.line->*lineOp)();
            else if (cell.plain)
                (cell.plain->*plainOp)();
        };
    };
    QObject::connect(cut, &QAction::triggered, window, onCell(&QLineEdit::cut, &QPlainTextEdit::cut));
    QObject::connect(copy, &QAction::triggered, window, onCell(&QLineEdit::copy, &QPlainTextEdit::copy));
    QObject::connect(paste, &QAction::triggered, window, onCell(&QLineEdit::paste, &QPlainTextEdit::paste));
    QObject::connect(selectAll, &QAction::triggered, window, onCell(&QLineEdit::selectAll, &QPlainTextEdit::selectAll));

    QObject::connect(menu, &QMenu::aboutToShow, window, [=]() {
        const TextCell cell = focusedCell(window);
        UndoManager* manager = windowUndo();
        // With an editor focused, the titles mention typing and the editor's history decides
        // enabling; otherwise a manager action name such as Move Clip gives Undo Move Clip, while
        // an empty name or no manager leaves plain Undo.
        if (cell) {
            undoAction->setText(QStringLiteral("Undo Typing"));
            redoAction->setText(QStringLiteral("Redo Typing"));
            undoAction->setEnabled(cell.canUndo());
            redoAction->setEnabled(cell.canRedo());
        } else {
            const QString name = manager ? manager->undoActionName() : QString();
            undoAction->setText(name.isEmpty() ? QStringLiteral("Undo") : QStringLiteral("Undo ") + name);
            redoAction->setText(QStringLiteral("Redo"));
            undoAction->setEnabled(manager && manager->canUndo());
            redoAction->setEnabled(manager && manager->canRedo());
        }
        for (QAction* a : {cut, copy, paste, selectAll})
            a->setEnabled(static_cast<bool>(cell));
    });
    // While the menu is closed every action stays enabled so that its shortcut reaches the handler.
    QObject::connect(menu, &QMenu::aboutToHide, window, [=]() {
        for (QAction* a : {undoAction, redoAction, cut, copy, paste, selectAll})
            a->setEnabled(true);
    });
    // Only Undo and Redo are added to the window itself, so their shortcuts are bound to it
    // directly.
    window->addActions({undoAction, redoAction});
    return menu;
}

}
