// The classic script list as a new user meets it, in the whole window: a parsed three-scene
// screenplay; the user picks "Classic List", edits a row, starts scene 12 at 0026, splits a line
// in three with the sheet (Ctrl+Z undoes the split, redo brings it back), drops a line
// onto another scene; the saved session holds every change. (Merging selected lines through the
// floating button is covered by ScriptKeywordsPanelTest.)
// Pictures of each step go to build/test/scriptlist-renders/.
#include "app/scriptintake/ScriptIntakeTestSupport.h"
#include "app/views/window/WindowTestSupport.h"

#include "CorvelChip.h"
#include "MainWindow.h"
#include "core/UndoManager.h"
#include "core/UserDefaults.h"
#include "scriptintake/ScriptParsingScreen.h"
#include "views/scriptintake/EditorModeToggle.h"
#include "views/scriptintake/KeywordRow.h"
#include "views/scriptintake/PDFScriptDropZone.h"
#include "views/scriptintake/SceneHeaderView.h"
#include "views/scriptintake/ScriptInputPanel.h"
#include "views/scriptintake/ScriptKeywordsPanel.h"
#include "views/scriptintake/ScriptLineListRow.h"
#include "views/scriptintake/ScriptParsingView.h"
#include "views/scriptintake/ScriptSplitKeywordSheet.h"
#include "views/window/ContentView.h"
#include "views/window/WorkArea.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <gtest/gtest.h>

using namespace windowtest;

namespace {

QString rendersDir()
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/scriptlist-renders");
    QDir().mkpath(dir);
    return dir;
}

qsizetype indexOf(const AppState& state, const QString& dialogue)
{
    const QList<DialogueKeyword> lines = state.keywords();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].dialogue == dialogue)
            return i;
    }
    return -1;
}

}

class ClassicListInUseTest : public WindowTest {};

TEST_F(ClassicListInUseTest, EditRenumberSplitDragAndMergeInTheClassicList)
{
    scriptIntakeTest::SettingsGuard settings;
    struct ModeRestore {
        QJsonValue value = UserDefaults::shared().value(EditorModeToggle::settingsKey());
        ~ModeRestore() { UserDefaults::shared().set(EditorModeToggle::settingsKey(), value); }
    } restoreMode;
    UserDefaults::shared().remove(EditorModeToggle::settingsKey());
    QTemporaryDir dir;
    state->setWatermarkTexts(QString());

    MainWindow window(*state, *sessions);
    window.resize(1400, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    state->setHighestCompletedPhase(WorkflowPhase::transcribe);
    state->setCurrentPhase(WorkflowPhase::scriptParsing);
    auto* page = qobject_cast<ScriptParsingView*>(window.content()->workArea()->currentPage());
    ASSERT_TRUE(page && page->screen() && page->keywordsPanel());
    ScriptParsingScreen& screen = *page->screen();
    // The test drives every gesture from one turn of the event loop: one undo group per gesture,
    // as separate clicks of a user give.
    ASSERT_TRUE(state->windowUndoManager());
    state->windowUndoManager()->setGroupsByEvent(false);
    ScriptKeywordsPanel& panel = *page->keywordsPanel();
    const auto idle = [&]() {
        return scriptIntakeTest::waitFor([&]() { return !screen.isIntakeRunning() && !state->isProcessing(); }, 60000);
    };

    // A screenplay of scenes 11, 12 and 13, two lines each.
    const QString pdf = dir.filePath(QStringLiteral("Drehbuch.pdf"));
    ASSERT_TRUE(scriptIntakeTest::writeScreenplay(pdf, { "11", "12", "13" }));
    page->inputPanel()->dropZone()->dropFiles({ pdf });
    ASSERT_TRUE(scriptIntakeTest::waitFor([&]() { return state->loadedPDFURL().has_value(); }, 60000));
    ASSERT_TRUE(idle());
    // No event names scenes: the user ticks the three scenes.
    for (const QString& scene : { QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13") }) {
        screen.toggleScene(scene);
        ASSERT_TRUE(idle());
    }
    ASSERT_TRUE(scriptIntakeTest::waitFor([&]() { return state->keywords().size() == 6; }, 60000));

    // A fresh installation shows the Block Editor; the user picks the Classic List.
    EXPECT_TRUE(panel.editorPanel());
    QTest::mouseClick(panel.modeToggle()->classicListChip(), Qt::LeftButton);
    ASSERT_FALSE(panel.editorPanel());
    const auto row = [&](const QString& dialogue) -> ScriptLineListRow* {
        panel.refreshList();
        const qsizetype at = indexOf(*state, dialogue);
        return at < 0 ? nullptr : panel.rowFor(state->keywords()[at].id);
    };
    ASSERT_TRUE(row(QStringLiteral("Szene 11 eins.")));
    window.grab().save(rendersDir() + QStringLiteral("/01-classic-list.png"));

    // Edit a row: double-click, type, Return.
    KeywordRow* edited = row(QStringLiteral("Szene 11 zwei."))->line();
    QTest::mouseDClick(edited, Qt::LeftButton, Qt::NoModifier, edited->rect().center());
    panel.refreshList();
    ASSERT_TRUE(edited->isEditing());
    QLineEdit* field = edited->dialogueField();
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Szene elf, neu gesagt."));
    window.grab().save(rendersDir() + QStringLiteral("/02-editing-a-row.png"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_GE(indexOf(*state, QStringLiteral("Szene elf, neu gesagt.")), 0);

    // Scene 12 starts at 0026.
    panel.refreshList();
    SceneHeaderView* twelve = panel.headerFor(QStringLiteral("12"));
    ASSERT_TRUE(twelve);
    QTest::mouseClick(twelve->startButton(), Qt::LeftButton);
    ASSERT_TRUE(twelve->renumberPopover()->isVisible());
    twelve->renumberField()->selectAll();
    QTest::keyClicks(twelve->renumberField(), QStringLiteral("0026"));
    window.grab().save(rendersDir() + QStringLiteral("/03-scene-12-start.png"));
    QTest::mouseClick(twelve->applyButton(), Qt::LeftButton);
    const QUuid firstOf12 = state->keywords()[indexOf(*state, QStringLiteral("Szene 12 eins."))].id;
    EXPECT_EQ(state->keywordDisplayNumbers().value(firstOf12), QStringLiteral("026"));
    panel.refreshList();
    EXPECT_EQ(twelve->startButton()->text(), QStringLiteral("026"));

    // Split "Szene 13 eins." in three at characters 5 and 8 with the sheet.
    const QList<DialogueKeyword> beforeSplit = state->keywords();
    QTest::mouseClick(row(QStringLiteral("Szene 13 eins."))->line()->splitButton(), Qt::LeftButton);
    ASSERT_TRUE(scriptIntakeTest::waitFor([&]() { return page->splitSheet() && page->splitSheet()->isVisible(); }));
    ScriptSplitKeywordSheet* sheet = page->splitSheet();
    EXPECT_EQ(sheet->splitMode(), ScriptSplitKeywordSheet::SplitMode::byPosition); // one sentence
    ASSERT_TRUE(sheet->splitField());
    QTest::keyClicks(sheet->splitField(), QStringLiteral("5, 8"));
    sheet->window()->grab().save(rendersDir() + QStringLiteral("/04-split-sheet.png"));
    QTest::mouseClick(sheet->splitButton(), Qt::LeftButton);
    ASSERT_TRUE(scriptIntakeTest::waitFor([&]() { return !page->splitSheet(); }));
    const QList<DialogueKeyword> afterSplit = state->keywords();
    ASSERT_EQ(afterSplit.size(), 8);
    const qsizetype cut = indexOf(*state, QStringLiteral("Szene"));
    ASSERT_GE(cut, 0);
    EXPECT_EQ(afterSplit[cut + 1].dialogue, QStringLiteral("13"));
    EXPECT_EQ(afterSplit[cut + 2].dialogue, QStringLiteral("eins."));
    EXPECT_EQ(state->statusMessage(), QStringLiteral("Split script line into 3 parts"));
    window.grab().save(rendersDir() + QStringLiteral("/05-after-split.png"));

    // Ctrl+Z undoes the split; redo brings it back.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Away from the text fields, so that the keys reach the window's undo.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(scriptIntakeTest::waitFor([&]() { return state->keywords().size() == 6; }));
    EXPECT_EQ(state->keywords(), beforeSplit);
    state->windowUndoManager()->redo();
    ASSERT_TRUE(scriptIntakeTest::waitFor([&]() { return state->keywords().size() == 8; }));
    EXPECT_EQ(state->keywords(), afterSplit);

    // Drop "Szene 11 eins." onto a line of scene 13.
    const QUuid moved = state->keywords()[indexOf(*state, QStringLiteral("Szene 11 eins."))].id;
    ScriptLineListRow* target = row(QStringLiteral("eins."));
    ASSERT_TRUE(target) << qPrintable(QStringList([&]() { QStringList d; for (const auto& k : state->keywords()) d << k.dialogue; return d; }()).join(" | "));
    QMimeData mime;
    mime.setText(moved.toString(QUuid::WithoutBraces));
    QDragEnterEvent enter(target->rect().center(), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(target->rect().center()), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(state->keywordFor(moved)->sceneNumber, QStringLiteral("13"));
    window.grab().save(rendersDir() + QStringLiteral("/06-after-drop.png"));

    // The saved session holds every change.
    ASSERT_TRUE(sessions->save(*state));
    ASSERT_TRUE(sessions->currentSessionId());
    AppState reloaded;
    sessions->load(*sessions->currentSessionId(), reloaded);
    EXPECT_EQ(reloaded.keywords(), state->keywords());
    EXPECT_GE(indexOf(reloaded, QStringLiteral("Szene elf, neu gesagt.")), 0);
    EXPECT_EQ(reloaded.sceneStartNumbers().value(QStringLiteral("12")), 26);
    EXPECT_GE(indexOf(reloaded, QStringLiteral("13")), 0);
    EXPECT_EQ(reloaded.keywordFor(moved)->sceneNumber, QStringLiteral("13"));
}
