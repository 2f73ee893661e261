/*
 * Exercises the parts of the transcription screen one at a time, mostly through their static
 * helpers and accessors. The parts are the event drop zone's choice and status line, the event
 * transcribe section's status text and button states, the settings panel, the view's right-hand
 * card, audio file handling with its bookmark, the editable results list and the action buttons'
 * hints and export names. Each test builds its own AppState, and the widgets read from and write
 * to it. So most checks set something in the state and then read a widget or the state back.
 */
#include "views/transcription/TranscriptionView.h"

#include "CorvelChip.h"
#include "CorvelStyledButton.h"
#include "core/UserDefaults.h"
#include "model/AppState.h"
#include "transcription/FCPDestinationInstaller.h"
#include "transcription/TranscriptionBookmarkHelper.h"
#include "views/transcription/EditableSegmentRow.h"
#include "views/transcription/EventImportSection.h"
#include "views/transcription/EventTranscribeSection.h"
#include "views/transcription/EventXMLDropZone.h"
#include "views/transcription/SplittableTextView.h"
#include "views/transcription/TranscriptionActionButtonsSection.h"
#include "views/transcription/TranscriptionAudioFileSection.h"
#include "views/transcription/TranscriptionResultsSection.h"
#include "views/transcription/TranscriptionSettingsSection.h"
#include "views/transcription/TranscriptionViewState.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Builds a caption whose only varying field is its clip name. The fixed text "x" keeps it
// non-empty, and the tests use these captions only to count captions and clips.
Caption caption(const QString& clip)
{
    Caption c;
    c.text = QStringLiteral("x");
    c.clipName = clip;
    return c;
}

// Builds a transcription segment with confidence 0.9 unless given otherwise. The results test
// passes 0.8 for the row whose percentage it checks.
TranscriptionSegment segment(const QString& text, double start, double end, double confidence = 0.9)
{
    TranscriptionSegment s;
    s.text = text;
    s.startTime = start;
    s.endTime = end;
    s.confidence = confidence;
    return s;
}

// Creates a file holding only the four bytes "RIFF", which is enough where code needs the file to
// exist.
QString writeFile(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("RIFF");
    return path;
}

// Runs each kind of drop content through chooseDrop and compares the kind. SCOPED_TRACE adds the
// case name to any failure message.
TEST(EventXMLDropZoneTest, WhichItemADropHandsOver)
{
    struct Case {
        const char* name;
        std::function<void(QMimeData&)> fill;
        EventXMLDropZone::DropChoice::Kind kind;
    };
    const QString xml = QStringLiteral("<?xml version=\"1.0\"?><fcpxml version=\"1.11\"/>");
    // XML text beats a file URL, and any file URL except a library bundle goes through as a file.
    // The .FCPBUNDLE case shows the extension test ignores case. Other XML opens the chooser, and
    // plain text or empty data is not taken.
    const QList<Case> cases {
        {"editor XML wins over a file",
         [&](QMimeData& d) {
             d.setText(xml);
             d.setUrls({QUrl::fromLocalFile(QStringLiteral("/x/Event.fcpxml"))});
         },
         EventXMLDropZone::DropChoice::Kind::fcpxmlText},
        {"a file", [](QMimeData& d) { d.setUrls({QUrl::fromLocalFile(QStringLiteral("/x/Event.fcpxml"))}); },
         EventXMLDropZone::DropChoice::Kind::fileURL},
        {"a PDF goes to the intake", [](QMimeData& d) { d.setUrls({QUrl::fromLocalFile(QStringLiteral("/x/a.pdf"))}); },
         EventXMLDropZone::DropChoice::Kind::fileURL},
        {"a library is refused",
         [](QMimeData& d) { d.setUrls({QUrl::fromLocalFile(QStringLiteral("/x/My Library.FCPBUNDLE"))}); },
         EventXMLDropZone::DropChoice::Kind::refusedLibrary},
        {"other XML opens the chooser", [](QMimeData& d) { d.setData(QStringLiteral("application/xml"), "<a/>"); },
         EventXMLDropZone::DropChoice::Kind::openChooser},
        {"plain text is refused", [](QMimeData& d) { d.setText(QStringLiteral("hello")); },
         EventXMLDropZone::DropChoice::Kind::notTaken},
        {"nothing", [](QMimeData&) {}, EventXMLDropZone::DropChoice::Kind::notTaken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData data;
        c.fill(data);
        const auto choice = EventXMLDropZone::chooseDrop(data);
        EXPECT_EQ(choice.kind, c.kind);
        // Only the fcpxmlText choice carries the dropped text, so the text is compared only for
        // that kind.
        if (c.kind == EventXMLDropZone::DropChoice::Kind::fcpxmlText) {
            EXPECT_EQ(choice.text, xml);
        }
    }
}

// handleDrop says at once whether a drop is taken, while the callbacks fire later.
TEST(EventXMLDropZoneTest, ADropReachesTheCallbacksLater)
{
    AppState state;
    EventXMLDropZone zone(state);
    QStringList texts;
    QList<QUrl> files;
    int chooser = 0;
    zone.setOnFCPXMLData([&](const QString& t) { texts.append(t); });
    zone.setOnFileURL([&](const QUrl& u) { files.append(u); });
    zone.setOnChooseFile([&] { ++chooser; });
    QMimeData library;
    library.setUrls({QUrl::fromLocalFile(QStringLiteral("/x/Lib.fcpbundle"))});
    // A refused library still counts as taken, yet none of the three callbacks runs for it, as the
    // final checks show.
    EXPECT_TRUE(zone.handleDrop(library));
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(QStringLiteral("/x/E.fcpxml"))});
    EXPECT_TRUE(zone.handleDrop(file));
    QMimeData nothing;
    EXPECT_FALSE(zone.handleDrop(nothing));
    // The file callback arrives after handleDrop has returned, so the test waits up to 5 s for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return files.size() == 1; }, 5000));
    EXPECT_EQ(files.first().toLocalFile(), QStringLiteral("/x/E.fcpxml"));
    EXPECT_TRUE(texts.isEmpty());
    EXPECT_EQ(chooser, 0);
}

TEST(EventXMLDropZoneTest, StatusLineOfATranscribedEvent)
{
    AppState state;
    EXPECT_FALSE(EventXMLDropZone::statusLine(state).has_value());
    state.setCaptions({caption(QStringLiteral("A"))});
    EXPECT_FALSE(EventXMLDropZone::statusLine(state).has_value()); // event-direct mode off
    state.setIsEventDirectMode(true);
    // The count is not made singular: one caption reads "1 captions".
    EXPECT_EQ(EventXMLDropZone::statusLine(state)->text, QStringLiteral("Transcription complete — 1 captions"));
    QList<Caption> many;
    for (int i = 0; i < 340; ++i)
        many.append(caption(QStringLiteral("A")));
    state.setCaptions(many);
    state.setFailedTranscriptionGroups({QStringLiteral("F")});
    state.setSkippedTranscriptionGroups({QStringLiteral("S1"), QStringLiteral("S2")});
    auto line = EventXMLDropZone::statusLine(state);
    // A failed group makes the line incomplete. Failed and skipped groups each get their own
    // wording after the caption count.
    EXPECT_EQ(line->kind, EventXMLDropZone::StatusLine::Kind::incomplete);
    EXPECT_EQ(line->text, QStringLiteral("Transcription incomplete — 340 captions, 1 clip failed (2 clips without audio skipped)"));
    state.setEventDirectCaptions({{QStringLiteral("A"), many}});
    state.setEventDirectCaptionsGeometryVersion(1);
    // Per-clip captions with a geometry version of 1 turn the line stale.
    EXPECT_EQ(EventXMLDropZone::statusLine(state)->kind, EventXMLDropZone::StatusLine::Kind::stale);
}

// The output shows the argument roles: the first flag and fraction give the loading text, the
// second flag and fraction give the transcribing text, and the last string is used when neither
// flag is set.
TEST(EventTranscribeSectionTest, LiveStatusPrecedenceAndPercentages)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 0.427 gives 42%, so fractions are truncated, not rounded. The loading flag wins even though
    // the transcribing flag is also set.
    EXPECT_EQ(EventTranscribeSection::liveStatusText(true, 0.427, true, 0.9, QStringLiteral("s")), QStringLiteral("Loading speech model… 42%"));
    // 0.999 truncates to 99%.
    EXPECT_EQ(EventTranscribeSection::liveStatusText(false, 0, true, 0.999, QStringLiteral("s")), QStringLiteral("Transcribing clips… 99%"));
    EXPECT_EQ(EventTranscribeSection::liveStatusText(false, 0, false, 0.5, QStringLiteral("Parsing event FCPXML...")),
              QStringLiteral("Parsing event FCPXML..."));
    // A NaN fraction drops the percentage, and an infinite one does the same for the loading text.
    EXPECT_EQ(EventTranscribeSection::liveStatusText(false, 0, true, nan, QStringLiteral("s")), QStringLiteral("Transcribing clips…"));
    EXPECT_EQ(EventTranscribeSection::liveStatusText(true, std::numeric_limits<double>::infinity(), false, 0, QString()),
              QStringLiteral("Loading speech model…"));
}

TEST(EventTranscribeSectionTest, ShownOnlyWithAnEventAndDisabledWhileBusy)
{
    AppState state;
    EventErrorText error;
    EventTranscribeSection section(state, error);
    // The section stays hidden until the state has an event XML URL.
    EXPECT_TRUE(section.isHidden());
    state.setEventXMLURL(QUrl::fromLocalFile(QStringLiteral("/x/E.fcpxml")));
    EXPECT_FALSE(section.isHidden());
    EXPECT_EQ(section.mainButtonText(), QStringLiteral("Transcribe Clips"));
    EXPECT_TRUE(section.mainButton()->isEnabled());
    EXPECT_TRUE(section.cancelButton()->isHidden());
    EXPECT_TRUE(section.retranscribeLink()->isHidden());
    // Any other processing in the state also disables the main button.
    state.setIsProcessing(true);
    EXPECT_FALSE(section.mainButton()->isEnabled());
    state.setIsProcessing(false);
    // A running event transcription disables the button, shows Cancel and ends the button text
    // with "Processing...".
    state.setIsEventDirectRunning(true);
    EXPECT_FALSE(section.mainButton()->isEnabled());
    EXPECT_FALSE(section.cancelButton()->isHidden());
    EXPECT_TRUE(section.mainButtonText().endsWith(QStringLiteral("Processing...")));
    state.setIsEventDirectRunning(false);
    state.setIsEventDirectMode(true);
    state.setCaptions({caption(QStringLiteral("A"))});
    // The re-transcribe link appears once event-direct mode is on and captions exist.
    EXPECT_FALSE(section.retranscribeLink()->isHidden());
    // The confirmation's safe button is Cancel, and it starts nothing.
    section.retranscribeLink()->click();
    ASSERT_NE(section.retranscribeConfirmation(), nullptr);
    EXPECT_EQ(section.retranscribeConfirmation()->defaultButton()->text(), QStringLiteral("Cancel"));
    // Pressing the default Cancel closes the question without starting a run.
    section.retranscribeConfirmation()->defaultButton()->click();
    EXPECT_FALSE(state.isEventDirectRunning());
}

TEST(TranscriptionSettingsSectionTest, EngineLineLanguageAndIsolationSteps)
{
    AppState state;
    TranscriptionViewState view;
    TranscriptionSettingsSection panel(state, view);
    // Without developer mode the panel shows a fixed engine label and has no engine picker.
    EXPECT_EQ(panel.engineLabel()->text(), QStringLiteral("PocketSphinx (Built-in)"));
    EXPECT_EQ(panel.languagePicker()->count(), 25);
    // The picker's current item carries the stored language code as its data.
    EXPECT_EQ(panel.languagePicker()->currentData().toString(), state.transcription().language());
    EXPECT_EQ(panel.enginePicker(), nullptr);
    // Slider steps are tenths: 0.7 maps to step 7.
    EXPECT_EQ(TranscriptionSettingsSection::sliderStep(0.7), 7);
    // Percentages truncate, so 0.999 gives 99%, and NaN shows a dash.
    EXPECT_EQ(TranscriptionSettingsSection::percentText(0.999), QStringLiteral("99%"));
    EXPECT_EQ(TranscriptionSettingsSection::percentText(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("–"));

    state.setDevMode(true);
    // Once developer mode is on, the engine picker exists.
    ASSERT_NE(panel.enginePicker(), nullptr);
    EXPECT_EQ(panel.enginePicker()->count(), 1); // only the engine this system has
    EXPECT_EQ(panel.isolationPercent()->text(), QStringLiteral("60%"));
    // Slider step 7 writes 0.7 to the view state and updates the label to 70%.
    panel.isolationSlider()->setValue(7);
    EXPECT_FLOAT_EQ(view.voiceIsolationLevel(), 0.7f);
    EXPECT_EQ(panel.isolationPercent()->text(), QStringLiteral("70%"));
    // The chip turns isolation off and hides its row. Turning it back on restores the previous
    // level rather than the starting 60%.
    panel.isolationChip()->click();
    EXPECT_FALSE(view.voiceIsolation());
    EXPECT_TRUE(panel.isolationRow()->isHidden());
    panel.isolationChip()->click();
    EXPECT_EQ(panel.isolationPercent()->text(), QStringLiteral("70%")); // the level was kept
    state.setDevMode(false);
    // Leaving developer mode removes the picker again.
    EXPECT_EQ(panel.enginePicker(), nullptr);
}

TEST(TranscriptionViewTest, RightCardContentSummaryAndBanner)
{
    AppState state;
    TranscriptionView view(state);
    view.resize(1100, 760);
    view.show();
    EXPECT_EQ(view.shownRightContent(), TranscriptionView::RightContent::emptyState);
    EXPECT_TRUE(view.developerBlock()->isHidden());
    QList<Caption> captions;
    // 57 captions, 30 for clip A and 27 for clip B, give the summary count of 57 captions from 2
    // clips.
    for (int i = 0; i < 57; ++i)
        captions.append(caption(i < 30 ? QStringLiteral("A") : QStringLiteral("B")));
    state.setEventDirectCaptions({{QStringLiteral("A"), captions.mid(0, 30)}, {QStringLiteral("B"), captions.mid(30)}});
    state.setCaptions(captions);
    EXPECT_EQ(view.shownRightContent(), TranscriptionView::RightContent::summary);
    EXPECT_EQ(view.summaryCountLabel()->text(), QStringLiteral("57 captions from 2 clips"));
    EXPECT_TRUE(view.completionBanner()->isHidden());
    // The completion banner follows the view state's complete flag, not the presence of captions.
    view.viewState().setTranscriptionComplete(true);
    EXPECT_FALSE(view.completionBanner()->isHidden());

    state.setDevMode(true);
    EXPECT_FALSE(view.developerBlock()->isHidden());
    // In developer mode a manual result replaces the summary. With developer mode off again the
    // summary returns, though the result is still set.
    state.transcription().setResult({segment(QStringLiteral("a b"), 0, 1)});
    EXPECT_EQ(view.shownRightContent(), TranscriptionView::RightContent::results);
    state.setDevMode(false);
    EXPECT_EQ(view.shownRightContent(), TranscriptionView::RightContent::summary);
}

TEST(TranscriptionViewTest, AudioFileChangesClearTheManualResultOnlyAfterASessionLoaded)
{
    AppState state;
    TranscriptionView view(state);
    state.transcription().setResult({segment(QStringLiteral("a"), 0, 1)});
    state.setAudioFileURL(QUrl::fromLocalFile(QStringLiteral("/a.wav")));
    state.setAudioFileURL(QUrl::fromLocalFile(QStringLiteral("/b.wav")));
    EXPECT_EQ(state.transcription().result().size(), 1); // before a session loaded nothing is cleared
    // Once a session is marked loaded, changing the file clears the result and reports it in the
    // status.
    state.markSessionLoaded();
    state.setAudioFileURL(QUrl::fromLocalFile(QStringLiteral("/c.wav")));
    EXPECT_TRUE(state.transcription().result().isEmpty());
    EXPECT_EQ(state.statusMessage(), QStringLiteral("Audio file changed - previous transcription cleared"));
    state.transcription().setResult({segment(QStringLiteral("a"), 0, 1)});
    // Removing the file clears the result too, with its own message.
    state.setAudioFileURL(std::nullopt);
    EXPECT_TRUE(state.transcription().result().isEmpty());
    EXPECT_EQ(state.statusMessage(), QStringLiteral("Audio file removed"));
}

TEST(TranscriptionAudioFileSectionTest, AFileThatCannotBeKeptKeepsThePreviousFileAndSegments)
{
    QTemporaryDir dir;
    AppState state;
    TranscriptionViewState view;
    TranscriptionAudioFileSection section(state, view);
    // The empty row shows until a file is chosen.
    EXPECT_FALSE(section.emptyRow()->isHidden());
    const QString wav = writeFile(dir, QStringLiteral("take.wav"));
    // Choosing a file sets the state's URL and the name label, and stores the path under the
    // bookmark key of the shared defaults.
    section.handleChosenFiles({QUrl::fromLocalFile(wav)});
    EXPECT_EQ(state.audioFileURL(), QUrl::fromLocalFile(wav));
    EXPECT_EQ(section.fileNameLabel()->text(), QStringLiteral("take.wav"));
    EXPECT_EQ(UserDefaults::shared().string(TranscriptionBookmarkHelper::bookmarkKey()), wav);
    state.transcription().setResult({segment(QStringLiteral("a"), 0, 1)});

    // A file that does not exist cannot be kept. The error is set, while the URL, segments and
    // stored bookmark all stay those of take.wav.
    section.handleChosenFiles({QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.wav")))});
    EXPECT_TRUE(state.transcription().error()->startsWith(QStringLiteral("Failed to save file access: ")));
    EXPECT_EQ(state.audioFileURL(), QUrl::fromLocalFile(wav));
    EXPECT_EQ(state.transcription().result().size(), 1);
    EXPECT_EQ(UserDefaults::shared().string(TranscriptionBookmarkHelper::bookmarkKey()), wav);

    const QString movie = writeFile(dir, QStringLiteral("Interview.MOV"));
    // A movie goes to the video URL and clears the earlier segments, and the status still calls it
    // an audio file.
    section.handleChosenFiles({QUrl::fromLocalFile(movie)});
    EXPECT_EQ(state.videoFileURL(), QUrl::fromLocalFile(movie));
    EXPECT_TRUE(state.transcription().result().isEmpty());
    EXPECT_EQ(state.statusMessage(), QStringLiteral("Audio file loaded: Interview.MOV"));

    // The share destination cannot be installed here, and says why.
    EXPECT_FALSE(section.installButton()->isEnabled());
    EXPECT_EQ(section.installerMessage()->text(), FCPDestinationInstaller::unavailableText());
    // Calling the installer directly fails with the same text the section shows.
    EXPECT_FALSE(FCPDestinationInstaller::shared().installDestination());
    EXPECT_EQ(FCPDestinationInstaller::shared().errorMessage(), FCPDestinationInstaller::unavailableText());
}

TEST(TranscriptionBookmarkHelperTest, ResolvePrefersTheStatesFile)
{
    QTemporaryDir dir;
    // These defaults live in the temporary folder, and both calls below are given them explicitly.
    UserDefaults defaults(dir.filePath(QStringLiteral("d.json")));
    AppState state;
    const QString a = writeFile(dir, QStringLiteral("a.wav"));
    const QString b = writeFile(dir, QStringLiteral("b.wav"));
    // With nothing saved and no file in the state, there is nothing to resolve.
    EXPECT_FALSE(TranscriptionBookmarkHelper::resolveAudioFileBookmark(state, &defaults).has_value());
    ASSERT_TRUE(TranscriptionBookmarkHelper::saveAudioFileBookmark(QUrl::fromLocalFile(a), state, &defaults));
    EXPECT_EQ(state.statusMessage(), QStringLiteral("Audio file loaded: a.wav"));
    state.setAudioFileURL(QUrl::fromLocalFile(b));
    // The state's audio file wins over the saved bookmark.
    EXPECT_EQ(TranscriptionBookmarkHelper::resolveAudioFileBookmark(state, &defaults), QUrl::fromLocalFile(b));
    state.setAudioFileURL(std::nullopt);
    // Without a file in the state, the saved a.wav is returned.
    EXPECT_EQ(TranscriptionBookmarkHelper::resolveAudioFileBookmark(state, &defaults), QUrl::fromLocalFile(a));
    state.setVideoFileURL(QUrl::fromLocalFile(b));
    // A video file in the state wins as well.
    EXPECT_EQ(TranscriptionBookmarkHelper::resolveAudioFileBookmark(state, &defaults), QUrl::fromLocalFile(b));
}

TEST(TranscriptionResultsSectionTest, RowsSplitMergeAndEditThroughTheList)
{
    AppState state;
    int saves = 0;
    state.transcription().setResult({segment(QStringLiteral("a b c"), 0, 3), segment(QStringLiteral("d"), 3, 4, 0.8)});
    // The callback counts saves. The split, the merge and the edit below must each call it once.
    TranscriptionResultsSection section(state, [&] { ++saves; });
    section.resize(700, 400);
    section.show();
    EXPECT_EQ(section.countLabel()->text(), QStringLiteral("(2 segments)"));
    ASSERT_EQ(section.builtRowCount(), 2);
    EXPECT_EQ(section.row(1)->mergeButton(), nullptr); // the last row cannot merge
    EXPECT_EQ(section.row(1)->confidenceLabel()->text(), QStringLiteral("80%"));
    // Start and end are stacked on two lines as minutes, seconds and hundredths.
    EXPECT_EQ(section.row(0)->timecodeLabel()->text(), QStringLiteral("00:00.00\n00:03.00"));

    section.row(0)->words()->wordClicked(0); // word 0 never splits
    EXPECT_EQ(saves, 0);
    // Clicking word 1 splits "a b c" into "a" and "b c". That gives one save, and the state holds
    // three segments at once.
    section.row(0)->words()->wordClicked(1);
    EXPECT_EQ(saves, 1);
    ASSERT_EQ(state.transcription().result().size(), 3);
    // The rows are rebuilt later, so the test waits for the third row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return section.builtRowCount() == 3; }, 5000));
    EXPECT_EQ(section.countLabel()->text(), QStringLiteral("(3 segments)"));

    // Merging row 1 ("b c") with the following "d" leaves two segments.
    section.row(1)->mergeButton()->click();
    EXPECT_EQ(saves, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return section.builtRowCount() == 2; }, 5000));
    EXPECT_EQ(state.transcription().result().at(1).text, QStringLiteral("b c d"));

    EditableSegmentRow* row = section.row(0);
    row->editButton()->click();
    ASSERT_TRUE(row->isEditing());
    // An empty edit is accepted: Return saves it, and the segment's text becomes empty.
    row->setEditedText(QString());
    QTest::keyClick(row->editor(), Qt::Key_Return);
    EXPECT_EQ(saves, 3);
    EXPECT_EQ(state.transcription().result().at(0).text, QString());
}

TEST(TranscriptionActionButtonsSectionTest, HintsAndProjectNames)
{
    DialogueKeyword line;
    line.character = QStringLiteral("JO");
    line.dialogue = QStringLiteral("Ja ich bin hier.");
    DialogueKeyword again = line;
    // The same line twice yields each hint once. The character's name is a hint, "Ja" is not, and
    // words keep their punctuation, as in "hier.".
    const QStringList hints = TranscriptionActionButtonsSection::contextualBiasStrings({line, again});
    EXPECT_EQ(QSet<QString>(hints.begin(), hints.end()),
              (QSet<QString> {QStringLiteral("ich"), QStringLiteral("bin"), QStringLiteral("hier."), QStringLiteral("JO")}));
    EXPECT_EQ(hints.size(), 4);
    EXPECT_TRUE(TranscriptionActionButtonsSection::contextualBiasStrings({}).isEmpty());
    // Without editor XML the default project name is used, and every name ends in "-captions
    // only".
    EXPECT_EQ(TranscriptionActionButtonsSection::exportProjectName(QString()), QStringLiteral("Transcription_Captions-captions only"));
    // From a project named "Scene 12/B.." only "B_" remains before the suffix.
    EXPECT_EQ(TranscriptionActionButtonsSection::exportProjectName(QStringLiteral("<fcpxml><project name=\"Scene 12/B..\">")),
              QStringLiteral("B_-captions only"));
}

}
