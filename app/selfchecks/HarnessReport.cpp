/*
 * Prints check lines to stdout as they happen, counts the checks, and keeps the failed messages in
 * the order they occurred. A run ends with one of several summary forms, and each returns true
 * only when no failure was recorded. Failures recorded through fail or recordFailure do not raise
 * the check count, while check, checkTime, checkMediaTime and notRun each count one check.
 */
#include "selfchecks/HarnessReport.h"

#include "core/Log.h"
#include "time/MediaTimeOps.h"

HarnessReport::HarnessReport(const QString& title, Marks marks)
    : m_marks(marks)
{
    // The title goes out before any check line, so it heads the report.
    printStdout(title);
}

bool HarnessReport::check(bool condition, const QString& message)
{
    // Counted whether the check holds or not; the failing branch goes through fail, which records
    // the message.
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
    // The printed mark depends on m_marks, but the recorded message is the bare text in both
    // styles.
    printStdout((m_marks == Marks::ticks ? QStringLiteral("  ✗ FAILED: ") : QStringLiteral("  ❌ ")) + message);
    m_failures.append(message);
}

void HarnessReport::fail(const QString& message, const QString& printedLine)
{
    // Prints the given line as it is and records only the message, so summaries list short
    // messages while the live output can carry more detail.
    printStdout(printedLine);
    m_failures.append(message);
}

bool HarnessReport::checkTime(const std::optional<ExactTime>& actual, const ExactTime& expected, const QString& message)
{
    ++m_checks;
    // An absent actual value always fails and is printed as "nil".
    if (actual && *actual == expected) {
        printStdout(QStringLiteral("  ✓ %1 [%2]").arg(message, actual->toString()));
        return true;
    }
    // Only message is recorded; the expected and actual values appear in the printed line alone.
    fail(message, QStringLiteral("  ✗ FAILED: %1 — expected %2, got %3")
                      .arg(message, expected.toString(), actual ? actual->toString() : QStringLiteral("nil")));
    return false;
}

bool HarnessReport::checkMediaTime(const std::optional<MediaTime>& actual, const MediaTime& expected,
                                   const QString& message)
{
    const auto text = [](const MediaTime& t) { return QStringLiteral("%1/%2s").arg(t.value).arg(t.timescale); };
    ++m_checks;
    // Equality goes through MediaTimeOps::compare, so 1/2s and 300/600s pass as the same instant;
    // an actual time that MediaTimeOps::isValid rejects fails even when compare would call it
    // equal.
    if (actual && MediaTimeOps::isValid(*actual) && MediaTimeOps::compare(*actual, expected) == 0) {
        printStdout(QStringLiteral("  ✓ %1 [%2]").arg(message, text(*actual)));
        return true;
    }
    fail(message, QStringLiteral("  ✗ FAILED: %1 — expected %2, got %3")
                      .arg(message, text(expected), actual ? text(*actual) : QStringLiteral("nil")));
    return false;
}

void HarnessReport::notRun(const QString& message)
{
    ++m_checks;
    // Counted as a check and recorded as a failure, so a check that did not run lowers the passed
    // count just as a failing one does.
    fail(message, QStringLiteral("  ✗ NOT RUN: ") + message);
}

void HarnessReport::recordFailure(const QString& message)
{
    // Neither printed nor counted as a check.
    m_failures.append(message);
}

void HarnessReport::section(const QString& title)
{
    // The empty line separates the section title from the lines above it.
    printStdout(QString());
    printStdout(title);
}

void HarnessReport::line(const QString& text)
{
    printStdout(text);
}

bool HarnessReport::finishWithTestsFailedSummary(const QString& bullet)
{
    printStdout(QString());
    if (m_failures.isEmpty()) {
        printStdout(QStringLiteral("=== ALL TESTS PASSED ==="));
        return true;
    }
    // With three failures this prints "=== 3 TEST(S) FAILED ===", followed by one bullet line per
    // failure.
    printStdout(QStringLiteral("=== %1 TEST(S) FAILED ===").arg(m_failures.size()));
    for (const QString& failure : m_failures)
        printStdout(bullet + failure);
    return false;
}

bool HarnessReport::finishWithPassedOrFailedCount()
{
    printStdout(QString());
    // Unlike finishWithTestsFailedSummary, the failure loop runs in either case; with no failures
    // it prints nothing.
    printStdout(m_failures.isEmpty() ? QStringLiteral("✅ ALL PASSED")
                                     : QStringLiteral("❌ %1 FAILED").arg(m_failures.size()));
    for (const QString& failure : m_failures)
        printStdout(QStringLiteral("  ✗ ") + failure);
    return m_failures.isEmpty();
}

bool HarnessReport::finishWithCheckCount(const QString& fence)
{
    // The leading newline gives the empty line, and both fences fill %1. With fence "===", 10
    // checks and 2 failures this prints "=== 8/10 checks passed ===".
    printStdout(QStringLiteral("\n%1 %2/%3 checks passed %1").arg(fence).arg(m_checks - m_failures.size()).arg(m_checks));
    for (const QString& failure : m_failures)
        printStdout(QStringLiteral("  FAILED: ") + failure);
    return m_failures.isEmpty();
}

bool HarnessReport::finishWithAllPassedOrFailedList()
{
    printStdout(QString());
    if (m_failures.isEmpty()) {
        printStdout(QStringLiteral("ALL PASSED"));
        return true;
    }
    printStdout(QStringLiteral("%1 FAILED:").arg(m_failures.size()));
    for (const QString& failure : m_failures)
        printStdout(QStringLiteral("  ✗ ") + failure);
    return false;
}

bool HarnessReport::finishWithPassedLineOrFailureList(const QString& passedLine)
{
    // Leaves out the trailing empty line and keeps the leading one: two failures print "❌ 2
    // failure(s):" and two "   - message" lines.
    return finishWithListedFailures(passedLine, QStringLiteral(" failure(s):"), QStringLiteral("   - "), false);
}

bool HarnessReport::finishWithJoinedFailures(const QString& passLine, const QString& failedLabel, bool blankAfter)
{
    printStdout(QString());
    // With failedLabel " failed: " and failures "a" and "b", this prints "❌ 2 failed: a, b" on one
    // line.
    if (m_failures.isEmpty())
        printStdout(passLine);
    else
        printStdout(QStringLiteral("❌ %1").arg(m_failures.size()) + failedLabel + m_failures.join(QStringLiteral(", ")));
    if (blankAfter)
        printStdout(QString());
    return m_failures.isEmpty();
}

bool HarnessReport::finishWithListedFailures(const QString& passLine, const QString& failedLabel,
                                             const QString& bullet, bool blankAfter, bool blankBefore)
{
    // blankBefore lets a caller that has just printed its own separator leave out a second empty
    // line.
    if (blankBefore)
        printStdout(QString());
    if (m_failures.isEmpty()) {
        printStdout(passLine);
    } else {
        printStdout(QStringLiteral("❌ %1").arg(m_failures.size()) + failedLabel);
        for (const QString& failure : m_failures)
            printStdout(bullet + failure);
    }
    if (blankAfter)
        printStdout(QString());
    return m_failures.isEmpty();
}

bool HarnessReport::finishWithAllPassedOrFailedFence()
{
    printStdout(QString());
    if (m_failures.isEmpty()) {
        printStdout(QStringLiteral("=== ALL PASSED ==="));
        return true;
    }
    // With two failures this prints "=== 2 FAILED ===", followed by two "  - message" lines.
    printStdout(QStringLiteral("=== %1 FAILED ===").arg(m_failures.size()));
    for (const QString& failure : m_failures)
        printStdout(QStringLiteral("  - ") + failure);
    return false;
}
