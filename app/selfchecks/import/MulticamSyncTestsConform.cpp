// Conform and sound-anchor checks of the multicam self-check: a <timeMap> read on the right
// axes, conformed angles that seek inside their files, keywords carried across conform variants
// and cameras, the conform-variant name rule, and multicam clips anchored on their angles' sound.
#include "selfchecks/import/MulticamSyncTests.h"

#include "editor/EventDirectMediaBuilder.h"
#include "fcpxml/FCPXMLDocument.h"
#include "import/EventImporter.h"
#include "selfchecks/HarnessReport.h"
#include "selfchecks/export/KeywordExportInheritanceTests.h"

#include <QUrl>

// Builds a timeMap fixture with one smooth2 timept per (time, value) pair, in the order given,
// under its own fixture holder.
FCPXMLElement MulticamSyncTests::timeMap(const QList<std::pair<const char*, const char*>>& points)
{
    FCPXMLElement map = scratchParent().appendChild("timeMap");
    map.setAttribute("frameSampling", "floor");
    map.setAttribute("preservesPitch", "1");
    for (const auto& [time, value] : points) {
        FCPXMLElement point = map.appendChild("timept");
        point.setAttribute("time", time);
        point.setAttribute("value", value);
        point.setAttribute("interp", "smooth2");
    }
    return map;
}

// Two points, 90600/2400s apart in time and 181200/2400s apart in value, so the map runs source at
// twice clip speed.
FCPXMLElement MulticamSyncTests::conformTimeMap24()
{
    return timeMap({{"88628250/2400s", "177256500/2400s"}, {"88718850/2400s", "177437700/2400s"}});
}

// The asset's own TC origin, shared by both conform variants through ref r5.
ExactTime MulticamSyncTests::conformAssetStart()
{
    return t("907553280/12288s");
}

// The 24FPS variant: sync offset 39/24s, and an asset-clip start of 886283/24s that is read
// through the 2:1 time map.
FCPXMLElement MulticamSyncTests::conformAngle24()
{
    const FCPXMLElement map = conformTimeMap24();
    return angle(QStringLiteral("Cam A"), QStringLiteral("40.2-12-1 Cam A 24FPS"), t("39/24s"), t("1772565/24s"),
                 QStringLiteral("r5"), t("1772565/24s"), t("886283/24s"), &map);
}

// The 48FPS variant has no time map, and its asset-clip start equals the asset start.
FCPXMLElement MulticamSyncTests::conformAngle48()
{
    return angle(QStringLiteral("Cam A"), QStringLiteral("40.2-12-1 Cam A 48FPS"), t("39936/12288s"),
                 t("907553280/12288s"), QStringLiteral("r5"), t("907553280/12288s"), t("907553280/12288s"));
}

std::optional<EventAngleInfo> MulticamSyncTests::conformResolve(const FCPXMLElement& element)
{
    // Only r5 is known, with a file, an asset start and video, so any other ref in the element has
    // nothing to resolve against.
    return EventImporter::resolveAngle(element, {{QStringLiteral("r5"), QUrl::fromLocalFile(QStringLiteral("/tmp/r5.mov"))}},
                                       {{QStringLiteral("r5"), conformAssetStart()}}, {{QStringLiteral("r5"), true}});
}

void MulticamSyncTests::runConformTests()
{
    header(QStringLiteral("Test 7: the <timeMap> is read off the right axis (time = clip, value = source) — the "
                          "shooting day's 24FPS conform"));
    // Every later test in this section, and runConformVariantTests, uses this parsed map.
    const std::optional<ConformMap> map = ConformMap::fromTimeMap(conformTimeMap24());
    // Without the map nothing else here can be checked, so the section stops.
    if (!check(map.has_value(), QStringLiteral("two-point <timeMap> parses into a ConformMap")))
        return;
    // Ratio of the two spans: 181200 / 90600 = 2, so 1 s of clip is 2 s of source.
    checkTime(map->sourceOffset(t("1s")), t("2s"),
              QStringLiteral("1 s of clip time consumes 2 s of source (rate read from the file, not assumed)"));
    checkTime(map->outputOffset(t("2s")), t("1s"), QStringLiteral("…and the inverse round-trips"));
    // Trace: 886283/24 = 88628300/2400, which is 50/2400 past the first point; doubled that is
    // 100/2400, and 177256500 + 100 = 177256600/2400 = 1772566/24.
    checkTime(map->sourceTime(t("886283/24s")), t("1772566/24s"),
              QStringLiteral("asset-clip start maps to the source frame FCP actually shows first"));
    {
        // The minimal parse failure: one point gives no span to take a rate from.
        FCPXMLElement onePoint = scratchParent().appendChild("timeMap");
        onePoint.setAttribute("frameSampling", "floor");
        onePoint.setAttribute("preservesPitch", "1");
        FCPXMLElement point = onePoint.appendChild("timept");
        point.setAttribute("time", "0s");
        point.setAttribute("value", "0s");
        check(!ConformMap::fromTimeMap(onePoint), QStringLiteral("a one-point <timeMap> is rejected rather than guessed at"));

        // Two points, but the first carries inTime and outTime; the parse must refuse it rather
        // than fit a straight line.
        FCPXMLElement eased = scratchParent().appendChild("timeMap");
        FCPXMLElement first = eased.appendChild("timept");
        first.setAttribute("time", "0s");
        first.setAttribute("value", "0s");
        first.setAttribute("interp", "smooth2");
        first.setAttribute("inTime", "1s");
        first.setAttribute("outTime", "2s");
        FCPXMLElement second = eased.appendChild("timept");
        second.setAttribute("time", "10s");
        second.setAttribute("value", "5s");
        check(!ConformMap::fromTimeMap(eased),
              QStringLiteral("an eased (ramped) <timeMap> is rejected — no average-rate guessing"));
    }

    header(QStringLiteral("Test 8: the conformed angle seeks inside its file instead of 36 928 s past it"));
    // Both variants resolve against the same r5 asset, so they differ only in the time map and
    // their offsets.
    const auto a24 = conformResolve(conformAngle24());
    const auto a48 = conformResolve(conformAngle48());
    if (!check(a24 && a48, QStringLiteral("both conform variants of the angle resolve")))
        return;
    check(a24->conform && !a48->conform, QStringLiteral("only the 24FPS variant carries a conform map"));
    // 1772566/24 = 907553792/12288, which is 512/12288 = 1/24 s past the asset start
    // 907553280/12288.
    checkTime(a24->fileOffset(t("39/24s")), t("1/24s"),
              QStringLiteral("Cam A 24FPS starts 1 frame into a 75.5 s file (was: 36 928 s past its end)"));
    // The asset-clip start equals the asset start, so the file offset at the sync offset is 0.
    checkTime(a48->fileOffset(t("39936/12288s")), t("0s"),
              QStringLiteral("Cam A 48FPS is unretimed and starts at its file's first frame"));

    header(QStringLiteral("Test 9: keywords carry across the two conform variants through the shared asset"));
    {
        // Only the 24FPS record gets the map; the 48FPS record and other stay unconformed. All
        // three fields are picked so the mapping can go through the shared r5 file.
        const EventClipInfo clip24 = record({.name = "40.2-12-1 Cam A 24FPS", .start = "1772565/24s",
                                             .duration = "906/24s", .videoRef = "r5", .inPoint = "1772566/24s"}, map);
        const EventClipInfo clip48 = record({.name = "40.2-12-1 Cam A 48FPS", .start = "907553280/12288s",
                                             .duration = "23193600/307200s", .videoRef = "r5",
                                             .inPoint = "907553280/12288s"});
        const EventClipInfo other = record({.name = "other", .start = "0s", .duration = "1s", .videoRef = "r99",
                                            .inPoint = "0s"});
        // Head and tail of the 24FPS clip are mapped onto the 48FPS clip, so the keyword's start
        // and length can be checked separately.
        const auto head = clip24.mapClipRelativeTime(t("0s"), clip48);
        const auto tail = clip24.mapClipRelativeTime(t("906/24s"), clip48);
        checkTime(head, t("1/24s"), QStringLiteral("clip head lands within one frame of FCP's own 48FPS keyword start"));
        // Length check: 906/24s of clip doubled by the 2:1 map gives 1812/24s.
        if (head && tail)
            checkTime(tail->checkedSubtract(*head), t("1812/24s"),
                      QStringLiteral("a whole-clip keyword becomes exactly FCP's own 1812/24 s on the 48FPS side"));
        const auto self = clip24.mapClipRelativeTime(t("0s"), clip24);
        check(self && *self == ExactTime(), QStringLiteral("mapping a clip onto itself is the identity"));
        // other references r99, a different file, so there is no shared camera file to map
        // through.
        check(!clip24.mapClipRelativeTime(t("0s"), other),
              QStringLiteral("a clip from a different camera file → nil, never guessed"));
    }

    header(QStringLiteral("Test 9a: cross-camera mapping via mapViaSound and EventClipInfo.map through the shared "
                          "production-sound asset (take 40.2-13-2 of a shooting-day event)"));
    {
        // Two camera files (r19, r21) sharing one sound asset r20 with the same asset start, so
        // only the sound can link them.
        const EventClipInfo camA = record({.name = "40.2-13-2 Cam A 24FPS", .start = "896063/12s",
                                           .duration = "1162/24s", .videoRef = "r19", .inPoint = "896063/24s",
                                           .soundRef = "r20", .soundIn = "1984658/24s",
                                           .soundAssetStart = "3968736001/48000s"});
        const EventClipInfo camB = record({.name = "40.2-13-2 Cam B 24FPS", .start = "896719/12s",
                                           .duration = "1234/24s", .videoRef = "r21", .inPoint = "896719/24s",
                                           .soundRef = "r20", .soundIn = "1984545/24s",
                                           .soundAssetStart = "3968736001/48000s"});
        // Same as camA but without sound fields, to show the sound route needs a sound ref.
        const EventClipInfo camASilent = record({.name = "40.2-13-2 Cam A 24FPS", .start = "896063/12s",
                                                 .duration = "1162/24s", .videoRef = "r19", .inPoint = "896063/24s"});
        const EventClipInfo otherTake = record({.name = "other take", .start = "0s", .duration = "1s",
                                                .videoRef = "r99", .inPoint = "0s", .soundRef = "r55", .soundIn = "0s",
                                                .soundAssetStart = "0s"});
        // Different video refs, so the camera-file route has to fail here, leaving only the sound
        // route.
        check(!camA.mapClipRelativeTime(t("0s"), camB),
              QStringLiteral("Cam A and Cam B reference DIFFERENT camera files — never bridged via mapClipRelativeTime"));
        // Sound in-points 1984658/24 and 1984545/24 differ by 113/24, so Cam A's in-point is 113
        // frames into Cam B.
        checkTime(camA.mapViaSound(t("0s"), camB), t("113/24s"),
                  QStringLiteral("Cam A's in-point lands 113/24s (4.7083s) into Cam B's timeline via the shared sound — "
                                 "the real sync reference feedback #296's fix needs"));
        checkTime(camB.mapViaSound(t("0s"), camA), t("-113/24s"), QStringLiteral("the reverse mapping is the exact negation"));
        const auto self = camA.mapViaSound(t("0s"), camA);
        check(self && *self == ExactTime(), QStringLiteral("mapping a clip onto itself via sound is the identity"));
        check(!camASilent.mapViaSound(t("0s"), camB),
              QStringLiteral("no soundAssetRef on either side → nil, never guessed"));
        check(!camA.mapViaSound(t("0s"), otherTake),
              QStringLiteral("a clip referencing a DIFFERENT sound asset → nil, never guessed"));
        // With the camera-file route failing, map() must reach the sound route and give the same
        // 113/24s.
        checkTime(camA.map(t("0s"), camB, {}), t("113/24s"),
                  QStringLiteral("map() falls through to mapViaSound when mapClipRelativeTime fails"));
        check(!camA.map(t("0s"), otherTake, {}),
              QStringLiteral("map() with no path at all (no shared camera, no shared sound, no bridge) → nil"));
    }

    // The parsed map from Test 7 feeds Test 10b's sourceSpan check.
    runConformVariantTests(*map);

    runMCSoundAnchorTests();
    runTakeSoundSpanTests();
    runScenePrefixTests();
    runTakeModelTests();
    runSchemaVersionTests();
    runAssetClipMediaTests();

    // The keyword export inheritance self-check reports on its own; here it adds a single failure
    // line when it fails.
    if (!KeywordExportInheritanceTests::runAll())
        report().recordFailure(QStringLiteral("KeywordExportInheritanceTests"));
}

void MulticamSyncTests::runConformVariantTests(const ConformMap& map)
{
    struct Row {
        const char* input;
        const char* expected;   // nullptr: no variant
        const char* message;
    };
    // Table-driven: a null expected value means the name must yield no variant; otherwise the
    // variant must equal it exactly.
    const auto rows = [](const std::initializer_list<Row>& table) {
        for (const Row& row : table) {
            const auto variant = EventImporter::conformVariant(QString::fromUtf8(row.input));
            const bool holds = row.expected ? variant && *variant == QString::fromUtf8(row.expected) : !variant;
            check(holds, QString::fromUtf8(row.message));
        }
    };

    header(QStringLiteral("Test 10: conformVariant() splits only on a real rate token"));
    rows({
        {"40.2-12-1 Cam A 24FPS", "24FPS", "trailing 24FPS"},
        {"40.3-7-PLATE-1 MOS 24FPS", "24FPS", "rate token survives other qualifiers before it"},
        {"20-10-1 A", nullptr, "plain camera suffix is not a variant"},
        {"14-1-1 NK", nullptr, "NK retake is not a variant"},
        {"40.2-12-Plate-3 MOS", nullptr, "MOS plate is not a variant"},
        {"19-2-1", nullptr, "a bare take name is not a variant"},
        {"scene FPS", nullptr, "a bare 'FPS' token is not a rate"},
    });

    header(QStringLiteral("Test 10a: FCP's duplicate-name disambiguation suffix (6 of 15 multi-variant takes of one "
                          "shooting day carry it on one side; the 48FPS side often has no camera token at all)"));
    rows({
        {"40.2-13-1 NK 48FPS 1", "48FPS", "trailing disambiguation integer — real second-camera 48FPS clip name"},
        {"40.2-13-1 NK 48FPS", "48FPS", "the undisambiguated sibling still matches the ordinary case"},
        {"40.2-12-Plate-4 MOS Cam A 24FPS", "24FPS",
         "camera + qualifier tokens before the rate token, no disambiguation suffix"},
        {"14-1-1 NK", nullptr, "a bare NK retake with no rate token anywhere is still not a variant"},
        {"scene 1", nullptr, "a trailing integer with no rate token before it is not a variant"},
        {"40.2-15-1", nullptr, "a bare take name is still not a variant"},
    });

    header(QStringLiteral("Test 10b: ConformMap.sourceSpan(forOutputSpan:) — the CMTime-domain conform scaling the "
                          "composition's range insertion and scaling consume, untested until now (Tests 7–9 cover "
                          "only the exact-rational conversions)"));
    // 906/24 through the 2:1 map is 1812/24, the same doubling Test 9 checks on exact times.
    checkMediaTime(map.sourceSpan(MediaTime {906, 24}), MediaTime {1812, 24},
                   QStringLiteral("sourceSpan doubles a 24FPS clip's wanted duration into source time (2:1 conform, "
                                  "matches Test 9's 906→1812 relationship)"));
}

void MulticamSyncTests::runMCSoundAnchorTests()
{
    // One sound asset r174, placed in both angles with equal offset and start.
    const AngleSound sound332 {QStringLiteral("r174"), t("3364171/96s"), t("3364171/96s")};
    // Both angles have sync offset 0; Cam A's asset start is 109 frames earlier than Cam B's
    // (841037 vs 841146 per 24).
    const QList<FCPXMLElement> angleElements {
        angle(QStringLiteral("Cam A"), QStringLiteral("3-3-2 A"), t("0s"), t("841146/24s"), QStringLiteral("r173"),
              t("841037000/24000s"), t("841037000/24000s"), nullptr, sound332),
        angle(QStringLiteral("Cam B"), QStringLiteral("3-3-2 B"), t("0s"), t("140191/4s"), QStringLiteral("r175"),
              t("841146000/24000s"), t("841146000/24000s"), nullptr, sound332),
    };
    const QHash<QString, QUrl> files {{QStringLiteral("r173"), QUrl::fromLocalFile(QStringLiteral("/tmp/r173.mov"))},
                                      {QStringLiteral("r175"), QUrl::fromLocalFile(QStringLiteral("/tmp/r175.mov"))}};
    const QHash<QString, ExactTime> starts {{QStringLiteral("r173"), t("841037000/24000s")},
                                            {QStringLiteral("r175"), t("841146000/24000s")},
                                            {QStringLiteral("r174"), t("1682085500/48000s")}};
    // r174 is not listed as having video, so it acts only as the sound asset.
    const QHash<QString, bool> hasVideo {{QStringLiteral("r173"), true}, {QStringLiteral("r175"), true}};

    header(QStringLiteral("Test 17: the angle's own sound geometry is read out of the <multicam> (#579 part 2)"));
    QList<EventAngleInfo> angles;
    for (const FCPXMLElement& element : angleElements) {
        if (auto info = EventImporter::resolveAngle(element, files, starts, hasVideo))
            angles.append(*info);
    }
    // When resolving yields fewer angles, a default EventAngleInfo stands in, so the checks still
    // run and fail instead of indexing out of range.
    const EventAngleInfo none;
    const EventAngleInfo& first = angles.size() > 0 ? angles[0] : none;
    const EventAngleInfo& second = angles.size() > 1 ? angles[1] : none;
    check(angles.size() == 2, QStringLiteral("both angles resolve"));
    checkTime(first.soundAtAngleZero, t("841146/24s"),
              QStringLiteral("Cam A's angle sits at 841146/24s in the production sound at angle-time 0"));
    check(first.soundAssetRef == QStringLiteral("r174"), QStringLiteral("…in asset r174, the take's set recording"));
    checkTime(first.soundAssetStart, t("1682085500/48000s"), QStringLiteral("…whose own TC origin is read too"));
    checkTime(second.soundAtAngleZero, t("841146/24s"),
              QStringLiteral("Cam B's angle is at the SAME sound position at angle-time 0 — the angles are in sync"));

    using Type = EventClipInfo::ClipType;
    // Shared sound fields for both camera records, with the WAV, ref and asset start of r174.
    const Record sound {.audio = "/tmp/r174.wav", .audioStart = "3364171/96s", .soundRef = "r174",
                        .soundAssetStart = "1682085500/48000s"};
    const auto cameraRecord = [&sound](const char* name, const char* start, const char* duration, const char* video,
                                       const char* videoStart, const char* ref, const char* inPoint) {
        Record fields = sound;
        fields.name = name;
        fields.start = start;
        fields.duration = duration;
        fields.video = video;
        fields.videoStart = videoStart;
        fields.videoRef = ref;
        fields.inPoint = inPoint;
        // Each camera's sound in-point equals its own in-point, so Cam A and Cam B anchor 109
        // frames apart in the WAV.
        fields.soundIn = inPoint;
        return record(fields);
    };
    const EventClipInfo camA =
        cameraRecord("3-3-2 A", "841037/24s", "4771/96s", "/tmp/r173.mov", "841037000/24000s", "r173", "841037/24s");
    const EventClipInfo camB =
        cameraRecord("3-3-2 B", "140191/4s", "4335/96s", "/tmp/r175.mov", "841146000/24000s", "r175", "841146/24s");
    const EventClipInfo mcRecord = record({.name = "3-3-2", .start = "841037/24s", .duration = "942/24s",
                                           .videoRef = "r173", .inPoint = "841146/24s", .type = Type::mcClip,
                                           .multicamRef = "r172"});
    EventImporter::MulticamTable multicams;
    multicams.insert(QStringLiteral("r172"), EventImporter::MulticamEntry {t("841037/24s"), angles});
    // The mc-clip record refers to r172, which the table maps to the two resolved angles, so
    // grouping can take its anchor from them.
    const QList<EventClipGroup> groups = EventImporter::groupClips({camA, camB, mcRecord}, multicams);

    header(QStringLiteral("Test 18: the mc-clip stops inheriting the primary camera's sound anchor"));
    // Points into groups, which outlives every use below.
    const EventClipGroup* group = nullptr;
    for (const EventClipGroup& candidate : groups) {
        if (candidate.groupName == QLatin1String("3-3-2")) {
            group = &candidate;
            break;
        }
    }
    if (!group || !group->mcClip) {
        // Without the group the rest of the section has nothing to look at: say so.
        report().notRun(QStringLiteral("Tests 18 to 21: grouping yields no \"3-3-2\" group with an mc-clip"));
        return;
    }
    const EventClipInfo& mc = *group->mcClip;
    // Starts as the input record and is replaced by the group's copy, so the checks read Cam A as
    // grouping left it.
    EventClipInfo groupCamA = camA;
    for (const EventClipInfo& candidate : group->cameras) {
        if (candidate.clipName == camA.clipName)
            groupCamA = candidate;
    }
    check(group->mcAnchoredOnAngles.value_or(false),
          QStringLiteral("the group records that the anchor came from FCP's angles"));
    // Cam B's angle sits at 841146/24s, Cam A's own in-point at 841037/24s; the difference is
    // 109/24s.
    checkTime(mc.soundInPoint, t("841146/24s"),
              QStringLiteral("mc-clip frame 0 is at the ANGLE's sound position (angle-time 0)"));
    checkTime(groupCamA.soundInPoint, t("841037/24s"),
              QStringLiteral("…while the primary browser clip's own frame 0 is 109 frames earlier in the same WAV"));
    if (mc.soundInPoint && groupCamA.soundInPoint)
        checkTime(mc.soundInPoint->checkedSubtract(*groupCamA.soundInPoint), t("109/24s"),
                  QStringLiteral("…so the inherited anchor was off by exactly the measured 109 frames"));
    check(mc.soundAssetRef == QStringLiteral("r174"),
          QStringLiteral("the anchor names the same asset the group's WAV comes from"));
    checkTime(mc.soundAssetStart, t("1682085500/48000s"), QStringLiteral("…with that asset's own TC origin"));

    header(QStringLiteral("Test 19: the mc-clip's PICTURE moves onto the same anchor (no rebase onto the browser clip)"));
    const ExactTime clipStart = mc.sourceStartTC;
    // Both cameras are viewed from the mc-clip, so both anchor on the group's first camera.
    const auto offA = offset(*group, QStringLiteral("3-3-2 A"), QStringLiteral("3-3-2"), clipStart);
    const auto offB = offset(*group, QStringLiteral("3-3-2 B"), QStringLiteral("3-3-2"), clipStart);
    checkTime(offA, t("109/24s"),
              QStringLiteral("Cam A is seeked 109 frames into its file — where FCP's angle actually starts"));
    // Cam A's videoStartTC equals the clip start, so the plain subtraction gives 0s, 109 frames
    // short of the angle-based offset.
    checkTime(legacyOffset(*group, QStringLiteral("3-3-2 A"), clipStart), t("0s"),
              QStringLiteral("…instead of the browser clip's own 0s, which is what it used to return"));
    checkTime(offB, t("0s"), QStringLiteral("Cam B starts at its file's first frame — no black lead-in any more"));
    if (offA && offB)
        checkTime(offB->checkedSubtract(*offA), t("-109/24s"),
                  QStringLiteral("A↔B relative geometry is unchanged by the re-anchoring"));

    header(QStringLiteral("Test 20: the consequences downstream — WAV seek and caption timing"));
    // Same resolve call as the anchor dump.
    const auto plan = EventDirectMediaBuilder::resolve(QStringLiteral("3-3-2"), clipStart, mc.duration, mc, *group, 0);
    // Trace: 841146/24 = 1682292000/48000, minus the asset start 1682085500/48000, gives
    // 206500/48000 ≈ 4.302 s.
    checkMediaTime(plan.audio ? std::optional<MediaTime>(plan.audio->start) : std::nullopt, MediaTime {206500, 48000},
                   QStringLiteral("playback/waveform/transcription seek 4.302s into the set recording"));
    checkMediaTime(plan.audio ? std::optional<MediaTime>(plan.audio->lead) : std::nullopt, MediaTime {0, 1},
                   QStringLiteral("…and no silence is prepended"));
    checkMediaTime(plan.video ? std::optional<MediaTime>(plan.video->rawStart) : std::nullopt, MediaTime {109, 24},
                   QStringLiteral("…and the picture seeks to the matching 109-frame position, so A/V stay together"));
    // Both results come back in 24 fps frames: Cam A's sound in-point is 109 frames before the
    // mc-clip's.
    const auto toMC = groupCamA.soundShiftFrames(mc, 24);
    check(toMC && *toMC == -109,
          QStringLiteral("captions transcribed against Cam A move 109 frames EARLIER onto the mc-clip's own zero"));
    const auto toB = groupCamA.soundShiftFrames(camB, 24);
    check(toB && *toB == -109,
          QStringLiteral("…the identical rule the sibling cameras already used, now shared (soundShiftFrames)"));

    header(QStringLiteral("Test 20a: …and the export's two independent mapping routes to the mc-clip now agree"));
    // 10 s is 240/24; 109 frames earlier is 131/24.
    checkTime(groupCamA.mapClipRelativeTime(t("10s"), mc), t("131/24s"),
              QStringLiteral("camera-file route: 10s on Cam A is 109 frames earlier on the mc-clip"));
    checkTime(groupCamA.mapViaSound(t("10s"), mc), t("131/24s"),
              QStringLiteral("sound route agrees to the frame (it disagreed by 109 frames before this fix)"));
    checkTime(groupCamA.map(t("10s"), mc, {}), t("131/24s"),
              QStringLiteral("…so `map`'s preference order can no longer change the answer"));

    header(QStringLiteral("Test 21: a conformed angle's sound does not cross the <timeMap> (real take \"40.2-12-1 Cam "
                          "A 24FPS\")"));
    // Same 2:1 time map as Test 7, so the picture and the sound can be compared on one angle.
    const FCPXMLElement map = conformTimeMap24();
    const FCPXMLElement conformed =
        angle(QStringLiteral("Cam A"), QStringLiteral("40.2-12-1 Cam A 24FPS"), t("39/24s"), t("1772565/24s"),
              QStringLiteral("r5"), t("1772565/24s"), t("886283/24s"), &map,
              AngleSound {QStringLiteral("r7"), t("88628300/2400s"), t("180033521/2400s")});
    // r7 gets an asset start but no file and no video entry; it is only the sound asset.
    const auto resolved = EventImporter::resolveAngle(
        conformed, {{QStringLiteral("r5"), QUrl::fromLocalFile(QStringLiteral("/tmp/r5.mov"))}},
        {{QStringLiteral("r5"), t("907553280/12288s")}, {QStringLiteral("r7"), t("3600144001/48000s")}},
        {{QStringLiteral("r5"), true}});
    const std::optional<ExactTime> soundZero = resolved ? resolved->soundAtAngleZero : std::nullopt;
    const std::optional<ExactTime> soundStart = resolved ? resolved->soundAssetStart : std::nullopt;
    // Angle zero lies 39/24s = 3900/2400 before the sync-clip start. Taking 3900 off the sound
    // start 180033521 gives 180029621/2400, with no 2:1 scaling.
    checkTime(soundZero, t("180029621/2400s"),
              QStringLiteral("sound anchor stays on the retimed clip's own axis (75012.342s)"));
    // 180029621/2400 = 3600592420/48000; minus 3600144001/48000 that leaves 448419/48000.
    if (soundZero && soundStart)
        checkTime(soundZero->checkedSubtract(*soundStart), t("448419/48000s"),
                  QStringLiteral("…which is 9.342s into a 52s recording — a real in-file position"));
    check(resolved && resolved->soundAssetRef == QStringLiteral("r7"),
          QStringLiteral("the conformed angle's sound asset is resolved"));
    // The same 3900/2400 step back puts the asset-clip at 88624400/2400, 3850 before the first
    // point. Doubled that is 7700, and 177256500 − 7700 = 177248800.
    checkTime(resolved ? std::optional<ExactTime>(resolved->sourceAtAngleZero) : std::nullopt, t("177248800/2400s"),
              QStringLiteral("picture, by contrast, is still read through the <timeMap>"));
}
