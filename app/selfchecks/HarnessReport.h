#pragma once
// The report of one self-check harness: check lines ("  ✓ message" / "  ✗ FAILED: message"), the
// failures in the order they happened, and the summary forms the harnesses print.
#include "time/ExactTime.h"

#include <QString>
#include <QStringList>
#include <optional>

class HarnessReport {
public:
    // How check lines are marked: "  ✓ message" / "  ✗ FAILED: message", or "  ✅ message" /
    // "  ❌ message".
    enum class Marks { ticks, emoji };

    // Prints the title line and starts with no failures.
    explicit HarnessReport(const QString& title, Marks marks = Marks::ticks);

    // One check: "  ✓ message" when it holds, else "  ✗ FAILED: message" and a recorded failure.
    bool check(bool condition, const QString& message);
    // A failure without a check.
    void fail(const QString& message);
    // A failure whose printed line differs from the recorded message.
    void fail(const QString& message, const QString& printedLine);
    // An exact-time check: "  ✓ message [actual]" when the actual time is present and equal to
    // the expected one, else "  ✗ FAILED: message — expected E, got A" (A "nil" when absent);
    // the failure recorded is the message alone.
    bool checkTime(const std::optional<ExactTime>& actual, const ExactTime& expected, const QString& message);
    // The same for media times, equal as instants whatever their time scales; both printed as
    // "value/timescale" + "s".
    bool checkMediaTime(const std::optional<MediaTime>& actual, const MediaTime& expected, const QString& message);
    // A check that could not run because what it needs is not there: "  ✗ NOT RUN: message",
    // counted and recorded as a failure.
    void notRun(const QString& message);
    // A failure recorded without printing a line (a nested harness printed its own report).
    void recordFailure(const QString& message);
    // A section: an empty line and its title.
    void section(const QString& title);
    void line(const QString& text);

    const QStringList& failures() const { return m_failures; }
    bool passed() const { return m_failures.isEmpty(); }
    // Checks evaluated so far (failures without a check are not counted).
    int checkCount() const { return m_checks; }

    // An empty line, "<fence> passed/total checks passed <fence>", then "  FAILED: message" per
    // failure; true when nothing failed.
    bool finishWithCheckCount(const QString& fence);

    // "=== ALL TESTS PASSED ===", or "=== N TEST(S) FAILED ===" and one bullet + message per
    // failure.
    bool finishWithTestsFailedSummary(const QString& bullet = QStringLiteral("  ✗ "));

    // "✅ ALL PASSED", or "❌ N FAILED" and one "  ✗ message" per failure.
    bool finishWithPassedOrFailedCount();

    // An empty line, then "ALL PASSED", or "N FAILED:" and one "  ✗ message" per failure.
    bool finishWithAllPassedOrFailedList();

    // An empty line, then the passed line, or "❌ N failure(s):" and one "   - message" per failure.
    bool finishWithPassedLineOrFailureList(const QString& passedLine);

    // Summary forms of the script harnesses; each returns true when nothing failed.
    // An empty line, then passLine, or "❌ N" + failedLabel + every message joined by ", ";
    // with blankAfter an empty line follows either.
    bool finishWithJoinedFailures(const QString& passLine, const QString& failedLabel, bool blankAfter);
    // An empty line (unless blankBefore is false), then passLine, or "❌ N" + failedLabel and one
    // bullet + message per failure; with blankAfter an empty line follows either.
    bool finishWithListedFailures(const QString& passLine, const QString& failedLabel, const QString& bullet,
                                  bool blankAfter, bool blankBefore = true);
    // An empty line, then "=== ALL PASSED ===", or "=== N FAILED ===" and one "  - message" per
    // failure.
    bool finishWithAllPassedOrFailedFence();

private:
    Marks m_marks;
    int m_checks = 0;
    QStringList m_failures;
};
