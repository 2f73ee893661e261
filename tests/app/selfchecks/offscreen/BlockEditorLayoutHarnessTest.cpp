/*
 * Tests the block-editor layout harness's own helpers: the dialogue lines and speaker names it
 * generates, the panel measurement of dead space below the last content row, and the lookup that
 * types into a visible dialogue field. Each helper is called directly on small hand-built inputs:
 * a generated picture for the measurement and a widget tree with hidden fields for typing.
 */
#include "selfchecks/offscreen/BlockEditorLayoutHarness.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

TEST(BlockEditorLayoutHarnessTest, FixtureLinesAlternateSpeakersAndPutTheLongLineSecond)
{
    // With the last argument true, the second line is the long line. The other lines read "Kurze
    // Zeile n." with n the 1-based line number.
    const QList<DialogueKeyword> rows = BlockEditorLayoutHarness::makeKeywords(QStringLiteral("12"), 3, true);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].dialogue, QStringLiteral("Kurze Zeile 1."));
    EXPECT_EQ(rows[1].number, 2);
    EXPECT_EQ(rows[1].character, QStringLiteral("BERND"));
    EXPECT_EQ(rows[1].dialogue, BlockEditorLayoutHarness::longLine());
    EXPECT_EQ(rows[2].dialogue, QStringLiteral("Kurze Zeile 3."));
    // The UTF-8 form is two bytes longer than the character count, so the long line contains
    // non-ASCII characters.
    EXPECT_EQ(BlockEditorLayoutHarness::longLine().size(), 204);
    EXPECT_EQ(BlockEditorLayoutHarness::longLine().toUtf8().size(), 206);

    const QList<DialogueKeyword> added = BlockEditorLayoutHarness::makeKeywords(QStringLiteral("13"), 2, false);
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(added[0].character, QStringLiteral("ANNA"));
    EXPECT_EQ(added[0].number, 1);
    EXPECT_EQ(added[1].dialogue, QStringLiteral("Kurze Zeile 2."));
    for (const DialogueKeyword& line : added) {
        EXPECT_EQ(line.sceneNumber, QStringLiteral("13"));
        EXPECT_TRUE(line.suffix.isEmpty());
        EXPECT_TRUE(line.isSelected);
        EXPECT_FALSE(line.isManuallyAdded);
    }
    // Every call makes new identities.
    EXPECT_NE(added[0].id, BlockEditorLayoutHarness::makeKeywords(QStringLiteral("13"), 2, false)[0].id);
    // A count of zero gives no lines.
    EXPECT_TRUE(BlockEditorLayoutHarness::makeKeywords(QStringLiteral("1"), 0, true).isEmpty());
}

TEST(BlockEditorLayoutHarnessTest, CharacterNamesAddSupportingRolesFromSixteenOn)
{
    // Up to 15 names come from a fixed list ending with OTTO. From the sixteenth on, entries read
    // NEBENROLLE followed by their 1-based position, so index 16 is NEBENROLLE 17.
    struct Case { int count; int size; const char* last; };
    const Case cases[] = {
        {3, 3, "CLARA"}, {15, 15, "OTTO"}, {16, 16, "NEBENROLLE 16"}, {20, 20, "NEBENROLLE 20"}, {50, 50, "NEBENROLLE 50"},
    };
    for (const Case& c : cases) {
        const QStringList names = BlockEditorLayoutHarness::characterNames(c.count);
        EXPECT_EQ(names.size(), c.size) << c.count;
        EXPECT_EQ(names.last(), QString::fromUtf8(c.last)) << c.count;
    }
    EXPECT_FALSE(BlockEditorLayoutHarness::characterNames(15).join(QLatin1Char(',')).contains(QStringLiteral("NEBENROLLE")));
    EXPECT_EQ(BlockEditorLayoutHarness::characterNames(30).at(16), QStringLiteral("NEBENROLLE 17"));
}

TEST(BlockEditorLayoutHarnessTest, PanelProfileMeasuresBelowTheLastChipRowAndSkipsThePadding)
{
    const QRgb ground = qRgb(30, 32, 38);
    // Builds a picture in the ground colour with a ten-pixel light stroke on the given row. Scale
    // is 1 and rows run top-down, so rows and points coincide.
    const auto picture = [&](int height, std::optional<int> contentRow) {
        QImage image(60, height, QImage::Format_ARGB32);
        image.fill(ground);
        if (contentRow) {
            for (int x = 10; x < 20; ++x)
                image.setPixel(x, *contentRow, qRgb(200, 200, 200));
        }
        return Bitmap(image, 1.0, true);
    };
    const ColorSample reference{30, 32, 38};

    // Nothing but ground: no content row, all space above the padding is dead.
    const BlockEditorLayoutHarness::PanelProfile empty = BlockEditorLayoutHarness::measurePanelProfile(picture(40, std::nullopt), reference);
    EXPECT_EQ(empty.lastContentRow, -1);
    // In a 40-point picture, 32 dead points means the bottom 8 rows are treated as padding.
    // Profile entries come every 5 points.
    EXPECT_EQ(empty.deadSpace, 32);
    EXPECT_EQ(empty.profile, QStringLiteral("0:0 5:0 10:0 15:0 20:0 25:0"));

    // A chip row at y = 20: 11 points of dead space; the profile sees it 11 points above the edge.
    const BlockEditorLayoutHarness::PanelProfile chips = BlockEditorLayoutHarness::measurePanelProfile(picture(40, 21), reference);
    // Row 21 is the last content row, leaving 32 - 21 - 1 = 10 dead rows above the padding. The
    // 170 in the profile is the largest channel difference, 200 - 30.
    EXPECT_EQ(chips.lastContentRow, 21);
    EXPECT_EQ(chips.deadSpace, 10);
    EXPECT_EQ(chips.profile, QStringLiteral("0:0 5:0 10:170 15:0 20:0 25:0"));

    // Content inside the bottom padding counts as the last row but never enters the profile.
    const BlockEditorLayoutHarness::PanelProfile padding = BlockEditorLayoutHarness::measurePanelProfile(picture(40, 36), reference);
    // Row 36 lies in the 8-row bottom padding, rows 32 to 39.
    EXPECT_EQ(padding.lastContentRow, 36);
    EXPECT_EQ(padding.deadSpace, 0);
    EXPECT_EQ(padding.profile, empty.profile);

    // Too short for any profile entry.
    EXPECT_EQ(BlockEditorLayoutHarness::measurePanelProfile(picture(9, std::nullopt), reference).profile, QString());
}

TEST(BlockEditorLayoutHarnessTest, TypingGoesToTheEndOfTheMatchingVisibleField)
{
    // The layout holds a hidden holder with a nested field, a hidden field with the target's text,
    // and the visible target.
    QWidget root;
    auto* column = new QVBoxLayout(&root);
    auto* other = new QPlainTextEdit(QStringLiteral("Kurze Zeile 1."));
    auto* hiddenHolder = new QWidget;
    new QPlainTextEdit(QStringLiteral("hidden"), hiddenHolder);
    auto* target = new QPlainTextEdit(QStringLiteral("Kurze Zeile 1."));
    column->addWidget(hiddenHolder);
    column->addWidget(other);
    column->addWidget(target);
    hiddenHolder->hide();
    other->hide();
    root.show();

    // The cursor is put at the start, so the test shows that typing goes to the end rather than to
    // the cursor.
    QTextCursor start = target->textCursor();
    start.movePosition(QTextCursor::Start);
    target->setTextCursor(start);
    // Hidden fields, including one inside a hidden parent, are not listed.
    EXPECT_EQ(BlockEditorLayoutHarness::textViews(&root), QList<QPlainTextEdit*>{target});
    EXPECT_TRUE(BlockEditorLayoutHarness::typeIntoDialogue(&root, QStringLiteral("Kurze Zeile 1."), QStringLiteral("ZZZ")));
    EXPECT_EQ(target->toPlainText(), QStringLiteral("Kurze Zeile 1.ZZZ"));

    testing::internal::CaptureStdout();
    // After the first call the target has ZZZ appended, so no field matches any more. The failure
    // line lists the texts of the visible fields.
    EXPECT_FALSE(BlockEditorLayoutHarness::typeIntoDialogue(&root, QStringLiteral("Kurze Zeile 1."), QStringLiteral("ZZZ")));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[Toggle] FAIL: no dialogue field reading \"Kurze Zeile 1.\" (found: [\"Kurze Zeile 1.ZZZ\"])\n");
}
