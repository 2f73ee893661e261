// The block editor's widgets driven by keys and clicks on the offscreen platform: splitting with
// Return, removing a line left empty, the character suggestions, the cell's own undo, the
// re-opening prompts, the drop table, a new user's first session, and renders for a person.
#include "views/scripteditor/ScriptEditorPanel.h"

#include "core/UndoManager.h"
#include "model/keywords/KeywordSuffix.h"
#include "script/ScriptParser.h"
#include "scripteditor/ScriptEditorPrompts.h"
#include "views/components/StandardEditMenu.h"
#include "views/scripteditor/BlockEditorView.h"
#include "views/scripteditor/CharacterField.h"
#include "views/scripteditor/CharacterSuggestionPanel.h"
#include "views/scripteditor/ChipLayouts.h"
#include "views/scripteditor/CursorAwareTextView.h"
#include "views/scripteditor/CustomSuffixPrompt.h"
#include "views/scripteditor/EditorFocus.h"
#include "views/scripteditor/LineNumberContextMenu.h"
#include "views/scripteditor/PromptDialog.h"
#include "views/scripteditor/SceneTabBar.h"
#include "views/scripteditor/TwoFieldRowView.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds a line with only speaker, text and scene set; every other field keeps what a
// default-constructed DialogueKeyword holds.
DialogueKeyword line(const QString& character, const QString& dialogue, const QString& scene)
{
    DialogueKeyword k;
    k.character = character;
    k.dialogue = dialogue;
    k.sceneNumber = scene;
    return k;
}

// Dark colours for the window, so the renders and the widget tests run against a dark appearance;
// placeholder text uses the text colour at alpha 90 of 255, so it draws dimmed.
QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(30, 30, 32));
    palette.setColor(QPalette::WindowText, QColor(235, 235, 240));
    palette.setColor(QPalette::Base, QColor(22, 22, 24));
    palette.setColor(QPalette::Text, QColor(235, 235, 240));
    palette.setColor(QPalette::Button, QColor(44, 44, 48));
    palette.setColor(QPalette::ButtonText, QColor(235, 235, 240));
    palette.setColor(QPalette::PlaceholderText, QColor(235, 235, 240, 90));
    return palette;
}

// A window with the standard Edit menu, a 50-level undo manager and the editor panel.
struct Harness {
    // Declared first so it is destroyed last: the state is handed its address, and the Edit menu's
    // lambda returns it for as long as the window lives.
    UndoManager undo;
    AppState state;
    // Declared after the state, so the window and the panel it owns are destroyed while the state
    // the panel was built with still exists.
    QMainWindow window;
    // Owned by the window through its parent, never deleted here.
    ScriptEditorPanel* panel = nullptr;

    // The undo manager is attached and the lines are set and renumbered before the panel exists,
    // so the panel starts from numbered lines and shares the window's undo history.
    explicit Harness(const QList<DialogueKeyword>& lines)
    {
        undo.setLevelsOfUndo(50);
        state.setWindowUndoManager(&undo);
        state.setKeywords(lines);
        state.renumberAllKeywords();
        StandardEditMenu::install(window.menuBar(), &window, [this]() { return &undo; });
        panel = new ScriptEditorPanel(state, &window);
        window.setCentralWidget(panel);
        window.setPalette(darkPalette());
        window.resize(760, 560);
        window.show();
        // The tests compare the focus widget after clicks and key presses, which needs this window
        // to be the active one; the wait fails the test if it never becomes active.
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // Closing the window first takes down prompts and alerts parented to it before the members are
    // destroyed.
    ~Harness()
    {
        // Prompts and alerts still open belong to the window.
        window.close();
    }

    ScriptDocumentStore& store() { return panel->session().store(); }
    BlockEditorView* list() { return panel->list(); }
    // QList::value gives nullptr for a position past the last row instead of reading out of range.
    TwoFieldRowView* row(int i) { return list()->rows().value(i); }
    // The dialogue texts in the store's order, which is what the split, drop and merge checks
    // compare.
    QStringList texts() { return dialoguesOf(store().keywords()); }
    static QStringList dialoguesOf(const QList<DialogueKeyword>& lines)
    {
        QStringList out;
        for (const DialogueKeyword& k : lines)
            out << k.dialogue;
        return out;
    }
    // QApplication::focusWidget reports the focus widget of the active window, so this relies on
    // the constructor's activation.
    QWidget* focused() { return QApplication::focusWidget(); }
};

// Two lines in scene 1 and one in scene 2; the split test works on the first line, "Hello there".
QList<DialogueKeyword> twoScenes()
{
    return {line("ANNA", "Hello there", "1"), line("BEN", "Hi", "1"), line("ANNA", "Later", "2")};
}

// The prompt dialog once it is (again) on screen.
bool promptShows(ReopeningPrompt* prompt, const QString& message)
{
    // The dialog is checked for null first because it may not exist between a refusal and the
    // reopening; an empty field shows the refused entry was cleared.
    return prompt->dialog() && prompt->dialog()->isVisible() && prompt->dialog()->message() == message
        && prompt->dialog()->field()->text().isEmpty();
}

// Select all before typing so the new entry replaces whatever the field still holds, then press
// the action button to submit it.
void typeAndPress(PromptDialog* dialog, const QString& text)
{
    dialog->field()->setFocus();
    dialog->field()->selectAll();
    QTest::keyClicks(dialog->field(), text);
    QTest::mouseClick(dialog->actionButton(), Qt::LeftButton);
}

// Renders go next to the test binary; mkpath creates the folder when missing and does nothing when
// it exists.
QString rendersFolder()
{
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/scripteditor-renders");
    QDir().mkpath(path);
    return path;
}

void savePng(QWidget* widget, const QString& name)
{
    // Pending layout and paint events are handled first, so the grab shows the state the test just
    // set up.
    QCoreApplication::processEvents();
    const QImage image = widget->grab().toImage();
    ASSERT_FALSE(image.isNull());
    ASSERT_TRUE(image.save(rendersFolder() + QLatin1Char('/') + name + QStringLiteral(".png")));
}

}

// The click lands near the left edge of the first line's text; Home then five Right moves the
// cursor past "Hello" (5 characters), so Return splits "Hello there" into "Hello" and " there",
// and the space stays with the second part.
TEST(ScriptEditorWidgetsTest, ReturnSplitsAtTheCursorAndFocusesTheNewLineLater)
{
    Harness h(twoScenes());
    ASSERT_TRUE(h.list());
    CursorAwareTextView* cell = h.row(0)->dialogueView();
    QTest::mouseClick(cell->viewport(), Qt::LeftButton, {}, QPoint(2, 5));
    QTRY_COMPARE(h.focused(), cell);
    QTest::keyClick(cell, Qt::Key_Home);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(cell, Qt::Key_Right);
    QTest::keyClick(cell, Qt::Key_Return);

    EXPECT_EQ(h.texts(), (QStringList{"Hello", " there", "Hi", "Later"}));
    EXPECT_EQ(cell->toPlainText(), QStringLiteral("Hello"));
    EXPECT_FALSE(cell->document()->isUndoAvailable()); // replaced from outside: nothing to undo
    ASSERT_EQ(h.list()->rows().size(), 3);
    // The new line is inserted directly after the split one at index 1 and takes over its speaker
    // ANNA.
    const QUuid added = h.store().keywords()[1].id;
    EXPECT_EQ(h.store().keywords()[1].character, QStringLiteral("ANNA"));
    EXPECT_EQ(h.focused(), cell); // not yet: the new row appears first
    // The focus reaches the new row's dialogue only after the row has been built, so this waits
    // for it.
    QTRY_COMPARE(h.focused(), h.list()->row(added)->dialogueView());
    EXPECT_EQ(h.panel->focus().value(), FocusTarget::dialogue(added));
}

TEST(ScriptEditorWidgetsTest, AnEmptyLineGoesWhenTheFocusLeavesItsRow)
{
    Harness h(twoScenes());
    // The add button appends a third line to scene 1 and focuses its character field.
    QTest::mouseClick(h.list()->addLineButton(), Qt::LeftButton);
    ASSERT_EQ(h.store().linesForScene("1").size(), 3);
    const QUuid added = h.store().linesForScene("1").last().id;
    QTRY_COMPARE(h.focused(), h.list()->row(added)->characterField());

    // Moving between the two fields of the empty row keeps it.
    QTest::keyClick(h.focused(), Qt::Key_Tab);
    QTRY_COMPARE(h.focused(), h.list()->row(added)->dialogueView());
    EXPECT_TRUE(h.store().line(added));

    // Any field of another row removes it.
    QTest::mouseClick(h.row(0)->characterField(), Qt::LeftButton);
    QTRY_VERIFY(!h.store().line(added));
    QTRY_COMPARE(h.list()->rows().size(), 2);
}

TEST(ScriptEditorWidgetsTest, SuggestionKeysWrapAndReturnPicksWhileTheFieldKeepsTheFocus)
{
    // The fourth line has no speaker, so its field offers the three names of the scene in order.
    Harness h({line("ANNA", "a", "1"), line("BEN", "b", "1"), line("CARL", "c", "1"), line("", "", "1")});
    CharacterField* field = h.row(3)->characterField();
    QTest::mouseClick(field, Qt::LeftButton);
    QTRY_VERIFY(field->isShowingSuggestions());
    ASSERT_TRUE(field->suggestionPanel());
    EXPECT_EQ(field->suggestionPanel()->names(), (QStringList{"ANNA", "BEN", "CARL"}));

    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(field->highlightedIndex(), 2); // Up starts at the last chip
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(field->highlightedIndex(), 0); // and wraps to the first
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(field->highlightedIndex(), 1);
    EXPECT_EQ(h.focused(), field);
    // The highlighted chip follows the index, here 1, which is BEN.
    EXPECT_TRUE(field->suggestionPanel()->chips()[1]->isHighlighted());

    // Return picks the highlighted name: it is written to the store and the field, the panel
    // closes and the focus moves on to the dialogue.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(h.store().keywords()[3].character, QStringLiteral("BEN"));
    EXPECT_EQ(field->text(), QStringLiteral("BEN"));
    EXPECT_FALSE(field->isShowingSuggestions());
    QTRY_COMPARE(h.focused(), h.row(3)->dialogueView());

    // Escape closes; with the panel closed the keys reach the field.
    QTest::mouseClick(field, Qt::LeftButton);
    QTRY_VERIFY(field->isShowingSuggestions());
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(field->isShowingSuggestions());
    QTest::keyClick(field, Qt::Key_Down);
    // With the panel closed, Down highlights nothing.
    EXPECT_FALSE(field->highlightedIndex());
    // Typing does not narrow the chips and a name typed in lower case is the current one.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("an"));
    EXPECT_EQ(h.store().keywords()[3].character, QStringLiteral("AN"));
    // A blank entry never counts as the current name, while the comparison ignores case.
    EXPECT_FALSE(CharacterSuggestionPanel::isCurrentValue(QStringLiteral("  "), QStringLiteral("ANNA")));
    EXPECT_TRUE(CharacterSuggestionPanel::isCurrentValue(QStringLiteral("anna"), QStringLiteral("ANNA")));
}

TEST(ScriptEditorWidgetsTest, UndoInACellLeavesTheWindowHistoryAlone)
{
    Harness h(twoScenes());
    h.state.saveUndoState();
    QTRY_COMPARE(h.undo.undoCount(), 1); // the step closes with its event
    // The window history's depth before any cell edit; cell undo must leave it unchanged.
    const int steps = h.undo.undoCount();

    CursorAwareTextView* cell = h.row(1)->dialogueView();
    QTest::mouseClick(cell->viewport(), Qt::LeftButton);
    QTRY_COMPARE(h.focused(), cell);
    QTest::keyClick(cell, Qt::Key_End);
    QTest::keyClicks(cell, QStringLiteral(" you"));
    EXPECT_EQ(h.store().line(h.row(1)->id())->dialogue, QStringLiteral("Hi you"));
    // Ctrl+Z in the focused cell undoes the typed text in the cell's own document, and the store
    // follows it back to "Hi".
    QTest::keyClick(cell, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cell->toPlainText(), QStringLiteral("Hi"));
    EXPECT_EQ(h.store().line(h.row(1)->id())->dialogue, QStringLiteral("Hi"));
    EXPECT_EQ(h.undo.undoCount(), steps);
    EXPECT_TRUE(h.undo.canUndo());

    // The Edit menu's Undo reaches the cell too while it has the focus, the window otherwise.
    QTest::keyClicks(cell, QStringLiteral("!"));
    // With the cell focused the menu's Undo goes to the cell, so the window count stays the same.
    StandardEditMenu::undo(&h.window, &h.undo);
    EXPECT_EQ(cell->toPlainText(), QStringLiteral("Hi"));
    EXPECT_EQ(h.undo.undoCount(), steps);
    // With the focus outside any cell the same Undo takes one step off the window history.
    h.panel->applyButton()->setFocus();
    StandardEditMenu::undo(&h.window, &h.undo);
    EXPECT_EQ(h.undo.undoCount(), steps - 1);
}

TEST(ScriptEditorWidgetsTest, RefusedPromptsReopenWithTheirMessage)
{
    Harness h({line("ANNA", "a", "1"), line("BEN", "b", "1"), line("CARL", "c", "2")});
    ScriptDocumentStore& store = h.store();

    // Starting number: the tab menu opens the prompt.
    QMenu tabMenu;
    // The tab menu of scene 1; its first entry opens the starting-number prompt.
    h.panel->tabBar()->populateMenu(tabMenu, "1");
    ASSERT_EQ(tabMenu.actions().first()->text(), QStringLiteral("Set Starting Number…"));
    tabMenu.actions().first()->trigger();
    ReopeningPrompt* start = h.panel->startNumberPrompt();
    QTRY_VERIFY(start->dialog() && start->dialog()->isVisible());
    EXPECT_EQ(start->dialog()->message(), ScriptEditorPrompts::startNumberHelp());
    // Each refused entry reopens the prompt with its own message and an empty field; the last one
    // is beyond the accepted range.
    for (const auto& [entry, message] : QList<QPair<QString, QString>>{
             {"0", "The starting number has to be 1 or higher."}, {"26.5", "Enter a whole number."},
             {"2 6", "Enter a whole number."}, {"", "Enter a whole number."},
             {"9223372036854775807", "The starting number is too large."}}) {
        typeAndPress(start->dialog(), entry);
        QTRY_VERIFY2(promptShows(start, message), qPrintable(entry));
    }
    // Surrounding spaces and a plus sign are accepted, so 26 becomes scene 1's start and its first
    // line shows as "026".
    typeAndPress(start->dialog(), QStringLiteral(" +26 "));
    QTRY_VERIFY(!store.showStartNumberPrompt());
    EXPECT_EQ(store.displayNumber(store.keywords()[0].id), QStringLiteral("026"));
    EXPECT_EQ(h.state.sceneStartNumbers().value("1"), 26);
    EXPECT_FALSE(store.startNumberTargetScene());

    // Number override from the badge menu.
    QMenu badgeMenu;
    // The badge menu of ANNA's line; its last entry opens the override prompt.
    LineNumberContextMenu::populate(badgeMenu, store, store.keywords()[0].id, {});
    QAction* override = badgeMenu.actions().last();
    ASSERT_EQ(override->text(), QStringLiteral("Override Number…"));
    override->trigger();
    ReopeningPrompt* prompt = h.panel->numberOverridePrompt();
    QTRY_VERIFY(prompt->dialog() && prompt->dialog()->isVisible());
    // Scene 1 now starts at 26, so BEN's line holds 027 and the entry 27 collides with it; 1000 is
    // above the 1 to 999 range.
    for (const auto& [entry, message] : QList<QPair<QString, QString>>{
             {"1000", "The number has to be between 1 and 999."}, {"x", ScriptEditorPrompts::enterOverrideNumber()},
             {"27", "Another line in this scene (BEN) already has that number. Two lines of one scene sharing a "
                    "number would break matching, so pick a different one."}}) {
        typeAndPress(prompt->dialog(), entry);
        QTRY_VERIFY2(promptShows(prompt, message), qPrintable(entry));
    }
    typeAndPress(prompt->dialog(), QStringLiteral("999"));
    QTRY_VERIFY(!store.showNumberOverridePrompt());
    EXPECT_EQ(store.displayNumber(store.keywords()[0].id), QStringLiteral("999"));

    // Custom suffix: refused by the rules, then by a collision, then applied.
    BlockEditorView* list = h.list();
    ASSERT_TRUE(list);
    // Setting the target and the show flag on the store is enough for the list to open the suffix
    // prompt.
    store.setCustomSuffixTargetId(store.keywords()[1].id);
    store.setShowCustomSuffixPrompt(true);
    CustomSuffixPrompt* suffix = list->customSuffixPrompt();
    QTRY_VERIFY(suffix->dialog() && suffix->dialog()->isVisible());
    EXPECT_EQ(suffix->dialog()->message(), KeywordSuffix::rulesHint());
    // "1A" breaks the suffix rules: the prompt reopens with the validator's text in place of the
    // hint.
    typeAndPress(suffix->dialog(), QStringLiteral("1A"));
    QTRY_VERIFY(suffix->dialog()->isVisible() && suffix->dialog()->message() != KeywordSuffix::rulesHint());
    EXPECT_EQ(suffix->dialog()->message(), KeywordSuffix::validate(QStringLiteral("1A")).text);
    EXPECT_TRUE(suffix->dialog()->field()->text().isEmpty());
    // Surrounding spaces are trimmed, so the stored suffix is "Va".
    typeAndPress(suffix->dialog(), QStringLiteral(" Va "));
    QTRY_VERIFY(!store.showCustomSuffixPrompt());
    EXPECT_EQ(store.line(store.keywords()[1].id)->suffix, QStringLiteral("Va"));
    EXPECT_FALSE(store.customSuffixTargetId());
}

TEST(ScriptEditorWidgetsTest, DropTable)
{
    // One drag: the dragged text, the position it is dropped at and the expected order afterwards.
    struct Case {
        const char* drag;
        int onto; // row position, 4 = trailing divider
        QStringList expected;
    };
    const QList<Case> cases = {
        {"A", 1, {"A", "B", "C", "D"}}, {"A", 2, {"B", "A", "C", "D"}}, {"A", 4, {"B", "C", "D", "A"}},
        {"D", 0, {"D", "A", "B", "C"}}, {"D", 4, {"A", "B", "C", "D"}},
    };
    // A fresh harness for every case, so no earlier drop changes the starting order A, B, C, D.
    for (const Case& c : cases) {
        Harness h({line("X", "A", "5"), line("X", "B", "5"), line("X", "C", "5"), line("X", "D", "5")});
        BlockEditorView* list = h.list();
        const QStringList names{"A", "B", "C", "D"};
        // The dragged line is found by its text's position in the starting order.
        const QUuid dragged = h.store().keywords()[names.indexOf(c.drag)].id;
        list->setDraggingId(dragged);
        EXPECT_TRUE(h.list()->row(dragged)->graphicsEffect()); // drawn at 35 %

        // Enter the target by position, as the platform reports it.
        QWidget* target = c.onto < 4 ? static_cast<QWidget*>(h.row(c.onto)) : list->divider(4);
        const QPoint at = target->mapTo(list, target->rect().center());
        // The mime data carries the dragged line's id as text; it is deleted by hand after the
        // drop.
        auto* mime = new QMimeData;
        mime->setText(dragged.toString());
        QDragEnterEvent enter(at, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list, &enter);
        // Entering at a row's centre chooses that row's position as the drop index and marks the
        // divider there. Dropping A at 2 puts it before C: B, A, C, D.
        EXPECT_EQ(list->dropIndex(), c.onto);
        EXPECT_TRUE(list->divider(c.onto)->isMarked());
        QDropEvent drop(at, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list, &drop);
        EXPECT_EQ(h.texts(), c.expected) << c.drag << " onto " << c.onto;
        // A drop ends the drag: no dragged id and no drop index are left.
        EXPECT_FALSE(list->draggingId());
        EXPECT_FALSE(list->dropIndex());
        delete mime;
    }

    // Leaving one row for the next in either order ends with the next one marked; a drop from
    // elsewhere changes nothing and clears the marks.
    Harness h({line("X", "A", "5"), line("X", "B", "5"), line("X", "C", "5")});
    BlockEditorView* list = h.list();
    // Enter and leave can arrive in either order; a late leave of the previous row must not clear
    // the mark of the row just entered.
    list->dragEntered(2);
    list->dragLeft(1);
    EXPECT_EQ(list->dropIndex(), 2);
    list->dragLeft(2);
    list->dragEntered(1);
    list->dragLeft(2);
    EXPECT_EQ(list->dropIndex(), 1);
    // A drop with no drag running returns false, clears the index and leaves the order as it was.
    EXPECT_FALSE(list->dropped(1));
    EXPECT_FALSE(list->dropIndex());
    EXPECT_EQ(h.texts(), (QStringList{"A", "B", "C"}));
}

TEST(ScriptEditorWidgetsTest, MenusOfTheBadgeAndTheTabs)
{
    // CARL's text is 43 characters long, one more than the label shows before its ellipsis.
    Harness h({line("ANNA", "a", "8"), line("BEN", "b", "8"), line("CARL", QString(43, QChar('x')), "8"),
               line("DORA", "d", "9")});
    ScriptDocumentStore& store = h.store();
    const QUuid ben = store.keywords()[1].id;
    store.setSuffix(ben, QStringLiteral("a")); // becomes a variant of CARL's line and moves behind it
    QMenu menu;
    LineNumberContextMenu::populate(menu, store, ben, {});
    QStringList titles;
    for (QAction* a : menu.actions())
        titles << (a->isSeparator() ? QStringLiteral("--") : a->text());
    EXPECT_EQ(titles, (QStringList{"Add Line Above", "Add Line Below", "--", "Merge with…", "--", "Change Suffix",
                                   "Remove Suffix (a)"}));
    // Index 5 counts the separators, so it is the Change Suffix entry with its submenu.
    QMenu* change = menu.actions()[5]->menu();
    ASSERT_TRUE(change);
    EXPECT_TRUE(change->actions()[1]->isChecked()); // "A", whatever the case
    // BEN's line now sits behind CARL's, so CARL is at index 1 and shows as 002 with the text cut
    // to 42 characters.
    EXPECT_EQ(LineNumberContextMenu::label(store, store.keywords()[1]),
              QStringLiteral("002  CARL  ") + QString(42, QChar('x')) + QStringLiteral("…"));

    // Unassigned stays as is, while merged numbers such as "8,9" get the Scene prefix.
    EXPECT_EQ(SceneTabBar::label("Unassigned"), QStringLiteral("Unassigned"));
    EXPECT_EQ(SceneTabBar::label("8,9"), QStringLiteral("Scene 8,9"));
    EXPECT_EQ(SceneTabBar::lineCountText(1), QStringLiteral("1 line"));
    EXPECT_EQ(SceneTabBar::lineCountText(0), QStringLiteral("0 lines"));
    // Scenes 8 and 9 give two tabs; scene 8 holds three lines.
    ASSERT_EQ(h.panel->tabBar()->tabs().size(), 2);
    EXPECT_EQ(h.panel->tabBar()->tabs()[0]->countText(), QStringLiteral("3 lines"));
}

TEST(ScriptEditorWidgetsTest, ChipGeometry)
{
    // Spacing 6 each way, wrap at 340: the second chip starts at 200 + 6 = 206 and ends at 326
    // within 340; the third is 400 wide and takes its own row at 20 + 6 = 26; the fourth cannot
    // follow it and drops to 52, giving a height of 52 + 20 = 72.
    const auto flow = ChipFlowLayout::layout({QSize(200, 20), QSize(120, 20), QSize(400, 20), QSize(30, 20)}, 6, 6, 340);
    EXPECT_EQ(flow.frames[1], QRect(206, 0, 120, 20));
    EXPECT_EQ(flow.frames[2], QRect(0, 26, 400, 20)); // wider than the wrap: a row of its own
    EXPECT_EQ(flow.frames[3], QRect(0, 52, 30, 20));
    EXPECT_EQ(flow.size, QSize(340, 72));
    // With 250 as the last argument, 206 + 120 = 326 no longer fits, so the second chip wraps and
    // the size is 200 by 20 + 6 + 20 = 46.
    EXPECT_EQ(ChipFlowLayout::layout({QSize(200, 20), QSize(120, 20)}, 6, 6, 340, 250).size, QSize(200, 46));
    // The height is capped at 150; content of 90 keeps its own height.
    EXPECT_EQ(CappedScrollLayout::height(90, 150), 90);
    EXPECT_EQ(CappedScrollLayout::height(400, 150), 150);
    // No fade when the content fits; otherwise 22, but never more than the visible height of 10.
    EXPECT_EQ(CappedScrollLayout::fadeHeight(90, 90, 22), 0);
    EXPECT_EQ(CappedScrollLayout::fadeHeight(400, 150, 22), 22);
    EXPECT_EQ(CappedScrollLayout::fadeHeight(400, 10, 22), 10);
}

TEST(ScriptEditorWidgetsTest, ANewUsersFirstSession)
{
    // The pasted screenplay, parsed scene by scene as the intake does, each line under its scene.
    const QList<QPair<QString, QString>> screenplay = {
        {"1", "1 INT. KITCHEN - DAY\n\nANNA\nWhere were you last night?\n\nBEN\nAt the office.\n"},
        {"2", "2 EXT. GARDEN - DAY\n\nANNA\nThe roses need water.\n"},
        {"3", "3 INT. HALL - NIGHT\n\nBEN\nGood night.\n"},
    };
    QList<DialogueKeyword> parsed;
    for (const auto& [scene, text] : screenplay) {
        // The parser runs on one scene's text at a time and each parsed line is then given the
        // scene it came from.
        for (DialogueKeyword k : ScriptParser::shared().parseScriptText(text)) {
            k.sceneNumber = scene;
            parsed << k;
        }
    }
    // Two lines in scene 1 and one each in scenes 2 and 3.
    ASSERT_EQ(parsed.size(), 4);
    Harness h(parsed);
    EXPECT_EQ(h.store().selectedScenes(), (QStringList{"1", "2", "3"}));
    // The lines before any edit; one undo after Apply must bring back exactly these.
    const QList<DialogueKeyword> beforeApply = h.state.keywords();

    // Add a line in scene 1, pick its speaker from the chips, type and split it.
    QTest::mouseClick(h.list()->addLineButton(), Qt::LeftButton);
    const QUuid added = h.store().linesForScene("1").last().id;
    TwoFieldRowView* row = h.list()->row(added);
    QTRY_COMPARE(h.focused(), row->characterField());
    QTRY_VERIFY(row->characterField()->isShowingSuggestions());
    // The chip named BEN, found by name rather than by position.
    SuggestionChip* ben = nullptr;
    for (SuggestionChip* chip : row->characterField()->suggestionPanel()->chips())
        ben = chip->name() == QStringLiteral("BEN") ? chip : ben;
    ASSERT_TRUE(ben);
    QTest::mouseClick(ben, Qt::LeftButton);
    QTRY_COMPARE(h.focused(), row->dialogueView());
    QTest::keyClicks(row->dialogueView(), QStringLiteral("Sorry. I forgot."));
    for (int i = 0; i < 9; ++i)
        QTest::keyClick(row->dialogueView(), Qt::Key_Left);
    QTest::keyClick(row->dialogueView(), Qt::Key_Return);
    EXPECT_EQ(Harness::dialoguesOf(h.store().linesForScene("1")),
              (QStringList{"Where were you last night?", "At the office.", "Sorry. ", "I forgot."}));

    // Merge scenes 1 and 2 from the tab of scene 2, then apply.
    QMenu tabMenu;
    // The tab menu of scene 2 ends with a submenu of the scenes it can merge with.
    h.panel->tabBar()->populateMenu(tabMenu, "2");
    QMenu* merge = tabMenu.actions().last()->menu();
    ASSERT_TRUE(merge);
    merge->actions().first()->trigger(); // "Scene 1"
    EXPECT_EQ(h.store().activeScene(), QStringLiteral("1,2"));
    QTest::mouseClick(h.panel->applyButton(), Qt::LeftButton);

    QStringList numbers;
    for (const DialogueKeyword& k : h.state.keywords())
        numbers << k.displayNumber() + QLatin1Char(' ') + k.character + QLatin1Char(' ') + k.dialogue;
    EXPECT_EQ(numbers, (QStringList{"001 ANNA Where were you last night?", "002 BEN At the office.", "003 BEN Sorry. ",
                                    "004 BEN I forgot.", "005 ANNA The roses need water.", "001 BEN Good night."}));
    EXPECT_FALSE(h.panel->session().hasStagedEdits());

    // One Ctrl+Z brings back the lines as they were before Apply.
    QTRY_VERIFY(h.undo.canUndo());
    h.panel->applyButton()->setFocus();
    QTest::keyClick(&h.window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(h.state.keywords(), beforeApply);
    QTRY_COMPARE(h.store().keywords(), beforeApply);
}

TEST(ScriptEditorWidgetsTest, Renders)
{
    // The long first line wraps in the render, and the suffix on the fourth line shows a variant
    // badge.
    Harness h({line("ANNA", "Where were you last night? I waited until the candles burnt down.", "12"),
               line("BEN", "At the office.", "12"), line("ANNA", "Again.", "12"), line("BEN", "Yes, again.", "12"),
               line("CARL", "Dinner is ready!", "13")});
    h.store().setSuffix(h.store().keywords()[3].id, QStringLiteral("A"));
    h.row(1)->characterField()->setFocus();
    QTest::mouseClick(h.row(1)->characterField(), Qt::LeftButton);
    QTRY_VERIFY(h.row(1)->characterField()->isShowingSuggestions());
    // Down highlights a chip, so the render shows one marked.
    QTest::keyClick(h.row(1)->characterField(), Qt::Key_Down);
    savePng(&h.window, QStringLiteral("panel-with-suggestions"));

    QTest::keyClick(h.row(1)->characterField(), Qt::Key_Escape);
    // A drag of the third row held over position 1 leaves the divider marked for the render; the
    // drop ends it.
    h.list()->setDraggingId(h.row(2)->id());
    h.list()->dragEntered(1);
    savePng(&h.window, QStringLiteral("panel-drag-mark"));
    h.list()->dropped(1);

    // The prompt is opened through the store's flags, grabbed, then cancelled.
    h.store().setStartNumberTargetScene(QStringLiteral("12"));
    h.store().setShowStartNumberPrompt(true);
    QTRY_VERIFY(h.panel->startNumberPrompt()->dialog() && h.panel->startNumberPrompt()->dialog()->isVisible());
    savePng(h.panel->startNumberPrompt()->dialog(), QStringLiteral("start-number-prompt"));
    QTest::mouseClick(h.panel->startNumberPrompt()->dialog()->cancelButton(), Qt::LeftButton);

    // A panel with no lines shows its empty state.
    Harness empty({});
    savePng(&empty.window, QStringLiteral("panel-empty"));
}

TEST(ScriptEditorWidgetsTest, PanelKeepsInStepWithTheApplicationLines)
{
    Harness h(twoScenes());
    int applied = 0;
    // The callback counts Apply reports; with nothing added, the outcome lists no new ids.
    h.panel->setOnApplied([&](const ScriptEditingSession::ApplyOutcome& outcome) {
        EXPECT_TRUE(outcome.addedIds.isEmpty());
        ++applied;
    });
    QTest::mouseClick(h.panel->applyButton(), Qt::LeftButton); // nothing staged: still reported
    EXPECT_EQ(applied, 1);

    // Nothing staged: an outside edit reloads the editor.
    const QList<DialogueKeyword> lines = h.state.keywords();
    // With nothing staged, an outside change reloads the editor until store and state match.
    h.state.updateKeyword(lines[1].id, std::nullopt, QStringLiteral("classic edit"));
    QTRY_COMPARE(h.store().keywords(), h.state.keywords());

    // Staged: an edit in place stays for Apply to find, which then refuses with the alert.
    h.store().updateDialogue(lines[0].id, QStringLiteral("staged"));
    h.state.updateKeyword(lines[2].id, std::nullopt, QStringLiteral("outside again"));
    // Gives a reload that must not happen time to run before the check.
    QTest::qWait(20);
    EXPECT_EQ(h.store().line(lines[0].id)->dialogue, QStringLiteral("staged"));
    // Apply finds the lines changed underneath and refuses: the alert shows, the callback does not
    // run and the state keeps its text.
    QTest::mouseClick(h.panel->applyButton(), Qt::LeftButton);
    QTRY_VERIFY(h.panel->conflictAlert() && h.panel->conflictAlert()->isVisible());
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(h.state.keywords()[0].dialogue, QStringLiteral("Hello there"));
    static_cast<QDialog*>(h.panel->conflictAlert())->accept();

    // A re-parse that drops the edited line carries what it can and shows the banner.
    QList<DialogueKeyword> reparsed = h.state.keywords().mid(1);
    reparsed << line("DORA", "new scene", "3");
    h.state.setKeywords(reparsed);
    QTRY_VERIFY(h.panel->isShowingReparseNotice());
    EXPECT_EQ(h.panel->reparseNoticeText(), ScriptEditorPanel::reparseNotice());
    EXPECT_EQ(h.store().selectedScenes(), (QStringList{"1", "2", "3"}));
    // Discard drops the staged edits and hides the notice.
    QTest::mouseClick(h.panel->discardButton(), Qt::LeftButton);
    EXPECT_FALSE(h.panel->isShowingReparseNotice());
    EXPECT_FALSE(h.panel->session().hasStagedEdits());

    // Processing disables the panel and shows the status, or the default text.
    h.state.setIsProcessing(true);
    EXPECT_TRUE(h.panel->isShowingParsingBanner());
    EXPECT_FALSE(h.panel->applyButton()->isEnabled());
    h.state.setIsProcessing(false);
    EXPECT_TRUE(h.panel->applyButton()->isEnabled());

    // Pinned to one scene: no tabs, and Discard pins again.
    h.panel->setSingleScene(QStringLiteral("2"));
    QTest::mouseClick(h.panel->discardButton(), Qt::LeftButton);
    EXPECT_TRUE(h.panel->tabBar()->isHidden());
    EXPECT_EQ(h.store().selectedScenes(), QStringList{"2"});
    EXPECT_EQ(h.store().activeScene(), QStringLiteral("2"));
    EXPECT_EQ(h.list()->scene(), QStringLiteral("2"));
}

TEST(ScriptEditorWidgetsTest, EmptyStateAddLineOpensTheUnassignedTab)
{
    // No lines: no list and no tabs, only the empty state.
    Harness h({});
    EXPECT_FALSE(h.list());
    EXPECT_TRUE(h.panel->tabBar()->isHidden());
    QTest::mouseClick(h.panel->emptyStateAddLineButton(), Qt::LeftButton);
    ASSERT_EQ(h.store().keywords().size(), 1);
    // The added line has no scene number, so it goes to the Unassigned tab.
    EXPECT_FALSE(h.store().keywords()[0].sceneNumber);
    EXPECT_EQ(h.store().activeScene(), QStringLiteral("Unassigned"));
    ASSERT_TRUE(h.list());
    QTRY_COMPARE(h.focused(), h.list()->row(h.store().keywords()[0].id)->characterField());
}

TEST(ScriptEditorWidgetsTest, ARenumberingThatDropsAStagedMergeSaysSo)
{
    Harness h(twoScenes());
    // A staged merge of scene 2 into scene 1.
    ASSERT_TRUE(h.store().mergeScene("2", "1"));
    h.store().setStartNumberTargetScene(QStringLiteral("2"));
    h.store().setShowStartNumberPrompt(true);
    ReopeningPrompt* start = h.panel->startNumberPrompt();
    QTRY_VERIFY(start->dialog() && start->dialog()->isVisible());
    // Setting a start number for scene 2 renumbers the lines; the staged merge is dropped, the
    // scenes are 1 and 2 again and the renumber notice says so.
    typeAndPress(start->dialog(), QStringLiteral("5"));
    QTRY_VERIFY(h.panel->isShowingReparseNotice());
    EXPECT_EQ(h.panel->reparseNoticeText(), ScriptEditorPanel::renumberNotice());
    EXPECT_EQ(h.store().scenes(), (QStringList{"1", "2"}));
}
