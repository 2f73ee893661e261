// Angle geometry, own-picture and viewed mc-clip checks of the multicam self-check: where each
// camera's file sits at angle time 0, the cross-camera correction of takes whose cameras did not
// roll on common timecode, and the media plans the timeline editor builds from that geometry.
#include "selfchecks/import/MulticamSyncTests.h"

#include "editor/EventDirectMediaBuilder.h"
#include "editor/WaveformState.h"
#include "fcpxml/FCPXMLDocument.h"
#include "selfchecks/HarnessReport.h"
#include "time/MediaTimeOps.h"

#include <QUrl>
#include <vector>

namespace {

// Zero time at timescale 1. It is the expected value for rawStart, lead and videoStart, and the
// floor that wanted and sourceSpan must exceed.
const MediaTime kZero {0, 1};

// Builds an expected MediaTime from a value and timescale. For example, media(-147, 24) is -147/24
// s, which is -6.125 s or 147 frames at 24.
MediaTime media(int64_t value, int64_t timescale)
{
    return MediaTime {value, timescale};
}

// Turns a missing legacy offset into a default-constructed ExactTime. The comparison in checkTime
// then still runs against a concrete value instead of having nothing to compare.
ExactTime orZero(const std::optional<ExactTime>& time)
{
    return time.value_or(ExactTime());
}

// Returns nil when either side is nil, and otherwise the result of checkedSubtract, which is
// itself optional. Nested calls such as difference(relative, difference(...)) therefore propagate
// a nil from any step.
std::optional<ExactTime> difference(const std::optional<ExactTime>& a, const std::optional<ExactTime>& b)
{
    if (!a || !b)
        return std::nullopt;
    return a->checkedSubtract(*b);
}

// Reads one VideoPlan member through a pointer-to-member. A plan without video yields nil instead
// of dereferencing an empty optional, so checkMediaTime reports a failure rather than crashing.
template <typename Field>
std::optional<MediaTime> videoField(const EventDirectMediaBuilder::Plan& plan, Field field)
{
    if (!plan.video)
        return std::nullopt;
    return (*plan.video).*field;
}

// Audio counterpart of videoField. It gives nil when the plan has no AudioPlan, so an absent audio
// plan fails the check instead of being read.
template <typename Field>
std::optional<MediaTime> audioField(const EventDirectMediaBuilder::Plan& plan, Field field)
{
    if (!plan.audio)
        return std::nullopt;
    return (*plan.audio).*field;
}

// Gives the URL of the plan's video part, or nil when the plan has no video at all.
std::optional<QUrl> videoURL(const EventDirectMediaBuilder::Plan& plan)
{
    return plan.video ? std::optional<QUrl>(plan.video->url) : std::nullopt;
}

}

// Compares new angle-based offsets against the legacy offsets on three takes. A TC-synced take
// must be unchanged, two unsynced takes must be corrected, and unmatched inputs must return nil so
// the caller falls back.
void MulticamSyncTests::runAngleGeometryTests()
{
    // g19 is shared by Tests 1, 2 and 6.
    const EventClipGroup g19 = take19_2_1();

    header(QStringLiteral("Test 1: angle geometry is parsed out of the <multicam> resource"));
    // An absent angle list becomes an empty list. The size guards on the following lines then keep
    // every index in range even when parsing produced nil.
    const QList<EventAngleInfo> angles = g19.angles.value_or(QList<EventAngleInfo>());
    // Passes only if the optional is present and holds exactly two angles; an empty but present
    // list still fails.
    check(g19.angles && angles.size() == 2, QStringLiteral("both <mc-angle> entries resolve to a picture angle"));
    check(!angles.isEmpty() && angles.first().clipName == QLatin1String("19-2-1 A"),
          QStringLiteral("angle keeps its item's clip name"));
    // Angle time 0 is passed as a default ExactTime. 5/12 s at 24 fps is 10/24 s, which is the ten
    // frames named in the message.
    checkTime(angles.size() > 0 ? angles[0].fileOffset(ExactTime()) : std::nullopt, t("5/12s"),
              QStringLiteral("Cam A sits 10 frames into its file at angle-time 0"));
    checkTime(angles.size() > 1 ? angles[1].fileOffset(ExactTime()) : std::nullopt, t("0s"),
              QStringLiteral("Cam B sits at its file's first frame at angle-time 0"));

    header(QStringLiteral("Test 2: a timecode-synced take is left exactly as the legacy path had it"));
    {
        const ExactTime s1 = t("104135/2s");
        const ExactTime s2 = t("624815/12s");
        const QString a = QStringLiteral("19-2-1 A");
        const QString b = QStringLiteral("19-2-1 B");
        // Viewed through the mc-clip, both cameras must reproduce legacyOffset at the same s1.
        // Equality for Cam B is what shows the take needs no cross-camera correction.
        checkTime(offset(g19, a, QStringLiteral("19-2-1"), s1), orZero(legacyOffset(g19, a, s1)),
                  QStringLiteral("mc-clip / Cam A keeps its legacy offset (clip anchor never moves)"));
        checkTime(offset(g19, b, QStringLiteral("19-2-1"), s1), orZero(legacyOffset(g19, b, s1)),
                  QStringLiteral("mc-clip / Cam B matches the legacy offset too (take really is TC-synced)"));
        // A sync-clip viewed as its own camera (viewed name == camera name), checked at a second
        // source time s2.
        checkTime(offset(g19, a, a, s2), orZero(legacyOffset(g19, a, s2)),
                  QStringLiteral("sync-clip viewed on its own camera is bit-for-bit unchanged"));
    }

    // g2010 is also reused by Test 5, which must land on the same -147/24 for camera B.
    const EventClipGroup g2010 = take20_10_1();
    header(QStringLiteral("Test 3: 20-10-1 — cameras are NOT TC-synced, legacy desynced them by 871 frames"));
    {
        const ExactTime s = t("1561801/24s");
        const QString a = QStringLiteral("20-10-1 A");
        const QString b = QStringLiteral("20-10-1 B");
        // newA and newB are the corrected offsets seen from the mc-clip, and legacyB is the
        // uncorrected B value. All three are kept so their differences can be traced below.
        const auto newA = offset(g2010, a, QStringLiteral("20-10-1"), s);
        const auto newB = offset(g2010, b, QStringLiteral("20-10-1"), s);
        const auto legacyB = legacyOffset(g2010, b, s);
        checkTime(newA, orZero(legacyOffset(g2010, a, s)),
                  QStringLiteral("anchor camera A still lands where the captions expect it"));
        // -147/24 s is -6.125 s of black. The legacy -1018/24 s is about -42.42 s, longer than the
        // clip itself.
        checkTime(newB, t("-147/24s"), QStringLiteral("camera B now leads by 6.125 s of black instead of 42.4 s"));
        checkTime(legacyB, t("-1018/24s"),
                  QStringLiteral("…the legacy value it replaces (42.4 s — longer than the 37 s clip: no picture at all)"));
        // The arithmetic runs only when all three values exist; otherwise the individual checkTime
        // calls above have already reported the failure.
        if (newA && newB && legacyB) {
            const auto relative = difference(newB, newA);
            checkTime(relative, t("-147/24s"), QStringLiteral("A↔B now differ by exactly FCP's own angle geometry"));
            // (newB − newA) − (legacyB − newA) reduces to newB − legacyB, which is -147/24 −
            // (-1018/24) = 871/24 s, or 871 frames at 24.
            checkTime(difference(relative, difference(legacyB, newA)), t("871/24s"),
                      QStringLiteral("correction applied is the measured 871-frame desync"));
        }
    }

    header(QStringLiteral("Test 4: 20-12-1 — same class, trimmed-head angle is camera A"));
    {
        const EventClipGroup g2012 = take20_12_1();
        // Camera A gives -311/24 s (about -12.958 s). Camera B goes from the legacy 0 s to -479/24
        // s, so it moves by 479 frames.
        const ExactTime s = t("260729/4s");
        checkTime(offset(g2012, QStringLiteral("20-12-1 A"), QStringLiteral("20-12-1"), s), t("-311/24s"),
                  QStringLiteral("camera A keeps its legacy anchor (-12.958 s)"));
        checkTime(offset(g2012, QStringLiteral("20-12-1 B"), QStringLiteral("20-12-1"), s), t("-479/24s"),
                  QStringLiteral("camera B moves by the measured 479-frame correction"));
        checkTime(legacyOffset(g2012, QStringLiteral("20-12-1 B"), s), t("0s"),
                  QStringLiteral("…from the legacy value of 0 s"));
    }

    header(QStringLiteral("Test 5: cross-camera from a plain sync-clip uses the same geometry"));
    {
        // Same source time as Test 3. Viewing the plain sync-clip A must give A 0 s and B the same
        // -147/24 s as the mc-clip path.
        const ExactTime s = t("1561801/24s");
        const QString a = QStringLiteral("20-10-1 A");
        checkTime(offset(g2010, a, a, s), t("0s"), QStringLiteral("own camera unchanged"));
        checkTime(offset(g2010, QStringLiteral("20-10-1 B"), a, s), t("-147/24s"),
                  QStringLiteral("other camera corrected identically to the mc-clip case"));
    }

    header(QStringLiteral("Test 6: anything that cannot be matched confidently falls back (returns nil)"));
    {
        const ExactTime s = t("104135/2s");
        // "19-2-1 C" is not among g19's angles, so no geometry can be matched.
        check(!offset(g19, QStringLiteral("19-2-1 C"), QStringLiteral("19-2-1"), s),
              QStringLiteral("unknown camera name → nil, caller keeps the legacy path"));
        // The viewed clip name is not this take's mc-clip or a camera of it, so offset must refuse
        // rather than guess.
        check(!offset(g19, QStringLiteral("19-2-1 A"), QStringLiteral("some other take"), s),
              QStringLiteral("clip that is not part of this multicam → nil, never guessed"));
        // Same cameras as g19, but only name, cameras, duration and take name are set on Init. The
        // group therefore has no parsed multicam angles for videoSource to use.
        EventClipGroup::Init init;
        init.groupName = QStringLiteral("x");
        init.cameras = g19.cameras;
        init.duration = t("1s");
        init.takeName = QStringLiteral("x");
        const EventClipGroup x(init);
        // The anchor is the first camera, or nil for an empty camera list.
        const std::optional<EventClipInfo> anchor =
            x.cameras.isEmpty() ? std::nullopt : std::optional<EventClipInfo>(x.cameras.first());
        check(!x.videoSource(QStringLiteral("19-2-1 A"), QStringLiteral("19-2-1 A"), t("624815/12s"), anchor),
              QStringLiteral("take without a multicam resource → nil (legacy arithmetic stays in charge)"));
    }
}

// Builds direct media plans for standalone sync-clips and checks three things. Each clip uses its
// own file at rawStart 0, the audio offset keeps its sign (a negative one becomes a lead), and the
// waveform envelope draws that lead as silence.
void MulticamSyncTests::runOwnPictureTests()
{
    // Builds a group with only name, cameras, duration and take name set. These groups carry no
    // mc-clip, so every plan below resolves a sync-clip.
    const auto group = [](const QString& name, const QList<EventClipInfo>& cameras, const ExactTime& duration,
                          const QString& takeName) {
        EventClipGroup::Init init;
        init.groupName = name;
        init.cameras = cameras;
        init.duration = duration;
        init.takeName = takeName;
        return EventClipGroup(init);
    };
    // Resolves a clip as viewed under its own name, starting at its sourceStartTC for its full
    // duration. cameraIndex is passed as the active camera index.
    const auto plan = [](const EventClipInfo& clip, const EventClipGroup& g, int cameraIndex) {
        return EventDirectMediaBuilder::resolve(clip.clipName, clip.sourceStartTC, clip.duration, clip, g, cameraIndex);
    };

    header(QStringLiteral("Test 6a: #296 regression — a plain sync-clip always uses its own picture, never a "
                          "cross-camera seek (multicam A/B decoupling, 2026-08-26)"));
    {
        // Each camera gets its own conform map built from two time-map points, so the two cameras
        // are conformed independently.
        const auto mapA = ConformMap::fromTimeMap(
            timeMap({{"89606300/2400s", "179212600/2400s"}, {"89722500/2400s", "179445000/2400s"}}));
        const auto mapB = ConformMap::fromTimeMap(
            timeMap({{"89671900/2400s", "179343800/2400s"}, {"89795300/2400s", "179590600/2400s"}}));
        const EventClipInfo camA = record({"40.2-13-2 Cam A 24FPS", "896063/12s", "1162/24s", "/tmp/camA.mov",
                                           "896063/12s", "/tmp/r20.wav", "3968736001/48000s", "r19", "1792126/24s",
                                           "r20", "1984658/24s", "3968736001/48000s"},
                                          mapA);
        const EventClipInfo camB = record({"40.2-13-2 Cam B 24FPS", "896719/12s", "1234/24s", "/tmp/camB.mov",
                                           "896719/12s", "/tmp/r20.wav", "3968736001/48000s", "r21", "1793438/24s",
                                           "r20", "1984545/24s", "3968736001/48000s"},
                                          mapB);
        // The group duration is Cam A's 1162/24 s, while Cam B runs 1234/24 s. A cross-camera seek
        // would therefore misplace one of them.
        const EventClipGroup g = group(QStringLiteral("40.2-13-2 24FPS"), {camA, camB}, t("1162/24s"),
                                       QStringLiteral("40.2-13-2"));
        using VP = EventDirectMediaBuilder::VideoPlan;
        using AP = EventDirectMediaBuilder::AudioPlan;

        const auto a0 = plan(camA, g, 0);
        // rawStart must be exactly zero, meaning the picture starts at the clip's own first frame.
        checkMediaTime(videoField(a0, &VP::rawStart), kZero,
                       QStringLiteral("Cam A: own-camera geometry gives rawStart == 0 (pre-fix: cross-camera "
                                      "arithmetic gave -656/24s and no picture at all)"));
        // Both wanted and sourceSpan must compare strictly greater than zero, which rules out an
        // empty insert.
        check(a0.video && MediaTimeOps::compare(a0.video->wanted, kZero) > 0
                  && MediaTimeOps::compare(a0.video->sourceSpan, kZero) > 0,
              QStringLiteral("Cam A has real material to insert"));
        check(videoURL(a0) == camA.videoURL, QStringLiteral("Cam A resolves to its OWN video file"));
        // 579999/48000 s is about 12.083 s. It is expected unclamped, as a positive seek into the
        // shared WAV.
        checkMediaTime(audioField(a0, &AP::start), media(579999, 48000),
                       QStringLiteral("Cam A: sound-anchor offset is 579999/48000s (12.083s) — NOT clamped to 0 "
                                      "like the legacy formula"));

        // Cam B is resolved with index 0 as well, so its result cannot come from the index
        // pointing at it.
        const auto b0 = plan(camB, g, 0);
        checkMediaTime(videoField(b0, &VP::rawStart), kZero,
                       QStringLiteral("Cam B: own-camera geometry gives rawStart == 0, independent of Cam A"));
        check(videoURL(b0) == camB.videoURL, QStringLiteral("Cam B resolves to its OWN video file"));
        // 353999/48000 s is about 7.375 s. It is the same WAV as Cam A but a different seek,
        // because each camera's own in-point drives it.
        checkMediaTime(audioField(b0, &AP::start), media(353999, 48000),
                       QStringLiteral("Cam B: sound-anchor offset is 353999/48000s (7.375s) — different from Cam "
                                      "A's despite sharing the same audio file, because the two cameras' own "
                                      "in-points differ"));

        // Index 1 would name Cam B in this group. For a sync-clip the plan must still use Cam A's
        // file and geometry.
        const auto a1 = plan(camA, g, 1);
        check(videoURL(a1) == camA.videoURL,
              QStringLiteral("a stray activeCameraIndex is ignored for a sync-clip — always its own picture"));
        checkMediaTime(videoField(a1, &VP::rawStart), kZero,
                       QStringLiteral("…and rawStart stays 0, not the broken -656/24s cross-camera value"));
        check(!a1.activeCamera,
              QStringLiteral("Plan.activeCamera is nil for a sync-clip — activeCameraIndex only matters for an "
                             ".mcClip"));
    }

    header(QStringLiteral("Test 6b: sound-anchor audio offset — no-regression proof on an UN-conformed clip (real "
                          "take `40.2-14-1`, no <timeMap> at all)"));
    {
        // This camera has no conform map, so the audio offset comes from unconformed timing alone.
        const EventClipInfo cam = record({"40.2-14-1 Cam A", "172125/2s", "3812001/48000s", "/tmp/camA14.mov",
                                          "1057536000/12288s", "/tmp/r23.wav", "61958160015/720000s", "r22",
                                          "1057536000/12288s", "r23", "4130999999/48000s", "4130544001/48000s"},
                                         std::nullopt);
        const EventClipGroup g = group(QStringLiteral("40.2-14-1"), {cam}, t("3812001/48000s"),
                                       QStringLiteral("40.2-14-1"));
        const auto p = plan(cam, g, 0);
        // 227999/24000 s equals 455998/48000 s, which is 1/48000 s short of the legacy
        // 455999/48000 s. That gap is the tolerance the message states.
        checkMediaTime(audioField(p, &EventDirectMediaBuilder::AudioPlan::start), media(227999, 24000),
                       QStringLiteral("sound-anchor offset (9.4999...s) matches the legacy formula's 455999/48000s "
                                      "(9.4999...s) to within 1/48000s on un-conformed footage"));
        checkMediaTime(audioField(p, &EventDirectMediaBuilder::AudioPlan::lead), kZero,
                       QStringLiteral("…and a clip whose sound covers it from frame 0 has NO lead (the ordinary case "
                                      "stays bit-identical)"));
    }

    header(QStringLiteral("Test 6c: #579 — sound that starts AFTER the clip does becomes a LEAD, never a clamp"));
    {
        const EventClipInfo cam = record({"20-4-2", "233781/4s", "239/6s", "/tmp/A006C012.mov", "233781/4s",
                                          "/tmp/AG0925.wav", "2805456001/48000s", "r78", "233781/4s", "r79",
                                          "233781/4s", "2805456001/48000s"},
                                         std::nullopt);
        const EventClipGroup g = group(QStringLiteral("20-4-2"), {cam}, t("239/6s"), QStringLiteral("20-4-2"));
        // Here the sound starts after the clip does. The plan must express that as a positive
        // audio lead with a zero seek instead of clamping the offset.
        const auto p = plan(cam, g, 0);
        using AP = EventDirectMediaBuilder::AudioPlan;
        using VP = EventDirectMediaBuilder::VideoPlan;
        // The plan stores a non-negative seek (start) and a non-negative lead separately. start −
        // lead rebuilds the signed offset: here 0 − 84001/48000 gives -84001/48000 s.
        const std::optional<MediaTime> signedOffset =
            p.audio ? std::optional<MediaTime>(MediaTimeOps::subtract(p.audio->start, p.audio->lead)) : std::nullopt;
        checkMediaTime(signedOffset, media(-84001, 48000),
                       QStringLiteral("#579: the signed sound offset is negative (-84001/48000s = -1.750021s), not 0"));
        // 84001/48000 s is about 1.750021 s. At 24 fps that is 42.0005 frames of head silence.
        checkMediaTime(audioField(p, &AP::lead), media(84001, 48000),
                       QStringLiteral("#579: that becomes 1.750021s (42.0005 frames@24) of head silence"));
        checkMediaTime(audioField(p, &AP::start), kZero,
                       QStringLiteral("#579: and the in-file seek is the WAV's own first sample — correct, it has "
                                      "nothing earlier"));
        // The lead is audio-only: the video keeps rawStart 0 and no lead, so picture timing is
        // untouched.
        checkMediaTime(videoField(p, &VP::rawStart), kZero,
                       QStringLiteral("#579: the picture is unaffected — it covers the clip from frame 0, as it did "
                                      "before"));
        checkMediaTime(videoField(p, &VP::lead), kZero,
                       QStringLiteral("#579: …so the video track keeps no lead of its own"));
    }

    header(QStringLiteral("Test 6e: #579 — the waveform draws the silent head instead of sliding the clip's audio "
                          "left"));
    {
        // 600 decoded samples: the first 60 at full scale (a burst), the other 540 silent.
        std::vector<float> samples(600, 0.0f);
        for (int i = 0; i < 60; ++i)
            samples[i] = 1.0f;
        // e1 passes a 400-sample lead and e2 passes 0. Both ask for 1000 bins, which here map
        // one-to-one onto clip samples, so decoded sample i should land in bin i + 400 for e1.
        const auto e1 = WaveformState::envelope(samples.data(), 1, 600, 1000, 400);
        const auto e2 = WaveformState::envelope(samples.data(), 1, 600, 1000, 0);
        // Returns false when the list is shorter than `to`. A short envelope therefore fails the
        // check instead of being indexed out of range.
        const auto all = [](const QList<float>& bins, int from, int to, auto predicate) {
            if (bins.size() < to)
                return false;
            for (int i = from; i < to; ++i) {
                if (!predicate(bins[i]))
                    return false;
            }
            return true;
        };
        // Silence must be exactly zero, while loud only needs to exceed 0.99. That threshold
        // accepts the 1.0 burst.
        const auto silent = [](float v) { return v == 0.0f; };
        const auto loud = [](float v) { return v > 0.99f; };
        check(e1.peaks.size() == 1000, QStringLiteral("#579: bin geometry still comes from the FULL clip duration"));
        check(all(e1.peaks, 0, 400, silent), QStringLiteral("#579: the 400-sample silent head is drawn as silence"));
        // Burst samples 0..59 shifted by the 400-sample lead land in bins 400..459.
        check(all(e1.peaks, 400, 460, loud),
              QStringLiteral("#579: the burst lands at clip samples 400..<460 — where the player puts it"));
        // Decoded silent samples 60..599 plus the 400-sample lead fill bins 460..999, so they must
        // stay zero.
        check(all(e1.peaks, 460, 1000, silent),
              QStringLiteral("#579: and nothing is drawn past the decoded material"));
        // With no lead the burst stays in bins 0..59, as it did before the lead parameter existed.
        check(all(e2.peaks, 0, 60, loud),
              QStringLiteral("#579: leadSamples defaults to 0 — every existing call site renders bit-identically"));
    }
}

// Resolves plans for an mc-clip with the active camera index picking the angle. A negative
// rawStart becomes a black lead, and wanted shrinks by that lead: wanted = duration − lead, with
// sourceSpan equal to wanted.
void MulticamSyncTests::runViewedMCClipTests()
{
    using VP = EventDirectMediaBuilder::VideoPlan;
    // Gives an empty name when the plan has no active camera, so the name comparison fails instead
    // of dereferencing nil.
    const auto activeName = [](const EventDirectMediaBuilder::Plan& p) {
        return p.activeCamera ? p.activeCamera->clipName : QString();
    };
    // Builds the expected URL the same way a local file path would be, for comparison with
    // videoURL.
    const auto mediaURL = [](const char* path) { return std::optional<QUrl>(QUrl::fromLocalFile(QString::fromUtf8(path))); };

    const EventClipGroup g = take20_10_1();
    // Resolves the group's mcClip under the group's name, with start and duration parsed by t().
    // index is the active camera index.
    const auto resolve = [](const EventClipGroup& group, const char* start, const char* duration, int index) {
        return EventDirectMediaBuilder::resolve(group.groupName, t(start), t(duration), group.mcClip, group, index);
    };

    header(QStringLiteral("Test 12: 20-10-1, viewing the mc-clip, anchor camera (activeCameraIndex 0) — task #42 "
                          "pattern"));
    // 10 s at 24 fps is 240 frames, which is the wanted value below.
    const auto p0 = resolve(g, "1561801/24s", "10s", 0);
    check(activeName(p0) == QLatin1String("20-10-1 A"), QStringLiteral("picker at index 0 resolves camera A"));
    check(videoURL(p0) == mediaURL("/tmp/r545.mov"),
          QStringLiteral("video source is Cam A's own multicam-angle asset file (r545), not the browser clip name"));
    checkMediaTime(videoField(p0, &VP::rawStart), kZero, QStringLiteral("Cam A (the anchor) keeps its legacy zero offset"));
    checkMediaTime(videoField(p0, &VP::lead), kZero, QStringLiteral("…so there is no black lead-in"));
    checkMediaTime(videoField(p0, &VP::videoStart), kZero, QStringLiteral("…and the seek position is the file's own start"));
    checkMediaTime(videoField(p0, &VP::wanted), media(240, 24), QStringLiteral("wanted = the full 10s clip duration (no lead)"));
    checkMediaTime(videoField(p0, &VP::sourceSpan), media(240, 24), QStringLiteral("sourceSpan == wanted (no conform on this take)"));
    // The fixture sets no audio URL, so the plan carries no audio part.
    check(!p0.audio, QStringLiteral("fixture never sets audioURL — no audio plan"));

    header(QStringLiteral("Test 13: same take, camera switched to B (activeCameraIndex 1) — task #46 + #49 together"));
    const auto p1 = resolve(g, "1561801/24s", "10s", 1);
    check(activeName(p1) == QLatin1String("20-10-1 B"),
          QStringLiteral("picker at index 1 actually resolves camera B — the literal #46 symptom (pre-fix this stayed "
                         "A regardless of index)"));
    check(videoURL(p1) == mediaURL("/tmp/r546.mov"),
          QStringLiteral("video source is Cam B's own multicam-angle asset file (r546)"));
    // Same -147/24 s as Test 3's corrected offset for camera B.
    checkMediaTime(videoField(p1, &VP::rawStart), media(-147, 24), QStringLiteral("the corrected offset (matches Test 3's newB)"));
    // lead = −rawStart = 147/24 s = 6.125 s. videoStart is clamped to 0 because the file has
    // nothing before its start.
    checkMediaTime(videoField(p1, &VP::lead), media(147, 24), QStringLiteral("6.125s of black lead-in — matches the code's own comment"));
    checkMediaTime(videoField(p1, &VP::videoStart), kZero, QStringLiteral("clamped seek position"));
    // wanted = 240 − 147 = 93 frames, and sourceSpan equals it because there is no conform map.
    checkMediaTime(videoField(p1, &VP::wanted), media(93, 24), QStringLiteral("240/24 - 147/24"));
    checkMediaTime(videoField(p1, &VP::sourceSpan), media(93, 24), QStringLiteral("no conform on this take"));

    header(QStringLiteral("Test 14: 20-12-1, both cameras, larger duration (extra symmetry, trimmed-head-is-A case)"));
    const EventClipGroup g2 = take20_12_1();
    // 20 s is 480 frames at 24. Camera A's rawStart of -311 frames gives lead 311 and wanted 480 −
    // 311 = 169.
    const auto q0 = resolve(g2, "260729/4s", "20s", 0);
    checkMediaTime(videoField(q0, &VP::rawStart), media(-311, 24),
                   QStringLiteral("camera A keeps its legacy anchor (-12.958s, matches Test 4)"));
    checkMediaTime(videoField(q0, &VP::lead), media(311, 24), QStringLiteral("lead == |rawStart|"));
    checkMediaTime(videoField(q0, &VP::wanted), media(169, 24), QStringLiteral("480/24 - 311/24"));
    checkMediaTime(videoField(q0, &VP::sourceSpan), media(169, 24), QStringLiteral("no conform on this take"));
    const auto q1 = resolve(g2, "260729/4s", "20s", 1);
    checkMediaTime(videoField(q1, &VP::rawStart), media(-479, 24),
                   QStringLiteral("camera B moves by the measured 479-frame correction (matches Test 4)"));
    checkMediaTime(videoField(q1, &VP::lead), media(479, 24), QStringLiteral("lead == |rawStart|"));
    // Camera B: 480 − 479 leaves one frame of real material after its 479-frame lead.
    checkMediaTime(videoField(q1, &VP::wanted), media(1, 24), QStringLiteral("480/24 - 479/24 — barely any material left"));
    checkMediaTime(videoField(q1, &VP::sourceSpan), media(1, 24), QStringLiteral("no conform on this take"));
}
