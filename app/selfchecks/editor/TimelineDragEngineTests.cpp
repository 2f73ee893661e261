/*
 * Runs the pure drag-engine sections in a fixed order against one shared report, where each
 * section adds its own checks, and returns whether the report finished with no failed test.
 */
#include "selfchecks/editor/TimelineDragEngineTests.h"

#include "selfchecks/editor/DragEngineHarness.h"

namespace TimelineDragEngineTests {

bool runAll()
{
    using namespace DragEngineHarness;
    HarnessReport report(QStringLiteral("=== TimelineDragEngine pure-logic tests ===\n"));
    runBasicContractTests(report);
    runNeighbourTests(report);
    runMagneticRippleTests(report);
    runSelectionMoveTests(report);
    runSelectionMoveCounterCheckTests(report);
    runRippleTrimStartCounterCheckTests(report);
    return report.finishWithTestsFailedSummary();
}

}
