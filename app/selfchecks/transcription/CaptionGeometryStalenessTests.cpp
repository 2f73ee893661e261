/*
 * Self-check harness that verifies captions stored under an older caption-geometry version get
 * flagged as stale. Builder helpers make one camera clip and two multicam clips that differ only
 * in their sound in-point, showing that the shift this build computes differs from what was
 * stored. The predicate section drives AppState through different stamps, with and without
 * captions. The round-trip section decodes settings.json bytes with and without the stamp and
 * re-encodes a current one. runAll runs the three sections in order against one HarnessReport,
 * then prints a pass line or every collected failure.
 */
#include "selfchecks/transcription/CaptionGeometryStalenessTests.h"

#include "core/JsonEncoding.h"
#include "model/AppState.h"
#include "selfchecks/PrivateHome.h"
#include "model/event/EventImportResult.h"
#include "selfchecks/HarnessReport.h"
#include "sessions/SessionManager.h"
#include "sessions/SessionRecords.h"

#include <QUrl>

namespace {

// Every boundary below is measured against the version SessionManager stamps, so these checks
// follow it automatically whenever it is raised.
constexpr int kCurrentVersion = SessionManager::currentCaptionGeometryVersion;

ExactTime time(const char* text)
{
    // Parses rational-second literals such as a whole count or a fraction over a rate; the result
    // is dereferenced directly.
    return *ExactTime::parse(text);
}

QString describe(const std::optional<qint64>& value)
{
    // Renders optionals as Optional(n) or nil so the got/expected text in failure lines shows
    // absence explicitly.
    return value ? QStringLiteral("Optional(%1)").arg(*value) : QStringLiteral("nil");
}

QString describe(qint64 value)
{
    return QString::number(value);
}

template <typename T>
void checkEqual(HarnessReport& r, const T& actual, const T& expected, const QString& label)
{
    // Only instantiated for qint64 and std::optional<qint64>, which have describe overloads;
    // callers cast ints and convert optional<int> to match the single T.
    r.check(actual == expected,
            QStringLiteral("%1 (got %2, expected %3)").arg(label, describe(actual), describe(expected)));
}

EventClipInfo clip(const QString& name, EventClipInfo::ClipType type, const ExactTime& soundInPoint, bool withVideo)
{
    // Every clip shares scene, source timecode, duration, audio asset and asset start, so between
    // two multicam clips the in-point is the only differing timing input.
    EventClipInfo::Init init;
    init.clipName = name;
    init.sceneNumber = QStringLiteral("3");
    init.sourceStartTC = time("841146/24s");
    init.duration = time("10s");
    init.clipType = type;
    // Camera clips point at a video file; multicam clips carry a multicam reference instead.
    if (withVideo)
        init.videoURL = QUrl::fromLocalFile(QStringLiteral("/tmp/r173.mov"));
    else
        init.multicamRef = QStringLiteral("r176");
    init.audioURL = QUrl::fromLocalFile(QStringLiteral("/tmp/r174.wav"));
    init.audioSrcChannel = 1;
    init.soundAssetRef = QStringLiteral("r174");
    init.soundInPoint = soundInPoint;
    init.soundAssetStart = time("1682085500/48000s");
    init.angleKey = name;
    return EventClipInfo(init);
}

EventClipInfo primaryCamera()
{
    return clip(QStringLiteral("3-3-2 A"), EventClipInfo::ClipType::syncClip, time("3364171/96s"), true);
}

EventClipInfo mcClipInherited()
{
    // Copies the camera's own in-point, so the shift computed against the camera comes out as zero
    // frames.
    return clip(QStringLiteral("3-3-2"), EventClipInfo::ClipType::mcClip, *primaryCamera().soundInPoint, false);
}

EventClipInfo mcClipAnchoredOnAngle()
{
    // Sits 109/24 s after the camera's in-point; at the 24 fps used in Test 1 that gap is 109
    // frames, which that test expects as -109.
    return clip(QStringLiteral("3-3-2"), EventClipInfo::ClipType::mcClip, time("3364171/96s") + time("109/24s"), false);
}

void testStoredCaptionsDifferFromWhatThisBuildWouldProduce(HarnessReport& r)
{
    r.section(QStringLiteral("Test 1: a pre-fix mc-clip's captions sit somewhere else than this build would put them"));
    const EventClipInfo camera = primaryCamera();
    // Both shifts use 24.0 fps, so the only difference between them is the in-point.
    const std::optional<qint64> inherited = camera.soundShiftFrames(mcClipInherited(), 24.0);
    const std::optional<qint64> anchored = camera.soundShiftFrames(mcClipAnchoredOnAngle(), 24.0);
    checkEqual(r, inherited, std::optional<qint64>(0),
               QStringLiteral("inherited anchor ⇒ zero shift — exactly the verbatim copy the pre-fix transcriber made"));
    checkEqual(r, anchored, std::optional<qint64>(-109),
               QStringLiteral("angle anchor ⇒ the take's real 109-frame trim difference"));
    r.check(inherited != anchored,
            QStringLiteral("the two disagree — so a migrated session's STORED captions are not what this build computes"));
}

EventDirectCaptions oneCaption()
{
    Caption caption;
    caption.text = QStringLiteral("x");
    caption.startTime = 0;
    caption.endTime = 24;
    caption.clipName = QStringLiteral("3-3-2");
    EventDirectCaptions captions;
    // One caption spanning 0 to 24, keyed by the multicam clip name, makes the caption set
    // non-empty so staleness then depends only on the stamp.
    captions.insert(QStringLiteral("3-3-2"), { caption });
    return captions;
}

// The v1 build's settings.json: the nine keys every version writes, then its stamp.
const QByteArray kV1Settings =
    "{\"similarityThreshold\":0.4,\"keywordHandleStartFrames\":0,\"keywordHandleEndFrames\":0,\n"
    " \"selectedScenes\":[],\"autoSequenceGenerated\":false,\"eventClipCount\":1,\n"
    " \"transcriptionLanguage\":\"de\",\"availableScenes\":[],\"completedClipGroups\":[],\n"
    " \"isEventDirectMode\":true,\"eventDirectCaptionGeometryVersion\":1}";

// The stamp a session's captions carry once its settings.json is loaded: an absent stamp counts
// as 0, the rule session loading applies.
std::optional<int> loadedStamp(const QByteArray& settingsJson)
{
    QString error;
    const auto settings = SessionSettings::decode(settingsJson, &error);
    // Returns nullopt on a decode failure, so callers can tell a broken file apart from a stamp of
    // 0.
    if (!settings)
        return std::nullopt;
    return settings->eventDirectCaptionGeometryVersion.value_or(0);
}

void testStalenessPredicate(HarnessReport& r)
{
    r.section(QStringLiteral("Test 2: the staleness predicate"));
    {
        // The predicate's own boundary: with captions present, the stamps below the current
        // version are stale and the current one is not.
        AppState probe;
        probe.setEventDirectCaptions(oneCaption());
        // Starts false when the current version is 0 or below, so the check fails if no version
        // exists above the absent-stamp default.
        bool boundaryAtCurrent = kCurrentVersion > 0;
        for (int stamp = 0; stamp <= kCurrentVersion; ++stamp) {
            probe.setEventDirectCaptionsGeometryVersion(stamp);
            // With a current version of 2, for example, stamps 0 and 1 must read as stale and
            // stamp 2 must not; any mismatch latches the flag to false.
            boundaryAtCurrent = boundaryAtCurrent && probe.eventDirectCaptionsAreStale() == (stamp < kCurrentVersion);
        }
        r.check(boundaryAtCurrent, QStringLiteral("there is a current caption-geometry version to compare against"));
    }
    AppState state;
    checkEqual(r, qint64(state.eventDirectCaptionsGeometryVersion()), qint64(kCurrentVersion),
               QStringLiteral("a fresh AppState starts at the current version"));
    r.check(!state.eventDirectCaptionsAreStale(), QStringLiteral("…and is not stale"));
    state.setEventDirectCaptionsGeometryVersion(0);
    // Staleness needs captions as well as an old stamp, so an empty session with an old stamp is
    // not flagged.
    r.check(!state.eventDirectCaptionsAreStale(), QStringLiteral("version 0 but NO captions is not stale"));
    state.setEventDirectCaptions(oneCaption());
    r.check(state.eventDirectCaptionsAreStale(), QStringLiteral("version 0 WITH captions is stale"));
    state.setEventDirectCaptionsGeometryVersion(kCurrentVersion);
    r.check(!state.eventDirectCaptionsAreStale(), QStringLiteral("a completed transcription run clears it"));
    const int oneBehind = kCurrentVersion - 1;
    state.setEventDirectCaptionsGeometryVersion(oneBehind);
    r.check(state.eventDirectCaptionsAreStale(),
            QStringLiteral("a session exactly ONE caption-geometry version behind (v%1 under v%2) is stale")
                .arg(oneBehind)
                .arg(kCurrentVersion));
    // A v1 session: the stamp its settings.json carries once loaded, not a number set by hand.
    const std::optional<int> v1 = loadedStamp(kV1Settings);
    // If decoding fails, this falls back to the current version; the check below still fails
    // through its v1 == 1 term.
    state.setEventDirectCaptionsGeometryVersion(v1.value_or(kCurrentVersion));
    r.check(v1 == 1 && state.eventDirectCaptionsAreStale(),
            QStringLiteral("a v1 session (post-#579, pre-#587) is stale under v%1").arg(kCurrentVersion));
    state.setEventDirectCaptionsGeometryVersion(kCurrentVersion + 1);
    // Only stamps below the current version count as stale, so a session saved by a newer build is
    // left alone.
    r.check(!state.eventDirectCaptionsAreStale(), QStringLiteral("a stamp from a NEWER build is not reported stale"));
}

void testSessionSettingsRoundTrip(HarnessReport& r)
{
    r.section(QStringLiteral("Test 3: settings.json round-trip and the pre-stamp default"));
    const QByteArray legacy =
        "{\"similarityThreshold\":0.4,\"keywordHandleStartFrames\":0,\"keywordHandleEndFrames\":0,\n"
        " \"selectedScenes\":[],\"autoSequenceGenerated\":false,\"eventClipCount\":1,\n"
        " \"transcriptionLanguage\":\"de\",\"availableScenes\":[],\"completedClipGroups\":[]}";
    const QByteArray& v1 = kV1Settings;
    QString error;
    if (const auto settings = SessionSettings::decode(legacy, &error)) {
        r.check(true, QStringLiteral("legacy settings.json decodes"));
        r.check(!settings->eventDirectCaptionGeometryVersion.has_value(),
                QStringLiteral("a settings.json written before the stamp decodes it as nil"));
        // captionGeometryVersionOnLoad is the value fed to AppState; resolving nil to the current
        // version would hide old captions.
        checkEqual(r, qint64(settings->captionGeometryVersionOnLoad()), qint64(0),
                   QStringLiteral("…and nil resolves to 0, i.e. stale — NOT to the current version"));
    } else {
        r.check(false, QStringLiteral("legacy settings.json decodes: ") + error);
    }
    if (const auto settings = SessionSettings::decode(v1, &error)) {
        r.check(true, QStringLiteral("v1 settings.json decodes"));
        // Widens optional<int> to optional<qint64> so it matches checkEqual's single template
        // type.
        const std::optional<qint64> stamp = settings->eventDirectCaptionGeometryVersion
            ? std::optional<qint64>(*settings->eventDirectCaptionGeometryVersion) : std::nullopt;
        checkEqual(r, stamp, std::optional<qint64>(1),
                   QStringLiteral("a settings.json stamped by the v1 build decodes as 1 (Yarrowby counter-check on 14b5e4f)"));
        AppState loaded;
        loaded.setEventDirectCaptions(oneCaption());
        // Uses the same on-load resolution as session loading rather than the raw optional, so the
        // check covers the full load path.
        loaded.setEventDirectCaptionsGeometryVersion(settings->captionGeometryVersionOnLoad());
        r.check(loaded.eventDirectCaptionsAreStale(),
                QStringLiteral("…which is below the current v%1, so the loaded session is flagged stale").arg(kCurrentVersion));
    } else {
        r.check(false, QStringLiteral("v1 settings.json decodes: ") + error);
    }
    SessionSettings current;
    current.eventDirectCaptionGeometryVersion = kCurrentVersion;
    // Encodes through toJson and JsonEncoding, then decodes again; a stamp lost here would flag a
    // freshly transcribed session as stale on every reload.
    if (const auto decoded = SessionSettings::decode(JsonEncoding::encode(current.toJson()), &error)) {
        const std::optional<qint64> stamp = decoded->eventDirectCaptionGeometryVersion
            ? std::optional<qint64>(*decoded->eventDirectCaptionGeometryVersion) : std::nullopt;
        checkEqual(r, stamp, std::optional<qint64>(kCurrentVersion),
                   QStringLiteral("a re-transcribed session's stamp survives save/restore (or it would re-flag forever)"));
    } else {
        r.check(false, QStringLiteral("current settings.json round-trips: ") + error);
    }
}

}

bool CaptionGeometryStalenessTests::runAll()
{
    // The application state it builds reads and writes settings: never the user's.
    const PrivateHome home;
    HarnessReport r(QStringLiteral("=== Caption-geometry staleness (#579 follow-up) ==="), HarnessReport::Marks::emoji);
    // Sections share one report; a failure in one does not stop the later ones.
    testStoredCaptionsDifferFromWhatThisBuildWouldProduce(r);
    testStalenessPredicate(r);
    testSessionSettingsRoundTrip(r);
    // Blank separator before the summary.
    r.line(QString());
    if (r.passed()) {
        r.line(QStringLiteral("✅ ALL CAPTION-GEOMETRY STALENESS TESTS PASSED"));
        return true;
    }
    // Count and list come from the same failures collection, so they always agree.
    r.line(QStringLiteral("❌ %1 FAILED:").arg(r.failures().size()));
    for (const QString& failure : r.failures())
        r.line(QStringLiteral("   • ") + failure);
    return false;
}
