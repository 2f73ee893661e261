#include "selfchecks/HarnessReport.h"

#include "core/Log.h"

HarnessReport::HarnessReport(const QString& title, Marks marks)
    : m_marks(marks)
{
    printStdout(title);
}

bool HarnessReport::check(bool condition, const QString& message)
{
    ++m_checks;
    if (condition) {
        printStdout((m_marks == Marks::ticks ? QStringLiteral("  ✓ ") : QStringLiteral("  ✅ ")) + message);
        return true;
    }
    fail(message);
    return false;
}

void HarnessReport::fail(const QString& message)
{
    printStdout((m_marks == Marks::ticks ? QStringLiteral("  ✗ FAILED: ") : QStringLiteral("  ❌ ")) + message);
    m_failures.append(message);
}

void HarnessReport::fail(const QString& message, const QString& printedLine)
{
    printStdout(printedLine);
    m_failures.append(message);
}

void HarnessReport::section(const QString& title)
{
    printStdout(QString());
    printStdout(title);
}

void HarnessReport::line(const QString& text)
{
    printStdout(text);
}

bool HarnessReport::finishWithTestsFailedSummary()
{
    printStdout(QString());
    if (m_failures.isEmpty()) {
        printStdout(QStringLiteral("=== ALL TESTS PASSED ==="));
        return true;
    }
    printStdout(QStringLiteral("=== %1 TEST(S) FAILED ===").arg(m_failures.size()));
    for (const QString& failure : m_failures)
        printStdout(QStringLiteral("  ✗ ") + failure);
    return false;
}

bool HarnessReport::finishWithCheckCount(const QString& fence)
{
    printStdout(QStringLiteral("\n%1 %2/%3 checks passed %1").arg(fence).arg(m_checks - m_failures.size()).arg(m_checks));
    for (const QString& failure : m_failures)
        printStdout(QStringLiteral("  FAILED: ") + failure);
    return m_failures.isEmpty();
}
