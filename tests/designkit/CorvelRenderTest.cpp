// Renders the kit's components offscreen over the kit's base colour, saves each as a PNG under
// the build folder ("designkit-renders" beside the test binary) for a person to judge, and checks
// a few pixels of each.
#include "CorvelButtonStyles.h"
#include "CorvelChip.h"
#include "CorvelColor.h"
#include "CorvelFloatingPanel.h"
#include "CorvelGlass.h"
#include "CorvelInitialsBadge.h"
#include "CorvelSettingsRow.h"
#include "CorvelSplitShell.h"
#include "CorvelStatusComponents.h"
#include "CorvelStyledButton.h"
#include "CorvelTooltip.h"
#include "CorvelTrafficLights.h"
#include "core/UserDefaults.h"
#include "designkit/RenderCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace corvel;
using namespace renderCheck;

namespace {


// Scans row by row and stops at the first pixel within the tolerance of the colour; the tolerance
// is 12 unless the caller widens it.
bool hasColourNear(const QImage& image, const QColor& colour, int tolerance = 12)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (near(pixel(image, x, y), colour, tolerance))
                return true;
    return false;
}

// The backdrop every render sits on; expected colours are composited over it with over().
const QColor base() { return Color::corvelBase(); }

} // namespace

TEST(CorvelRenderTest, ChipsShowTheirStyleAndSelection)
{
    const QColor accent = Color::corvelAccent();
    struct Case {
        const char* name;
        CorvelChipStyle style;
        bool selected;
    };
    const Case cases[] = {
        { "chip-standard-selected", CorvelChipStyle::standard(), true },
        { "chip-standard", CorvelChipStyle::standard(), false },
        { "chip-plain-selected", CorvelChipStyle::plain(), true },
        { "chip-tabbare-selected", CorvelChipStyle::tabBare(), true },
        { "chip-colored-selected", CorvelChipStyle::colored(Color::corvelWarning()), true },
        { "chip-colored", CorvelChipStyle::colored(Color::corvelWarning()), false },
    };
    // SCOPED_TRACE tags each failure with the case's render name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CorvelChip chip("Scene 12", QStringLiteral("film"), c.selected, accent, c.style, CorvelChipSize::comfortable);
        const QImage image = render(&chip, c.name);
        // The expected colours come from the chip itself, so the checks test that painting matches
        // the chip's own colours for each style and selection state.
        const CorvelChipColors colors = chip.colors();
        // Inside the inset, clear of the edge line and the label: the fill over the base.
        EXPECT_TRUE(near(pixel(image, 5, image.height() / 2), over(colors.fill, base())));
        // Somewhere in the label or icon: the text colour (nearly).
        EXPECT_TRUE(hasColourNear(image, over(colors.text, over(colors.fill, base())), 40));
    }
}

TEST(CorvelRenderTest, ButtonsBadgesAndDots)
{
    CorvelStyledButton active(std::make_shared<CorvelButtonStyle>(true), "Active");
    QImage image = render(&active, "button-kit-active");
    // Six pixels in from the left at mid-height, the active button shows its accent background
    // over the base; the inactive one leaves the base showing.
    EXPECT_TRUE(near(pixel(image, 6, image.height() / 2), over(Color::corvelAccentBackground(), base())));
    CorvelStyledButton inactive(std::make_shared<CorvelButtonStyle>(false), "Plain");
    image = render(&inactive, "button-kit");
    EXPECT_TRUE(near(pixel(image, 6, image.height() / 2), base()));

    CorvelPillBadge solid("Running", Color::rgb(0.2, 0.7, 0.3), CorvelPillBadgeStyle::solid);
    image = render(&solid, "pill-solid");
    // The pill upper-cases its label for display.
    EXPECT_EQ(solid.shownText(), "RUNNING");
    EXPECT_TRUE(near(pixel(image, image.width() / 2, 1), Color::rgb(0.2, 0.7, 0.3)));
    CorvelPillBadge soft("Running", Color::rgb(0.2, 0.7, 0.3), CorvelPillBadgeStyle::soft);
    image = render(&soft, "pill-soft");
    // The soft style fills with the colour at 0.18 alpha, so its top row matches that blend over
    // the base rather than the solid colour.
    EXPECT_TRUE(near(pixel(image, image.width() / 2, 1), over(Color::rgb(0.2, 0.7, 0.3, 0.18), base())));

    CorvelStatusDot filled(Color::rgb(0, 1, 0), 8, false);
    image = render(&filled, "dot-filled");
    EXPECT_TRUE(near(pixel(image, 4, 4), QColor(0, 255, 0)));
    CorvelStatusDot idle(CorvelStatusDotState::idle, 12, Color::corvelAccent());
    image = render(&idle, "dot-idle-ring");
    EXPECT_TRUE(near(pixel(image, 6, 6), base())); // a ring: the centre stays clear
    CorvelStatusDot problem(CorvelStatusDotState::problem, 12, Color::corvelAccent());
    image = render(&problem, "dot-problem");
    EXPECT_TRUE(near(pixel(image, 6, 6), Color::corvelProblem()));

    CorvelStatusDot working(CorvelStatusDotState::working, 8, Color::corvelAccent());
    // Reduce-motion is a global setting: it is set before the working dot renders and turned off
    // again, so the next dot and later tests see motion enabled. A plain colour dot with its glow
    // flag set does not pulse.
    CorvelMotion::setReduceMotion(true);
    render(&working, "dot-working");
    EXPECT_FALSE(working.isPulsing());
    CorvelMotion::setReduceMotion(false);
    CorvelStatusDot pulsing(CorvelStatusDotState::working, 8, Color::corvelAccent());
    render(&pulsing, "dot-working-pulse");
    EXPECT_TRUE(pulsing.isPulsing());
    CorvelStatusDot colourDot(Color::rgb(1, 1, 1), 8, true);
    render(&colourDot, "dot-glow");
    EXPECT_FALSE(colourDot.isPulsing());

    CorvelProgressSpinner spinner(20, 2, Color::corvelAccent());
    image = render(&spinner, "spinner");
    EXPECT_TRUE(hasColourNear(image, Color::corvelAccent(), 20));

    // 1234 is shown in full, not shortened.
    CorvelCountBadge count(1234, Color::corvelTextSecondary());
    EXPECT_EQ(count.text(), "1234");
    render(&count, "count-badge");

    QWidget holder;
    auto* layout = new QVBoxLayout(&holder);
    // Four-pixel margins above and below in a 9-px-high holder leave the 1-px divider at y 4.
    layout->setContentsMargins(0, 4, 0, 4);
    auto* divider = new CorvelDivider(&holder);
    layout->addWidget(divider);
    image = render(&holder, "divider-kit", QSize(200, 9));
    // The line is inset 12 px at each side, so it is 200 - 24 = 176 wide and 1 high. x 5 falls in
    // the inset and shows the base; x 100 shows the divider colour.
    EXPECT_EQ(divider->lineRect(), QRectF(12, 0, 176, 1));
    EXPECT_TRUE(near(pixel(image, 100, divider->y()), over(Color::corvelDivider(), base())));
    EXPECT_TRUE(near(pixel(image, 5, divider->y()), base()));
}

TEST(CorvelRenderTest, GlassTooltipLightsAndBadge)
{
    CorvelGlassBackground glass(CorvelGlassKind::standard, 14, 1.0);
    QImage image = render(&glass, "glass-opaque", QSize(160, 90));
    // At opacity 1.0 the glass centre is pure black.
    EXPECT_TRUE(near(pixel(image, 80, 45), QColor(0, 0, 0)));
    CorvelGlassBackground clear(CorvelGlassKind::compact, 14, 0.0);
    render(&clear, "glass-clear", QSize(160, 90));

    QWidget window;
    auto* anchor = new QLabel("Anchor", &window);
    anchor->setGeometry(100, 20, 60, 20);
    window.resize(260, 90);
    // The window is shown offscreen so the anchor has a geometry and a global mapping for the
    // tooltip.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    CorvelTooltip* tip = CorvelTooltip::install(anchor, "Clears Script Parsing: keywords, PDF, scenes", QStringLiteral("Ctrl+K"));
    // The enter event carries the position inside the anchor, (2, 2), and inside the window, (102,
    // 22), since the anchor sits at (100, 20).
    QEnterEvent enter(QPointF(2, 2), QPointF(102, 22), anchor->mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(anchor, &enter);
    // Shown after the hover delay, then faded in: both waited for, not timed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->isShown(); }, 10000));
    // Each poll re-renders the window and reads 3 px inside the pill's left edge at mid-height; it
    // passes only once the fade has reached the solid pill colour, within 4.
    const auto pillPaintedSolid = [&] {
        image = render(&window, "tooltip", window.size());
        const QRect pill = tip->pillFrame().toRect();
        return near(pixel(image, pill.left() + 3, pill.center().y()), Color::rgb(0.17, 0.17, 0.18), 4);
    };
    EXPECT_TRUE(QTest::qWaitFor(pillPaintedSolid, 10000));

    CorvelTrafficLights lights;
    image = render(&lights, "traffic-lights-idle");
    // At rest the lights show the idle colour, read at x 7 and 29.
    EXPECT_EQ(lights.size(), QSize(58, 14));
    const QColor idle = over(CorvelTrafficLights::idleColor(), base());
    EXPECT_TRUE(near(pixel(image, 7, 7), idle));
    EXPECT_TRUE(near(pixel(image, 29, 7), idle));
    QEvent hover(QEvent::Enter);
    QCoreApplication::sendEvent(&lights, &hover);
    // After an Enter event each light takes its own colour, read at x 3, 25 and 45.
    image = render(&lights, "traffic-lights-hover");
    EXPECT_TRUE(near(pixel(image, 3, 7), CorvelTrafficLights::closeColor()));
    EXPECT_TRUE(near(pixel(image, 25, 7), CorvelTrafficLights::minimizeColor()));
    EXPECT_TRUE(near(pixel(image, 45, 7), CorvelTrafficLights::zoomColor()));

    CorvelInitialsBadge badge("alpha beta", 24, std::nullopt, true);
    image = render(&badge, "initials-badge");
    EXPECT_EQ(badge.initials(), "AB");
    // No tint was given, so resolvedTint comes from the palette, and that colour must appear in
    // the render.
    EXPECT_TRUE(hasColourNear(image, badge.resolvedTint(), 30));
}

TEST(CorvelRenderTest, ShellPanelsAndSettingsRows)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("settings.json"));
    CorvelSplitShellConfig config;
    config.baseColor = QColor(0, 0, 0);
    config.baseOpacity = 0.7;
    config.sidebarCardColor = QColor(0x12, 0x12, 0x12);
    config.sidebarCardOpacity = 0.95;
    auto* sidebar = new QLabel("Sessions");
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    CorvelFloatingPanel::Options options;
    options.icon = QStringLiteral("waveform");
    options.onToggleCollapse = [] {};
    options.onClose = [] {};
    column->addWidget(new CorvelFloatingPanel("Transcription", options, new QLabel("12 clips")));
    column->addWidget(new CorvelGlassSection("Script", QStringLiteral("doc.text"), new QLabel("48 lines")));
    // Settings go to a file in the temporary directory.
    CorvelSplitShell shell(config, sidebar, content, nullptr, &defaults);
    const QImage image = render(&shell, "split-shell", QSize(720, 420));
    // The card (sidebar colour at 0.95 over the base layer) differs from the base layer itself.
    const QColor card = pixel(image, 20, 300);
    const QColor baseLayer = pixel(image, 4, 300);
    // x 20 falls on the card and x 4 on the bare base layer. Their red plus green must differ by
    // more than 2, and the card must match the blend within 3.
    EXPECT_GT(std::abs(card.red() - baseLayer.red()) + std::abs(card.green() - baseLayer.green()), 2);
    EXPECT_TRUE(near(card, over(QColor::fromRgbF(0x12 / 255.0f, 0x12 / 255.0f, 0x12 / 255.0f, 0.95f), baseLayer), 3));

    QWidget rows;
    auto* list = new QVBoxLayout(&rows);
    auto* selected = new CorvelSettingsRow("waveform", "Apple Speech", "Runs on this machine", QStringLiteral("Recommended"),
                                           Color::corvelAccent(), true);
    auto* plain = new CorvelSettingsRow("cpu", "PocketSphinx", "", std::nullopt, Color::corvelAccent(), false);
    auto* segments = new QHBoxLayout;
    auto* on = new CorvelSegmentedChip("Sentence", true);
    auto* off = new CorvelSegmentedChip("Word", false);
    segments->addWidget(on);
    segments->addWidget(off);
    segments->addStretch(1);
    list->addWidget(selected);
    list->addWidget(plain);
    list->addLayout(segments);
    const QImage rowImage = render(&rows, "settings-rows", QSize(320, 150));
    // The selected row shows a filled check-circle symbol, and the unselected one a plain circle.
    EXPECT_EQ(selected->selectionSymbol(), "checkmark.circle.fill");
    EXPECT_EQ(plain->selectionSymbol(), "circle");
    // Points are mapped into the holder's coordinates because the image covers the whole holder. 4
    // px from the selected row's right edge must show the accent at 0.1 over the base, and 3 px
    // into the on chip the accent at 0.2.
    const QPoint selectedCorner = selected->mapTo(&rows, QPoint(selected->width() - 4, selected->height() / 2));
    EXPECT_TRUE(near(pixel(rowImage, selectedCorner.x(), selectedCorner.y()),
                     over(withOpacity(Color::corvelAccent(), 0.1), base())));
    const QPoint chipEdge = on->mapTo(&rows, QPoint(3, on->height() / 2));
    EXPECT_TRUE(near(pixel(rowImage, chipEdge.x(), chipEdge.y()), over(withOpacity(Color::corvelAccent(), 0.2), base())));
}
