#pragma once
// The report of one self-check harness: check lines ("  ✓ message" / "  ✗ FAILED: message"), the
// failures in the order they happened, and the summary forms the harnesses print.
#include <QString>
#include <QStringList>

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

    // "=== ALL TESTS PASSED ===", or "=== N TEST(S) FAILED ===" and one "  ✗ message" per failure.
    bool finishWithTestsFailedSummary();

private:
    Marks m_marks;
    int m_checks = 0;
    QStringList m_failures;
};
