/*
 * Checks three things. CountingUndoManager counts every setLevelsOfUndo call but no reads.
 * CanonicalStoreTests' fixtures are fresh on each call and share no state. runAll prints its
 * title, a header for each of 17 tests with an empty line before it, and the final verdict, all
 * without changing KESTRUNE_HOME.
 */
#include "selfchecks/editor/CanonicalStoreTests.h"
#include "selfchecks/editor/CountingUndoManager.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(CountingUndoManager, CountsEveryWriteOfTheLimitAndNoRead)
{
    CountingUndoManager manager;
    EXPECT_EQ(manager.checkpointCount(), 0);
    (void)manager.levelsOfUndo();
    EXPECT_EQ(manager.checkpointCount(), 0);
    manager.setLevelsOfUndo(50);
    // Setting the same value again still counts, so two writes give 2.
    manager.setLevelsOfUndo(50);
    EXPECT_EQ(manager.checkpointCount(), 2);
    EXPECT_EQ(manager.levelsOfUndo(), 50);
}

TEST(CanonicalStoreTests, FixturesAreIndependentAndFresh)
{
    const DialogueKeyword a = CanonicalStoreTests::makeKeyword(12);
    const DialogueKeyword b = CanonicalStoreTests::makeKeyword(12);
    EXPECT_EQ(a.dialogue, QStringLiteral("Test line 12"));
    // Equal arguments still produce distinct ids, so every call is a new keyword.
    EXPECT_NE(a.id, b.id);
    EXPECT_TRUE(a.isAuthored());

    CanonicalStoreTests::EditorPair one = CanonicalStoreTests::makeEditorPair();
    CanonicalStoreTests::EditorPair two = CanonicalStoreTests::makeEditorPair();
    EXPECT_EQ(one.editor->clipNames(), (QStringList {QStringLiteral("Clip A"), QStringLiteral("Clip B")}));
    EXPECT_EQ(one.editor->clips().at(1).clipOffset, 100000);
    one.app->setKeywords({a});
    one.editor->loadClip(0);
    // Setting keywords in the editor after loading clip 0 records timeline edits under "Clip A" in
    // that pair's app state. The second pair stays empty, which shows the two pairs are separate.
    one.editor->setKeywords({EditorKeyword(a.id, 1, 2, ConfidenceLevel::high)});
    EXPECT_TRUE(one.app->timelineEdits().contains(QStringLiteral("Clip A")));
    EXPECT_TRUE(two.app->timelineEdits().isEmpty());
    EXPECT_TRUE(two.app->keywords().isEmpty());
}

TEST(CanonicalStoreTests, RunsSeventeenTestsAndPassesInAPrivateHome)
{
    const QByteArray homeBefore = qgetenv("KESTRUNE_HOME");
    testing::internal::CaptureStdout();
    const bool passed = CanonicalStoreTests::runAll();
    const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
    const QStringList lines = out.split('\n');
    EXPECT_TRUE(passed) << out.toStdString();
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("=== Canonical-store invariant tests (Unit B) ==="));
    EXPECT_EQ(lines[1], QString());
    EXPECT_EQ(lines[2], QStringLiteral("Test 1: commit is gated on real user edits (stale-push kill)"));
    // Headers from 2 to 17 must each appear after index 0, with an empty line just before them.
    for (int n = 2; n <= 17; ++n) {
        const QRegularExpression header(QStringLiteral("Test %1: .*").arg(n));
        const qsizetype at = lines.indexOf(header);
        ASSERT_GT(at, 0) << "missing header of Test " << n;
        EXPECT_EQ(lines[at - 1], QString());
    }
    EXPECT_TRUE(lines.contains(QStringLiteral("  ✓ 16A: after 008Va comes 008Vb — not 009")));
    EXPECT_TRUE(lines.contains(QStringLiteral("  ✓ 14L/12f: room at the playhead — #006 goes where the user aimed")));
    // size() - 2 skips the empty element left by the output's final newline.
    EXPECT_EQ(lines.at(lines.size() - 2), QStringLiteral("=== ALL TESTS PASSED ==="));
    EXPECT_FALSE(out.contains(QStringLiteral("✗")));
    // runAll must leave the environment variable as it found it.
    EXPECT_EQ(qgetenv("KESTRUNE_HOME"), homeBefore);

    // A second run in the same process reports its own checks only.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(CanonicalStoreTests::runAll());
    testing::internal::GetCapturedStdout();
}
