// Paste undo steps, ripple trim shortcuts with select-at-playhead, and the flush-cut sweep.
#include "selfchecks/timeline/MiniTimelineInteractionTests.h"

namespace MiniTimelineInteractionTests {

void runPasteUndoCheckpointTests()
{
    heading(QStringLiteral("--- runPasteUndoCheckpointTests ---"));
    notRun(QStringLiteral("section not built yet"));
}

void runTrimShortcutAndSelectionTests()
{
    heading(QStringLiteral("--- runTrimShortcutAndSelectionTests ---"));
    notRun(QStringLiteral("section not built yet"));
}

void runFlushCutCounterCheckTests()
{
    heading(QStringLiteral("--- runFlushCutCounterCheckTests ---"));
    notRun(QStringLiteral("section not built yet"));
}

}
