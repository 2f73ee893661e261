// The "1. Transcribe" page tried the way a new user goes through it, offscreen: an export chosen
// in the file chooser, "Transcribe Clips" pressed, Cancel pressed, the run repeated; the page
// is drawn into PNGs under build/test/transcription-renders/ on the way.
#include "views/transcription/TranscriptionView.h"

#include "CorvelColor.h"
#include "CorvelStyledButton.h"
#include "app/script/ScreenplayPdf.h"
#include "app/transcription/SpokenAudio.h"
#include "model/AppState.h"
#include "script/ScriptParser.h"
#include "sessions/SessionManager.h"
#include "speech/PocketSphinxRecognizer.h"
#include "transcription/EventDirectTranscriber.h"
#include "views/transcription/EventImportSection.h"
#include "views/transcription/EventTranscribeSection.h"
#include "views/transcription/TranscriptionActionButtonsSection.h"
#include "views/transcription/TranscriptionAudioFileSection.h"
#include "views/transcription/TranscriptionViewState.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>
#include <iostream>

namespace {

// The path is built by string-literal joining onto KESTRUNE_SOURCE_DIR, so fixtures are read from
// the source tree.
QString fixture(const QString& relative) { return QStringLiteral(KESTRUNE_SOURCE_DIR "/tests/fixtures/") + relative; }

// A file that cannot be opened reads as an empty string, so callers cannot tell it apart from an
// empty file.
QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Succeeds when the file opens, truncated by WriteOnly, and write does not report -1.
bool writeText(const QString& path, const QString& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

// Draws the page into build/test/transcription-renders/<name>.png.
void render(QWidget& widget, const QString& name)
{
    // Widgets added to a shown page appear, and wrapped texts take their height, in the next
    // turns of the event loop.
    for (int turn = 0; turn < 5; ++turn) {
        // Posted events are delivered before each processing pass. Over five rounds, the work that
        // one round queues is done in the next.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // The folder is relative to the working directory, so where the PNGs land depends on where the
    // tests run.
    const QString folder = QDir::currentPath() + QStringLiteral("/transcription-renders");
    QDir().mkpath(folder);
    // On the window's dark base, as the page sits in the window.
    QPixmap picture(widget.size());
    // The widget is rendered with DrawChildren alone, without DrawWindowBackground, so this fill
    // is what shows behind unpainted areas.
    picture.fill(corvel::Color::corvelBase());
    widget.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    // The save result is not checked, so a PNG that fails to write does not fail a test.
    picture.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Records the longest gap between ticks of a 10 ms timer: how long the window stalled.
struct StallMeter {
    QTimer timer;
    QElapsedTimer clock;
    qint64 longest = 0;
    StallMeter()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // restart returns the milliseconds since the previous tick and begins the next
            // interval, so longest keeps the biggest gap seen. Ticks only come while the event
            // loop runs, so a blocked main thread shows up as one long gap.
            longest = std::max(longest, clock.restart());
        });
        // The clock starts alongside the timer, so the first tick measures from construction.
        clock.start();
        timer.start();
    }
};

// Each test gets a fresh AppState with the language set to English, and over it a shown 1180 by
// 780 TranscriptionView, while the shared session manager autosaves that state.
class TranscriptionTry : public ::testing::Test {
protected:
    void SetUp() override
    {
        state = std::make_unique<AppState>();
        // The spoken clips are English; the stored language may be another test's choice.
        state->transcription().setLanguage(QStringLiteral("en"));
        SessionManager::shared().startAutosave(*state);
        view = std::make_unique<TranscriptionView>(*state);
        view->resize(1180, 780);
        view->show();
    }
    void TearDown() override
    {
        // The view goes first, as it was constructed over *state.
        view.reset();
        state.reset();
    }

    // Opens "Choose File...", picks the path and accepts, as the user does.
    void choose(const QString& path)
    {
        // A failed ASSERT in this helper returns only from the helper, not from the test. accept
        // is invoked through the meta-object, as the dialog's own slot.
        EventImportSection* section = view->importSection();
        section->showFileChooser();
        QFileDialog* dialog = section->fileChooser();
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(path);
        ASSERT_TRUE(QMetaObject::invokeMethod(dialog, "accept"));
    }
    QString errorText() const { return view->importSection()->errorLabel()->text(); }
    bool runEnded() const { return !state->isEventDirectRunning(); }
    void pressTranscribe()
    {
        // QAbstractButton::click does nothing on a disabled button, so this check turns a silent
        // no-op into a failure.
        ASSERT_TRUE(view->transcribeSection()->mainButton()->isEnabled());
        view->transcribeSection()->mainButton()->click();
    }

    std::unique_ptr<AppState> state;
    std::unique_ptr<TranscriptionView> view;
};

TEST_F(TranscriptionTry, ARealExportIsTakenInButItIsATimelineNotAnEvent)
{
    render(*view, QStringLiteral("01-empty"));
    // A real export whose clips sit in a project timeline. The page loads it, then refuses to
    // transcribe it.
    const QString path = fixture(QStringLiteral("fcpxml/real-exports/24With25Media.fcpxml"));
    choose(path);
    // Loading finishes after the dialog has closed, so the test waits up to 20 s for the loaded
    // status.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->statusMessage().startsWith(QStringLiteral("FCPXML loaded: ")); }, 20000));
    // The status names the file and the clip count that the state reports.
    EXPECT_EQ(state->statusMessage(),
              QStringLiteral("FCPXML loaded: 24With25Media.fcpxml (%1 clips)").arg(state->eventClipCount()));
    EXPECT_GT(state->eventClipCount(), 0);
    EXPECT_EQ(state->originatingLibraryPath(), QStringLiteral("file:///Users/user/Movies/FCPXMLTest.fcpbundle/"));
    // Loading the export leaves a current session on the shared manager.
    EXPECT_TRUE(SessionManager::shared().currentSessionId().has_value());
    EXPECT_FALSE(view->transcribeSection()->isHidden());
    render(*view, QStringLiteral("02-loaded"));

    pressTranscribe();
    ASSERT_TRUE(QTest::qWaitFor([&] { return runEnded(); }, 30000));
    // The run ends by itself as Failed. The import section shows the reason, and the status line
    // repeats it after "Event-Direct failed: ".
    EXPECT_EQ(view->transcribeSection()->run().eventDirectStatus(), QStringLiteral("Failed"));
    EXPECT_FALSE(errorText().isEmpty());
    EXPECT_TRUE(view->importSection()->isErrorShown());
    EXPECT_EQ(state->statusMessage(), QStringLiteral("Event-Direct failed: ") + errorText());
    render(*view, QStringLiteral("03-timeline-refused"));
}

TEST_F(TranscriptionTry, TheSameClipsInTheEventStopForTheirMissingMedia)
{
    // The timeline's clips moved into the event itself.
    QString text = readText(fixture(QStringLiteral("fcpxml/real-exports/24With25Media.fcpxml")));
    // Cuts the whole <project> element, from "<project " through the end of "</project>", and puts
    // what its <spine> held in its place.
    const qsizetype projectStart = text.indexOf(QStringLiteral("<project "));
    const qsizetype projectEnd = text.indexOf(QStringLiteral("</project>")) + QStringLiteral("</project>").size();
    const qsizetype spineStart = text.indexOf(QStringLiteral("<spine>")) + QStringLiteral("<spine>").size();
    const qsizetype spineEnd = text.indexOf(QStringLiteral("</spine>"));
    // Comparing against 0 also catches indexOf's -1 when the text has no project.
    ASSERT_GT(projectStart, 0);
    QString clips = text.mid(spineStart, spineEnd - spineStart);
    // Self-closing gap elements are dropped, so only clips move into the event.
    clips.remove(QRegularExpression(QStringLiteral("<gap [^>]*/>")));
    text.replace(projectStart, projectEnd - projectStart, clips);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Test Event.fcpxml"));
    ASSERT_TRUE(writeText(path, text));

    choose(path);
    // The load counts as done once the state's event URL is the chosen file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->eventXMLURL() == QUrl::fromLocalFile(path); }, 20000));
    pressTranscribe();
    ASSERT_TRUE(QTest::qWaitFor([&] { return runEnded(); }, 30000));
    // The media paths written in the export do not exist here. So the run cancels itself, and the
    // error names the file with a hint about mounted volumes.
    EXPECT_EQ(view->transcribeSection()->run().eventDirectStatus(), QStringLiteral("Cancelled — media missing"));
    EXPECT_TRUE(errorText().contains(QStringLiteral("(volume mounted? user): "))) << errorText().toStdString();
    EXPECT_TRUE(errorText().contains(QStringLiteral("TestVideo.m4v")));
    render(*view, QStringLiteral("04-media-missing"));
}

// The event: one asset clip per spoken take, each its own sound.
QString spokenEvent(const QStringList& sounds)
{
    QString resources, clips;
    for (int i = 0; i < sounds.size(); ++i) {
        // Asset ids start at r2 because r1 is the format. Each asset is 20 s long but its clip
        // uses 8 s, the clips are named 1-1-1, 1-2-1 and so on, and each source is the take's file
        // URL, fully encoded so spaces survive in the attribute.
        const QString id = QStringLiteral("r%1").arg(i + 2);
        resources += QStringLiteral("<asset id=\"%1\" name=\"T%2\" start=\"0s\" duration=\"20s\" hasVideo=\"1\" hasAudio=\"1\" "
                                    "format=\"r1\" audioSources=\"1\" audioChannels=\"1\" audioRate=\"22050\">"
                                    "<media-rep kind=\"original-media\" src=\"%3\"/></asset>\n")
                         .arg(id)
                         .arg(i + 1)
                         .arg(QUrl::fromLocalFile(sounds.at(i)).toString(QUrl::FullyEncoded));
        clips += QStringLiteral("<asset-clip ref=\"%1\" name=\"1-%2-1\" start=\"0s\" duration=\"8s\" format=\"r1\" tcFormat=\"NDF\"/>\n")
                     .arg(id)
                     .arg(i + 1);
    }
    // The library location given here is what the spoken-clips test later expects as the
    // originating library path.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE fcpxml>\n<fcpxml version=\"1.11\"><resources>"
                          "<format id=\"r1\" name=\"FFVideoFormat1080p25\" frameDuration=\"1/25s\" width=\"1920\" height=\"1080\"/>\n")
        + resources + QStringLiteral("</resources><library location=\"file:///home/editor/Show.fcpbundle/\"><event name=\"Day 1\">\n")
        + clips + QStringLiteral("</event></library></fcpxml>\n");
}

TEST_F(TranscriptionTry, SpokenClipsTranscribeWithProgressCancelAndARerun)
{
    // The test is skipped, not failed, where the speech synthesizer or the recognizer is
    // unavailable.
    if (!SpokenAudio::espeakAvailable() || !PocketSphinxRecognizer::isAvailable())
        GTEST_SKIP() << "espeak-ng or the speech model is not installed";
    QTemporaryDir media;
    const QStringList texts {QStringLiteral("One two three four five. The quick brown fox jumps over the lazy dog."),
                             QStringLiteral("Please open the door and turn on the light. Six seven eight nine ten."),
                             QStringLiteral("We will meet again tomorrow morning. She bought some fresh bread and milk."),
                             QStringLiteral("The quick brown fox jumps over the lazy dog. One two three four five.")};
    QStringList sounds;
    // Each take is synthesized into the temporary folder. An empty path from speak means failure,
    // which the next assertion catches.
    for (int i = 0; i < texts.size(); ++i)
        sounds.append(SpokenAudio::speak(media.path(), QStringLiteral("take%1.wav").arg(i + 1), texts.at(i)));
    ASSERT_FALSE(sounds.contains(QString()));

    // The screenplay, as a PDF, gives the hints.
    ScreenplayPdf::Builder pdf(1);
    // Two of the takes' sentences become dialogue for two characters. The lines parsed from them
    // are set as keywords, from which hints can be drawn.
    pdf.scene(QStringLiteral("1"), QStringLiteral("INT. KÜCHE - TAG"));
    pdf.cue(QStringLiteral("ANNA"));
    pdf.dialogue(QStringLiteral("Please open the door and turn on the light."));
    pdf.cue(QStringLiteral("BEN"));
    pdf.dialogue(QStringLiteral("We will meet again tomorrow morning."));
    const QString pdfPath = media.filePath(QStringLiteral("Script.pdf"));
    ASSERT_TRUE(pdf.write(pdfPath));
    const QList<DialogueKeyword> lines = ScriptParser::shared().parsePDF(pdfPath, std::nullopt, {});
    ASSERT_FALSE(lines.isEmpty());
    state->setKeywords(lines);

    const QString path = media.filePath(QStringLiteral("Day 1.fcpxml"));
    ASSERT_TRUE(writeText(path, spokenEvent(sounds)));
    choose(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->eventXMLURL() == QUrl::fromLocalFile(path); }, 20000));
    ASSERT_FALSE(view->importSection()->isErrorShown()) << errorText().toStdString();

    // One job at a time makes progress move clip by clip, so several distinct percentages can be
    // seen.
    EventDirectTranscriber::shared().setMaxParallelJobs(1); // one clip after the other: progress in steps
    // The meter ticks from here, but it is reset before the rerun it is meant to measure.
    StallMeter meter;
    pressTranscribe();
    EventTranscribeSection* section = view->transcribeSection();
    // The percentage text appears once clips are being transcribed. Cancelling only after that
    // exercises a run that is already under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return section->mainButtonText().contains(QStringLiteral("Transcribing clips… ")); }, 60000))
        << section->mainButtonText().toStdString();
    render(*view, QStringLiteral("05-transcribing"));
    QElapsedTimer cancelClock;
    cancelClock.start();
    section->cancelButton()->click();
    // Which text shows right after the click depends on whether the transcriber has stopped yet.
    EXPECT_TRUE(section->mainButtonText().contains(QStringLiteral("Transcribing clips")) // the transcriber keeps precedence
                || section->mainButtonText().contains(QStringLiteral("Cancelling...")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return runEnded(); }, 60000));
    const qint64 cancelMs = cancelClock.elapsed();
    EXPECT_EQ(section->run().eventDirectStatus(), QStringLiteral("Cancelled"));
    // A cancelled run ends as Cancelled and adds no captions.
    EXPECT_TRUE(state->captions().isEmpty());
    std::cout << "[TranscriptionTry] Cancel ended the run after " << cancelMs << " ms" << std::endl;
    // Cancel must end the run within 10 s of the click.
    EXPECT_LT(cancelMs, 10000);

    QStringList percents;
    // The section is the connection's context, so the connection ends when the section is
    // destroyed. Each state change records the button's percentage text only when it differs from
    // the last one kept.
    QObject::connect(&EventDirectTranscriber::shared(), &EventDirectTranscriber::stateChanged, section, [&] {
        const QString text = section->mainButtonText();
        const qsizetype at = text.indexOf(QStringLiteral("Transcribing clips… "));
        if (at >= 0 && (percents.isEmpty() || percents.last() != text.mid(at)))
            percents.append(text.mid(at));
    });
    meter.longest = 0; // from here on nothing but the run and the page work on the main thread
    pressTranscribe();
    // Allows up to 240 s for the four clips, transcribed one after the other.
    ASSERT_TRUE(QTest::qWaitFor([&] { return section->run().eventDirectStatus().startsWith(QStringLiteral("Done")); }, 240000))
        << section->run().eventDirectStatus().toStdString() << " / " << errorText().toStdString();
    EXPECT_EQ(section->run().eventDirectStatus(), QStringLiteral("Done! 4 clips transcribed"));
    EXPECT_EQ(state->currentPhase(), WorkflowPhase::transcribe); // the Done status shows for a second first
    const qint64 longestStall = meter.longest;
    QElapsedTimer advance;
    advance.start();
    // After Done has been seen, the phase must move to script parsing within 5 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->currentPhase() == WorkflowPhase::scriptParsing; }, 5000));
    std::cout << "[TranscriptionTry] the script page followed " << advance.elapsed() << " ms after Done was seen" << std::endl;
    render(*view, QStringLiteral("06-done"));
    EXPECT_FALSE(state->captions().isEmpty());
    // The originating library now comes from the spoken event's library element.
    EXPECT_EQ(state->originatingLibraryPath(), QStringLiteral("file:///home/editor/Show.fcpbundle/"));
    std::cout << "[TranscriptionTry] progress seen: " << percents.join(QStringLiteral(" | ")).toStdString() << std::endl;
    std::cout << "[TranscriptionTry] longest stall of the window during the rerun: " << longestStall << " ms" << std::endl;
    EXPECT_FALSE(percents.isEmpty());
    // The sanitizer build is many times slower than a user's; the bound here only catches a
    // window that stops answering.
    EXPECT_LT(longestStall, 1000);
    // Puts the shared transcriber's job limit back to 0, so the 1 set above does not carry into
    // later tests.
    EventDirectTranscriber::shared().setMaxParallelJobs(0);
}


TEST_F(TranscriptionTry, DeveloperModeTranscribesAWavAndHandsItsCaptionsOff)
{
    if (!SpokenAudio::espeakAvailable() || !PocketSphinxRecognizer::isAvailable())
        GTEST_SKIP() << "espeak-ng or the speech model is not installed";
    QTemporaryDir dir;
    const QString wav = SpokenAudio::speak(dir.path(), QStringLiteral("Interview.wav"));
    // An empty path means synthesis failed.
    ASSERT_FALSE(wav.isEmpty());
    // A recording stub in place of the editing application.
    const QString record = dir.filePath(QStringLiteral("opened.txt"));
    const QString stub = dir.filePath(QStringLiteral("open-stub.sh"));
    {
        QFile file(stub);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The stub appends its first argument to opened.txt, one line per call, so the test can
        // read which path the app asked to open.
        file.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(record).toUtf8());
        file.close();
        // Owner execute permission lets the script be run directly.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The old value is kept for the end. qgetenv gives an empty array both when the variable is
    // unset and when it is empty, and both cases are restored as unset.
    const QByteArray oldCommand = qgetenv("KESTRUNE_OPEN_COMMAND");
    qputenv("KESTRUNE_OPEN_COMMAND", stub.toUtf8());

    // Developer mode shows the block with the audio file and action sections this test drives.
    state->setDevMode(true);
    state->transcription().setModelVersion(TranscriptionModelVersion::appleSpeech);
    state->transcription().setLanguage(QStringLiteral("en"));
    TranscriptionAudioFileSection* source = view->audioFileSection();
    ASSERT_FALSE(view->developerBlock()->isHidden());
    // The WAV is picked through the section's own chooser and accepted as a user would.
    source->showFileChooser();
    ASSERT_NE(source->fileChooser(), nullptr);
    source->fileChooser()->selectFile(wav);
    ASSERT_TRUE(QMetaObject::invokeMethod(source->fileChooser(), "accept"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->audioFileURL() == QUrl::fromLocalFile(wav); }, 10000));

    TranscriptionActionButtonsSection* actions = view->actionSection();
    ASSERT_TRUE(actions->transcribeButton()->isEnabled()) << actions->transcriptionStatusText().toStdString();
    actions->transcribeButton()->click();
    // Waits up to 120 s for the view state to leave transcribing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->viewState().isTranscribing(); }, 120000));
    ASSERT_FALSE(state->transcription().error().has_value()) << state->transcription().error()->toStdString();
    ASSERT_FALSE(state->transcription().result().isEmpty());
    QString heard;
    for (const TranscriptionSegment& segment : state->transcription().result())
        heard += segment.text + QLatin1Char(' ');
    // Recognition need not be exact: sharing enough words with what was spoken is a pass.
    EXPECT_GE(SpokenAudio::sharedWordCount(heard), SpokenAudio::kMinimumSharedWords) << heard.toStdString();
    EXPECT_EQ(view->shownRightContent(), TranscriptionView::RightContent::results);
    EXPECT_TRUE(state->statusMessage().startsWith(QStringLiteral("Transcription complete: ")));
    render(*view, QStringLiteral("07-developer-results"));

    // Exporting turns the segments into captions and opens the written file through the stub.
    actions->exportButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->statusMessage().startsWith(QStringLiteral("Exported ")); }, 20000))
        << state->statusMessage().toStdString() << " / " << state->transcription().error().value_or(QString()).toStdString();
    EXPECT_FALSE(state->captions().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(record); }, 10000));
    const QString opened = readText(record).trimmed();
    // Without editor XML the export takes the default project name checked in the screen tests.
    EXPECT_TRUE(opened.contains(QStringLiteral("Transcription_Captions-captions only"))) << opened.toStdString();
    // The opened file must contain title or caption elements.
    EXPECT_TRUE(readText(opened).contains(QStringLiteral("<title")) || readText(opened).contains(QStringLiteral("<caption")));
    render(*view, QStringLiteral("08-developer-handoff"));

    // Developer mode and the environment variable are put back for later tests.
    state->setDevMode(false);
    if (oldCommand.isEmpty())
        qunsetenv("KESTRUNE_OPEN_COMMAND");
    else
        qputenv("KESTRUNE_OPEN_COMMAND", oldCommand);
}

}
