/*
 * Checks how the initials badge derives its letters, its palette slot from an FNV-1a hash of the
 * lower-cased name, and its size-derived measurements.
 */
#include "CorvelInitialsBadge.h"

#include <gtest/gtest.h>

using namespace corvel;

TEST(CorvelInitialsBadgeTest, InitialsFromFirstAndLastWord)
{
    // Hyphens and periods split words but a tab does not; a name made only of separators gives
    // "?". An emoji, or a letter with a combining accent, stays whole as one initial.
    const std::pair<QString, QString> cases[] = {
        { "", "?" },
        { " - . ", "?" },
        { "alpha", "A" },
        { "alpha beta gamma", "AG" },
        { "x-ray", "XR" },
        { "st. louis", "SL" },
        { "  solo  ", "S" },
        { QString::fromUtf8("straße"), "S" },
        { QString::fromUtf8("ßa"), "SS" },                      // full upper-casing: ß becomes SS
        { QString::fromUtf8("\xF0\x9F\x8E\xAC crew"), QString::fromUtf8("\xF0\x9F\x8E\xAC") + "C" },
        { QString::fromUtf8("e\xCC\x81lise"), QString::fromUtf8("E\xCC\x81") },
        { "tab\tinside", "T" },
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(CorvelInitialsBadge::initials(name), expected) << name.toStdString();
}

TEST(CorvelInitialsBadgeTest, ColourFromTheFnvHashOfTheLowerCasedName)
{
    // The empty string hashes to the FNV-1a 64-bit offset basis.
    EXPECT_EQ(CorvelInitialsBadge::stableHash(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(CorvelInitialsBadge::stableHash("a"), 0xaf63dc4c8601ec8cULL); // FNV-1a 64 of "a"
    EXPECT_EQ(CorvelInitialsBadge::paletteIndex(""), 5);
    EXPECT_EQ(CorvelInitialsBadge::paletteIndex("alpha"), 3);
    EXPECT_EQ(CorvelInitialsBadge::paletteIndex("ALPHA"), 3);

    CorvelInitialsBadge empty("", 24, std::nullopt, false);
    EXPECT_EQ(empty.accessibleName(), "Unassigned");
    EXPECT_EQ(empty.resolvedTint(), CorvelInitialsBadge::palette()[5]);
    // 10.08 is 0.42 of the 24-px size; without a ring the ring width is 0, and with one it is 1.5.
    EXPECT_DOUBLE_EQ(empty.initialsPointSize(), 10.08);
    EXPECT_DOUBLE_EQ(empty.ringWidth(), 0);
    CorvelInitialsBadge tinted("alpha", 22, QColor(10, 20, 30), true);
    EXPECT_EQ(tinted.resolvedTint(), QColor(10, 20, 30));
    EXPECT_DOUBLE_EQ(tinted.ringWidth(), 1.5);
    EXPECT_EQ(tinted.accessibleName(), "alpha");
}
