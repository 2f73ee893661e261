/*
 * Exercises KeywordExporter::inheritedEntries on one take recorded as three sync-clips: Cam A and
 * Cam B at 24 fps, which share sound asset r20, and Cam A conformed at 48 fps. A single donor
 * keyword on Cam A 24 must be carried to the other clips with its timing remapped and its text
 * unchanged. It must be shifted by the sound offset between the cameras, mapped through the
 * conform geometry for the 48 fps variant, and missing entirely when no donor exists.
 */
#include "selfchecks/export/KeywordExportInheritanceTests.h"

#include "selfchecks/HarnessReport.h"
#include "export/KeywordExporter.h"

namespace {

// Text that fails to parse becomes a default ExactTime; camA48's empty sound in-point is never
// read because withSound is false for it.
ExactTime t(const char* text)
{
    return ExactTime::parse(text).value_or(ExactTime());
}

// The arguments arrive as two pairs (t0, v0) and (t1, v1), but ConformMap receives both t values
// first and then both v values.
ConformMap conform(const char* t0, const char* v0, const char* t1, const char* v1)
{
    return ConformMap {t(t0), t(t1), t(v0), t(v1)};
}

}   // namespace

bool KeywordExportInheritanceTests::runAll()
{
    HarnessReport report(QStringLiteral("=== KeywordExporter inheritance tests ==="));

    // Every clip is a sync-clip on channel 1; withSound attaches the shared sound asset r20 with
    // one common asset start, so the sound in-points alone place the cameras relative to each
    // other.
    const auto make = [](const char* name, const char* start, const char* duration, const char* videoRef,
                         const char* inPoint, std::optional<ConformMap> map, bool withSound, const char* soundIn) {
        EventClipInfo::Init init;
        init.clipName = QString::fromUtf8(name);
        init.sourceStartTC = t(start);
        init.duration = t(duration);
        init.clipType = EventClipInfo::ClipType::syncClip;
        init.audioSrcChannel = 1;
        init.videoAssetRef = QString::fromUtf8(videoRef);
        init.sourceInPoint = t(inPoint);
        init.conform = map;
        if (withSound) {
            init.soundAssetRef = QStringLiteral("r20");
            init.soundInPoint = t(soundIn);
            init.soundAssetStart = t("3968736001/48000s");
        }
        return EventClipInfo(init);
    };
    const EventClipInfo camA24 = make("40.2-13-2 Cam A 24FPS", "896063/12s", "1162/24s", "r19", "1792126/24s",
                                      conform("89606300/2400s", "179212600/2400s", "89722500/2400s", "179445000/2400s"),
                                      true, "1984658/24s");
    const EventClipInfo camB24 = make("40.2-13-2 Cam B 24FPS", "896719/12s", "1234/24s", "r21", "1793438/24s",
                                      conform("89671900/2400s", "179343800/2400s", "89795300/2400s", "179590600/2400s"),
                                      true, "1984545/24s");
    const EventClipInfo camA48 = make("40.2-13-2 Cam A 48FPS", "896063/12s", "29747200/307200s", "r19",
                                      "917568512/12288s", std::nullopt, false, "");
    QMap<QString, EventClipInfo> clipByName;
    for (const EventClipInfo& clip : {camA24, camB24, camA48})
        clipByName.insert(clip.clipName, clip);
    // The donor spans all of Cam A 24: it starts at that clip's own start timecode and lasts its
    // full 1162/24s. The leading space in the value is intended, because Test 4 compares the text
    // exactly.
    const KWEntry donor {t("896063/12s"), t("1162/24s"), QStringLiteral(" Kopierer"), KWEntry::Kind::keyword};
    const QMap<QString, QList<KWEntry>> keywordMap = {{camA24.clipName, {donor}}};
    const ExactTime frame(1, 24);
    const auto end = [](const KWEntry& e) { return e.start + e.duration; };

    report.section(QStringLiteral("Test 1: cross-camera, same variant — donor's keywords are SOUND-mapped onto the "
                                  "target, never a naive absolute passthrough"));
    const auto onB = KeywordExporter::inheritedEntries(camB24.clipName, keywordMap, clipByName, frame);
    report.check(onB && onB->size() == 1, QStringLiteral("Cam B inherits exactly one entry from Cam A"));
    if (onB && !onB->isEmpty()) {
        // 896719/12s is 1793438/24s, and adding 113/24s gives 1793551/24s. The 113 frames are the
        // gap between the sound in-points of the two cameras, 1984658 − 1984545.
        report.checkTime(onB->first().start, t("1793551/24s"),
                  QStringLiteral("Cam B's inherited entry starts 113/24s into ITS OWN timeline (896719/12s + 113/24s), "
                                 "sound-mapped from Cam A — not Cam A's own absolute timecode"));
        // Without clamping, the end would be 1793551 + 1162 = 1794713 frames; Cam B ends at
        // 1793438 + 1234 = 1794672, so the expected end is the clamped value.
        report.checkTime(end(onB->first()), t("1794672/24s"),
                  QStringLiteral("Cam B's inherited entry end is clamped to Cam B's own clip bounds (896719/12s + "
                                 "1234/24s), not left overrunning past it"));
    }

    report.section(QStringLiteral("Test 2: same camera, different conform variant — donor's keywords are mapped through "
                                  "the real conform geometry (pre-existing behavior, still correct after the rewrite)"));
    const auto onA48 = KeywordExporter::inheritedEntries(camA48.clipName, keywordMap, clipByName, frame);
    report.check(onA48 && onA48->size() == 1, QStringLiteral("Cam A 48FPS inherits exactly one entry from Cam A 24FPS"));
    if (onA48 && !onA48->isEmpty()) {
        report.checkTime(onA48->first().start, t("896063/12s"),
                  QStringLiteral("zero anchor offset on this particular take (verified rawStart==0 in EventImporter's "
                                 "Test 6a) — start carries straight across"));
        // 896063/12s is 1792126/24s, and 1162 frames doubled to 2324 gives an end of 1794450/24s.
        report.checkTime(end(onA48->first()), t("1794450/24s"),
                  QStringLiteral("whole-clip duration doubles through the 2:1 conform (896063/12s + 2324/24s) — matches "
                                 "Test 6a's independently-verified sourceSpan"));
    }

    report.section(QStringLiteral("Test 3: no donor anywhere in the take → nil, never a guess"));
    // With no entries in the map there is no donor, so the result must be an empty optional, not
    // an empty list.
    report.check(!KeywordExporter::inheritedEntries(camB24.clipName, {}, clipByName, frame),
                 QStringLiteral("an empty keywordMap yields no donor and no inherited entries"));

    report.section(QStringLiteral("Test 4: keyword TEXT passes through unmodified — only timing is remapped"));
    // Reads onB only after confirming it is present and non-empty, so this check fails instead of
    // crashing when Test 1 produced nothing.
    report.check(onB && !onB->isEmpty() && onB->first().value == QStringLiteral(" Kopierer"),
                 QStringLiteral("Cam B's inherited keyword keeps Cam A's exact text — mapping only ever touches timing"));

    return report.finishWithTestsFailedSummary();
}
