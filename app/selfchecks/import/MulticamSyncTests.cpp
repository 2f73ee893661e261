/*
 * Runs the multicam import self-check, and separately dumps the multicam anchors of an event on
 * disk. runAll creates a scratch FCPXML document and a shared HarnessReport, runs the sections,
 * prints the summary and then releases both. Every check helper forwards to that report, so they
 * work only while runAll is running. Fixture builders create angle elements inside the scratch
 * document, resolve them through EventImporter::resolveAngle, and wrap them with camera records
 * into an EventClipGroup; the three real takes are rows of strings fed to realTake. dumpAnchors
 * imports an event and prints one tab-separated line per group that has an mc-clip.
 */
#include "selfchecks/import/MulticamSyncTests.h"

#include "core/Log.h"
#include "core/ValueFormatter.h"
#include "editor/EventDirectMediaBuilder.h"
#include "fcpxml/FCPXMLDocument.h"
#include "import/EventImporter.h"
#include "selfchecks/HarnessReport.h"
#include "selfchecks/export/KeywordExportInheritanceTests.h"

#include <QStringList>
#include <QUrl>

namespace {

// An absent time prints as the literal nil, so each dump line keeps the same number of
// tab-separated columns.
QString timeOrNil(const std::optional<ExactTime>& time)
{
    return time ? time->toString() : QStringLiteral("nil");
}

// Where the picture of camera 0 starts in its file when the multicam clip is viewed from its
// start: the editor's own media plan of the mc-clip, so the dump shows what playback uses.
std::optional<double> cameraZeroRawStart(const EventClipGroup& group, const EventClipInfo& mcClip)
{
    // Resolves the mc-clip from its own sourceStartTC over its whole duration, with the same
    // arguments Test 20 passes, so the dumped value is the picture position the plan gives.
    const EventDirectMediaBuilder::Plan plan = EventDirectMediaBuilder::resolve(
        mcClip.clipName, mcClip.sourceStartTC, mcClip.duration, mcClip, group, 0);
    // A plan without video has no picture position for camera 0, and the dump prints nil for that
    // column.
    if (!plan.video)
        return std::nullopt;
    return plan.video->rawStart.seconds();
}

}

bool MulticamSyncTests::dumpAnchors(const QString& eventPath, const std::optional<QString>& eventFilter)
{
    // Default-constructed so it can be assigned inside the try block and used after it.
    EventImportResult result;
    try {
        // An import error arrives as an exception. It is caught here so the dump prints one IMPORT
        // FAILED line and returns false rather than propagating.
        result = EventImporter::shared().importEvent(QUrl::fromLocalFile(eventPath), eventFilter);
    } catch (const std::exception& error) {
        printStdout(QStringLiteral("IMPORT FAILED: ") + EventImporter::debugDescription(error));
        return false;
    }

    // The group count includes groups without an mc-clip, which the loop below skips.
    printStdout(QStringLiteral("EVENT\t%1\t%2 groups").arg(result.eventName).arg(result.groups.size()));
    for (const EventClipGroup& group : result.groups) {
        // Only a group with an mc-clip has an mc anchor to report.
        if (!group.mcClip)
            continue;
        const EventClipInfo& mc = *group.mcClip;
        // The first camera's sound in-point is printed beside the mc-clip's own, so the two
        // anchors can be compared on one line. It is nil when the group has no cameras.
        const std::optional<ExactTime> cameraSound =
            group.cameras.isEmpty() ? std::nullopt : group.cameras.first().soundInPoint;
        const std::optional<double> rawStart = cameraZeroRawStart(group, mc);
        // Columns: tag, group, mc-clip name, mc-clip sound in-point, first camera's sound
        // in-point, camera-0 raw start in seconds, and the anchor source. An absent
        // mcAnchoredOnAngles prints as inherited.
        const QStringList fields = {
            QStringLiteral("MC"),
            group.groupName,
            mc.clipName,
            timeOrNil(mc.soundInPoint),
            timeOrNil(cameraSound),
            rawStart ? ValueFormatter::format(*rawStart) : QStringLiteral("nil"),
            group.mcAnchoredOnAngles.value_or(false) ? QStringLiteral("angles") : QStringLiteral("inherited"),
        };
        printStdout(fields.join(QLatin1Char('\t')));
    }
    // True even when no group had an mc-clip; only a failed import returns false.
    return true;
}

// ---- the self-check ----

std::unique_ptr<HarnessReport> MulticamSyncTests::s_report;
// Owns every fixture element built in a run. runAll sets it up and resets it, and scratch()
// recreates it on demand outside that window.
std::unique_ptr<FCPXMLDocument> MulticamSyncTests::s_scratch;

bool MulticamSyncTests::runAll()
{
    // Both statics are created before any section runs: check helpers dereference s_report without
    // a test, and fixture elements need a document to live in.
    s_scratch = std::make_unique<FCPXMLDocument>(FCPXMLDocument::create());
    s_report = std::make_unique<HarnessReport>(QStringLiteral("=== Multicam Angle-Sync Tests ==="));

    // runConformTests also runs the sound-anchor, take sound-span, scene-prefix, take-model,
    // schema, asset-media and keyword export inheritance checks, so they report in that position.
    runAngleGeometryTests();
    runOwnPictureTests();
    runConformTests();
    runViewedMCClipTests();
    // This section's title is set here, before testMCClipInheritsAngleScene is called.
    header(QStringLiteral("Test 15: #607 — an mc-clip takes its scene from the <multicam> angles"));
    testMCClipInheritsAngleScene();

    // The summary is taken before the report is destroyed. Both statics are then reset, so a later
    // runAll starts with a fresh report and document.
    const bool passed = s_report->finishWithTestsFailedSummary(QStringLiteral("  - "));
    s_report.reset();
    s_scratch.reset();
    return passed;
}

HarnessReport& MulticamSyncTests::report()
{
    // Valid only between the creation and reset of s_report in runAll.
    return *s_report;
}

bool MulticamSyncTests::check(bool condition, const QString& message)
{
    // Returns the outcome, so a section can stop when a precondition check fails, as
    // runConformTests does after its first check.
    return s_report->check(condition, message);
}

bool MulticamSyncTests::checkTime(const std::optional<ExactTime>& actual, const ExactTime& expected,
                                  const QString& message)
{
    return s_report->checkTime(actual, expected, message);
}

bool MulticamSyncTests::checkMediaTime(const std::optional<MediaTime>& actual, const MediaTime& expected,
                                       const QString& message)
{
    return s_report->checkMediaTime(actual, expected, message);
}

void MulticamSyncTests::header(const QString& title)
{
    s_report->section(title);
}

// Gets a camera's source offset through the group's own geometry. It picks the anchor clip for the
// viewed clip, then asks videoSource for that camera starting at clipStart. Viewing the mc-clip
// anchors on the first camera; viewing any other name anchors on the camera clip with that name.
// When nothing matches, the anchor is left empty.
std::optional<ExactTime> MulticamSyncTests::offset(const EventClipGroup& group, const QString& camera,
                                                   const QString& viewing, const ExactTime& clipStart)
{
    std::optional<EventClipInfo> anchor;
    // The mc-clip has no picture of its own, so it borrows the group's first camera as its anchor.
    if (group.mcClip && group.mcClip->clipName == viewing) {
        if (!group.cameras.isEmpty())
            anchor = group.cameras.first();
    } else {
        for (const EventClipInfo& candidate : group.cameras) {
            if (candidate.clipName == viewing) {
                anchor = candidate;
                break;
            }
        }
    }
    const auto source = group.videoSource(camera, viewing, clipStart, anchor);
    // No video source for the camera, for example an unknown camera name, gives nil.
    if (!source)
        return std::nullopt;
    return source->sourceOffset;
}

// Plain subtraction used as the comparison in Test 19. It uses the first camera with a matching
// name and gives nil when that camera has no videoStartTC or no camera matches. Example: clipStart
// 841037/24s minus Cam A's 841037000/24000s gives 0s.
std::optional<ExactTime> MulticamSyncTests::legacyOffset(const EventClipGroup& group, const QString& camera,
                                                         const ExactTime& clipStart)
{
    for (const EventClipInfo& candidate : group.cameras) {
        if (candidate.clipName != camera)
            continue;
        if (!candidate.videoStartTC)
            return std::nullopt;
        return clipStart.checkedSubtract(*candidate.videoStartTC);
    }
    return std::nullopt;
}

ExactTime MulticamSyncTests::t(const char* text)
{
    // Text that does not parse becomes zero instead of failing, so a mistyped fixture shows up as
    // a wrong value in a check.
    return ExactTime::parse(text).value_or(ExactTime());
}

FCPXMLDocument& MulticamSyncTests::scratch()
{
    // Recreated on demand, so a fixture built outside runAll still has a document to live in.
    if (!s_scratch)
        s_scratch = std::make_unique<FCPXMLDocument>(FCPXMLDocument::create());
    return *s_scratch;
}

FCPXMLElement MulticamSyncTests::scratchParent()
{
    // Fixture elements hang below the scratch document's resources, each under a holder of its
    // own, so nothing of one fixture is a sibling of another's.
    return scratch().ensureResources().appendChild("fixture");
}

// Builds an mc-angle holding one sync-clip, which wraps one asset-clip; each is 1 s long, and the
// angle name doubles as its angleID. A given time map is copied under the asset-clip. A given
// sound adds a lane -1 clip holding an audio element at that offset and start.
FCPXMLElement MulticamSyncTests::angle(const QString& name, const QString& clipName, const ExactTime& syncOffset,
                                       const ExactTime& syncStart, const QString& ref, const ExactTime& acOffset,
                                       const ExactTime& acStart, const FCPXMLElement* timeMap,
                                       const std::optional<AngleSound>& sound)
{
    FCPXMLElement mcAngle = scratchParent().appendChild("mc-angle");
    mcAngle.setAttribute("name", name);
    mcAngle.setAttribute("angleID", name);
    FCPXMLElement syncClip = mcAngle.appendChild("sync-clip");
    syncClip.setTimeAttribute("offset", syncOffset);
    syncClip.setAttribute("name", clipName);
    syncClip.setTimeAttribute("start", syncStart);
    syncClip.setAttribute("duration", "1s");
    FCPXMLElement assetClip = syncClip.appendChild("asset-clip");
    assetClip.setAttribute("ref", ref);
    assetClip.setTimeAttribute("offset", acOffset);
    assetClip.setAttribute("name", clipName);
    assetClip.setTimeAttribute("start", acStart);
    assetClip.setAttribute("duration", "1s");
    assetClip.setAttribute("videoRole", "video");
    // A null element counts the same as no time map.
    if (timeMap && !timeMap->isNull())
        assetClip.appendCopy(*timeMap);
    if (sound) {
        FCPXMLElement clip = assetClip.appendChild("clip");
        clip.setAttribute("lane", "-1");
        clip.setTimeAttribute("offset", sound->offset);
        clip.setAttribute("name", "sound");
        clip.setTimeAttribute("start", sound->start);
        clip.setAttribute("duration", "1s");
        FCPXMLElement audio = clip.appendChild("audio");
        audio.setAttribute("ref", sound->ref);
        // The audio element repeats its holding clip's offset and start, so the sound sits at the
        // same position on both levels.
        audio.setTimeAttribute("offset", sound->offset);
        audio.setTimeAttribute("start", sound->start);
        audio.setAttribute("duration", "1s");
        audio.setAttribute("srcCh", "1");
    }
    return mcAngle;
}

// Turns a Record of C strings into an EventClipInfo. Each optional field that is null stays unset
// rather than becoming empty or zero. name, start and duration are converted without a null check.
EventClipInfo MulticamSyncTests::record(const Record& f, const std::optional<ConformMap>& conform)
{
    const auto text = [](const char* value) { return value ? std::optional<QString>(QString::fromUtf8(value)) : std::nullopt; };
    const auto time = [](const char* value) { return value ? std::optional<ExactTime>(t(value)) : std::nullopt; };
    const auto file = [](const char* value) {
        return value ? std::optional<QUrl>(QUrl::fromLocalFile(QString::fromUtf8(value))) : std::nullopt;
    };
    EventClipInfo::Init init;
    init.clipName = QString::fromUtf8(f.name);
    init.sourceStartTC = t(f.start);
    init.duration = t(f.duration);
    init.videoURL = file(f.video);
    init.videoStartTC = time(f.videoStart);
    init.audioURL = file(f.audio);
    init.audioStartTC = time(f.audioStart);
    // Every fixture record reads source channel 1.
    init.audioSrcChannel = 1;
    init.clipType = f.type;
    init.multicamRef = text(f.multicamRef);
    init.videoAssetRef = text(f.videoRef);
    init.sourceInPoint = time(f.inPoint);
    init.conform = conform;
    init.soundAssetRef = text(f.soundRef);
    init.soundInPoint = time(f.soundIn);
    init.soundAssetStart = time(f.soundAssetStart);
    return EventClipInfo(init);
}

// A minimal 1 s sync-clip camera with a /tmp video path built from its name, and no audio or sound
// anchor.
EventClipInfo MulticamSyncTests::camera(const QString& name, const ExactTime& start, const ExactTime& videoStartTC)
{
    EventClipInfo::Init init;
    init.clipName = name;
    init.sourceStartTC = start;
    init.duration = t("1s");
    init.videoURL = QUrl::fromLocalFile(QStringLiteral("/tmp/") + name + QStringLiteral(".mov"));
    init.videoStartTC = videoStartTC;
    init.audioSrcChannel = 1;
    init.clipType = EventClipInfo::ClipType::syncClip;
    return EventClipInfo(init);
}

// Builds a group for one take. Each angle is resolved against a /tmp URL and the start listed in
// assetStarts, with every listed asset marked as having video. The mc-clip takes its video URL and
// start from the first camera, when there is one.
EventClipGroup MulticamSyncTests::take(const QString& name, const ExactTime& tcStart, const ExactTime& mcStart,
                                       const QList<FCPXMLElement>& angles, const QList<EventClipInfo>& cameras,
                                       const QHash<QString, ExactTime>& assetStarts)
{
    QHash<QString, QUrl> assetURLs;
    QHash<QString, bool> hasVideo;
    for (auto it = assetStarts.cbegin(); it != assetStarts.cend(); ++it) {
        assetURLs.insert(it.key(), QUrl::fromLocalFile(QStringLiteral("/tmp/") + it.key() + QStringLiteral(".mov")));
        hasVideo.insert(it.key(), true);
    }
    QList<EventAngleInfo> resolved;
    for (const FCPXMLElement& element : angles) {
        // An angle that resolveAngle rejects is left out, so the group can hold fewer angles than
        // were passed in.
        if (auto info = EventImporter::resolveAngle(element, assetURLs, assetStarts, hasVideo))
            resolved.append(*info);
    }

    EventClipInfo::Init mc;
    mc.clipName = name;
    mc.sourceStartTC = mcStart;
    mc.duration = t("1s");
    if (!cameras.isEmpty()) {
        mc.videoURL = cameras.first().videoURL;
        mc.videoStartTC = cameras.first().videoStartTC;
    }
    mc.audioSrcChannel = 1;
    mc.clipType = EventClipInfo::ClipType::mcClip;
    // The multicam ref is m- followed by the take name.
    mc.multicamRef = QStringLiteral("m-") + name;

    EventClipGroup::Init group;
    group.groupName = name;
    group.cameras = cameras;
    group.mcClip = EventClipInfo(mc);
    group.duration = t("1s");
    group.angles = resolved;
    group.multicamTCStart = tcStart;
    group.takeName = name;
    return EventClipGroup(group);
}

// Both angles get sync offset 0 and an asset-clip offset equal to their asset start. Each camera's
// videoStartTC is its angle's asset start, and the asset-start table repeats those values keyed by
// ref. tcStart serves as both the multicam TC start and the mc-clip start.
EventClipGroup MulticamSyncTests::realTake(const TakeRow& row)
{
    const auto text = [](const char* value) { return QString::fromUtf8(value); };
    return take(text(row.name), t(row.tcStart), t(row.tcStart),
                {angle(QStringLiteral("Cam A"), text(row.clipA), ExactTime(), t(row.syncStartA), text(row.refA),
                       t(row.acA), t(row.acA)),
                 angle(QStringLiteral("Cam B"), text(row.clipB), ExactTime(), t(row.syncStartB), text(row.refB),
                       t(row.acB), t(row.acB))},
                {camera(text(row.clipA), t(row.camAStart), t(row.acA)),
                 camera(text(row.clipB), t(row.camBStart), t(row.acB))},
                {{text(row.refA), t(row.acA)}, {text(row.refB), t(row.acB)}});
}

EventClipGroup MulticamSyncTests::take19_2_1()
{
    // Values in TakeRow order: name, tcStart, then clip, sync start, ref and asset start for A and
    // for B, then the camera A and B starts.
    static const TakeRow row {"19-2-1", "104135/2s", "19-2-1 A", "624815/12s", "r381", "1249620000/24000s",
                              "19-2-1 B", "624815/12s", "r383", "1249630000/24000s", "624815/12s", "624815/12s"};
    return realTake(row);
}

EventClipGroup MulticamSyncTests::take20_10_1()
{
    static const TakeRow row {"20-10-1", "1561801/24s", "20-10-1 A", "390487/6s", "r545", "1561801000/24000s",
                              "20-10-1 B", "1562819/24s", "r546", "1562819000/24000s", "1561801/24s", "1562819/24s"};
    return realTake(row);
}

EventClipGroup MulticamSyncTests::take20_12_1()
{
    static const TakeRow row {"20-12-1", "260729/4s", "20-12-1 A", "1564853/24s", "r549", "1564685000/24000s",
                              "20-12-1 B", "260729/4s", "r550", "1564374000/24000s", "1564685/24s", "260729/4s"};
    return realTake(row);
}
