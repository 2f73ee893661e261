/*
 * Checks the chip's colours, size and clicks. CorvelChipChrome::colors maps a style, a selection
 * flag, a tint and an optional disabled flag to fill, border and text colours. The first test
 * walks each style both selected and unselected, then repeats each case disabled, where only the
 * text changes, to the tertiary colour. It also checks that CorvelChipStyle equality compares the
 * colour a colored style carries, not just the kind. The second test builds real chips: compact is
 * four points smaller than comfortable in each direction, a click in the padding counts, the label
 * weight follows selection, and a disabled chip ignores clicks but keeps its colored fill.
 */
#include "CorvelChip.h"
#include "CorvelColor.h"
#include "CorvelTypography.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace corvel;

TEST(CorvelChipTest, ColoursFollowStyleAndSelection)
{
    const QColor tint = Color::corvelAccent();
    // A colour distinct from the tint, so the colored cases prove the chip uses the style's colour
    // and not the tint.
    const QColor k = Color::rgb(0.9, 0.47, 0.47);
    struct Case {
        const char* name;
        CorvelChipStyle style;
        bool selected;
        QColor fill, border, text;
    };
    const Case cases[] = {
        { "standard on", CorvelChipStyle::standard(), true, withOpacity(tint, 0.2), withOpacity(tint, 0.5), tint },
        { "standard off", CorvelChipStyle::standard(), false, Color::corvelChipFill(), Color::clear(),
          Color::corvelTextSecondary() },
        { "plain on", CorvelChipStyle::plain(), true, Color::clear(), withOpacity(tint, 0.5), tint },
        { "plain off", CorvelChipStyle::plain(), false, Color::clear(), Color::corvelAccentStrokeFaint(),
          Color::corvelTextSecondary() },
        { "tabBare on", CorvelChipStyle::tabBare(), true, Color::clear(), Color::clear(), Color::white() },
        { "tabBare off", CorvelChipStyle::tabBare(), false, Color::clear(), Color::clear(), Color::corvelTextSecondary() },
        { "colored on", CorvelChipStyle::colored(k), true, withOpacity(k, 0.9), Color::clear(), Color::white() },
        { "colored off", CorvelChipStyle::colored(k), false, Color::corvelChipFill(), withOpacity(k, 0.3), k },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Called without the fourth argument, so this is the enabled result.
        const CorvelChipColors colors = CorvelChipChrome::colors(c.style, c.selected, tint);
        EXPECT_EQ(colors.fill, c.fill);
        EXPECT_EQ(colors.border, c.border);
        EXPECT_EQ(colors.text, c.text);
        // Disabled: the tertiary text colour, fill and border unchanged.
        const CorvelChipColors disabled = CorvelChipChrome::colors(c.style, c.selected, tint, true);
        EXPECT_EQ(disabled.fill, c.fill);
        EXPECT_EQ(disabled.border, c.border);
        EXPECT_EQ(disabled.text, Color::corvelTextTertiary());
    }
    // The unselected plain border uses the kit accent, not the tint.
    EXPECT_EQ(CorvelChipChrome::colors(CorvelChipStyle::plain(), false, k).border, Color::corvelAccentStrokeFaint());
    // colored styles compare their colours, so the same kind with different colours is unequal.
    EXPECT_FALSE(CorvelChipStyle::colored(k) == CorvelChipStyle::colored(tint));
    EXPECT_TRUE(CorvelChipStyle::colored(k) == CorvelChipStyle::colored(k));
    EXPECT_TRUE(CorvelChipStyle::standard() == CorvelChipStyle::standard());
    EXPECT_FALSE(CorvelChipStyle::standard() == CorvelChipStyle::plain());
}

TEST(CorvelChipTest, CompactIsFourPointsSmallerAndInsetClicksCount)
{
    CorvelChip comfortable("Scene 12", QStringLiteral("checkmark"), false, Color::corvelAccent(),
                           CorvelChipStyle::standard(), CorvelChipSize::comfortable);
    CorvelChip compact("Scene 12", QStringLiteral("checkmark"), false, Color::corvelAccent(),
                       CorvelChipStyle::standard(), CorvelChipSize::compact);
    // The compact chip is 4 points smaller than the comfortable one in each direction, not 4 on
    // each side.
    EXPECT_EQ(comfortable.sizeHint().width() - compact.sizeHint().width(), 4);
    EXPECT_EQ(comfortable.sizeHint().height() - compact.sizeHint().height(), 4);

    int clicks = 0;
    QObject::connect(&comfortable, &QAbstractButton::clicked, [&] { ++clicks; });
    // Sizing the chip to its hint and showing it lets the synthetic click land on a laid-out
    // widget at the given point.
    comfortable.resize(comfortable.sizeHint());
    comfortable.show();
    QTest::mouseClick(&comfortable, Qt::LeftButton, {}, QPoint(2, 2)); // inside the inset, outside the label
    EXPECT_EQ(clicks, 1);

    // The label face follows the selection.
    const QLabel* label = comfortable.findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->font().weight(), QFont::Medium);
    comfortable.setSelected(true);
    // Selection changes only the weight, from Medium to DemiBold. The size stays at 14 points,
    // within 1e-9.
    EXPECT_EQ(label->font().weight(), QFont::DemiBold);
    EXPECT_NEAR(kitPointSize(label->font()), 14, 1e-9);

    // The third argument makes the chip selected and the last one disables it. Its fill is
    // therefore the "colored on" fill: the warning colour at 0.9 opacity.
    CorvelChip disabled("Off", std::nullopt, true, Color::corvelAccent(), CorvelChipStyle::colored(Color::corvelWarning()),
                        CorvelChipSize::compact, true);
    int disabledClicks = 0;
    QObject::connect(&disabled, &QAbstractButton::clicked, [&] { ++disabledClicks; });
    disabled.resize(disabled.sizeHint());
    disabled.show();
    QTest::mouseClick(&disabled, Qt::LeftButton, {}, QPoint(4, 4));
    // The disabled chip emits no clicked signal, even for a click inside it.
    EXPECT_EQ(disabledClicks, 0);
    EXPECT_EQ(disabled.colors().fill, withOpacity(Color::corvelWarning(), 0.9));
    // Disabled text uses the tertiary token, which CorvelColorTest checks as "#87888B".
    EXPECT_EQ(disabled.colors().text.name().toUpper(), "#87888B");
}
