// Title clipboard, marquee and click selection of titles, pasted title length and deselection, title-to-keyword conversion and the cross-panel selection.
#include "selfchecks/timeline/MiniTimelineInteractionTests.h"

namespace MiniTimelineInteractionTests {

void runTitleCopyPasteTests()
{
    heading(QStringLiteral("--- runTitleCopyPasteTests ---"));
    notRun(QStringLiteral("section not built yet"));
}

void runCrossLaneSelectionTests()
{
    heading(QStringLiteral("--- runCrossLaneSelectionTests ---"));
    notRun(QStringLiteral("section not built yet"));
}

void runTitleClickSelectionTests()
{
    heading(QStringLiteral("--- runTitleClickSelectionTests ---"));
    notRun(QStringLiteral("section not built yet"));
}

void runTitlePasteLengthTests()
{
    heading(QStringLiteral("--- runTitlePasteLengthTests ---"));
    notRun(QStringLiteral("section not built yet"));
}

void runPastedTitleDeselectTests()
{
    heading(QStringLiteral("--- runPastedTitleDeselectTests ---"));
    notRun(QStringLiteral("section not built yet"));
}

void runZtConversionSceneTests()
{
    heading(QStringLiteral("--- runZtConversionSceneTests ---"));
    notRun(QStringLiteral("section not built yet"));
}

void runCrossPanelSelectionTests()
{
    heading(QStringLiteral("--- runCrossPanelSelectionTests ---"));
    notRun(QStringLiteral("section not built yet"));
}

}
