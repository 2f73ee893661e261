#pragma once
// An undo manager that counts the writes of its undo level limit. The editor sets the limit once
// before every undo step it registers, so the count is the number of steps registered through
// the editor since the manager was created; reading the limit counts nothing.
#include "core/UndoManager.h"

class CountingUndoManager : public UndoManager {
public:
    explicit CountingUndoManager(QObject* parent = nullptr) : UndoManager(parent) { }

    int checkpointCount() const { return m_checkpointCount; }

    // Counts every write, also of the value already set, then passes it on.
    void setLevelsOfUndo(int levels) override;

private:
    int m_checkpointCount = 0;
};
