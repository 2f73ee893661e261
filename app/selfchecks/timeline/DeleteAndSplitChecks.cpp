// Deleting a title or keyword with the previous one extended, and splitting the block at the playhead.
#include "selfchecks/timeline/MiniTimelineInteractionTests.h"

namespace MiniTimelineInteractionTests {

void runDeleteTitleExtendingPreviousTests()
{
    heading(QStringLiteral("--- runDeleteTitleExtendingPreviousTests ---"));
    notRun(QStringLiteral("section not built yet"));
}

void runDeleteKeywordExtendingPreviousTests()
{
    heading(QStringLiteral("--- runDeleteKeywordExtendingPreviousTests ---"));
    notRun(QStringLiteral("section not built yet"));
}

void runSplitBlockAtPlayheadTests()
{
    heading(QStringLiteral("--- runSplitBlockAtPlayheadTests ---"));
    notRun(QStringLiteral("section not built yet"));
}

}
