// The timeline's keyword popups, driven offscreen by keys and clicks on a keywords pane.
#include "../timeline/TimelinePaneSupport.h"

#include "core/UserDefaults.h"
#include "editor/editing/KeywordChange.h"
#include "views/palette/AddKeywordSheet.h"
#include "views/palette/KeywordInsertFormView.h"
#include "views/palette/KeywordLineRow.h"
#include "views/palette/MiniTimelineKeywordChangeOverlay.h"
#include "views/palette/MiniTimelineKeywordPopup.h"
#include "views/palette/MiniTimelineKeywordReplacePicker.h"
#include "views/palette/MiniTimelinePopupHost.h"
#include "views/palette/MiniTimelineTitleQuickAddOverlay.h"
#include "views/palette/ResizableKeywordList.h"
#include "views/palette/ScopedKeywordSearchRow.h"
#include "views/palette/WindowBoundsReader.h"
#include "views/timeline/MiniTimelineCaptionTrack.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using TimelinePaneSupport::PaneFixture;

namespace {

// A pane fixture with one caption from 2 to 3 s and no assigned number; the stored list height is
// cleared first so each popup opens at its 320-point default.
struct PopupFixture : PaneFixture {
    QUuid captionId = QUuid::createUuid();

    PopupFixture()
    {
        UserDefaults::shared().remove(ResizableKeywordList::popupListHeightKey());
        editor.setCaptions({EditorCaption {captionId, QStringLiteral("Where were you last night? I waited and waited."),
                                           2.0, 3.0, std::nullopt}});
    }
    MiniTimelinePopupHost& host() const { return *pane->popupHost(); }
    // Opens the caption popup the same way a click on the caption track does, 250 points from the
    // left.
    void clickCaption() { pane->captionTrack()->onCaptionClicked(captionId, QPointF(250, -20)); }
};

// The ASSERT in this void helper only returns from the helper, so the calling test goes on after a
// null widget, with a recorded failure.
void click(QWidget* widget)
{
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(widget->width() / 2, widget->height() / 2));
}

}

// Covers the caption popup: its header and size, clicks on empty space, assigning a line, the mark
// on the assigned row, and the close button.
TEST(KeywordPopupsTest, CaptionPopupAssignsTheClickedLineAndCloses)
{
    PopupFixture f;
    f.clickCaption();
    MiniTimelineKeywordPopup* popup = f.host().keywordPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->headerText(), "Where were you last night? I waited and ");
    EXPECT_EQ(popup->rows().size(), 8);
    EXPECT_EQ(popup->width(), MiniTimelineKeywordPopup::popupWidth);
    EXPECT_EQ(popup->resizableList()->currentHeight(), 320);
    // A click on empty panel space is taken by the panel.
    QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    // The popup stays open after a click on empty space, because the caption popup id is still
    // set.
    EXPECT_TRUE(f.pane->captionPopupId.has_value());

    click(popup->rows()[2]);
    EXPECT_FALSE(f.pane->captionPopupId.has_value());
    QTRY_VERIFY(f.host().keywordPopup() == nullptr);
    ASSERT_EQ(f.editor.keywords().size(), 1);
    EXPECT_EQ(f.editor.keywords()[0].keywordId, f.line[3]);
    EXPECT_EQ(f.editor.captions()[0].assignedKeywordNumber, 3);

    // Opened again, the assigned row carries the mark.
    f.clickCaption();
    popup = f.host().keywordPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->rows()[2]->isMarked());
    EXPECT_FALSE(popup->rows()[1]->isMarked());
    // The close button clears the caption.
    click(popup->closeButton());
    EXPECT_FALSE(f.pane->captionPopupId.has_value());
}

// Covers the insert form reached from a row's context entry: prefill, the refusal of a missing or
// unreadable number, keeping the texts, and the final insert.
TEST(KeywordPopupsTest, InsertFormPrefillsKeepsTextsAndRefusesAnUnreadableNumber)
{
    PopupFixture f;
    f.clickCaption();
    MiniTimelineKeywordPopup* popup = f.host().keywordPopup();
    ASSERT_NE(popup, nullptr);
    // The context menu's entry of line 004.
    EXPECT_EQ(popup->rows()[3]->contextEntryTitle(), "Insert new keyword after 004...");
    popup->rows()[3]->triggerContextEntry();
    KeywordInsertFormView* form = popup->insertForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(f.pane->showInsertForm);
    EXPECT_EQ(form->numberField()->text(), "5");
    EXPECT_EQ(f.pane->insertAfterKeywordId, f.line[4]);
    // Focus reaches the field a turn later; while the field has it, the pane counts as editing
    // text.
    QTRY_VERIFY(f.pane->insertFieldFocused);
    EXPECT_TRUE(f.pane->isTextEditing());

    // OK without a character does nothing.
    click(form->okButton());
    // With no character entered, OK leaves the form open.
    EXPECT_TRUE(f.pane->showInsertForm);
    // A number that cannot be read keeps the form open with every text and shows the help line red.
    form->numberField()->clear();
    // "x4" cannot be read as a number, so OK must fail on it.
    QTest::keyClicks(form->numberField(), "x4");
    QTest::keyClicks(form->characterField(), "guard");
    QTest::keyClicks(form->dialogueField(), "Halt!");
    click(form->okButton());
    // The failed OK keeps the three texts on the pane and adds no line, so the count stays at
    // eight.
    EXPECT_TRUE(form->showsError());
    EXPECT_EQ(f.pane->insertNumberInput, "x4");
    EXPECT_EQ(f.pane->insertCharacter, "guard");
    EXPECT_EQ(f.pane->insertDialogue, "Halt!");
    EXPECT_EQ(f.state.keywords().size(), 8);
    EXPECT_TRUE(f.host().keywordPopup());

    // Closing leaves the form's state; reopening shows it again.
    click(popup->closeButton());
    QTRY_VERIFY(f.host().keywordPopup() == nullptr);
    // The form state lives on the pane, not on the popup, which is why it comes back when the
    // popup is reopened.
    EXPECT_TRUE(f.pane->showInsertForm);
    f.clickCaption();
    popup = f.host().keywordPopup();
    ASSERT_NE(popup->insertForm(), nullptr);
    EXPECT_EQ(popup->insertForm()->characterField()->text(), "guard");

    // A readable number: the line is written (not placed in caption mode), the popup closes.
    popup->insertForm()->numberField()->clear();
    // "4a" reads as 004 with suffix a; the line goes in after 004 at index 4, and in caption mode
    // no block is placed.
    QTest::keyClicks(popup->insertForm()->numberField(), "4a");
    click(popup->insertForm()->okButton());
    EXPECT_FALSE(f.pane->showInsertForm);
    EXPECT_FALSE(f.pane->captionPopupId.has_value());
    ASSERT_EQ(f.state.keywords().size(), 9);
    const DialogueKeyword added = f.state.keywords()[4];
    EXPECT_EQ(added.character, "GUARD");
    EXPECT_EQ(added.dialogue, "Halt!");
    EXPECT_EQ(added.displayNumber(), "004a");
    EXPECT_TRUE(f.editor.keywords().isEmpty());
}

// Covers time mode: the header format, where an assigned block starts, and which time "New
// Keyword..." hands to the sheet.
TEST(KeywordPopupsTest, TimeModeAndNewKeywordSendTheRightTime)
{
    PopupFixture f;
    // 75.9 s shows as "1:15": the fraction is dropped and 75 s becomes 1 min 15 s.
    f.host().openKeywordPopupAt(75.9);
    MiniTimelineKeywordPopup* popup = f.host().keywordPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->headerText(), "Keyword at 1:15");
    // Opening at a new time replaces the popup, so the pointer is fetched again.
    f.host().openKeywordPopupAt(4.0);
    popup = f.host().keywordPopup();
    click(popup->rows()[0]);
    ASSERT_EQ(f.editor.keywords().size(), 1);
    EXPECT_DOUBLE_EQ(f.editor.keywords()[0].startSeconds, 4.0);
    EXPECT_FALSE(f.pane->showAddKeywordPopup);

    // "New Keyword..." in caption mode sends the caption's start, and the sheet opens.
    f.pane->addKeywordAtSeconds = 7;
    f.clickCaption();
    click(f.host().keywordPopup()->newKeywordButton());
    EXPECT_DOUBLE_EQ(f.editor.addKeywordSheetAtSeconds(), 2.0);
    EXPECT_TRUE(f.state.showAddKeywordSheet());
    QTRY_VERIFY(f.host().addKeywordSheet() != nullptr);
    EXPECT_EQ(f.host().addKeywordSheet()->pinnedScene(), "5");
    f.host().addKeywordSheet()->reject();
    // Rejecting the sheet clears the state flag a turn later, hence the wait.
    QTRY_VERIFY(!f.state.showAddKeywordSheet());
}

// Covers the resizable list: clamping during a drag, a single settings write per drag, and sharing
// the height through one key.
TEST(KeywordPopupsTest, ListHeightIsStoredOncePerDragAndSharedByKey)
{
    // A temporary settings file, so the test neither reads nor writes the shared defaults.
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("settings.json"));
    QSignalSpy writes(&defaults, &UserDefaults::changed);
    const QString key = ResizableKeywordList::popupListHeightKey();
    // Both lists use the same key with a 250 to 640 range and a 320 default, so a height stored by
    // one is shown by the other.
    ResizableKeywordList a(new QWidget, key, 250, 640, 320, nullptr, &defaults);
    ResizableKeywordList b(new QWidget, key, 250, 640, 320, nullptr, &defaults);
    EXPECT_EQ(a.currentHeight(), 320);
    // Each drag offset applies to the height at drag start, 320: +100 gives 420 and +380 gives
    // 700, clamped to 640.
    a.dragChanged(100);
    EXPECT_TRUE(a.isDragging());
    a.dragChanged(380); // 700 stops at 640
    EXPECT_EQ(a.currentHeight(), 640);
    a.dragChanged(-20); // the start height holds for the whole drag
    EXPECT_EQ(a.currentHeight(), 300);
    a.dragChanged(380);
    // No write happens while the drag is in progress.
    EXPECT_EQ(writes.count(), 0);
    // Ending the drag writes once, storing 640, and list b takes the value up, down to its inner
    // widget's height.
    a.dragEnded();
    EXPECT_FALSE(a.isDragging());
    EXPECT_EQ(writes.count(), 1);
    EXPECT_EQ(defaults.doubleValue(key), 640);
    EXPECT_EQ(b.currentHeight(), 640);
    EXPECT_EQ(b.list()->height(), 640);
    // A stored 100 shows as 250 and stays stored.
    defaults.set(key, 100.0);
    EXPECT_EQ(a.currentHeight(), 250);
    EXPECT_EQ(defaults.doubleValue(key), 100);
}

// Covers the window bounds reader: reports come a turn after the change, and only when the bounds
// really change.
TEST(KeywordPopupsTest, WindowBoundsArriveATurnLaterAndOnlyWhenChanged)
{
    QWidget window;
    window.resize(1000, 700);
    QList<QRect> reports;
    WindowBoundsReader reader([&](const QRect& r) { reports.append(r); });
    reader.attach(&window);
    // Attaching reports nothing at once; the first report comes on a later turn.
    EXPECT_TRUE(reports.isEmpty());
    QTRY_COMPARE(reports.size(), 1);
    EXPECT_EQ(reports[0], QRect(0, 0, 1000, 700));
    // Resizing to the current size is not a change, so only the 900x600 resize adds a report.
    window.resize(1000, 700);
    window.resize(900, 600);
    QTRY_COMPARE(reports.size(), 2);
    EXPECT_EQ(reports[1], QRect(0, 0, 900, 600));
    // Detaching reports an empty rectangle once.
    reader.attach(nullptr);
    QTRY_COMPARE(reports.size(), 3);
    EXPECT_TRUE(reports[2].isEmpty());
}

// Covers the change overlay: the marked row, inserting after the block's line, giving the block
// another line, and removing the block.
TEST(KeywordPopupsTest, ChangeOverlayChangesRemovesAndInsertsBehindTheBlock)
{
    PopupFixture f;
    const EditorKeyword a = f.block(4, 1, 3);
    const EditorKeyword b = f.block(6, 5, 8);
    f.load({a, b});
    f.editor.setSelectedKeywordIds({a.id});
    f.editor.setShowKeywordPopover(true);
    MiniTimelineKeywordChangeOverlay* overlay = f.host().changeOverlay();
    ASSERT_NE(overlay, nullptr);
    ASSERT_EQ(overlay->rows().size(), 8);
    EXPECT_TRUE(overlay->rows()[3]->isMarked());
    EXPECT_NEAR(overlay->rows()[3]->backgroundColor().alphaF(), 0.25, 0.01);
    EXPECT_FALSE(overlay->rows()[4]->isMarked());

    // "Insert new keyword..." on a block of line 004 offers 5.
    click(overlay->insertButton());
    ASSERT_NE(overlay->insertForm(), nullptr);
    // The block's line is 004, so the form offers 5.
    EXPECT_EQ(f.pane->insertNumberInput, "5");
    // Only a character is typed, so the dialogue falls back to it, which gives "WAITER" for both.
    QTest::keyClicks(overlay->insertForm()->characterField(), "waiter");
    click(overlay->insertForm()->okButton());
    EXPECT_FALSE(f.editor.showKeywordPopover());
    ASSERT_EQ(f.state.keywords().size(), 9);
    const DialogueKeyword added = f.state.keywords()[4];
    EXPECT_EQ(added.character, "WAITER");
    EXPECT_EQ(added.dialogue, "WAITER");
    EXPECT_EQ(added.number, 5);
    EXPECT_EQ(f.state.keywordFor(f.line[5])->number, 6); // a bare number renumbers

    // A click on another line gives the block that line.
    f.editor.setSelectedKeywordIds({b.id});
    f.editor.setShowKeywordPopover(true);
    overlay = f.host().changeOverlay();
    ASSERT_NE(overlay, nullptr);
    click(overlay->rows()[0]);
    EXPECT_FALSE(f.editor.showKeywordPopover());
    bool changed = false;
    for (const EditorKeyword& block : f.editor.keywords())
        changed |= block.keywordId == f.line[1] && block.startSeconds == 5.0;
    EXPECT_TRUE(changed);

    // "Remove" removes the selected block.
    const qsizetype before = f.editor.keywords().size();
    // The selection is read after the change, since that block's id may no longer be b.id.
    const QUuid selected = *f.editor.selectedKeywordId();
    f.editor.setShowKeywordPopover(true);
    ASSERT_NE(f.host().changeOverlay(), nullptr);
    EXPECT_EQ(f.host().changeOverlay()->block().id, selected);
    click(f.host().changeOverlay()->removeButton());
    EXPECT_EQ(f.editor.keywords().size(), before - 1);
    EXPECT_FALSE(f.editor.showKeywordPopover());
}

// Covers the replace picker: grouping by scene with the current scene first, wrapping arrow keys,
// the filter, Return and Escape.
TEST(KeywordPopupsTest, ReplacePickerOrdersByCurrentSceneAndWalksByKeys)
{
    PaneFixture f;
    // Runs of scenes 9, 2 and 5 (the clip's scene) in script order.
    QList<DialogueKeyword> lines;
    // Script order: indexes 0-1 are scene 9, 2-3 are scene 2 and 4-6 are scene 5.
    for (const auto& [scene, count] : QList<std::pair<QString, int>> {{"9", 2}, {"2", 2}, {"5", 3}}) {
        for (int i = 1; i <= count; ++i) {
            DialogueKeyword k;
            k.character = QStringLiteral("S%1").arg(scene);
            k.dialogue = QStringLiteral("Scene %1 line %2").arg(scene).arg(i);
            k.sceneNumber = scene;
            lines.append(k);
        }
    }
    f.state.setKeywords(lines);
    f.state.renumberAllKeywords();
    // The block uses lines[4], the first scene-5 line, so scene 5 is current.
    const EditorKeyword block(lines[4].id, 1, 3, ConfidenceLevel::high, false, false);
    f.load({block});
    f.pane->popupHost()->openReplacePicker(block.id);
    MiniTimelineKeywordReplacePicker* picker = f.pane->popupHost()->replacePicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->sceneHeaders(), QStringList({"Scene 5 (Current)", "Scene 9", "Scene 2"}));
    const QList<DialogueKeyword> flat = picker->flatCandidates();
    ASSERT_EQ(flat.size(), 6); // the block's own line is never offered
    EXPECT_EQ(flat[0].id, lines[5].id);
    EXPECT_EQ(flat[2].id, lines[0].id);

    QLineEdit* field = picker->filterField();
    QTest::keyClick(field, Qt::Key_Down);
    // With nothing highlighted, the first Down lands on index 0.
    EXPECT_EQ(picker->highlightedIndex(), 0);
    EXPECT_TRUE(picker->rows()[0]->isHighlighted());
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(picker->highlightedIndex(), 5); // wrapped to the bottom
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(picker->highlightedIndex(), 0); // and back to the top
    // Typing clears the highlight; Return then does nothing.
    QTest::keyClicks(field, "s");
    // highlightedIndex is empty after typing, not index 0.
    EXPECT_FALSE(picker->highlightedIndex());
    QTest::keyClick(field, Qt::Key_Return);
    // Return with no highlight keeps the picker open.
    EXPECT_TRUE(f.editor.showKeywordReplacePicker());
    // A filter no line matches.
    field->setText("zzz");
    EXPECT_EQ(picker->emptyText(), "No match.");
    field->clear();
    // ↓ ↓ Return commits the second row: the block takes that line and the picker closes.
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Down);
    // Two Downs from no highlight reach index 1, which is flat[1], lines[6]; the block keeps its 1
    // s start.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(f.editor.showKeywordReplacePicker());
    ASSERT_EQ(f.editor.keywords().size(), 1);
    EXPECT_EQ(f.editor.keywords()[0].keywordId, lines[6].id);
    EXPECT_EQ(f.editor.keywords()[0].startSeconds, 1);
    // The picker widget goes away a turn after the state flag clears.
    QTRY_VERIFY(f.pane->popupHost()->replacePicker() == nullptr);

    // Escape cancels (the changed block has an id of its own).
    f.pane->popupHost()->openReplacePicker(f.editor.keywords()[0].id);
    ASSERT_NE(f.pane->popupHost()->replacePicker(), nullptr);
    QTest::keyClick(f.pane->popupHost()->replacePicker()->filterField(), Qt::Key_Escape);
    EXPECT_FALSE(f.editor.showKeywordReplacePicker());
}

// With a single script line and its own block, the picker has nothing to offer, hides the filter
// and shows the empty text.
TEST(KeywordPopupsTest, ReplacePickerWithoutOtherLinesSaysSo)
{
    EditingTestSupport::EditingFixture f(1);
    f.load({f.block(1, 1, 2)});
    MiniTimelineKeywordReplacePicker picker(f.editor, f.editor.keywords()[0].id);
    EXPECT_FALSE(picker.hasAnyCandidate());
    EXPECT_TRUE(picker.filterField()->isHidden());
    EXPECT_EQ(picker.emptyText(), "No other script keywords.");
}

TEST(KeywordPopupsTest, TitleQuickAddPicksByTypedDigit)
{
    PaneFixture f;
    // Three titles, then the playhead moves to 2.0 s, where a picked title will be inserted.
    f.load({}, {EditorState::ZusatztitelBlock("Location", 0, 0.5), EditorState::ZusatztitelBlock("Flashback", 9, 9.5),
                EditorState::ZusatztitelBlock("Insert", 9.5, 10)});
    f.editor.seek(2.0);
    f.editor.setShowTitleQuickAdd(true);
    MiniTimelineTitleQuickAddOverlay* overlay = f.pane->popupHost()->titleQuickAdd();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->headerText(), "Insert Existing Title");
    // Rows are numbered from 1 as Flashback, Insert, Location, which is not their order on the
    // timeline.
    EXPECT_EQ(overlay->shownRows(), QStringList({"1 Flashback", "2 Insert", "3 Location"}));
    // 4, 0 and a letter only filter.
    QTest::keyClicks(overlay->filterField(), "4");
    // "4" is past the three rows, so it only filters to nothing and inserts no title.
    EXPECT_EQ(overlay->emptyText(), "No match.");
    EXPECT_EQ(f.editor.zusatztitel().size(), 3);
    overlay->filterField()->clear();
    // "0" matches no row number either, so it only filters.
    QTest::keyClicks(overlay->filterField(), "0");
    overlay->filterField()->clear();
    // On the Script Keywords tab a digit only filters.
    click(overlay->keywordsTab());
    EXPECT_EQ(overlay->headerText(), "Insert Script Keyword as Title");
    // On the keywords tab a digit is used as filter text: one row is left and the overlay stays
    // open.
    QTest::keyClicks(overlay->filterField(), "2");
    EXPECT_EQ(overlay->shownRows().size(), 1);
    EXPECT_TRUE(f.editor.showTitleQuickAdd());
    overlay->filterField()->clear();
    click(overlay->titlesTab());
    // "2" inserts Insert at the playhead and closes.
    QTest::keyClicks(overlay->filterField(), "2");
    // Back on the titles tab, "2" picks Insert, places it at the 2.0 s playhead and closes the
    // overlay.
    EXPECT_FALSE(f.editor.showTitleQuickAdd());
    bool inserted = false;
    for (const EditorState::ZusatztitelBlock& t : f.editor.zusatztitel())
        inserted |= t.label == "Insert" && t.startSeconds == 2.0;
    EXPECT_TRUE(inserted);
}
