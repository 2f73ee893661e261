// The line row's rules: the speaker pop-up's order, filling edit mode and what a save writes.
#include "scriptintake/KeywordRowModel.h"

#include "ScriptIntakeTestSupport.h"

#include <gtest/gtest.h>

using namespace scriptIntakeTest;
using KeywordRowModel::EditingState;

// The empty name is expected first because plain code-point order puts it lowest. That same order
// puts lower-case "ida" after "VERA", and the duplicate OSKAR collapses to one entry.
TEST(KeywordRowModelTest, SpeakersSortByCodePointWithTheEmptyNameFirst)
{
    const QList<DialogueKeyword> lines { line("OSKAR", "a", "1"), line("VERA", "b", "1"), line("OSKAR", "c", "2"),
                                         line("ida", "d", "2"), line("", "e", "2") };
    EXPECT_EQ(KeywordRowModel::existingCharacters(lines), (QStringList { "", "OSKAR", "VERA", "ida" }));
    // Canonically equal spellings sort together; distinct texts stay distinct.
    EXPECT_EQ(KeywordRowModel::sortedDistinct({ QStringLiteral("\u00C9MILE"), "FRANZ", QStringLiteral("E\u0301MILE"), "ZOE" }),
              (QStringList { "FRANZ", "ZOE", QStringLiteral("\u00C9MILE"), QStringLiteral("E\u0301MILE") }));
}

// The expected EditingState holds picked name, dialogue, typed custom text and a custom flag, in
// that order. A name found in existing is picked directly.
TEST(KeywordRowModelTest, EditModeStartsFromTheLine)
{
    const QStringList existing { "IDA", "VERA" };
    DialogueKeyword k = line("VERA", "Hi", "1");
    EXPECT_EQ(KeywordRowModel::editingState(k, existing), (EditingState { "VERA", "Hi", "", false }));
    k.character = "CHARACTER";
    // "CHARACTER" opens custom mode with empty typed text, even though it is in the existing list.
    EXPECT_EQ(KeywordRowModel::editingState(k, existing + QStringList { "CHARACTER" }), (EditingState { "Custom...", "Hi", "", true }));
    k.character = "Nobody";
    // An unknown name switches to "Custom..." and carries the name over as typed text.
    EXPECT_EQ(KeywordRowModel::editingState(k, existing), (EditingState { "Custom...", "Hi", "Nobody", true }));
}

TEST(KeywordRowModelTest, SavingTrimsUpperCasesAndNeverClears)
{
    struct Case {
        const char* name;
        EditingState state;
        std::optional<QString> character;
        std::optional<QString> dialogue;
    };
    // nullopt in a case means that part is left unchanged. When the custom flag is clear, the
    // typed text is ignored. Trimming removes spaces and tabs but keeps the trailing newline in
    // "two\n". ß maps to "SS", so the name grows from six to seven letters.
    const QList<Case> cases {
        { "typed name", { "Custom...", "Hi", "  maria ", true }, QString("MARIA"), QString("Hi") },
        { "picked name", { "ida", "Hi", "ignored", false }, QString("IDA"), QString("Hi") },
        { "untouched name is upper-cased", { "Vera", "New", "", false }, QString("VERA"), QString("New") },
        { "dialogue trimmed, case kept", { "A", "  Hello there  ", "", false }, QString("A"), QString("Hello there") },
        { "blank parts stay unchanged", { "Custom...", " \t ", "", true }, std::nullopt, std::nullopt },
        { "line breaks are no horizontal space", { "A", "two\n", "", false }, QString("A"), QString("two\n") },
        { "full upper-case mapping", { "Custom...", "x", QStringLiteral("stra\u00DFe"), true }, QString("STRASSE"), QString("x") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KeywordRowModel::SaveValues values = KeywordRowModel::saveValues(c.state);
        EXPECT_EQ(values.character, c.character);
        EXPECT_EQ(values.dialogue, c.dialogue);
    }

    // save applies the same rules to a stored line: the blank dialogue keeps "Old", yet the name
    // is still upper-cased.
    AppState state;
    state.setKeywords({ line("Vera", "Old", "1") });
    const QUuid id = state.keywords()[0].id;
    KeywordRowModel::save(state, id, { "Vera", "  ", "", false });
    EXPECT_EQ(state.keywords()[0].character, "VERA");
    EXPECT_EQ(state.keywords()[0].dialogue, "Old");
    // An id matching no line neither adds a line nor changes the existing one.
    KeywordRowModel::save(state, QUuid::createUuid(), { "X", "Y", "", false }); // a deleted line: nothing
    EXPECT_EQ(state.keywords().size(), 1);
}
