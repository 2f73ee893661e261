/*
 * Pins down the design kit's colour layer. It covers hex parsing through Color::fromHex, the three
 * built-in appearance presets with their derived sidebar card opacity, the two colour themes and
 * their dark and light pairs, and the fixed component values of the named tokens. It also covers
 * CorvelAppearanceSettings, which reads and writes the chosen preset through UserDefaults and
 * emits changed. The settings test backs UserDefaults with a file in a temporary directory, so
 * each run starts with nothing stored. What the keys hold afterwards comes only from choosePreset
 * and the test's own writes.
 */
#include "CorvelAppearancePreset.h"
#include "CorvelAppearanceSettings.h"
#include "CorvelColor.h"
#include "CorvelColorTheme.h"
#include "core/UserDefaults.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace corvel;

namespace {

// A negative red marks text that must not parse. green and blue are then ignored.
struct HexCase {
    const char* text;
    int red, green, blue; // -1: no colour
};

// Upper-case #RRGGBB with alpha dropped, so comparisons ignore letter case and transparency.
QString hexOf(const QColor& c)
{
    return c.name(QColor::HexRgb).toUpper();
}

} // namespace

TEST(CorvelColorTest, ParsesHexTextsLikeTheScanner)
{
    // Together the cases pin these rules. Surrounding whitespace is trimmed and every "#" is
    // removed. Exactly six characters must remain, so "#0F12", "#FFF" and the nine-character text
    // fail. Reading then stops at the first non-hex character, with a 0x prefix allowed, and fails
    // if no digit was read. A short number fills the low bytes: "0x0F12" is 0x000F12, so red 0,
    // green 0x0F = 15 and blue 0x12 = 18.
    const HexCase cases[] = {
        { "#0F1217", 15, 18, 23 },
        { "0F1217", 15, 18, 23 },
        { "  #0f1217\n", 15, 18, 23 },
        { "##0F1217", 15, 18, 23 },
        { "0F12#17", 15, 18, 23 },  // every "#" dropped, wherever it stands
        { "0F12G7", 0, 15, 18 },    // reading stops at G: the number 0x0F12
        { "0x0F12", 0, 15, 18 },    // a 0x prefix is accepted
        { "#0F12", -1, 0, 0 },
        { "#0F121788", -1, 0, 0 },
        { "", -1, 0, 0 },
        { "# 0F1217", -1, 0, 0 },   // the inner space stays: seven characters
        { "GGGGGG", -1, 0, 0 },
        { "#FFF", -1, 0, 0 },
        { "0xGGGG", -1, 0, 0 },
    };
    for (const HexCase& c : cases) {
        const std::optional<QColor> color = Color::fromHex(QString::fromUtf8(c.text));
        SCOPED_TRACE(c.text);
        if (c.red < 0) {
            EXPECT_FALSE(color.has_value());
            continue;
        }
        ASSERT_TRUE(color.has_value());
        EXPECT_EQ(color->red(), c.red);
        EXPECT_EQ(color->green(), c.green);
        EXPECT_EQ(color->blue(), c.blue);
        // Parsed colours are always opaque.
        EXPECT_EQ(color->alpha(), 255);
    }
}

TEST(CorvelColorTest, PresetsAreTheThreeBuiltInsInOrder)
{
    const QList<CorvelAppearancePreset>& presets = CorvelAppearancePreset::builtIn();
    // ASSERT keeps the fixed indexes below within the list.
    ASSERT_EQ(presets.size(), 3);
    EXPECT_EQ(presets[0].id, "deepBlack");
    EXPECT_EQ(presets[1].id, "soft");
    EXPECT_EQ(presets[2].id, "studioColors");
    EXPECT_EQ(presets[2].name, "Studio Colors");
    EXPECT_DOUBLE_EQ(presets[0].baseDarkness, 0.7);
    EXPECT_DOUBLE_EQ(presets[1].baseDarkness, 0.4);
    EXPECT_DOUBLE_EQ(presets[2].baseDarkness, 0.95);
    EXPECT_EQ(presets[2].baseColorHex, "#0D0D0D");
    EXPECT_EQ(presets[2].sidebarColorHex, QStringLiteral("#121212"));
    EXPECT_EQ(presets[2].selectionColorHex, QStringLiteral("#454545"));

    // deepBlack and soft differ only in id, name and base darkness.
    CorvelAppearancePreset soft = presets[1];
    // With id and name copied over, the copies still differ because only base darkness remains
    // different. Once it is copied too, equality holds, so every other field matches.
    soft.id = presets[0].id;
    soft.name = presets[0].name;
    EXPECT_NE(soft, presets[0]);
    soft.baseDarkness = presets[0].baseDarkness;
    EXPECT_EQ(soft, presets[0]);

    // The sidebar card: base less the delta without a sidebar colour, the base with one.
    EXPECT_DOUBLE_EQ(presets[0].sidebarCardOpacity(), 0.65);
    // deepBlack has no sidebar colour, so 0.7 − 0.05 = 0.65. studioColors has one, so it keeps its
    // base 0.95.
    EXPECT_DOUBLE_EQ(presets[2].sidebarCardOpacity(), 0.95);
    CorvelAppearancePreset faint = presets[1];
    faint.baseDarkness = 0.02;
    // 0.02 − 0.05 would be negative, so the opacity is clamped at 0.0.
    EXPECT_DOUBLE_EQ(faint.sidebarCardOpacity(), 0.0);
    EXPECT_EQ(CorvelAppearancePreset::withId("soft"), presets[1]);
    // An unknown id gives an empty optional rather than a default preset.
    EXPECT_FALSE(CorvelAppearancePreset::withId("nope").has_value());
}

TEST(CorvelColorTest, ThemesResolveTheirPairs)
{
    const CorvelColorTheme& dashboard = CorvelColorTheme::dashboard();
    // Each pair resolves to a different colour per scheme in the dashboard theme.
    EXPECT_EQ(hexOf(dashboard.text.resolved(CorvelColorScheme::dark)), "#EDE8DE");
    EXPECT_EQ(hexOf(dashboard.text.resolved(CorvelColorScheme::light)), "#1C1B17");
    ASSERT_EQ(CorvelColorTheme::builtIn().size(), 2);
    EXPECT_EQ(CorvelColorTheme::builtIn()[1].name, "HUD (dark canvas)");

    // Every hud pair outside the nine status pairs gives one colour for both schemes; the status
    // pairs are dashboard's.
    const QList<CorvelThemeColorPair> hud = CorvelColorTheme::hud().pairs();
    const QList<CorvelThemeColorPair> dash = dashboard.pairs();
    // The pair order matters. The first 12 hud pairs give one colour for both schemes, and the
    // last nine equal dashboard's pairs at the same index.
    ASSERT_EQ(hud.size(), 21);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(hud[i].resolved(CorvelColorScheme::dark), hud[i].resolved(CorvelColorScheme::light)) << i;
    for (int i = 12; i < 21; ++i)
        EXPECT_EQ(hud[i], dash[i]) << i;

    // "#12" has two characters and fails to parse, so the pair resolves to clear instead of
    // producing no colour.
    EXPECT_EQ((CorvelThemeColorPair { "#12", "#12" }).resolved(CorvelColorScheme::dark), Color::clear());
}

TEST(CorvelColorTest, TokensHaveTheirComponents)
{
    struct Token {
        const char* name;
        QColor color;
        double r, g, b, a;
    };
    const Token tokens[] = {
        { "accent", Color::corvelAccent(), 0, 0.549, 0.847, 1 },
        { "selection", Color::corvelSelection(), 0, 0.549, 0.847, 0.25 },
        { "accentBackground", Color::corvelAccentBackground(), 0, 0.549, 0.847, 0.2 },
        { "accentStroke", Color::corvelAccentStroke(), 0, 0.549, 0.847, 0.5 },
        { "accentStrokeFaint", Color::corvelAccentStrokeFaint(), 0, 0.549, 0.847, 0.3 },
        { "divider", Color::corvelDivider(), 1, 1, 1, 0.08 },
        { "chipFill", Color::corvelChipFill(), 1, 1, 1, 0.06 },
        { "cardFill", Color::corvelCardFill(), 1, 1, 1, 0.05 },
        { "cardFillRaised", Color::corvelCardFillRaised(), 1, 1, 1, 0.10 },
        { "floatingStroke", Color::corvelFloatingStroke(), 1, 1, 1, 0.16 },
        { "surfaceFloating", Color::corvelSurfaceFloating(), 0.2, 0.215, 0.25, 1 },
        { "warning", Color::corvelWarning(), 0.85, 0.6, 0.32, 1 },
        { "cyanElectric", Color::cyanElectric(), 0, 0.85, 1, 1 },
        { "timecodeBlue", Color::timecodeBlue(), 0.4, 0.6, 1, 1 },
        { "deepNavy", Color::deepNavy(), 0.05, 0.1, 0.2, 1 },
        { "vibrantBlue", Color::vibrantBlue(), 0.2, 0.4, 0.9, 1 },
    };
    for (const Token& t : tokens) {
        SCOPED_TRACE(t.name);
        // A tolerance of 1e-3 allows for 8-bit storage. For example, green 0.549 × 255 ≈ 140
        // (0x8C) and blue 0.847 × 255 ≈ 216 (0xD8), which give the "#008CD8" checked below.
        EXPECT_NEAR(t.color.redF(), t.r, 1e-3);
        EXPECT_NEAR(t.color.greenF(), t.g, 1e-3);
        EXPECT_NEAR(t.color.blueF(), t.b, 1e-3);
        EXPECT_NEAR(t.color.alphaF(), t.a, 1e-3);
    }
    EXPECT_EQ(hexOf(Color::corvelTextSecondary()), "#B7B8B9");
    EXPECT_EQ(hexOf(Color::corvelTextTertiary()), "#87888B");
    EXPECT_EQ(hexOf(Color::corvelBase()), "#0F1217");
    EXPECT_EQ(hexOf(Color::corvelSurface()), "#1A1C21");
    EXPECT_EQ(hexOf(Color::corvelAccent()), "#008CD8");
}

TEST(CorvelColorTest, AppearanceSettingsReadTheStoredPresetAndNotify)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("settings.json"));
    CorvelAppearanceSettings settings(&defaults);
    // Nothing stored: the deep black preset.
    EXPECT_EQ(settings.presetID(), "deepBlack");
    EXPECT_EQ(settings.baseColor(), QColor(0, 0, 0));
    EXPECT_DOUBLE_EQ(settings.baseOpacity(), 0.7);
    EXPECT_DOUBLE_EQ(settings.sidebarCardOpacity(), 0.65);

    QSignalSpy spy(&settings, &CorvelAppearanceSettings::changed);
    settings.choosePreset(CorvelAppearancePreset::studioColors());
    // At least one notification is required, not exactly one, so the test does not fix how many
    // times a preset change emits.
    EXPECT_GE(spy.count(), 1);
    EXPECT_EQ(defaults.string("corvelAppearancePresetID"), "studioColors");
    EXPECT_EQ(defaults.string("corvelBaseColorHex"), "#0D0D0D");
    EXPECT_EQ(defaults.string("corvelSidebarColorHex"), "#121212");
    EXPECT_DOUBLE_EQ(defaults.doubleValue("corvelSidebarDarknessDelta"), 0.0);
    EXPECT_DOUBLE_EQ(defaults.doubleValue("windowGlassDarkness"), 0.95);
    // The preset has a selection colour, but choosePreset does not store it.
    EXPECT_FALSE(defaults.contains("corvelSelectionColorHex"));
    EXPECT_EQ(hexOf(settings.sidebarCardColor()), "#121212");
    EXPECT_DOUBLE_EQ(settings.sidebarCardOpacity(), 0.95);

    settings.choosePreset(CorvelAppearancePreset::soft());
    // soft has no sidebar colour, so an empty string is stored. The card then uses the base colour
    // at 0.4 − 0.05 = 0.35.
    EXPECT_EQ(defaults.string("corvelSidebarColorHex"), "");
    EXPECT_EQ(settings.sidebarCardColor(), settings.baseColor());
    EXPECT_NEAR(settings.sidebarCardOpacity(), 0.35, 1e-12);

    // A stored base colour that is no colour falls back to black; unrelated keys do not notify.
    defaults.set("corvelBaseColorHex", "nonsense");
    // A stored value that fromHex rejects falls back to black instead of failing.
    EXPECT_EQ(settings.baseColor(), QColor(0, 0, 0));
    // The spy is cleared so the count below covers only the write to an unrelated key, which must
    // not notify.
    spy.clear();
    defaults.set("somethingElse", true);
    EXPECT_EQ(spy.count(), 0);
}
