// The scene header's rules: the whole-number rule, applying a start, the speakers offered and
// where an added line goes.
#include "scriptintake/SceneHeaderModel.h"

#include "ScriptIntakeTestSupport.h"
#include "core/UndoManager.h"
#include "scriptintake/WholeNumber.h"

#include <gtest/gtest.h>

using namespace scriptIntakeTest;

namespace {

// The undo manager is attached before the lines are set and renumbered. The tests then take their
// undoCount baseline after this setup.
struct Fixture {
    UndoManager undo;
    AppState state;

    // renumberAllKeywords runs before any test, so display numbers such as "027" already exist
    // when applyRenumber and addLine are checked.
    explicit Fixture(const QList<DialogueKeyword>& lines)
    {
        undo.setGroupsByEvent(false);
        state.setWindowUndoManager(&undo);
        state.setKeywords(lines);
        state.renumberAllKeywords();
    }
};

}

// From the cases, parse accepts one optional sign, then ASCII digits only, with leading zeros
// allowed. It covers the full qint64 range. One past the maximum, any whitespace, separators, a
// bare sign or a doubled sign all give nullopt.
TEST(SceneHeaderModelTest, WholeNumberRule)
{
    const QList<std::pair<QString, std::optional<qint64>>> cases {
        { "26", 26 }, { "+26", 26 }, { "0026", 26 }, { "-3", -3 }, { "0", 0 },
        { "9223372036854775807", std::numeric_limits<qint64>::max() },
        { "-9223372036854775808", std::numeric_limits<qint64>::min() },
        { "9223372036854775808", std::nullopt }, { "10000000000000000000", std::nullopt },
        { "26 ", std::nullopt }, { " 26", std::nullopt }, { "2,6", std::nullopt }, { "26.0", std::nullopt },
        { "", std::nullopt }, { "+", std::nullopt }, { "-", std::nullopt }, { "+-2", std::nullopt },
        { QStringLiteral("\u0662\u0666"), std::nullopt }, // Arabic-Indic digits are not ASCII digits
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(WholeNumber::parse(text), value);
    }
}

// applyRenumber returns an error message, or nullopt on success. Each rejected start is checked to
// leave the undo count unchanged.
TEST(SceneHeaderModelTest, ApplyingAStart)
{
    Fixture f({ line("A", "a", "12"), line("B", "b", "12"), line("A", "c", "13") });
    const int steps = f.undo.undoCount();
    EXPECT_EQ(SceneHeaderModel::applyRenumber(f.state, "12", "26 "), SceneHeaderModel::notWholeNumberMessage);
    EXPECT_EQ(SceneHeaderModel::applyRenumber(f.state, "12", "0"), SceneHeaderModel::belowOneMessage);
    EXPECT_EQ(SceneHeaderModel::applyRenumber(f.state, "12", "-3"), SceneHeaderModel::belowOneMessage);
    // The largest qint64 parses as a whole number but is still refused as too large, not as
    // malformed.
    EXPECT_EQ(SceneHeaderModel::applyRenumber(f.state, "12", "9223372036854775807"), SceneHeaderModel::tooLargeMessage);
    EXPECT_EQ(f.undo.undoCount(), steps);

    // "0026" is taken as 26. The scene's second line then reads "027" (26 + 1, padded to three
    // digits), and exactly one undo step is added.
    EXPECT_EQ(SceneHeaderModel::applyRenumber(f.state, "12", "0026"), std::nullopt);
    EXPECT_EQ(f.state.keywordDisplayNumbers().value(f.state.keywords()[1].id), QStringLiteral("027"));
    EXPECT_EQ(f.undo.undoCount(), steps + 1);
    // The start the scene already has: accepted, no undo step.
    EXPECT_EQ(SceneHeaderModel::applyRenumber(f.state, "12", "+26"), std::nullopt);
    EXPECT_EQ(f.undo.undoCount(), steps + 1);
    // 1 resets: nothing stored.
    EXPECT_EQ(SceneHeaderModel::applyRenumber(f.state, "12", "1"), std::nullopt);
    EXPECT_FALSE(f.state.sceneStartNumbers().contains("12"));

    // Numbers are zero-padded to three digits, and longer numbers are shown unpadded. countText
    // keeps "lines" even for a count of 1.
    EXPECT_EQ(SceneHeaderModel::startText(1), "001");
    EXPECT_EQ(SceneHeaderModel::startText(26), "026");
    EXPECT_EQ(SceneHeaderModel::startText(1000), "1000");
    EXPECT_EQ(SceneHeaderModel::countText(1), "(1 lines)");
}

TEST(SceneHeaderModelTest, SpeakersOfTheSceneSortByCodePoint)
{
    // Only scene 4's speakers are taken. The duplicate DRIVER collapses, NURSE and nurse stay
    // separate, and ANNA and the scene-less ZED are left out.
    const QList<DialogueKeyword> lines { line("NURSE", "a", "4"), line("nurse", "b", "4"), line("DRIVER", "c", "4"),
                                         line("DRIVER", "d", "4"), line("ANNA", "e", "5"), line("ZED", "f", std::nullopt) };
    EXPECT_EQ(SceneHeaderModel::existingCharacters(lines, "4"), (QStringList { "DRIVER", "NURSE", "nurse" }));
    EXPECT_TRUE(SceneHeaderModel::existingCharacters(lines, "Unknown").isEmpty());
}

TEST(SceneHeaderModelTest, AnAddedLineGoesAfterTheScenesLastLine)
{
    // Scene 7 at list positions 3 to 5 and 9.
    QList<DialogueKeyword> lines;
    // Index 9 is the scene's last line, so the plan puts the new line at 10. That is after the
    // late stray line, not after the first run at 5.
    for (const char* scene : { "6", "6", "6", "7", "7", "7", "8", "8", "8", "7", "9" })
        lines << line("A", "x", QString::fromLatin1(scene));
    Fixture f(lines);
    const SceneHeaderModel::AddLinePlan plan = SceneHeaderModel::planAddLine(f.state.keywords(), "7", "MARIA", " spaces ");
    EXPECT_EQ(plan.index, 10);
    // The new line's dialogue is kept untrimmed.
    EXPECT_EQ(plan.line.number, 5); // scene 7 holds 1 to 4: provisional 5
    EXPECT_TRUE(plan.line.isManuallyAdded);
    EXPECT_TRUE(plan.line.isSelected);
    EXPECT_TRUE(plan.line.isAuthored());
    EXPECT_TRUE(plan.line.suffix.isEmpty());
    EXPECT_EQ(plan.line.dialogue, " spaces ");
    // An unknown scene goes to the end of the list (index 11, equal to its size) and is numbered
    // 1.
    EXPECT_EQ(SceneHeaderModel::planAddLine(f.state.keywords(), "99", "A", "x").index, 11);
    EXPECT_EQ(SceneHeaderModel::planAddLine(f.state.keywords(), "99", "A", "x").line.number, 1);

    // The snapshot taken here lets one undo be checked to restore both the list size and every
    // display number.
    const QHash<QUuid, QString> before = f.state.keywordDisplayNumbers();
    const QUuid added = SceneHeaderModel::addLine(f.state, "7", "MARIA", "Hello");
    ASSERT_EQ(f.state.keywords().size(), 12);
    EXPECT_EQ(f.state.keywords()[10].id, added);
    EXPECT_EQ(f.state.keywordDisplayNumbers().value(added), QStringLiteral("005"));
    f.undo.undo();
    EXPECT_EQ(f.state.keywords().size(), 11);
    EXPECT_EQ(f.state.keywordDisplayNumbers(), before);
}
