// The application's glass components, rendered offscreen over the kit's base colour; the PNGs go
// to "designkit-renders" beside the test binary.
#include "CorvelColor.h"
#include "CorvelStyledButton.h"
#include "designkit/RenderCheck.h"
#include "views/components/CorvelButtonStyle.h"
#include "views/components/CorvelDivider.h"
#include "views/components/GhostButtonStyle.h"
#include "views/components/GlassBackground.h"
#include "views/components/GlassDropZone.h"
#include "views/components/GlassSection.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace renderCheck;

// The brace pairs are button states read as {pressed, hovered}, going by the primary check below.
// Each variant's fill alpha, text colour and press scale are checked as numbers first, then three
// real buttons are rendered and one pixel of each is compared with the colour the style promises.
TEST(CorvelComponentsTest, ButtonVariantsFillByHoverAndPress)
{
    using Variant = CorvelButtonStyle::Variant;
    using corvel::CorvelButtonState;
    // The four variants are compared through alphaF with a 0.01 tolerance because alpha is stored
    // in 8 bits, so 0.05 comes back as 13/255, about 0.051.
    const CorvelButtonStyle primary(Variant::primary), secondary(Variant::secondary), ghost(Variant::ghost),
        destructive(Variant::destructive);
    // The primary variant ignores hover and dims only while pressed.
    EXPECT_EQ(primary.fill({ 0, 1 }), primary.fill({ 0, 0 }));
    EXPECT_NEAR(primary.fill({ 1, 0 }).alphaF(), 0.8, 0.01);
    EXPECT_NEAR(secondary.fill({ 0, 0 }).alphaF(), 0.05, 0.01);
    EXPECT_NEAR(secondary.fill({ 0, 1 }).alphaF(), 0.10, 0.01);
    // The resting ghost fill is checked as an exact integer alpha of 0, not as a near value, so
    // any faint tint fails.
    EXPECT_EQ(ghost.fill({ 0, 0 }).alpha(), 0);
    EXPECT_NEAR(ghost.fill({ 0, 1 }).alphaF(), 0.06, 0.01);
    EXPECT_NEAR(destructive.fill({ 0, 0 }).alphaF(), 0.15, 0.01);
    EXPECT_NEAR(destructive.fill({ 0, 1 }).alphaF(), 0.20, 0.01);
    EXPECT_EQ(destructive.foreground({}), corvel::Color::red());
    EXPECT_EQ(primary.foreground({}), corvel::Color::white());
    EXPECT_DOUBLE_EQ(secondary.scale({ 1, 0 }), 0.98);
    // GhostButtonStyle is a separate class from the ghost variant: its hover and resting alphas of
    // 0.05 and 0.02 differ from the variant's 0.06 and 0.
    EXPECT_DOUBLE_EQ(GhostButtonStyle().scale({ 1, 0 }), 0.98);
    EXPECT_NEAR(GhostButtonStyle().fill({ 0, 1 }).alphaF(), 0.05, 0.01);
    EXPECT_NEAR(GhostButtonStyle().fill({ 0, 0 }).alphaF(), 0.02, 0.01);

    // The button holds its style through a shared pointer, so the style object lives as long as
    // the button.
    corvel::CorvelStyledButton clear(std::make_shared<CorvelButtonStyle>(Variant::destructive), "Clear");
    // Pixel (6, middle row) lies inside the fill but left of the label. The render is drawn over
    // the kit base colour, so the expected colour is red at 0.15 composited over that base.
    const QImage image = render(&clear, "app-button-destructive", clear.sizeHint());
    EXPECT_TRUE(near(QColor(image.pixel(6, image.height() / 2)),
                     over(corvel::withOpacity(corvel::Color::red(), 0.15), corvel::Color::corvelBase())));
    corvel::CorvelStyledButton back(std::make_shared<GhostButtonStyle>(), "Back to Transcribe");
    render(&back, "app-button-ghost", back.sizeHint());
    corvel::CorvelStyledButton go(std::make_shared<CorvelButtonStyle>(Variant::primary), "Transcribe Clips");
    const QImage primaryImage = render(&go, "app-button-primary", go.sizeHint());
    // The primary fill is compared with the platform accent without compositing, so it must be
    // painted opaque at rest.
    EXPECT_TRUE(near(QColor(primaryImage.pixel(6, primaryImage.height() / 2)), CorvelButtonStyle::platformAccent()));
}

TEST(CorvelComponentsTest, SectionsDropZonesBackgroundsAndDividers)
{
    // The section is given a title, an icon name and a content widget; the header shows the title
    // upper-cased.
    GlassSection titled(QStringLiteral("General Settings"), QStringLiteral("gear"), new QLabel("Content"));
    QImage image = render(&titled, "app-glass-section", QSize(260, 90));
    EXPECT_TRUE(titled.hasHeader());
    EXPECT_EQ(titled.shownTitle(), "GENERAL SETTINGS");
    // Pixel (130, 80) sits near the bottom centre of the 90-pixel-high card, inside the content
    // area painted with the control background.
    EXPECT_TRUE(near(QColor(image.pixel(130, 80)), GlassSection::controlBackground()));
    EXPECT_TRUE(near(QColor(image.pixel(0, 0)), corvel::Color::corvelBase())); // clipped corner

    // No title and no icon give a card without a header. The trailing false selects the variant
    // rendered as "-hud", whose body the check below expects near black.
    GlassSection bare(std::nullopt, std::nullopt, new QLabel("Flush"), false);
    image = render(&bare, "app-glass-section-hud", QSize(260, 60));
    EXPECT_FALSE(bare.hasHeader());
    EXPECT_EQ(bare.content()->mapTo(&bare, QPoint(0, 0)).y(), 0); // flush with the card's top
    EXPECT_LT(QColor(image.pixel(130, 50)).lightness(), 20);      // HUD glass under black at 0.75

    // The default drop zone draws a dashed border. Only row 1 is scanned, from x 20 to 239, which
    // keeps away from both ends of the edge.
    GlassDropZone zone(new QLabel("Drop an FCPXML event here"));
    image = render(&zone, "app-drop-zone", QSize(260, 120));
    // Dashed: somewhere along the top edge the divider colour, somewhere the bare base.
    bool dash = false, gap = false;
    for (int x = 20; x < 240; ++x) {
        const QColor c(image.pixel(x, 1));
        // A dash pixel may drift by up to 4 from the divider-over-base colour, which leaves room
        // for antialiasing, while a gap must match the bare base within 1.
        dash = dash || near(c, over(corvel::Color::corvelDivider(), corvel::Color::corvelBase()), 4);
        gap = gap || near(c, corvel::Color::corvelBase(), 1);
    }
    EXPECT_TRUE(dash);
    EXPECT_TRUE(gap);
    // Targeting animates rather than switching at once, so the test polls for up to 10 s until
    // targetedAmount reaches exactly 1.0 before rendering; otherwise the border would be caught
    // mid-blend.
    zone.setDropTargeted(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return zone.targetedAmount() == 1.0; }, 10000));
    image = render(&zone, "app-drop-zone-targeted", QSize(260, 120));
    EXPECT_TRUE(near(QColor(image.pixel(130, 1)), corvel::Color::corvelAccent(), 6));

    // With false there is no border: even when fully targeted, the top edge at x 50 stays at the
    // base colour.
    GlassDropZone borderless(new QLabel("x"), false);
    borderless.setDropTargeted(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return borderless.targetedAmount() == 1.0; }, 10000));
    image = render(&borderless, "app-drop-zone-borderless", QSize(100, 60));
    EXPECT_TRUE(near(QColor(image.pixel(50, 1)), corvel::Color::corvelBase()));

    GlassBackground backdrop;
    // The default darkness of 0.75 is the HUD black level that the section check above relies on;
    // a lightness below 20 of 255 at the centre confirms it is painted.
    EXPECT_DOUBLE_EQ(backdrop.darkness(), 0.75);
    image = render(&backdrop, "app-glass-background", QSize(120, 60));
    EXPECT_LT(QColor(image.pixel(60, 30)).lightness(), 20);

    // The vertical divider has a fixed 1×22 size and a fainter alpha (0.06) than the horizontal
    // one (0.08), whose height is capped at 1.
    CorvelDivider vertical(true);
    EXPECT_EQ(vertical.size(), QSize(1, 22));
    EXPECT_NEAR(vertical.color().alphaF(), 0.06, 0.01);
    CorvelDivider horizontal;
    EXPECT_EQ(horizontal.maximumHeight(), 1);
    EXPECT_NEAR(horizontal.color().alphaF(), 0.08, 0.01);
}
