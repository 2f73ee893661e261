// The "Replace with Existing Keyword" picker: rows, arrow keys, shortcut, search and variants.
#include "selfchecks/timeline/MiniTimelineInteractionTests.h"

namespace MiniTimelineInteractionTests {

void runKeywordReplacePickerTests()
{
    heading(QStringLiteral("--- runKeywordReplacePickerTests ---"));
    notRun(QStringLiteral("section not built yet"));
}

void runKeywordReplacePickerFollowUpTests()
{
    heading(QStringLiteral("--- runKeywordReplacePickerFollowUpTests ---"));
    notRun(QStringLiteral("section not built yet"));
}

void runKeywordReplacePickerArrowTests()
{
    heading(QStringLiteral("--- runKeywordReplacePickerArrowTests ---"));
    notRun(QStringLiteral("section not built yet"));
}

}
