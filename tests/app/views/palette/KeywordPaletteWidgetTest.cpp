// The keyword palette in the keywords screen, the two sheets, and the review grabs of the palette
// and the popups (saved under review-renders/ beside the test binary).
#include "../timeline/TimelinePaneSupport.h"

#include "core/UserDefaults.h"
#include "editor/editing/SelectionClipboard.h"
#include "views/palette/AddKeywordSheet.h"
#include "views/palette/KeywordEditRow.h"
#include "views/palette/MiniTimelineKeywordChangeOverlay.h"
#include "views/palette/MiniTimelineKeywordPalette.h"
#include "views/palette/MiniTimelineKeywordPopup.h"
#include "views/palette/MiniTimelineKeywordReplacePicker.h"
#include "views/palette/MiniTimelinePopupHost.h"
#include "views/palette/MiniTimelineTitleQuickAddOverlay.h"
#include "views/palette/ResizableKeywordList.h"
#include "views/palette/ZtConvertToKeywordSheet.h"
#include "views/timeline/KeywordsView.h"
#include "views/timeline/MiniTimelineCaptionTrack.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <gtest/gtest.h>

using TimelinePaneSupport::PaneFixture;

namespace {

// Returns the first action whose text matches exactly, or nullptr; a null result is how the tests
// show that an entry is absent from a menu, and the other calls dereference the result directly.
QAction* action(QMenu& menu, const QString& text)
{
    for (QAction* a : menu.actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

// Flattens a menu into its texts, with each separator written as "---", so one assertion can
// compare the whole layout, including where the separators fall.
QStringList entries(QMenu& menu)
{
    QStringList out;
    for (QAction* a : menu.actions())
        out << (a->isSeparator() ? QStringLiteral("---") : a->text());
    return out;
}

// Creates the folder beside the test binary if needed; mkpath's result is ignored, so a folder
// that cannot be made only shows up later as a failed save in the grab assertions.
QString rendersFolder()
{
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/review-renders");
    QDir().mkpath(path);
    return path;
}

}

// Covers the palette's own widget: the count, the shown rows, arrow focus, assigning by click, and
// adding and editing a hand-added line.
TEST(KeywordPaletteWidgetTest, PaletteListsFocusesAssignsAndEditsLines)
{
    EditingTestSupport::EditingFixture f(3);
    MiniTimelineKeywordPalette palette(f.state, f.editor);
    palette.resize(380, 500);
    palette.show();
    EXPECT_EQ(palette.countText(), "3");
    EXPECT_EQ(palette.shownItems(), QStringList({"001", "002", "003"}));
    f.load({f.block(2, 1, 2)});

    // The pane's arrow handler moves the palette's focus and selects the line's block.
    ASSERT_TRUE(f.editor.keywordPaletteArrowHandler);
    f.editor.keywordPaletteArrowHandler(-1);
    EXPECT_EQ(palette.focusedKeywordId(), f.line[1]);
    EXPECT_TRUE(f.editor.selectedKeywordIds().isEmpty()); // line 1 has no block here
    f.editor.keywordPaletteArrowHandler(1);
    EXPECT_EQ(palette.focusedKeywordId(), f.line[2]);
    EXPECT_EQ(f.editor.selectedKeywordIds(), QSet<QUuid>({f.editor.keywords()[0].id}));

    // With a caption selected a click assigns the line, and the focus stays.
    const QUuid caption = QUuid::createUuid();
    // The caption starts with no assigned number (nullopt), so a non-empty number afterwards can
    // only come from the click.
    f.editor.setCaptions({EditorCaption {caption, "Hello", 5, 6, std::nullopt}});
    f.editor.setSelectedCaptionId(caption);
    QWidget* row = palette.rowFor(f.line[3]);
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, QPoint(20, row->height() / 2));
    EXPECT_EQ(palette.focusedKeywordId(), f.line[2]);
    // The row that was clicked sets the caption's number to 3, while the palette's focus stays on
    // 002.
    EXPECT_EQ(f.editor.captions()[0].assignedKeywordNumber, 3);

    // The add button opens a new hand-added line as the edit row: one undo step.
    palette.addButton()->click();
    // The new line is counted at once, so the count goes from 3 to 4.
    EXPECT_EQ(palette.countText(), "4");
    const QStringList items = palette.shownItems();
    // Six items: "SCRIPT", the three script lines, "MANUALLY ADDED", and then the new line under
    // that second heading.
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items[0], "SCRIPT");
    EXPECT_EQ(items[4], "MANUALLY ADDED");
    KeywordEditRow* edit = palette.editRow();
    ASSERT_NE(edit, nullptr);
    // A new line starts with the placeholder character "CHARACTER", and the custom field stays
    // hidden until "Custom..." is picked.
    EXPECT_EQ(edit->characterPicker()->currentText(), "CHARACTER");
    EXPECT_TRUE(edit->customField()->isHidden());
    edit->characterPicker()->setCurrentText("Custom...");
    EXPECT_FALSE(edit->customField()->isHidden());
    QTest::keyClicks(edit->customField(), "waiter");
    edit->dialogueField()->setText("Table for two?");
    QTest::mouseClick(edit->okButton(), Qt::LeftButton);
    EXPECT_EQ(palette.editRow(), nullptr);
    const DialogueKeyword added = f.state.keywords().last();
    EXPECT_EQ(added.character, "WAITER");
    EXPECT_EQ(added.dialogue, "Table for two?");
    // Saving the edit is a second undo step: the first undo brings back the placeholder, and the
    // second removes the added line, so the count returns to 3.
    f.undo.undo();
    EXPECT_EQ(f.state.keywords().last().character, "CHARACTER");
    f.undo.undo();
    EXPECT_EQ(palette.countText(), "3");
}

// Checks the row context menu's exact layout, which entries are enabled, and that each operation
// is undone as one step.
TEST(KeywordPaletteWidgetTest, RowMenuOffersTheOperationsAsUndoSteps)
{
    EditingTestSupport::EditingFixture f(3);
    MiniTimelineKeywordPalette palette(f.state, f.editor);
    const QList<DialogueKeyword> lines = f.state.keywords();
    QMenu first;
    // A menu built for the top line: Move Up is disabled there because the line cannot move
    // higher.
    palette.populateContextMenu(first, lines[0]);
    EXPECT_EQ(entries(first), QStringList({"Edit", "---", "Move Up", "Move Down", "---", "Add Row Above", "Add Row Below",
                                           "---", "Add Suffix V", "Add Suffix A", "Add Suffix B", "Add Suffix C",
                                           "Add Suffix D", "---", "Delete"}));
    EXPECT_FALSE(action(first, "Move Up")->isEnabled());
    EXPECT_TRUE(action(first, "Move Down")->isEnabled());

    // Move Down, then Add Suffix A, then Delete: each one undo step named "Edit Keywords".
    action(first, "Move Down")->trigger();
    // After Move Down the former first line sits at index 1.
    EXPECT_EQ(f.state.keywords()[1].id, lines[0].id);
    EXPECT_EQ(f.undo.undoActionName(), "Edit Keywords");
    QMenu second;
    // A menu shows the line's state at the time it is built, so a fresh one is built after every
    // change; keywordFor is dereferenced on the assumption that the line still exists.
    palette.populateContextMenu(second, *f.state.keywordFor(lines[2].id));
    action(second, "Add Suffix A")->trigger();
    EXPECT_EQ(f.state.keywordFor(lines[2].id)->suffix, "A");
    QMenu suffixed;
    palette.populateContextMenu(suffixed, *f.state.keywordFor(lines[2].id));
    // Once a suffix is set, the menu offers "Remove Suffix (A)" and drops the Add Suffix entries
    // (V is checked).
    EXPECT_NE(action(suffixed, "Remove Suffix (A)"), nullptr);
    EXPECT_EQ(action(suffixed, "Add Suffix V"), nullptr);
    action(suffixed, "Delete")->trigger();
    EXPECT_FALSE(f.state.keywordFor(lines[2].id));
    // Three undos, taken in reverse order, revert the delete, the suffix and the move, so the list
    // equals the original snapshot again.
    f.undo.undo();
    f.undo.undo();
    f.undo.undo();
    EXPECT_EQ(f.state.keywords(), lines);

    // "Edit" opens the edit row; "X" closes it without saving.
    action(first, "Edit")->trigger();
    ASSERT_NE(palette.editRow(), nullptr);
    palette.editRow()->dialogueField()->setText("changed");
    QTest::mouseClick(palette.editRow()->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(palette.editRow(), nullptr);
    // Cancel throws away the changed dialogue, and the list stays unchanged.
    EXPECT_EQ(f.state.keywords(), lines);
}

// Tests the static rules of the conversion sheet first, then converts a title through the popup
// host of a real pane.
TEST(KeywordPaletteWidgetTest, ConversionSheetEnablementAndConversion)
{
    using Mode = ZtConvertToKeywordSheet::Mode;
    const QUuid base = QUuid::createUuid();
    EXPECT_FALSE(ZtConvertToKeywordSheet::canConvert("", Mode::newSequential, std::nullopt));
    // Input made only of spaces and tabs is refused, just like an empty string.
    EXPECT_FALSE(ZtConvertToKeywordSheet::canConvert("  \t", Mode::newSequential, std::nullopt));
    EXPECT_TRUE(ZtConvertToKeywordSheet::canConvert("\n", Mode::newSequential, std::nullopt));
    EXPECT_TRUE(ZtConvertToKeywordSheet::canConvert("anna", Mode::newSequential, base));
    EXPECT_FALSE(ZtConvertToKeywordSheet::canConvert("anna", Mode::variant, std::nullopt));
    EXPECT_TRUE(ZtConvertToKeywordSheet::canConvert("anna", Mode::variant, base));
    // Surrounding spaces and tabs are trimmed, and the name is uppercased.
    EXPECT_EQ(ZtConvertToKeywordSheet::convertedCharacter(" \tnurse \t"), "NURSE");

    // The pane fixture holds eight script lines, which is why the new number is 009 and variant
    // mode lists eight bases.
    PaneFixture f;
    const EditorState::ZusatztitelBlock title("Door slams", 4, 6);
    f.load({f.block(2, 1, 3)}, {title});
    f.pane->popupHost()->openZtConvertSheet(title.id);
    ZtConvertToKeywordSheet* sheet = f.pane->popupHost()->convertSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->headingText(), QStringLiteral("Convert \u201CDoor slams\u201D to Keyword"));
    EXPECT_EQ(sheet->characterField()->text(), "MAYA"); // the first block's line
    // Eight lines exist, so the next sequential number is 009.
    EXPECT_EQ(sheet->newOptionText(), "New keyword (#009)");
    sheet->characterField()->setText("  ");
    EXPECT_FALSE(sheet->convertButton()->isEnabled());
    sheet->variantOption()->click();
    EXPECT_EQ(sheet->mode(), Mode::variant);
    EXPECT_EQ(sheet->baseRows().size(), 8);
    sheet->characterField()->setText(" guard ");
    // Even with a valid name, variant mode stays disabled until a base row is chosen.
    EXPECT_FALSE(sheet->convertButton()->isEnabled());
    sheet->baseRows()[0]->click();
    EXPECT_TRUE(sheet->convertButton()->isEnabled());
    // Back to the new-keyword mode: the chosen base is kept but ignored.
    sheet->newOption()->click();
    // Converting removes the title, appends a ninth line GUARD/"Door slams" numbered 009, and
    // places a block for it in the title's 4 to 6 s slot.
    sheet->convertButton()->click();
    EXPECT_FALSE(f.editor.showZtConvertSheet());
    EXPECT_TRUE(f.editor.zusatztitel().isEmpty());
    ASSERT_EQ(f.state.keywords().size(), 9);
    const DialogueKeyword converted = f.state.keywords().last();
    EXPECT_EQ(converted.character, "GUARD");
    EXPECT_EQ(converted.dialogue, "Door slams");
    EXPECT_EQ(converted.displayNumber(), "009");
    // Block ids are not known here, so the check scans for any block that has the new line and the
    // title's times.
    bool replaced = false;
    for (const EditorKeyword& block : f.editor.keywords())
        replaced |= block.keywordId == converted.id && block.startSeconds == 4 && block.endSeconds == 6;
    EXPECT_TRUE(replaced);
}

// Covers how the sheet picks the scene shown as current and how placeApplied turns applied line
// ids into timeline blocks.
TEST(KeywordPaletteWidgetTest, AddKeywordSheetPinsTheSceneAndChainsThePlacements)
{
    // An empty fixture whose lines are then replaced by three default lines, with scenes none, 7
    // and 12.
    EditingTestSupport::EditingFixture f(0);
    DialogueKeyword noScene, seven, twelve;
    noScene.sceneNumber = std::nullopt;
    seven.sceneNumber = QStringLiteral("7");
    twelve.sceneNumber = QStringLiteral("12");
    f.state.setKeywords({noScene, seven, twelve});
    // With no blocks loaded, the scene reads "Unassigned".
    EXPECT_EQ(AddKeywordSheet::currentScene(f.state, f.editor), "Unassigned");
    // Blocks of the unscened line and of scene 7 give "7", so the line without a scene does not
    // decide the result.
    f.load({EditorKeyword(noScene.id, 1, 2, ConfidenceLevel::high, false, false),
            EditorKeyword(seven.id, 2, 3, ConfidenceLevel::high, false, false)});
    EXPECT_EQ(AddKeywordSheet::currentScene(f.state, f.editor), "7");
    f.load({EditorKeyword(twelve.id, 1, 2, ConfidenceLevel::high, false, false)});
    EXPECT_EQ(AddKeywordSheet::currentScene(f.state, f.editor), "12");

    // Three new lines from 30 s on a clip without other blocks: 30-35, 35-40, 40-45.
    f.load({});
    QList<DialogueKeyword> added;
    for (int i = 0; i < 3; ++i) {
        DialogueKeyword k;
        k.sceneNumber = QStringLiteral("12");
        added.append(k);
    }
    f.state.setKeywords(f.state.keywords() + added);
    // Start time for the placements: 30 s.
    f.editor.setAddKeywordSheetAtSeconds(30.0);
    using Outcome = ScriptEditingSession::ApplyOutcome;
    // Three applied ids chain 5-second blocks: i=0 gives 30-35, i=1 gives 35-40 and i=2 gives
    // 40-45, as the loop below checks.
    AddKeywordSheet::placeApplied(f.editor, Outcome::applied({added[0].id, added[1].id, added[2].id}));
    ASSERT_EQ(f.editor.keywords().size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(f.editor.keywords()[i].startSeconds, 30.0 + 5 * i);
        EXPECT_DOUBLE_EQ(f.editor.keywords()[i].endSeconds, 35.0 + 5 * i);
    }
    // Each placement is its own undo step.
    f.undo.undo();
    // One undo removes only the last placement, leaving two of the three.
    EXPECT_EQ(f.editor.keywords().size(), 2);

    // An existing block at 32 s cuts the first; a line that cannot be placed leaves the time.
    f.load({EditorKeyword(twelve.id, 32, 40, ConfidenceLevel::high, false, false)});
    // added[1] is marked unselected, so it cannot be placed.
    DialogueKeyword inactive = added[1];
    inactive.isSelected = false;
    QList<DialogueKeyword> lines = f.state.keywords();
    for (DialogueKeyword& k : lines) {
        if (k.id == inactive.id)
            k = inactive;
    }
    f.state.setKeywords(lines);
    // added[1] comes first and is skipped without using up time, so added[0] still starts at 30
    // and is cut to end at 32 by the existing block; this gives two blocks in all.
    AddKeywordSheet::placeApplied(f.editor, Outcome::applied({added[1].id, added[0].id}));
    ASSERT_EQ(f.editor.keywords().size(), 2);
    EXPECT_EQ(f.editor.keywords()[0].keywordId, added[0].id);
    EXPECT_DOUBLE_EQ(f.editor.keywords()[0].startSeconds, 30.0);
    EXPECT_DOUBLE_EQ(f.editor.keywords()[0].endSeconds, 32.0);
    // A conflict places nothing.
    AddKeywordSheet::placeApplied(f.editor, Outcome::conflict({}));
    // A conflict outcome with no ids adds nothing, and the count stays at two.
    EXPECT_EQ(f.editor.keywords().size(), 2);
}

// Saves PNG grabs of the palette and each popup for review; the EXPECTs only check placement,
// presence and that each save works.
TEST(KeywordPaletteWidgetTest, ReviewGrabsOfThePaletteAndThePopups)
{
    // Clearing the stored list height makes the popups use their default height.
    UserDefaults::shared().remove(ResizableKeywordList::popupListHeightKey());
    PaneFixture f(false);
    QList<DialogueKeyword> lines = f.state.keywords();
    // Indexed by line position in the loop below, so the fixture must have at most eight lines.
    const QStringList speakers {"MAYA", "JONAS", "MAYA", "NURSE", "JONAS", "MAYA", "NURSE", "MAYA"};
    const QStringList words {"Where were you last night?", "At the harbour. The boat never came.",
                             "You could have called.", "Visiting hours are over.", "Five more minutes.",
                             "I waited until the rain stopped.", "Please, the patient needs rest.", "Then I'll wait."};
    for (int i = 0; i < lines.size(); ++i) {
        lines[i].character = speakers[i];
        lines[i].dialogue = words[i];
        // The last three lines (indexes 5 to 7) are moved to scene 6 so the grabs show a change of
        // scene.
        if (i >= 5)
            lines[i].sceneNumber = QStringLiteral("6");
    }
    DialogueKeyword manual;
    manual.character = "WAITER";
    manual.dialogue = "Table for two?";
    manual.isManuallyAdded = true;
    lines.append(manual);
    f.state.setKeywords(lines);
    // Renumbering after the hand-added line is appended gives it a number before the grabs.
    f.state.renumberAllKeywords();
    f.window.resize(1200, 640);
    f.window.show();
    // settle runs pending layout and paint events, so the grab shows the laid-out window.
    PaneFixture::settle();
    const QString folder = rendersFolder();

    MiniTimelineKeywordPalette palette(f.state, f.editor);
    // An opaque dark backdrop for the standalone palette, so its grab is not see-through.
    palette.setStyleSheet("background: rgb(28,28,32);");
    palette.setAutoFillBackground(true);
    palette.resize(380, 560);
    palette.show();
    // Moves the focus by one step so the grab shows a focused row.
    palette.moveFocus(1);
    PaneFixture::settle();
    EXPECT_TRUE(palette.grab().save(folder + "/keyword-palette.png"));

    const QUuid captionId = QUuid::createUuid();
    f.editor.setCaptions({EditorCaption {captionId, "Where were you last night?", 0.2, 1.0, 1}});
    f.load({f.block(1, 0.2, 2), f.block(2, 2, 4)});
    // The keyword popup at the left edge: clamped 8 points inside the window.
    f.pane->captionTrack()->onCaptionClicked(captionId, QPointF(20, -20));
    // The host learns the window bounds a turn later, so the test waits for them before it checks
    // the clamp.
    QTRY_COMPARE(f.pane->popupHost()->windowBounds(), f.window.rect());
    MiniTimelineKeywordPopup* popup = f.pane->popupHost()->keywordPopup();
    ASSERT_NE(popup, nullptr);
    PaneFixture::settle();
    EXPECT_EQ(popup->x(), 8);
    EXPECT_GE(popup->y(), 8);
    EXPECT_TRUE(f.window.grab().save(folder + "/keyword-popup-clamped.png"));
    popup->close();

    // Selecting the second block and raising the popover is what makes the host show the change
    // overlay.
    f.editor.setSelectedKeywordIds({f.editor.keywords()[1].id});
    f.editor.setShowKeywordPopover(true);
    PaneFixture::settle();
    ASSERT_NE(f.pane->popupHost()->changeOverlay(), nullptr);
    EXPECT_TRUE(f.window.grab().save(folder + "/keyword-change-overlay.png"));
    f.editor.setShowKeywordPopover(false);

    f.pane->popupHost()->openReplacePicker(f.editor.keywords()[1].id);
    // One step of highlight, so the grab shows a highlighted row.
    f.pane->popupHost()->replacePicker()->moveHighlight(1);
    PaneFixture::settle();
    EXPECT_TRUE(f.window.grab().save(folder + "/keyword-replace-picker.png"));
    KeywordChange::closeKeywordReplacePicker(f.editor);

    // Reloads the same blocks with two titles, so the quick-add overlay has titles to list.
    f.load(f.editor.keywords(), {EditorState::ZusatztitelBlock("Flashback", 5, 6), EditorState::ZusatztitelBlock("Insert", 7, 8)});
    f.editor.setShowTitleQuickAdd(true);
    PaneFixture::settle();
    ASSERT_NE(f.pane->popupHost()->titleQuickAdd(), nullptr);
    EXPECT_TRUE(f.window.grab().save(folder + "/title-quick-add.png"));
    f.editor.setShowTitleQuickAdd(false);

    f.pane->popupHost()->openZtConvertSheet(f.editor.zusatztitel()[0].id);
    ZtConvertToKeywordSheet* sheet = f.pane->popupHost()->convertSheet();
    ASSERT_NE(sheet, nullptr);
    PaneFixture::settle();
    EXPECT_TRUE(sheet->grab().save(folder + "/title-conversion-sheet.png"));
    // Rejecting closes the sheet without converting the title.
    sheet->reject();
}
