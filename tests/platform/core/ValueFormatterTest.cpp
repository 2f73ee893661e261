/*
 * Tests ValueFormatter. Doubles and floats are printed in their shortest round-trip form, with
 * ".0" added to whole values. Large and tiny magnitudes switch to exponent notation, optionals
 * print as Optional(...) or nil, and lists print in brackets with their strings quoted. fixed()
 * rounds to a given number of decimals as printf does.
 */
#include "core/ValueFormatter.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(ValueFormatterTest, DoublesInShortestRoundTripForm)
{
    // The cases include both sides of each switch to exponent form. 2^53 and 1e15 stay plain while
    // 1e16 does not, and 0.0001 stays plain while 0.00001 does not. 100.49999999999999 needs all
    // 17 significant digits to stay distinct from 100.5.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        { 4.0, "4.0" },
        { 0.1, "0.1" },
        { -2.5, "-2.5" },
        { 0.0, "0.0" },
        { -0.0, "-0.0" },
        { 100.49999999999999, "100.49999999999999" },
        { 100000.0, "100000.0" },
        { 1e15, "1000000000000000.0" },
        { 9007199254740992.0, "9007199254740992.0" }, // 2^53: still plain
        { 1e16, "1e+16" },
        { 1.5e300, "1.5e+300" },
        { 0.0001, "0.0001" },
        { 0.00001, "1e-05" },
        { 1.25e-7, "1.25e-07" },
        { 1.0 / 3.0, "0.3333333333333333" },
        { std::numeric_limits<double>::infinity(), "inf" },
        { -std::numeric_limits<double>::infinity(), "-inf" },
        { std::numeric_limits<double>::quiet_NaN(), "nan" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValueFormatter::format(c.value), QString::fromLatin1(c.text)) << c.text;
}

TEST(ValueFormatterTest, FloatsUseTheirOwnShortestForm)
{
    // The float is printed from its own precision. Widened to a double, 0.1f would print as
    // 0.10000000149011612.
    EXPECT_EQ(ValueFormatter::format(0.1f), QStringLiteral("0.1"));
    EXPECT_EQ(ValueFormatter::format(23.976f), QStringLiteral("23.976"));
    EXPECT_EQ(ValueFormatter::format(16777216.0f), QStringLiteral("16777216.0"));
    // For floats, 16777216 (2^24) prints plain and 33554432 (2^25) switches to exponent form.
    EXPECT_EQ(ValueFormatter::format(33554432.0f), QStringLiteral("3.3554432e+07"));
}

TEST(ValueFormatterTest, OptionalsArraysAndStrings)
{
    EXPECT_EQ(ValueFormatter::format(std::optional<int>(7)), QStringLiteral("Optional(7)"));
    EXPECT_EQ(ValueFormatter::format(std::optional<int>()), QStringLiteral("nil"));
    EXPECT_EQ(ValueFormatter::format(std::optional<double>(4.0)), QStringLiteral("Optional(4.0)"));
    EXPECT_EQ(ValueFormatter::format(std::optional<QString>(QStringLiteral("x"))), QStringLiteral("Optional(\"x\")"));
    EXPECT_EQ(ValueFormatter::format(std::vector<int> { 1, 2 }), QStringLiteral("[1, 2]"));
    EXPECT_EQ(ValueFormatter::format(std::vector<int> {}), QStringLiteral("[]"));
    EXPECT_EQ(ValueFormatter::format(QList<QString> { QStringLiteral("a") }), QStringLiteral("[\"a\"]"));
    EXPECT_EQ(ValueFormatter::format(QList<double> { 1.0, 0.5 }), QStringLiteral("[1.0, 0.5]"));
    // Both the quote and the backslash are escaped with a backslash.
    EXPECT_EQ(ValueFormatter::quoted(QStringLiteral("say \"hi\" \\")), QStringLiteral("\"say \\\"hi\\\" \\\\\""));
    // A bare string is not quoted, unlike a string inside a list.
    EXPECT_EQ(ValueFormatter::format(QStringLiteral("bare")), QStringLiteral("bare"));
    EXPECT_EQ(ValueFormatter::format(true), QStringLiteral("true"));
    EXPECT_EQ(ValueFormatter::fixed(3.14159, 2), QStringLiteral("3.14"));
}

TEST(ValueFormatterTest, FixedDecimalsBreakTiesAsPrintfDoes)
{
    // The exact binary value decides; a true tie goes to the even digit.
    const struct {
        // The cases turn on exactness. 30.25, 0.125, 0.375, 2.5 and 3.5 are exact binary ties and
        // go to the even digit. 30.35 is stored slightly above its written value and rounds up,
        // and 1.005 is stored slightly below and rounds down. -0.04 keeps its sign as "-0.0".
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        { 30.25, 1, "30.2" }, { 30.35, 1, "30.4" }, { 0.125, 2, "0.12" }, { 0.375, 2, "0.38" },
        { 2.5, 0, "2" },      { 3.5, 0, "4" },      { 1.005, 2, "1.00" }, { -0.04, 1, "-0.0" },
        { 66.66666666666667, 1, "66.7" }, { 1e21, 1, "1000000000000000000000.0" }, { 7, 3, "7.000" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ValueFormatter::fixed(c.value, c.decimals), QString::fromLatin1(c.text)) << c.value;
    }
}
}
