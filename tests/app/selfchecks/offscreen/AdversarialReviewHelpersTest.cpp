// The cross-fix review's own helpers: the scene-contiguity test, the block listing and the check
// line with its failure list.
#include "editor/EditorState.h"
#include "selfchecks/offscreen/AdversarialReviewSections.h"

#include <gtest/gtest.h>

using namespace AdversarialReview;

// Each case numbers its lines from 1 and asks whether equal scene keys, including absent ones,
// form unbroken runs.
TEST(AdversarialReviewHelpers, SceneContiguityFollowsRunsOfKeys)
{
    const std::optional<QString> none;
    const struct {
        const char* name;
        QList<std::optional<QString>> keys;
        bool contiguous;
    } cases[] = {
        {"empty", {}, true},
        {"merged keys in runs", {QStringLiteral("1,3"), QStringLiteral("1,3"), QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("4")}, true},
        {"a key comes back", {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1")}, false},
        {"unassigned around a scene", {none, QStringLiteral("8"), none}, false},
        {"unassigned in one run", {QStringLiteral("8"), none, none}, true},
    };
    for (const auto& c : cases) {
        QList<DialogueKeyword> lines;
        for (qsizetype i = 0; i < c.keys.size(); ++i)
            lines.append(kw(i + 1, c.keys[i]));
        // An absent key counts as a value of its own. Absent lines on both sides of scene 8 break
        // contiguity, while a trailing run of them does not.
        EXPECT_EQ(isSceneContiguous(lines), c.contiguous) << c.name;
    }
}

// The map gives block numbers by keyword id. Blocks come out ordered by start, and a block with no
// number prints as #-1.
TEST(AdversarialReviewHelpers, DescribeListsBlocksByStartWithTheirNumbers)
{
    const QUuid five = QUuid::createUuid();
    const QUuid seven = QUuid::createUuid();
    EditorState editor;
    editor.isLoadingClip = true;
    editor.setKeywords({EditorKeyword(seven, 25, 27.5, ConfidenceLevel::high, false, false),
                        EditorKeyword(QUuid::createUuid(), 25, 30, ConfidenceLevel::high, false, false),
                        EditorKeyword(five, 10, 20, ConfidenceLevel::high, false, false)});
    editor.isLoadingClip = false;
    // Ranges print with one decimal. Of the two blocks starting at 25, #7, which ends at 27.5,
    // prints before the unnumbered one ending at 30.
    EXPECT_EQ(describe(editor, {{5, five}, {7, seven}}), QStringLiteral("#5[10.0-20.0] #7[25.0-27.5] #-1[25.0-30.0]"));
    EXPECT_EQ(describe(EditorState(), {}), QString());
}

TEST(AdversarialReviewHelpers, ChecksPrintTheirLineAndListFailuresInOrder)
{
    // The failure list is shared across checks, so it is cleared before the test and again after
    // it, leaving no entries for later tests.
    clearFailures();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(check(true, QStringLiteral("first")));
    EXPECT_FALSE(check(false, QStringLiteral("second")));
    EXPECT_FALSE(check(false, QStringLiteral("third")));
    const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
    EXPECT_EQ(out, QStringLiteral("  PASS — first\n  FAIL — second\n  FAIL — third\n"));
    // Only failing checks are recorded, in the order they ran.
    EXPECT_EQ(failures(), (QStringList{QStringLiteral("second"), QStringLiteral("third")}));
    clearFailures();
    EXPECT_TRUE(failures().isEmpty());
}
