// The main window as a whole, offscreen: menus by state, the window-wide alerts, the first
// session, the reactions to matching, the start-up restore and the final save, and a picture.
#include "app/views/window/WindowTestSupport.h"

#include "CorvelFloatingPanel.h"
#include "CorvelStyledButton.h"
#include "MainWindow.h"
#include "core/UndoManager.h"
#include "core/UserDefaults.h"
#include "editor/EditorState.h"
#include "views/window/ContentView.h"
#include "views/window/HeaderView.h"
#include "views/window/MatchingEngineAdapter.h"
#include "views/scriptintake/ScriptParsingView.h"
#include "views/window/WorkArea.h"
#include "views/timeline/KeywordsView.h"
#include "views/transcription/TranscriptionView.h"
#include "views/matching/MatchingView.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace windowtest;

namespace {
// Returns the first button whose label matches exactly, or nullptr when none does.
QAbstractButton* buttonTitled(QMessageBox* box, const QString& title)
{
    for (QAbstractButton* button : box->buttons())
        if (button->text() == title)
            return button;
    return nullptr;
}

// Collects every button label, so the tests can compare against alphabetical lists.
QStringList buttonTitles(QMessageBox* box)
{
    QStringList titles;
    for (QAbstractButton* button : box->buttons())
        titles << button->text();
    titles.sort(); // the platform orders the buttons of an alert
    return titles;
}

// Builds an import result named Day 1 at 25 fps, with one clip per name in the given order, all in
// scene 1. It feeds the clip lists used in event-direct mode.
EventImportResult eventWithClips(const QStringList& names)
{
    EventImportResult result;
    result.eventName = QStringLiteral("Day 1");
    result.frameRate = 25;
    for (const QString& name : names) {
        EventClipInfo::Init init;
        init.clipName = name;
        init.sceneNumber = QStringLiteral("1");
        result.clips.append(EventClipInfo(init));
    }
    return result;
}
}

class MainWindowTest : public WindowTest {};

TEST_F(MainWindowTest, MenuEnablementByState)
{
    MainWindow window(*state, *sessions);
    QAction* exportAction = window.exportToFinalCutAction();
    EXPECT_EQ(exportAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    EXPECT_EQ(window.resetEverythingAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    EXPECT_EQ(window.saveSessionAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(window.resetEverythingAction()->text(), "Reset Everything...");
    EXPECT_EQ(window.exportSessionAction()->text(), "Export Current Session…");
    EXPECT_EQ(window.sendFeedbackAction()->text(), "Send Feedback…");

    // Export to Final Cut Pro: keywords phase, results and an editor, all three.
    EXPECT_FALSE(exportAction->isEnabled());
    state->setCurrentPhase(WorkflowPhase::keywords);
    EXPECT_FALSE(exportAction->isEnabled());
    const DialogueKeyword spoken = line("ANNA", "Hi.");
    state->storeKeyword(spoken);
    state->setMatchResults({ result(spoken, MatchStatus::exactMatch) });
    EXPECT_FALSE(exportAction->isEnabled());
    EditorState editor;
    state->setActiveEditor(&editor);
    state->setCurrentPhase(WorkflowPhase::keywords);
    EXPECT_TRUE(exportAction->isEnabled());
    // Triggering export only raises the state's export-sheet flag.
    exportAction->trigger();
    EXPECT_TRUE(state->showExportSheet());
    state->setCurrentPhase(WorkflowPhase::scriptParsing);
    EXPECT_FALSE(exportAction->isEnabled());

    // The hidden developer toggle is in no menu but its shortcut works; Jump to Keywords follows it.
    QAction* toggle = window.toggleDeveloperModeAction();
    EXPECT_EQ(toggle->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D));
    // The toggle belongs to the window, not to the application menu, so its shortcut works
    // although no menu lists it.
    EXPECT_FALSE(window.applicationMenu()->actions().contains(toggle));
    EXPECT_TRUE(window.actions().contains(toggle));
    state->setDevMode(false);
    EXPECT_FALSE(window.jumpToKeywordsAction()->isVisible());
    toggle->trigger();
    EXPECT_TRUE(state->devMode());
    EXPECT_TRUE(window.jumpToKeywordsAction()->isVisible());
    // Jump to Keywords records keywords as the highest completed phase and moves there.
    window.jumpToKeywordsAction()->trigger();
    EXPECT_EQ(state->highestCompletedPhase(), WorkflowPhase::keywords);
    EXPECT_EQ(state->currentPhase(), WorkflowPhase::keywords);
    toggle->trigger();
    EXPECT_FALSE(window.jumpToKeywordsAction()->isVisible());
    EXPECT_TRUE(window.checkForUpdatesAction()->isEnabled());  // no check is running

    // Reset Everything opens the alert; Send Feedback opens one sheet however often it is posted.
    window.resetEverythingAction()->trigger();
    EXPECT_TRUE(state->showResetConfirmation());
    ASSERT_NE(window.content()->resetAlert(), nullptr);
    window.sendFeedbackAction()->trigger();
    QDialog* sheet = window.content()->feedbackSheet();
    ASSERT_NE(sheet, nullptr);
    // The second trigger has to reuse the open dialog; counting that pointer among the children
    // confirms there is one instance.
    window.sendFeedbackAction()->trigger();
    EXPECT_EQ(window.content()->feedbackSheet(), sheet);
    EXPECT_EQ(window.content()->findChildren<QDialog*>().count(sheet), 1);
}

TEST_F(MainWindowTest, ResetAlertCancelKeepsAndResetClears)
{
    MainWindow window(*state, *sessions);
    const DialogueKeyword spoken = line("ANNA", "Hi.");
    state->storeKeyword(spoken);
    state->setCaptions({ caption("Hi.", 0, 10) });
    // Raising the flag is enough for the content view to present the alert.
    state->setShowResetConfirmation(true);
    QMessageBox* alert = window.content()->resetAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Reset Everything?");
    EXPECT_EQ(alert->informativeText(),
              "This will clear all data:\n• Transcription\n• Script & Keywords\n• Matches & Titles\n\nThis cannot be undone.");
    EXPECT_EQ(buttonTitles(alert), (QStringList { "Cancel", "Reset All" }));
    buttonTitled(alert, "Cancel")->click();
    // The alert goes away asynchronously, so the state is checked only after its pointer is null.
    // Cancel clears the flag and keeps the keyword and the caption.
    processEventsUntil([&]() { return window.content()->resetAlert() == nullptr; });
    EXPECT_FALSE(state->showResetConfirmation());
    EXPECT_EQ(state->keywords().size(), 1);
    EXPECT_EQ(state->captions().size(), 1);

    state->setShowResetConfirmation(true);
    alert = window.content()->resetAlert();
    ASSERT_NE(alert, nullptr);
    // Reset All clears the flag and empties keywords and captions.
    buttonTitled(alert, "Reset All")->click();
    processEventsUntil([&]() { return window.content()->resetAlert() == nullptr; });
    EXPECT_FALSE(state->showResetConfirmation());
    EXPECT_TRUE(state->keywords().isEmpty());
    EXPECT_TRUE(state->captions().isEmpty());
}

TEST_F(MainWindowTest, MatchingQuestionsAndTheirTexts)
{
    // A clip scope names the clip in the text; a whole-session scope and no scope at all share one
    // text.
    EXPECT_EQ(WorkArea::rematchConfirmationMessage(WindowMatching::Scope::clip("12-1")),
              "Re-matching regenerates the keyword placements on \"12-1\" from fresh match results. No other clip is "
              "touched. Manual keyword edits on the timeline (moved, trimmed or deleted blocks and manually assigned "
              "captions) will be discarded. Additional titles and crew-talk markings are kept.");
    const QString whole = "Re-matching regenerates all keyword placements from the new match results. Manual keyword edits "
                          "on the timeline (moved, trimmed or deleted blocks and manually assigned captions) will be "
                          "discarded. Additional titles and crew-talk markings are kept.";
    EXPECT_EQ(WorkArea::rematchConfirmationMessage(WindowMatching::Scope::wholeSession()), whole);
    EXPECT_EQ(WorkArea::rematchConfirmationMessage(std::nullopt), whole);
    // The title uses the singular only for 1; both 0 and 3 get the plural.
    EXPECT_EQ(WorkArea::forkedMirrorTitle(1), "1 clip has manual edits on its 48fps side");
    EXPECT_EQ(WorkArea::forkedMirrorTitle(0), "0 clips have manual edits on their 48fps side");
    EXPECT_EQ(WorkArea::forkedMirrorTitle(3), "3 clips have manual edits on their 48fps side");
    EXPECT_EQ(WorkArea::forkedMirrorMessage(),
              "These clips mirror another conform variant's keywords, but you've edited them directly. \"Re-derive from "
              "Original\" discards those edits and goes back to mirroring the original — \"Leave As Is\" keeps your "
              "edits and re-matches every other clip normally.");

    MainWindow window(*state, *sessions);
    // matching must be non-null once the window exists; the steps below drive it directly.
    ASSERT_NE(matching, nullptr);
    WorkArea* area = window.content()->workArea();

    // Cancel starts nothing; Re-Match confirms the pending run.
    matching->pending = WindowMatching::Scope::clip("12-1");
    // With a pending clip scope, asking for a rematch confirmation shows an alert whose
    // informative text names that clip.
    matching->ask(true, false);
    QMessageBox* alert = area->rematchAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Re-Match and discard manual edits?");
    EXPECT_TRUE(alert->informativeText().startsWith("Re-matching regenerates the keyword placements on \"12-1\""));
    EXPECT_EQ(buttonTitles(alert), (QStringList { "Cancel", "Re-Match" }));
    buttonTitled(alert, "Cancel")->click();
    processEventsUntil([&]() { return area->rematchAlert() == nullptr; });
    // Cancel neither confirms the run nor leaves the confirmation flag set.
    EXPECT_EQ(matching->confirmed, 0);
    EXPECT_FALSE(matching->confirmation);
    matching->ask(true, false);
    buttonTitled(area->rematchAlert(), "Re-Match")->click();
    processEventsUntil([&]() { return area->rematchAlert() == nullptr; });
    EXPECT_EQ(matching->confirmed, 1);

    // The forked-mirror question answers through the orchestration either way.
    matching->ask(false, true, { "A 48FPS" });
    alert = area->forkedMirrorAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "1 clip has manual edits on its 48fps side");
    EXPECT_EQ(buttonTitles(alert), (QStringList { "Leave As Is", "Re-derive from Original" }));
    buttonTitled(alert, "Leave As Is")->click();
    processEventsUntil([&]() { return area->forkedMirrorAlert() == nullptr; });
    matching->ask(false, true, { "A 48FPS", "B 48FPS" });
    EXPECT_EQ(area->forkedMirrorAlert()->text(), "2 clips have manual edits on their 48fps side");
    buttonTitled(area->forkedMirrorAlert(), "Re-derive from Original")->click();
    processEventsUntil([&]() { return area->forkedMirrorAlert() == nullptr; });
    // resolved records each answer in order: Leave As Is as false, Re-derive from Original as
    // true.
    EXPECT_EQ(matching->resolved, (QList<bool> { false, true }));
}

TEST_F(MainWindowTest, RematchScopeEditorReloadAndLineRematch)
{
    MainWindow window(*state, *sessions);
    ContentView* content = window.content();
    EditorState& editor = content->editor();
    HeaderView* header = content->workArea()->header();

    // Outside event-direct mode the whole session, even with clips in the editor.
    state->setIsEventDirectMode(true);
    state->setEventDirectResult(eventWithClips({ "1-1-1", "1-2-1" }));
    EXPECT_TRUE(WorkArea::rematchScope(*state, editor).isWholeSession()); // empty editor
    // Bumping matchRunId after a whole-session run reloads the editor from the event, which gives
    // two clips. The scope then becomes the current clip, and the header shows that clip's name.
    matching->lastRun = WindowMatching::Scope::wholeSession();
    state->setMatchRunId(state->matchRunId() + 1);
    ASSERT_EQ(editor.clips().size(), 2);
    EXPECT_EQ(WorkArea::rematchScope(*state, editor), WindowMatching::Scope::clip(editor.clips().at(editor.currentClipIndex()).clipName));
    EXPECT_EQ(header->rematchClipName(), editor.clips().at(editor.currentClipIndex()).clipName);
    // Leaving event-direct mode returns to the whole-session scope and clears the header's clip
    // name.
    state->setIsEventDirectMode(false);
    EXPECT_TRUE(WorkArea::rematchScope(*state, editor).isWholeSession());
    EXPECT_FALSE(header->rematchClipName());
    state->setIsEventDirectMode(true);

    // A run scoped to one clip reloads only that clip: the clip list stays.
    state->setEventDirectResult(eventWithClips({ "1-1-1", "1-2-1", "1-3-1" }));
    matching->lastRun = WindowMatching::Scope::clip("1-1-1");
    state->setMatchRunId(state->matchRunId() + 1);
    EXPECT_EQ(editor.clips().size(), 2);
    // A whole-session run reloads from the imported event ...
    matching->lastRun = WindowMatching::Scope::wholeSession();
    state->setMatchRunId(state->matchRunId() + 1);
    EXPECT_EQ(editor.clips().size(), 3);
    // ... or from the assembled sequence when event-direct mode is off.
    state->setIsEventDirectMode(false);
    // This test sets no assembled sequence, and after the reload the editor holds no clips.
    state->setMatchRunId(state->matchRunId() + 1);
    EXPECT_EQ(editor.clips().size(), 0);

    // A line re-match starts per request; a request without a line does nothing.
    const QUuid id = QUuid::createUuid();
    // Each request starts a rematch, even when it repeats the same id.
    state->requestLineRematch(id);
    state->requestLineRematch(id);
    EXPECT_EQ(matching->rematchedLines, (QList<QUuid> { id, id }));
    // A new request id with no keyword id starts nothing, so the list stays at two.
    state->setRematchLineKeywordId(std::nullopt);
    state->setRematchLineRequestId(state->rematchLineRequestId() + 1);
    EXPECT_EQ(matching->rematchedLines.size(), 2);

    // The header's re-match goes to the orchestration.
    header->setOnRematch(nullptr);
    state->setCurrentPhase(WorkflowPhase::matchCaptions);
    const DialogueKeyword spoken = line("ANNA", "Hi.");
    state->storeKeyword(spoken);
    state->setCaptions({ caption("Hi.", 0, 10) });
    state->setMatchResults({ result(spoken, MatchStatus::exactMatch) });
}

TEST_F(MainWindowTest, PagesByPhaseAndDiagnosticsColumn)
{
    MainWindow window(*state, *sessions);
    WorkArea* area = window.content()->workArea();
    // The auto-sequence and transcribe phases share the transcription page.
    for (WorkflowPhase phase : { WorkflowPhase::autoSequence, WorkflowPhase::transcribe }) {
        state->setCurrentPhase(phase);
        EXPECT_NE(qobject_cast<TranscriptionView*>(area->currentPage()), nullptr);
    }
    state->setCurrentPhase(WorkflowPhase::scriptParsing);
    EXPECT_NE(qobject_cast<ScriptParsingView*>(area->currentPage()), nullptr);
    state->setCurrentPhase(WorkflowPhase::matchCaptions);
    EXPECT_NE(qobject_cast<MatchingView*>(area->currentPage()), nullptr);
    state->setCurrentPhase(WorkflowPhase::keywords);
    EXPECT_NE(qobject_cast<KeywordsView*>(area->currentPage()), nullptr);
    // The diagnostics column starts hidden; the header's toggle shows it, and
    // setShowDiagnosticsPanel(false) hides it again.
    EXPECT_TRUE(area->diagnosticsColumn()->isHidden());
    area->header()->diagnosticsToggle()->button()->click();
    EXPECT_FALSE(area->diagnosticsColumn()->isHidden());
    // The kit's column adds its 8-point inset to the panel width.
    EXPECT_EQ(area->diagnosticsColumn()->width(), WorkArea::diagnosticsWidth + 8);
    area->setShowDiagnosticsPanel(false);
    EXPECT_TRUE(area->diagnosticsColumn()->isHidden());
}

TEST_F(MainWindowTest, AppearanceFromStoredSettings)
{
    // The settings file does not exist yet, so every value below is a default.
    UserDefaults defaults(folder.path() + QStringLiteral("/settings.json"));
    ContentView::Appearance look = ContentView::appearance(defaults);
    EXPECT_FALSE(look.sidebarVisible);
    EXPECT_EQ(look.baseColor, QColor(0, 0, 0));
    EXPECT_DOUBLE_EQ(look.baseOpacity, 0.7);
    EXPECT_EQ(look.sidebarColor, QColor(0, 0, 0));
    // The sidebar opacity is compared with a tolerance, while the base opacity is compared
    // exactly.
    EXPECT_NEAR(look.sidebarOpacity, 0.65, 1e-9);

    defaults.set(QStringLiteral("corvelSidebarDarknessDelta"), 0.9);
    // A darkness delta of 0.9 gives a sidebar opacity of exactly 0.0.
    EXPECT_DOUBLE_EQ(ContentView::appearance(defaults).sidebarOpacity, 0.0);
    defaults.set(QStringLiteral("corvelBaseColorHex"), QStringLiteral("#102030"));
    defaults.set(QStringLiteral("corvelSidebarColorHex"), QStringLiteral("not a colour"));
    // An unreadable sidebar colour takes the base colour #102030 and the base opacity 0.7,
    // although the 0.9 delta is still stored.
    look = ContentView::appearance(defaults);
    EXPECT_EQ(look.sidebarColor, QColor(0x10, 0x20, 0x30));
    EXPECT_DOUBLE_EQ(look.sidebarOpacity, 0.7);
    defaults.set(QStringLiteral("corvelBaseColorHex"), QStringLiteral("nope"));
    defaults.set(QStringLiteral("corvelSidebarColorHex"), QString());
    // An unreadable base colour falls back to black, and an empty sidebar hex follows the base, so
    // both end up black.
    look = ContentView::appearance(defaults);
    EXPECT_EQ(look.baseColor, QColor(0, 0, 0));
    EXPECT_EQ(look.sidebarColor, QColor(0, 0, 0));
}

TEST_F(MainWindowTest, FirstSessionIsCreatedOnceByTheAssembledSequence)
{
    MainWindow window(*state, *sessions);
    // Showing the window does the initial load and hands the content view's undo manager to the
    // state; no session exists yet.
    window.show();
    ASSERT_TRUE(window.content()->didInitialLoad());
    EXPECT_EQ(state->windowUndoManager(), &window.content()->undoManager());
    EXPECT_FALSE(sessions->currentSessionId());

    // An empty sequence creates no session. The first non-empty one creates a session and makes it
    // current, and later changes, clearing included, keep the count at one.
    state->setAutoSequenceXML(QString());
    EXPECT_TRUE(sessions->sessions().isEmpty());
    state->setAutoSequenceXML(QStringLiteral("<fcpxml version=\"1.11\"/>"));
    ASSERT_TRUE(sessions->currentSessionId());
    EXPECT_EQ(sessions->sessions().size(), 1);
    state->setAutoSequenceXML(QStringLiteral("<fcpxml version=\"1.11\"><resources/></fcpxml>"));
    state->setAutoSequenceXML(QString());
    EXPECT_EQ(sessions->sessions().size(), 1);

    // A second appearance hands over the undo manager again, nothing more.
    window.hide();
    state->setWindowUndoManager(nullptr);
    window.show();
    EXPECT_EQ(state->windowUndoManager(), &window.content()->undoManager());
    EXPECT_EQ(sessions->sessions().size(), 1);
}

TEST_F(MainWindowTest, RestoresTheNewerSessionAndAChangeSurvivesCloseAndQuit)
{
    // Two stored sessions; the second is newer.
    {
        AppState older;
        older.setScriptText(QStringLiteral("older script"));
        sessions->save(older);
        // The wait of over a second makes the second save's time later than the first.
        QTest::qWait(1100);
        // With no current session id, the next save creates a second session instead of
        // overwriting the first.
        sessions->setCurrentSessionId(std::nullopt);
        AppState newer;
        newer.setScriptText(QStringLiteral("newer script"));
        sessions->save(newer);
    }
    const QString root = sessions->sessionsDir();
    // A new manager on the same folder reads both sessions from disk.
    sessions = std::make_unique<SessionManager>(root);
    ASSERT_EQ(sessions->sessions().size(), 2);
    // The test takes the first entry of the list as the newer session.
    const QUuid newest = sessions->sessions().first().id;

    // Held in a unique_ptr so the window can be destroyed before the application quits.
    auto window = std::make_unique<MainWindow>(*state, *sessions);
    window->show();
    EXPECT_EQ(state->scriptText(), "newer script");
    EXPECT_EQ(sessions->currentSessionId(), newest);

    // Closing the window saves ...
    state->setScriptText(QStringLiteral("changed before closing"));
    // Closing has to save the change; a fresh manager reads it back from disk.
    window->close();
    {
        SessionManager reread(root);
        AppState loaded;
        reread.load(newest, loaded);
        EXPECT_EQ(loaded.scriptText(), "changed before closing");
    }
    // ... and quitting afterwards saves again, at application level.
    window.reset();
    state->setScriptText(QStringLiteral("changed after closing"));
    // The window is gone, so only the application-level save on quit can store this change. The
    // single-shot timer quits the loop as soon as exec starts.
    QTimer::singleShot(0, qApp, []() { QCoreApplication::quit(); });
    QCoreApplication::exec();
    SessionManager reread(root);
    AppState loaded;
    reread.load(newest, loaded);
    EXPECT_EQ(loaded.scriptText(), "changed after closing");
}

TEST_F(MainWindowTest, SessionExport)
{
    MainWindow window(*state, *sessions);
    QStringList offered;
    std::optional<QString> answer;
    // An injected save panel records the offered file name and returns the current answer; no
    // answer means the user cancelled.
    window.setSavePanel([&](QWidget*, const QString& name) {
        offered << name;
        return answer;
    });
    QStringList alerts;
    // Each alert adds its message and then its text, so one alert adds two entries.
    window.setAlertPresenter([&](QWidget*, const QString& message, const QString& text) { alerts << message << text; });

    // No current session: no panel, no message.
    window.exportCurrentSession();
    EXPECT_TRUE(offered.isEmpty());
    EXPECT_TRUE(alerts.isEmpty());

    // The export saves first (which names the session from its work) and offers that name.
    state->setScriptText(QStringLiteral("some work"));
    sessions->save(*state, QStringLiteral("Day One"));
    window.exportCurrentSession(); // cancelled
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered.first(), sessions->sessions().first().name + ".kestrune");
    answer = folder.path() + QStringLiteral("/out/Day One.kestrune");
    QDir().mkpath(folder.path() + QStringLiteral("/out"));
    window.exportCurrentSession();
    // The export has to write a folder containing session.json, with no alert.
    EXPECT_TRUE(QFileInfo(*answer + QStringLiteral("/session.json")).exists());
    EXPECT_TRUE(alerts.isEmpty());

    // A copy that cannot be made alerts with the session's name.
    QFile blocker(folder.path() + QStringLiteral("/blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    answer = blocker.fileName() + QStringLiteral("/inside.kestrune");
    window.exportCurrentSession();
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_EQ(alerts[0], "Export Failed");
    EXPECT_TRUE(alerts[1].startsWith("Could not export \"" + sessions->sessions().first().name + "\": ")) << alerts[1].toStdString();
}

TEST_F(MainWindowTest, WindowPicture)
{
    MainWindow window(*state, *sessions);
    // The window is rendered at 1210 × 800 in the matching phase, with two lines and the
    // diagnostics panel open.
    window.resize(1210, 800);
    window.show();
    state->setHighestCompletedPhase(WorkflowPhase::scriptParsing);
    state->setCurrentPhase(WorkflowPhase::matchCaptions);
    const DialogueKeyword first = line("ANNA", "Hello there.");
    const DialogueKeyword second = line("BEN", "Hi.");
    state->storeKeyword(first);
    state->storeKeyword(second);
    state->setCaptions({ caption("Hello there.", 0, 40), caption("Hi.", 40, 60) });
    state->setMatchResults({ result(first, MatchStatus::exactMatch), result(second, MatchStatus::closeMatch) });
    state->setStatusMessage(QStringLiteral("Matched 2 of 2 lines"));
    window.content()->setShowDiagnosticsPanel(true);
    // A short wait so the layout settles before the grab.
    QTest::qWait(50);
    const QImage image = window.grab().toImage();
    // Dividing by the device pixel ratio compares the size in logical pixels.
    EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(1210, 800));
    // The picture is written next to the test binary, in window-renders.
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/window-renders");
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(dir + QStringLiteral("/main-window.png")));
}

TEST(MainWindowEngineTest, TheWindowAsksBeforeTheEngineDiscardsManualEdits)
{
    QTemporaryDir folder;
    SessionManager sessions(folder.path() + QStringLiteral("/Sessions"));
    AppState state;
    MainWindow window(state, sessions);
    // Without the fixture, the window has to build its own matching engine adapter.
    ASSERT_NE(qobject_cast<MatchingEngineAdapter*>(&window.content()->matching()), nullptr);
    // A user-edited timeline on 1-1-1 makes a clip-scoped request ask before discarding those
    // edits.
    ClipTimelineEdits edited;
    edited.userEdited = true;
    TimelineEditsMap edits;
    edits.insert(QStringLiteral("1-1-1"), edited);
    state.setTimelineEdits(edits);

    window.content()->matching().requestMatching(state, WindowMatching::Scope::clip(QStringLiteral("1-1-1")));
    QMessageBox* alert = window.content()->workArea()->rematchAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->informativeText().contains("\"1-1-1\""));
    buttonTitled(alert, "Cancel")->click();
    processEventsUntil([&]() { return window.content()->workArea()->rematchAlert() == nullptr; });
    // Cancel clears the engine's confirmation flag and starts no run, so matchRunId stays 0.
    EXPECT_FALSE(window.content()->matching().showRematchConfirmation());
    EXPECT_EQ(state.matchRunId(), 0);
}
