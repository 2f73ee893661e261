// The script keywords panel offscreen: the editor mode switch and its setting, the classic
// list's sections, floating merge buttons, drops, edit mode and scene headers, and its speed
// with a long script.
#include "views/scriptintake/ScriptKeywordsPanel.h"

#include "app/scriptintake/ScriptIntakeTestSupport.h"
#include "CorvelChip.h"
#include "core/UndoManager.h"
#include "core/UserDefaults.h"
#include "scriptintake/ScriptParsingScreen.h"
#include "views/scripteditor/ScriptEditorPanel.h"
#include "views/scriptintake/EditorModeToggle.h"
#include "views/scriptintake/KeywordRow.h"
#include "views/scriptintake/SceneHeaderView.h"
#include "views/scriptintake/ScriptLineListRow.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <gtest/gtest.h>

using namespace scriptIntakeTest;

namespace {

// Puts the editor mode setting back as it was.
class ModeGuard {
public:
    ModeGuard() : m_value(UserDefaults::shared().value(EditorModeToggle::settingsKey())) {}
    // Writes the captured value back even when the test switched the mode several times, so each
    // test leaves the setting as it found it.
    ~ModeGuard() { UserDefaults::shared().set(EditorModeToggle::settingsKey(), m_value); }

private:
    // Read in the constructor, before any test code runs; as the first member of Fixture this
    // guard is built first and destroyed last, after the panel is gone.
    QJsonValue m_value;
};

struct Fixture {
    ModeGuard mode;
    UndoManager undo;
    AppState state;
    // Built from state, which must be declared above it: moving this member higher would hand the
    // screen an unconstructed AppState.
    ScriptParsingScreen screen { state };
    QWidget host;
    // Parented to host but deleted explicitly in the destructor, before host and the state it
    // shows are destroyed.
    ScriptKeywordsPanel* panel = nullptr;

    Fixture(const QList<DialogueKeyword>& lines, bool blockEditor)
    {
        // With grouping by event off, each change made within one turn of the event loop counts as
        // its own step, so the tests can compare undoCount step by step.
        undo.setGroupsByEvent(false);
        state.setWindowUndoManager(&undo);
        state.setKeywords(lines);
        // Gives the lines the display numbers that the badges and scene start buttons show, such
        // as "001".
        state.renumberAllKeywords();
        // Set before the panel is built, so the panel starts in the chosen editor.
        EditorModeToggle::setUseBlockEditor(blockEditor);
        host.resize(900, 700);
        auto* layout = new QHBoxLayout(&host);
        panel = new ScriptKeywordsPanel(state, screen, &host);
        layout->addWidget(panel);
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    // The body runs before the members are destroyed. The panel goes first, then deferred
    // deletions are flushed, so no widget queued by deleteLater is still waiting when screen,
    // state and undo are torn down.
    ~Fixture()
    {
        delete panel;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Indexes the current list, so after a merge, insert or move the same i can name a different
    // line; i is not range-checked.
    QUuid id(int i) const { return state.keywords()[i].id; }
    ScriptLineListRow* row(int i) const
    {
        // Rebuilds first, so rowFor sees lines added, moved or edited since the last refresh.
        panel->refreshList();
        return panel->rowFor(id(i));
    }
};

DialogueKeyword manual(const QString& character, const QString& dialogue, const std::optional<QString>& scene)
{
    DialogueKeyword k = line(character, dialogue, scene);
    // Hand-added lines get the promote button instead of the insert button and are counted under
    // the manual header, not under their scene.
    k.isManuallyAdded = true;
    return k;
}

QList<DialogueKeyword> threeScenes()
{
    // Index 4 is the hand-added line in scene 2. Scene 1 holds indices 0 and 1, scene 2 holds
    // index 2 and the hand-added line, and scene 3 holds index 3.
    return { line("ANNA", "Eins.", "1"), line("BEN", "Zwei.", "1"), line("ANNA", "Drei.", "2"),
             line("BEN", "Vier.", "3"), manual("CARL", "Hand.", "2") };
}

QString rendersDir()
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/scriptlist-renders");
    // Lives next to the test binary and is created on every call; a failure of mkpath goes
    // unnoticed until a picture fails to save.
    QDir().mkpath(dir);
    return dir;
}

// Sends a drag entry and then a drop, both built on the stack around the same mime data. The drop
// is sent whether or not the entry was accepted, so a refusing target is tested through the state
// it leaves unchanged.
void dropText(QWidget* target, const QString& text)
{
    QMimeData mime;
    mime.setText(text);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
}

}

TEST(ScriptKeywordsPanelTest, LeavingTheBlockEditorAppliesStagedEditsOnceAndTheChoiceSurvivesARestart)
{
    Fixture f(threeScenes(), true);
    ASSERT_TRUE(f.panel->editorPanel());
    EXPECT_EQ(f.panel->descriptionLabel()->text(), ScriptKeywordsPanel::blockEditorDescription());
    EXPECT_FALSE(f.panel->classicContent());
    ScriptEditingSession& session = f.screen.blockEditorSession();
    // The block editor fills its snapshot after the fixture is built, so the test waits for it
    // before staging an edit in the session's store.
    ASSERT_TRUE(waitFor([&]() { return !session.originalSnapshot().isEmpty(); }));
    // The edit goes into the session's own store; AppState still holds "Eins." until the block
    // editor is left.
    session.store().updateDialogue(f.id(0), QStringLiteral("Eins, neu."));
    ASSERT_TRUE(session.hasStagedEdits());
    const int steps = f.undo.undoCount();

    f.panel->modeToggle()->classicListChip()->click();
    EXPECT_FALSE(EditorModeToggle::useBlockEditor());
    EXPECT_EQ(f.state.keywords()[0].dialogue, QStringLiteral("Eins, neu."));
    // Leaving the block editor applies the staged edit to AppState as exactly one undo step.
    EXPECT_EQ(f.undo.undoCount(), steps + 1);
    EXPECT_FALSE(f.panel->editorPanel());
    EXPECT_EQ(f.panel->descriptionLabel()->text(), ScriptKeywordsPanel::classicListDescription());
    EXPECT_EQ(f.row(0)->line()->dialogueText(), QStringLiteral("Eins, neu."));
    EXPECT_TRUE(f.panel->modeToggle()->classicListChip()->isSelected());
    EXPECT_FALSE(f.panel->modeToggle()->blockEditorChip()->isSelected());

    // Clicking the chip already chosen changes nothing; back and forth with nothing staged
    // registers no further step.
    f.panel->modeToggle()->classicListChip()->click();
    f.panel->modeToggle()->blockEditorChip()->click();
    ASSERT_TRUE(f.panel->editorPanel());
    f.panel->modeToggle()->classicListChip()->click();
    // Only the first switch, which carried the staged edit, added a step.
    EXPECT_EQ(f.undo.undoCount(), steps + 1);

    // The choice is in the settings file: a fresh reader of it (a relaunch) sees Classic List.
    UserDefaults relaunched(UserDefaults::shared().filePath());
    // The default passed is true, so reading false proves that a stored value exists and holds
    // Classic List.
    EXPECT_FALSE(relaunched.boolValue(EditorModeToggle::settingsKey(), true));
}

TEST(ScriptKeywordsPanelTest, LeavingTheBlockEditorAfterAChangeElsewhereKeepsTheStagedEdits)
{
    Fixture f(threeScenes(), true);
    ScriptEditingSession& session = f.screen.blockEditorSession();
    ASSERT_TRUE(waitFor([&]() { return !session.originalSnapshot().isEmpty(); }));
    session.store().updateDialogue(f.id(0), QStringLiteral("Staged."));
    // AppState changes behind the session while an edit is still staged.
    f.state.updateKeyword(f.id(3), std::nullopt, QStringLiteral("Changed elsewhere."));
    EditorModeToggle::setUseBlockEditor(false);
    // After that outside change, leaving the block editor does not apply the staged edit, and it
    // asks no question (no QMessageBox child).
    EXPECT_EQ(f.state.keywords()[0].dialogue, QStringLiteral("Eins."));
    EXPECT_TRUE(session.hasStagedEdits());
    EXPECT_FALSE(f.panel->findChild<QMessageBox*>());
}

TEST(ScriptKeywordsPanelTest, SectionsEmptyStateAndFloatingMergeButtons)
{
    Fixture f(threeScenes(), false);
    f.panel->refreshList();
    ASSERT_TRUE(f.panel->manualHeader());
    EXPECT_EQ(f.panel->manualCountLabel()->text(), QStringLiteral("(1 line)"));
    // Scene 2 shows one line: the hand-added line in that scene is counted under the manual header
    // instead.
    EXPECT_EQ(f.panel->headerFor("2")->countLabel()->text(), QStringLiteral("(1 lines)"));
    EXPECT_FALSE(f.panel->headerFor("1")->mergeButton()->isVisible());
    // Of scenes 1 and 2, only scene 2's header shows a merge button; the data differ in that scene
    // 2 also holds the hand-added line.
    EXPECT_TRUE(f.panel->headerFor("2")->mergeButton()->isVisible());
    EXPECT_TRUE(f.panel->legend()->isVisible());
    EXPECT_FALSE(f.panel->emptyState()->isVisible());
    // Numbered rows carry the insert button, the hand-added row the promote button.
    EXPECT_TRUE(f.row(0)->insertButton() && !f.row(0)->promoteButton());
    EXPECT_TRUE(f.row(4)->promoteButton() && !f.row(4)->insertButton());

    // One id: no buttons. Two of one scene: the lines button. Two scenes: both.
    f.row(0)->mergeCheckBox()->click();
    f.panel->refreshList();
    EXPECT_FALSE(f.panel->floatingMergeButtons()->isVisible());
    f.row(1)->mergeCheckBox()->click();
    f.panel->refreshList();
    EXPECT_TRUE(f.panel->floatingMergeButtons()->isVisible());
    EXPECT_EQ(f.panel->mergeLinesButton()->text(), QStringLiteral("Merge 2 lines"));
    EXPECT_FALSE(f.panel->mergeScenesButton()->isVisible());
    // Index 3 is in scene 3, so the selection now spans scenes 1 and 3: three lines, two scenes.
    f.row(3)->mergeCheckBox()->click();
    f.panel->refreshList();
    EXPECT_EQ(f.panel->mergeLinesButton()->text(), QStringLiteral("Merge 3 lines"));
    EXPECT_TRUE(f.panel->mergeScenesButton()->isVisible());
    EXPECT_EQ(f.panel->mergeScenesButton()->text(), QStringLiteral("Merge 2 Scenes"));
    EXPECT_TRUE(f.panel->toolbar()->findChild<QPushButton*>(QStringLiteral("toolbarMerge"))->isVisible());
    f.host.grab().save(rendersDir() + QStringLiteral("/classic-list-merge-selection.png"));
    // Clicking a box twice leaves the selection as it was.
    f.row(3)->mergeCheckBox()->click();
    f.row(3)->mergeCheckBox()->click();
    // The double click toggles index 3 off and on again, leaving the three ids.
    EXPECT_EQ(f.screen.selectedKeywordIds().size(), 3);

    f.panel->mergeLinesButton()->click();
    // 5 lines with 3 merged into one gives 3.
    EXPECT_EQ(f.state.keywords().size(), 3);
    EXPECT_EQ(f.state.statusMessage(), QStringLiteral("Merged 3 script lines into one"));
    f.panel->refreshList();
    EXPECT_FALSE(f.panel->floatingMergeButtons()->isVisible());

    // No lines: the empty state, whose button adds one.
    f.state.setKeywords({});
    f.panel->refreshList();
    EXPECT_TRUE(f.panel->emptyState()->isVisible());
    EXPECT_FALSE(f.panel->legend()->isVisible());
    // The toolbar's add control is hidden while the empty state offers its own button, found here
    // by object name.
    EXPECT_FALSE(f.panel->toolbarControl("Add Script Line")->isVisible());
    f.host.grab().save(rendersDir() + QStringLiteral("/classic-list-empty.png"));
    f.panel->emptyState()->findChild<QPushButton*>(QStringLiteral("emptyStateAdd"))->click();
    EXPECT_EQ(f.state.keywords().size(), 1);
}

TEST(ScriptKeywordsPanelTest, DropsMoveLinesIntoTheTargetScene)
{
    Fixture f(threeScenes(), false);
    // Scene 4 is selected but holds no line, so the list shows a placeholder for it.
    f.state.setSelectedScenes({ "1", "2", "3", "4" });
    // The drop payload is the line's id as text, without braces.
    const QString moving = f.id(0).toString(QUuid::WithoutBraces);

    // A hand-added row refuses; the line's own scene changes nothing.
    EXPECT_FALSE(f.row(4)->handleDrop({ moving }));
    dropText(f.row(1), moving);
    EXPECT_EQ(f.state.keywords()[0].sceneNumber, QStringLiteral("1"));

    dropText(f.row(3), moving);
    EXPECT_EQ(f.state.keywords()[0].sceneNumber, QStringLiteral("3"));
    EXPECT_EQ(f.state.statusMessage(), QStringLiteral("Moved 1 line to Scene 3"));

    // The placeholder of a selected scene without lines takes drops too.
    f.panel->refreshList();
    QWidget* placeholder = f.panel->placeholderFor("4");
    ASSERT_TRUE(placeholder);
    dropText(placeholder, moving);
    EXPECT_EQ(f.state.keywords()[0].sceneNumber, QStringLiteral("4"));
    f.panel->refreshList();
    // After the move scene 4 holds a line, so its placeholder is gone.
    EXPECT_FALSE(f.panel->placeholderFor("4"));
}

TEST(ScriptKeywordsPanelTest, OneRowEditsAtATime)
{
    Fixture f(threeScenes(), false);
    KeywordRow* first = f.row(0)->line();
    QTest::mouseDClick(first, Qt::LeftButton, Qt::NoModifier, QPoint(first->width() / 2, first->height() / 2));
    // The editing id lives on the screen; the row reflects it only after the next refresh.
    EXPECT_EQ(f.screen.editingKeywordId(), f.id(0));
    f.panel->refreshList();
    ASSERT_TRUE(first->isEditing());
    ASSERT_TRUE(first->dialogueField());
    EXPECT_EQ(first->dialogueField()->text(), QStringLiteral("Eins."));
    // Passes once the field has focus, or at once if the host window never became active.
    QTRY_VERIFY_WITH_TIMEOUT(first->dialogueField()->hasFocus() || !f.host.isActiveWindow(), 5000);
    QTest::keyClicks(first->dialogueField(), QStringLiteral(" typed"));
    f.host.grab().save(rendersDir() + QStringLiteral("/classic-list-editing.png"));

    // Starting in another row ends the first without saving what was typed there.
    KeywordRow* second = f.row(2)->line();
    second->editButton()->click();
    f.panel->refreshList();
    EXPECT_FALSE(first->isEditing());
    EXPECT_TRUE(second->isEditing());
    // The first row ended its edit without saving " typed".
    EXPECT_EQ(f.state.keywords()[0].dialogue, QStringLiteral("Eins."));

    // Save: the typed name upper-cased and trimmed, no undo step.
    const int steps = f.undo.undoCount();
    // The custom entry is picked by its item data; choosing it reveals the free text field.
    second->characterPicker()->setCurrentIndex(second->characterPicker()->findData(QStringLiteral("Custom...")));
    ASSERT_TRUE(second->customField()->isVisibleTo(second));
    QTest::keyClicks(second->customField(), QStringLiteral("  maria "));
    QTest::keyClick(second->dialogueField(), Qt::Key_Return);
    // "  maria " is trimmed and upper-cased to "MARIA".
    EXPECT_EQ(f.state.keywords()[2].character, QStringLiteral("MARIA"));
    EXPECT_FALSE(f.screen.editingKeywordId().has_value());
    EXPECT_EQ(f.undo.undoCount(), steps);

    // The enable toggle: no undo step, back again on a second click.
    f.row(2)->line()->toggleButton()->click();
    EXPECT_FALSE(f.state.keywords()[2].isSelected);
    f.row(2)->line()->toggleButton()->click();
    EXPECT_TRUE(f.state.keywords()[2].isSelected);
    EXPECT_EQ(f.undo.undoCount(), steps);
}

TEST(ScriptKeywordsPanelTest, SceneHeaderStartAndAddLine)
{
    QList<DialogueKeyword> lines = threeScenes();
    // A line with no scene falls under the "Unknown" header, whose start button stays hidden.
    lines << line("ZED", "Ohne Szene.", std::nullopt);
    Fixture f(lines, false);
    f.panel->refreshList();
    SceneHeaderView* header = f.panel->headerFor("2");
    ASSERT_TRUE(header);
    EXPECT_FALSE(f.panel->headerFor("Unknown")->startButton()->isVisibleTo(f.panel->headerFor("Unknown")));
    EXPECT_EQ(header->startButton()->text(), QStringLiteral("001"));

    header->startButton()->click();
    ASSERT_TRUE(header->renumberPopover() && header->renumberPopover()->isVisible());
    // The field shows the start as a plain integer ("1") while the button shows "001".
    EXPECT_EQ(header->renumberField()->text(), QStringLiteral("1"));
    header->renumberField()->clear();
    // A trailing space makes "26 " invalid: apply is disabled, and Return shows the error but
    // leaves the popover open.
    QTest::keyClicks(header->renumberField(), QStringLiteral("26 "));
    EXPECT_FALSE(header->applyButton()->isEnabled());
    QTest::keyClick(header->renumberField(), Qt::Key_Return);
    EXPECT_EQ(header->renumberErrorLabel()->text(), QStringLiteral("Enter a whole number."));
    EXPECT_TRUE(header->renumberPopover()->isVisible());
    f.host.grab().save(rendersDir() + QStringLiteral("/scene-header-start-refused.png"));
    header->renumberField()->clear();
    // Leading zeros are accepted: "0026" is stored as 26 and shown with three digits as "026".
    QTest::keyClicks(header->renumberField(), QStringLiteral("0026"));
    header->applyButton()->click();
    EXPECT_FALSE(header->renumberPopover()->isVisible());
    EXPECT_EQ(f.state.keywordDisplayNumbers().value(f.id(2)), QStringLiteral("026"));
    f.panel->refreshList();
    EXPECT_EQ(header->startButton()->text(), QStringLiteral("026"));
    EXPECT_EQ(f.row(2)->line()->badge()->text(), QStringLiteral("026"));

    // Add a line to scene 1: the scene's first speaker preselected, appended after its lines.
    SceneHeaderView* one = f.panel->headerFor("1");
    one->addLineButton()->click();
    ASSERT_TRUE(one->addLinePopover()->isVisible());
    // Scene 1 opens with ANNA, so ANNA is preselected.
    EXPECT_EQ(one->characterPicker()->currentText(), QStringLiteral("ANNA"));
    // Adding stays disabled until some dialogue is typed.
    EXPECT_FALSE(one->addButton()->isEnabled());
    QTest::keyClicks(one->dialogueField(), QStringLiteral("Neu."));
    QTest::keyClick(one->dialogueField(), Qt::Key_Return);
    EXPECT_FALSE(one->addLinePopover()->isVisible());
    ASSERT_EQ(f.state.keywords().size(), 7);
    // Scene 1 holds indices 0 and 1, so the appended line lands at index 2: 6 lines plus 1 gives
    // 7.
    EXPECT_EQ(f.state.keywords()[2].dialogue, QStringLiteral("Neu."));
    EXPECT_TRUE(f.state.keywords()[2].isManuallyAdded);
    f.panel->refreshList();
    // The added line is hand-added, so the manual count rises from one to two.
    EXPECT_EQ(f.panel->manualCountLabel()->text(), QStringLiteral("(2 lines)"));
}

TEST(ScriptKeywordsPanelTest, ALongScriptShowsAndUpdatesQuickly)
{
    QList<DialogueKeyword> lines;
    const QStringList speakers { "ANNA", "BEN", "CARL", "DORA", "EMIL", "FRIDA" };
    // 40 scenes of 30 lines each gives 1200 lines, with speakers rotating by scene plus line
    // index.
    for (int scene = 1; scene <= 40; ++scene) {
        for (int i = 0; i < 30; ++i)
            lines << line(speakers[(scene + i) % speakers.size()],
                          QStringLiteral("Zeile %1 der Szene %2, mit etwas mehr Text.").arg(i + 1).arg(scene),
                          QString::number(scene));
    }
    ModeGuard guard;
    EditorModeToggle::setUseBlockEditor(false);
    UndoManager undo;
    AppState state;
    state.setWindowUndoManager(&undo);
    state.setKeywords(lines);
    state.renumberAllKeywords();
    ScriptParsingScreen screen(state);
    QWidget host;
    host.resize(1000, 800);
    auto* layout = new QHBoxLayout(&host);

    // Times construction, showing and one pass of the event loop together.
    QElapsedTimer timer;
    timer.start();
    auto* panel = new ScriptKeywordsPanel(state, screen, &host);
    layout->addWidget(panel);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QCoreApplication::processEvents();
    const qint64 shown = timer.elapsed();
    // 1200 line rows plus 40 more items, as many as there are scenes.
    ASSERT_EQ(panel->listItems().size(), 1240);

    timer.restart();
    panel->rowFor(state.keywords()[600].id)->line()->toggleButton()->click();
    panel->refreshList();
    QCoreApplication::processEvents();
    const qint64 toggled = timer.elapsed();
    EXPECT_FALSE(panel->rowFor(state.keywords()[600].id)->line()->keyword().isSelected);

    timer.restart();
    KeywordRowModel::save(state, state.keywords()[700].id, { "ANNA", "Neu.", "", false });
    panel->refreshList();
    QCoreApplication::processEvents();
    const qint64 saved = timer.elapsed();
    EXPECT_EQ(panel->rowFor(state.keywords()[700].id)->line()->dialogueText(), QStringLiteral("Neu."));
    std::printf("[ScriptKeywordsPanelTest] 1200 lines in 40 scenes shown in %lld ms; toggle %lld ms; saved edit %lld ms\n",
                static_cast<long long>(shown), static_cast<long long>(toggled), static_cast<long long>(saved));
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer build without optimisation runs our code many times slower than the
    // program, and eight builds share the machine in CI: a generous ceiling there.
    const qint64 factor = 20;
#else
    const qint64 factor = 1;
#endif
    // The limits are in milliseconds: one second to show the list, 50 ms for each update.
    EXPECT_LT(shown, 1000 * factor);
    EXPECT_LT(toggled, 50 * factor);
    EXPECT_LT(saved, 50 * factor);
    // No fixture here, so the panel is deleted and deferred deletions are flushed before state and
    // screen go out of scope.
    delete panel;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
