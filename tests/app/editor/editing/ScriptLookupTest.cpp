// Typed numbers and the script-order lookups that choose a line for a gap.
#include "EditingTestSupport.h"
#include "editor/editing/KeywordChange.h"
#include "editor/editing/ScriptOrderLookup.h"

#include <gtest/gtest.h>

namespace {

using namespace EditingTestSupport;
using ScriptOrderLookup::GapFillPreference;

// Spaces and tabs around the text are trimmed and leading zeros dropped. Letters after the digits
// become a lowercase suffix, and whatever follows the number, a space included, is kept in that
// suffix. Text that starts with a letter or a sign, blank text, a trailing fraction sign, a number
// too large to hold and a leading line break all give no result.
TEST(ScriptLookup, ParseNumberInput)
{
    using P = KeywordOps::ParsedNumber;
    const QList<std::pair<QString, std::optional<P>>> cases {
        {QStringLiteral("12"), P {12, {}}},
        {QStringLiteral(" \t007 "), P {7, {}}},
        {QStringLiteral("4A"), P {4, QStringLiteral("a")}},
        {QStringLiteral("12 b"), P {12, QStringLiteral(" b")}},
        {QStringLiteral("12a3"), P {12, QStringLiteral("a3")}},
        {QStringLiteral("a12"), std::nullopt},
        {QStringLiteral("-3"), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
        {QStringLiteral("12\u00BD"), std::nullopt},
        {QStringLiteral("99999999999999999999"), std::nullopt},
        {QStringLiteral("\n5"), std::nullopt}, // line breaks are not trimmed
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(KeywordOps::parseNumberInput(text), expected) << text.toStdString();
}

TEST(ScriptLookup, InsertableKeywordCountsForwardOrBack)
{
    EditingFixture f(5);
    f.load({f.block(1, 0, 2), f.block(5, 20, 22)});
    const auto line = [&](int n) { return f.state.keywordFor(f.line.value(n)); };
    const auto number = [&](const std::optional<DialogueKeyword>& k) { return k ? k->number : 0; };
    EXPECT_EQ(number(ScriptOrderLookup::insertableKeyword(f.editor, line(1), line(5), GapFillPreference::continueAfterPrevious)), 2);
    EXPECT_EQ(number(ScriptOrderLookup::insertableKeyword(f.editor, line(1), line(5), GapFillPreference::leadIntoNext)), 4);
    EXPECT_EQ(number(ScriptOrderLookup::insertableKeyword(f.editor, std::nullopt, line(5), GapFillPreference::continueAfterPrevious)), 4);
    EXPECT_EQ(number(ScriptOrderLookup::insertableKeyword(f.editor, line(1), std::nullopt, GapFillPreference::leadIntoNext)), 2);
    EXPECT_EQ(number(ScriptOrderLookup::insertableKeyword(f.editor, line(5), line(1), GapFillPreference::leadIntoNext)), 0);
    EXPECT_EQ(number(ScriptOrderLookup::laterInScript(f.editor, line(4), line(2))), 4);
    EXPECT_EQ(ScriptOrderLookup::newKeywordPlacement(f.editor, QStringLiteral("5")).number, 6);
    EXPECT_EQ(ScriptOrderLookup::newKeywordPlacement(f.editor, QStringLiteral("9")).insertIndex, std::nullopt);
}

TEST(ScriptLookup, FilterAndPickerHighlight)
{
    DialogueKeyword a;
    a.number = 1;
    DialogueKeyword b;
    b.number = 10;
    DialogueKeyword c;
    c.number = 1;
    c.suffix = QStringLiteral("V");
    DialogueKeyword d;
    d.number = 23;
    d.character = QStringLiteral("Vera");
    // The filter text is trimmed. "1" matches numbers 1 and 10 and the 1V variant but not 23. "v"
    // matches the V suffix and the character Vera regardless of case. A blank filter keeps every
    // line.
    EXPECT_EQ(KeywordChange::filterKeywords({a, b, c, d}, QStringLiteral(" 1\t")), (QList<DialogueKeyword> {a, b, c}));
    EXPECT_EQ(KeywordChange::filterKeywords({a, b, c, d}, QStringLiteral("v")), (QList<DialogueKeyword> {c, d}));
    EXPECT_EQ(KeywordChange::filterKeywords({a, b}, QStringLiteral("  ")), (QList<DialogueKeyword> {a, b}));

    // With four rows and no highlight, a step down starts at 0 and a step up at 3. Steps wrap at
    // both ends, an out-of-range 9 with no step lands on 1, and an empty list has no highlight.
    EXPECT_EQ(KeywordChange::movedPickerHighlight(std::nullopt, 1, 4), 0);
    EXPECT_EQ(KeywordChange::movedPickerHighlight(std::nullopt, -1, 4), 3);
    EXPECT_EQ(KeywordChange::movedPickerHighlight(3, 1, 4), 0);
    EXPECT_EQ(KeywordChange::movedPickerHighlight(0, -1, 4), 3);
    EXPECT_EQ(KeywordChange::movedPickerHighlight(9, 0, 4), 1);
    EXPECT_EQ(KeywordChange::movedPickerHighlight(0, 1, 0), std::nullopt);
}

}
