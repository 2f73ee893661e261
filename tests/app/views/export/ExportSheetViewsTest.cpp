// The export sheet, the clip group picker, the feedback and diagnostics sheets and the session
// sidebar, driven offscreen; the end-to-end export of the multicam fixture event with a recording
// stand-in for the editing application; PNG renders under "export-renders" beside the test binary.
#include "views/export/ClipGroupExportPicker.h"
#include "views/export/ExportToFCPSheet.h"
#include "views/feedback/DiagnosticsView.h"
#include "views/feedback/FeedbackSheet.h"
#include "views/sessions/SessionSidebar.h"
#include "views/timeline/KeywordsView.h"

#include "ScopedEnv.h"
#include "app/export/ExportRunFixture.h"
#include "app/llm/FakeOllamaServer.h"
#include "core/UserDefaults.h"
#include "editor/EditorState.h"
#include "export/ExportPresetManager.h"
#include "export/ExportSheetState.h"
#include "feedback/ExportDiagnosticsLocation.h"
#include "feedback/FeedbackRetryQueue.h"
#include "platform/fcpxml/FCPXMLTestSupport.h"
#include "sessions/SessionManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// This is the upper bound for each qWaitFor poll on asynchronous export, feedback and session
// work; a poll returns as soon as its condition holds.
constexpr int kWaitMs = 20000;

// Builds a group whose display name is "Take <id>", with the given camera labels and a single
// browser clip named "<id>-clip".
ClipGroup group(const QString& id, const QStringList& cameras = {})
{
    ClipGroup g;
    g.id = id;
    g.displayName = QStringLiteral("Take ") + id;
    g.cameraLabels = cameras;
    g.browserClipNames = { id + QStringLiteral("-clip") };
    return g;
}

// Saves a render of the widget under "<test binary folder>/export-renders".
void render(QWidget* widget, const QString& name)
{
    // mkpath creates the folder when it is missing, and does nothing when it already exists.
    const QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/export-renders"));
    QDir().mkpath(folder.path());
    widget->show();
    // The widget is shown and events are processed before grab, so layout and styling are applied
    // to the saved picture.
    QCoreApplication::processEvents();
    EXPECT_TRUE(widget->grab().save(folder.filePath(name + QStringLiteral(".png")))) << name.toStdString();
}

void click(QWidget* widget)
{
    // The left button is clicked with no modifiers at the centre of the widget's own rect, in the
    // widget's coordinates.
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Switches the shared SessionManager to the given session for one scope and restores the previous
// id on destruction. Both ends clear the custom diagnostics folder key in the shared UserDefaults,
// so every test starts and leaves with the default diagnostics location.
class SessionScope {
public:
    explicit SessionScope(std::optional<QUuid> id) : m_previous(SessionManager::shared().currentSessionId())
    {
        SessionManager::shared().setCurrentSessionId(id);
        UserDefaults::shared().remove(ExportDiagnosticsLocation::customFolderKey());
    }
    ~SessionScope()
    {
        SessionManager::shared().setCurrentSessionId(m_previous);
        UserDefaults::shared().remove(ExportDiagnosticsLocation::customFolderKey());
    }

private:
    std::optional<QUuid> m_previous;
};

}   // namespace

// The selection lives in the test's set; the picker reads it through the getter and writes it back
// through the setter lambda. The starting set holds an id, "ghost", that matches no listed group.
TEST(ExportSheetViewsTest, PickerChoicesCountTextAndRows)
{
    QList<ClipGroup> groups;
    for (int i = 1; i <= 8; ++i)
        groups.append(group(QString::number(i), i == 1 ? QStringList { "A", "B" } : QStringList {}));
    QSet<QString> selection { "1", "2", "4", "5", "7", "ghost" };
    const QSet<QString> done { "1", "3", "6", "not-listed" };
    ClipGroupExportPicker picker(groups, done, [&]() { return selection; }, [&](const QSet<QString>& ids) { selection = ids; });
    // The expected 6 is the size of the whole starting set, "ghost" included, even though only
    // five of its ids are listed groups.
    EXPECT_EQ(picker.countLabel()->text(), QStringLiteral("6/8"));

    // "Marked Done" replaces the selection with the done ids that are listed: 1, 3 and 6. The done
    // id "not-listed" is dropped.
    picker.markedDoneButton()->click();
    EXPECT_EQ(selection, (QSet<QString> { "1", "3", "6" }));
    // Invert complements against the eight listed ids: {1..8} minus {1,3,6} gives {2,4,5,7,8}.
    picker.invertButton()->click();
    EXPECT_EQ(selection, (QSet<QString> { "2", "4", "5", "7", "8" }));
    // All followed by Invert empties the selection. That yields 0/8 and sets the label's "warning"
    // property, which the next row click clears.
    picker.allButton()->click();
    picker.invertButton()->click();
    EXPECT_TRUE(selection.isEmpty());
    EXPECT_EQ(picker.countLabel()->text(), QStringLiteral("0/8"));
    EXPECT_TRUE(picker.countLabel()->property("warning").toBool());
    // Inverting an empty selection selects all 8 groups; None then clears them, so the row clicks
    // start from nothing.
    picker.invertButton()->click();
    EXPECT_EQ(selection.size(), 8);
    picker.noneButton()->click();

    // The picker is shown before its rows receive mouse clicks.
    picker.show();
    click(picker.row(0));
    EXPECT_EQ(selection, QSet<QString> { "1" });
    EXPECT_EQ(picker.countLabel()->text(), QStringLiteral("1/8"));
    EXPECT_FALSE(picker.countLabel()->property("warning").toBool());
    EXPECT_TRUE(picker.row(0)->property("selected").toBool());
    click(picker.row(0));   // a selected row deselects
    EXPECT_FALSE(picker.row(0)->property("selected").toBool());

    // Camera labels only where a group has them.
    const auto labels = picker.row(0)->findChildren<QLabel*>(QStringLiteral("cameraLabels"));
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.first()->text(), QStringLiteral("A, B"));
    EXPECT_TRUE(picker.row(1)->findChildren<QLabel*>(QStringLiteral("cameraLabels")).isEmpty());
    render(&picker, QStringLiteral("clip-group-picker"));

    // No listed group done: "Marked Done" is off even with done ids of unlisted groups.
    QSet<QString> other;
    // The only done id, "x", belongs to no listed group.
    ClipGroupExportPicker none(groups, { "x" }, [&]() { return other; }, [&](const QSet<QString>& ids) { other = ids; });
    EXPECT_FALSE(none.markedDoneButton()->isEnabled());
    // Done accepts the dialog.
    none.doneButton()->click();
    EXPECT_EQ(none.result(), QDialog::Accepted);
}

TEST(ExportSheetViewsTest, SheetPresetsHandlesScopeAndKeys)
{
    QTemporaryDir dir;
    AppState app;
    // Presets are kept in a file inside the temporary folder.
    ExportPresetManager presets(dir.filePath("presets.json"));
    // An autosequence is set so that the export buttons start enabled; clearing it near the end
    // disables them.
    app.setAutoSequenceXML(QStringLiteral("<fcpxml version=\"1.11\"/>"));
    ExportToFCPSheet sheet(app, nullptr, nullptr, &presets);
    sheet.show();   // every showing starts from the defaults
    EXPECT_FALSE(sheet.scopeSection()->isVisibleTo(&sheet));   // no clip groups
    EXPECT_EQ(sheet.presetsButton()->text(), QStringLiteral("Presets"));
    EXPECT_EQ(sheet.presetMenuTitles(),
              (QStringList { QStringLiteral("Save Current as Preset\u2026"), QStringLiteral("-"), QStringLiteral("Set Current as App Default") }));

    // The 12-frame preset fills both handles, so the start field shows 12 and the end frames read
    // 12. The 48 button then moves the start to 48.
    sheet.handlePresetButton(12)->click();
    EXPECT_EQ(sheet.startHandleField()->text(), QStringLiteral("12"));
    EXPECT_EQ(sheet.state().handleEndFrames(), 12);
    sheet.handlePresetButton(48)->click();
    EXPECT_EQ(sheet.state().handleStartFrames(), 48);

    // A handle field takes whole numbers ≥ 0 only.
    sheet.startHandleField()->setFocus();
    sheet.startHandleField()->selectAll();
    // Typing "-4" over the selected text leaves the state at 48, because negative values are not
    // taken. Typing "6" over the selection then replaces it.
    QTest::keyClicks(sheet.startHandleField(), QStringLiteral("-4"));
    EXPECT_EQ(sheet.state().handleStartFrames(), 48);
    sheet.startHandleField()->selectAll();
    QTest::keyClicks(sheet.startHandleField(), QStringLiteral("6"));
    EXPECT_EQ(sheet.state().handleStartFrames(), 6);

    // The injected prompt returns " Six " with spaces; the button shows "Six", so the saved name
    // is trimmed.
    sheet.setPresetNamePrompt([](QWidget*) { return std::optional<QString>(QStringLiteral(" Six ")); });
    // choosePresetMenuItem reports whether a menu item with that title was found and chosen.
    ASSERT_TRUE(sheet.choosePresetMenuItem(QStringLiteral("Save Current as Preset\u2026")));
    EXPECT_EQ(sheet.presetsButton()->text(), QStringLiteral("Six"));
    EXPECT_TRUE(sheet.presetMenuTitles().contains(QStringLiteral("Update \"Six\"")));
    // After a save whose prompt returns nullopt, the button reads "Presets" again.
    sheet.setPresetNamePrompt([](QWidget*) { return std::nullopt; });   // Cancel
    sheet.choosePresetMenuItem(QStringLiteral("Save Current as Preset\u2026"));
    EXPECT_EQ(sheet.presetsButton()->text(), QStringLiteral("Presets"));
    // Choosing "Six" applies it, which makes "Delete "Six"" available. Deleting it leaves the
    // manager with no presets.
    ASSERT_TRUE(sheet.choosePresetMenuItem(QStringLiteral("Six")));
    ASSERT_TRUE(sheet.choosePresetMenuItem(QStringLiteral("Delete \"Six\"")));
    EXPECT_TRUE(presets.presets().isEmpty());

    // The toggles write the sheet's options, not the defaults.
    const bool before = app.includeActionCutDefault();
    sheet.actionCutToggle()->setChecked(!sheet.actionCutToggle()->isChecked());
    EXPECT_EQ(app.includeActionCutDefault(), before);

    // No source event: Return runs the export and reports it; the sheet stays open.
    sheet.activateWindow();
    // activateWindow is called first so the key press reaches the sheet. Return starts an export
    // that fails for lack of a source event. The error is reported in the result label, flagged by
    // its "error" property.
    QTest::keyClick(&sheet, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.resultLabel()->text().isEmpty(); }, kWaitMs));
    EXPECT_EQ(sheet.resultLabel()->text(), ExportRun::noSourceEventMessage());
    EXPECT_TRUE(sheet.resultLabel()->property("error").toBool());
    EXPECT_TRUE(sheet.isVisible());
    // Without an autosequence outside event-direct mode the buttons are off.
    app.setAutoSequenceXML(QString());
    EXPECT_FALSE(sheet.exportButton()->isEnabled());
    EXPECT_FALSE(sheet.saveToDiskButton()->isEnabled());
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
}

TEST(ExportSheetViewsTest, EndToEndTwoGroupsToTheEditingApplicationAndToDisk)
{
    ExportRunFixture f;
    const QUuid session = QUuid::createUuid();
    // A fresh session id is made current, so the diagnostics copies below land in a folder of
    // their own.
    SessionScope scope(session);
    EditorState editor;
    // The editor is loaded from the fixture's event-direct result, which is why the scope section
    // is shown and clip groups are cached.
    editor.loadFromEventDirect(*f.app.eventDirectResult(), {}, &f.app);
    ExportPresetManager presets(f.dir.filePath("presets.json"));
    ExportToFCPSheet sheet(f.app, &editor, nullptr, &presets);
    sheet.show();
    ASSERT_TRUE(sheet.scopeSection()->isVisible());
    EXPECT_EQ(sheet.state().cachedGroups().size(), 3);   // 29T3-1-1, 55-1-1, 77-1-1
    EXPECT_EQ(sheet.keywordsLabel()->text(), QStringLiteral("3 Keywords"));
    EXPECT_EQ(sheet.browserClipsLabel()->text(), QStringLiteral("6 Browser Clips"));

    // Choose "Selected Clip Groups Only": none chosen yet, so the export cannot start.
    sheet.selectedGroupsButton()->click();
    EXPECT_TRUE(sheet.scopeCountLabel()->property("warning").toBool());
    EXPECT_FALSE(sheet.exportButton()->isEnabled());
    ClipGroupExportPicker* picker = sheet.showGroupPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->rowCount(), 3);
    // 29T3-1-1 and 77-1-1 (the fixture's 55-1-1 names a multicam resource the event lacks on purpose,
    // so a file holding it could not pass the document-type check, just as the source cannot).
    click(picker->row(0));
    click(picker->row(2));
    render(&sheet, QStringLiteral("export-sheet-scope"));
    picker->doneButton()->click();
    // After Done, the scope label reports two of the three groups.
    EXPECT_TRUE(sheet.scopeCountLabel()->text().startsWith(QStringLiteral("2 of 3 groups")))
        << sheet.scopeCountLabel()->text().toStdString();
    ASSERT_TRUE(sheet.exportButton()->isEnabled());

    click(sheet.exportButton());
    // The poll waits for both conditions: the export has stopped running and a result string
    // exists.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.state().isExporting() && sheet.state().exportResult(); }, kWaitMs));
    const QString result = *sheet.state().exportResult();
    EXPECT_TRUE(result.startsWith(QStringLiteral("Handed off "))) << result.toStdString();
    // Two endings of the handoff message are accepted, since the wording after the clip count
    // comes in two forms.
    EXPECT_TRUE(result.contains(QStringLiteral(" clips (2 selected clip groups only) to Final Cut Pro\u2026"))
                || result.contains(QStringLiteral(" clips (2 selected clip groups only) to Final Cut Pro. If FCP asked")))
        << result.toStdString();
    EXPECT_FALSE(sheet.resultLabel()->property("error").toBool());
    render(&sheet, QStringLiteral("export-sheet-result"));

    // The fixture reports the files handed to the editing application; exactly one must have been
    // opened.
    const QStringList opened = f.opened(1);
    ASSERT_EQ(opened.size(), 1);
    const fcpxmltest::XmllintResult handed = fcpxmltest::runXmllint(opened.first());
    // The document-type check runs only when xmllint is available; otherwise the exit code is not
    // asserted.
    if (handed.available) {
        EXPECT_EQ(handed.exitCode, 0) << handed.output.toStdString();
    }

    // Each export leaves one XML copy and one JSON record in the session's diagnostics folder.
    const QDir exports(ExportDiagnosticsLocation::directory(session));
    EXPECT_EQ(exports.entryList({ "export-*.fcpxml" }, QDir::Files).size(), 1);
    EXPECT_EQ(exports.entryList({ "export-*.json" }, QDir::Files).size(), 1);

    const QString target = f.dir.filePath("saved.fcpxml");
    // The chooser returns the target path directly, so no file dialog opens.
    sheet.setSaveLocationChooser([&](QWidget*) { return std::optional<QString>(target); });
    click(sheet.saveToDiskButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.state().exportResult()->startsWith(QStringLiteral("Saved ")); }, kWaitMs));
    EXPECT_TRUE(sheet.state().exportResult()->endsWith(QStringLiteral(" to saved.fcpxml.")));
    const fcpxmltest::XmllintResult saved = fcpxmltest::runXmllint(target);
    if (saved.available) {
        EXPECT_EQ(saved.exitCode, 0) << saved.output.toStdString();
    }
    // Saving to disk adds a second diagnostics XML copy; the JSON count is not checked again here.
    EXPECT_EQ(exports.entryList({ "export-*.fcpxml" }, QDir::Files).size(), 2);
}

TEST(ExportSheetViewsTest, FeedbackSentQueuedAndWithoutAddress)
{
    QTemporaryDir dir;
    AppState app;
    // This queue's sender always throws a transport error, so anything queued through it never
    // succeeds; the second lambda is a coroutine that does nothing.
    FeedbackRetryQueue queue(dir.filePath("queue.json"),
                             [](FeedbackService::Payload) -> QCoro::Task<QString> {
                                 throw FeedbackError::transport(QStringLiteral("offline"));
                                 co_return QString();
                             },
                             [](double) -> QCoro::Task<void> { co_return; });
    FakeOllamaServer server;
    // Every request gets a 200 reply with id "fb1", which appears in the thanks status.
    server.handler = [](const FakeOllamaServer::Request&) { return FakeOllamaServer::json({ { "id", "fb1" } }, 200); };
    {
        // The environment variable points feedback at the local server for this block only.
        ScopedEnv url("KESTRUNE_FEEDBACK_URL", server.baseUrl().toUtf8());
        FeedbackSheet sheet(app, QString(), nullptr, &queue);
        // Zero close delays let the sheet close as soon as a result arrives, so the polls below
        // end quickly.
        sheet.setCloseDelaysMs(0, 0);
        sheet.show();
        // With an empty area argument the area row is hidden; the second block passes "About" and
        // the row appears.
        EXPECT_FALSE(sheet.areaRow()->isVisible());
        EXPECT_EQ(sheet.osRowTitle()->text(), QStringLiteral("OS"));
        // Send stays off for both empty and whitespace-only text.
        EXPECT_FALSE(sheet.sendButton()->isEnabled());
        sheet.textEdit()->setPlainText(QStringLiteral(" \n "));
        EXPECT_FALSE(sheet.sendButton()->isEnabled());
        sheet.textEdit()->setPlainText(QStringLiteral(" Works. "));
        // The capture returns nullopt; checking the screenshot toggle then shows the generating
        // label.
        sheet.setCapture([]() { return std::nullopt; });   // no window to capture
        sheet.screenshotToggle()->setChecked(true);
        QCoreApplication::processEvents();
        EXPECT_TRUE(sheet.generatingLabel()->isVisible());
        render(&sheet, QStringLiteral("feedback-sheet"));
        sheet.sendButton()->click();
        // The button text changes to "Sending…" before the asynchronous send finishes.
        EXPECT_EQ(sheet.sendButton()->text(), QStringLiteral("Sending\u2026"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.isVisible(); }, kWaitMs));
        EXPECT_EQ(sheet.status(), QStringLiteral("Thanks! Feedback received (ID: fb1)"));
        EXPECT_EQ(sheet.statusOK(), std::optional<bool>(true));
        ASSERT_EQ(server.requests.size(), 1);
        // The text reaches the server untrimmed, with its surrounding spaces.
        EXPECT_EQ(server.requests.first().json().value("text").toString(), QStringLiteral(" Works. "));
        EXPECT_TRUE(queue.queue().entries().isEmpty());
    }
    {
        // After close, connections to the old address are refused, so the sheet queues the message
        // and reports false.
        server.close();   // refused: queued
        ScopedEnv url("KESTRUNE_FEEDBACK_URL", server.baseUrl().toUtf8());
        FeedbackSheet sheet(app, QStringLiteral("About"), nullptr, &queue);
        sheet.setCloseDelaysMs(0, 0);
        sheet.show();
        EXPECT_TRUE(sheet.areaRow()->isVisible());
        sheet.textEdit()->setPlainText(QStringLiteral("Offline"));
        sheet.senden();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.isVisible(); }, kWaitMs));
        EXPECT_EQ(sheet.status(), FeedbackSheetModel::queuedStatus());
        EXPECT_EQ(sheet.statusOK(), std::optional<bool>(false));
        // The entry is counted across both the pending and the dead-letter lists, because the
        // always-failing sender may have moved it already.
        ASSERT_EQ(queue.queue().entries().size() + queue.queue().deadLetter().size(), 1);
    }
    {
        // With the variable unset and the stored base URL removed, no address is left to send to.
        ScopedEnv url("KESTRUNE_FEEDBACK_URL", nullptr);
        UserDefaults::shared().remove(QStringLiteral("FeedbackServiceBaseURL"));
        FeedbackSheet sheet(app, QString(), nullptr, &queue);
        sheet.setCloseDelaysMs(0, 0);
        sheet.show();
        sheet.textEdit()->setPlainText(QStringLiteral("No address"));
        sheet.senden();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.isVisible(); }, kWaitMs));
        EXPECT_EQ(sheet.status(), FeedbackSheetModel::noAddressStatus());
    }
}

TEST(ExportSheetViewsTest, DiagnosticsSheetWithoutSessionCustomFolderAndClear)
{
    QTemporaryDir dir;
    // This queue's sender returns an empty string and never throws.
    FeedbackRetryQueue queue(dir.filePath("queue.json"), [](FeedbackService::Payload) -> QCoro::Task<QString> { co_return QString(); });
    {
        // With no current session the location shows the default. "Use Default" stays hidden, and
        // there is no export yet to list in capture row 2.
        SessionScope none(std::nullopt);
        DiagnosticsView view(nullptr, &queue);
        EXPECT_EQ(view.locationLabel()->accessibleName(), QStringLiteral("Default (with session)"));
        EXPECT_FALSE(view.useDefaultButton()->isVisibleTo(&view));
        EXPECT_EQ(view.captureRows().at(2).first, QStringLiteral("Latest export XML (none yet \u2014 export to FCP first)"));
        view.sendButton()->click();
        EXPECT_EQ(view.statusLabel()->text(), DiagnosticsSheetModel::nothingToSendStatus());
        // A chooser that returns nullopt leaves the location unchanged.
        view.setFolderChooser([](QWidget*) { return std::nullopt; });   // cancelled: unchanged
        view.chooseFolderButton()->click();
        EXPECT_EQ(view.locationLabel()->accessibleName(), QStringLiteral("Default (with session)"));
        render(&view, QStringLiteral("diagnostics-sheet"));
    }
    SessionScope session(QUuid::createUuid());
    // The folder name is long enough that the location label must elide it in the middle. The
    // export file written here is the one the stats and capture row 2 pick up.
    const QString custom = dir.filePath("a very long folder name that surely does not fit on one line of the sheet/diagnostics");
    QDir().mkpath(custom);
    QFile copy(custom + "/export-2025-03-02T140307-045.fcpxml");
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write("<fcpxml/>");
    copy.close();
    DiagnosticsView view(nullptr, &queue);
    QStringList revealed;
    // The revealer records the folder it is asked to show instead of opening it.
    view.setFolderRevealer([&](const QString& folder) { revealed.append(folder); });
    view.setFolderChooser([&](QWidget*) { return std::optional<QString>(custom); });
    // Choosing the custom folder makes "Use Default" visible. The accessible name keeps the full
    // path while the shown text is elided.
    view.chooseFolderButton()->click();
    EXPECT_TRUE(view.useDefaultButton()->isVisibleTo(&view));
    EXPECT_EQ(view.locationLabel()->accessibleName(), custom);
    view.show();
    EXPECT_TRUE(view.locationLabel()->text().contains(QStringLiteral("\u2026")));   // elided in the middle
    EXPECT_EQ(view.stats().fileCount, 1);
    EXPECT_EQ(view.captureRows().at(2).first, QStringLiteral("Latest export: export-2025-03-02T140307-045.fcpxml"));
    view.showInFinderButton()->click();
    EXPECT_EQ(revealed, QStringList { custom });
    view.sendButton()->click();
    // The send status reports the single file in the folder.
    EXPECT_TRUE(view.statusLabel()->text().contains(QStringLiteral("(1 file)"))) << view.statusLabel()->text().toStdString();
    // Clear empties the folder, so the count drops to 0 and capture row 2 is no longer available.
    view.clearButton()->click();
    EXPECT_EQ(view.stats().fileCount, 0);
    EXPECT_FALSE(view.captureRows().at(2).second);
    view.useDefaultButton()->click();
    EXPECT_FALSE(view.useDefaultButton()->isVisibleTo(&view));
}

TEST(ExportSheetViewsTest, SessionSidebarRowsDialogsAndErrors)
{
    QTemporaryDir dir;
    // Sessions are stored under the temporary folder. The open-settings callback does nothing, so
    // any footer action that calls it opens nothing.
    SessionManager store(dir.filePath("Sessions"));
    AppState app;
    SessionSidebar sidebar(app, store);
    sidebar.resize(260, 480);
    sidebar.setOpenSettings([]() {});
    EXPECT_TRUE(sidebar.emptyNotice()->isVisibleTo(&sidebar));
    EXPECT_FALSE(sidebar.autosaveIndicator()->isVisibleTo(&sidebar));
    render(&sidebar, QStringLiteral("session-sidebar-empty"));

    // The save button with no work creates nothing; with work it creates the active session.
    sidebar.saveButton()->click();
    EXPECT_TRUE(store.sessions().isEmpty());
    DialogueKeyword line;
    line.character = QStringLiteral("ANNA");
    line.dialogue = QStringLiteral("Hi");
    app.storeKeyword(line);
    sidebar.saveButton()->click();
    ASSERT_EQ(sidebar.rows().size(), 1);
    EXPECT_TRUE(sidebar.rows().first()->property("active").toBool());
    EXPECT_TRUE(sidebar.autosaveIndicator()->isVisibleTo(&sidebar));
    EXPECT_FALSE(sidebar.emptyNotice()->isVisibleTo(&sidebar));

    // "New Session" alert: Cancel is the default; "New (blank)" starts a second session.
    QMessageBox* alert = sidebar.showNewSessionAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->defaultButton()->text(), QStringLiteral("Cancel"));
    // The button is found by its text and clicked; "New (blank)" adds a second row while exactly
    // one row stays active.
    for (QAbstractButton* button : alert->buttons()) {
        if (button->text() == QStringLiteral("New (blank)"))
            button->click();
    }
    ASSERT_EQ(sidebar.rows().size(), 2);
    int active = 0;
    for (QWidget* row : sidebar.rows())
        active += row->property("active").toBool() ? 1 : 0;
    EXPECT_EQ(active, 1);
    render(&sidebar, QStringLiteral("session-sidebar"));

    // Import of a refused folder: "Import Failed".
    sidebar.setImportFolderChooser([&](QWidget*, const SessionInfo*) { return std::optional<QString>(dir.path()); });
    sidebar.importButton()->click();
    ASSERT_NE(sidebar.errorAlert(), nullptr);
    EXPECT_EQ(sidebar.errorAlert()->windowTitle(), QStringLiteral("Import Failed"));
    EXPECT_TRUE(sidebar.errorAlert()->text().startsWith(QStringLiteral("Could not import that folder: ")));
    sidebar.errorAlert()->close();

    // Export onto a plain file that cannot be replaced by a folder: "Export Failed".
    const QUuid first = store.sessions().last().id;
    // The destination lies under a plain file, so the folder for the export cannot be created. The
    // export reports asynchronously, which is why the test polls for the alert.
    const QString blocker = dir.filePath("blocker");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    sidebar.setExportDestinationChooser(
        [&](QWidget*, const SessionInfo*) { return std::optional<QString>(blocker + QStringLiteral("/inside.kestrune")); });
    sidebar.exportSession(first);
    QCoreApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sidebar.errorAlert() != nullptr; }, kWaitMs));
    EXPECT_EQ(sidebar.errorAlert()->windowTitle(), QStringLiteral("Export Failed"));
    EXPECT_TRUE(sidebar.errorAlert()->text().startsWith(QStringLiteral("Could not export \""))) << sidebar.errorAlert()->text().toStdString();
    sidebar.errorAlert()->close();

    // Rename the inactive session; delete it; the diagnostics sheet opens from the footer.
    sidebar.setRenamePrompt([](QWidget*, const QString& current) {
        EXPECT_FALSE(current.isEmpty());
        return std::optional<QString>(QStringLiteral("Renamed"));
    });
    sidebar.renameSession(first);
    bool renamed = false;
    for (const SessionInfo& info : store.sessions())
        renamed |= info.id == first && info.name == QStringLiteral("Renamed");
    EXPECT_TRUE(renamed);
    sidebar.deleteSession(first);
    EXPECT_EQ(sidebar.rows().size(), 1);
    // The diagnostics button opens the sheet that the sidebar keeps, and the test closes it again.
    sidebar.diagnosticsButton()->click();
    ASSERT_NE(sidebar.diagnostics(), nullptr);
    sidebar.diagnostics()->close();
    // The row menu titles are static; "-" marks the separator.
    EXPECT_EQ(SessionSidebar::rowMenuTitles(),
              (QStringList { QStringLiteral("Rename..."), QStringLiteral("Export..."), QStringLiteral("-"), QStringLiteral("Delete") }));
}

TEST(ExportSheetViewsTest, KeywordsScreenPresentsOneSheetOnRequest)
{
    AppState app;
    EditorState editor;
    editor.setAppState(&app);
    KeywordsView screen(app, editor);
    // Requesting the sheet twice must reuse the one already shown: the same pointer is returned
    // and there is a single child of that type. Rejecting the sheet clears the request flag.
    app.setShowExportSheet(true);
    ExportToFCPSheet* sheet = screen.exportSheet();
    ASSERT_NE(sheet, nullptr);
    app.setShowExportSheet(true);
    EXPECT_EQ(screen.exportSheet(), sheet);
    EXPECT_EQ(screen.findChildren<ExportToFCPSheet*>().size(), 1);
    sheet->reject();
    EXPECT_FALSE(app.showExportSheet());
}
