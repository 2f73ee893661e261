// The "Shortcuts" tab: the filtered list, recording keys through the key recorder (with the
// confirmation for taken and mini-timeline keys), clearing, reset, export and import.
#include "SettingsTestSupport.h"

#include "settings/ShortcutEditorModel.h"
#include "views/settings/KeyRecorder.h"
#include "views/settings/KeyboardSettingsTab.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

using namespace settingstest;

// Fixture for the Shortcuts tab. Every test starts from the fresh registry that SettingsFixture
// builds, so all default bindings hold when a test begins.
class KeyboardSettingsTabTest : public SettingsFixture {
protected:
    // Opens a new window on the Shortcuts tab and focuses the search field, because the tests send
    // every key to that field, either to type a filter or to be caught by the recorder.
    // processEvents after each step lets the tab switch and the focus change take effect before
    // the tab is used.
    KeyboardSettingsTab& showTab()
    {
        SettingsView& window = open();
        window.selectTab(SettingsView::Shortcuts);
        QApplication::processEvents();
        KeyboardSettingsTab& tab = *window.shortcutsTab();
        tab.searchField()->setFocus();
        QApplication::processEvents();
        return tab;
    }
    // Starts recording an action by clicking its key button.
    void record(KeyboardSettingsTab& tab, ShortcutAction action)
    {
        // ASSERT_* in this void helper returns only from the helper, so a failure here does not
        // stop the calling test.
        QAbstractButton* key = tab.keyButton(action);
        ASSERT_NE(key, nullptr);
        key->click();
        ASSERT_EQ(tab.recordingAction(), action);
        // The armed row shows "Press a key…" in place of its binding, and recordingAction names
        // that row.
        EXPECT_EQ(tab.keyButton(action)->text(), "Press a key\u2026");
    }
    // The text on the row's key button: the displayed binding, or the em dash when the action is
    // unbound.
    QString shown(KeyboardSettingsTab& tab, ShortcutAction action) { return tab.keyButton(action)->text(); }
};

TEST_F(KeyboardSettingsTabTest, FilterSectionsAndGestures)
{
    KeyboardSettingsTab& tab = showTab();
    using Sections = QList<QPair<QString, int>>;
    // The four sections hold 13 + 11 + 4 + 19 = 47 actions. That is the count the export test
    // later expects to be saved and applied.
    EXPECT_EQ(tab.shownSections(), (Sections { { "Playback & Transport", 13 }, { "Marking", 11 }, { "Zoom & View", 4 },
                                               { "Editing & Session", 19 } }));
    // The gesture table has 32 rows here, and it still has 32 after the "Scroll" filter below.
    EXPECT_EQ(tab.gestureRowCount(), 32);

    // Leading whitespace still matches "zoom". Only 3 of the 4 Zoom & View rows remain.
    QTest::keyClicks(tab.searchField(), " \tzoom");
    EXPECT_EQ(tab.shownSections(), (Sections { { "Zoom & View", 3 } }));
    tab.searchField()->setText("Scroll");  // the gestures table is not searched, and stays
    EXPECT_TRUE(tab.shownSections().isEmpty());
    EXPECT_TRUE(tab.gesturesSection()->isVisibleTo(&tab));
    EXPECT_EQ(tab.gestureRowCount(), 32);
    // Search also matches the displayed key symbols. The tab's list must equal
    // ShortcutEditorModel::filteredActions for the same text and registry, and the non-empty check
    // keeps that equality from passing on two empty lists.
    tab.searchField()->setText("\u2318");
    EXPECT_EQ(tab.filteredActions(), ShortcutEditorModel::filteredActions("\u2318", *shortcuts));
    EXPECT_FALSE(tab.filteredActions().isEmpty());
    tab.searchField()->setText("\u2014");  // nothing unbound yet: only the labels with an em dash
    EXPECT_EQ(tab.shownSections(), (Sections { { "Editing & Session", 2 } }));

    // Clearing a bound row shows "—" at once and disables its clear button.
    tab.searchField()->clear();
    // Asserted first so that the click below is known to unbind a bound row, not to press a
    // disabled button.
    ASSERT_TRUE(tab.clearButton(ShortcutAction::toggleSkimming)->isEnabled());
    tab.clearButton(ShortcutAction::toggleSkimming)->click();
    QApplication::processEvents();
    EXPECT_EQ(shown(tab, ShortcutAction::toggleSkimming), "\u2014");
    EXPECT_FALSE(tab.clearButton(ShortcutAction::toggleSkimming)->isEnabled());
    // Once the row shows the dash, the same search lists it too. The list is compared in order:
    // toggleSkimming, then the two rippleTrim rows matched by their labels.
    tab.searchField()->setText("\u2014");
    EXPECT_EQ(tab.filteredActions(), (QList<ShortcutAction> { ShortcutAction::toggleSkimming, ShortcutAction::rippleTrimStart,
                                                              ShortcutAction::rippleTrimEnd }));
}

TEST_F(KeyboardSettingsTabTest, RebindZoomToFitToCommandRAfterConfirmation)
{
    KeyboardSettingsTab& tab = showTab();
    record(tab, ShortcutAction::zoomToFit);
    QTest::keyClick(tab.searchField(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_FALSE(tab.recordingAction().has_value());
    EXPECT_TRUE(tab.searchField()->text().isEmpty());  // consumed, not typed
    ASSERT_TRUE(tab.pendingRebind().has_value());
    QMessageBox* alert = tab.activeAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "\u2318R is already used");
    EXPECT_EQ(alert->informativeText(), "Currently bound to Replace with next existing keyword. Rebinding Zoom to fit to "
                                        "it will take the key from there.");
    // Cancel is the default button, so pressing Return in the alert keeps the old binding.
    EXPECT_EQ(alert->defaultButton()->text(), alert->button(QMessageBox::Cancel)->text());

    // Cancel changes nothing.
    click(alert, alert->button(QMessageBox::Cancel)->text());
    EXPECT_FALSE(tab.pendingRebind().has_value());
    // zoomToFit still has its default key after the cancel.
    EXPECT_EQ(shortcuts->binding(ShortcutAction::zoomToFit).displayString(), "\u21e7Z");

    record(tab, ShortcutAction::zoomToFit);
    QTest::keyClick(tab.searchField(), Qt::Key_R, Qt::ControlModifier);
    // Confirming moves the key: zoomToFit shows it, and the previous holder becomes unbound and
    // shows the dash.
    click(tab.activeAlert(), "Rebind Anyway");
    EXPECT_EQ(shown(tab, ShortcutAction::zoomToFit), "\u2318R");
    EXPECT_EQ(shown(tab, ShortcutAction::replaceKeywordWithNext), "\u2014");

    // The binding survives a restart of the registry.
    ShortcutCenter restarted(home.filePath("keyboard-bindings.json"), UserDefaults::shared());
    EXPECT_EQ(restarted.binding(ShortcutAction::zoomToFit).displayString(), "\u2318R");
    EXPECT_TRUE(restarted.binding(ShortcutAction::replaceKeywordWithNext).isUnbound());

    // Recording the key the action already has binds it again without a question.
    record(tab, ShortcutAction::zoomToFit);
    QTest::keyClick(tab.searchField(), Qt::Key_R, Qt::ControlModifier);
    // The key's current owner is the action being recorded, so no pending rebind is made.
    EXPECT_FALSE(tab.pendingRebind().has_value());
    EXPECT_EQ(shown(tab, ShortcutAction::zoomToFit), "\u2318R");
}

TEST_F(KeyboardSettingsTabTest, MiniTimelineKeysAsk)
{
    KeyboardSettingsTab& tab = showTab();
    record(tab, ShortcutAction::zoomToFit);
    // Plain 1 gets the same "already used" alert, but its explanation names its Mini-Timeline role
    // instead of another action.
    QTest::keyClick(tab.searchField(), Qt::Key_1);
    ASSERT_NE(tab.activeAlert(), nullptr);
    EXPECT_EQ(tab.activeAlert()->text(), "1 is already used");
    EXPECT_EQ(tab.activeAlert()->informativeText(),
              "In the Mini-Timeline this key is assigning Keyword #1 to the selection \u2014 that stops working on this "
              "key. Rebinding Zoom to fit to it will take the key from there.");
    click(tab.activeAlert(), tab.activeAlert()->button(QMessageBox::Cancel)->text());

    record(tab, ShortcutAction::zoomToFit);
    QTest::keyClick(tab.searchField(), Qt::Key_J);
    ASSERT_TRUE(tab.pendingRebind().has_value());
    // Only the role phrase is checked for J. It names the backward shuttle.
    EXPECT_TRUE(tab.activeAlert()->informativeText().contains("the J shuttle (backward)"));
    click(tab.activeAlert(), tab.activeAlert()->button(QMessageBox::Cancel)->text());

    // Ctrl+1 and Alt+J are not reserved: bound at once.
    record(tab, ShortcutAction::zoomToFit);
    QTest::keyClick(tab.searchField(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_FALSE(tab.pendingRebind().has_value());
    // The Ctrl prefix followed by the digit, bound at once.
    EXPECT_EQ(shown(tab, ShortcutAction::zoomToFit), "\u23181");
    record(tab, ShortcutAction::zoomIn);
    QTest::keyClick(tab.searchField(), Qt::Key_J, Qt::AltModifier);
    EXPECT_FALSE(tab.pendingRebind().has_value());
    EXPECT_EQ(shown(tab, ShortcutAction::zoomIn), "\u2325J");
}

TEST_F(KeyboardSettingsTabTest, RecorderEscapeModifiersAndShortcuts)
{
    KeyboardSettingsTab& tab = showTab();
    int saves = 0;
    // A window-level Ctrl+S action with a counter shows whether a key reached the window's
    // shortcuts or was taken by the recorder.
    auto* save = new QAction(view.get());
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    view->addAction(save);
    QObject::connect(save, &QAction::triggered, [&]() { ++saves; });
    QTest::keyClick(tab.searchField(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 1);  // not recording: the shortcut runs

    // Escape ends the recording without a change.
    const Shortcut before = shortcuts->binding(ShortcutAction::zoomToFit);
    record(tab, ShortcutAction::zoomToFit);
    QTest::keyClick(tab.searchField(), Qt::Key_Escape);
    EXPECT_FALSE(tab.recordingAction().has_value());
    EXPECT_EQ(shortcuts->binding(ShortcutAction::zoomToFit), before);
    EXPECT_EQ(tab.activeAlert(), nullptr);

    // A lone modifier does not end it; an undecodable key ends it silently.
    record(tab, ShortcutAction::zoomToFit);
    // Shift pressed and released on its own leaves the same action armed.
    QTest::keyPress(tab.searchField(), Qt::Key_Shift);
    QTest::keyRelease(tab.searchField(), Qt::Key_Shift);
    EXPECT_EQ(tab.recordingAction(), ShortcutAction::zoomToFit);
    QTest::keyClick(tab.searchField(), Qt::Key_F5);
    EXPECT_FALSE(tab.recordingAction().has_value());
    EXPECT_EQ(shortcuts->binding(ShortcutAction::zoomToFit), before);

    // Clicking the recording row's button again cancels; another row's button moves it.
    record(tab, ShortcutAction::zoomToFit);
    tab.keyButton(ShortcutAction::zoomIn)->click();
    EXPECT_EQ(tab.recordingAction(), ShortcutAction::zoomIn);
    tab.keyButton(ShortcutAction::zoomIn)->click();
    EXPECT_FALSE(tab.recordingAction().has_value());
    // Cancelling by clicking the armed row's button also disarms the recorder, not only the tab's
    // recording state.
    EXPECT_FALSE(tab.recorder()->isArmed());

    // Ctrl+S is recorded, not run; typed keys afterwards reach the field.
    record(tab, ShortcutAction::zoomToFit);
    // While armed, Ctrl+S goes to the recorder. The counter stays at 1, and the key is reported as
    // already taken.
    QTest::keyClick(tab.searchField(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 1);
    ASSERT_NE(tab.activeAlert(), nullptr);
    EXPECT_EQ(tab.activeAlert()->text(), "\u2318S is already used");
    click(tab.activeAlert(), tab.activeAlert()->button(QMessageBox::Cancel)->text());
    // Focus is put back on the field before typing, so the check depends on the recorder and not
    // on where focus went after the alert.
    tab.searchField()->setFocus();
    QTest::keyClicks(tab.searchField(), "zo");
    EXPECT_EQ(tab.searchField()->text(), "zo");

    // Removing the tab while recording removes the recorder's filter.
    record(tab, ShortcutAction::zoomToFit);
    // Destroying the view while recording destroys the tab. A new line edit must still receive
    // typed text, which it would not if a filter left behind kept swallowing keys.
    view.reset();
    QLineEdit field;
    field.show();
    QTest::keyClicks(&field, "ok");
    EXPECT_EQ(field.text(), "ok");
}

TEST_F(KeyboardSettingsTabTest, ResetExportAndImport)
{
    KeyboardSettingsTab& tab = showTab();
    // playPause is unbound first so that the reset is visible: Cancel leaves it unbound, and
    // "Reset" restores "Space".
    shortcuts->setBinding(Shortcut::unbound(), ShortcutAction::playPause);
    tab.resetButton()->click();
    ASSERT_NE(tab.activeAlert(), nullptr);
    EXPECT_EQ(tab.activeAlert()->text(), "Reset all shortcuts?");
    // The cast is needed because defaultButton returns a QPushButton* while button returns a
    // QAbstractButton*. Comparing the pointers checks that Cancel is the default.
    EXPECT_EQ(static_cast<QAbstractButton*>(tab.activeAlert()->defaultButton()), tab.activeAlert()->button(QMessageBox::Cancel));
    click(tab.activeAlert(), tab.activeAlert()->button(QMessageBox::Cancel)->text());
    EXPECT_TRUE(shortcuts->binding(ShortcutAction::playPause).isUnbound());
    tab.resetButton()->click();
    click(tab.activeAlert(), "Reset");
    EXPECT_EQ(shown(tab, ShortcutAction::playPause), "Space");

    // Export: a cancelled panel says nothing; a saved file reports 47.
    const QString file = home.filePath("Kestrune Pro Shortcuts.json");
    QString proposed;
    // The save panel is replaced by a lambda that records the proposed file name and returns an
    // empty optional, which the tab treats as a cancelled panel with no alert.
    tab.setSavePanel([&](QWidget*, const QString& name) {
        proposed = name;
        return std::optional<QString>();
    });
    tab.exportButton()->click();
    EXPECT_EQ(proposed, "Kestrune Pro Shortcuts.json");
    EXPECT_EQ(tab.activeAlert(), nullptr);
    tab.setSavePanel([&](QWidget*, const QString&) { return std::optional<QString>(file); });
    // copyKeywords is unbound before export, yet the message still counts 47, so unbound actions
    // are exported too. After the reset and import it shows the dash again, which proves the file
    // carried the unbound state.
    shortcuts->setBinding(Shortcut::unbound(), ShortcutAction::copyKeywords);
    tab.exportButton()->click();
    ASSERT_TRUE(tab.resultAlert().has_value());
    EXPECT_EQ(tab.resultAlert()->title, "Shortcuts exported");
    EXPECT_EQ(tab.resultAlert()->message, "Saved 47 keyboard shortcuts to Kestrune Pro Shortcuts.json.");
    click(tab.activeAlert(), "OK");

    // Re-import: 47 applied and no further paragraph.
    shortcuts->resetToDefaults();
    tab.setOpenPanel([&](QWidget*) { return std::optional<QString>(file); });
    tab.importButton()->click();
    ASSERT_TRUE(tab.resultAlert().has_value());
    EXPECT_EQ(tab.resultAlert()->title, "Shortcuts imported");
    EXPECT_EQ(tab.resultAlert()->message, "Applied 47 keyboard shortcuts from Kestrune Pro Shortcuts.json.");
    EXPECT_EQ(shown(tab, ShortcutAction::copyKeywords), "\u2014");
    click(tab.activeAlert(), "OK");

    // Failures leave the bindings unchanged.
    struct Failure {
        QByteArray content;
        QString message;
    };
    // The cases are a top-level array, a file of format version 2 where only 1 is read, and a
    // version 1 file whose only binding names an unknown action.
    const QList<Failure> failures {
        { "[1, 2]", "This is not a Kestrune Pro keyboard-shortcut file. (the document is not a JSON object)" },
        { R"({"formatVersion":2,"app":"Kestrune Pro","exportedAt":"2026-01-01T00:00:00Z","bindings":{}})",
          "This file uses shortcut format version 2; this version of Kestrune Pro reads format 1. Export it again from "
          "the app that wrote it." },
        { R"({"formatVersion":1,"app":"Kestrune Pro","exportedAt":"2026-01-01T00:00:00Z","bindings":{"futureThing":{"key":"x","modifiers":0}}})",
          "The file is readable but contains no shortcut this version of Kestrune Pro knows. Nothing was changed." },
    };
    // Snapshot taken after the successful import. Each failed import must leave the bindings equal
    // to it.
    const ShortcutCenter::Bindings bindings = shortcuts->bindings();
    for (const Failure& failure : failures) {
        // Adds the file content to any failure reported in this iteration.
        SCOPED_TRACE(failure.content.toStdString());
        QFile bad(home.filePath("bad.json"));
        // Truncate stops a shorter content from keeping the tail of an earlier, longer one.
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
        bad.write(failure.content);
        bad.close();
        // The lambda holds bad by reference. It is called only during the click below, while bad
        // is still alive.
        tab.setOpenPanel([&](QWidget*) { return std::optional<QString>(bad.fileName()); });
        tab.importButton()->click();
        ASSERT_TRUE(tab.resultAlert().has_value());
        EXPECT_EQ(tab.resultAlert()->title, "Import failed");
        EXPECT_EQ(tab.resultAlert()->message, failure.message);
        EXPECT_EQ(shortcuts->bindings(), bindings);
        click(tab.activeAlert(), "OK");
    }
}
