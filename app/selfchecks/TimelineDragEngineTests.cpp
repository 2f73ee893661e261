/*
 * Runs the six drag-engine test groups in order against one shared recorder, so the failures of
 * every group collect in a single list. It then prints an empty line and either the pass banner or
 * the failure count with one line per failed label, and returns whether nothing failed.
 */
#include "selfchecks/TimelineDragEngineTests.h"

#include "core/Log.h"
#include "selfchecks/DragEngineHarness.h"

namespace TimelineDragEngineTests {

bool runAll()
{
    using namespace DragEngineHarness;
    SelfCheckRecorder recorder;
    printStdout(QStringLiteral("=== TimelineDragEngine pure-logic tests ===\n"));
    runBasicContractTests(recorder);
    runNeighbourTests(recorder);
    runMagneticRippleTests(recorder);
    runSelectionMoveTests(recorder);
    runSelectionMoveCounterCheckTests(recorder);
    runRippleTrimStartCounterCheckTests(recorder);

    const QStringList& failures = recorder.failures();
    printStdout(QString());
    printStdout(failures.isEmpty()
                    ? QStringLiteral("=== ALL TESTS PASSED ===")
                    : QStringLiteral("=== %1 TEST(S) FAILED ===").arg(failures.size()));
    for (const QString& label : failures)
        printStdout(QStringLiteral("  ✗ ") + label);
    return recorder.passed();
}

}
