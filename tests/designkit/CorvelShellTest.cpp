/*
 * Exercises the kit's window shell pieces through what a caller can observe: the split shell's
 * start width, drag clamping, layout, persistence and appearance following, the window
 * configurator's minimum-size watch, the traffic-light buttons and the floating panel header. Each
 * test gets a fresh UserDefaults backed by settings.json in its own temporary folder, so stored
 * widths never cross tests. Within the split-shell test, though, shells share that one store, so a
 * width written by an earlier shell is what a later one starts from.
 */
#include "CorvelAppearanceSettings.h"
#include "CorvelColor.h"
#include "CorvelFloatingPanel.h"
#include "CorvelSplitShell.h"
#include "CorvelStyledButton.h"
#include "CorvelTrafficLights.h"
#include "CorvelWindowChrome.h"
#include "core/UserDefaults.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace corvel;

namespace {

class CorvelShellTest : public ::testing::Test {
protected:
    void SetUp() override { defaults = std::make_unique<UserDefaults>(dir.filePath("settings.json")); }
    // Declared before defaults, so it is destroyed after it and the settings file's folder
    // outlives the store that writes to it.
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
};

} // namespace

TEST_F(CorvelShellTest, SplitShellStartWidthAndDragClamp)
{
    CorvelSplitShellConfig config; // 200 / 240 / 320, no key
    // With no persistence key nothing is read from the store, so the start width is the ideal
    // width.
    EXPECT_DOUBLE_EQ(CorvelSplitShell::startWidth(config, *defaults), 240);
    struct Case {
        double ideal, min, max;
        std::optional<double> stored;
        double expected;
    };
    // Stored 0 and -5 are ignored and fall back to the ideal 240; 150 is raised to the minimum
    // 200, 500 is cut to the maximum 320, and 280 is used as stored. An ideal of 100 below the
    // minimum gives 200, and when the minimum 330 exceeds the maximum 320 the maximum wins.
    const Case cases[] = {
        { 240, 200, 320, std::nullopt, 240 }, { 240, 200, 320, 0.0, 240 },   { 240, 200, 320, -5.0, 240 },
        { 240, 200, 320, 150.0, 200 },        { 240, 200, 320, 500.0, 320 }, { 240, 200, 320, 280.0, 280 },
        { 100, 200, 320, std::nullopt, 200 }, { 240, 330, 320, std::nullopt, 320 },
    };
    for (const Case& c : cases) {
        CorvelSplitShellConfig cfg;
        cfg.idealSidebarWidth = c.ideal;
        cfg.minSidebarWidth = c.min;
        cfg.maxSidebarWidth = c.max;
        cfg.persistenceKey = QStringLiteral("shell.width");
        // Cleared before every case so a value stored by the previous case cannot leak into a case
        // that expects nothing stored.
        defaults->remove("shell.width");
        if (c.stored)
            defaults->set("shell.width", *c.stored);
        EXPECT_DOUBLE_EQ(CorvelSplitShell::startWidth(cfg, *defaults), c.expected) << c.ideal << " " << c.min;
    }

    // Dragging recomputes from the start width; overshoot stays pinned until the pointer returns.
    defaults->remove("shell.width");
    CorvelSplitShell shell(config, new QLabel("sidebar"), new QLabel("content"), nullptr, defaults.get());
    shell.resize(900, 600);
    // Each offset is measured from the start width, not from the last position: 240+50 gives 290,
    // 240+200 gives 440 clamped to 320, 240+90 gives 330 still clamped, and only 240+70 = 310
    // falls back inside the range.
    shell.dragHandle(50);
    EXPECT_DOUBLE_EQ(shell.sidebarWidth(), 290);
    shell.dragHandle(200);
    EXPECT_DOUBLE_EQ(shell.sidebarWidth(), 320);
    shell.dragHandle(90);
    EXPECT_DOUBLE_EQ(shell.sidebarWidth(), 320);
    shell.dragHandle(70);
    EXPECT_DOUBLE_EQ(shell.sidebarWidth(), 310);
    shell.endHandleDrag();
    EXPECT_FALSE(defaults->contains("shell.width")); // no key: nothing stored
    // The card sits 8 in; the handle covers the gap and adds one point; content takes the rest.
    EXPECT_EQ(shell.sidebar()->geometry(), QRect(8, 8, 310, 584));
    EXPECT_EQ(shell.resizeHandle()->geometry(), QRect(318, 0, 9, 600));
    EXPECT_EQ(shell.content()->geometry(), QRect(327, 0, 573, 600));
    // Collapsing keeps the width.
    shell.setSidebarCollapsed(true);
    // Collapsed, the content spans the whole 900×600 shell.
    EXPECT_EQ(shell.content()->geometry(), QRect(0, 0, 900, 600));
    shell.setSidebarCollapsed(false);
    EXPECT_DOUBLE_EQ(shell.sidebarWidth(), 310);

    CorvelSplitShellConfig stored = config;
    stored.persistenceKey = QStringLiteral("shell.width");
    // Without the card there is no 8 inset, which the geometry checks below rely on.
    stored.sidebarShowsCard = false;
    CorvelSplitShell persisted(stored, new QLabel("s"), new QLabel("c"), nullptr, defaults.get());
    persisted.resize(900, 600);
    // From 240, an offset of -20 gives 220, inside the 200 minimum.
    persisted.dragHandle(-20);
    EXPECT_FALSE(defaults->contains("shell.width")); // written only when the drag ends
    persisted.endHandleDrag();
    EXPECT_DOUBLE_EQ(defaults->doubleValue("shell.width"), 220);
    EXPECT_EQ(persisted.sidebar()->geometry(), QRect(0, 0, 220, 600));
    // The handle is still 9 wide, so content starts at 229 and takes 900-229 = 671.
    EXPECT_EQ(persisted.content()->geometry(), QRect(229, 0, 671, 600));
    CorvelSplitShell later(stored, new QLabel("s"), new QLabel("c"), nullptr, defaults.get());
    // Reads the 220 written by the previous shell's drag end through the shared store.
    EXPECT_DOUBLE_EQ(later.sidebarWidth(), 220);

    // The shell follows the stored appearance.
    CorvelAppearanceSettings appearance(defaults.get());
    later.followAppearance(&appearance);
    // Before any preset is chosen the followed settings give a base opacity of 0.7; choosing a
    // preset afterwards updates the shell's config in place.
    EXPECT_DOUBLE_EQ(later.config().baseOpacity, 0.7);
    appearance.choosePreset(CorvelAppearancePreset::studioColors());
    EXPECT_DOUBLE_EQ(later.config().baseOpacity, 0.95);
    EXPECT_EQ(later.config().sidebarCardColor, QColor(0x12, 0x12, 0x12));
}

// Checks that applying the configurator makes the window translucent and frameless, raises it to
// the minimum size without moving its top edge, and that a second apply writes nothing new and
// registers no second observer.
TEST_F(CorvelShellTest, WindowConfiguratorIsIdempotentAndClampsKeepingTheTop)
{
    QWidget window;
    window.setGeometry(100, 100, 900, 800);
    window.show(); // resize events reach shown windows only
    CorvelWindowConfigurator configurator;
    configurator.setMinSize(QSize(1000, 700));
    configurator.apply(&window);
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    // Only the width was below the 1000×700 minimum; the 800 height already satisfied it and is
    // kept.
    EXPECT_EQ(window.size(), QSize(1000, 800));
    EXPECT_EQ(window.geometry().top(), 100);
    const int writes = configurator.settingWrites();
    configurator.apply(&window);
    EXPECT_EQ(configurator.settingWrites(), writes);
    EXPECT_EQ(configurator.observerRegistrations(), 1);

    // A resize below the minimum is clamped back, top edge unchanged.
    window.setMinimumSize(0, 0); // something else changed it back
    window.setGeometry(100, 100, 1200, 600);
    EXPECT_EQ(window.size(), QSize(1200, 700));
    EXPECT_EQ(window.geometry().top(), 100);

    // Another window: exactly one registration, for the new one.
    QWidget other;
    other.resize(400, 300);
    other.show();
    // The watch moves to the new window, counting a second registration, and the first window then
    // resizes to 500×500 unclamped.
    configurator.apply(&other);
    EXPECT_EQ(configurator.observedWindow(), &other);
    EXPECT_EQ(configurator.observerRegistrations(), 2);
    window.setMinimumSize(0, 0);
    window.resize(500, 500);
    EXPECT_EQ(window.size(), QSize(500, 500)); // no longer watched

    // No minimum: nothing written beyond transparency, no watch.
    QWidget plain;
    plain.resize(300, 200);
    CorvelWindowConfigurator none;
    // Without a minimum size, apply adds no watch and leaves both size and minimum size untouched.
    none.apply(&plain);
    EXPECT_EQ(none.observedWindow(), nullptr);
    EXPECT_EQ(plain.size(), QSize(300, 200));
    EXPECT_EQ(plain.minimumSize(), QSize(0, 0));
}

TEST_F(CorvelShellTest, TrafficLightsFootprintAndCommands)
{
    EXPECT_DOUBLE_EQ(CorvelTrafficLights::footprintWidth, 57.400000000000006);
    QWidget window;
    window.resize(300, 200);
    auto* lights = new CorvelTrafficLights(&window);
    EXPECT_EQ(lights->closeButton()->accessibleName(), "Close Window");
    EXPECT_EQ(lights->minimizeButton()->accessibleName(), "Minimize Window");
    EXPECT_EQ(lights->zoomButton()->accessibleName(), "Zoom Window");
    window.show();
    // Before discovery a press does nothing.
    lights->closeButton()->click();
    EXPECT_TRUE(window.isVisible());
    QTest::qWait(10);
    EXPECT_EQ(lights->discoveredWindow(), &window);
    QTest::mouseClick(lights->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(CorvelShellTest, FloatingPanelHeaderTogglesAndDrags)
{
    int toggles = 0;
    double endedAt = 0;
    CorvelFloatingPanel::Options options;
    options.icon = QStringLiteral("waveform");
    options.onToggleCollapse = [&] { ++toggles; };
    options.onClose = [] {};
    options.onExpand = [] {};
    // The end callback receives the vertical drag distance, which the drag below makes 40-10 = 30.
    options.headerDrag = CorvelHeaderDrag { [](double) {}, [&](double y) { endedAt = y; } };
    CorvelFloatingPanel panel("Clips", options, new QLabel("body"));
    panel.resize(300, 200);
    panel.show();
    EXPECT_TRUE(panel.hasChevron());
    // An expanded panel shows its chevron turned 90 degrees.
    EXPECT_DOUBLE_EQ(panel.chevronRotation(), 90);
    EXPECT_EQ(panel.accessibleState(), "Expanded");
    ASSERT_NE(panel.expandButton(), nullptr);
    ASSERT_NE(panel.closeButton(), nullptr);
    EXPECT_LT(panel.expandButton()->x(), panel.closeButton()->x());

    // A press and release at the same point counts as a click and toggles collapse once.
    QTest::mouseClick(panel.header(), Qt::LeftButton, {}, QPoint(150, 10));
    EXPECT_EQ(toggles, 1);
    QTest::mousePress(panel.header(), Qt::LeftButton, {}, QPoint(150, 10));
    QTest::mouseMove(panel.header(), QPoint(150, 40));
    QTest::mouseRelease(panel.header(), Qt::LeftButton, {}, QPoint(150, 40));
    EXPECT_EQ(toggles, 1); // a drag is no click
    EXPECT_DOUBLE_EQ(endedAt, 30);

    panel.setCollapsed(true);
    EXPECT_FALSE(panel.content()->isVisible());
    EXPECT_EQ(panel.accessibleState(), "Collapsed");

    // With no options the section has neither chevron nor expand button, a header click leaves it
    // expanded, and its accessible state is empty.
    CorvelGlassSection section("Audio", std::nullopt, new QLabel("x"));
    section.show();
    EXPECT_FALSE(section.hasChevron());
    EXPECT_EQ(section.expandButton(), nullptr);
    QTest::mouseClick(section.header(), Qt::LeftButton);
    EXPECT_FALSE(section.isCollapsed());
    EXPECT_EQ(section.accessibleState(), "");
}
