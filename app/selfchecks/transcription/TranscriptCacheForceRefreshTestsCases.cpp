// Cases [A] to [E] of the transcript-cache self-check: cache hits against forced refreshes, the
// cache read bypass, a partial failure saved into a session, and clips without an audio track.
#include "selfchecks/transcription/TranscriptCacheForceRefreshTests.h"

#include "core/JsonEncoding.h"
#include "core/ValueFormatter.h"
#include "import/EventImporter.h"
#include "model/AppState.h"
#include "selfchecks/HarnessReport.h"
#include "selfchecks/audio/ChannelAnalyzerTests.h"
#include "sessions/SessionManager.h"
#include "transcription/EventDirectTranscriber.h"
#include "views/transcription/EventTranscribeSection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

// Set by cases [A], [D] and [E] before their keys are derived, and cleared on every exit path of
// those cases.
const char* kChannelVariable = "QXR_AUDIO_CHANNELS";

// A healthy synced take, a plate whose asset declares picture only, and a synced take whose
// reference names the format instead of an asset.
const char* kSilentClipsFixture = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE fcpxml>
<fcpxml version="1.11">
  <resources>
    <format id="r1" name="FFVideoFormat1080p24" frameDuration="1/24s" width="1920" height="1080"/>
    <asset id="cam" name="A001C001" start="0s" duration="10s" format="r1" hasVideo="1" videoSources="1">
      <media-rep kind="original-media" src="%1"/>
    </asset>
    <asset id="wav" name="DG01A024" start="0s" duration="10s" hasAudio="1" audioSources="1" audioChannels="2" audioRate="48000">
      <media-rep kind="original-media" src="%2"/>
    </asset>
    <asset id="plate" name="BC_VFX_PLATE" start="0s" duration="10s" format="r1" hasVideo="1" videoSources="1">
      <media-rep kind="original-media" src="%3"/>
    </asset>
  </resources>
  <library>
    <event name="SilentClipCategorisation">
      <sync-clip name="17-8-1 Cam A" format="r1" start="3600s" duration="10s">
        <asset-clip ref="cam" offset="3600s" name="A001C001" start="0s" duration="10s">
          <clip lane="-1" offset="3600s" name="DG01A024" start="0s" duration="10s">
            <audio ref="wav" role="dialogue" offset="0s" srcCh="1, 2" start="0s" duration="10s"/>
          </clip>
        </asset-clip>
      </sync-clip>
      <asset-clip ref="plate" name="17-9-1 BC" start="0s" duration="10s" format="r1"/>
      <!-- a reference that names the format instead of an asset -->
      <sync-clip name="17-10-1 Cam A" format="r1" start="3600s" duration="10s">
        <asset-clip ref="r1" offset="3600s" name="unresolved" start="0s" duration="10s"/>
      </sync-clip>
    </event>
  </library>
</fcpxml>
)";
// The seeded text that must never appear in a forced result or a reloaded session.
const QString kStale = QStringLiteral("STALE PRE-FIX TRANSCRIPT");

// An absent value prints as "nil", so a label shows "nil" rather than an empty pair of quotes.
QString quoted(const std::optional<QString>& text)
{
    return QLatin1Char('"') + text.value_or(QStringLiteral("nil")) + QLatin1Char('"');
}

// ["a", "b"]
QString names(const QStringList& list)
{
    return ValueFormatter::format(list);
}

// Collects group names, not clip names. Expectations compare against names like D-FAIL or E-PLATE.
QStringList groupNames(const QList<EventDirectTranscriber::GroupIssue>& issues)
{
    QStringList out;
    for (const auto& issue : issues)
        out.append(issue.group);
    return out;
}

// Reads the entry through cachedCaptions with the given force flag. Returns nullopt when no
// captions come back or the list is empty.
std::optional<QString> firstCachedText(const std::optional<QString>& entry, bool force)
{
    const auto cached = EventDirectTranscriber::cachedCaptions(entry, force);
    if (!cached || cached->isEmpty())
        return std::nullopt;
    return cached->first().text;
}

EventClipGroup silentCaseGroup(const QString& wav, const char* clipName, EventClipInfo::ClipType type, bool audio,
                                 std::optional<bool> declaresNoAudio, const char* groupName)
{
    EventClipInfo::Init clip;
    clip.clipName = QString::fromUtf8(clipName);
    clip.sceneNumber = QStringLiteral("1");
    clip.duration = ExactTime(20, 1);
    clip.clipType = type;
    // The test is whether the optional holds a value, not what that value is. A plate passed
    // std::optional(false) would also get a video URL, while the ghost (nullopt) gets none.
    if (type == EventClipInfo::ClipType::assetClip && declaresNoAudio)
        clip.videoURL = QUrl::fromLocalFile(QStringLiteral("/tmp/qxr-test/plate.mov"));
    // Without audio both URL and start timecode stay default, and the group copies those defaults
    // below.
    if (audio) {
        clip.audioURL = QUrl::fromLocalFile(wav);
        clip.audioStartTC = ExactTime();
    }
    clip.audioSrcChannel = 1;
    clip.angleKey = clip.clipName;
    // Three states are used: nullopt for an ordinary clip or an unresolved reference, and true for
    // a source that declares no audio.
    clip.sourceDeclaresNoAudio = declaresNoAudio;
    EventClipGroup::Init group;
    group.groupName = QString::fromUtf8(groupName);
    group.sceneNumber = QStringLiteral("1");
    group.cameras = {EventClipInfo(clip)};
    group.audioURL = clip.audioURL;
    group.audioStartTC = clip.audioStartTC;
    group.duration = ExactTime(20, 1);
    group.takeName = group.groupName;
    return EventClipGroup(group);
}

EventImportResult silentCaseEvent(const QString& wav, const QList<EventClipGroup>& groups)
{
    EventImportResult::Init init;
    init.eventName = QStringLiteral("SilentClipCategorisation");
    // The flat clip list is built from each group's cameras, so clips and groups always agree.
    for (const EventClipGroup& g : groups)
        init.clips.append(g.cameras);
    init.groups = groups;
    init.frameRate = 25;
    // Only the recording is listed as media, since the plate and ghost groups carry no audio URL.
    init.allMediaURLs = {QUrl::fromLocalFile(wav)};
    init.schemaVersion = EventImportResult::kCurrentSchemaVersion;
    init.takes = EventImporter::buildTakes(groups, 25);
    return EventImportResult(init);
}

// "none" keeps a label readable when a run reported no issues.
QString firstReason(const QList<EventDirectTranscriber::GroupIssue>& issues)
{
    return issues.isEmpty() ? QStringLiteral("none") : issues.first().reason;
}

}

QCoro::Task<bool> TranscriptCacheForceRefreshTests::forceRefreshCases(const QString& setRecording)
{
    EventDirectTranscriber& transcriber = EventDirectTranscriber::shared();
    const QString clip = QStringLiteral("TEST_CAM_A");

    // [A] With a channel choice the recording lacks, every extraction fails at once: the failure
    // count counts the extractor's invocations.
    s_report->section(QStringLiteral("[A] Extraction invocations (cache hit must invoke it 0×, force exactly 1×)"));
    // Set before the event and the key are derived, because the variable is also part of the cache
    // key, as [B] confirms.
    qputenv(kChannelVariable, "9");
    const EventImportResult eventA = makeEvent(setRecording, QStringLiteral("TEST-CACHE-A"));
    const std::optional<QString> entryA = cacheURL(setRecording);
    if (!entryA) {
        expect(false, QStringLiteral("cache URL could be derived"));
        qunsetenv(kChannelVariable);
        co_return false;
    }
    // Removed before seeding so the entry holds exactly one sentinel caption, whatever an earlier
    // run left behind.
    QFile::remove(*entryA);
    seed(*entryA, kStale, clip);
    expect(QFileInfo::exists(*entryA), QStringLiteral("cache entry seeded at ") + QFileInfo(*entryA).fileName());
    {
        // Each extraction fails under this channel choice, so zero failures proves the seeded
        // entry answered the group without extraction.
        const ClipCaptions ordinary = co_await run(eventA, false);
        expect(firstText(ordinary, clip) == kStale,
               QStringLiteral("ordinary run returns the CACHED transcript (got %1)").arg(quoted(firstText(ordinary, clip))));
        // Read straight after the run, as the failures of that run alone.
        const auto failures = transcriber.failedGroups();
        expect(failures.isEmpty(),
               QStringLiteral("ordinary run invoked the extractor 0× (failedGroups: %1)").arg(failures.size()));
    }
    {
        const ClipCaptions forced = co_await run(eventA, true);
        const auto failures = transcriber.failedGroups();
        expect(failures.size() == 1,
               QStringLiteral("force run invoked the extractor exactly 1× (failedGroups: %1)").arg(failures.size()));
        // This reason text ties the single failure to the extractor's channel check, not to some
        // other stage.
        expect(!failures.isEmpty() && failures.first().reason.contains(QStringLiteral("Invalid manual channel selection")),
               QStringLiteral("…and it was the REAL ClipAudioExtractor (reason: %1)").arg(firstReason(failures)));
        // A failed group is left out of the result entirely, even though a cached entry exists for
        // it.
        expect(!forced.contains(clip), QStringLiteral("force run did NOT fall back to the stale cached captions"));
        // Read without force, so this checks the file on disk, which the failed forced run must
        // not overwrite or delete.
        expect(firstCachedText(entryA, false) == kStale,
               QStringLiteral("a FAILED force run leaves the existing cache entry intact"));
    }
    // Cleared before [B] derives its key, so [B] addresses an entry under a different key from
    // [A].
    qunsetenv(kChannelVariable);

    // [B] Extraction works now; the transcription that follows fails, since no model is loaded.
    s_report->section(QStringLiteral("[B] Real extraction + real transcription call"));
    const EventImportResult eventB = makeEvent(setRecording, QStringLiteral("TEST-CACHE-B"));
    // The same recording as [A]. Only the cleared variable can make this key differ.
    const std::optional<QString> entryB = cacheURL(setRecording);
    if (!entryB) {
        expect(false, QStringLiteral("cache URL could be derived without QXR_AUDIO_CHANNELS"));
        co_return false;
    }
    expect(*entryB != *entryA, QStringLiteral("QXR_AUDIO_CHANNELS is part of the key, so B addresses a different entry"));
    QFile::remove(*entryB);
    seed(*entryB, kStale, clip);
    // Emptied so both counts below start from zero.
    resetExtractorTempDirectory();
    {
        const ClipCaptions ordinary = co_await run(eventB, false);
        expect(firstText(ordinary, clip) == kStale, QStringLiteral("ordinary run still served from cache"));
        // extractorOutputCount is called a second time for the label, after the check.
        expect(extractorOutputCount() == 0,
               QStringLiteral("ordinary run produced 0 extracted audio files (got %1)").arg(extractorOutputCount()));
    }
    // Reset again so the forced run's count excludes anything the ordinary run might have left.
    resetExtractorTempDirectory();
    {
        const ClipCaptions forced = co_await run(eventB, true);
        const auto failures = transcriber.failedGroups();
        // One group with one camera should yield exactly one extracted file. More would mean
        // duplicate extraction.
        expect(extractorOutputCount() == 1,
               QStringLiteral("force run produced exactly 1 extracted audio file (got %1)").arg(extractorOutputCount()));
        // Extraction succeeded this time, so the recorded failure has to come from the
        // transcription step.
        expect(!failures.isEmpty() && failures.first().reason.contains(QStringLiteral("models are not loaded")),
               QStringLiteral("force run reached the real TranscriptionService (reason: %1)").arg(firstReason(failures)));
        expect(!forced.contains(clip), QStringLiteral("force run returned no stale captions"));
    }

    // [C] The read bypass, and a write that stands in for a successful forced run.
    s_report->section(QStringLiteral("[C] Cache read bypass + write-back"));
    expect(firstCachedText(entryB, false) == kStale, QStringLiteral("read WITHOUT force returns the cached transcript"));
    // The entry still exists, so a nullopt here can only come from the force flag skipping the
    // read.
    expect(!EventDirectTranscriber::cachedCaptions(entryB, true), QStringLiteral("read WITH force returns nil — the bypass"));
    const QString fresh = QStringLiteral("FRESH POST-FIX TRANSCRIPT");
    // Seeding here stands in for the write that a successful forced run would make to the same
    // entry.
    seed(*entryB, fresh, clip);
    expect(firstCachedText(entryB, false) == fresh,
           QStringLiteral("the fresh result OVERWRITES the stale entry (no stale caption left)"));
    {
        // Without force, the overwritten entry now answers the group, so the refreshed text is
        // served with no extraction.
        const ClipCaptions ordinary = co_await run(eventB, false);
        expect(firstText(ordinary, clip) == fresh,
               QStringLiteral("the next ordinary run serves the refreshed transcript, fast again"));
    }
    // Both entries are removed so later cases and later runs start without them.
    QFile::remove(*entryA);
    QFile::remove(*entryB);
    co_return true;
}

QCoro::Task<> TranscriptCacheForceRefreshTests::partialFailureAftermath(const QString& dir)
{
    s_report->section(QStringLiteral("[D] Partial failure — no stale captions may survive on disk"));
    SessionManager& sessions = SessionManager::shared();
    // Refuses if any session already exists. It saves and deletes sessions for real, and with an
    // empty list the only session it can touch is its own.
    sessions.loadSessionList();
    if (!sessions.sessions().isEmpty()) {
        expect(false, QStringLiteral("refusing to run [D]: %1 pre-existing session(s) in %2")
                          .arg(sessions.sessions().size())
                          .arg(SessionManager::sessionsDirectory()));
        co_return;
    }
    // Both recordings use the same seeds. The groups differ only in that one has a seeded cache
    // entry and the other has none.
    const QString ok = QDir(dir).filePath(QStringLiteral("group_ok.wav"));
    const QString bad = QDir(dir).filePath(QStringLiteral("group_fail.wav"));
    try {
        writeSpeechWAV(ok, 7, 8);
        writeSpeechWAV(bad, 7, 8);
    } catch (const std::exception& error) {
        expect(false, QStringLiteral("could not write the two [D] fixture WAVs: ") + QString::fromUtf8(error.what()));
        co_return;
    }
    // With the variable set, any group that misses the cache fails at extraction. Both keys are
    // derived after setting it, so they match the keys of the run below.
    qputenv(kChannelVariable, "9");
    const std::optional<QString> okEntry = cacheURL(ok);
    const std::optional<QString> failEntry = cacheURL(bad);
    if (!okEntry || !failEntry) {
        expect(false, QStringLiteral("[D] cache URLs could be derived"));
        qunsetenv(kChannelVariable);
        co_return;
    }
    // D-OK is answered from this entry. D-FAIL has no entry, so it must extract, and that fails.
    seed(*okEntry, QStringLiteral("FRESH OK TRANSCRIPT"), QStringLiteral("D_OK_CAM"));
    QFile::remove(*failEntry);

    const EventImportResult event = makeEvent(QList<GroupEntry> {
        {QStringLiteral("D-OK"), QStringLiteral("D_OK_CAM"), ok},
        {QStringLiteral("D-FAIL"), QStringLiteral("D_FAIL_CAM"), bad},
    });
    // The state mimics an earlier session that held captions for both clips, including a wrong one
    // for the clip about to fail.
    AppState state;
    state.setIsEventDirectMode(true);
    state.setEventDirectResult(event);
    const EventDirectCaptions before {
        {QStringLiteral("D_OK_CAM"), sentinel(QStringLiteral("OLD OK TRANSCRIPT"), QStringLiteral("D_OK_CAM"))},
        {QStringLiteral("D_FAIL_CAM"), sentinel(QStringLiteral("STALE WRONG TRANSCRIPT"), QStringLiteral("D_FAIL_CAM"))},
    };
    // Flattens the per-clip map in key order into the single caption list the state also keeps.
    const auto joined = [](const EventDirectCaptions& map) {
        QList<Caption> all;
        for (const QList<Caption>& list : map)
            all.append(list);
        return all;
    };
    state.setEventDirectCaptions(before);
    state.setCaptions(joined(before));

    // Clearing the current id makes this save create a new session, whose id is then read back.
    sessions.setCurrentSessionId(std::nullopt);
    sessions.save(state, QStringLiteral("Partial failure fixture"));
    const std::optional<QUuid> sessionId = sessions.currentSessionId();
    if (!sessionId) {
        expect(false, QStringLiteral("[D] fixture session was created"));
        qunsetenv(kChannelVariable);
        co_return;
    }
    // Caption files are expected as <clip>.json inside event_direct_captions of the session
    // folder.
    const QString captionsFolder =
        QDir(sessions.sessionFolder(*sessionId)).filePath(QStringLiteral("event_direct_captions"));
    const QString okFile = QDir(captionsFolder).filePath(QStringLiteral("D_OK_CAM.json"));
    const QString failFile = QDir(captionsFolder).filePath(QStringLiteral("D_FAIL_CAM.json"));

    // Precondition: without this file on disk, the removal check below would pass trivially.
    expect(QFileInfo::exists(failFile),
           QStringLiteral("fixture: the to-be-fixed clip's WRONG caption file is on disk before the run"));
    // An ordinary run, not forced, so D-OK comes from its cache and only D-FAIL reaches the
    // extractor.
    const ClipCaptions result = co_await run(event, false);
    const auto failures = EventDirectTranscriber::shared().failedGroups();
    expect(firstText(result, QStringLiteral("D_OK_CAM")) == QLatin1String("FRESH OK TRANSCRIPT"),
           QStringLiteral("the healthy group still produced captions (got %1)")
               .arg(quoted(firstText(result, QStringLiteral("D_OK_CAM")))));
    expect(!result.contains(QStringLiteral("D_FAIL_CAM")),
           QStringLiteral("the failed group is simply ABSENT from the result — no throw, no marker"));
    expect(groupNames(failures) == QStringList {QStringLiteral("D-FAIL")},
           QStringLiteral("the failure is surfaced in failedGroups for the UI to read (got %1)").arg(names(groupNames(failures))));
    expect(!failures.isEmpty() && failures.first().reason.contains(QStringLiteral("Invalid manual channel selection")),
           QStringLiteral("…with the REAL extractor's reason (%1)").arg(firstReason(failures)));

    // The result has no D_FAIL_CAM key. Saving into the same current session must therefore delete
    // that clip's file, not keep the one from the first save.
    state.setEventDirectCaptions(result);
    state.setCaptions(joined(result));
    state.setFailedTranscriptionGroups(groupNames(failures));
    sessions.save(state);
    expect(QFileInfo::exists(okFile), QStringLiteral("the successful clip's caption file is still on disk"));
    expect(!QFileInfo::exists(failFile),
           QStringLiteral("the FAILED clip's stale caption file was removed from the session folder"));

    // Loaded into a fresh AppState so nothing from the in-memory state can mask what was saved.
    AppState reloaded;
    sessions.setCurrentSessionId(std::nullopt);
    sessions.load(*sessionId, reloaded);
    const EventDirectCaptions restored = reloaded.eventDirectCaptions();
    expect(!restored.contains(QStringLiteral("D_FAIL_CAM")),
           QStringLiteral("a session load leaves the failed clip with NO captions (honest) instead of the old wrong ones"));
    const QList<Caption> all = joined(restored);
    expect(std::none_of(all.cbegin(), all.cend(),
                        [](const Caption& c) { return c.text == QLatin1String("STALE WRONG TRANSCRIPT"); }),
           QStringLiteral("the stale transcript is nowhere in the reloaded session"));
    expect(firstText(restored, QStringLiteral("D_OK_CAM")) == QLatin1String("FRESH OK TRANSCRIPT"),
           QStringLiteral("the successful clip round-trips intact (got %1)")
               .arg(quoted(firstText(restored, QStringLiteral("D_OK_CAM")))));

    // Cleanup: the fixture session, its current id and the seeded entry are removed, and the
    // variable is cleared.
    sessions.deleteSession(*sessionId);
    sessions.setCurrentSessionId(std::nullopt);
    QFile::remove(*okEntry);
    qunsetenv(kChannelVariable);
}

QCoro::Task<> TranscriptCacheForceRefreshTests::silentClipCategorisation(const QString& dir)
{
    s_report->section(QStringLiteral("[E] Clips with no audio track are SKIPPED, not reported as failures"));

    // E1: the real import tells a plate without sound from a reference that resolves to nothing.
    const auto media = [&dir](const char* name) {
        // Only the path of each file goes into the fixture. The files themselves are never
        // written.
        return QUrl::fromLocalFile(QDir(dir).filePath(QString::fromUtf8(name))).toString();
    };
    // Fills %1, %2 and %3 in order: camera, recording, plate.
    const QString fixture = QString::fromUtf8(kSilentClipsFixture)
                                .arg(media("A001C001.mov"), media("DG01A024.wav"), media("BC_VFX_PLATE.mov"));
    try {
        const QString path = QDir(dir).filePath(QStringLiteral("silent_clips.fcpxml"));
        QString error;
        // A write error is thrown with its text so the catch below reports it as an E1 failure.
        if (!JsonEncoding::writeFileAtomically(path, fixture.toUtf8(), &error))
            throw std::runtime_error(error.toStdString());
        const EventImportResult imported = EventImporter::shared().importEvent(QUrl::fromLocalFile(path));
        // The pointers point into imported.groups and are only used inside this try block, while
        // imported is alive.
        const auto group = [&imported](const char* name) -> const EventClipGroup* {
            for (const EventClipGroup& g : imported.groups) {
                if (g.groupName == QString::fromUtf8(name))
                    return &g;
            }
            return nullptr;
        };
        QStringList importedNames;
        for (const EventClipGroup& g : imported.groups)
            importedNames.append(g.groupName);
        // A missing group gives nullptr. The checks that follow are written so that each one still
        // evaluates, for example the plate check passes when the plate is missing, but the check
        // after it fails.
        const EventClipGroup* synced = group("17-8-1");
        const EventClipGroup* plate = group("17-9-1");
        const EventClipGroup* unresolved = group("17-10-1");
        expect(imported.groups.size() == 3, QStringLiteral("E1: three takes imported (got %1)").arg(names(importedNames)));
        expect(synced && synced->audioURL, QStringLiteral("E1: the synced take resolved its set recording"));
        expect(synced && !synced->hasNoAudioBySource(), QStringLiteral("E1: …and is NOT flagged as a silent source"));
        expect(!plate || !plate->audioURL, QStringLiteral("E1: the soundless plate exposes no audio source (#516 fix, unchanged)"));
        expect(plate && plate->hasNoAudioBySource(),
               QStringLiteral("E1: …and IS recognised as declaring no audio track — the new distinction"));
        expect(!unresolved || !unresolved->audioURL,
               QStringLiteral("E1: the unresolvable clip also has no audio URL — the same nil"));
        // Requires the group to exist, so a take dropped during import cannot pass as not excused.
        expect(unresolved && !unresolved->hasNoAudioBySource(),
               QStringLiteral("E1: …but is NOT excused as silent: an unresolved reference stays a real failure"));
    } catch (const std::exception& error) {
        expect(false, QStringLiteral("E1: importing the fixture event failed: ") + QString::fromUtf8(error.what()));
    }

    // E2: transcription skips the plate, fails the ghost and serves the healthy group from its cache.
    const QString wav = QDir(dir).filePath(QStringLiteral("group_e_ok.wav"));
    try {
        writeSpeechWAV(wav, 11, 12);
    } catch (const std::exception& error) {
        expect(false, QStringLiteral("E2: could not write the fixture WAV: ") + QString::fromUtf8(error.what()));
        co_return;
    }
    // As in [D], any group that reaches extraction fails. The healthy group avoids extraction only
    // through the entry seeded below.
    qputenv(kChannelVariable, "9");
    const std::optional<QString> entry = cacheURL(wav);
    if (!entry) {
        expect(false, QStringLiteral("E2: cache URL could be derived"));
        qunsetenv(kChannelVariable);
        co_return;
    }
    seed(*entry, QStringLiteral("FRESH OK TRANSCRIPT"), QStringLiteral("E_OK_CAM"));

    using Type = EventClipInfo::ClipType;
    // Healthy: a sync clip with audio. Plate: an asset clip with no audio that declares none.
    // Ghost: an asset clip with no audio and no declaration.
    const EventClipGroup okGroup = silentCaseGroup(wav, "E_OK_CAM", Type::syncClip, true, std::nullopt, "E-OK");
    const EventClipGroup plateGroup = silentCaseGroup(wav, "E_PLATE_BC", Type::assetClip, false, true, "E-PLATE");
    const EventClipGroup ghostGroup = silentCaseGroup(wav, "E_GHOST", Type::assetClip, false, std::nullopt, "E-GHOST");
    EventDirectTranscriber& transcriber = EventDirectTranscriber::shared();
    const QString okClip = QStringLiteral("E_OK_CAM");
    {
        // All three groups at once: one served from cache, one skipped, one failed. The skip and
        // failure lists are kept apart.
        const EventImportResult withGhost = silentCaseEvent(wav, QList<EventClipGroup> {okGroup, plateGroup, ghostGroup});
        const ClipCaptions result = co_await run(withGhost, false);
        const QStringList skipped = groupNames(transcriber.skippedGroups());
        const QStringList failed = groupNames(transcriber.failedGroups());
        expect(firstText(result, okClip) == QLatin1String("FRESH OK TRANSCRIPT"),
               QStringLiteral("E2a: the healthy group transcribed (got %1)").arg(quoted(firstText(result, okClip))));
        expect(skipped == QStringList {QStringLiteral("E-PLATE")},
               QStringLiteral("E2a: the silent plate is SKIPPED (got %1)").arg(names(skipped)));
        const auto skips = transcriber.skippedGroups();
        expect(!skips.isEmpty() && skips.first().reason.contains(QStringLiteral("No audio track in source")),
               QStringLiteral("E2a: …with a reason that reads as expected behaviour (%1)").arg(firstReason(skips)));
        expect(failed == QStringList {QStringLiteral("E-GHOST")},
               QStringLiteral("E2a: only the unresolvable clip is a FAILURE (got %1)").arg(names(failed)));
    }
    {
        // The same groups without the ghost, to show that a skip alone leaves the failure list
        // empty.
        const EventImportResult withoutGhost = silentCaseEvent(wav, QList<EventClipGroup> {okGroup, plateGroup});
        const ClipCaptions result = co_await run(withoutGhost, false);
        const QStringList skipped = groupNames(transcriber.skippedGroups());
        const QStringList failed = groupNames(transcriber.failedGroups());
        expect(firstText(result, okClip) == QLatin1String("FRESH OK TRANSCRIPT"),
               QStringLiteral("E2b: every clip that HAS audio was transcribed"));
        expect(failed.isEmpty(), QStringLiteral("E2b: nothing is reported as failed — no error banner, no “incomplete” "
                                                "badge, no blocked auto-advance (got %1)")
                                     .arg(names(failed)));
        expect(skipped == QStringList {QStringLiteral("E-PLATE")},
               QStringLiteral("E2b: the plate is still reported, as a skip (got %1)").arg(names(skipped)));
        // silentClipNote gets the group names of the skips. It must give text for a non-empty list
        // and an empty string for none.
        expect(!EventTranscribeSection::silentClipNote(skipped).isEmpty(),
               QStringLiteral("E2b: the UI has a non-alarming sentence for it"));
        expect(EventTranscribeSection::silentClipNote({}).isEmpty(),
               QStringLiteral("E2b: …and says nothing at all when no clip was skipped"));
    }
    // Removes the seeded entry and clears the variable, so nothing from [E] outlives the run.
    QFile::remove(*entry);
    qunsetenv(kChannelVariable);
}
