// A shooting day end to end without a recogniser: an imported event, a parsed screenplay and
// seeded per-clip transcripts; a whole-session run places the lines in the timeline-edit store,
// and a single-line re-match after a hand-moved block keeps that block.
#include "matchingrun/MatchingEngine.h"

#include "app/matchingrun/MatchingRunTestSupport.h"
#include "core/TaskWaiter.h"
#include "editor/TimelineEditStore.h"
#include "feedback/ExportDiagnosticsLocation.h"
#include "feedback/ExportDiagnosticsRecords.h"
#include "import/EventImporter.h"
#include "script/ScriptParser.h"
#include "sessions/SessionManager.h"
#include "core/UserDefaults.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace matchruntest;

namespace {

QString readText(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

// What each camera of the take heard, from the clip's own start at 24 fps: slate talk, the five
// lines as actors say them (one dropped on camera B), and a wrap call.
QList<Caption> transcript(bool dropFourth)
{
    const char* spoken[] = {
        "Wo warst du gestern so lange?",
        "Ich musste noch ins Büro, die Präsentation war noch nicht fertig.",
        "Du hättest wenigstens mal anrufen können.",
        "Mein Handy war leer, das weißt du doch.",
        "Immer diese Ausreden, ich kann sie nicht mehr hören.",
    };
    QList<Caption> captions { caption(u("Ton läuft"), 10, 30), caption(u("Und bitte!"), 40, 60) };
    qint64 t = 72;
    for (int i = 0; i < 5; ++i) {
        if (dropFourth && i == 3)
            continue;
        captions.append(caption(u(spoken[i]), t, t + 60));
        t += 72;
    }
    captions.append(caption(u("Danke, aus!"), t, t + 20));
    return captions;
}

}

TEST(MatchingEngineEndToEnd, EventScreenplayAndSeededTranscripts)
{
    const EventImportResult event = EventImporter::shared().importEvent(
        QUrl::fromLocalFile(QStringLiteral(KESTRUNE_FIXTURES_DIR "/events/synced-clips.fcpxml")));
    QList<DialogueKeyword> lines =
        ScriptParser::shared().parseScriptText(readText(QStringLiteral(KESTRUNE_FIXTURES_DIR "/script/kitchen-scene.txt")));
    ASSERT_EQ(lines.size(), 5);
    const QString camA = "40.2-12-1 Cam A 24FPS", camB = "40.2-12-1 Cam B 24FPS";

    // A current session with its diagnostics folder.
    QTemporaryDir sessionDir;
    const auto previous = SessionManager::shared().currentSessionId();
    SessionManager::shared().setCurrentSessionId(QUuid::createUuid());
    UserDefaults::shared().set(ExportDiagnosticsLocation::customFolderKey(), sessionDir.path() + "/.exports");

    AppState state;
    MatchingEngine engine;
    state.setKeywords(lines);
    state.setIsEventDirectMode(true);
    state.setEventDirectResult(event);
    state.setEventDirectCaptions({ { camA, transcript(false) }, { camB, transcript(true) } });
    ASSERT_TRUE(runToEnd(engine, [&] { engine.requestMatching(state, MatchingEngine::MatchScope::wholeSession()); }));
    EXPECT_EQ(state.statusMessage(), u("Matched 5/5 keywords (9 total instances) using Per Clip mode"));

    // Every line sits on its caption of both cameras, in script order, chained end to start.
    for (const auto& [clip, count] : { std::pair { camA, 5 }, { camB, 4 } }) {
        const QList<EditorKeyword> blocks = state.timelineEdits().value(clip).keywords;
        ASSERT_EQ(blocks.size(), count) << clip.toStdString();
        for (int i = 0; i < count; ++i) {
            const int lineIndex = (clip == camB && i >= 3) ? i + 1 : i;
            EXPECT_EQ(blocks[i].keywordId, lines[lineIndex].id) << clip.toStdString() << " " << i;
            EXPECT_DOUBLE_EQ(blocks[i].startSeconds, (72 + 72 * i) / 24.0);
            if (i + 1 < count) {
                EXPECT_DOUBLE_EQ(blocks[i].endSeconds, blocks[i + 1].startSeconds);
            }
        }
    }

    // The placements go through the session's timeline-edit files and come back the same.
    ASSERT_TRUE(TimelineEditStore::saveTimelineEdits(state.timelineEdits(), sessionDir.path()));
    const auto loaded = TimelineEditStore::loadTimelineEdits(sessionDir.path(), event.frameRate);
    EXPECT_EQ(loaded.edits, state.timelineEdits());
    // The first run left its match baseline.
    QFile baselineFile(sessionDir.path() + "/.exports/baseline-match.json");
    ASSERT_TRUE(baselineFile.open(QIODevice::ReadOnly));
    const auto baseline = ExportDiagnosticsMatchBaseline::fromJson(QJsonDocument::fromJson(baselineFile.readAll()).object());
    EXPECT_EQ(baseline.matches.size(), 5);

    // The editor moves line 2 on camera A by hand, then line 2 and line 3 are re-matched.
    TimelineEditsMap edits = state.timelineEdits();
    EditorKeyword& moved = edits[camA].keywords[1];
    moved.startSeconds += 0.5;
    moved.isUserCorrected = true;
    edits[camA].userEdited = true;
    state.setTimelineEdits(edits);
    for (int index : { 1, 2 }) {
        ASSERT_TRUE(runToEnd(engine, [&] { auto task = engine.rematchSingleKeyword(lines[index].id, state); }));
        EXPECT_TRUE(state.statusMessage().startsWith(QStringLiteral("Re-matched line #%1").arg(lines[index].number)));
        EXPECT_TRUE(state.timelineEdits().value(camA).keywords.contains(moved));
        EXPECT_EQ(state.timelineEdits().value(camA).keywords.size(), 5);
    }
    EXPECT_EQ(state.matchRunId(), 3);
    ASSERT_TRUE(TimelineEditStore::saveTimelineEdits(state.timelineEdits(), sessionDir.path()));
    EXPECT_TRUE(TimelineEditStore::loadTimelineEdits(sessionDir.path(), event.frameRate).edits.value(camA).keywords.contains(moved));

    // A further whole-session run now asks first, since camera A holds manual work.
    engine.requestMatching(state, MatchingEngine::MatchScope::wholeSession());
    EXPECT_TRUE(engine.showRematchConfirmation());

    UserDefaults::shared().remove(ExportDiagnosticsLocation::customFolderKey());
    SessionManager::shared().setCurrentSessionId(previous);
}
