// Playback hold during a drag, script lines as additional titles, the title picker's suggestion, a drag into a placed gap, the "C" key on titles and the negative controls.
#include "selfchecks/timeline/MiniTimelineInteractionTests.h"

namespace MiniTimelineInteractionTests {

void runPlaybackHoldTests()
{
    heading(QStringLiteral("--- runPlaybackHoldTests ---"));
    notRun(QStringLiteral("section not built yet"));
}

void runKeywordAsTitleTests()
{
    heading(QStringLiteral("--- runKeywordAsTitleTests ---"));
    notRun(QStringLiteral("section not built yet"));
}

void runPositionalZusatztitelSuggestionTests()
{
    heading(QStringLiteral("--- runPositionalZusatztitelSuggestionTests ---"));
    notRun(QStringLiteral("section not built yet"));
}

void runDragIntoFullyPlacedGapTests()
{
    heading(QStringLiteral("--- runDragIntoFullyPlacedGapTests ---"));
    notRun(QStringLiteral("section not built yet"));
}

void runTitleSelectionTests()
{
    heading(QStringLiteral("--- runTitleSelectionTests ---"));
    notRun(QStringLiteral("section not built yet"));
}

void runNegativeControls()
{
    heading(QStringLiteral("--- runNegativeControls ---"));
    notRun(QStringLiteral("section not built yet"));
}

}
