// Take checks of the multicam self-check: the sound span of takes whose cameras did not roll
// together, the take key of clip names, the scene an mc-clip takes from its angles, the take
// model of the clip navigator, the stored result's schema version, and the routing of an
// asset-clip's single media file by its asset's track flags.
#include "selfchecks/import/MulticamSyncTests.h"

#include "fcpxml/FCPXMLDocument.h"
#include "import/EventImporter.h"
#include "matching/SyncClipMatcher.h"
#include "selfchecks/HarnessReport.h"
#include "transcription/EventDirectTranscriber.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrl>
#include <algorithm>

namespace {

// Appends " [value]" so a failed report shows the actual number next to the message.
QString bracketed(int64_t value)
{
    return QStringLiteral(" [%1]").arg(value);
}

}

// Builds a sync-clip camera whose picture starts 2 s after its sound in-point. It reads channel 1
// of the shared /tmp/set.wav (asset r53, asset start 51000 s). For example, soundIn 1231325/24 s
// gives sourceStartTC 1231373/24 s.
EventClipInfo MulticamSyncTests::take13_1_4Camera(const QString& name, const ExactTime& soundIn,
                                                  const ExactTime& duration)
{
    EventClipInfo::Init init;
    init.clipName = name;
    init.sceneNumber = QStringLiteral("13");
    init.sourceStartTC = soundIn + t("2s");
    init.duration = duration;
    init.videoURL = QUrl::fromLocalFile(QStringLiteral("/tmp/") + name + QStringLiteral(".mov"));
    init.audioURL = QUrl::fromLocalFile(QStringLiteral("/tmp/set.wav"));
    init.audioSrcChannel = 1;
    init.clipType = EventClipInfo::ClipType::syncClip;
    init.soundAssetRef = QStringLiteral("r53");
    init.soundInPoint = soundIn;
    init.soundAssetStart = t("51000s");
    return EventClipInfo(init);
}

// Cam A's sound in-point is 1231325/24 s and Cam B's is 1231301/24 s, 24 frames (1 s) earlier. Cam
// A runs 739/12 s (61.583 s) and Cam B runs 725/8 s (90.625 s).
EventClipGroup MulticamSyncTests::take13_1_4()
{
    const EventClipInfo camA = take13_1_4Camera(QStringLiteral("13-1-4 Cam A"), t("1231325/24s"), t("739/12s"));
    const EventClipInfo camB = take13_1_4Camera(QStringLiteral("13-1-4 Cam B"), t("1231301/24s"), t("725/8s"));
    // The mc-clip copies Cam B's timing, is retyped as mcClip, and gets a fresh random id.
    EventClipInfo mc = take13_1_4Camera(QStringLiteral("13-1-4"), t("1231301/24s"), t("725/8s"));
    mc.clipType = EventClipInfo::ClipType::mcClip;
    mc.id = QUuid::createUuid();

    EventClipGroup::Init init;
    init.groupName = QStringLiteral("13-1-4");
    init.sceneNumber = QStringLiteral("13");
    init.cameras = {camA, camB};
    init.mcClip = mc;
    init.audioURL = camA.audioURL;
    init.audioStartTC = t("51000s");
    // The group duration is the primary Cam A's, which is shorter than the take. This is what
    // takeSoundSpan must widen past.
    init.duration = camA.duration;
    return EventClipGroup(init);
}

void MulticamSyncTests::runTakeSoundSpanTests()
{
    const EventClipGroup take = take13_1_4();
    // A group with no mc-clip that shares the set WAV at 51000 s. The group duration is passed in
    // separately from the cameras' own durations.
    const auto plainGroup = [](const char* name, const char* scene, const QList<EventClipInfo>& cameras,
                               const char* duration) {
        EventClipGroup::Init init;
        init.groupName = QString::fromUtf8(name);
        init.sceneNumber = QString::fromUtf8(scene);
        init.cameras = cameras;
        init.audioURL = QUrl::fromLocalFile(QStringLiteral("/tmp/set.wav"));
        init.audioStartTC = t("51000s");
        init.duration = t(duration);
        return EventClipGroup(init);
    };

    header(QStringLiteral("Test 23a: the take span covers every member, not just the primary camera"));
    // The span is measured on Cam A's axis. It starts at -1 s because Cam B rolls 1 s earlier, and
    // ends at −1 + 90.625 = 89.625 s (717/8 s) at Cam B's out point.
    const EventClipGroup::SoundSpan span = take.takeSoundSpan();
    checkTime(span.start, t("-1s"),
              QStringLiteral("the span opens where the EARLIEST member starts rolling (Cam B, 1s before Cam A)"));
    checkTime(span.end, t("717/8s"), QStringLiteral("…and closes where the LAST member stops (Cam B's out point)"));
    checkTime(span.end.checkedSubtract(span.start), t("725/8s"),
              QStringLiteral("the window is the full 90.625s take, not Cam A's 61.583s (the #587 shortfall was 29.042s)"));

    header(QStringLiteral("Test 23b: the transcription window reads that whole span out of the WAV"));
    // The 24 matches the frame counts checked below, where 1 s equals 24 frames.
    const auto window = EventDirectTranscriber::transcriptionWindow(take, 24);
    if (!window) {
        // Without a window Tests 23b to 23f have nothing to read: a failure, not a silent pass.
        report().notRun(QStringLiteral("Tests 23b to 23f: no transcription window for take 13-1-4"));
        return;
    }
    checkTime(window->duration, t("725/8s"), QStringLiteral("extraction length is the take's, not the primary camera's"));
    // Cam A's in-point 1231325/24 s minus the WAV start of 51000 s (1224000/24 s) is 7325/24 s.
    // Opening 1 s (24 frames) earlier gives 7301/24 s.
    checkTime(window->startInWAV, t("7301/24s"),
              QStringLiteral("extraction starts 1s earlier in the WAV so Cam B's opening seconds are covered too"));
    // -24 frames is the 1 s the window opens before Cam A's frame 0.
    check(window->leadFrames == -24,
          QStringLiteral("captions are stamped 24 frames NEGATIVE, keeping them on the primary camera's axis")
              + bracketed(window->leadFrames));

    header(QStringLiteral("Test 23c: a take whose cameras run together is left bit-for-bit as before"));
    {
        // Both cameras have sound in-point 51000 s and run 60 s, so no member extends the span
        // either way.
        const EventClipGroup g = plainGroup(
            "13-2-2", "13",
            {take13_1_4Camera(QStringLiteral("13-2-2 Cam A"), t("51000s"), t("60s")),
             take13_1_4Camera(QStringLiteral("13-2-2 Cam B"), t("51000s"), t("60s"))},
            "60s");
        checkTime(g.takeSoundSpan().start, t("0s"),
                  QStringLiteral("no member opens earlier, so the span still starts at frame 0"));
        checkTime(g.takeSoundSpan().end, t("60s"), QStringLiteral("…and still ends at the primary's own out point"));
        const auto w = EventDirectTranscriber::transcriptionWindow(g, 24);
        // A nil window fails the check as well as a nonzero lead.
        check(w && w->leadFrames == 0, QStringLiteral("no lead either way — the pre-#587 arithmetic exactly"));
    }

    header(QStringLiteral("Test 23d: a take with no sound anchor anywhere keeps the pre-#587 window"));
    {
        // A camera with no sound asset ref or sound in-point. Its position relative to the WAV is
        // known only through sourceStartTC 51010 s.
        const auto unanchored = [](const char* name, const char* duration) {
            EventClipInfo::Init init;
            init.clipName = QString::fromUtf8(name);
            init.sceneNumber = QStringLiteral("11");
            init.sourceStartTC = t("51010s");
            init.duration = t(duration);
            init.audioURL = QUrl::fromLocalFile(QStringLiteral("/tmp/set.wav"));
            init.audioSrcChannel = 1;
            init.clipType = EventClipInfo::ClipType::syncClip;
            return EventClipInfo(init);
        };
        const EventClipGroup g =
            plainGroup("11-1-1", "11", {unanchored("11-1-1 Cam A", "40s"), unanchored("11-1-1 Cam B", "95s")}, "40s");
        // Cam B's 95 s cannot widen the span, so it ends at the group's 40 s.
        checkTime(g.takeSoundSpan().end, t("40s"),
                  QStringLiteral("an unanchored sibling cannot widen the window — a guessed offset would read the "
                                 "wrong WAV seconds"));
        const auto w = EventDirectTranscriber::transcriptionWindow(g, 24);
        // 51010 s − 51000 s gives the 10 s seek into the WAV.
        checkTime(w ? std::optional<ExactTime>(w->startInWAV) : std::nullopt, t("10s"),
                  QStringLiteral("the historical clipStart − audioStartTC offset is untouched"));
    }

    header(QStringLiteral("Test 23e: #579's lead still works, and now composes with the widened span"));
    {
        // Cam A's sound in-point is 50995 s and Cam B's is 50994 s, with the WAV starting at 51000
        // s. The span would therefore open 6 s before the WAV's first sample.
        const EventClipGroup g = plainGroup(
            "14-1-1", "14",
            {take13_1_4Camera(QStringLiteral("14-1-1 Cam A"), t("50995s"), t("60s")),
             take13_1_4Camera(QStringLiteral("14-1-1 Cam B"), t("50994s"), t("80s"))},
            "60s");
        const auto w = EventDirectTranscriber::transcriptionWindow(g, 24);
        checkTime(w ? std::optional<ExactTime>(w->startInWAV) : std::nullopt, t("0s"),
                  QStringLiteral("a window that would open before the WAV's first sample clamps to it"));
        // Cam A's frame 0 is 5 s before the WAV's first sample, so captions start 5 s × 24 = 120
        // frames late.
        check(w && w->leadFrames == 120,
              QStringLiteral("captions are stamped 5s late — the primary's own anchor sits 5s into the WAV [")
                  + (w ? QString::number(w->leadFrames) : QStringLiteral("nil")) + QLatin1Char(']'));
        // Cam B's 80 s span loses the 6 s clamped off its head, leaving 74 s.
        checkTime(w ? std::optional<ExactTime>(w->duration) : std::nullopt, t("74s"),
                  QStringLiteral("the clamped-away 6s come off the 80s span, leaving 74s of real material"));
    }

    header(QStringLiteral("Test 23f: each member keeps only the dialogue spoken while IT was rolling"));
    {
        QList<Caption> captions;
        // Nine captions on Cam A's frame axis, starting at 240·i − 24 and ending at 240·i + 192.
        // For example, caption 0 covers -24..192 and caption 8 covers 1896..2112.
        for (int i = 0; i <= 8; ++i) {
            Caption caption;
            caption.text = QStringLiteral("line %1").arg(i);
            caption.startTime = 240 * i - 24;
            caption.endTime = 240 * i + 192;
            caption.clipName = QStringLiteral("13-1-4 Cam A");
            captions.append(caption);
        }
        const EventClipInfo& camA = take.cameras[0];
        const EventClipInfo& camB = take.cameras[1];
        // Cam A lasts 739/12 s × 24 = 1478 frames, so its last frame is 1477. Caption 6 starts at
        // 1416 and is kept, while caption 7 starts at 1656 and is dropped: captions 0–6 give 7
        // kept.
        const QList<Caption> kept = EventDirectTranscriber::captionsOverlapping(captions, camA, 24);
        check(kept.size() == 7, QStringLiteral("Cam A (61.583s) drops the two captions spoken after she stopped [%1 of 9]")
                                    .arg(kept.size()));
        check(std::all_of(kept.cbegin(), kept.cend(), [](const Caption& c) { return c.startTime <= 1477; }),
              QStringLiteral("…and nothing she keeps starts past her own last frame"));
        // Moves the captions from Cam A's axis to Cam B's. A nil shift becomes 0 and leaves them
        // on Cam A's axis. For caption 0's start of -24 to reach at least 0, the shift must be at
        // least 24 frames.
        const int64_t shift = camA.soundShiftFrames(camB, 24).value_or(0);
        QList<Caption> shifted = captions;
        for (Caption& caption : shifted) {
            caption.startTime += shift;
            caption.endTime += shift;
            caption.clipName = camB.clipName;
        }
        // Cam B lasts 725/8 s × 24 = 2175 frames, so all nine shifted captions fall within her
        // span.
        const QList<Caption> keptB = EventDirectTranscriber::captionsOverlapping(shifted, camB, 24);
        check(keptB.size() == 9,
              QStringLiteral("Cam B (90.625s) keeps ALL of them — including everything after Cam A's out point, which "
                             "is exactly what #587 was missing [%1 of 9]")
                  .arg(keptB.size()));
        check(std::all_of(keptB.cbegin(), keptB.cend(), [](const Caption& c) { return c.startTime >= 0; }),
              QStringLiteral("…and her first caption sits at her own frame 0, not at a negative time"));
    }
}

void MulticamSyncTests::runScenePrefixTests()
{
    header(QStringLiteral("Test 22a: the take key drops a camera letter appended without a space"));
    struct Row {
        const char* input;
        const char* expected;
        const char* message;
    };
    // Each row gives an input, the take key scenePrefix must return, and the message to report.
    static const Row rows[] = {
        {"29T3-1-1a", "29T3-1-1", "\"29T3-1-1a\" → \"29T3-1-1\" (the documented strip, which never actually ran)"},
        {"29T3-1-1b", "29T3-1-1", "…and its B camera reduces to the same take"},
        {"29T3-1-1", "29T3-1-1", "…as does the mc-clip, whose name carries no letter to strip"},
        {"19-2-1 A", "19-2-1", "\"19-2-1 A\" is unchanged"},
        {"29T3-3-3 PU", "29T3-3-3", "a \"PU\" qualifier is unchanged"},
        {"29T3-8-1 NK", "29T3-8-1", "an \"NK\" qualifier is unchanged"},
        {"40.2-13-2 Cam A 24FPS", "40.2-13-2", "a conform-variant name is unchanged"},
        {"AUDIOWERK", "AUDIOWERK", "a plain word keeps its final letter (the preceding char is a letter, not a digit)"},
        {"a", "a", "a one-character name is left alone"},
    };
    for (const Row& row : rows)
        check(SyncClipMatcher::scenePrefix(QString::fromUtf8(row.input)) == QString::fromUtf8(row.expected),
              QString::fromUtf8(row.message));

    header(QStringLiteral("Test 22b: …so an mc-clip whose cameras use that naming is no longer discarded"));
    // An mc-clip named after the bare take, pointing at multicam resource r172.
    EventClipInfo::Init mc;
    mc.clipName = QStringLiteral("29T3-1-1");
    mc.sourceStartTC = t("841037/24s");
    mc.duration = t("942/24s");
    mc.audioSrcChannel = 1;
    mc.clipType = EventClipInfo::ClipType::mcClip;
    mc.multicamRef = QStringLiteral("r172");
    // The two letter-suffixed cameras and the mc-clip are grouped together. They can only land in
    // one group if scenePrefix reduces all three names to the same key.
    const QList<EventClipGroup> groups = EventImporter::groupClips(
        {camera(QStringLiteral("29T3-1-1a"), t("841037/24s"), t("841037000/24000s")),
         camera(QStringLiteral("29T3-1-1b"), t("841146/24s"), t("841146000/24000s")), EventClipInfo(mc)},
        {});
    // Null when grouping returned nothing, so the checks below fail instead of reading an empty
    // list.
    const EventClipGroup* g = groups.isEmpty() ? nullptr : &groups.first();
    check(groups.size() == 1, QStringLiteral("the three clips form ONE take group, not three"));
    check(g && g->groupName == QLatin1String("29T3-1-1"), QStringLiteral("…named after the take, not after a camera"));
    QStringList cameraNames;
    if (g) {
        for (const EventClipInfo& cam : g->cameras)
            cameraNames.append(cam.clipName);
    }
    check(g && cameraNames == QStringList {QStringLiteral("29T3-1-1a"), QStringLiteral("29T3-1-1b")},
          QStringLiteral("…with both cameras in it, A before B"));
    check(g && g->mcClip && g->mcClip->clipName == QLatin1String("29T3-1-1"),
          QStringLiteral("…and the mc-clip present — it used to group alone, hit `guard !cameras.isEmpty`, and vanish"));
}

// Appends an mc-angle (name and angleID both set to name) under the scratch parent, holding one
// item of the chosen shape. Each item is timed 0 s/0 s/1 s. The scene metadata goes on the slated
// item itself: the sync-clip (not its inner asset-clip), the asset-clip, or the audio clip.
FCPXMLElement MulticamSyncTests::slatedAngle(const QString& name, const std::optional<QString>& scene, Shape shape)
{
    FCPXMLElement mcAngle = scratchParent().appendChild("mc-angle");
    mcAngle.setAttribute("name", name);
    mcAngle.setAttribute("angleID", name);
    const auto timing = [&name](FCPXMLElement element) {
        element.setAttribute("name", name);
        element.setAttribute("offset", "0s");
        element.setAttribute("start", "0s");
        element.setAttribute("duration", "1s");
    };
    // The asset-clip references r1 and carries a video role. It serves both as the sync-clip's
    // child and as a whole angle item.
    const auto assetClip = [&timing](FCPXMLElement parent) {
        FCPXMLElement clip = parent.appendChild("asset-clip");
        clip.setAttribute("ref", "r1");
        timing(clip);
        clip.setAttribute("videoRole", "video");
        return clip;
    };
    FCPXMLElement slated;
    switch (shape) {
    case Shape::syncClipItem:
        slated = mcAngle.appendChild("sync-clip");
        timing(slated);
        assetClip(slated);
        break;
    case Shape::assetClipItem:
        slated = assetClip(mcAngle);
        break;
    // This shape has only an inner audio element (ref r2), so it tests scenes found on audio
    // angles.
    case Shape::audioClipItem: {
        slated = mcAngle.appendChild("clip");
        timing(slated);
        FCPXMLElement audio = slated.appendChild("audio");
        audio.setAttribute("ref", "r2");
        audio.setAttribute("offset", "0s");
        audio.setAttribute("start", "0s");
        audio.setAttribute("duration", "1s");
        break;
    }
    }
    // With no scene, no metadata element is written at all.
    if (scene) {
        FCPXMLElement md = slated.appendChild("metadata").appendChild("md");
        md.setAttribute("key", "com.apple.proapps.studio.scene");
        md.setAttribute("value", *scene);
    }
    return mcAngle;
}

// Builds a multicam resource, copies each angle into it, then removes the original from the
// scratch parent. Each angle therefore exists once, under the multicam.
FCPXMLElement MulticamSyncTests::multicam(const QList<FCPXMLElement>& angles)
{
    FCPXMLElement element = scratchParent().appendChild("multicam");
    element.setAttribute("format", "r0");
    element.setAttribute("duration", "1s");
    element.setAttribute("tcStart", "0s");
    for (const FCPXMLElement& angleElement : angles) {
        element.appendCopy(angleElement);
        FCPXMLElement(angleElement.node()).remove();
    }
    return element;
}

void MulticamSyncTests::testMCClipInheritsAngleScene()
{
    // Builds the multicam from the given angles and asks EventImporter for the scene it inherits.
    const auto scene = [](const QList<FCPXMLElement>& angles) { return EventImporter::multicamScene(multicam(angles)); };
    // True only when a scene was found and it equals expected exactly.
    const auto is = [](const std::optional<QString>& value, const char* expected) {
        return value && *value == QString::fromUtf8(expected);
    };
    // Angle names without any scene in them. Any scene returned for these would have to come from
    // somewhere other than slate metadata.
    const QString a007 = QStringLiteral("A007C002_250819_RQ41");
    const QString b004 = QStringLiteral("B004C001_250819_BQ6U");

    check(is(scene({slatedAngle(QStringLiteral("14-1-2 A"), QStringLiteral("14"), Shape::syncClipItem),
                    slatedAngle(QStringLiteral("14-1-2 B"), QStringLiteral("14"), Shape::syncClipItem)}),
             "14"),
          QStringLiteral("#607: an mc-clip whose angles are slated sync-clips gets scene 14"));
    check(is(scene({slatedAngle(a007, std::nullopt, Shape::assetClipItem),
                    slatedAngle(b004, std::nullopt, Shape::assetClipItem),
                    slatedAngle(QStringLiteral("DG02A001"), QStringLiteral("14_1"), Shape::audioClipItem)}),
             "14_1"),
          QStringLiteral("#607: a take slated only on its audio angle still yields a scene — the scan is not limited "
                         "to picture angles"));
    check(!scene({slatedAngle(a007, std::nullopt, Shape::assetClipItem),
                  slatedAngle(b004, std::nullopt, Shape::assetClipItem)}),
          QStringLiteral("#607: nothing is invented for a take with no slate anywhere — clip NAMES are never read"));
    check(!scene({}), QStringLiteral("#607: a multicam resource with no angles yields nil"));
    // The audio-angle scene "14_1" reduced by baseScenes must still overlap script scene "14".
    check(SyncClipMatcher::sceneKeysOverlap(QStringLiteral("14"), SyncClipMatcher::baseScenes(QStringLiteral("14_1"))),
          QStringLiteral("#607: an audio-angle slate ('14_1') still gates against script scene 14"));
}

void MulticamSyncTests::runTakeModelTests()
{
    // The 24FPS records carry set-audio fields. The 48FPS ones pass nullptr for the audio fields
    // and have no set audio.
    const EventClipInfo a24 = record({"40.2-13-2 Cam A 24FPS", "896063/12s", "1162/24s", "/tmp/camA24.mov",
                                      "896063/12s", "/tmp/r20.wav", "3968736001/48000s", "r19", "1792126/24s", "r20",
                                      "1984658/24s", "3968736001/48000s"});
    const EventClipInfo b24 = record({"40.2-13-2 Cam B 24FPS", "896719/12s", "1234/24s", "/tmp/camB24.mov",
                                      "896719/12s", "/tmp/r20.wav", "3968736001/48000s", "r21", "1793438/24s", "r20",
                                      "1984545/24s", "3968736001/48000s"});
    const EventClipInfo a48 = record({"40.2-13-2 Cam A 48FPS", "896063/12s", "29747200/307200s", "/tmp/camA48.mov",
                                      "917568512/12288s", nullptr, nullptr, "r19", "917568512/12288s"});
    const EventClipInfo b48 = record({"40.2-13-2 Cam B 48FPS", "896719/12s", "29856000/307200s", "/tmp/camB48.mov",
                                      "918240256/12288s", nullptr, nullptr, "r21", "918240256/12288s"});
    // Every group shares take name 40.2-13-2. pairedGroupName cross-links the two conform
    // variants.
    const auto group = [](const char* name, const QList<EventClipInfo>& cameras, const char* audio,
                          const char* audioStart, const char* duration, const char* paired) {
        EventClipGroup::Init init;
        init.groupName = QString::fromUtf8(name);
        init.cameras = cameras;
        init.audioURL = QUrl::fromLocalFile(QString::fromUtf8(audio));
        init.audioStartTC = t(audioStart);
        init.duration = t(duration);
        init.takeName = QStringLiteral("40.2-13-2");
        init.pairedGroupName = QString::fromUtf8(paired);
        return EventClipGroup(init);
    };
    const EventClipGroup g24 = group("40.2-13-2 24FPS", {a24, b24}, "/tmp/r20.wav", "3968736001/48000s", "1162/24s",
                                     "40.2-13-2 48FPS");
    // The 48FPS group's audio URL is Cam A's own .mov, not a set recording.
    const EventClipGroup g48 = group("40.2-13-2 48FPS", {a48, b48}, "/tmp/camA48.mov", "917568512/12288s",
                                     "29747200/307200s", "40.2-13-2 24FPS");

    header(QStringLiteral("Test 15: buildTakes() merges a take's conform variants into ONE sidebar row"));
    const QList<EventTake> takes = EventImporter::buildTakes({g24, g48}, 24);
    // Continues with the first row when more than one came back, and returns only when there is
    // none.
    if (!check(takes.size() == 1, QStringLiteral("both conform variants merge into exactly ONE take row, not two"))
        && takes.isEmpty())
        return;
    const EventTake& take = takes.first();
    check(take.takeName == QLatin1String("40.2-13-2"),
          QStringLiteral("take name matches the shared takeName, not either group's suffixed groupName"));
    check(take.angles.size() == 2,
          QStringLiteral("two independent camera angles (Cam A, Cam B), unioned across both variants"));
    // The labels are compared as a set, so angle order does not matter here.
    QSet<QString> labels;
    for (const EventTakeAngle& a : take.angles)
        labels.insert(a.label);
    check(labels == QSet<QString> {QStringLiteral("Cam A"), QStringLiteral("Cam B")},
          QStringLiteral("angle labels match the real event's <angle> metadata"));
    // A sorted copy is compared for membership only. The ordering itself is checked separately
    // below.
    QStringList variants = take.variants;
    variants.sort();
    check(variants == QStringList {QStringLiteral("24FPS"), QStringLiteral("48FPS")},
          QStringLiteral("both conform variants are present"));
    check(take.donorVariant == QLatin1String("24FPS"),
          QStringLiteral("24FPS is the donor — it's the only variant with real set audio (48FPS is picture-only in "
                         "the real event)"));
    check(!take.variants.isEmpty() && take.variants.first() == QLatin1String("24FPS"),
          QStringLiteral("donor variant is ordered first"));
    for (const EventTakeAngle& a : take.angles) {
        check(a.clipNameByVariant.contains(QStringLiteral("24FPS")), a.label + QStringLiteral(" has a 24FPS clip"));
        check(a.clipNameByVariant.contains(QStringLiteral("48FPS")), a.label + QStringLiteral(" has a 48FPS clip"));
    }
    // Finds the Cam A angle by label. It stays null when none exists, which makes the two checks
    // below fail.
    const EventTakeAngle* camA = nullptr;
    for (const EventTakeAngle& a : take.angles) {
        if (a.label == QLatin1String("Cam A")) {
            camA = &a;
            break;
        }
    }
    check(camA && camA->clipNameByVariant.value(QStringLiteral("24FPS")) == QLatin1String("40.2-13-2 Cam A 24FPS"),
          QStringLiteral("Cam A's 24FPS clip name resolves correctly"));
    check(camA && camA->clipNameByVariant.value(QStringLiteral("48FPS")) == QLatin1String("40.2-13-2 Cam A 48FPS"),
          QStringLiteral("Cam A's 48FPS clip name resolves correctly"));

    header(QStringLiteral("Test 15a: buildTakes() — an angle missing from one variant is left absent, never guessed"));
    // A one-camera take with no conform-variant suffix, so its only variant key is the empty
    // string.
    EventClipInfo::Init solo;
    solo.clipName = QStringLiteral("other take Cam C 24FPS");
    solo.sourceStartTC = t("0s");
    solo.duration = t("1s");
    solo.videoURL = QUrl::fromLocalFile(QStringLiteral("/tmp/camC.mov"));
    solo.audioSrcChannel = 1;
    solo.clipType = EventClipInfo::ClipType::syncClip;
    solo.videoAssetRef = QStringLiteral("r99");
    EventClipGroup::Init soloGroup;
    soloGroup.groupName = QStringLiteral("solo-take");
    soloGroup.cameras = {EventClipInfo(solo)};
    soloGroup.duration = t("1s");
    soloGroup.takeName = QStringLiteral("solo-take");
    const QList<EventTake> soloTakes = EventImporter::buildTakes({EventClipGroup(soloGroup)}, 24);
    check(soloTakes.size() == 1, QStringLiteral("a single-variant take still produces exactly one row"));
    check(!soloTakes.isEmpty() && soloTakes.first().angles.size() == 1, QStringLiteral("one angle"));
    // The lookup uses a default that can never equal the clip name, so a missing empty-string key
    // fails the check.
    check(!soloTakes.isEmpty() && !soloTakes.first().angles.isEmpty()
              && soloTakes.first().angles.first().clipNameByVariant.value(QString(), QStringLiteral("\x1f"))
                     == QLatin1String("other take Cam C 24FPS"),
          QStringLiteral("untagged (no conform-variant suffix) take uses the empty-string variant key"));
}

void MulticamSyncTests::runSchemaVersionTests()
{
    header(QStringLiteral("Test 11: an Event-Direct result saved before versioning is detected as stale"));
    // A missing version counts as 0. Anything below 4 is stale.
    const auto isStale = [](const EventImportResult& result) { return result.schemaVersion.value_or(0) < 4; };
    const QString eventName = QStringLiteral("Schema fixture");

    // JSON in the shape of a result written before versioning: every listed field except
    // schemaVersion.
    QJsonObject old;
    old.insert(QStringLiteral("eventName"), eventName);
    old.insert(QStringLiteral("clips"), QJsonArray());
    old.insert(QStringLiteral("groups"), QJsonArray());
    old.insert(QStringLiteral("frameRate"), 24);
    old.insert(QStringLiteral("allMediaURLs"), QJsonArray());
    old.insert(QStringLiteral("missingMediaURLs"), QJsonArray());
    old.insert(QStringLiteral("sourceEventXML"), QStringLiteral("<fcpxml/>"));
    try {
        const EventImportResult decoded = EventImportResult::fromJson(old);
        check(!decoded.schemaVersion, QStringLiteral("a result written before the field decodes it as nil"));
        check(isStale(decoded), QStringLiteral("…and nil must count as stale, or the session is never re-derived"));
    } catch (const std::exception& error) {
        // A stored result of the old shape that cannot be read is the very fault this test exists for.
        report().fail(QStringLiteral("a result written before the field decodes (") + QString::fromUtf8(error.what())
                      + QLatin1Char(')'));
    }

    EventImportResult::Init init;
    init.eventName = eventName;
    init.frameRate = 24;
    init.sourceEventXML = QStringLiteral("<fcpxml/>");
    init.schemaVersion = EventImportResult::kCurrentSchemaVersion;
    // The takes come from an empty group list, so the result carries an empty but built take
    // model.
    init.takes = EventImporter::buildTakes({}, 24);
    const EventImportResult fresh(init);
    // The literal 4 matches isStale's threshold, so kCurrentSchemaVersion must equal it for the
    // checks below to pass.
    check(fresh.schemaVersion == 4, QStringLiteral("a freshly imported result carries the current schema version"));
    check(!isStale(fresh), QStringLiteral("a freshly imported result is not stale"));
    try {
        // The round trip goes through compact JSON bytes, the same path a saved result takes,
        // before decoding again.
        const QByteArray bytes = QJsonDocument(fresh.toJson()).toJson(QJsonDocument::Compact);
        const EventImportResult decoded = EventImportResult::fromJson(QJsonDocument::fromJson(bytes).object());
        check(!isStale(decoded), QStringLiteral("the version survives being saved and restored"));
    } catch (const std::exception& error) {
        report().fail(QStringLiteral("the version survives being saved and restored (") + QString::fromUtf8(error.what())
                      + QLatin1Char(')'));
    }
}

void MulticamSyncTests::runAssetClipMediaTests()
{
    header(QStringLiteral("Test 16: <asset> track flags are read, and route the clip's single file (feedback #516)"));
    // Four assets with different track flags: both tracks, video only, audio only, and neither
    // attribute at all.
    static const char* kDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE fcpxml>
<fcpxml version="1.11">
    <resources>
        <format id="r1" name="FFVideoFormat1080p24" frameDuration="1/24s" width="1920" height="1080"/>
        <asset id="cam" name="A001C001" start="0s" duration="10s" format="r1" hasVideo="1" hasAudio="1" videoSources="1" audioSources="1" audioChannels="2" audioRate="48000">
            <media-rep kind="original-media" src="file:///tmp/qxr-test/A001C001.mov"/>
        </asset>
        <asset id="plate" name="BC_VFX_PLATE_01" start="0s" duration="10s" format="r1" hasVideo="1" videoSources="1">
            <media-rep kind="original-media" src="file:///tmp/qxr-test/BC_VFX_PLATE_01.mov"/>
        </asset>
        <asset id="wav" name="DG01A024" start="0s" duration="10s" hasAudio="1" audioSources="1" audioChannels="2" audioRate="48000">
            <media-rep kind="original-media" src="file:///tmp/qxr-test/DG01A024.wav"/>
        </asset>
        <asset id="flagless" name="Neither" start="0s" duration="10s">
            <media-rep kind="original-media" src="file:///tmp/qxr-test/Neither.mov"/>
        </asset>
    </resources>
    <library>
        <event name="AssetClipMediaTest"/>
    </library>
</fcpxml>
)";
    // Track flags recorded per asset id, read back by flags() and route().
    QHash<QString, bool> video;
    QHash<QString, bool> audio;
    try {
        const FCPXMLDocument document = FCPXMLDocument::fromXmlString(QString::fromUtf8(kDocument));
        for (const FCPXMLElement& resource : document.resources()) {
            if (resource.tagName() != QLatin1String("asset"))
                continue;
            // An asset without an id is recorded under the empty string.
            const QString id = resource.id().value_or(QString());
            video.insert(id, resource.hasVideo());
            audio.insert(id, resource.hasAudio());
        }
    } catch (const std::exception&) {
        // The tables stay empty, so every check below fails.
    }
    // True only when both tables hold the id and both flags match. A missing entry fails instead
    // of reading as false.
    const auto flags = [&](const char* id, bool v, bool a) {
        const QString key = QString::fromUtf8(id);
        return video.contains(key) && audio.contains(key) && video.value(key) == v && audio.value(key) == a;
    };
    check(video.size() == 4 && audio.size() == 4, QStringLiteral("all four <asset> elements parsed"));
    check(flags("cam", true, true), QStringLiteral("camera asset declares both tracks"));
    check(flags("plate", true, false), QStringLiteral("VFX plate declares video only — the flag the fix keys on"));
    check(flags("wav", false, true), QStringLiteral("set-recording WAV declares audio only"));
    check(flags("flagless", false, false), QStringLiteral("an asset with neither attribute reads as neither (DTD default)"));

    // The URL is /tmp/qxr-test/<id>, not the asset's media-rep src. A flag that was never read
    // defaults to false.
    const auto route = [&](const char* id) {
        const QString key = QString::fromUtf8(id);
        return EventImporter::assetClipMedia(QUrl::fromLocalFile(QStringLiteral("/tmp/qxr-test/") + key),
                                             video.value(key, false), audio.value(key, false));
    };
    header(QStringLiteral("Test 16b: assetClipMedia() gates BOTH slots, not just video"));
    const auto cam = route("cam");
    const auto plate = route("plate");
    const auto wav = route("wav");
    const auto flagless = route("flagless");
    // No URL with both flags set must still produce empty slots.
    const auto nothing = EventImporter::assetClipMedia(std::nullopt, true, true);
    check(cam.video && cam.audio,
          QStringLiteral("a camera with an embedded audio track fills both slots (feedback #231 fallback intact)"));
    check(plate.video.has_value(), QStringLiteral("the plate is still a picture source"));
    check(!plate.audio, QStringLiteral("…but no longer claims audio it does not have — the #516 fix"));
    check(!wav.video && wav.audio, QStringLiteral("an audio-only asset stays audio-only (P1-E review, unchanged)"));
    check(!flagless.video && flagless.audio,
          QStringLiteral("an asset declaring neither track keeps its media in the audio slot, so groupClips' "
                         "last-resort tier can still see it and the take cannot silently vanish"));
    check(!nothing.video && !nothing.audio,
          QStringLiteral("an unresolvable ref yields no URLs at all, never a phantom path"));

    header(QStringLiteral("Test 16c: the two downstream consequences of a truthful audioURL"));
    // The plate record takes its slots straight from the route result, so its audioURL is nil.
    EventClipInfo::Init plateInit;
    plateInit.clipName = QStringLiteral("40.2-7-1 BC 48FPS");
    plateInit.clipType = EventClipInfo::ClipType::assetClip;
    plateInit.sourceStartTC = t("0s");
    plateInit.duration = t("240/24s");
    plateInit.videoURL = plate.video;
    plateInit.audioURL = plate.audio;
    plateInit.audioSrcChannel = 1;
    const EventClipInfo plateRecord(plateInit);
    EventClipGroup::Init plateGroupInit;
    plateGroupInit.groupName = QStringLiteral("40.2-7-1 48FPS");
    plateGroupInit.cameras = {plateRecord};
    plateGroupInit.audioURL = plateRecord.audioURL;
    plateGroupInit.duration = t("240/24s");
    plateGroupInit.takeName = QStringLiteral("40.2-7-1");
    plateGroupInit.pairedGroupName = QStringLiteral("40.2-7-1 24FPS");
    const EventClipGroup plateGroup(plateGroupInit);

    // The 24FPS camera variant of the same take, with real set sound from the WAV.
    EventClipInfo::Init cameraInit;
    cameraInit.clipName = QStringLiteral("40.2-7-1 Cam A 24FPS");
    cameraInit.clipType = EventClipInfo::ClipType::syncClip;
    cameraInit.sourceStartTC = t("0s");
    cameraInit.duration = t("240/24s");
    cameraInit.videoURL = QUrl::fromLocalFile(QStringLiteral("/tmp/qxr-test/A001C001.mov"));
    cameraInit.audioURL = QUrl::fromLocalFile(QStringLiteral("/tmp/qxr-test/DG01A024.wav"));
    cameraInit.audioSrcChannel = 1;
    EventClipGroup::Init cameraGroupInit;
    cameraGroupInit.groupName = QStringLiteral("40.2-7-1 24FPS");
    cameraGroupInit.cameras = {EventClipInfo(cameraInit)};
    cameraGroupInit.audioURL = cameraInit.audioURL;
    cameraGroupInit.audioStartTC = t("0s");
    cameraGroupInit.duration = t("240/24s");
    cameraGroupInit.takeName = QStringLiteral("40.2-7-1");
    cameraGroupInit.pairedGroupName = QStringLiteral("40.2-7-1 48FPS");
    const EventClipGroup cameraGroup(cameraGroupInit);

    // Built at 48, the plate's own rate. The donor must still be chosen by audio, not by rate.
    const QList<EventTake> takes = EventImporter::buildTakes({cameraGroup, plateGroup}, 48);
    // The single URL is the route's /tmp/qxr-test/plate, since the plate has a picture and no
    // audio.
    check(plateRecord.mediaURLs() == QList<QUrl> {QUrl::fromLocalFile(QStringLiteral("/tmp/qxr-test/plate"))},
          QStringLiteral("the plate keeps exactly one media reference — its picture file"));
    check(!plateGroup.audioURL,
          QStringLiteral("the group exposes no audio source, so no extraction is attempted for the plate"));
    check(!takes.isEmpty() && takes.first().donorVariant == QLatin1String("24FPS"),
          QStringLiteral("the variant with real set sound is the donor, even though the soundless 48FPS plate matches "
                         "the project rate"));
    check(!takes.isEmpty() && takes.first().variants == QStringList {QStringLiteral("24FPS"), QStringLiteral("48FPS")},
          QStringLiteral("donor variant is ordered first"));
}
