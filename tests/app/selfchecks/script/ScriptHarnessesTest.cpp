// The script self-checks pass on the engines as they are, print their frames, and run in a
// private home; the match-anchor preconditions fail loudly when a tunable masks the bug.
#include "../../../ProgramRun.h"
#include "../../../ScopedEnv.h"
#include "matching/SyncClipMatcher.h"
#include "selfchecks/script/BlockEditorLineOpsTests.h"
#include "selfchecks/script/KeywordNumberingTests.h"
#include "selfchecks/script/MatchAnchorTests.h"
#include "selfchecks/script/SceneFilterTests.h"
#include "selfchecks/script/SceneMergeTests.h"
#include "selfchecks/script/ScriptReparseTests.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A harness entry: a name for the trace, the call that runs it and returns whether it passed, the
// header expected on the second output line, and a line that must appear somewhere in the output.
struct Harness {
    const char* name;
    std::function<bool()> run;
    QString header;
    QString lastLine;
};

// Captures stdout around the run with gtest's capture helpers. A leading newline in the output
// makes the first element empty, and a final newline adds an empty last one. The pass flag goes
// back through the pointer because the return value carries the lines.
QStringList runCapturing(const std::function<bool()>& run, bool* passed)
{
    testing::internal::CaptureStdout();
    *passed = run();
    return QString::fromStdString(testing::internal::GetCapturedStdout()).split(QLatin1Char('\n'));
}

}

TEST(ScriptHarnesses, EachPassesWithItsHeaderAndSummaryAndLeavesTheHomeAlone)
{
    const Harness harnesses[] = {
        {"scenemerge", [] { return SceneMergeTests::runAll(); }, QStringLiteral("=== SceneMerge Tests ==="),
         QStringLiteral("✅ All SceneMerge tests passed")},
        {"blockeditor", [] { return BlockEditorLineOpsTests::runAll(); },
         QStringLiteral("=== Block Editor line operations (#586) ==="), QStringLiteral("✅ All Block Editor line-op tests passed")},
        {"scenefilter", [] { return SceneFilterTests::runAll(); }, QStringLiteral("=== SceneFilter Tests ==="),
         QStringLiteral("=== ALL PASSED ===")},
        {"reparse", [] { return ScriptReparseTests::runAll(); },
         QStringLiteral("=== Script re-parse reconciliation tests (#533) ==="), QStringLiteral("✅ All script re-parse tests passed")},
        {"numbering", [] { return KeywordNumberingTests::runAll(); },
         QStringLiteral("=== Keyword numbering tests (ticket #513) ==="), QStringLiteral("✅ All keyword-numbering tests passed")},
        {"matchanchor", [] { return MatchAnchorTests::runAll(); }, QStringLiteral("=== MatchAnchor Tests (#384) ==="),
         QStringLiteral("✅ All MatchAnchor tests passed")},
    };
    // Snapshot of the environment, so each harness can be checked for leaving KESTRUNE_HOME as it
    // found it.
    const QByteArray homeBefore = qgetenv("KESTRUNE_HOME");
    // The matcher runs set the process-wide matching language.
    const QString languageBefore = SyncClipMatcher::matchLanguageCode();
    for (const Harness& h : harnesses) {
        SCOPED_TRACE(h.name);
        bool passed = false;
        const QStringList lines = runCapturing(h.run, &passed);
        EXPECT_TRUE(passed) << lines.join(QLatin1Char('\n')).toStdString();
        // At least the empty first line, the header and one more line.
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines[0], QString());
        EXPECT_EQ(lines[1], h.header);
        EXPECT_TRUE(lines.contains(h.lastLine));
        // Any failure mark in the output fails the harness, even if it returned true.
        EXPECT_FALSE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("✗")));
        EXPECT_EQ(qgetenv("KESTRUNE_HOME"), homeBefore);
    }
    // Restores the language for later tests in the same process.
    SyncClipMatcher::setMatchLanguageCode(languageBefore);
}

TEST(ScriptHarnesses, SceneFilterSectionsCarryTheirAssertionCounts)
{
    const QString languageBefore = SyncClipMatcher::matchLanguageCode();
    bool passed = false;
    const QStringList lines = runCapturing([] { return SceneFilterTests::runAll(); }, &passed);
    // Restored before the ASSERT below, so a failed run cannot return early and leave the changed
    // language behind.
    SyncClipMatcher::setMatchLanguageCode(languageBefore);
    ASSERT_TRUE(passed);
    const QStringList sections{"[sceneKeysOverlap semantics]", "[Event-Direct gate — SyncClipMatcher.matchAllClips]",
                               "[#607 — near-identical dialogue in scenes 33 and 37]",
                               "[Legacy lexical gate — CaptionMatcher.matchKeywordsToCaptions]",
                               "[Script-domain gate — ScriptParser.restrict]",
                               "[Script-domain gate — merges carried by the document]"};
    // The counts are matched to the sections by position: the first section must show 23 checks,
    // the last 5.
    const int counts[] = {23, 8, 6, 2, 8, 5};
    for (qsizetype s = 0; s < sections.size(); ++s) {
        const qsizetype at = lines.indexOf(sections[s]);
        // indexOf gives -1 for a missing heading. Index 0 is also excluded, because the harness
        // output starts with an empty line.
        ASSERT_GT(at, 0) << sections[s].toStdString();
        int checks = 0;
        // Counts only the unbroken run of passed-check lines directly under the heading; the first
        // other line, such as a failure or a blank, ends the count.
        for (qsizetype i = at + 1; i < lines.size() && lines[i].startsWith(QStringLiteral("  ✓ ")); ++i)
            ++checks;
        EXPECT_EQ(checks, counts[s]) << sections[s].toStdString();
    }
}

TEST(ScriptHarnesses, MatchAnchorFailsWhenTheMergeGapMasksTheBug)
{
    QTemporaryDir home;
    // The variable stays set for the child run, so the harness sees a merge gap of 72. The test
    // expects the precondition to report that the gap masks the bug and to exit with status 1.
    const ScopedEnv gap("QXR_MERGE_GAP", "72");
    const ProgramRun run = runProgramIn(home.path(), {QStringLiteral("--run-matchanchor-test")});
    EXPECT_EQ(run.status, 1) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(
        QStringLiteral("   - G: fixture gap 72 still exceeds mergeGapFrames (72) — otherwise the combined window masks the bug")))
        << run.output.toStdString();
}
