// The script screen's intake (PDF scenes, clip scenes, whole parse, re-parse, pasted text,
// clearing), its panels, its requests and the step on to matching.
#include "scriptintake/ScriptParsingScreen.h"

#include "ScriptIntakeTestSupport.h"
#include "core/UndoManager.h"

#include <QFile>
#include <cmath>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace scriptIntakeTest;

namespace {

// The guard is declared first, so it is destroyed last and puts the settings back after the screen
// and state are gone. The temporary directory and its PDFs also outlive the screen.
struct Fixture {
    SettingsGuard settings;
    QTemporaryDir dir;
    UndoManager undo;
    AppState state;
    ScriptParsingScreen screen { state };
    QStringList statuses;

    Fixture()
    {
        undo.setGroupsByEvent(false);
        state.setWindowUndoManager(&undo);
        // Starts with no learned watermarks, so the whole-PDF test can see new ones being learned
        // and then kept.
        state.setWatermarkTexts(QString());
        // Records every status message in order, so a test can check intermediate statuses, such
        // as the extraction notice, that a later status overwrites.
        QObject::connect(&state, &AppState::changed, [this](AppState::Field field) {
            if (field == AppState::Field::statusMessage)
                statuses << state.statusMessage();
        });
    }
    // Writes the screenplay into the temporary directory. A failed write is reported, but the path
    // is still returned.
    QString pdf(const QString& name, const QStringList& scenes)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writeScreenplay(path, scenes));
        return path;
    }
    // Takes a PDF in and waits until the intake (and a re-parse it started) has ended.
    void intake(const QString& path)
    {
        screen.processDroppedPDF(path);
        ASSERT_TRUE(waitFor([this]() { return !screen.isIntakeRunning(); }));
    }
    void waitIdle()
    {
        ASSERT_TRUE(waitFor([this]() { return !screen.isIntakeRunning(); }));
    }
};

}

TEST(ScriptParsingScreenTest, IntakeStatusesFollowTheScenesOfPdfAndClips)
{
    struct Case {
        const char* name;
        QStringList pdfScenes;
        QStringList clipScenes;
        QString status;
        QStringList selection;
        QStringList lineScenes;
    };
    // Without clip scenes, or with clip scenes absent from the PDF (40 is not among 1 to 4), only
    // the loaded message remains, with no selection and no lines. With 3, 12 and 40 against scenes
    // 1 to 30, 40 is dropped, 3 and 12 are selected and re-parsed into two lines each.
    const QList<Case> cases {
        { "twelve scenes, no clip scenes", numbered(1, 12), {},
          QStringLiteral("PDF loaded: 12 scenes found. Select scenes and click Parse."), {}, {} },
        { "clip scenes 3, 12 and 40", numbered(1, 30), { "3", "12", "40" },
          QStringLiteral("Parsed 4 script lines from scenes 3, 12"), { "12", "3" }, { "3", "3", "12", "12" } },
        { "clip scenes none of the PDF's", numbered(1, 4), { "40" },
          QStringLiteral("PDF loaded: 4 scenes found. Select scenes and click Parse."), {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Set before the intake starts, because the cases expect the intake to act on these clip
        // scenes.
        f.state.setDetectedScenesFromClips(SceneKeySet(c.clipScenes.begin(), c.clipScenes.end()));
        f.intake(f.pdf(QStringLiteral("script.pdf"), c.pdfScenes));
        EXPECT_EQ(f.state.statusMessage(), c.status);
        EXPECT_FALSE(f.state.isProcessing());
        EXPECT_EQ(f.state.availableScenes(), c.pdfScenes);
        // The selection is copied and sorted as text, which is why 12 comes before 3.
        QStringList selection(f.state.selectedScenes().begin(), f.state.selectedScenes().end());
        selection.sort();
        EXPECT_EQ(selection, c.selection);
        EXPECT_EQ(scenesOf(f.state.keywords()), c.lineScenes);
        EXPECT_EQ(f.state.loadedPDFURL(), QUrl::fromLocalFile(f.dir.filePath(QStringLiteral("script.pdf"))));
        EXPECT_FALSE(f.screen.parseError());
        // Even when the intake ends in a re-parse, the first status recorded is the extraction
        // notice.
        EXPECT_EQ(f.statuses.first(), QStringLiteral("Extracting scenes from PDF..."));
    }
}

TEST(ScriptParsingScreenTest, ReparseStatusListsKeysByWholeNumberValue)
{
    // sceneValue gives 0 to keys that are not wholly a number, as " 3" shows below. So 12A counts
    // as 0 and comes before 2 and 10.
    EXPECT_EQ(ScriptParsingScreen::reparseStatus(5, { "12A", "2", "10" }),
              QStringLiteral("Parsed 5 script lines from scenes 12A, 2, 10"));
    // An empty scene set is reported as all scenes.
    EXPECT_EQ(ScriptParsingScreen::reparseStatus(7, {}), QStringLiteral("Parsed 7 script lines from all scenes"));
    EXPECT_EQ(ScriptParsingScreen::sceneValue(QStringLiteral("-3")), -3);
    EXPECT_EQ(ScriptParsingScreen::sceneValue(QStringLiteral(" 3")), 0);
    // Empty lines are dropped from the watermark list.
    EXPECT_EQ(ScriptParsingScreen::watermarkList(QStringLiteral("A\n\nB\n")), (QStringList { "A", "B" }));
    // A known role is kept, and a speaker without one gets the NAME.NAME-1 form, here
    // VESNA.VESNA-1.
    const SpeakerRoles roles = ScriptParsingScreen::withSpeakerRoles(
        { { "ANNA", "Lead" } }, { line("ANNA", "x", "1"), line("VESNA", "y", "1") });
    EXPECT_EQ(roles.value("ANNA"), QStringLiteral("Lead"));
    EXPECT_EQ(roles.value("VESNA"), QStringLiteral("VESNA.VESNA-1"));
}

TEST(ScriptParsingScreenTest, WholePdfParseLearnsNewWatermarksOnce)
{
    Fixture f;
    // The PDF has no scene numbers, so the intake parses the whole file, as the "Parsing PDF..."
    // status shows.
    const QString path = f.pdf(QStringLiteral("noscenes.pdf"), {});
    // A role set beforehand must survive the parse, while every other speaker gets the NAME.NAME-1
    // form.
    f.state.setSpeakerRoles({ { "ANNA", "Lead" } });
    f.intake(path);
    ASSERT_FALSE(f.state.keywords().isEmpty());
    const qsizetype count = f.state.keywords().size();
    EXPECT_TRUE(f.statuses.contains(QStringLiteral("Parsing PDF...")));
    EXPECT_TRUE(f.state.statusMessage().startsWith(QStringLiteral("Parsed %1 lines. Detected watermarks: ").arg(count)))
        << f.state.statusMessage().toStdString();
    EXPECT_TRUE(f.state.statusMessage().endsWith(QStringLiteral(". Re-parse recommended.")));
    const QString learned = f.state.watermarkTexts();
    EXPECT_FALSE(learned.isEmpty());
    EXPECT_EQ(f.state.speakerRoles().value("ANNA"), QStringLiteral("Lead"));
    for (const DialogueKeyword& k : f.state.keywords()) {
        if (k.character != QStringLiteral("ANNA")) {
            EXPECT_EQ(f.state.speakerRoles().value(k.character), k.character + "." + k.character + "-1");
        }
    }

    // Known watermarks are neither added again nor named.
    f.intake(path);
    EXPECT_EQ(f.state.watermarkTexts(), learned);
    // On the second run the status carries no watermark part and no re-parse advice.
    EXPECT_EQ(f.state.statusMessage(), QStringLiteral("Parsed %1 script lines from PDF").arg(count));
}

TEST(ScriptParsingScreenTest, ALoneClipSceneRunsOnlyTheReparse)
{
    Fixture f;
    f.state.setDetectedScenesFromClips({ "5" });
    // The only clip scene matches the PDF's only scene, so the intake goes straight to the
    // re-parse without a whole-PDF parse and gives two lines of scene 5.
    f.intake(f.pdf(QStringLiteral("one.pdf"), { "5" }));
    EXPECT_FALSE(f.statuses.contains(QStringLiteral("Parsing PDF...")));
    EXPECT_EQ(f.state.statusMessage(), QStringLiteral("Parsed 2 script lines from scenes 5"));
    EXPECT_EQ(scenesOf(f.state.keywords()), (QStringList { "5", "5" }));
}

TEST(ScriptParsingScreenTest, AnUnreadableFileFailsTheIntakeAndKeepsTheLines)
{
    Fixture f;
    f.state.setKeywords({ line("ANNA", "bleibt", "1") });
    const QString path = f.dir.filePath(QStringLiteral("broken.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Content that is not a PDF makes scene extraction fail with an open error.
    file.write("not a pdf");
    file.close();
    f.intake(path);
    EXPECT_EQ(f.screen.parseError(), std::optional<QString>(QStringLiteral("Could not open PDF file")));
    EXPECT_EQ(f.state.statusMessage(), QStringLiteral("Failed to extract scenes from PDF"));
    EXPECT_FALSE(f.state.isProcessing());
    // The line set before the intake is left untouched by the failure.
    EXPECT_EQ(dialogues(f.state.keywords()), QStringList { "bleibt" });

    // A failed re-parse says so and keeps the lines too.
    f.screen.reparseWithScenes(path);
    f.waitIdle();
    EXPECT_EQ(f.state.statusMessage(), QStringLiteral("Re-parsing failed"));
    EXPECT_EQ(dialogues(f.state.keywords()), QStringList { "bleibt" });
    EXPECT_FALSE(f.state.isProcessing());
}

TEST(ScriptParsingScreenTest, UndoAfterASecondPdfRestoresTheLines)
{
    Fixture f;
    f.state.setDetectedScenesFromClips({ "3", "12" });
    // Clip scenes 3 and 12 yield four lines, two per scene.
    f.intake(f.pdf(QStringLiteral("first.pdf"), numbered(1, 12)));
    const QList<DialogueKeyword> first = f.state.keywords();
    ASSERT_EQ(first.size(), 4);

    f.state.setDetectedScenesFromClips({});
    // With no clip scenes the second PDF leaves no lines, and a single undo brings back the first
    // PDF's lines unchanged.
    f.intake(f.pdf(QStringLiteral("second.pdf"), numbered(20, 24)));
    EXPECT_TRUE(f.state.keywords().isEmpty());
    ASSERT_TRUE(f.undo.canUndo());
    f.undo.undo();
    EXPECT_EQ(f.state.keywords(), first);
}

TEST(ScriptParsingScreenTest, ANewIntakeSupersedesARunningOne)
{
    Fixture f;
    const QString a = f.pdf(QStringLiteral("a.pdf"), numbered(1, 12));
    const QString b = f.pdf(QStringLiteral("b.pdf"), numbered(1, 3));
    // The second drop starts before the first has finished, and only b's scenes and URL may
    // remain.
    f.screen.processDroppedPDF(a);
    f.screen.processDroppedPDF(b);
    f.waitIdle();
    // Let any late result of the first arrive.
    QCoreApplication::processEvents();
    // A condition that never holds turns waitFor into a 300 ms pause that keeps processing events,
    // giving a late result of the first intake time to arrive.
    waitFor([]() { return false; }, 300);
    EXPECT_EQ(f.state.availableScenes(), numbered(1, 3));
    EXPECT_EQ(f.state.loadedPDFURL(), QUrl::fromLocalFile(b));

    // Pasted text parsed while a PDF is read keeps its lines.
    f.screen.processDroppedPDF(a);
    // Pasted text parsed while PDF a is being read wins: its line stays, the PDF URL is cleared
    // and the busy flag drops.
    f.screen.setPastedScriptText(QStringLiteral("ANNA\nDer Text gewinnt.\n"));
    f.screen.parseTextInput();
    waitFor([]() { return false; }, 500);
    EXPECT_EQ(dialogues(f.state.keywords()), QStringList { "Der Text gewinnt." });
    EXPECT_FALSE(f.state.loadedPDFURL());
    EXPECT_FALSE(f.state.isProcessing());
}

TEST(ScriptParsingScreenTest, AStagedBlockEditorEditSurvivesAReparseThatAddsAScene)
{
    Fixture f;
    f.state.setDetectedScenesFromClips({ "3" });
    // Scenes 1 to 6 with clip scene 3 give two lines, both in scene 3.
    f.intake(f.pdf(QStringLiteral("s.pdf"), numbered(1, 6)));
    ASSERT_EQ(f.state.keywords().size(), 2);
    ScriptEditingSession& session = f.screen.blockEditorSession();
    // This edit is staged in the block editor session and not yet written into the state.
    session.begin(f.state);
    const QUuid edited = f.state.keywords().first().id;
    session.store().updateDialogue(edited, QStringLiteral("Geänderter Satz."));
    ASSERT_TRUE(session.hasStagedEdits());

    // Adding scene 5 while a PDF is loaded starts a re-parse. The staged edit is carried into the
    // new lines, and the session ends with nothing staged.
    f.screen.toggleScene(QStringLiteral("5"));
    f.waitIdle();
    EXPECT_EQ(f.state.statusMessage(), QStringLiteral("Parsed 4 script lines from scenes 3, 5"));
    EXPECT_EQ(f.state.keywordFor(edited)->dialogue, QStringLiteral("Geänderter Satz."));
    EXPECT_EQ(scenesOf(f.state.keywords()), (QStringList { "3", "3", "5", "5" }));
    EXPECT_FALSE(session.hasStagedEdits());

    // Toggling without a PDF changes only the selection.
    f.state.setLoadedPDFURL(std::nullopt);
    // With no PDF URL, the toggle only removes 5 from the selection and starts no intake.
    f.screen.toggleScene(QStringLiteral("5"));
    EXPECT_FALSE(f.screen.isIntakeRunning());
    EXPECT_EQ(f.state.selectedScenes(), SceneKeySet { "3" });
}

TEST(ScriptParsingScreenTest, PastedTextAndItsFailures)
{
    Fixture f;
    QSignalSpy spy(&f.state, &AppState::changed);
    f.screen.setPastedScriptText(QStringLiteral("  \n\t\n"));
    f.screen.parseTextInput();
    EXPECT_EQ(spy.count(), 0); // nothing at all, not even the busy flag

    // This text yields no lines, so the no-lines message becomes the error, the lines stay empty
    // and the busy flag is off.
    f.screen.setPastedScriptText(QStringLiteral("nur kleine worte hier\nund noch mehr\n"));
    f.screen.parseTextInput();
    EXPECT_EQ(f.screen.parseError(), std::optional<QString>(ScriptParsingScreen::noLinesInTextMessage()));
    EXPECT_TRUE(f.state.keywords().isEmpty());
    EXPECT_FALSE(f.state.isProcessing());

    f.state.setAvailableScenes({ "1" });
    // Two cue-and-dialogue blocks give two lines. A successful text parse also clears the
    // available PDF scenes and stores the pasted text in the state.
    f.screen.setPastedScriptText(QStringLiteral("ANNA\nHallo Ben.\n\nBEN\nHallo Anna.\n"));
    f.screen.parseTextInput();
    EXPECT_FALSE(f.screen.parseError());
    EXPECT_EQ(f.state.keywords().size(), 2);
    EXPECT_EQ(f.state.statusMessage(), QStringLiteral("Parsed 2 script lines from text"));
    EXPECT_TRUE(f.state.availableScenes().isEmpty());
    EXPECT_EQ(f.state.scriptText(), f.screen.pastedScriptText());

    // The file chooser's error is shown; an empty choice does nothing.
    f.screen.handleFileImport({}, QStringLiteral("Permission denied"));
    EXPECT_EQ(f.screen.parseError(), std::optional<QString>(QStringLiteral("Permission denied")));
    f.screen.handleFileImport({});
    EXPECT_FALSE(f.screen.isIntakeRunning());
}

TEST(ScriptParsingScreenTest, ClearingIsUndoableAndKeepsTheSelection)
{
    Fixture f;
    f.state.setKeywords({ line("ANNA", "eins", "3"), line("BEN", "zwei", "3") });
    f.state.setSelectedScenes({ "3" });
    f.state.setLoadedPDFURL(QUrl::fromLocalFile("/x.pdf"));
    f.state.setSpeakerRoles({ { "ANNA", "r" } });
    const QList<DialogueKeyword> before = f.state.keywords();
    // Clear requests are handled only while the screen is shown, so it appears first.
    f.screen.appear();
    // The request is a counter, and raising it by one asks for a clear. The clear empties the
    // lines, the PDF URL and the speaker roles but keeps the selected scenes.
    f.state.setClearScriptRequestId(f.state.clearScriptRequestId() + 1);
    EXPECT_TRUE(f.state.keywords().isEmpty());
    EXPECT_FALSE(f.state.loadedPDFURL());
    EXPECT_TRUE(f.state.speakerRoles().isEmpty());
    EXPECT_EQ(f.state.selectedScenes(), SceneKeySet { "3" });
    EXPECT_EQ(f.state.statusMessage(), QStringLiteral("Cleared saved script data"));
    // The whole clear is a single undo step.
    f.undo.undo();
    EXPECT_EQ(f.state.keywords(), before);

    // A request raised while the screen is not shown is not handled, then or later.
    f.screen.disappear();
    f.state.setKeywords(before);
    f.state.setClearScriptRequestId(f.state.clearScriptRequestId() + 1);
    f.screen.appear();
    EXPECT_EQ(f.state.keywords(), before);
}

TEST(ScriptParsingScreenTest, PanelFlagsRequestPanelsOnlyWhenTheyTurnTrue)
{
    Fixture f;
    QSignalSpy spy(&f.screen, &ScriptParsingScreen::panelRequested);
    f.screen.setShowingScriptPreview(true);
    // Setting the preview flag to true twice requests the preview only once, and the checklist
    // makes the second request.
    f.screen.setShowingScriptPreview(true);
    f.screen.setShowingSceneClipChecklist(true);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[0][0].value<ScriptParsingScreen::Panel>(), ScriptParsingScreen::Panel::scriptPreview);
    EXPECT_EQ(spy[1][0].value<ScriptParsingScreen::Panel>(), ScriptParsingScreen::Panel::sceneClipChecklist);
    f.screen.setShowingScriptPreview(false);
    // Only a change from false to true requests the panel again.
    f.screen.setShowingScriptPreview(true);
    EXPECT_EQ(spy.count(), 3);

    // Without a result the improvisations flag falls back, so a later request still works.
    f.screen.setShowingImprovisations(true);
    // With no analysis result, the flag falls back to false and no panel is requested.
    EXPECT_FALSE(f.screen.showingImprovisations());
    EXPECT_EQ(spy.count(), 3);
    // An empty result is enough for the flag to stay on and request the improvisations panel.
    f.screen.setAnalysisResult(ScriptAnalyzer::AnalysisResult {});
    f.screen.setShowingImprovisations(true);
    EXPECT_TRUE(f.screen.showingImprovisations());
    EXPECT_EQ(spy.count(), 4);
}

TEST(ScriptParsingScreenTest, AppearingRunsTheAnalysisOnlyWhenNeeded)
{
    Fixture f;
    f.state.setKeywords({ line("ANNA", "Wir gehen jetzt nach Hause", "1"), line("BEN", "Niemals im Leben", "1") });
    f.screen.appear();
    EXPECT_FALSE(f.screen.isAnalyzing()); // no transcript
    // "Niemals im Leben" has no match in these segments, which gives one missing line.
    f.state.transcription().setResult({ segment("wir gehen jetzt nach hause", 0, 2),
                                        segment("das ist ein ganz neuer gedanke hier", 3, 6) });
    f.screen.appear();
    // Appearing with a transcript but no result starts the analysis at once.
    EXPECT_TRUE(f.screen.isAnalyzing());
    ASSERT_TRUE(waitFor([&]() { return !f.screen.isAnalyzing(); }));
    ASSERT_TRUE(f.screen.analysisResult());
    EXPECT_EQ(f.screen.analysisResult()->missingKeywords.size(), 1);
    EXPECT_TRUE(f.screen.showAnalysisDetails());
    f.screen.appear();
    EXPECT_FALSE(f.screen.isAnalyzing()); // a result exists

    // Deactivating the missing lines reports the count passed and runs the analysis again.
    const auto missing = f.screen.analysisResult()->missingKeywords;
    f.screen.deactivateMissingKeywords(missing);
    // The status counts the lines passed in, here one, and the second line is switched off.
    EXPECT_EQ(f.state.statusMessage(), QStringLiteral("Deactivated 1 keywords not found in audio"));
    EXPECT_FALSE(f.state.keywords()[1].isSelected);
    EXPECT_TRUE(f.screen.isAnalyzing());
    ASSERT_TRUE(waitFor([&]() { return !f.screen.isAnalyzing(); }));

    // An improvisation becomes the last line, manually added.
    const ScriptAnalyzer::Improvisation improvisation = f.screen.analysisResult()->improvisations.value(0);
    // improvisations.value(0) gives a default improvisation if the list is empty. Either way it is
    // added as the last line, with character IMPROV.
    f.screen.addImprovisationAsKeyword(improvisation);
    EXPECT_EQ(f.state.keywords().last().character, QStringLiteral("IMPROV"));
    EXPECT_TRUE(f.state.keywords().last().isManuallyAdded);
    EXPECT_TRUE(f.state.statusMessage().startsWith(QStringLiteral("Added improvisation as keyword #")));
    ASSERT_TRUE(waitFor([&]() { return !f.screen.isAnalyzing(); }));
}

TEST(ScriptParsingScreenTest, SelectedImprovisationsGoAfterTheChosenScene)
{
    Fixture f;
    f.state.setKeywords({ line("A", "1", "10"), line("A", "2", "12"), line("A", "3", "12"), line("A", "4", "13") });
    f.state.renumberAllKeywords();
    QList<ScriptAnalyzer::Improvisation> chosen(3);
    chosen[0].text = "x";
    chosen[1].text = "y";
    chosen[2].text = "z";
    f.screen.addSelectedImprovisations(chosen, QStringLiteral("BEN"), QStringLiteral("12"));
    EXPECT_EQ(dialogues(f.state.keywords()), (QStringList { "1", "2", "3", "x", "y", "z", "4" }));
    EXPECT_EQ(f.state.statusMessage(), QStringLiteral("Added 3 improvisations as BEN"));
    // A scene with no lines yet puts the improvisation at the end, carrying that scene.
    f.screen.addSelectedImprovisations(chosen.mid(0, 1), QStringLiteral("BEN"), QStringLiteral("99"));
    EXPECT_EQ(f.state.keywords().last().sceneNumber, std::optional<QString>("99"));
    // Characters and scenes are each listed once and sorted, including the new BEN and 99.
    EXPECT_EQ(f.screen.existingCharacters(), (QStringList { "A", "BEN" }));
    EXPECT_EQ(f.screen.existingScenes(), (QStringList { "10", "12", "13", "99" }));
}

TEST(ScriptParsingScreenTest, SegmentationBuildsCaptionsAndMovesOnToMatching)
{
    // A frameDuration of 1001/24000s means 23.976 frames per second.
    const QString autosequence23976 = QStringLiteral(
        "<fcpxml version=\"1.10\"><resources><format id=\"r1\" frameDuration=\"1001/24000s\"/></resources></fcpxml>");
    struct Case {
        const char* name;
        QString autosequence;
        bool mergeFails;
        std::optional<int> mergeFps;
        QString status;
        bool embedded;
    };
    // Without an autosequence the merge is never called and captions use 24 fps. With one, the
    // merge receives 24, and a merge that throws leaves the captions unembedded with its message
    // in the status.
    const QList<Case> cases {
        { "no autosequence", {}, false, std::nullopt, QStringLiteral("2 captions created from transcription"), false },
        { "23.976 autosequence", autosequence23976, false, 24, QStringLiteral("2 captions created from transcription"), true },
        { "merge fails", autosequence23976, true, 24,
          QStringLiteral("2 captions created from transcription (not embedded in the autosequence: no storyline)"), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        std::optional<int> fps;
        // Records the frame rate it is called with, and throws when the case asks for a failure.
        f.screen.setCaptionMerge([&](const QString& xml, const QList<Caption>&, int rate) -> QString {
            fps = rate;
            if (c.mergeFails)
                throw std::runtime_error("no storyline");
            return xml + QStringLiteral("<!-- merged -->");
        });
        f.state.setAutoSequenceXML(c.autosequence);
        f.state.transcription().setResult({ segment("eins", 1.0, 2.0), segment("zwei", 2.5, 3.0) });
        f.state.setHighestCompletedPhase(WorkflowPhase::keywords);
        f.state.setCurrentPhase(WorkflowPhase::scriptParsing);
        f.screen.appear();
        // Raising the continue counter starts segmentation. The first status is set at once, and
        // the phase change follows later.
        f.state.setContinueToMatchRequestId(f.state.continueToMatchRequestId() + 1);
        EXPECT_EQ(f.state.statusMessage(), QStringLiteral("Creating captions from transcription..."));
        ASSERT_TRUE(waitFor([&]() { return f.state.currentPhase() == WorkflowPhase::matchCaptions; }));
        EXPECT_EQ(f.state.statusMessage(), c.status);
        EXPECT_EQ(fps, c.mergeFps);
        EXPECT_EQ(f.state.captions().size(), 2);
        const double rate = c.autosequence.isEmpty() ? 24.0 : 24000.0 / 1001.0;
        // Start times are in frames: 1.0 s × 24000/1001 ≈ 23.976, which rounds to 24, the same as
        // 1.0 s at 24 fps.
        EXPECT_EQ(f.state.captions()[0].startTime, std::llround(1.0 * rate));
        EXPECT_EQ(f.state.captionsEmbeddedInAutoSequence(), c.embedded);
        EXPECT_EQ(f.state.mergedAutosequenceXML().isEmpty(), !c.embedded);
        // Finishing raises the highest completed phase from keywords to scriptParsing.
        EXPECT_EQ(f.state.highestCompletedPhase(), WorkflowPhase::scriptParsing);
        EXPECT_FALSE(f.state.isProcessing());
    }
}

TEST(ScriptParsingScreenTest, SegmentationWithoutTranscriptKeepsCaptionsAndStillAdvances)
{
    Fixture f;
    f.state.setCaptions({ Caption {} });
    f.state.setHighestCompletedPhase(WorkflowPhase::keywords);
    // With no transcript the existing caption is kept and the status says so, yet the phase still
    // moves on to matching.
    f.screen.performScriptGuidedSegmentation();
    ASSERT_TRUE(waitFor([&]() { return f.state.currentPhase() == WorkflowPhase::matchCaptions; }));
    EXPECT_EQ(f.state.statusMessage(), QStringLiteral("No transcription available"));
    EXPECT_EQ(f.state.captions().size(), 1);
    EXPECT_EQ(f.state.highestCompletedPhase(), WorkflowPhase::scriptParsing);
}
