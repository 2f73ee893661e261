#pragma once
// The window's Edit menu: Undo and Redo act on the focused text cell's own history when a text
// cell has the focus, else on the window's undo manager; Cut, Copy, Paste and Select All act on
// the focused text cell. Titles and enabled states are refreshed whenever the menu opens.
#include <QMenu>
#include <functional>

class QMenuBar;
class UndoManager;

namespace StandardEditMenu {

// Adds the menu to the bar; windowUndo gives the window's undo manager at the time of use.
QMenu* install(QMenuBar* bar, QWidget* window, std::function<UndoManager*()> windowUndo);

// What Undo and Redo reach now.
void undo(QWidget* window, UndoManager* windowUndo);
void redo(QWidget* window, UndoManager* windowUndo);

}
