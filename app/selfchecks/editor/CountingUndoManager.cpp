/*
 * Counts each write of the undo level limit, then hands the value on to UndoManager.
 */
#include "selfchecks/editor/CountingUndoManager.h"

void CountingUndoManager::setLevelsOfUndo(int levels)
{
    ++m_checkpointCount;
    UndoManager::setLevelsOfUndo(levels);
}
