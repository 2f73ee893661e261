/*
 * Checks that kit weights and platform QFont weights resolve to fixed Avenir Next face names, that
 * each text role carries its size, face and optional foreground colour, and that built fonts keep
 * the kit size and still resolve to an installed family. Mono specs are expected to resolve to the
 * kit's own fixed-width family, so the monospaced test depends on that family being installed on
 * the test machine. A few shared design constants are pinned at the end.
 */
#include "CorvelColor.h"
#include "CorvelTypography.h"

#include <QFontInfo>
#include <gtest/gtest.h>

using namespace corvel;

TEST(CorvelTypographyTest, KitWeightsNameTheirFaces)
{
    // One entry per kit weight; each must map to exactly this face name.
    const std::pair<CorvelFontWeight, const char*> faces[] = {
        { CorvelFontWeight::ultraLight, "AvenirNext-UltraLight" }, { CorvelFontWeight::regular, "AvenirNext-Regular" },
        { CorvelFontWeight::medium, "AvenirNext-Medium" },         { CorvelFontWeight::demiBold, "AvenirNext-DemiBold" },
        { CorvelFontWeight::bold, "AvenirNext-Bold" },             { CorvelFontWeight::heavy, "AvenirNext-Heavy" },
    };
    for (const auto& [weight, name] : faces)
        EXPECT_EQ(fontName(weight), name);
    // corvelFont pairs the face name of the weight with the requested size; the spec is compared
    // whole, so any extra field must also match its default.
    EXPECT_EQ(corvelFont(14, CorvelFontWeight::medium), (CorvelFontSpec { "AvenirNext-Medium", 14 }));
    EXPECT_EQ(corvelFont(14, CorvelFontWeight::heavy).faceName, "AvenirNext-Heavy");
}

TEST(CorvelTypographyTest, PlatformWeightsMapToFacesFirstMatchWins)
{
    // Heaviest weights first: Black and ExtraBold share the Heavy face, and Normal maps to
    // UltraLight, not Regular, along with Light, ExtraLight and Thin.
    const std::pair<QFont::Weight, const char*> rule[] = {
        { QFont::Black, "AvenirNext-Heavy" },       { QFont::ExtraBold, "AvenirNext-Heavy" },
        { QFont::Bold, "AvenirNext-Bold" },         { QFont::DemiBold, "AvenirNext-DemiBold" },
        { QFont::Medium, "AvenirNext-Medium" },     { QFont::Normal, "AvenirNext-UltraLight" },
        { QFont::Light, "AvenirNext-UltraLight" },  { QFont::ExtraLight, "AvenirNext-UltraLight" },
        { QFont::Thin, "AvenirNext-UltraLight" },
    };
    for (const auto& [weight, face] : rule) {
        EXPECT_EQ(CorvelTypeface::body(13, weight).faceName, face) << weight;
        // Display and body give equal specs for every weight listed, so they currently share one
        // mapping.
        EXPECT_EQ(CorvelTypeface::display(13, weight), CorvelTypeface::body(13, weight));
    }
    const CorvelFontSpec mono = CorvelTypeface::mono(12, QFont::Bold);
    EXPECT_TRUE(mono.monospaced);
    // A mono spec must not list Avenir Next as a family, so it cannot fall back into the
    // proportional kit face.
    EXPECT_FALSE(mono.font().families().contains("Avenir Next"));
    // The kit promises its own fixed-width face (installed by scripts/setup), not whatever the
    // machine's fontconfig picks for "monospace".
    const QFontInfo drawn(mono.font());
    // QFontInfo reports the family actually resolved, so this fails if the fixed-width face is
    // missing and another family is substituted.
    EXPECT_EQ(drawn.family(), monospacedFamily());
    EXPECT_TRUE(drawn.fixedPitch());
}

TEST(CorvelTypographyTest, RolesCarrySizeFaceAndColour)
{
    struct Role {
        const char* name;
        CorvelTextRole role;
        double size;
        const char* face;
        // nullptr means the role sets no foreground, and the test then requires foreground to be
        // empty.
        const char* colour; // nullptr: unchanged
    };
    const Role roles[] = {
        { "largeTitle", CorvelRoles::corvelLargeTitle(), 22, "AvenirNext-DemiBold", nullptr },
        { "title", CorvelRoles::corvelTitle(), 20, "AvenirNext-DemiBold", nullptr },
        { "headline", CorvelRoles::corvelHeadline(), 18, "AvenirNext-DemiBold", nullptr },
        { "body", CorvelRoles::corvelBody(), 17, "AvenirNext-Regular", nullptr },
        { "bodySmall", CorvelRoles::corvelBodySmall(), 16, "AvenirNext-Regular", nullptr },
        { "control", CorvelRoles::corvelControl(), 14, "AvenirNext-Medium", nullptr },
        { "label", CorvelRoles::corvelLabel(), 14, "AvenirNext-Medium", nullptr },
        { "caption", CorvelRoles::corvelCaption(), 13, "AvenirNext-Regular", "#B7B8B9" },
        { "micro", CorvelRoles::corvelMicro(), 12, "AvenirNext-Regular", "#87888B" },
        { "sidebarRow", CorvelRoles::corvelSidebarRowText(), 15, "AvenirNext-Regular", "#FFFFFF" },
        { "sidebarChildRow", CorvelRoles::corvelSidebarChildRowText(), 13, "AvenirNext-UltraLight", "#FFFFFF" },
        { "sidebarSection", CorvelRoles::corvelSidebarSectionText(), 13, "AvenirNext-Regular", "#87888B" },
        { "meta", CorvelRoles::corvelMetaText(), 11, "AvenirNext-UltraLight", "#B7B8B9" },
        { "reading", CorvelRoles::corvelReadingText(), 13, "AvenirNext-UltraLight", "#FFFFFF" },
        { "sheetLabel", CorvelRoles::corvelSheetLabel(), 11, "AvenirNext-Regular", "#B7B8B9" },
        { "sheetField", CorvelRoles::corvelSheetField(), 11, "AvenirNext-UltraLight", "#FFFFFF" },
    };
    for (const Role& r : roles) {
        SCOPED_TRACE(r.name);
        EXPECT_DOUBLE_EQ(r.role.font.size, r.size);
        EXPECT_EQ(r.role.font.faceName, r.face);
        if (r.colour) {
            ASSERT_TRUE(r.role.foreground.has_value());
            // QColor::name gives lower-case #rrggbb, so it is upper-cased to match the table.
            EXPECT_EQ(r.role.foreground->name().toUpper(), r.colour);
        } else {
            EXPECT_FALSE(r.role.foreground.has_value());
        }
    }
}

TEST(CorvelTypographyTest, FontsDrawAtTheKitSizeInTheSubstituteFace)
{
    const QFont font = corvelFont(14, CorvelFontWeight::demiBold).font();
    // Converting the built QFont back to the kit's point size must give 14 again to within 1e-9.
    EXPECT_NEAR(kitPointSize(font), 14, 1e-9);
    EXPECT_EQ(font.families().value(0), "Avenir Next");
    EXPECT_EQ(font.weight(), QFont::DemiBold);
    // Without Avenir Next the text still renders: in Lato where installed, else the system face.
    const QFontInfo info(font);
    // Only requires that some family resolves, since Avenir Next may be absent.
    EXPECT_FALSE(info.family().isEmpty());
    EXPECT_DOUBLE_EQ(CorvelDesign::CornerRadius::panel, 14);
    EXPECT_DOUBLE_EQ(CorvelBaseline::rowPitch, 27.5);
    EXPECT_DOUBLE_EQ(CorvelBaseline::trafficLightsCentreY, 21.75);
}
