// Numbering after a repeated line and from the adjacent block.
#include "selfchecks/timeline/MiniTimelineInteractionTests.h"

namespace MiniTimelineInteractionTests {

void runPickupRepeatTests()
{
    heading(QStringLiteral("--- runPickupRepeatTests ---"));
    notRun(QStringLiteral("section not built yet"));
}

void runAdjacentBlockNumberingTests()
{
    heading(QStringLiteral("--- runAdjacentBlockNumberingTests ---"));
    notRun(QStringLiteral("section not built yet"));
}

}
