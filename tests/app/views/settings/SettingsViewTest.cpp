// The settings window: tabs by developer mode and Alt, the migration at creation, and the
// Parsing, Display, Export, General and Advanced tabs writing through at once.
#include "SettingsTestSupport.h"

#include "ScopedEnv.h"
#include "export/FCPXMLFolderExporter.h"
#include "settings/SettingsKeys.h"
#include "views/settings/AdvancedSettingsTab.h"
#include "views/settings/DisplaySettingsTab.h"
#include "views/settings/ExportSettingsTab.h"
#include "views/settings/GeneralSettingsTab.h"
#include "views/settings/ParsingSettingsTab.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTabWidget>

using namespace settingstest;

namespace {
// Visible tab titles in order when developer mode is off and Alt has not been pressed.
const QStringList kSix { "Parsing", "Display", "Export", "LLM", "Shortcuts", "About" };

// Sends a hand-built key event straight to the widget, so exact combinations such as a Shift press
// with Alt already in the modifiers can be delivered. sendEvent returns after the event is
// handled.
void sendKey(QWidget* target, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent event(type, key, modifiers);
    QApplication::sendEvent(target, &event);
}
}

class SettingsViewTest : public SettingsFixture {};

TEST_F(SettingsViewTest, TabsByDeveloperModeAndAlt)
{
    SettingsView& window = open();
    EXPECT_EQ(window.visibleTabTitles(), kSix);
    EXPECT_EQ(window.currentTabTitle(), "Parsing");
    // Ctrl+Tab steps over the hidden "Advanced" tab.
    window.selectTab(SettingsView::LLM);
    window.tabs()->setCurrentIndex(SettingsView::Advanced);
    EXPECT_EQ(window.currentTabTitle(), "Shortcuts");
    window.tabs()->setCurrentIndex(SettingsView::Advanced);
    EXPECT_EQ(window.currentTabTitle(), "LLM");
    window.selectTab(SettingsView::Parsing);
    // The window is at least 760 × 400.
    EXPECT_GE(window.width(), 760);
    EXPECT_GE(window.height(), 400);

    // Alt pressed and released: "Advanced" appears after "LLM" and stays.
    sendKey(&window, QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    sendKey(&window, QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    // The reveal may happen after the event, so this waits up to 5 s.
    EXPECT_TRUE(QTest::qWaitFor([&]() { return window.developerTabRevealed(); }, 5000));
    EXPECT_EQ(window.visibleTabTitles(), (QStringList { "Parsing", "Display", "Export", "LLM", "Advanced", "Shortcuts", "About" }));

    // Developer mode on from the Advanced tab: "General" comes first, the window stays on its tab.
    window.selectTab(SettingsView::Advanced);
    window.advancedTab()->developerModeToggle()->click();
    EXPECT_TRUE(state->devMode());
    EXPECT_EQ(window.visibleTabTitles().first(), "General");
    // 8 titles: General plus the six plus Advanced, which stays revealed.
    EXPECT_EQ(window.visibleTabTitles().size(), 8);
    EXPECT_EQ(window.currentTabTitle(), "Advanced");
    EXPECT_TRUE(window.advancedTab()->developerModeOnLabel()->isVisibleTo(window.advancedTab()));

    // Closing hides "Advanced" again and stops watching keys.
    window.close();
    // After closing, the window no longer watches modifiers, so the Alt+Shift event below reveals
    // nothing.
    EXPECT_FALSE(window.isWatchingModifiers());
    EXPECT_FALSE(window.developerTabRevealed());
    sendKey(window.tabs(), QEvent::KeyPress, Qt::Key_Shift, Qt::AltModifier | Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_FALSE(window.developerTabRevealed());

    // Reopened in developer mode without Alt: seven tabs, "General" first and chosen.
    SettingsView& again = open();
    EXPECT_EQ(again.visibleTabTitles(), QStringList { "General" } + kSix);
    EXPECT_EQ(again.currentTabTitle(), "General");
}

TEST_F(SettingsViewTest, AltHeldAtOpeningOrWithOtherModifiers)
{
    // Alt held at opening gives 7 tabs. With developer mode and Ctrl also held it gives 8, so an
    // extra modifier does not block the reveal.
    EXPECT_EQ(open(Qt::AltModifier).visibleTabTitles().size(), 7);
    state->setDevMode(true);
    EXPECT_EQ(open(Qt::AltModifier | Qt::ControlModifier).visibleTabTitles().size(), 8);
    // Off again so that the next window starts with the six tabs.
    state->setDevMode(false);

    // Shift pressed while Alt is already held reveals it too.
    SettingsView& window = open();
    EXPECT_EQ(window.visibleTabTitles().size(), 6);
    // Shift without Alt in the modifiers reveals nothing.
    sendKey(&window, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_FALSE(window.developerTabRevealed());
    sendKey(&window, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&]() { return window.developerTabRevealed(); }, 5000));
}

TEST_F(SettingsViewTest, CreationRunsTheTransparencyMigration)
{
    // Opening without showing still migrates: fresh defaults get 0.9. With the key removed and
    // windowOpacity at 0.6, the key is copied as 0.6. Once the key exists, a later opacity of 0.3
    // leaves it at 0.6.
    open(Qt::NoModifier, false);
    EXPECT_EQ(defaults().value("windowGlassDarkness"), QJsonValue(0.9));
    defaults().remove("windowGlassDarkness");
    defaults().set("windowOpacity", 0.6);
    open(Qt::NoModifier, false);
    EXPECT_EQ(defaults().value("windowGlassDarkness"), QJsonValue(0.6));
    defaults().set("windowOpacity", 0.3);
    open(Qt::NoModifier, false);
    EXPECT_EQ(defaults().value("windowGlassDarkness"), QJsonValue(0.6));
}

TEST_F(SettingsViewTest, ParsingTabWritesItsKeys)
{
    ParsingSettingsTab& tab = *open().parsingTab();
    // A fresh installation.
    EXPECT_TRUE(tab.alternativeCommasToggle()->isChecked());
    EXPECT_TRUE(tab.trimDialogueToggle()->isChecked());
    EXPECT_FALSE(tab.autoLabelRejectsToggle()->isChecked());
    EXPECT_EQ(tab.characterCasePicker()->currentText(), "UPPERCASE");
    // Creating the window stored the migration key but not characterNameCase, so the picker's
    // UPPERCASE is a default, not a stored value.
    EXPECT_TRUE(defaults().keys().contains("windowGlassDarkness"));
    EXPECT_FALSE(defaults().contains("characterNameCase"));

    // activated is emitted by hand because setCurrentIndex does not emit it. Index 1 is stored as
    // "titlecase".
    tab.characterCasePicker()->setCurrentIndex(1);
    emit tab.characterCasePicker()->activated(1);
    EXPECT_EQ(defaults().optionalString("characterNameCase"), QStringLiteral("titlecase"));
    tab.alternativeCommasToggle()->click();
    EXPECT_EQ(defaults().optionalBool("useAlternativeCommas"), false);
    EXPECT_FALSE(state->useAlternativeCommas());  // the state's copy follows the key
    tab.autoLabelRejectsToggle()->click();
    EXPECT_EQ(defaults().optionalBool("autoLabelFCPXRejectsAsCrew"), true);

    // Reopening shows what is stored.
    ParsingSettingsTab& reopened = *open().parsingTab();
    EXPECT_EQ(reopened.characterCasePicker()->currentText(), "Title Case");
    EXPECT_FALSE(reopened.alternativeCommasToggle()->isChecked());
}

TEST_F(SettingsViewTest, DisplayPresetsAndPercentTexts)
{
    SettingsView& window = open();
    window.selectTab(SettingsView::Display);
    DisplaySettingsTab& tab = *window.displayTab();
    EXPECT_EQ(tab.percentLabel()->text(), "90%");  // the migration's value

    // Selects a preset and emits activated, as a user's choice would.
    auto choose = [&](int index) {
        tab.presetPicker()->setCurrentIndex(index);
        emit tab.presetPicker()->activated(index);
    };
    // Preset 1 writes its ID, base colour, an empty sidebar colour, delta 0.05 and darkness 0.4,
    // shown as 40%.
    choose(1);
    EXPECT_EQ(defaults().optionalString("corvelAppearancePresetID"), QStringLiteral("soft"));
    EXPECT_EQ(defaults().optionalString("corvelBaseColorHex"), QStringLiteral("#000000"));
    EXPECT_EQ(defaults().optionalString("corvelSidebarColorHex"), QString());
    EXPECT_EQ(defaults().optionalDouble("corvelSidebarDarknessDelta"), 0.05);
    EXPECT_EQ(defaults().optionalDouble("windowGlassDarkness"), 0.4);
    EXPECT_EQ(tab.percentLabel()->text(), "40%");

    choose(2);
    EXPECT_EQ(defaults().optionalString("corvelBaseColorHex"), QStringLiteral("#0D0D0D"));
    EXPECT_EQ(defaults().optionalString("corvelSidebarColorHex"), QStringLiteral("#121212"));
    EXPECT_EQ(defaults().optionalDouble("corvelSidebarDarknessDelta"), 0.0);
    EXPECT_EQ(tab.percentLabel()->text(), "95%");
    // Preset 0 clears the sidebar colour again and sets darkness 0.7, shown as 70%.
    choose(0);
    EXPECT_EQ(defaults().optionalString("corvelSidebarColorHex"), QString());
    EXPECT_EQ(tab.percentLabel()->text(), "70%");

    // The slider changes only the transparency; choosing the same preset again writes nothing.
    tab.transparencySlider()->setValue(20);
    EXPECT_EQ(defaults().optionalDouble("windowGlassDarkness"), 1.0);
    EXPECT_EQ(tab.percentLabel()->text(), "100%");
    // Choosing preset 0 while it is already selected keeps 1.0 instead of restoring 0.7.
    choose(0);
    EXPECT_EQ(defaults().optionalDouble("windowGlassDarkness"), 1.0);
    tab.transparencySlider()->setValue(0);
    EXPECT_EQ(tab.percentLabel()->text(), "0%");

    // An identifier that names no preset changes nothing else.
    defaults().set("corvelAppearancePresetID", QStringLiteral("neon"));
    EXPECT_EQ(defaults().optionalDouble("windowGlassDarkness"), 0.0);
    EXPECT_EQ(tab.presetPicker()->currentIndex(), -1);

    // All 21 values step / 20 must give step × 5 percent, for example 0.35 → "35%".
    for (int step = 0; step <= 20; ++step)
        EXPECT_EQ(DisplaySettingsTab::percentText(step / 20.0), QString::number(step * 5) + "%");
}

TEST_F(SettingsViewTest, ExportFolderCopyFollowsTheTab)
{
    QTemporaryDir homeFolder;
    // HOME points at a temporary folder, so "~/" paths resolve inside it.
    ScopedEnv fakeHome("HOME", homeFolder.path().toUtf8());
    SettingsView& window = open();
    ExportSettingsTab& tab = *window.exportTab();
    const QString xml = QStringLiteral("<?xml version=\"1.0\"?>\n<fcpxml version=\"1.13\"/>\n");

    // No folder: no copy.
    EXPECT_TRUE(tab.pathField()->text().isEmpty());
    // nullopt is also the result when a copy is saved (see below), so the checks that follow test
    // for the file instead.
    EXPECT_EQ(FCPXMLFolderExporter::saveIfConfigured(xml, "Keywords_Export"), std::nullopt);

    // Cancelling the panel changes nothing; choosing a folder stores its path and shows it.
    tab.setFolderPanel([](QWidget*) { return std::optional<QString>(); });
    tab.chooseButton()->click();
    EXPECT_FALSE(defaults().contains("defaultExportPath"));
    const QString chosen = homeFolder.filePath("Chosen");
    QDir().mkpath(chosen);
    tab.setFolderPanel([chosen](QWidget*) { return std::optional<QString>(chosen); });
    tab.chooseButton()->click();
    EXPECT_EQ(tab.pathField()->text(), chosen);
    // A fixed time, so the timestamped name (base, date, then hours, minutes and seconds, joined
    // with underscores) is known in advance.
    const QDateTime now(QDate(2026, 3, 14), QTime(9, 15, 2));
    EXPECT_EQ(FCPXMLFolderExporter::saveIfConfigured(xml, "Keywords_Export", now), std::nullopt);
    EXPECT_TRUE(QFile::exists(chosen + "/Keywords_Export_2026-03-14_091502.fcpxml"));

    // Without the timestamp the copy keeps one name.
    EXPECT_TRUE(tab.timestampToggle()->isChecked());
    // With the timestamp off, the copy uses only the base name.
    tab.timestampToggle()->click();
    EXPECT_EQ(defaults().optionalBool("includeTimestamp"), false);
    EXPECT_EQ(FCPXMLFolderExporter::saveIfConfigured(xml, "Keywords_Export", now), std::nullopt);
    EXPECT_TRUE(QFile::exists(chosen + "/Keywords_Export.fcpxml"));

    // A typed "~/" path names a folder under home, created when missing.
    tab.pathField()->setFocus();
    tab.pathField()->selectAll();
    // No Return and no focus change follow the typing, so the key is written while the text
    // changes.
    QTest::keyClicks(tab.pathField(), "~/Exports/Day 1");
    EXPECT_EQ(defaults().optionalString("defaultExportPath"), QStringLiteral("~/Exports/Day 1"));
    EXPECT_EQ(FCPXMLFolderExporter::saveIfConfigured(xml, "Keywords_Export", now), std::nullopt);
    // "Exports/Day 1" did not exist before this save.
    EXPECT_TRUE(QFile::exists(homeFolder.filePath("Exports/Day 1/Keywords_Export.fcpxml")));
}

TEST_F(SettingsViewTest, KeywordExportDefaultsWriteThroughTheState)
{
    ExportSettingsTab& tab = *open().exportTab();
    EXPECT_TRUE(tab.includeZusatztitelToggle()->isChecked());
    EXPECT_TRUE(tab.includeActionCutToggle()->isChecked());
    EXPECT_FALSE(tab.markRejectedToggle()->isChecked());
    EXPECT_EQ(tab.startHandleField()->text(), "0");
    tab.markRejectedToggle()->click();
    EXPECT_TRUE(state->markRejectedOutsideActionCutDefault());
    EXPECT_EQ(defaults().optionalBool("export.default.markRejectedOutsideActionCut"), true);
    tab.endHandleField()->setFocus();
    tab.endHandleField()->selectAll();
    // Typing alone writes both the state's default and its key, as with the path field.
    QTest::keyClicks(tab.endHandleField(), "12");
    EXPECT_EQ(state->keywordHandleEndFramesDefault(), 12);
    EXPECT_EQ(defaults().optionalInteger("export.default.handleEndFrames"), 12);
    // A text that is no whole number is not taken, and the field shows the value again.
    tab.startHandleField()->setFocus();
    tab.startHandleField()->selectAll();
    QTest::keyClicks(tab.startHandleField(), "ab");
    // editingFinished is emitted by hand. "ab" is refused, the state keeps 0 and the field shows
    // "0" again.
    emit tab.startHandleField()->editingFinished();
    EXPECT_EQ(state->keywordHandleStartFramesDefault(), 0);
    EXPECT_EQ(tab.startHandleField()->text(), "0");
}

TEST_F(SettingsViewTest, DeveloperModeOffResetsBothKeysAndTheEngine)
{
    state->setDevMode(true);
    // Alt at opening reveals the Advanced tab and its toggle.
    SettingsView& window = open(Qt::AltModifier);
    GeneralSettingsTab& general = *window.generalTab();
    general.showTimecodesToggle()->click();
    general.autoAdvanceToggle()->click();
    EXPECT_EQ(defaults().optionalBool("showTimecodes"), false);
    EXPECT_EQ(defaults().optionalBool("autoAdvancePhase"), false);
    // Set to v3 so that the reset to speechAnalyzer is visible.
    state->transcription().setModelVersion(TranscriptionModelVersion::v3);

    // Turning developer mode off stores false, sets showTimecodes and autoAdvancePhase back to
    // true, resets the engine and hides General.
    window.advancedTab()->developerModeToggle()->click();
    EXPECT_FALSE(state->devMode());
    EXPECT_EQ(defaults().optionalBool("developerMode"), false);
    EXPECT_EQ(defaults().optionalBool("showTimecodes"), true);
    EXPECT_EQ(defaults().optionalBool("autoAdvancePhase"), true);
    EXPECT_EQ(state->transcription().modelVersion(), TranscriptionModelVersion::speechAnalyzer);
    EXPECT_FALSE(window.visibleTabTitles().contains("General"));
    EXPECT_TRUE(general.showTimecodesToggle()->isChecked());  // follows the key
    EXPECT_FALSE(window.advancedTab()->developerModeOnLabel()->isVisibleTo(window.advancedTab()));

    // On again: the two keys stay as they are.
    defaults().set("showTimecodes", false);
    window.advancedTab()->developerModeToggle()->click();
    EXPECT_EQ(defaults().optionalBool("showTimecodes"), false);
}
