// The two summary forms that list failures: "N FAILED:" with "  ✗ " lines, and "❌ N failure(s):"
// with "   - " lines; each after an empty line, in the order the checks failed.
#include "selfchecks/HarnessReport.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Builds a report with one passing check and, when asked, three failures made in three ways: a
// false check, fail(), and a false expression. It then lets finish print the summary and returns
// the captured stdout split into lines.
QStringList run(const std::function<bool(HarnessReport&)>& finish, bool* passed, bool withFailures)
{
    testing::internal::CaptureStdout();
    HarnessReport report(QStringLiteral("=== Title ==="));
    report.check(true, QStringLiteral("holds"));
    if (withFailures) {
        report.check(false, QStringLiteral("first"));
        report.fail(QStringLiteral("second"));
        report.check(1 > 2, QStringLiteral("third"));
    }
    *passed = finish(report);
    // Output ends with a newline, so the split leaves a final empty element; that is why each
    // expected tail ends with QString().
    return QString::fromStdString(testing::internal::GetCapturedStdout()).split(QLatin1Char('\n'));
}

} // namespace

TEST(HarnessReportFailureList, AllPassedOrTheCountAndEveryFailureInOrder)
{
    // This form prints "ALL PASSED", or the failure count followed by one "  ✗ " line per failure.
    const auto finish = [](HarnessReport& r) { return r.finishWithAllPassedOrFailedList(); };
    bool passed = false;
    QStringList lines = run(finish, &passed, false);
    EXPECT_TRUE(passed);
    EXPECT_EQ(lines.mid(lines.size() - 3), (QStringList {QString(), QStringLiteral("ALL PASSED"), QString()}));

    lines = run(finish, &passed, true);
    EXPECT_FALSE(passed);
    // fail() counts just like a failed check, so three failures are listed, in the order they
    // happened, after an empty line.
    EXPECT_EQ(lines.mid(lines.size() - 6),
              (QStringList {QString(), QStringLiteral("3 FAILED:"), QStringLiteral("  ✗ first"), QStringLiteral("  ✗ second"),
                            QStringLiteral("  ✗ third"), QString()}));
}

TEST(HarnessReportFailureList, PassedLineOrTheFailureCountAndDashedFailures)
{
    // Here the caller supplies the passing line, while the failure form is fixed: "❌ N
    // failure(s):" with "   - " lines.
    const auto finish = [](HarnessReport& r) { return r.finishWithPassedLineOrFailureList(QStringLiteral("✅ fine")); };
    bool passed = false;
    QStringList lines = run(finish, &passed, false);
    EXPECT_TRUE(passed);
    EXPECT_EQ(lines.mid(lines.size() - 3), (QStringList {QString(), QStringLiteral("✅ fine"), QString()}));

    lines = run(finish, &passed, true);
    EXPECT_FALSE(passed);
    EXPECT_EQ(lines.mid(lines.size() - 6),
              (QStringList {QString(), QStringLiteral("❌ 3 failure(s):"), QStringLiteral("   - first"),
                            QStringLiteral("   - second"), QStringLiteral("   - third"), QString()}));
}
