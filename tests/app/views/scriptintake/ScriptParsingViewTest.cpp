// The script screen's widgets offscreen: the floating panels per request, PDF drops onto the
// drop zone, the scene chips, the scene check, the preview and copy → paste through the
// transfer menu into the import sheet.
#include "views/scriptintake/ScriptParsingView.h"

#include "app/scriptintake/ScriptIntakeTestSupport.h"
#include "CorvelChip.h"
#include "core/AppPaths.h"
#include "core/UndoManager.h"
#include "scriptintake/ScriptParsingScreen.h"
#include "views/scriptintake/FloatingPanel.h"
#include "views/scriptintake/ImprovisationsSheet.h"
#include "views/scriptintake/PDFScriptDropZone.h"
#include "views/scriptintake/SceneClipChecklistSheet.h"
#include "views/scriptintake/SceneSelectionSection.h"
#include "views/scriptintake/ScriptAnalysisSection.h"
#include "views/scriptintake/ScriptImportSheet.h"
#include "views/scriptintake/ScriptInputPanel.h"
#include "views/scriptintake/ScriptPreviewSheet.h"
#include "views/scriptintake/ScriptTransferMenu.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace scriptIntakeTest;

namespace {

struct Fixture {
    // Declared first, so it is destroyed last, after every other member.
    SettingsGuard settings;
    QTemporaryDir dir;
    UndoManager undo;
    AppState state;
    QWidget host;
    ScriptParsingView* view = nullptr;

    // The host is not shown here; tests call show() when they need an exposed window.
    Fixture()
    {
        state.setWindowUndoManager(&undo);
        host.resize(1200, 800);
        auto* layout = new QHBoxLayout(&host);
        view = new ScriptParsingView(state, &host);
        layout->addWidget(view);
    }
    ~Fixture()
    {
        // Floating panels are tracked in FloatingPanel::panels(); each one still open is closed,
        // and deferred deletions are flushed while state and view still exist.
        for (FloatingPanel* panel : FloatingPanel::panels())
            panel->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void show()
    {
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    // Dereferenced without a check; a test that needs the screen asserts it first.
    ScriptParsingScreen& screen() { return *view->screen(); }
    ScriptInputPanel& input() { return *view->inputPanel(); }
    QString pdf(const QString& name, const QStringList& scenes)
    {
        const QString path = dir.filePath(name);
        // A failed write is reported, but the path is still returned.
        EXPECT_TRUE(writeScreenplay(path, scenes));
        return path;
    }
    // Waits for the intake and any processing to stop, using waitFor's own timeout.
    bool idle() { return waitFor([this]() { return !screen().isIntakeRunning() && !state.isProcessing(); }); }
};

QString rendersDir()
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/scriptintake-renders");
    QDir().mkpath(dir);
    return dir;
}

}

TEST(ScriptParsingViewTest, EachFlagTurningTrueOpensOneFloatingPanel)
{
    Fixture f;
    f.show();
    ASSERT_TRUE(f.view->screen());
    // Measured rather than assumed to be zero, so the counts below are relative.
    const qsizetype before = FloatingPanel::panels().size();

    f.screen().setShowingScriptPreview(true);
    ASSERT_TRUE(f.view->previewPanel());
    EXPECT_EQ(f.view->previewPanel()->windowTitle(), QStringLiteral("Script Preview"));
    EXPECT_GE(f.view->previewPanel()->width(), 700);
    EXPECT_GE(f.view->previewPanel()->height(), 700);
    f.screen().setShowingScriptPreview(true); // still true: nothing new
    // Setting the flag to true a second time opened no second panel.
    EXPECT_EQ(FloatingPanel::panels().size(), before + 1);

    // The preview's close button closes the panel and sets the flag back.
    FloatingPanel* preview = f.view->previewPanel();
    auto* sheet = qobject_cast<ScriptPreviewSheet*>(preview->content());
    ASSERT_TRUE(sheet);
    sheet->closeButton()->click();
    EXPECT_FALSE(f.screen().showingScriptPreview());
    EXPECT_FALSE(FloatingPanel::panels().contains(preview));
    f.screen().setShowingScriptPreview(true);
    EXPECT_NE(f.view->previewPanel(), nullptr);
    // Reopening after the close gives a fresh panel, so the count is back to one over the
    // baseline.
    EXPECT_EQ(FloatingPanel::panels().size(), before + 1);

    f.screen().setShowingSceneClipChecklist(true);
    ASSERT_TRUE(f.view->checklistPanel());
    EXPECT_EQ(f.view->checklistPanel()->windowTitle(), QStringLiteral("Scene Check"));

    // Without a result the improvisations request opens nothing and falls back.
    f.screen().setShowingImprovisations(true);
    EXPECT_FALSE(f.view->improvisationsPanel());
    // With no analysis result the request flag falls back to false.
    EXPECT_FALSE(f.screen().showingImprovisations());
    ScriptAnalyzer::AnalysisResult result;
    result.improvisations.resize(2);
    result.improvisations[0].text = "erste Idee";
    result.improvisations[1].text = "zweite Idee";
    f.state.setKeywords({ line("ANNA", "x", "4") });
    f.screen().setAnalysisResult(result);
    f.screen().setShowingImprovisations(true);
    ASSERT_TRUE(f.view->improvisationsPanel());
    auto* improvisations = qobject_cast<ImprovisationsSheet*>(f.view->improvisationsPanel()->content());
    ASSERT_TRUE(improvisations);
    // Nothing is selected yet, so the add button starts disabled.
    EXPECT_FALSE(improvisations->addButton()->isEnabled());
    improvisations->selectAll();
    EXPECT_EQ(improvisations->addButton()->text(), QStringLiteral("Add 2 Lines"));
    improvisations->addButton()->click();
    // The two ideas are appended after the existing line "x".
    EXPECT_EQ(dialogues(f.state.keywords()), (QStringList { "x", "erste Idee", "zweite Idee" }));
    EXPECT_FALSE(f.screen().showingImprovisations());
    // The panel goes away after the add in a later event, hence the wait.
    EXPECT_TRUE(waitFor([&]() { return !f.view->improvisationsPanel(); }));

    // Closing the checklist panel by its close button sets its flag back.
    f.view->checklistPanel()->close();
    EXPECT_FALSE(f.screen().showingSceneClipChecklist());
}

TEST(ScriptParsingViewTest, DroppedPdfsAreCopiedAndTakenIn)
{
    Fixture f;
    f.show();
    PDFScriptDropZone* zone = f.input().dropZone();
    EXPECT_FALSE(zone->showsLoadedFace());
    EXPECT_FALSE(f.input().sceneCard()->isVisible());
    const QString path = f.pdf(QStringLiteral("Drehbuch.pdf"), numbered(1, 12));

    // A real drop event carrying the file.
    QMimeData data;
    // Two files are dropped; only the first is taken, as checked below.
    data.setUrls({ QUrl::fromLocalFile(path), QUrl::fromLocalFile(f.pdf(QStringLiteral("other.pdf"), { "1" })) });
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(zone, &enter);
    EXPECT_TRUE(f.screen().isDropTargeted());
    f.screen().setShowingFilePicker(false);
    // While the drag hovers the zone, clicking its button leaves the file picker flag false.
    zone->button()->click(); // a drag hovers: the button does nothing
    EXPECT_FALSE(f.screen().showingFilePicker());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(zone, &drop);
    EXPECT_FALSE(f.screen().isDropTargeted());
    // While the drop is handed on the button opens nothing.
    EXPECT_TRUE(zone->isProcessingDrop());
    zone->button()->click();
    EXPECT_FALSE(f.screen().showingFilePicker());
    ASSERT_TRUE(waitFor([&]() { return f.state.loadedPDFURL().has_value(); }));
    ASSERT_TRUE(f.idle());
    // Only the first file is taken, from its copy in the private temporary folder.
    EXPECT_EQ(f.state.loadedPDFURL(), QUrl::fromLocalFile(AppPaths::privateTempPath(QStringLiteral("Drehbuch.pdf"))));
    EXPECT_EQ(f.state.statusMessage(), QStringLiteral("PDF loaded: 12 scenes found. Select scenes and click Parse."));
    EXPECT_TRUE(zone->showsLoadedFace());
    EXPECT_EQ(zone->fileNameText(), QStringLiteral("Drehbuch.pdf"));
    EXPECT_EQ(zone->statusText(), QStringLiteral("12 scenes found - select and parse"));
    EXPECT_TRUE(f.input().sceneCard()->isVisible());
    EXPECT_EQ(f.input().sceneSelection()->summaryText(), QStringLiteral("All 12 scenes from script"));

    // A file that cannot be copied is shown and nothing is parsed.
    ASSERT_TRUE(waitFor([&]() { return !zone->isProcessingDrop(); }));
    // Dropping a path that does not exist sets a parse error naming the file; the 12 scenes of the
    // earlier PDF stay.
    zone->dropFiles({ f.dir.filePath(QStringLiteral("vanished.pdf")) });
    ASSERT_TRUE(waitFor([&]() { return f.screen().parseError().has_value(); }));
    EXPECT_TRUE(f.input().errorLabel()->isVisible());
    EXPECT_TRUE(f.input().errorLabel()->text().contains(QStringLiteral("vanished.pdf")));
    EXPECT_EQ(f.state.availableScenes().size(), 12);
    EXPECT_FALSE(f.screen().isIntakeRunning());

    // The add-scene menu selects a scene and re-parses.
    QComboBox* picker = f.input().sceneSelection()->addScenePicker();
    ASSERT_TRUE(picker);
    const int index = picker->findData(QStringLiteral("4"));
    // The index must be past the first entry, not merely found.
    ASSERT_GT(index, 0);
    picker->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which QComboBox emits only for user choices, so the
    // test emits it by hand.
    emit picker->activated(index);
    ASSERT_TRUE(f.idle());
    EXPECT_EQ(f.state.statusMessage(), QStringLiteral("Parsed 2 script lines from scenes 4"));
    EXPECT_EQ(f.input().sceneSelection()->summaryText(), QStringLiteral("1 scene selected"));
    ASSERT_EQ(f.input().sceneSelection()->manualChips().size(), 1);
    EXPECT_EQ(zone->statusText(), QStringLiteral("2 script lines"));

    f.host.grab().save(rendersDir() + QStringLiteral("/script-screen-after-drop.png"));
}

TEST(ScriptParsingViewTest, SceneCheckAddsScenesFromRowsAndByHand)
{
    Fixture f;
    EventImportResult event;
    for (const auto& [name, scene] : { std::pair { "A001", "3" }, std::pair { "A002", "12" }, std::pair { "A003", "" } }) {
        EventClipInfo clip;
        clip.id = QUuid::createUuid();
        clip.clipName = QString::fromUtf8(name);
        // Only a non-empty scene string is assigned, so A003 keeps no scene number and is counted
        // in the warning.
        if (*scene)
            clip.sceneNumber = QString::fromUtf8(scene);
        event.clips.append(clip);
    }
    f.state.setEventDirectResult(event);
    f.state.setAvailableScenes(numbered(1, 12));
    f.show();
    f.screen().setShowingSceneClipChecklist(true);
    auto* sheet = qobject_cast<SceneClipChecklistSheet*>(f.view->checklistPanel()->content());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->headerCountText(), QStringLiteral("(3)"));
    EXPECT_EQ(sheet->warningTexts(), QStringList { "1 clip without scene metadata" });
    // Two add buttons, one for each clip that has a scene (A001 and A002).
    ASSERT_EQ(sheet->rowAddButtons().size(), 2);
    sheet->rowAddButtons().first()->click();
    EXPECT_EQ(f.state.selectedScenes(), SceneKeySet { "3" });
    EXPECT_EQ(sheet->rowTexts()[0], (QStringList { "A001", "Scene 3", "Selected" }));
    EXPECT_FALSE(sheet->manualAddButton()->isEnabled());
    QTest::keyClicks(sheet->manualField(), QStringLiteral("014a"));
    EXPECT_TRUE(sheet->manualAddButton()->isEnabled());
    QTest::keyClick(sheet->manualField(), Qt::Key_Return);
    // "014a" is added as "14A": the leading zero dropped and the letter upper-cased.
    EXPECT_EQ(f.state.selectedScenes(), (SceneKeySet { "3", "14A" }));
    EXPECT_TRUE(sheet->manualField()->text().isEmpty());
    f.view->checklistPanel()->grab().save(rendersDir() + QStringLiteral("/scene-check.png"));
}

TEST(ScriptParsingViewTest, CopyThenPasteOpensTheImportSheet)
{
    Fixture f;
    f.state.setKeywords({ line("ANNA", "eins", "9"), line("BEN", "zwei", "9"), line("ANNA", "drei", "20") });
    f.state.renumberAllKeywords();
    f.show();
    ScriptTransferMenu* menu = f.view->transferMenu();
    menu->copyScript();
    EXPECT_EQ(f.state.statusMessage(), QStringLiteral("Copied 3 script lines \u2014 switch session, then Paste Script."));

    // The receiving session has scene 9 and 12 of its own.
    f.state.setKeywords({ line("CARL", "alt", "9"), line("CARL", "zwölf", "12") });
    f.state.renumberAllKeywords();
    menu->pasteScript();
    ScriptImportSheet* sheet = menu->importSheet();
    ASSERT_TRUE(sheet);
    // Scene 9 is in both the copied lines and this session, and only it starts checked; the second
    // box is scene 20.
    EXPECT_EQ(sheet->selected(), QSet<QString> { "9" });
    EXPECT_EQ(sheet->summaryText(), QStringLiteral("2 lines from 1 scene. Undo with Ctrl+Z."));
    ASSERT_EQ(sheet->sceneBoxes().size(), 2);
    sheet->sceneBoxes()[1]->setChecked(true);
    EXPECT_EQ(sheet->summaryText(), QStringLiteral("3 lines from 2 scenes. Undo with Ctrl+Z."));
    sheet->grab().save(rendersDir() + QStringLiteral("/import-sheet.png"));
    sheet->importButton()->click();
    // The pasted scene 9 lines replace "alt", scene 12 keeps "zwölf", and scene 20 is added after
    // it.
    EXPECT_EQ(dialogues(f.state.keywords()), (QStringList { "eins", "zwei", "zwölf", "drei" }));
    EXPECT_FALSE(menu->pendingImport());

    // An empty clipboard is told in the alert.
    menu->copyScript();
    f.state.setKeywords({});
    menu->pasteScript();
    ASSERT_TRUE(menu->importSheet());
    menu->importSheet()->cancelButton()->click();
    EXPECT_FALSE(menu->pendingImport());
    // With the session now empty, copying fails and shows an alert.
    menu->copyScript();
    ASSERT_TRUE(menu->errorAlert());
    EXPECT_EQ(menu->errorAlert()->informativeText(), QStringLiteral("There are no script lines to copy yet."));
    menu->errorAlert()->close();
}

TEST(ScriptParsingViewTest, PreviewShowsTheScenePagesAndTheText)
{
    Fixture f;
    const QString path = f.pdf(QStringLiteral("preview.pdf"), numbered(1, 12));
    ScriptPreviewSheet sheet({ line("ANNA", "Szene 5 eins.", "5"), line("BEN", "Szene 5 zwei.", "5") },
                             QUrl::fromLocalFile(path));
    sheet.resize(700, 700);
    sheet.show();
    // The PDF pages load asynchronously.
    ASSERT_TRUE(waitFor([&]() { return sheet.pagesLoaded(); }));
    // The generated screenplay has scene 5 on PDF page 2, the only page shown.
    EXPECT_EQ(sheet.scenePDFPages(), QList<int> { 2 });
    EXPECT_EQ(sheet.shownPageCount(), 1);
    EXPECT_TRUE(sheet.segmentedControl()->isVisible());
    sheet.grab().save(rendersDir() + QStringLiteral("/preview-pdf.png"));
    sheet.setShowPDF(false);
    // The text view lists the scene heading, then each speaker followed by their dialogue.
    EXPECT_EQ(sheet.textListTexts(), (QStringList { "SCENE 5", "ANNA", "Szene 5 eins.", "BEN", "Szene 5 zwei." }));
    sheet.grab().save(rendersDir() + QStringLiteral("/preview-text.png"));

    ScriptPreviewSheet noPdf({ line("ANNA", "ohne", "1") }, std::nullopt);
    noPdf.show();
    // Without a PDF there is nothing to switch to, so the segmented control is hidden.
    EXPECT_FALSE(noPdf.segmentedControl()->isVisible());
}

TEST(ScriptParsingViewTest, InputPanelCardsFollowTheirConditions)
{
    Fixture f;
    f.show();
    ScriptInputPanel& input = f.input();
    EXPECT_FALSE(input.pasteGroup()->isVisible());
    EXPECT_FALSE(input.analysisCard()->isVisible());
    EXPECT_FALSE(input.errorLabel()->isVisible());
    f.screen().setParseError(QString());
    // An empty message and no message are distinct: only nullopt hides the box.
    EXPECT_TRUE(input.errorLabel()->isVisible()); // an empty text still shows the box
    f.screen().setParseError(std::nullopt);

    f.state.setDevMode(true);
    f.screen().setShowingTextInput(true);
    EXPECT_TRUE(input.pasteGroup()->isVisible());
    EXPECT_FALSE(input.parseTextButton()->isEnabled());
    // Whitespace alone keeps parsing disabled.
    QTest::keyClicks(input.pasteEditor(), QStringLiteral("   "));
    EXPECT_FALSE(input.parseTextButton()->isEnabled());
    input.pasteEditor()->setPlainText(QStringLiteral("ANNA\nGuten Morgen zusammen.\n\nBEN\nMorgen Anna, wie geht es.\n"));
    EXPECT_TRUE(input.parseTextButton()->isEnabled());
    input.parseTextButton()->click();
    // Two speaker blocks give two lines.
    EXPECT_EQ(f.state.keywords().size(), 2);
    input.clearTextButton()->click();
    EXPECT_TRUE(f.screen().pastedScriptText().isEmpty());
    // Clearing empties the pasted text but leaves the clear button enabled.
    EXPECT_TRUE(input.clearTextButton()->isEnabled());

    // Lines and a transcript show the analysis card, which runs one analysis by itself.
    f.state.transcription().setResult({ segment("guten morgen zusammen", 0, 2), segment("ein ganz anderer satz hier drüben", 3, 6) });
    EXPECT_TRUE(input.analysisCard()->isVisible());
    ASSERT_TRUE(waitFor([&]() { return f.screen().analysisResult().has_value() && !f.screen().isAnalyzing(); }));
    EXPECT_EQ(input.analysis()->face(), ScriptAnalysisSection::Face::result);
    f.state.setDevMode(false);
    EXPECT_FALSE(input.pasteGroup()->isVisible());
    f.host.grab().save(rendersDir() + QStringLiteral("/script-screen-analysis.png"));
}

TEST(ScriptParsingViewTest, LeavingThePageDiscardsTheScreen)
{
    Fixture f;
    f.show();
    // The QPointer turns null once the screen is deleted, which lets the test see the deletion.
    QPointer<ScriptParsingScreen> first = f.view->screen();
    ASSERT_TRUE(first);
    first->setPastedScriptText(QStringLiteral("kept?"));
    f.view->hide();
    // Hiding the view discards its screen in a later event, hence the wait.
    ASSERT_TRUE(waitFor([&]() { return first.isNull(); }));
    f.view->show();
    ASSERT_TRUE(f.view->screen());
    // The new screen starts fresh; the pasted text from the old one is gone.
    EXPECT_TRUE(f.view->screen()->pastedScriptText().isEmpty());
}
