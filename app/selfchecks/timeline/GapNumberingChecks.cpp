// The line a drag into a gap takes, ripple drags with one undo, the gap edge cases and split numbering.
#include "selfchecks/timeline/MiniTimelineInteractionTests.h"

namespace MiniTimelineInteractionTests {

void runDragGapNumberingTests()
{
    heading(QStringLiteral("--- runDragGapNumberingTests ---"));
    notRun(QStringLiteral("section not built yet"));
}

void runMagneticRippleTests()
{
    heading(QStringLiteral("--- runMagneticRippleTests ---"));
    notRun(QStringLiteral("section not built yet"));
}

void runDragGapEdgeCaseTests()
{
    heading(QStringLiteral("--- runDragGapEdgeCaseTests ---"));
    notRun(QStringLiteral("section not built yet"));
}

void runSplitGapNumberingTests()
{
    heading(QStringLiteral("--- runSplitGapNumberingTests ---"));
    notRun(QStringLiteral("section not built yet"));
}

}
