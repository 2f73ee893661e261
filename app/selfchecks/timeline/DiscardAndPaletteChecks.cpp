// Discard selection and insertion, Discard gap fill and the keyword palette's scene runs.
#include "selfchecks/timeline/MiniTimelineInteractionTests.h"

namespace MiniTimelineInteractionTests {

void runCrewTalkSelectionTests()
{
    heading(QStringLiteral("--- runCrewTalkSelectionTests ---"));
    notRun(QStringLiteral("section not built yet"));
}

void runDiscardGapFillTests()
{
    heading(QStringLiteral("--- runDiscardGapFillTests ---"));
    notRun(QStringLiteral("section not built yet"));
}

void runKeywordPaletteSceneGroupingTests()
{
    heading(QStringLiteral("--- runKeywordPaletteSceneGroupingTests ---"));
    notRun(QStringLiteral("section not built yet"));
}

}
