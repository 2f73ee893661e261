// The matching page as a person uses it, offscreen, with the window's own matching engine and
// editor: an event-direct session of the "Sync Day" export with captions on two clips. The user
// starts matching, selects a line of the second clip, removes its caption and assigns another
// from the picker; the detail shows the clip's source timecode, the clip holds one user-corrected
// block (mirrored to the other camera of its take where the angle sync can map it), the editor
// showing the clip reloads it, and the saved session holds it all. Pictures go to matching-renders/ beside the test binary.
#include "MainWindow.h"
#include "editor/EditorState.h"
#include "import/EventImporter.h"
#include "matchingrun/MatchDetailValues.h"
#include "model/AppState.h"
#include "sessions/SessionManager.h"
#include "views/matching/CaptionPickerSheet.h"
#include "views/matching/MatchResultDetail.h"
#include "views/matching/MatchResultsList.h"
#include "views/matching/MatchingEmptyState.h"
#include "views/matching/MatchingView.h"
#include "views/window/ContentView.h"
#include "views/window/WindowMatching.h"
#include "views/window/WorkArea.h"

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

Caption clipCaption(const QString& text, qint64 start, qint64 end, const QString& clip)
{
    Caption c;
    c.text = text;
    c.startTime = start;
    c.endTime = end;
    c.clipName = clip;
    return c;
}

DialogueKeyword spoken(const QString& character, const QString& dialogue, const std::optional<QString>& scene)
{
    DialogueKeyword k;
    k.character = character;
    k.dialogue = dialogue;
    k.sceneNumber = scene;
    return k;
}

int userCorrectedBlocks(const ClipTimelineEdits& entry, const QUuid& line)
{
    return static_cast<int>(std::count_if(entry.keywords.begin(), entry.keywords.end(), [&](const EditorKeyword& k) {
        return k.isUserCorrected && k.keywordId == line;
    }));
}

} // namespace

TEST(MatchingEndToEndTest, AnEventDirectLineCorrectedByHand)
{
    QTemporaryDir folder;
    SessionManager sessions(folder.path() + QStringLiteral("/Sessions"));
    AppState state;
    const EventImportResult event = EventImporter::shared().importEvent(
        QUrl::fromLocalFile(QStringLiteral(KESTRUNE_FIXTURES_DIR "/events/synced-clips.fcpxml")));
    ASSERT_GE(event.clips.size(), 3);
    // The second clip of the event (Cam B of take 40.2-12-1) and a third one hold speech.
    const QString camB = event.clips[1].clipName;
    const QString other = event.clips[2].clipName;
    const QString camA = event.clips[0].clipName;

    const DialogueKeyword l1 = spoken(QStringLiteral("ANNA"), QStringLiteral("Where were you last night"), event.clips[1].sceneNumber);
    const DialogueKeyword l2 = spoken(QStringLiteral("BEN"), QStringLiteral("I waited at the harbour for hours"), event.clips[1].sceneNumber);
    const DialogueKeyword l3 = spoken(QStringLiteral("ANNA"), QStringLiteral("The boat never came back to the island"), event.clips[2].sceneNumber);
    state.setKeywords({ l1, l2, l3 });
    state.renumberAllKeywords();
    const QList<Caption> camBCaptions { clipCaption(QStringLiteral("where were you last night"), 24, 96, camB),
                                        clipCaption(QStringLiteral("I waited at the harbour for hours"), 120, 200, camB),
                                        clipCaption(QStringLiteral("rolling speed"), 260, 300, camB) };
    const QList<Caption> otherCaptions { clipCaption(QStringLiteral("the boat never came back to the island"), 24, 110, other) };
    state.setEventDirectResult(event);
    state.setEventDirectCaptions({ { camB, camBCaptions }, { other, otherCaptions } });
    state.setCaptions(camBCaptions + otherCaptions);
    state.setIsEventDirectMode(true);
    state.setHighestCompletedPhase(WorkflowPhase::scriptParsing);
    state.setCurrentPhase(WorkflowPhase::matchCaptions);

    MainWindow window(state, sessions);
    window.resize(1300, 850);
    window.show();
    auto* page = qobject_cast<MatchingView*>(window.content()->workArea()->currentPage());
    ASSERT_NE(page, nullptr);
    const QString renders = QCoreApplication::applicationDirPath() + QStringLiteral("/matching-renders");
    QDir().mkpath(renders);
    ASSERT_TRUE(window.grab().save(renders + QStringLiteral("/e2e-1-before-matching.png")));

    // Start matching; the run ends on its own.
    ASSERT_NE(page->emptyState()->startButton(), nullptr);
    page->emptyState()->startButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(state.matchRunId() > 0 && !state.isMatching(), 30000);
    ASSERT_TRUE(page->showsResultsLayout()) << state.statusMessage().toStdString();
    ASSERT_TRUE(page->model().selectedResult());
    EXPECT_EQ(page->model().selectedResult()->id, state.matchResults().first().id);

    // Select the line BEN speaks on the second clip.
    int row = -1;
    for (int i = 0; i < state.matchResults().size(); ++i) {
        if (state.matchResults()[i].keywordId == l2.id)
            row = i;
    }
    ASSERT_GE(row, 0);
    ASSERT_EQ(state.matchResults()[row].matches.size(), 1) << state.statusMessage().toStdString();
    const Caption matched = state.matchResults()[row].matches[0].caption;
    EXPECT_EQ(matched.clipName, camB);
    EXPECT_EQ(matched.startTime, 100000 + 120);   // on the matching timeline, in clip 1's slot
    page->resultsList()->setCurrentIndex(page->resultsList()->model()->index(row, 0));
    MatchResultDetail* detail = page->detail();
    ASSERT_NE(detail, nullptr);
    // The clip's source timecode: 120 frames into the clip after its source start.
    const int rate = static_cast<int>(std::lround(event.frameRate));
    const qint64 sourceStart = *event.clips[1].sourceStartTC.toFrames(rate);
    EXPECT_EQ(detail->captionRowTexts(),
              QStringList { camB + " " + Caption::formatTimecode(120 + sourceStart, event.frameRate) + " 100%" });

    // The editor shows the second clip.
    EditorState& editor = window.content()->editor();
    const int camBIndex = static_cast<int>(editor.clipNames().indexOf(camB));
    ASSERT_GE(camBIndex, 0);
    editor.loadClip(camBIndex);
    ASSERT_EQ(editor.currentClipIndex(), camBIndex);
    ASSERT_TRUE(window.grab().save(renders + QStringLiteral("/e2e-2-matched.png")));

    // Remove the caption, then assign the spare one from the picker.
    ASSERT_EQ(detail->removeButtons().size(), 1);
    detail->removeButtons()[0]->click();
    EXPECT_EQ(state.matchResults()[row].matchStatus, MatchStatus::noMatch);
    ASSERT_NE(detail->assignButton(), nullptr);
    detail->assignButton()->click();
    CaptionPickerSheet* picker = detail->captionPicker();
    ASSERT_NE(picker, nullptr);
    picker->setSearchText(QStringLiteral("ROLLING"));
    ASSERT_EQ(picker->filteredCaptions().size(), 1);
    ASSERT_TRUE(window.grab().save(renders + QStringLiteral("/e2e-3-picker.png")));
    picker->clickRow(0);
    QTRY_VERIFY_WITH_TIMEOUT(detail->captionPicker() == nullptr, 5000);

    // The detail: the caption at the clip's source timecode, by hand.
    EXPECT_EQ(detail->captionRowTexts(),
              QStringList { camB + " " + Caption::formatTimecode(260 + sourceStart, event.frameRate) + " 100%" });
    EXPECT_EQ(state.matchResults()[row].note, QStringLiteral("All matches manually removed\nManually assigned caption"));
    EXPECT_EQ(state.matchResults()[row].matches[0].caption.startTime, 100000 + 260);
    EXPECT_EQ(state.statusMessage(), QStringLiteral("Caption assigned to keyword #%1").arg(state.keywordFor(l2.id)->number));
    ASSERT_TRUE(window.grab().save(renders + QStringLiteral("/e2e-4-assigned.png")));

    // The clip: one user-corrected block of the line, at the caption's span, marked as edited.
    const ClipTimelineEdits camBEntry = state.timelineEdits().value(camB);
    EXPECT_TRUE(camBEntry.isUserEdited());
    EXPECT_EQ(userCorrectedBlocks(camBEntry, l2.id), 1);
    int lineBlocks = 0;
    for (const EditorKeyword& k : camBEntry.keywords) {
        if (k.keywordId != l2.id)
            continue;
        ++lineBlocks;
        EXPECT_DOUBLE_EQ(k.startSeconds, 260.0 / rate);
        EXPECT_DOUBLE_EQ(k.endSeconds, 300.0 / rate);
    }
    EXPECT_EQ(lineBlocks, 1);
    // The other camera of the take: the window's angle sync cannot map this export's two sync
    // clips onto each other, so it writes nothing there (mirroring is covered with a fake editor).
    if (state.timelineEdits().contains(camA))
        EXPECT_EQ(userCorrectedBlocks(state.timelineEdits().value(camA), l2.id), 1);
    // The shown clip was re-read.
    EXPECT_EQ(std::count_if(editor.keywords().begin(), editor.keywords().end(),
                            [&](const EditorKeyword& k) { return k.keywordId == l2.id && k.isUserCorrected; }),
              1);

    // The saved session holds it.
    ASSERT_TRUE(sessions.save(state));
    ASSERT_TRUE(sessions.currentSessionId());
    AppState restored;
    sessions.load(*sessions.currentSessionId(), restored);
    EXPECT_EQ(restored.timelineEdits().value(camB), camBEntry);
    EXPECT_EQ(restored.timelineEdits().value(camA), state.timelineEdits().value(camA));
    EXPECT_EQ(restored.matchResults(), state.matchResults());
}
