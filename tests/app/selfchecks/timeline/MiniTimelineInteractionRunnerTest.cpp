// The interaction self-check's runner on stub sections: its check lines, the summary after the
// parity check, and the fixture editor every section starts from.
#include "model/AppState.h"
#include "selfchecks/timeline/MiniTimelineInteractionTests.h"

#include <gtest/gtest.h>

namespace MT = MiniTimelineInteractionTests;

namespace {

// What one runner call produced: the overall verdict and the captured stdout split into lines.
struct RunOutput {
    bool passed = false;
    QStringList lines;
};

// The parity check is stubbed by a lambda returning `parityPasses`. A final empty element left by
// the trailing newline is dropped, so the tail slices below see the last printed lines.
RunOutput run(const QList<std::function<void()>>& sections, bool parityPasses = true)
{
    testing::internal::CaptureStdout();
    RunOutput result;
    result.passed = MT::runSections(sections, [parityPasses] { return parityPasses; });
    result.lines = QString::fromStdString(testing::internal::GetCapturedStdout()).split(QLatin1Char('\n'));
    if (!result.lines.isEmpty() && result.lines.last().isEmpty())
        result.lines.removeLast();
    return result;
}

} // namespace

TEST(MiniTimelineInteractionRunner, ComparisonsPrintExpectedAndGotAndFailAtTheTolerance)
{
    const RunOutput r = run({[] {
        MT::heading(QStringLiteral("--- numbers ---"));
        // A difference of 0.0005 passes while one of 0.001 fails. Expected values print with at
        // least one decimal (4 as "4.0", -1 as "-1.0").
        MT::assertClose(4.0005, 4, QStringLiteral("close"));
        MT::assertClose(4.001, 4, QStringLiteral("at the tolerance"));
        MT::assertClose(-1, 0.5, QStringLiteral("fallback"));
        // Strings are compared exactly, so a trailing space fails. The message prints expected
        // before got.
        MT::assertEqual(QStringLiteral("Reveal shot"), QStringLiteral("Reveal shot "), QStringLiteral("label"));
        MT::assertEqual(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("same"));
    }});
    EXPECT_FALSE(r.passed);
    EXPECT_TRUE(r.lines.contains(QStringLiteral("  ✓ close [expected 4.0, got 4.0005]")));
    EXPECT_TRUE(r.lines.contains(QStringLiteral("  ✗ FAILED: at the tolerance [expected 4.0, got 4.001]")));
    EXPECT_TRUE(r.lines.contains(QStringLiteral("  ✗ FAILED: fallback [expected 0.5, got -1.0]")));
    EXPECT_TRUE(r.lines.contains(QStringLiteral("  ✗ FAILED: label [expected Reveal shot , got Reveal shot]")));
    EXPECT_TRUE(r.lines.contains(QStringLiteral("  ✓ same [expected x, got x]")));
    // The first empty line is the one directly before the heading.
    EXPECT_EQ(r.lines.indexOf(QStringLiteral("--- numbers ---")) - 1,
              r.lines.indexOf(QString())); // each heading follows an empty line
}

TEST(MiniTimelineInteractionRunner, SummaryListsFailuresInOrderAfterTheParityCheck)
{
    const auto firstSection = [] {
        MT::check(true, QStringLiteral("holds"));
        MT::check(false, QStringLiteral("second fails"));
    };
    const auto secondSection = [] {
        MT::fail(QStringLiteral("first of two"));
        MT::notRun(QStringLiteral("no block"));
    };
    // The sections run with secondSection first. The three failures in the tail include the notRun
    // label, so a NOT RUN counts toward the total of 3.
    RunOutput r = run({secondSection, firstSection});
    EXPECT_FALSE(r.passed);
    ASSERT_GE(r.lines.size(), 5);
    EXPECT_EQ(r.lines.first(),
              QStringLiteral("=== Mini-Timeline interaction tests (#504 / #505 / #507 / #535 / #537 / #543 / #544 / "
                             "#546 / #548 / #550 / #552 / #556 / #580 / #581) ==="));
    EXPECT_TRUE(r.lines.contains(QStringLiteral("  ✗ NOT RUN: no block")));
    EXPECT_EQ(r.lines.mid(r.lines.size() - 5),
              (QStringList {QString(), QStringLiteral("❌ 3 FAILED"), QStringLiteral("  ✗ first of two"),
                            QStringLiteral("  ✗ no block"), QStringLiteral("  ✗ second fails")}));
    // The failure list is still readable after the run has finished.
    EXPECT_EQ(MT::failures().size(), 3);

    // A new run starts from nothing.
    r = run({firstSection}, true);
    EXPECT_EQ(r.lines.mid(r.lines.size() - 2), (QStringList {QStringLiteral("❌ 1 FAILED"), QStringLiteral("  ✗ second fails")}));

    // Every check holds, yet a failing parity check fails the run and is listed by its name.
    r = run({[] { MT::check(true, QStringLiteral("holds")); }}, false);
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(r.lines.mid(r.lines.size() - 2),
              (QStringList {QStringLiteral("❌ 1 FAILED"), QStringLiteral("  ✗ AdditionalTitleExportParityTests")}));

    r = run({[] { MT::check(true, QStringLiteral("holds")); }}, true);
    EXPECT_TRUE(r.passed);
    EXPECT_EQ(r.lines.mid(r.lines.size() - 2), (QStringList {QString(), QStringLiteral("✅ ALL PASSED")}));
}

TEST(MiniTimelineInteractionRunner, FixtureEditorsShowTheTestClipAndKeepTheirStates)
{
    // Pointers are taken inside the section and used after the run returns, so the editors must
    // outlive the run that made them.
    EditorState* plain = nullptr;
    EditorState* slated = nullptr;
    run({[&] {
        // 480 frames at 24 per second give the 20.0 s checked below; the 2400 frames of the scene
        // editor give 100.0 s.
        plain = &MT::makeEditor(480);
        slated = &MT::makeSceneEditor(QStringLiteral("13"), 2400);
    }});
    ASSERT_TRUE(plain && slated);
    EXPECT_DOUBLE_EQ(plain->clipDuration(), 20.0);
    EXPECT_EQ(plain->clipNames(), QStringList {QStringLiteral("A001C001_TEST")});
    EXPECT_TRUE(plain->keywords().isEmpty());
    EXPECT_TRUE(plain->zusatztitel().isEmpty());
    EXPECT_FALSE(plain->clips().first().sceneNumber.has_value());
    EXPECT_EQ(plain->clips().first().clipDurationTime, ExactTime(480, 24));
    EXPECT_EQ(slated->clips().first().sceneNumber, std::optional<QString>(QStringLiteral("13")));
    EXPECT_DOUBLE_EQ(slated->clipDuration(), 100.0);
    // Both application states stay reachable though no one but the run holds them.
    ASSERT_NE(plain->appState(), nullptr);
    ASSERT_NE(slated->appState(), nullptr);
    EXPECT_NE(plain->appState(), slated->appState());
    // The fixture application state has no window undo manager.
    EXPECT_EQ(plain->appState()->windowUndoManager(), nullptr);
}
