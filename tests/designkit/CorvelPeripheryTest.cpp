// The kit parts the application does not place: chrome bar, dock column, collapse strip, frozen
// width, sidebar. Each renders a PNG under "designkit-renders" beside the test binary.
#include "CorvelChromeBar.h"
#include "CorvelColor.h"
#include "CorvelDockCollapseStrip.h"
#include "CorvelDockColumn.h"
#include "CorvelSidebar.h"
#include "CorvelSidebarList.h"
#include "CorvelStatusComponents.h"
#include "CorvelStyledButton.h"
#include "CorvelTrafficLights.h"
#include "core/UserDefaults.h"
#include "designkit/RenderCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace corvel;
using renderCheck::render;

namespace {

// Shared by both bars below, so they differ only in title, actions and sidebar state.
CorvelChromeBar::Colors barColors()
{
    return { std::nullopt, Color::white(), Color::corvelTextSecondary(), Color::corvelAccent() };
}

} // namespace

TEST(CorvelChromeBarTest, PartitionFootprintsAndColourRule)
{
    // The corner is 84.4 wide without the sidebar button and 128.4 with it, 44 more; the bar
    // reserves that width for a sidebar state of true and nothing for false or nullopt.
    EXPECT_NEAR(CorvelChromeLeading::footprint(false), 84.4, 1e-9);
    EXPECT_NEAR(CorvelChromeLeading::footprint(true), 128.4, 1e-9);
    EXPECT_NEAR(CorvelChromeBar::reservedLeading(true), 128.4, 1e-9);
    EXPECT_DOUBLE_EQ(CorvelChromeBar::reservedLeading(false), 0);
    EXPECT_DOUBLE_EQ(CorvelChromeBar::reservedLeading(std::nullopt), 0);

    int mode = 0;
    // Tabs over int values read and write the local mode through the two closures, so the
    // selection lives with the caller.
    const CorvelChromeTabs tabs = CorvelChromeTabs::make<int>(
        { { 0, "Edit", std::nullopt }, { 1, "Review", QStringLiteral("eye") } }, [&] { return mode; },
        [&](const int& value) { mode = value; });
    const QList<CorvelChromeAction> actions {
        CorvelChromeAction::button("a", "plus", std::nullopt, "Add"),
        CorvelChromeAction::tabs("t", tabs),
        CorvelChromeAction::toggle("b", "eye", QStringLiteral("Preview"), "Preview", true),
        CorvelChromeAction::overflow("o", "More", { CorvelChromeMenuItem::make("Rename"), CorvelChromeMenuItem::separator() }),
    };
    // Tabs go to the leading group and every other action to the trailing group, keeping their
    // given order.
    const auto leading = CorvelChromeBar::leadingActions(actions);
    const auto trailing = CorvelChromeBar::trailingActions(actions);
    ASSERT_EQ(leading.size(), 1);
    EXPECT_EQ(leading[0].id, "t");
    ASSERT_EQ(trailing.size(), 3);
    EXPECT_EQ(trailing[0].id, "a");
    EXPECT_EQ(trailing[1].id, "b");
    EXPECT_EQ(trailing[2].id, "o");
    EXPECT_FALSE(CorvelChromeBar::hasLeadingContent(std::nullopt, trailing));
    EXPECT_TRUE(CorvelChromeBar::hasLeadingContent(QStringLiteral("Title"), trailing));

    // Tabs: selection through the caller; a value of another type is ignored.
    EXPECT_TRUE(tabs.isSelected(tabs.tabs[0]));
    tabs.select(QVariant(1));
    EXPECT_EQ(mode, 1);
    tabs.select(QVariant(QStringLiteral("1")));
    EXPECT_EQ(mode, 1);

    const QColor tint = Color::corvelTextSecondary();
    // With the first flag set and the second clear, the tint fades to 40% of its alpha; with both
    // set, the accent replaces it; with the first clear and the second set, the tint is unchanged.
    // alphaF is compared as float, its return type.
    EXPECT_EQ(CorvelChromeBar::foreground(true, false, tint, Color::corvelAccent()).alphaF(), float(tint.alphaF() * 0.4));
    EXPECT_EQ(CorvelChromeBar::foreground(true, true, tint, Color::corvelAccent()), Color::corvelAccent());
    EXPECT_EQ(CorvelChromeBar::foreground(false, true, tint, Color::corvelAccent()), tint);
    // Labels of 24 characters are shown whole; 25 or more count as limited.
    EXPECT_FALSE(CorvelChromeBar::labelIsLimited(QString(24, QLatin1Char('x'))));
    EXPECT_TRUE(CorvelChromeBar::labelIsLimited(QString(25, QLatin1Char('x'))));

    const CorvelChromeMenuItem checked = CorvelChromeMenuItem::make("Sort", QStringLiteral("list.bullet.rectangle"), true,
                                                                    false, true);
    EXPECT_EQ(checked.shownIcon(), QStringLiteral("checkmark"));
    // Separators made one after another still get distinct ids.
    const CorvelChromeMenuItem a = CorvelChromeMenuItem::separator(), b = CorvelChromeMenuItem::separator();
    EXPECT_TRUE(a.isSeparator);
    EXPECT_NE(a.id, b.id);

    QWidget window;
    // Parented to the window, which deletes it. Built collapsed, its button reads Show Sidebar;
    // one click expands it and flips the tooltip.
    auto* corner = new CorvelChromeLeading(true, Color::corvelTextSecondary(), &window);
    EXPECT_EQ(corner->sidebarButtonTooltip(), "Show Sidebar");
    corner->sidebarButton()->click();
    EXPECT_EQ(corner->sidebarCollapsed(), false);
    EXPECT_EQ(corner->sidebarButtonTooltip(), "Hide Sidebar");
    // With no sidebar state, the corner has no sidebar button at all.
    CorvelChromeLeading bare(std::nullopt, Color::corvelTextSecondary());
    EXPECT_EQ(bare.sidebarButton(), nullptr);

    CorvelChromeBar bar(QStringLiteral("Day 3 — Scene 12"), actions, true, barColors());
    render(&bar, "chrome-bar", QSize(700, 40));
    // The 128.4 reserved for a sidebar shows as a 128-px left margin on the leading group.
    EXPECT_EQ(bar.leadingGroup()->layout()->contentsMargins().left(), 128);
    CorvelChromeAction busy = CorvelChromeAction::button("s", "arrow.clockwise", QStringLiteral("Sync"), "Sync");
    busy.isBusy = true;
    CorvelChromeBar plain(std::nullopt, { busy }, std::nullopt, barColors());
    // With no title and no sidebar state, the bar builds no leading group.
    EXPECT_EQ(plain.leadingGroup(), nullptr);
    EXPECT_NE(plain.itemWidget("s")->findChild<CorvelProgressSpinner*>(), nullptr);
    render(&plain, "chrome-bar-busy", QSize(400, 40));
}

TEST(CorvelDockColumnTest, LayoutOrderAndPersistence)
{
    EXPECT_DOUBLE_EQ(CorvelDockColumn::availableHeight(700, 4, 2), 604);
    // Too little height for the panels clamps to 0 rather than going negative.
    EXPECT_DOUBLE_EQ(CorvelDockColumn::availableHeight(40, 4, 0), 0);
    EXPECT_DOUBLE_EQ(CorvelDockColumn::availableHeight(100, 1, 1), 100);

    QTemporaryDir dir;
    // Settings live in a temporary file. The stored order names an unknown id and leaves out b;
    // the stored shares hold a non-number, so all of them are dropped.
    UserDefaults defaults(dir.filePath("settings.json"));
    defaults.set("dock.width", 333.0);
    defaults.set("dock.order", QStringList { "c", "zz", "a" });
    defaults.set("dock.shares", QJsonObject { { "a", 1 }, { "b", "x" } }); // not all numbers: ignored
    QHash<QString, bool> expanded { { "a", true }, { "b", false }, { "c", true } };
    QList<CorvelDockPanel> panels;
    for (const QString& id : { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }) {
        CorvelDockPanel panel;
        panel.id = id;
        panel.title = "Panel " + id.toUpper();
        panel.icon = QStringLiteral("waveform");
        panel.minHeight = 80;
        // The closures capture the local map by reference, so the column reads and writes
        // expansion there.
        panel.isExpanded = [&expanded, id] { return expanded[id]; };
        panel.setExpanded = [&expanded, id](bool on) { expanded[id] = on; };
        panel.content = new QLabel("content " + id);
        panels.append(panel);
    }
    CorvelDockColumn::Config config;
    config.persistenceKey = QStringLiteral("dock");
    config.edge = CorvelHorizontalEdge::trailing;
    CorvelDockColumn column(config, panels, nullptr, &defaults);
    EXPECT_DOUBLE_EQ(column.columnWidth(), 333);
    EXPECT_TRUE(column.shares().isEmpty());
    // Known ids keep their stored order, the unknown zz is dropped and the unlisted b is appended;
    // expandedIDs follows that order.
    EXPECT_EQ(column.orderedPanelIDs(), (QStringList { "c", "a", "b" }));
    EXPECT_EQ(column.expandedIDs(), (QStringList { "c", "a" }));
    render(&column, "dock-column", QSize(350, 600));

    // A trailing column widens when dragged left; stored only at the end.
    column.dragWidth(-20);
    EXPECT_TRUE(column.isResizingWidth());
    // A drag of -20 on a trailing edge gives 333 + 20 = 353.
    EXPECT_DOUBLE_EQ(column.columnWidth(), 353);
    EXPECT_DOUBLE_EQ(defaults.doubleValue("dock.width"), 333);
    column.endWidthDrag();
    EXPECT_FALSE(column.isResizingWidth());
    EXPECT_DOUBLE_EQ(defaults.doubleValue("dock.width"), 353);

    // Divider 0 sits between c and a, the first two panels in the stored order; moving it 40 down
    // grows c at a's expense, so once the drag ends, c's stored share exceeds a's.
    column.dragDivider(0, 40);
    EXPECT_EQ(defaults.dictionary("dock.shares").value("b").toString(), "x"); // not yet written
    column.endDividerDrag();
    const QJsonObject shares = defaults.dictionary("dock.shares");
    EXPECT_GT(shares.value("c").toDouble(), shares.value("a").toDouble());

    // Reorder: dragging "b" (collapsed, last) far up puts it first and stores the full order.
    column.endReorder("b", -2000);
    // -2000 is far past the top, so b stops at index 0, and the whole three-id order is written
    // over the stored list with its unknown id.
    EXPECT_EQ(column.orderedPanelIDs(), (QStringList { "b", "c", "a" }));
    EXPECT_EQ(defaults.stringArray("dock.order"), (QStringList { "b", "c", "a" }));
    // Toggling calls the panel's setter closure and uncollapses its view.
    column.togglePanel("b");
    EXPECT_TRUE(expanded["b"]);
    EXPECT_FALSE(column.panelView("b")->isCollapsed());
}

TEST(CorvelDockColumnTest, CollapseStripAndFrozenWidth)
{
    // A collapsed trailing strip points its chevron left and offers to show the panels; after a
    // click it is expanded and both flip. A leading strip mirrors the direction.
    CorvelDockCollapseStrip trailing(true, CorvelHorizontalEdge::trailing);
    EXPECT_EQ(trailing.chevronSymbol(), "chevron.left");
    EXPECT_EQ(trailing.tooltipText(), "Show panels");
    trailing.click();
    EXPECT_FALSE(trailing.isCollapsed());
    EXPECT_EQ(trailing.chevronSymbol(), "chevron.right");
    EXPECT_EQ(trailing.tooltipText(), "Hide panels");
    CorvelDockCollapseStrip leading(true, CorvelHorizontalEdge::leading);
    EXPECT_EQ(leading.chevronSymbol(), "chevron.right");
    EXPECT_EQ(leading.chevronColor(), Color::corvelTextTertiary());
    // An Enter event alone switches the strip to its hover colours: the chevron takes the
    // secondary text colour and the fill about 8% alpha.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&leading, &enter);
    EXPECT_EQ(leading.chevronColor(), Color::corvelTextSecondary());
    EXPECT_NEAR(leading.fillColor().alphaF(), 0.08, 0.005);
    render(&leading, "dock-collapse-strip", QSize(16, 120));

    CorvelFrozenWidthFrame frame(new QLabel("content"));
    frame.resize(300, 100);
    // The frame is shown offscreen so it gets a real size without a visible window.
    frame.setAttribute(Qt::WA_DontShowOnScreen);
    frame.show();
    EXPECT_EQ(frame.restingWidth(), 300);
    // While frozen, the content keeps its 300 width whether the frame shrinks or grows; unfreezing
    // sizes it to the frame's current 400 and makes that the new resting width.
    frame.setFrozen(true);
    frame.resize(200, 100);
    EXPECT_EQ(frame.content()->width(), 300);
    frame.resize(400, 100);
    EXPECT_EQ(frame.content()->width(), 300);
    frame.setFrozen(false);
    EXPECT_EQ(frame.content()->width(), 400);
    EXPECT_EQ(frame.restingWidth(), 400);
}

TEST(CorvelSidebarTest, SectionsRowsHeadersAndFooter)
{
    // isExpanded takes the set of collapsed ids. The untitled section, and the titled one with a
    // false third field, stay expanded even when listed; the titled section with a true third
    // field folds only when its id is listed.
    CorvelSidebarSection untitled { "u", std::nullopt, true, {}, {} };
    EXPECT_TRUE(untitled.isExpanded({ "u" }));
    CorvelSidebarSection fixed { "f", QStringLiteral("Fixed"), false, {}, {} };
    EXPECT_TRUE(fixed.isExpanded({ "f" }));
    CorvelSidebarSection folding { "s", QStringLiteral("Sessions"), true, {}, {} };
    EXPECT_FALSE(folding.isExpanded({ "s" }));
    EXPECT_TRUE(folding.isExpanded({}));

    int added = 0;
    // day1 carries a badge of 0 and a subtitle; day2 has neither. The same id, day1, also appears
    // in the second section.
    folding.items = { { QVariant("day1"), "film", "Day 1", 0, QStringLiteral("12 clips, 48 lines — a long subtitle that is cut") },
                      { QVariant("day2"), "film", "Day 2", std::nullopt, std::nullopt } };
    folding.headerActions = { { "add", "plus", "New Session", [&] { ++added; } } };
    CorvelSidebarSection other { "o", std::nullopt, false, { { QVariant("day1"), "star.fill", "Pinned Day 1", 3, std::nullopt } }, {} };
    CorvelSidebarFooter footer { "Alex Editor", std::nullopt, Color::corvelSurface(), [] { return new QLabel("Settings"); } };
    CorvelSidebar sidebar({ folding, other }, QVariant("day1"), footer, Color::corvelAccent(), true);
    QVariant chosen;
    QObject::connect(&sidebar, &CorvelSidebar::selectionChanged, [&](const QVariant& id) { chosen = id; });
    render(&sidebar, "sidebar", QSize(280, 420));

    QList<CorvelSidebarRow*> rows = sidebar.rows();
    ASSERT_EQ(rows.size(), 3);
    int selected = 0;
    for (CorvelSidebarRow* row : rows)
        selected += row->isSelected() ? 1 : 0;
    EXPECT_EQ(selected, 2); // equal ids in two sections are both selected
    ASSERT_NE(rows[0]->badge(), nullptr);
    // A badge of 0 is still shown; only nullopt leaves the badge out.
    EXPECT_EQ(rows[0]->badge()->text(), "0");
    EXPECT_EQ(rows[1]->badge(), nullptr);
    // The selected row fills with the accent at 0.14 opacity; an unselected row is clear.
    EXPECT_EQ(rows[0]->backgroundColor(), withOpacity(Color::corvelAccent(), 0.14));
    EXPECT_EQ(rows[1]->backgroundColor(), Color::clear());

    rows[0]->click(); // already selected: still written
    EXPECT_EQ(chosen, QVariant("day1"));
    QCoreApplication::processEvents();
    // rows() is read again after events are processed instead of reusing the earlier list.
    sidebar.rows()[1]->click();
    EXPECT_EQ(chosen, QVariant("day2"));
    QCoreApplication::processEvents();

    // The header's actions appear only while the pointer is over it.
    CorvelSidebarSectionHeader* header = sidebar.headers().value(0);
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(header->actions().size(), 1);
    EXPECT_FALSE(header->actions()[0]->isVisible());
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(header, &enter);
    EXPECT_TRUE(header->actions()[0]->isVisible());
    static_cast<QAbstractButton*>(header->actions()[0])->click();
    EXPECT_EQ(added, 1);

    // Clicking the title collapses the section; its rows go.
    QTest::mouseClick(header->titleGroup(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(sidebar.collapsedSectionIDs().contains("s"));
    EXPECT_EQ(sidebar.rows().size(), 1);

    ASSERT_NE(sidebar.footerBar(), nullptr);
    // The settings button opens a popover, which is closed at once so nothing stays open.
    static_cast<QAbstractButton*>(sidebar.settingsButton())->click();
    ASSERT_NE(sidebar.settingsPopover(), nullptr);
    EXPECT_TRUE(sidebar.settingsPopover()->isVisible());
    sidebar.settingsPopover()->close();

    CorvelSidebarRow plainRow("person.fill", "Unselected", false, std::nullopt, true, true, Color::corvelAccent(), true,
                              std::nullopt);
    EXPECT_EQ(plainRow.backgroundColor(), Color::clear());
    ASSERT_NE(plainRow.disclosure(), nullptr);
}
