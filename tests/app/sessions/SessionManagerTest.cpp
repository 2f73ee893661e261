/*
 * Tests SessionManager against a temporary sessions folder. It covers saving an AppState into a
 * per-session folder of JSON and other files, and listing, loading and restoring sessions. It also
 * covers the autosave timer, export, import and delete, damaged files kept aside, clip file
 * naming, and the background re-derivation of older event data during a load. Each test gets a new
 * SessionManager and AppState over the same root. restart() swaps both for new ones while the
 * files stay, standing in for an application restart. processEventsUntil drives the Qt event loop,
 * so timers and queued work can finish inside a test.
 */
#include "sessions/SessionManager.h"

#include "core/JsonEncoding.h"
#include "app/sessions/SessionTestSupport.h"
#include "model/AppState.h"
#include "sessions/SessionFiles.h"
#include "editor/TimelineEditStore.h"
#include "model/JsonCoding.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using sessiontest::LogCapture;
using sessiontest::readAll;
using sessiontest::writeAll;

namespace {

// Folder of session fixture files, built from a path that the build supplies.
const QString kFixtures = QStringLiteral(KESTRUNE_FIXTURES_DIR "/sessions");

// A line with every text field set. Unlike a scene-less line, this one always has a scene.
DialogueKeyword line(const QString& scene, const QString& character, const QString& dialogue,
                     const QString& suffix = {})
{
    DialogueKeyword k;
    k.sceneNumber = scene;
    k.character = character;
    k.dialogue = dialogue;
    k.suffix = suffix;
    return k;
}

Caption caption(const QString& text, qint64 start, qint64 end, std::optional<QString> clip)
{
    Caption c;
    c.text = text;
    c.startTime = start;
    c.endTime = end;
    c.clipName = std::move(clip);
    return c;
}

// Every clip is placed in scene "12"; only the name varies.
EventClipInfo eventClip(const QString& name)
{
    EventClipInfo::Init init;
    init.clipName = name;
    init.sceneNumber = QStringLiteral("12");
    return EventClipInfo(init);
}

// An import result named "Day 1" at 25 fps with one clip per name. A nullopt schema version is
// reported as v0 by the migration on load, as the migration tests show.
EventImportResult eventResult(const QStringList& clipNames, std::optional<int> schemaVersion)
{
    EventImportResult result;
    result.eventName = QStringLiteral("Day 1");
    result.frameRate = 25;
    for (const QString& name : clipNames)
        result.clips.append(eventClip(name));
    result.schemaVersion = schemaVersion;
    return result;
}

// A high-confidence block on start to end seconds for the given line, used to fill the timeline
// edits.
EditorKeyword block(const QUuid& keywordId, double start, double end)
{
    EditorKeyword k;
    k.keywordId = keywordId;
    k.startSeconds = start;
    k.endSeconds = end;
    k.confidence = ConfidenceLevel::high;
    return k;
}

// Polls done on each pass, runs the event loop for up to 20 ms, then sleeps 2 ms. After timeoutMs
// it gives up without failing, so callers check their condition again afterwards. A callable that
// always returns false simply runs the loop for the whole time, for example 120 ms.
void processEventsUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}

class SessionManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every path in these tests lives under this temporary folder, which is removed with the
        // fixture.
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.path() + QStringLiteral("/Sessions");
        m_store = std::make_unique<SessionManager>(m_root);
        m_state = std::make_unique<AppState>();
    }

    // The folder as the store resolves it. For placeholders and copies this differs from the
    // uuid-named folder.
    QString folderOf(const QUuid& id) const { return m_store->sessionFolder(id); }
    QString fileOf(const QUuid& id, const QString& name) const { return folderOf(id) + QLatin1Char('/') + name; }
    QStringList entriesOf(const QUuid& id) const
    {
        // Hidden entries are included so that no leftover is overlooked, and the list is sorted by
        // name so comparisons are stable.
        return QDir(folderOf(id)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }
    // A fresh store and state over the same root, as after a restart.
    void restart()
    {
        // Only the in-memory store and state are replaced; every file on disk stays as it was.
        m_store = std::make_unique<SessionManager>(m_root);
        m_state = std::make_unique<AppState>();
    }
    QUuid saveLines(const QString& name, int count = 1)
    {
        // Clearing the current id makes the save create a new session instead of overwriting the
        // previous one.
        m_store->setCurrentSessionId(std::nullopt);
        m_state->reset(false);
        QList<DialogueKeyword> lines;
        for (int i = 0; i < count; ++i)
            lines.append(line(QStringLiteral("5"), QStringLiteral("ANNA"), QStringLiteral("Line %1").arg(i)));
        m_state->setKeywords(lines);
        m_store->save(*m_state, name);
        return *m_store->currentSessionId();
    }

    QTemporaryDir m_dir;
    QString m_root;
    std::unique_ptr<SessionManager> m_store;
    std::unique_ptr<AppState> m_state;
};

} // namespace

// ------------------------------------------------------------------------ round trip

TEST_F(SessionManagerTest, FullRoundTripKeepsTheWholeSession)
{
    AppState& s = *m_state;
    // Two lines in scene 12, one of them with suffix "A", and one in scene 13.
    QList<DialogueKeyword> lines {line(QStringLiteral("12"), QStringLiteral("NURSE"), QStringLiteral("Hold still.")),
                                  line(QStringLiteral("12"), QStringLiteral("NURSE"), QStringLiteral("Still."), QStringLiteral("A")),
                                  line(QStringLiteral("13"), QStringLiteral("DOC"), QStringLiteral("Scalpel."))};
    lines[1].provenance = ScriptProvenance::authored();
    lines[1].isManuallyAdded = true;
    lines[2].numberOverride = 9;
    lines[2].isSelected = false;
    s.setKeywords(lines);
    s.setSceneStartNumbers({{QStringLiteral("12"), 40}});
    s.renumberAllKeywords();
    s.setCaptions({caption(QStringLiteral("Hold still"), 10, 40, QStringLiteral("A001")),
                   caption(QStringLiteral("Scalpel"), 50, 80, std::nullopt)});
    CaptionMatch match;
    match.caption = s.captions().first();
    match.similarity = 0.9;
    s.setMatchResults({MatchResult(QUuid::createUuid(), lines[0].id, {match}, MatchStatus::noMatch, QStringLiteral("n"))});
    TranscriptionSegment segment;
    segment.text = QStringLiteral("Hold still");
    segment.startTime = 0.4;
    segment.endTime = 1.6;
    s.transcription().setResult({segment});
    s.setScriptText(QStringLiteral("INT. WARD\nNURSE\nHold still."));
    // The project name holds an escaped ampersand, and the session name keeps it escaped, as
    // checked below.
    s.setAutoSequenceXML(QStringLiteral("<fcpxml><project name=\"Ward &amp; Day\"/></fcpxml>"));
    s.setAutoSequenceGenerated(true);
    s.setCachedSourceEventXML(QStringLiteral("<fcpxml version=\"1.10\"/>"));
    s.setIsEventDirectMode(true);
    // Clip names "A B" and "A_B" become the same file name once the space is replaced, so the save
    // must handle the collision.
    s.setEventDirectResult(eventResult({QStringLiteral("A B"), QStringLiteral("A_B")}, 4));
    s.setEventDirectCaptions({{QStringLiteral("A B"), {caption(QStringLiteral("x"), 1, 2, QStringLiteral("A B"))}},
                              {QStringLiteral("A_B"), {caption(QStringLiteral("y"), 3, 4, QStringLiteral("A_B"))}}});
    ClipTimelineEdits edits({block(lines[0].id, 1.0, 2.5)});
    edits.zusatztitel = {ZusatztitelBlockData {QUuid::createUuid(), QStringLiteral("Title"), 0.5, 1.0}};
    edits.crewTalk = {TimeRange {3.0, 4.0}};
    edits.triggerStart = 0.2;
    edits.userEdited = true;
    s.setTimelineEdits({{QStringLiteral("A B"), edits}, {QStringLiteral("A_B"), ClipTimelineEdits()}});
    s.setSimilarityThreshold(0.71);
    s.setKeywordHandleStartFrames(3);
    s.setKeywordHandleEndFrames(4);
    s.setSelectedSceneNumber(QStringLiteral("12"));
    s.setSelectedScenes({QStringLiteral("12"), QStringLiteral("13")});
    s.setEventClipCount(2);
    s.transcription().setLanguage(QStringLiteral("fr"));
    s.setAvailableScenes({QStringLiteral("13"), QStringLiteral("12")});
    s.setCompletedClipGroups({QStringLiteral("A-12-3")});
    s.setCurrentPhase(WorkflowPhase::keywords);
    s.setHighestCompletedPhase(WorkflowPhase::keywords);
    s.setSpeakerRoles({{QStringLiteral("NURSE"), QStringLiteral("lead")}});
    s.setOriginatingLibraryPath(QStringLiteral("/media/x/Lib.fcpbundle"));
    s.setMergedAutosequenceXML(QStringLiteral("<merged/>"));
    s.setCaptionsXMLContent(QStringLiteral("<captions/>"));
    s.setCaptionsEmbeddedInAutoSequence(true);
    s.setUseAlternativeCommas(false);
    s.setEnforceSceneMatching(false);
    const QString audio = m_dir.path() + QStringLiteral("/sound.wav");
    // The audio file must exist for its URL to survive the load, while the video and PDF paths are
    // compared even though they do not exist.
    ASSERT_TRUE(writeAll(audio, "RIFF"));
    s.setAudioFileURL(QUrl::fromLocalFile(audio));
    s.setVideoFileURL(QUrl::fromLocalFile(m_dir.path() + QStringLiteral("/picture.mov")));
    s.setLoadedPDFURL(QUrl::fromLocalFile(m_dir.path() + QStringLiteral("/script.pdf")));

    m_store->save(s);
    ASSERT_TRUE(m_store->currentSessionId());
    const QUuid id = *m_store->currentSessionId();
    // The folder is named after the uuid with the ".kestrune" suffix.
    EXPECT_TRUE(folderOf(id).endsWith(JsonEncoding::uuidToString(id) + QStringLiteral(".kestrune")));
    ASSERT_EQ(m_store->sessions().size(), 1);
    const SessionInfo info = m_store->sessions().first();
    // The name comes from the autosequence's project name.
    EXPECT_EQ(info.name, QStringLiteral("Ward &amp; Day"));
    EXPECT_EQ(info.keywordCount, 3);
    // clipCount is 1 here, from two captions of which only one names a clip.
    EXPECT_EQ(info.clipCount, 1);

    // A second save of unchanged state writes byte-equal files (dates aside).
    const QByteArray keywordsBytes = readAll(fileOf(id, QStringLiteral("keywords.json")));
    m_store->save(s);
    EXPECT_EQ(readAll(fileOf(id, QStringLiteral("keywords.json"))), keywordsBytes);

    // The original state is kept alive, so s stays valid for the comparisons after restart()
    // replaces m_state.
    const std::unique_ptr<AppState> original = std::move(m_state); // `s` stays valid
    restart();
    // The newest session is the only one here, so this restore must pick the id saved above.
    m_store->loadMostRecentSession(*m_state);
    const AppState& r = *m_state;
    ASSERT_EQ(m_store->currentSessionId(), id);
    EXPECT_TRUE(m_store->damagedFiles(id).isEmpty());
    EXPECT_TRUE(r.sessionLoaded());
    EXPECT_EQ(r.keywords(), s.keywords());
    EXPECT_EQ(r.keywords().first().number, 40);
    EXPECT_EQ(r.sceneStartNumbers(), s.sceneStartNumbers());
    EXPECT_EQ(r.captions(), s.captions());
    EXPECT_EQ(r.matchResults().size(), 1);
    EXPECT_EQ(r.matchResults().first().toJson(), s.matchResults().first().toJson());
    EXPECT_EQ(r.transcription().result().size(), 1);
    EXPECT_EQ(r.scriptText(), s.scriptText());
    EXPECT_EQ(r.autoSequenceXML(), s.autoSequenceXML());
    EXPECT_TRUE(r.autoSequenceGenerated());
    EXPECT_EQ(r.cachedSourceEventXML(), s.cachedSourceEventXML());
    EXPECT_TRUE(r.isEventDirectMode());
    EXPECT_EQ(r.eventDirectResult(), s.eventDirectResult());
    EXPECT_EQ(r.eventDirectCaptions(), s.eventDirectCaptions());
    EXPECT_EQ(r.timelineEdits(), s.timelineEdits());
    EXPECT_DOUBLE_EQ(r.similarityThreshold(), 0.71);
    EXPECT_EQ(r.keywordHandleStartFrames(), 3);
    EXPECT_EQ(r.keywordHandleEndFrames(), 4);
    EXPECT_EQ(r.selectedSceneNumber(), s.selectedSceneNumber());
    EXPECT_EQ(r.selectedScenes(), s.selectedScenes());
    EXPECT_EQ(r.eventClipCount(), 2);
    EXPECT_EQ(r.transcription().language(), QStringLiteral("fr"));
    EXPECT_EQ(r.availableScenes(), s.availableScenes());
    EXPECT_EQ(r.completedClipGroups(), s.completedClipGroups());
    EXPECT_EQ(r.currentPhase(), WorkflowPhase::keywords);
    EXPECT_EQ(r.highestCompletedPhase(), WorkflowPhase::keywords);
    EXPECT_EQ(r.speakerRoles(), s.speakerRoles());
    EXPECT_EQ(r.originatingLibraryPath(), s.originatingLibraryPath());
    EXPECT_EQ(r.mergedAutosequenceXML(), s.mergedAutosequenceXML());
    EXPECT_EQ(r.captionsXMLContent(), s.captionsXMLContent());
    EXPECT_TRUE(r.captionsEmbeddedInAutoSequence());
    EXPECT_FALSE(r.useAlternativeCommas());
    EXPECT_FALSE(r.enforceSceneMatching());
    // The test never set this version, and 2 comes back from the load.
    EXPECT_EQ(r.eventDirectCaptionsGeometryVersion(), 2);
    EXPECT_EQ(r.audioFileURL(), s.audioFileURL());
    EXPECT_EQ(r.videoFileURL(), s.videoFileURL());
    EXPECT_EQ(r.loadedPDFURL(), s.loadedPDFURL());
    // The event URL points at the session folder's copy of the cached event XML, although the test
    // never set one.
    EXPECT_EQ(r.eventXMLURL(), QUrl::fromLocalFile(fileOf(id, QStringLiteral("source_event.fcpxml"))));
}

// ----------------------------------------------------------------------------- save

TEST_F(SessionManagerTest, SaveCreatesAndNamesSessions)
{
    // Nothing to save: no folder, no active session, and the answer says nothing was saved.
    EXPECT_FALSE(m_store->save(*m_state));
    EXPECT_FALSE(m_store->currentSessionId());
    EXPECT_TRUE(QDir(m_root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    // A name creates the session even for an empty state.
    EXPECT_TRUE(m_store->save(*m_state, QStringLiteral("New Session")));
    ASSERT_TRUE(m_store->currentSessionId());
    const QUuid first = *m_store->currentSessionId();
    // An empty named session writes only these three files; no data file exists for an empty
    // store.
    EXPECT_EQ(entriesOf(first), (QStringList {QStringLiteral("paths.json"), QStringLiteral("session.json"),
                                              QStringLiteral("settings.json")}));

    struct Case {
        QString autosequence;
        std::optional<QUrl> eventFile;
        QString expectedName;
    };
    // Naming order. The first project name in the autosequence wins. With an empty autosequence
    // the event file's name is used, dropping the trailing slash and the last extension. A
    // non-empty autosequence without a project gives "Untitled" even when an event file is set.
    const QList<Case> cases {
        {QStringLiteral("<project name=\"Day 1\"/><project name=\"Day 2\"/>"), std::nullopt, QStringLiteral("Day 1")},
        {QString(), QUrl::fromLocalFile(QStringLiteral("/media/a/Event.Day.fcpxmld/")), QStringLiteral("Event.Day")},
        {QStringLiteral("<fcpxml/>"), QUrl::fromLocalFile(QStringLiteral("/media/a/Event.fcpxml")), QStringLiteral("Untitled")},
    };
    for (const Case& c : cases) {
        // Each case starts a new session rather than renaming the last one.
        m_store->setCurrentSessionId(std::nullopt);
        m_state->reset(false);
        m_state->setAutoSequenceXML(c.autosequence);
        m_state->setEventXMLURL(c.eventFile);
        m_store->save(*m_state);
        ASSERT_TRUE(m_store->currentSessionId());
        EXPECT_EQ(m_store->sessions().first().name, c.expectedName);
    }

    // A later save keeps the name; a named save renames.
    m_state->setAutoSequenceXML(QStringLiteral("<project name=\"Other\"/>"));
    // Without a name, the earlier name stays although the autosequence now names "Other".
    m_store->save(*m_state);
    EXPECT_EQ(m_store->sessions().first().name, QStringLiteral("Untitled"));
    m_store->save(*m_state, QStringLiteral("Renamed"));
    EXPECT_EQ(m_store->sessions().first().name, QStringLiteral("Renamed"));
    // Four sessions: the named empty one plus one for each case.
    EXPECT_EQ(m_store->sessions().size(), 4);
}

TEST_F(SessionManagerTest, SaveRemovesFilesOfEmptiedStores)
{
    const DialogueKeyword k = line(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("Hi"));
    m_state->setKeywords({k});
    m_state->setMatchResults({MatchResult(QUuid::createUuid(), k.id, std::optional<Caption>(caption(QStringLiteral("Hi"), 0, 5, QStringLiteral("C1"))), 1.0, MatchStatus::noMatch)});
    m_state->setIsEventDirectMode(true);
    m_state->setEventDirectResult(eventResult({QStringLiteral("C1")}, 4));
    m_state->setEventDirectCaptions({{QStringLiteral("C1"), {caption(QStringLiteral("Hi"), 0, 5, QStringLiteral("C1"))}}});
    m_store->save(*m_state);
    const QUuid id = *m_store->currentSessionId();
    // clipCount stays 0 here, because no caption was set through setCaptions; only event-direct
    // captions exist.
    EXPECT_EQ(m_store->sessions().first().clipCount, 0); // no captions yet
    EXPECT_TRUE(QFile::exists(fileOf(id, QStringLiteral("matches.json"))));
    EXPECT_TRUE(QFile::exists(fileOf(id, QStringLiteral("event_direct_captions/C1.json"))));

    LogCapture logs;
    // Emptying both stores and turning the mode off must remove the files of all of them at the
    // next save.
    m_state->setMatchResults({});
    m_state->setKeywords({});
    m_state->setIsEventDirectMode(false);
    m_store->save(*m_state);
    // The files of emptied stores are deleted, not written empty, and each removal is logged with
    // its reason.
    EXPECT_FALSE(QFile::exists(fileOf(id, QStringLiteral("matches.json"))));
    EXPECT_FALSE(QFile::exists(fileOf(id, QStringLiteral("keywords.json"))));
    EXPECT_FALSE(QFile::exists(fileOf(id, QStringLiteral("event_direct.json"))));
    EXPECT_FALSE(QFileInfo::exists(fileOf(id, QStringLiteral("event_direct_captions"))));
    EXPECT_TRUE(logs.contains(QStringLiteral("[SessionManager] Removed stale matches.json (store is empty)")));
    EXPECT_TRUE(logs.contains(QStringLiteral("[SessionManager] Removed stale keywords.json (store is empty)")));
    EXPECT_TRUE(logs.contains(QStringLiteral("[SessionManager] Removed stale event_direct.json (Event-Direct mode is off)")));
    EXPECT_TRUE(logs.contains(QStringLiteral("[SessionManager] Removed stale event_direct_captions/ (Event-Direct mode is off)")));
}

// ----------------------------------------------------------------------------- load

TEST_F(SessionManagerTest, LoadOfAMissingFolderChangesNothing)
{
    const QUuid id = saveLines(QStringLiteral("Kept"));
    // The load token changes only when a session actually loads, so it is compared after the
    // failed load.
    const QUuid token = m_store->sessionLoadToken();
    LogCapture logs;
    const QUuid missing = QUuid::createUuid();
    // An id with no folder at all: the load must change neither the store nor the state.
    m_store->load(missing, *m_state);
    EXPECT_EQ(m_store->currentSessionId(), id);
    EXPECT_EQ(m_store->sessionLoadToken(), token);
    EXPECT_EQ(m_state->keywords().size(), 1);
    EXPECT_TRUE(logs.contains(QStringLiteral("⚠️ Session folder missing for %1 — nothing loaded")
                                  .arg(JsonEncoding::uuidToString(missing))));
}

TEST_F(SessionManagerTest, LoadRepairsPhases)
{
    struct Case {
        WorkflowPhase current, highest;
        bool matches, lines, autosequence;
        std::optional<int> storedPhase; // overrides currentPhase in settings.json
        WorkflowPhase expectCurrent, expectHighest;
    };
    // Each case saves phases that claim more than the data backs, then reloads. With lines and
    // matches but no autosequence, autoSequence falls to matchCaptions; with lines only, to
    // scriptParsing; with only an autosequence, to transcribe. Current keywords stays while
    // highest rises from transcribe to matchCaptions. A stored currentPhase of 7 loads as
    // transcribe.
    const QList<Case> cases {
        {WorkflowPhase::autoSequence, WorkflowPhase::autoSequence, true, true, false, std::nullopt, WorkflowPhase::matchCaptions, WorkflowPhase::matchCaptions},
        {WorkflowPhase::autoSequence, WorkflowPhase::autoSequence, false, true, false, std::nullopt, WorkflowPhase::scriptParsing, WorkflowPhase::scriptParsing},
        {WorkflowPhase::autoSequence, WorkflowPhase::autoSequence, false, false, true, std::nullopt, WorkflowPhase::transcribe, WorkflowPhase::transcribe},
        {WorkflowPhase::keywords, WorkflowPhase::transcribe, true, true, false, std::nullopt, WorkflowPhase::keywords, WorkflowPhase::matchCaptions},
        {WorkflowPhase::scriptParsing, WorkflowPhase::scriptParsing, false, true, false, 7, WorkflowPhase::transcribe, WorkflowPhase::scriptParsing},
    };
    for (const Case& c : cases) {
        m_store->setCurrentSessionId(std::nullopt);
        m_state->reset(false);
        const DialogueKeyword k = line(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("Hi"));
        // The line is built in every case, so the match can refer to its id even when no lines are
        // set.
        if (c.lines)
            m_state->setKeywords({k});
        if (c.matches)
            m_state->setMatchResults({MatchResult(QUuid::createUuid(), k.id, std::nullopt, 0, MatchStatus::noMatch)});
        if (c.autosequence)
            m_state->setAutoSequenceXML(QStringLiteral("<fcpxml/>"));
        m_state->setCurrentPhase(c.current);
        m_state->setHighestCompletedPhase(c.highest);
        m_store->save(*m_state, QStringLiteral("P"));
        const QUuid id = *m_store->currentSessionId();
        // currentPhase is rewritten in the saved settings.json directly, so the state's setter is
        // not involved.
        if (c.storedPhase) {
            QJsonObject settings = *JsonEncoding::decodeObject(readAll(fileOf(id, QStringLiteral("settings.json"))));
            settings.insert(QStringLiteral("currentPhase"), *c.storedPhase);
            ASSERT_TRUE(writeAll(fileOf(id, QStringLiteral("settings.json")), JsonEncoding::encode(settings)));
        }
        // Loads into the same state object that was just saved, so only the load's repair can
        // change the phases.
        m_store->load(id, *m_state);
        EXPECT_EQ(m_state->currentPhase(), c.expectCurrent);
        EXPECT_EQ(m_state->highestCompletedPhase(), c.expectHighest);
    }
}

TEST_F(SessionManagerTest, SettingsRequiredAndOptionalKeys)
{
    // A settings file without a required key is ignored as a whole; the rest loads, and the
    // settings the reset leaves alone keep their values from before.
    const QUuid id = saveLines(QStringLiteral("S"), 2);
    ASSERT_TRUE(QFile::remove(fileOf(id, QStringLiteral("settings.json"))));
    ASSERT_TRUE(QFile::copy(kFixtures + QStringLiteral("/settings_missing_language.json"), fileOf(id, QStringLiteral("settings.json"))));
    // Set after the save. Because the settings file is ignored, the load leaves this 0.55 rather
    // than the saved value.
    m_state->setSimilarityThreshold(0.55);
    LogCapture logs;
    m_store->load(id, *m_state);
    EXPECT_DOUBLE_EQ(m_state->similarityThreshold(), 0.55);
    EXPECT_EQ(m_state->keywords().size(), 2);
    // eventClipCount falls back to 0 while the threshold keeps 0.55, since the reset before the
    // load clears only some settings.
    EXPECT_EQ(m_state->eventClipCount(), 0);
    EXPECT_TRUE(logs.contains(QStringLiteral("⚠️ FAILED to load settings.json")));
    // The failed file is reported by its name as unreadable.
    EXPECT_EQ(m_store->unreadableFiles(id), QStringList {QStringLiteral("settings.json")});

    // Only the required keys: empty start numbers and caption-geometry version 0.
    QJsonObject minimal = *JsonEncoding::decodeObject(readAll(kFixtures + QStringLiteral("/settings_missing_language.json")));
    minimal.remove(QStringLiteral("sceneStartNumbers"));
    minimal.insert(QStringLiteral("transcriptionLanguage"), QStringLiteral("de"));
    ASSERT_TRUE(writeAll(fileOf(id, QStringLiteral("settings.json")), JsonEncoding::encode(minimal)));
    // Set just before the load, so the empty result shows the load cleared it.
    m_state->setSceneStartNumbers({{QStringLiteral("5"), 9}});
    m_store->load(id, *m_state);
    EXPECT_TRUE(m_store->damagedFiles(id).isEmpty());
    EXPECT_TRUE(m_state->sceneStartNumbers().isEmpty());
    EXPECT_EQ(m_state->eventDirectCaptionsGeometryVersion(), 0);
    // 3 and 0.7 are the fixture's values, now applied because the record decodes.
    EXPECT_EQ(m_state->eventClipCount(), 3);
    EXPECT_DOUBLE_EQ(m_state->similarityThreshold(), 0.7);

    // An optional key of the wrong type fails the record too.
    minimal.insert(QStringLiteral("currentPhase"), QStringLiteral("two"));
    // decode returns an empty optional, so one wrongly typed optional key rejects the whole
    // record.
    EXPECT_FALSE(SessionSettings::decode(JsonEncoding::encode(minimal)));

    // No settings file at all keeps the reset's version 2.
    ASSERT_TRUE(QFile::remove(fileOf(id, QStringLiteral("settings.json"))));
    // Unlike a file without the key, which gives 0, a missing file keeps 2.
    m_store->load(id, *m_state);
    EXPECT_EQ(m_state->eventDirectCaptionsGeometryVersion(), 2);
}

TEST_F(SessionManagerTest, PathsAndBookmarks)
{
    const QString audio = m_dir.path() + QStringLiteral("/take.wav");
    ASSERT_TRUE(writeAll(audio, "RIFF"));
    m_state->setKeywords({line(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("Hi"))});
    m_state->setAudioFileURL(QUrl::fromLocalFile(audio));
    // The event path lies outside the session. Because cached event XML is set, the load points it
    // at the session's copy instead.
    m_state->setEventXMLURL(QUrl::fromLocalFile(QStringLiteral("/elsewhere/Event.fcpxml")));
    m_state->setCachedSourceEventXML(QStringLiteral("<fcpxml/>"));
    m_store->save(*m_state);
    const QUuid id = *m_store->currentSessionId();

    LogCapture logs;
    // The audio is found through the bookmark saved with it, as the log line shows.
    m_store->load(id, *m_state);
    EXPECT_EQ(m_state->audioFileURL(), QUrl::fromLocalFile(audio));
    EXPECT_EQ(m_state->eventXMLURL(), QUrl::fromLocalFile(fileOf(id, QStringLiteral("source_event.fcpxml"))));
    EXPECT_TRUE(logs.contains(QStringLiteral("[SessionManager] Restored audio from bookmark: take.wav")));

    // A bookmark that no longer resolves leaves no audio file, even with a valid audioPath.
    const QString other = m_dir.path() + QStringLiteral("/other.wav");
    ASSERT_TRUE(writeAll(other, "RIFF"));
    // audioPath is pointed at another existing file while the stored bookmark still refers to
    // take.wav.
    QJsonObject paths = *JsonEncoding::decodeObject(readAll(fileOf(id, QStringLiteral("paths.json"))));
    paths.insert(QStringLiteral("audioPath"), other);
    ASSERT_TRUE(writeAll(fileOf(id, QStringLiteral("paths.json")), JsonEncoding::encode(paths)));
    // Deleting take.wav makes the bookmark unresolvable.
    ASSERT_TRUE(QFile::remove(audio));
    m_store->load(id, *m_state);
    // A bookmark that fails is not followed by the audioPath: no audio is set.
    EXPECT_FALSE(m_state->audioFileURL());

    // Without a bookmark the path is used.
    paths.remove(QStringLiteral("audioBookmarkData"));
    ASSERT_TRUE(writeAll(fileOf(id, QStringLiteral("paths.json")), JsonEncoding::encode(paths)));
    m_store->load(id, *m_state);
    EXPECT_EQ(m_state->audioFileURL(), QUrl::fromLocalFile(other));
}

// ---------------------------------------------------------------------- list, restore

TEST_F(SessionManagerTest, ListOrderAndPlaceholders)
{
    // Each call starts its own session, so there are two entries, newer listed first.
    const QUuid older = saveLines(QStringLiteral("Older"));
    const QUuid newer = saveLines(QStringLiteral("Newer"));
    ASSERT_EQ(m_store->sessions().first().id, newer);
    m_store->load(older, *m_state);
    QThread::msleep(1100); // a later modification second, which survives a restart
    // Saving the older session now gives it the latest time, so it moves to the top of the list.
    m_store->save(*m_state);
    EXPECT_EQ(m_store->sessions().first().id, older);

    // Entries that are no sessions, and folders whose session.json cannot be read.
    QDir root(m_root);
    ASSERT_TRUE(root.mkdir(QStringLiteral("notes")));
    // A folder with an upper-case suffix is not listed as a session, and neither are notes nor
    // archive.zip.
    ASSERT_TRUE(root.mkdir(QStringLiteral("upper.KESTRUNE")));
    ASSERT_TRUE(writeAll(m_root + QStringLiteral("/archive.zip"), "zip"));
    const QUuid brokenId = QUuid::createUuid();
    const QString brokenName = JsonEncoding::uuidToString(brokenId) + QStringLiteral(".kestrune");
    ASSERT_TRUE(root.mkdir(brokenName));
    // A uuid-named session folder whose session.json is not valid JSON.
    ASSERT_TRUE(writeAll(m_root + QLatin1Char('/') + brokenName + QStringLiteral("/session.json"), "{ broken"));
    // A session folder with neither a uuid name nor a session.json.
    ASSERT_TRUE(root.mkdir(QStringLiteral("Day 4.kestrune")));
    // A plain file with the session suffix; it is still listed.
    ASSERT_TRUE(writeAll(m_root + QStringLiteral("/plain.kestrune"), "file"));

    LogCapture logs;
    m_store->loadSessionList();
    // Five entries: the two saved sessions, the broken one, "Day 4" and "plain".
    ASSERT_EQ(m_store->sessions().size(), 5);
    EXPECT_TRUE(logs.contains(QStringLiteral("⚠️ Corrupt session.json at")));
    EXPECT_TRUE(logs.contains(QStringLiteral("⚠️ Cannot read session.json at")));
    QHash<QString, SessionInfo> byName;
    for (const SessionInfo& info : m_store->sessions())
        byName.insert(info.name, info);
    // The broken entry is named after its uuid, keeps the id from its folder name, and is marked
    // unreadable.
    ASSERT_TRUE(byName.contains(JsonEncoding::uuidToString(brokenId)));
    EXPECT_EQ(byName.value(JsonEncoding::uuidToString(brokenId)).id, brokenId);
    EXPECT_FALSE(byName.value(JsonEncoding::uuidToString(brokenId)).isReadable);
    ASSERT_TRUE(byName.contains(QStringLiteral("Day 4")));
    // "Day 4" is listed under its folder name with no lines counted.
    EXPECT_EQ(byName.value(QStringLiteral("Day 4")).keywordCount, 0);
    EXPECT_TRUE(byName.contains(QStringLiteral("plain")));

    // Placeholder identities are stable, and reach their folder.
    const QUuid day4 = byName.value(QStringLiteral("Day 4")).id;
    m_store->loadSessionList();
    bool found = false;
    for (const SessionInfo& info : m_store->sessions())
        found = found || info.id == day4;
    EXPECT_TRUE(found);
    EXPECT_TRUE(m_store->sessionFolder(day4).endsWith(QStringLiteral("/Day 4.kestrune")));

    // The restore takes the newest readable session, never a placeholder.
    ASSERT_TRUE(QDir(m_root + QStringLiteral("/Day 4.kestrune")).exists());
    restart();
    // The restore passes over the placeholders and the unreadable entry; older is the newest
    // readable session.
    m_store->loadMostRecentSession(*m_state);
    EXPECT_EQ(m_store->currentSessionId(), older);
    EXPECT_TRUE(m_state->sessionLoaded());

    // A placeholder can be deleted through its id, which removes its folder.
    m_store->deleteSession(day4);
    EXPECT_FALSE(QDir(m_root + QStringLiteral("/Day 4.kestrune")).exists());
}

TEST_F(SessionManagerTest, RestoreWithNothingStoredMarksTheStateLoaded)
{
    const qint64 generation = m_state->sessionLoadGeneration();
    m_store->loadMostRecentSession(*m_state);
    EXPECT_FALSE(m_store->currentSessionId());
    EXPECT_TRUE(m_state->sessionLoaded());
    // Even with nothing stored, the restore raises the generation by exactly one.
    EXPECT_EQ(m_state->sessionLoadGeneration(), generation + 1);
}

// --------------------------------------------------------------------------- autosave

TEST_F(SessionManagerTest, AutosaveRules)
{
    // Nothing before startAutosave.
    m_state->setKeywords({line(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("Hi"))});
    // autosaveNow does nothing before startAutosave, even though lines are present.
    m_store->autosaveNow();
    EXPECT_FALSE(m_store->currentSessionId());

    // Captions and a transcription alone are not autosaved by the timer; autosaveNow saves.
    m_state->setKeywords({});
    m_state->setCaptions({caption(QStringLiteral("Hi"), 0, 5, std::nullopt)});
    // A 20 ms interval lets the timer fire several times within the short waits below.
    m_store->setAutosaveIntervalMs(20);
    m_store->startAutosave(*m_state);
    EXPECT_TRUE(m_store->autosaveActive());
    EXPECT_TRUE(m_store->isAutosaveTimerScheduled());
    // 120 ms covers several intervals, and still no session appears, because there are no lines.
    processEventsUntil([] { return false; }, 120);
    EXPECT_FALSE(m_store->currentSessionId());
    // Unlike the timer, autosaveNow saves a captions-only state and creates the session.
    m_store->autosaveNow();
    ASSERT_TRUE(m_store->currentSessionId());
    const QUuid id = *m_store->currentSessionId();

    // The timer saves once there are lines.
    m_state->setKeywords({line(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("Hi"))});
    // Waits up to 5 s for the timer to write the lines.
    processEventsUntil([&] { return QFile::exists(fileOf(id, QStringLiteral("keywords.json"))); });
    EXPECT_TRUE(QFile::exists(fileOf(id, QStringLiteral("keywords.json"))));

    // Resigning stops the timer; becoming active saves at once and restarts it.
    m_store->applicationWillResignActive();
    EXPECT_FALSE(m_store->isAutosaveTimerScheduled());
    // A change made while inactive must not reach the disk.
    m_state->setScriptText(QStringLiteral("INT. WARD"));
    processEventsUntil([] { return false; }, 100);
    EXPECT_FALSE(QFile::exists(fileOf(id, QStringLiteral("script.txt"))));
    // Becoming active writes at once, with no event processing in between.
    m_store->applicationDidBecomeActive();
    EXPECT_TRUE(QFile::exists(fileOf(id, QStringLiteral("script.txt"))));
    EXPECT_TRUE(m_store->isAutosaveTimerScheduled());
}

// ----------------------------------------------------------------- export, import, delete

TEST_F(SessionManagerTest, ExportCopiesAndReplacesOnlyAfterTheCopy)
{
    const QUuid id = saveLines(QStringLiteral("Out"), 2);
    const QString destination = m_dir.path() + QStringLiteral("/export/Out.kestrune");
    // The destination already exists and holds an old file, to show the export replaces it.
    QDir().mkpath(destination);
    ASSERT_TRUE(writeAll(destination + QStringLiteral("/old.txt"), "old"));

    m_store->exportSession(id, destination);
    // The old contents are gone and the keywords are copied byte for byte.
    EXPECT_FALSE(QFile::exists(destination + QStringLiteral("/old.txt")));
    EXPECT_EQ(readAll(destination + QStringLiteral("/keywords.json")), readAll(fileOf(id, QStringLiteral("keywords.json"))));
    // Nothing else remains beside the destination, such as an extra copy.
    EXPECT_EQ(QDir(m_dir.path() + QStringLiteral("/export")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList {QStringLiteral("Out.kestrune")});

    // An unknown session leaves the destination as it is.
    try {
        m_store->exportSession(QUuid::createUuid(), destination);
        FAIL() << "expected an error";
    } catch (const SessionManager::SessionFileError& e) {
        EXPECT_EQ(e.kind(), SessionManager::SessionFileError::Kind::sessionNotFound);
        EXPECT_EQ(e.description(), QStringLiteral("Session not found on disk."));
    }
    // The previous export is still in place after the refused one.
    EXPECT_TRUE(QFile::exists(destination + QStringLiteral("/keywords.json")));

    // Exporting into the session's own folder is refused before anything is touched.
    EXPECT_THROW(m_store->exportSession(id, folderOf(id) + QStringLiteral("/inside")), SessionManager::SessionFileError);
    EXPECT_THROW(m_store->exportSession(id, folderOf(id)), SessionManager::SessionFileError);
    // The session's own files are intact after both refusals.
    EXPECT_TRUE(QFile::exists(fileOf(id, QStringLiteral("keywords.json"))));
}

TEST_F(SessionManagerTest, ImportChecksTheSourceAndGivesANewIdentity)
{
    const QUuid id = saveLines(QStringLiteral("Day 2"), 2);
    const SessionInfo original = m_store->sessions().first();
    const QString exported = m_dir.path() + QStringLiteral("/Day2.kestrune");
    m_store->exportSession(id, exported);
    QThread::msleep(1100); // a later modification time than the original's

    // The copy is stored under a new id.
    const QUuid imported = m_store->importSession(exported);
    EXPECT_NE(imported, id);
    ASSERT_EQ(m_store->sessions().first().id, imported);
    const SessionInfo copy = m_store->sessions().first();
    // Name and creation time come from the source; only the modification time is new.
    EXPECT_EQ(copy.name, original.name);
    EXPECT_EQ(copy.created, original.created);
    EXPECT_EQ(copy.keywordCount, 2);
    EXPECT_GT(copy.modified, original.modified);
    EXPECT_TRUE(QFile::exists(exported + QStringLiteral("/session.json")));
    // The exported folder still holds the original id.
    EXPECT_EQ(SessionInfo::decode(readAll(exported + QStringLiteral("/session.json")))->id, id); // source untouched
    // Importing the same folder again gives yet another id, which makes three sessions.
    EXPECT_NE(m_store->importSession(exported), imported);
    EXPECT_EQ(m_store->sessions().size(), 3);

    // Sources that are no session folders.
    const QString plain = m_dir.path() + QStringLiteral("/file.txt");
    ASSERT_TRUE(writeAll(plain, "x"));
    const QString noInfo = m_dir.path() + QStringLiteral("/empty.kestrune");
    QDir().mkpath(noInfo);
    const QString badInfo = m_dir.path() + QStringLiteral("/bad.kestrune");
    QDir().mkpath(badInfo);
    ASSERT_TRUE(QFile::copy(kFixtures + QStringLiteral("/session_info_missing_count.json"), badInfo + QStringLiteral("/session.json")));
    // Each refusal pairs a source with the reason text its error must contain.
    const QList<QPair<QString, QString>> refusals {
        {plain, QStringLiteral("\"file.txt\" is not a folder.")},
        {noInfo, QStringLiteral("It has no \"session.json\".")},
        {badInfo, QStringLiteral("No value associated with key \"keywordCount\"")},
        {m_dir.path() + QStringLiteral("/missing"), QStringLiteral("\"missing\" doesn't exist.")},
    };
    for (const auto& [source, reason] : refusals) {
        try {
            m_store->importSession(source);
            ADD_FAILURE() << source.toStdString();
        } catch (const SessionManager::SessionFileError& e) {
            EXPECT_EQ(e.kind(), SessionManager::SessionFileError::Kind::invalidSource);
            // Every refusal has a common first sentence followed by the reason.
            EXPECT_TRUE(e.description().startsWith(QStringLiteral("That doesn't look like a Kestrune Pro session folder. ")));
            EXPECT_TRUE(e.description().contains(reason)) << e.description().toStdString();
        }
    }
    // Still three sessions after the four refusals.
    EXPECT_EQ(m_store->sessions().size(), 3);
    // No entries matching ".import-*" are left in the root after the refusals.
    EXPECT_TRUE(QDir(m_root).entryList({QStringLiteral(".import-*")}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

TEST_F(SessionManagerTest, DeleteActiveAndInactiveSessions)
{
    const QUuid inactive = saveLines(QStringLiteral("A"));
    const QUuid active = saveLines(QStringLiteral("B"));
    // Autosave is started, so the later autosaveNow is live and could create a session if anything
    // were left to save.
    m_store->startAutosave(*m_state);

    LogCapture logs;
    // Deleting an inactive session leaves the active one and its state alone.
    m_store->deleteSession(inactive);
    EXPECT_EQ(m_store->currentSessionId(), active);
    EXPECT_EQ(m_state->keywords().size(), 1);
    EXPECT_TRUE(logs.contains(QStringLiteral("[SessionManager] Deleted session: %1").arg(JsonEncoding::uuidToString(inactive))));

    // Deleting the active session clears its id, the in-memory lines and the list.
    m_store->deleteSession(active);
    EXPECT_FALSE(m_store->currentSessionId());
    EXPECT_TRUE(m_state->keywords().isEmpty());
    EXPECT_TRUE(m_store->sessions().isEmpty());
    EXPECT_TRUE(logs.contains(QStringLiteral("Cleared active session and its in-memory state (was deleted)")));
    m_store->autosaveNow(); // nothing left to save: no session appears
    EXPECT_FALSE(m_store->currentSessionId());

    // An unknown id does not throw; the failure is only logged.
    m_store->deleteSession(QUuid::createUuid());
    EXPECT_TRUE(logs.contains(QStringLiteral("⚠️ FAILED to delete session")));
}

// ------------------------------------------------------------ damaged files are kept

TEST_F(SessionManagerTest, AFileThatDoesNotDecodeNeverStopsAutosave)
{
    // A settings file without a required key (ignored as a whole, the rest loads), a corrupt
    // script-line file and a corrupt per-clip file: each one is moved aside by the next
    // autosave, and every other file of the session is written as usual.
    struct Case {
        QString file; // relative to the session folder
        QByteArray damaged;
    };
    // File name of the clip below, with slash, colon and spaces each replaced by an underscore.
    const QString editsFile = QStringLiteral("timeline_edits/Scene_12_A__take_3.json");
    const QList<Case> cases {
        {QStringLiteral("settings.json"), readAll(kFixtures + QStringLiteral("/settings_missing_language.json"))},
        {QStringLiteral("keywords.json"), readAll(kFixtures + QStringLiteral("/corrupt_keywords.json"))},
        {editsFile, QByteArray("{\"clipName\": \"Scene 12/A: take 3\", \"edits\": {\"keywords\": [{}]}}")},
    };
    const QString clip = QStringLiteral("Scene 12/A: take 3");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        m_store->setCurrentSessionId(std::nullopt);
        m_state->reset(false);
        const DialogueKeyword first = line(QStringLiteral("12"), QStringLiteral("NURSE"), QStringLiteral("Hold still."));
        m_state->setKeywords({first, line(QStringLiteral("12"), QStringLiteral("DOC"), QStringLiteral("Scalpel."))});
        m_state->setAutoSequenceXML(QStringLiteral("<fcpxml><project name=\"Ward\"/></fcpxml>"));
        m_state->setScriptText(QStringLiteral("INT. WARD"));
        m_state->setTimelineEdits({{clip, ClipTimelineEdits({block(first.id, 1.0, 2.0)})},
                                   {QStringLiteral("B"), ClipTimelineEdits({block(first.id, 0.0, 1.0)})}});
        m_state->transcription().setLanguage(QStringLiteral("en"));
        m_store->save(*m_state);
        const QUuid id = *m_store->currentSessionId();
        // The damage is written after the save, so only this one file is bad.
        ASSERT_TRUE(writeAll(fileOf(id, c.file), c.damaged));

        restart();
        LogCapture logs;
        m_store->loadMostRecentSession(*m_state);
        ASSERT_EQ(m_store->currentSessionId(), id);
        // Only the damaged file is reported as unreadable.
        EXPECT_EQ(m_store->unreadableFiles(id), QStringList {c.file});
        EXPECT_EQ(m_state->scriptText(), QStringLiteral("INT. WARD")); // the rest loaded

        // Change a line (or, where the lines were lost, add one), the sequence and an edit.
        QList<DialogueKeyword> lines = m_state->keywords();
        // In the keywords.json case no lines loaded, so one is added.
        if (lines.isEmpty())
            lines.append(line(QStringLiteral("12"), QStringLiteral("NURSE"), QStringLiteral("Again")));
        lines.first().dialogue = QStringLiteral("Hold still, please.");
        m_state->setKeywords(lines);
        m_state->setAutoSequenceXML(QStringLiteral("<fcpxml><project name=\"Ward 2\"/></fcpxml>"));
        TimelineEditsMap edits = m_state->timelineEdits();
        edits.insert(clip, ClipTimelineEdits({block(lines.first().id, 3.0, 4.0)}));
        m_state->setTimelineEdits(edits);
        m_state->transcription().setLanguage(QStringLiteral("en"));

        m_store->setAutosaveIntervalMs(20);
        m_store->startAutosave(*m_state);
        // Waits until the timer has written the changed dialogue.
        processEventsUntil([&] { return readAll(fileOf(id, QStringLiteral("keywords.json"))).contains("please"); });
        processEventsUntil([] { return false; }, 100); // a few more autosaves
        // Stops the timer before the files are checked.
        m_store->applicationWillResignActive();

        // Every file is written.
        EXPECT_TRUE(readAll(fileOf(id, QStringLiteral("keywords.json"))).contains("Hold still, please."));
        EXPECT_TRUE(readAll(fileOf(id, QStringLiteral("autosequence.fcpxml"))).contains("Ward 2"));
        // The edits file read back carries the new block that starts at 3.0.
        const auto stored = JsonCoding::decodeDocument<TimelineEditStore::ClipEditWrapper>(readAll(fileOf(id, editsFile)));
        ASSERT_TRUE(stored.ok());
        EXPECT_EQ(stored.value->edits.keywords.first().startSeconds, 3.0);
        const auto settings = SessionSettings::decode(readAll(fileOf(id, QStringLiteral("settings.json"))));
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->transcriptionLanguage, QStringLiteral("en"));
        // session.json now counts the current lines.
        EXPECT_EQ(SessionInfo::decode(readAll(fileOf(id, QStringLiteral("session.json"))))->keywordCount, lines.size());
        EXPECT_TRUE(QFile::exists(fileOf(id, QStringLiteral("script.txt"))));
        EXPECT_TRUE(QFile::exists(fileOf(id, QStringLiteral("timeline_edits/B.json"))));

        // The damaged file is kept byte for byte, said once, and listed for the screens.
        const QList<DamagedFile> damaged = m_store->damagedFiles(id);
        ASSERT_EQ(damaged.size(), 1);
        EXPECT_EQ(damaged.first().file, c.file);
        EXPECT_FALSE(damaged.first().reason.isEmpty());
        EXPECT_TRUE(damaged.first().keptAs.startsWith(QStringLiteral("unreadable/")));
        EXPECT_TRUE(damaged.first().keptAs.endsWith(c.file));
        // The kept copy holds the damaged bytes exactly.
        EXPECT_EQ(readAll(fileOf(id, damaged.first().keptAs)), c.damaged);
        // Said once, despite several autosaves.
        EXPECT_EQ(logs.count(QStringLiteral("⚠️ Set aside ") + c.file), 1);
        // Once set aside, the file is no longer reported as unreadable.
        EXPECT_TRUE(m_store->unreadableFiles(id).isEmpty());

        // The session now loads cleanly; the kept copy is never read again.
        m_store->load(id, *m_state);
        EXPECT_TRUE(m_store->damagedFiles(id).isEmpty());
        EXPECT_EQ(m_state->keywords().first().dialogue, QStringLiteral("Hold still, please."));
    }
}

TEST_F(SessionManagerTest, DamagedCaptionFilesAreMovedOutOfTheirFolder)
{
    m_state->setIsEventDirectMode(true);
    m_state->setEventDirectResult(eventResult({QStringLiteral("C 1"), QStringLiteral("C 2")}, 4));
    // "C 2" has an empty caption list.
    m_state->setEventDirectCaptions({{QStringLiteral("C 1"), {caption(QStringLiteral("a"), 0, 5, QStringLiteral("C 1"))}},
                                     {QStringLiteral("C 2"), {}}});
    m_state->setKeywords({line(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("Hi"))});
    m_store->save(*m_state);
    const QUuid id = *m_store->currentSessionId();

    // An empty caption list loads under the replaced name, as before.
    m_store->load(id, *m_state);
    // "C 1" comes back under its original name.
    EXPECT_TRUE(m_state->eventDirectCaptions().contains(QStringLiteral("C_2")));
    EXPECT_TRUE(m_state->eventDirectCaptions().contains(QStringLiteral("C 1")));

    const QString captions = fileOf(id, QStringLiteral("event_direct_captions/C_1.json"));
    // A caption whose text is a number, which does not decode.
    ASSERT_TRUE(writeAll(captions, "[{\"text\": 5}]"));
    m_store->load(id, *m_state);
    EXPECT_EQ(m_store->unreadableFiles(id), QStringList {QStringLiteral("event_direct_captions/C_1.json")});
    // Switching the mode off removes the caption folder at the next save; the damaged file
    // has left it before.
    m_state->setIsEventDirectMode(false);
    m_store->startAutosave(*m_state);
    // One save at once moves the damaged file aside and removes the folder.
    m_store->autosaveNow();
    EXPECT_FALSE(QFileInfo::exists(fileOf(id, QStringLiteral("event_direct_captions"))));
    ASSERT_EQ(m_store->damagedFiles(id).size(), 1);
    // The kept copy survives the folder's removal, byte for byte.
    EXPECT_EQ(readAll(fileOf(id, m_store->damagedFiles(id).first().keptAs)), QByteArray("[{\"text\": 5}]"));
}

// -------------------------------------------------------------- folders and file names

TEST_F(SessionManagerTest, ACopyBesideTheSessionFolderNeverTakesItsPlace)
{
    const QUuid id = saveLines(QStringLiteral("Original"), 2);
    const QString original = folderOf(id);
    // A copy in the root whose name starts with the original's uuid.
    const QString copy = m_root + QLatin1Char('/') + JsonEncoding::uuidToString(id) + QStringLiteral(" copy.kestrune");
    ASSERT_TRUE(SessionFiles::copyFolder(original, copy));
    QList<DialogueKeyword> copied {line(QStringLiteral("9"), QStringLiteral("COPY"), QStringLiteral("From the copy"))};
    // The copy gets different lines, so loads show which folder was read.
    ASSERT_TRUE(writeAll(copy + QStringLiteral("/keywords.json"), JsonEncoding::encode(JsonCoding::encodeList(copied))));

    restart();
    ASSERT_EQ(m_store->sessions().size(), 2);
    // The uuid still maps to the original folder, not to the copy.
    EXPECT_EQ(m_store->sessionFolder(id), original);
    const auto copyEntry = std::find_if(m_store->sessions().cbegin(), m_store->sessions().cend(),
                                        [&](const SessionInfo& s) { return s.id != id; });
    ASSERT_NE(copyEntry, m_store->sessions().cend());
    // The copy is listed as a placeholder named after its folder.
    EXPECT_EQ(copyEntry->name, JsonEncoding::uuidToString(id) + QStringLiteral(" copy"));
    EXPECT_EQ(m_store->sessionFolder(copyEntry->id), copy);
    const QUuid copyId = copyEntry->id;

    // The restore and the saves go to the original; the copy stays as it was.
    const QByteArray copyBytes = readAll(copy + QStringLiteral("/keywords.json"));
    // The restore picks the original's id; the copy's contents are not used.
    m_store->loadMostRecentSession(*m_state);
    ASSERT_EQ(m_store->currentSessionId(), id);
    ASSERT_EQ(m_state->keywords().size(), 2);
    EXPECT_EQ(m_state->keywords().first().character, QStringLiteral("ANNA"));
    m_state->setScriptText(QStringLiteral("INT. WARD"));
    m_store->save(*m_state);
    EXPECT_TRUE(QFile::exists(original + QStringLiteral("/script.txt")));
    EXPECT_FALSE(QFile::exists(copy + QStringLiteral("/script.txt")));
    // The copy's keywords are unchanged byte for byte.
    EXPECT_EQ(readAll(copy + QStringLiteral("/keywords.json")), copyBytes);
    const auto originalEntry = std::find_if(m_store->sessions().cbegin(), m_store->sessions().cend(),
                                            [&](const SessionInfo& s) { return s.id == id; });
    ASSERT_NE(originalEntry, m_store->sessions().cend());
    EXPECT_EQ(originalEntry->name, QStringLiteral("Original"));
    EXPECT_EQ(originalEntry->keywordCount, 2);

    // The copy opens on its own and keeps its own identity from then on.
    m_store->load(copyId, *m_state);
    ASSERT_EQ(m_state->keywords().size(), 1);
    EXPECT_EQ(m_state->keywords().first().character, QStringLiteral("COPY"));
    // The copy's session.json now carries its own id, as checked after the restart.
    m_store->save(*m_state);
    restart();
    EXPECT_EQ(m_store->sessionFolder(id), original);
    EXPECT_EQ(m_store->sessionFolder(copyId), copy);
    EXPECT_EQ(SessionInfo::decode(readAll(copy + QStringLiteral("/session.json")))->id, copyId);
}

TEST_F(SessionManagerTest, ClipFilesCarryTheReplacedNameAndAHashOnlyOnACollision)
{
    const QString partExample = QStringLiteral("Scene 12/A: take 3");
    // "A B" and "A_B" both map to "A_B". One keeps the plain name and the other gets a "~" suffix.
    const QStringList clips {partExample, QStringLiteral("A B"), QStringLiteral("A_B")};
    m_state->setKeywords({line(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("Hi"))});
    m_state->setIsEventDirectMode(true);
    m_state->setEventDirectResult(eventResult(clips, 4));
    EventDirectCaptions captions;
    TimelineEditsMap edits;
    for (const QString& clip : clips) {
        captions.insert(clip, {caption(clip, 0, 5, clip)});
        // Each block ends on a different second (1, 2, 3), so edits of different clips cannot
        // compare equal.
        edits.insert(clip, ClipTimelineEdits({block(QUuid::createUuid(), 0, double(edits.size() + 1))}));
    }
    m_state->setEventDirectCaptions(captions);
    m_state->setTimelineEdits(edits);
    m_store->save(*m_state);
    const QUuid id = *m_store->currentSessionId();

    for (const QString& folder : {QStringLiteral("timeline_edits"), QStringLiteral("event_direct_captions")}) {
        const QStringList files = QDir(fileOf(id, folder)).entryList(QDir::Files, QDir::Name);
        ASSERT_EQ(files.size(), 3) << folder.toStdString();
        // In name order: the plain "A_B.json", the suffixed one, then the scene clip.
        EXPECT_EQ(files.at(0), QStringLiteral("A_B.json"));
        EXPECT_TRUE(files.at(1).startsWith(QStringLiteral("A_B~")));
        EXPECT_EQ(files.at(2), QStringLiteral("Scene_12_A__take_3.json"));
    }
    // The load maps the files back to the real clip names.
    m_store->load(id, *m_state);
    EXPECT_EQ(m_state->timelineEdits(), edits);
    EXPECT_EQ(m_state->eventDirectCaptions(), captions);

    // A file in the earlier hashed form still loads, and the next save renames it.
    const QString plain = fileOf(id, QStringLiteral("timeline_edits/Scene_12_A__take_3.json"));
    const QString hashed = fileOf(id, QStringLiteral("timeline_edits/Scene_12_A__take_3~798666d3569a.json"));
    ASSERT_TRUE(QFile::rename(plain, hashed));
    m_store->load(id, *m_state);
    EXPECT_EQ(m_state->timelineEdits(), edits);
    // The next save writes the plain name and removes the suffixed file.
    m_store->save(*m_state);
    EXPECT_TRUE(QFile::exists(plain));
    EXPECT_FALSE(QFile::exists(hashed));
}

// ----------------------------------------------------------------- event migration

class SessionMigrationTest : public SessionManagerTest {
protected:
    // Saves an event-direct session whose stored event has the given version and clips.
    QUuid saveEventSession(std::optional<int> version, const QStringList& clips, bool withSource = true)
    {
        // Each call starts a new session, so several event sessions can exist at once.
        m_store->setCurrentSessionId(std::nullopt);
        m_state->reset(false);
        m_state->setIsEventDirectMode(true);
        m_state->setEventDirectResult(eventResult(clips, version));
        // Without cached source XML there is nothing to re-derive from.
        if (withSource)
            m_state->setCachedSourceEventXML(QStringLiteral("<fcpxml version=\"1.10\"/>"));
        m_store->save(*m_state, QStringLiteral("Event"));
        return *m_store->currentSessionId();
    }
    // The fake import waits for the gate when one is given.
    void importReturns(const QStringList& clips, std::shared_ptr<std::atomic<bool>> gate = nullptr)
    {
        // The import must be asked for the event named "Day 1". It returns a version 4 record with
        // one group added.
        m_store->setEventImportFunction([clips, gate](const QUrl&, const std::optional<QString>& name) {
            EXPECT_EQ(name, QStringLiteral("Day 1"));
            // Waits up to about 5 s for the gate, so a test can hold the import while it changes
            // the session.
            for (int i = 0; gate && !gate->load() && i < 5000; ++i)
                QThread::msleep(1);
            EventImportResult fresh = eventResult(clips, 4);
            fresh.groups.append(EventClipGroup());
            return fresh;
        });
    }
};

TEST_F(SessionMigrationTest, CurrentRecordIsNotMigrated)
{
    const QUuid id = saveEventSession(4, {QStringLiteral("A")});
    // An import here fails the test, because a version 4 record must load without being
    // re-derived.
    m_store->setEventImportFunction([](const QUrl&, const std::optional<QString>&) -> EventImportResult {
        ADD_FAILURE() << "no import expected";
        return {};
    });
    m_store->load(id, *m_state);
    EXPECT_TRUE(m_state->sessionLoaded());
    EXPECT_FALSE(m_store->isMigrationRunning());
}

TEST_F(SessionMigrationTest, OutcomesOfTheReDerivation)
{
    struct Case {
        std::optional<int> version;
        bool withSource;
        QStringList fresh;
        QString expectedLog;
        bool replaced;
    };
    // Three outcomes. A v0 record without a source is kept. A v3 record whose fresh import lacks
    // stored clip B is kept. A v2 record whose fresh import has four clips, A and B included, is
    // replaced.
    const QList<Case> cases {
        {std::nullopt, false, {}, QStringLiteral("Event-Direct data is schema v0 (current v4) but this session has no source_event.fcpxml"), false},
        {3, true, {QStringLiteral("A")}, QStringLiteral("Re-derived event is missing 1 previously-stored clip(s) — keeping the stored copy rather than orphaning their captions and edits. (2 stored vs 1 fresh, 0 only-fresh)"), false},
        {2, true, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}, QStringLiteral("✅ Re-derived Event-Direct data: 4 clips, 1 groups (was 0 groups)"), true},
    };
    for (const Case& c : cases) {
        const QUuid id = saveEventSession(c.version, {QStringLiteral("A"), QStringLiteral("B")}, c.withSource);
        importReturns(c.fresh);
        LogCapture logs;
        const qint64 generation = m_state->sessionLoadGeneration();
        m_store->load(id, *m_state);
        // With an older record the load returns before the state is marked loaded; that happens
        // once the background work finishes.
        EXPECT_FALSE(m_state->sessionLoaded());
        processEventsUntil([&] { return m_state->sessionLoaded(); });
        EXPECT_TRUE(m_state->sessionLoaded());
        // The finished migration raises the generation by exactly one.
        EXPECT_EQ(m_state->sessionLoadGeneration(), generation + 1);
        EXPECT_TRUE(logs.contains(c.expectedLog)) << logs.lines().join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(m_state->eventDirectResult());
        EXPECT_EQ(m_state->eventDirectResult()->clips.size(), c.replaced ? 4 : 2);
        EXPECT_EQ(m_state->eventDirectResult()->schemaVersion, c.replaced ? std::optional<int>(4) : c.version);
        // The migrated record reaches the disk only with the next save.
        const auto stored = JsonCoding::decodeDocument<EventImportResult>(readAll(fileOf(id, QStringLiteral("event_direct.json"))));
        EXPECT_EQ(stored.value->clips.size(), 2);
    }
}

TEST_F(SessionMigrationTest, ResultIsDroppedWhenTheSessionOrEventChanged)
{
    // Two sessions: stale holds an old version and other holds a current one.
    const QUuid stale = saveEventSession(3, {QStringLiteral("A")});
    const QUuid other = saveEventSession(4, {QStringLiteral("Z")});
    auto gate = std::make_shared<std::atomic<bool>>(false);
    importReturns({QStringLiteral("A"), QStringLiteral("B")}, gate);

    // Another session opened while the import runs.
    LogCapture logs;
    m_store->load(stale, *m_state);
    ASSERT_TRUE(m_store->isMigrationRunning());
    // One pass lets the migration start its import, which then waits at the gate.
    QCoreApplication::processEvents(); // the migration starts its import
    const qint64 generation = m_state->sessionLoadGeneration();
    // The second session loads while the import is held.
    m_store->load(other, *m_state);
    gate->store(true);
    EXPECT_EQ(m_state->sessionLoadGeneration(), generation + 1); // marked by the newer load only
    processEventsUntil([&] { return logs.contains(QStringLiteral("Discarding re-derived")); });
    processEventsUntil([] { return false; }, 50);
    EXPECT_TRUE(logs.contains(QStringLiteral("Discarding re-derived Event-Direct data — the session changed while it was being re-derived")));
    EXPECT_EQ(m_state->sessionLoadGeneration(), generation + 1);
    // The event of the newer session is still in place.
    EXPECT_EQ(m_state->eventDirectResult()->clips.first().clipName, QStringLiteral("Z"));

    // The event cleared in the running session.
    logs.clear();
    gate->store(false);
    // The stale session is loaded again, with the gate closed.
    m_store->load(stale, *m_state);
    QCoreApplication::processEvents();
    // The in-memory event is cleared while the import is still held.
    m_state->setEventDirectResult(std::nullopt);
    gate->store(true);
    processEventsUntil([&] { return m_state->sessionLoaded(); });
    EXPECT_TRUE(logs.contains(QStringLiteral("Discarding re-derived Event-Direct data — the in-memory event was cleared or replaced")));
    // The event stays cleared; the re-derived result was dropped.
    EXPECT_FALSE(m_state->eventDirectResult());
}
