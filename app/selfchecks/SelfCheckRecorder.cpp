/*
 * Prints one mark line per check and keeps only the failed labels, in order.
 */
#include "selfchecks/SelfCheckRecorder.h"

#include "core/Log.h"

void SelfCheckRecorder::check(bool condition, const QString& label)
{
    if (condition) {
        printStdout(QStringLiteral("  ✓ ") + label);
        return;
    }
    printStdout(QStringLiteral("  ✗ FAILED: ") + label);
    m_failures.append(label);
}
