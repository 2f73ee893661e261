/*
 * These tests check the event import records: exact-time JSON strings, ConformMap line mapping,
 * clip and angle records, clip groups, takes and the whole EventImportResult. Each record is built
 * from an Init struct, read back with fromJson, and compared with ==. Time values are compared as
 * exact fractions, so the expectations are rational numbers and not rounded decimals. The geometry
 * tests trace one moment from clip to clip through shared picture or sound assets, or through a
 * bridging clip. Other tests trace it through the multicam angles.
 */
#include "model/event/EventImportResult.h"

#include "core/JsonEncoding.h"
#include "model/JsonCoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Parses a time literal such as "25/2s". A bad literal records a test failure that names the text,
// then returns a default ExactTime so the calling test keeps running.
ExactTime t(const char* text)
{
    auto parsed = ExactTime::parse(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed.value_or(ExactTime());
}

// Builds a minimal syncClip with a 10s duration. Geometry tests then set only the asset refs and
// in-points they need.
EventClipInfo clipNamed(const QString& name)
{
    EventClipInfo::Init init;
    init.clipName = name;
    init.duration = ExactTime(10);
    init.clipType = EventClipInfo::ClipType::syncClip;
    return EventClipInfo(init);
}

// The angle's id and assetRef come from the clip name with fixed suffixes, so each call gives a
// distinct, predictable angle. The three time literals go through t().
EventAngleInfo angle(const QString& clipName, const char* sourceAtZero, const char* clipSpaceAtZero,
                     const char* assetStart, const QString& url)
{
    EventAngleInfo::Init init;
    init.angleID = clipName + QStringLiteral("-id");
    init.angleName = clipName;
    init.clipName = clipName;
    init.videoURL = QUrl::fromLocalFile(url);
    init.sourceAtAngleZero = t(sourceAtZero);
    init.clipSpaceAtAngleZero = t(clipSpaceAtZero);
    init.assetStart = t(assetStart);
    init.assetRef = clipName + QStringLiteral("-asset");
    return EventAngleInfo(init);
}

}

// ---------------------------------------------------------------------------------------------
// Conform map

TEST(ConformMapTest, OffsetsAndTimesAreExact)
{
    // The arguments are output start, output end, source start, source end. Output 0..24 maps onto
    // source 0..25, so offsets scale by 25/24, and 12s becomes 25/2s.
    const ConformMap slow{t("0s"), t("24s"), t("0s"), t("25s")};
    EXPECT_EQ(slow.sourceOffset(t("12s")), t("25/2s"));
    EXPECT_EQ(slow.outputOffset(t("25/2s")), t("12s"));

    // sourceTime adds the start points: 100 + (22 - 10) * 25/24 = 100 + 25/2 = 225/2.
    const ConformMap shifted{t("10s"), t("34s"), t("100s"), t("125s")};
    EXPECT_EQ(shifted.sourceTime(t("22s")), t("225/2s"));

    // Descending points are a valid line as well.
    const ConformMap descending{t("24s"), t("0s"), t("25s"), t("0s")};
    // The slope is (0 - 25) / (0 - 24) = 25/24, the same as the ascending map.
    EXPECT_EQ(descending.sourceOffset(t("12s")), t("25/2s"));
}

TEST(ConformMapTest, SourceSpanKeepsInvalidMediaTimes)
{
    const ConformMap slow{t("0s"), t("24s"), t("0s"), t("25s")};
    // MediaTime holds a value and a timescale. {12, 1} scaled by 25/24 becomes 25/2, kept as the
    // reduced pair {25, 2}.
    EXPECT_EQ(slow.sourceSpan(MediaTime{24, 1}), (MediaTime{25, 1}));
    EXPECT_EQ(slow.sourceSpan(MediaTime{12, 1}), (MediaTime{25, 2}));
    // Timescales of 0 and -3 mark invalid media times. Both come back unchanged instead of being
    // scaled.
    EXPECT_EQ(slow.sourceSpan(MediaTime{7, 0}), (MediaTime{7, 0}));
    EXPECT_EQ(slow.sourceSpan(MediaTime{7, -3}), (MediaTime{7, -3}));
}

TEST(ConformMapTest, DegenerateStoredMapLeavesOffsetsUnchanged)
{
    // Equal output (or source) times cannot come from a timeMap; a damaged stored map must not
    // divide by zero.
    const ConformMap flat{t("5s"), t("5s"), t("0s"), t("10s")};
    // The output span 5..5 is empty, so no slope exists. The offset passes through as 3s.
    EXPECT_EQ(flat.sourceOffset(t("3s")), t("3s"));
    const ConformMap flatSource{t("0s"), t("10s"), t("7s"), t("7s")};
    EXPECT_EQ(flatSource.outputOffset(t("3s")), t("3s"));
}

TEST(ConformMapTest, JsonRoundTripAndEquality)
{
    // The source start 1001/24000s checks that a fractional start survives both the string form
    // and the hash.
    const ConformMap map{t("0s"), t("24s"), t("1001/24000s"), t("25s")};
    const QJsonObject json = map.toJson();
    EXPECT_EQ(json.value("sourceStart").toString(), "1001/24000s");
    EXPECT_EQ(ConformMap::fromJson(json), map);
    EXPECT_EQ(qHash(map), qHash(ConformMap::fromJson(json)));

    // Every one of the four endpoints is required when reading.
    QJsonObject missing = json;
    missing.remove("outputEnd");
    EXPECT_THROW(ConformMap::fromJson(missing), JsonDecodingError);
}

// ---------------------------------------------------------------------------------------------
// Time strings

TEST(EventJsonTimeTest, WritesLowestTermsAndReadsStrictly)
{
    EventClipInfo::Init init;
    init.clipName = "c";
    const struct {
        ExactTime value;
        const char* text;
    } written[] = {
        {ExactTime(2, 4), "1/2s"},
        {ExactTime(48, 24), "2s"},
        {ExactTime(-1, 2), "-1/2s"},
        {ExactTime(1001, 24000), "1001/24000s"},
        {ExactTime(3600), "3600s"},
    };
    // Each row is written and read back. The written text is always in lowest terms, with a
    // "/denominator" only when the denominator is not 1, so 2/4 is written as "1/2s" and 48/24 as
    // "2s".
    for (const auto& row : written) {
        init.sourceStartTC = row.value;
        const QJsonObject json = EventClipInfo(init).toJson();
        EXPECT_EQ(json.value("sourceStartTC").toString(), QString::fromLatin1(row.text));
        EXPECT_EQ(EventClipInfo::fromJson(json).sourceStartTC, row.value) << row.text;
    }

    // Reading is more lenient than writing in two ways: a whole number needs no denominator, and a
    // leading plus sign is accepted. "+3/6s" is reduced to 1/2.
    QJsonObject json = EventClipInfo(init).toJson();
    json.insert("sourceStartTC", "12s");
    EXPECT_EQ(EventClipInfo::fromJson(json).sourceStartTC, ExactTime(12, 1));
    json.insert("sourceStartTC", "+3/6s");
    EXPECT_EQ(EventClipInfo::fromJson(json).sourceStartTC, ExactTime(1, 2));

    // The rejected forms are a zero denominator, a missing "s" suffix, a bare suffix, a numerator
    // too large to hold, and a leading space. Every one must fail as dataCorrupted with the same
    // description.
    for (const char* bad : {"1/0s", "12", "s", "1/2", "99999999999999999999s", " 1s"}) {
        json.insert("sourceStartTC", QString::fromLatin1(bad));
        try {
            EventClipInfo::fromJson(json);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const JsonDecodingError& error) {
            EXPECT_EQ(error.kind(), JsonDecodingError::Kind::dataCorrupted) << bad;
            EXPECT_EQ(error.description(), "Invalid time format") << bad;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Clip record

TEST(EventClipInfoTest, ConstructorDerivesRejectFlagAndAngleKey)
{
    EventClipInfo::Init init;
    init.clipName = "A";
    // The reject flag follows the range list: with no list it stays absent, with an empty list it
    // is false, and with any range it is true.
    EXPECT_FALSE(EventClipInfo(init).isFCPXReject.has_value());
    init.fcpxRejectRanges = QList<TimeRange>{};
    EXPECT_EQ(EventClipInfo(init).isFCPXReject, false);
    init.fcpxRejectRanges = QList<TimeRange>{{1.0, 2.0}};
    EXPECT_EQ(EventClipInfo(init).isFCPXReject, true);

    // The angle key falls back in order: an explicit angleKey, then videoAssetRef, then clipName.
    EXPECT_EQ(EventClipInfo(init).angleKey, "A");
    init.videoAssetRef = "r7";
    EXPECT_EQ(EventClipInfo(init).angleKey, "r7");
    init.angleKey = "camA";
    EXPECT_EQ(EventClipInfo(init).angleKey, "camA");

    // Every construction draws a fresh, non-null id, even from an identical Init.
    EXPECT_NE(EventClipInfo(init).id, EventClipInfo(init).id);
    EXPECT_FALSE(EventClipInfo(init).id.isNull());
}

TEST(EventClipInfoTest, MediaURLsListsSoundThenPicture)
{
    EventClipInfo::Init init;
    init.clipName = "A";
    const QUrl file = QUrl::fromLocalFile("/m/a.mov");
    init.videoURL = file;
    init.audioURL = file;
    // The sound URL comes first, then the picture URL. When both name the same file, the list
    // keeps both entries instead of removing the duplicate.
    EXPECT_EQ(EventClipInfo(init).mediaURLs(), (QList<QUrl>{file, file}));
    init.audioURL = QUrl::fromLocalFile("/m/a.wav");
    EXPECT_EQ(EventClipInfo(init).mediaURLs(), (QList<QUrl>{QUrl::fromLocalFile("/m/a.wav"), file}));
    init.videoURL.reset();
    init.audioURL.reset();
    // With neither URL set, the list is empty, not one holding empty URLs.
    EXPECT_TRUE(EventClipInfo(init).mediaURLs().isEmpty());
}

TEST(EventClipInfoTest, JsonOmitsAbsentKeysAndRoundTrips)
{
    EventClipInfo::Init init;
    init.clipName = "40.2-12-1 Cam A 24FPS";
    init.sourceStartTC = ExactTime(3600);
    init.duration = ExactTime(1001, 24);
    init.clipType = EventClipInfo::ClipType::syncClip;
    const EventClipInfo bare(init);
    const QJsonObject json = bare.toJson();
    // Optional fields left unset are left out of the object entirely, instead of being written as
    // null.
    for (const char* key : {"conform", "isFCPXReject", "fcpxRejectRanges", "soundAssetRef", "soundInPoint",
                            "soundAssetStart", "videoURL", "sceneNumber", "sourceDeclaresNoAudio"})
        EXPECT_FALSE(json.contains(QLatin1String(key))) << key;
    EXPECT_EQ(json.value("clipType").toString(), "syncClip");
    EXPECT_EQ(json.value("angleKey").toString(), "40.2-12-1 Cam A 24FPS");
    // The id is written in the shared encoder's UUID form, which is upper case.
    EXPECT_EQ(json.value("id").toString(), JsonEncoding::uuidToString(bare.id));
    EXPECT_EQ(json.value("id").toString(), json.value("id").toString().toUpper());

    init.videoURL = QUrl::fromLocalFile("/Volumes/Day 1/A001.mov");
    init.conform = ConformMap{ExactTime(0), ExactTime(24), ExactTime(0), ExactTime(25)};
    init.fcpxRejectRanges = QList<TimeRange>{{2.0, 5.0}};
    init.soundAssetRef = "r4";
    init.soundInPoint = ExactTime(3800);
    init.soundAssetStart = ExactTime(0);
    init.sourceDeclaresNoVideo = false;
    const EventClipInfo full(init);
    const QJsonObject fullJson = full.toJson();
    // The local path is stored as a file URL, with the space percent-encoded.
    EXPECT_EQ(fullJson.value("videoURL").toString(), "file:///Volumes/Day%201/A001.mov");
    EXPECT_EQ(EventClipInfo::fromJson(fullJson), full);
    // Byte-equal through the shared encoder.
    EXPECT_EQ(JsonEncoding::encode(EventClipInfo::fromJson(fullJson).toJson()), JsonEncoding::encode(fullJson));
}

TEST(EventClipInfoTest, ReadingKeepsStoredValuesAndFailsOnRequiredKeys)
{
    // A record written before the sound fields existed.
    QJsonObject legacy{{"id", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
                       {"clipName", "Old"},
                       {"sourceStartTC", "0s"},
                       {"duration", "10s"},
                       {"clipType", "assetClip"},
                       {"audioSrcChannel", 1},
                       {"videoAssetRef", "r2"},
                       {"isFCPXReject", true},
                       {"someFutureKey", 42}};
    // Keys the reader does not know, such as someFutureKey, are ignored instead of causing an
    // error.
    const EventClipInfo old = EventClipInfo::fromJson(legacy);
    EXPECT_EQ(JsonEncoding::uuidToString(old.id), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_FALSE(old.angleKey.has_value());          // not derived on reading
    EXPECT_EQ(old.isFCPXReject, true);               // kept as stored, without ranges
    EXPECT_FALSE(old.fcpxRejectRanges.has_value());
    EXPECT_FALSE(old.soundInPoint.has_value());
    EXPECT_FALSE(old.sourceDeclaresNoAudio.has_value());

    QJsonObject withNull = legacy;
    withNull.insert("sceneNumber", QJsonValue::Null);
    // An explicit JSON null for an optional key reads as absent.
    EXPECT_FALSE(EventClipInfo::fromJson(withNull).sceneNumber.has_value());

    // Each listed key is required on its own: removing any single one makes reading throw.
    for (const char* key : {"id", "clipName", "sourceStartTC", "duration", "clipType", "audioSrcChannel"}) {
        QJsonObject missing = legacy;
        missing.remove(QLatin1String(key));
        EXPECT_THROW(EventClipInfo::fromJson(missing), JsonDecodingError) << key;
    }
    QJsonObject badType = legacy;
    // Enum names are matched case-sensitively, so "syncclip" is not syncClip.
    badType.insert("clipType", "syncclip");
    EXPECT_THROW(EventClipInfo::fromJson(badType), JsonDecodingError);
    QJsonObject badUrl = legacy;
    // A URL key that is present must hold a usable URL. An empty string is an error, not an absent
    // value.
    badUrl.insert("audioURL", "");
    EXPECT_THROW(EventClipInfo::fromJson(badUrl), JsonDecodingError);
    QJsonObject wrongKind = legacy;
    // Values are checked by JSON type, so the channel given as the string "1" is rejected.
    wrongKind.insert("audioSrcChannel", "1");
    EXPECT_THROW(EventClipInfo::fromJson(wrongKind), JsonDecodingError);
}

// ---------------------------------------------------------------------------------------------
// Geometry between clips

TEST(EventClipGeometryTest, PictureAnchorMapping)
{
    EventClipInfo a = clipNamed("A");
    EventClipInfo b = clipNamed("B");
    a.videoAssetRef = b.videoAssetRef = "r2";
    a.sourceInPoint = ExactTime(100);
    b.sourceInPoint = ExactTime(90);
    // Both clips share picture asset r2. Time 5 in A is source 105, and 105 - 90 puts it at 15 in
    // B.
    EXPECT_EQ(a.mapClipRelativeTime(ExactTime(5), b), ExactTime(15));

    b.conform = ConformMap{ExactTime(0), ExactTime(24), ExactTime(0), ExactTime(25)};
    // B's conform map turns source offset 15 into output offset 15 * 24/25 = 72/5.
    EXPECT_EQ(a.mapClipRelativeTime(ExactTime(5), b), t("72/5s"));

    // Exact both ways.
    const auto there = a.mapClipRelativeTime(t("1001/24000s"), b);
    ASSERT_TRUE(there);
    EXPECT_EQ(b.mapClipRelativeTime(*there, a), t("1001/24000s"));

    // Without a shared picture asset, or without either in-point, the mapping has no anchor and
    // gives nothing.
    b.videoAssetRef = "r3";
    EXPECT_FALSE(a.mapClipRelativeTime(ExactTime(5), b));
    b.videoAssetRef = "r2";
    b.sourceInPoint.reset();
    EXPECT_FALSE(a.mapClipRelativeTime(ExactTime(5), b));
}

TEST(EventClipGeometryTest, SoundAndBridgeMapping)
{
    EventClipInfo a = clipNamed("A");
    EventClipInfo b = clipNamed("B");
    a.videoAssetRef = "r2";
    b.videoAssetRef = "r3";
    a.soundAssetRef = b.soundAssetRef = "s1";
    a.soundInPoint = ExactTime(200);
    b.soundInPoint = ExactTime(210);
    // The clips share only sound asset s1. Time 15 in A is sound 215, and 215 - 210 gives 5 in B.
    // An empty bridge list is enough here.
    EXPECT_EQ(a.map(ExactTime(15), b, {}), ExactTime(5));

    // Share nothing: only a bridge with the picture of one and the sound of the other helps.
    EventClipInfo camera = clipNamed("camera file");
    camera.videoAssetRef = "r2";
    camera.sourceInPoint = ExactTime(100);
    EventClipInfo mc = clipNamed("mc");
    mc.soundAssetRef = "s1";
    mc.soundInPoint = ExactTime(500);
    // Camera has only picture and mc has only sound, so with no bridge there is no path between
    // them.
    EXPECT_FALSE(camera.map(ExactTime(1), mc, {}));

    EventClipInfo bridge = clipNamed("sync");
    bridge.videoAssetRef = "r2";
    bridge.sourceInPoint = ExactTime(90);
    bridge.soundAssetRef = "s1";
    bridge.soundInPoint = ExactTime(480);
    // camera 1s -> sync 11s -> sound 491s -> mc 11 - 20 = -9s
    EXPECT_EQ(camera.map(ExactTime(1), mc, {clipNamed("unrelated"), bridge}), ExactTime(-9));
    // and back: sound first, then picture
    EXPECT_EQ(mc.map(ExactTime(-9), camera, {bridge}), ExactTime(1));
}

TEST(EventClipGeometryTest, SoundShiftFrames)
{
    EventClipInfo a = clipNamed("A");
    EventClipInfo b = clipNamed("B");
    b.soundInPoint = ExactTime(100);
    const struct {
        ExactTime difference;
        int64_t frames;
    } rows[] = {{ExactTime(1, 48), 1}, {ExactTime(-1, 48), -1}, {ExactTime(1, 2), 12}, {ExactTime(0), 0}};
    for (const auto& row : rows) {
        a.soundInPoint = ExactTime(100) + row.difference;
        EXPECT_EQ(a.soundShiftFrames(b, 24.0), row.frames) << row.difference.toString().toStdString();
    }
    a.soundInPoint.reset();
    // A missing sound in-point on either clip gives no shift.
    EXPECT_FALSE(a.soundShiftFrames(b, 24.0));
    EXPECT_FALSE(b.soundShiftFrames(a, 24.0));
    a.soundInPoint = ExactTime(101);
    // A zero frame rate also gives no shift instead of a result.
    EXPECT_FALSE(a.soundShiftFrames(b, 0.0));
}

TEST(EventClipGeometryTest, TakeSoundSpan)
{
    EventClipGroup::Init init;
    init.groupName = "take";
    init.duration = ExactTime(10);
    EventClipInfo first = clipNamed("first");
    first.duration = ExactTime(10);
    first.soundInPoint = ExactTime(100);
    EventClipInfo second = clipNamed("second");
    second.duration = ExactTime(5);
    second.soundInPoint = ExactTime(98);
    EventClipInfo mc = clipNamed("mc");
    mc.duration = ExactTime(12);
    mc.soundInPoint = ExactTime(101);
    EventClipInfo silent = clipNamed("silent");
    silent.duration = ExactTime(100);
    init.cameras = {first, second, silent};
    init.mcClip = mc;
    // Spans are measured from the first camera's sound in-point of 100. "second" starts at 98 -
    // 100 = -2, and mc ends at 101 + 12 - 100 = 13. The silent camera has no sound in-point and
    // adds nothing, despite its 100s duration.
    EXPECT_EQ(EventClipGroup(init).takeSoundSpan(), (EventClipGroup::SoundSpan{ExactTime(-2), ExactTime(13)}));

    // Once the first camera has no sound in-point, the span falls back to 0 through the group
    // duration of 10.
    init.cameras.first().soundInPoint.reset();
    EXPECT_EQ(EventClipGroup(init).takeSoundSpan(), (EventClipGroup::SoundSpan{ExactTime(0), ExactTime(10)}));
    // An empty camera list gives the same fallback.
    init.cameras.clear();
    EXPECT_EQ(EventClipGroup(init).takeSoundSpan(), (EventClipGroup::SoundSpan{ExactTime(0), ExactTime(10)}));
}

// ---------------------------------------------------------------------------------------------
// Angles

TEST(EventAngleTest, FileOffsetAndSoundInPoint)
{
    EventAngleInfo a = angle("Cam A", "3600s", "0s", "3590s", "/m/a.mov");
    // The file offset is sourceAtAngleZero - assetStart + angle time: 3600 - 3590 + 5 = 15.
    EXPECT_EQ(a.fileOffset(ExactTime(5)), ExactTime(15));
    a.conform = ConformMap{ExactTime(0), ExactTime(1), ExactTime(0), ExactTime(2)};
    // The conform map scales only the angle time, here doubled from 5 to 10. The fixed 10s gap to
    // the asset start is not scaled, so the result is 20.
    EXPECT_EQ(a.fileOffset(ExactTime(5)), ExactTime(20));
    EXPECT_FALSE(a.soundInPoint(ExactTime(5)));
    a.soundAtAngleZero = ExactTime(700);
    EXPECT_EQ(a.soundInPoint(ExactTime(5)), ExactTime(705));   // never conformed
}

TEST(EventAngleTest, MatchAngleWithNKFallback)
{
    const QList<EventAngleInfo> angles = {angle("40.2-13-1", "0s", "0s", "0s", "/m/1.mov"),
                                          angle("40.2-13-1 NK", "0s", "0s", "0s", "/m/2.mov"),
                                          angle("29-1-1", "0s", "0s", "0s", "/m/3.mov")};
    // An exact name match wins, so the " NK" angle is chosen over "40.2-13-1".
    EXPECT_EQ(EventClipGroup::matchAngle("40.2-13-1 NK", angles)->videoURL, QUrl::fromLocalFile("/m/2.mov"));
    // With no exact match, a trailing " NK" is dropped and the base name is looked up again.
    EXPECT_EQ(EventClipGroup::matchAngle("29-1-1 NK", angles)->videoURL, QUrl::fromLocalFile("/m/3.mov"));
    // The fallback needs exactly " NK", with the space and in upper case. Any other form finds
    // nothing, as does an empty list.
    EXPECT_FALSE(EventClipGroup::matchAngle("29-1-1NK", angles));
    EXPECT_FALSE(EventClipGroup::matchAngle("29-1-1 nk", angles));
    EXPECT_FALSE(EventClipGroup::matchAngle("x", {}));
}

TEST(EventAngleTest, VideoSourceThroughAnglesAndAnchor)
{
    // Camera A at angle zero: its file at 3600 - 3590 = 10s; camera B at 3700 - 3600 = 100s.
    EventAngleInfo angleA = angle("cam a", "3600s", "3600s", "3590s", "/m/a.mov");
    EventAngleInfo angleB = angle("cam b", "3700s", "98s", "3600s", "/m/b.mov");
    EventClipGroup::Init init;
    init.groupName = "take";
    init.angles = QList<EventAngleInfo>{angleA, angleB};
    init.multicamTCStart = ExactTime(0);
    EventClipInfo camA = clipNamed("cam a");
    camA.videoStartTC = ExactTime(3590);          // agrees with its angle: correction 0
    EventClipInfo camB = clipNamed("cam b");
    EventClipInfo mc = clipNamed("mc");
    init.cameras = {camA, camB};
    init.mcClip = mc;
    EventClipGroup group(init);

    // Viewing camera A's own clip at 3605s: angle time 5s.
    auto source = group.videoSource("cam b", "cam a", ExactTime(3605), camA);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->url, QUrl::fromLocalFile("/m/b.mov"));
    EXPECT_EQ(source->sourceOffset, ExactTime(105));

    // The anchor camera's own picture sits 2s later in its file than its angle says.
    EventClipInfo shiftedAnchor = camA;
    shiftedAnchor.videoStartTC = ExactTime(3588);
    // The anchor's videoStartTC is 3588 against its angle's asset start of 3590, so a correction
    // of 2 moves B's offset to 107.
    EXPECT_EQ(group.videoSource("cam b", "cam a", ExactTime(3605), shiftedAnchor)->sourceOffset, ExactTime(107));

    // Viewing the multicam clip: angle time = C - multicamTCStart; the correction applies
    // unless the multicam clip is anchored on the angles.
    EXPECT_EQ(group.videoSource("cam b", "mc", ExactTime(5), shiftedAnchor)->sourceOffset,
              ExactTime(105) + (ExactTime(5) - ExactTime(3588)) - ExactTime(15));
    // Anchoring the multicam clip on the angles drops the videoStartTC correction, leaving the
    // plain 105.
    group.mcAnchoredOnAngles = true;
    EXPECT_EQ(group.videoSource("cam b", "mc", ExactTime(5), shiftedAnchor)->sourceOffset, ExactTime(105));

    // Missing pieces give nothing.
    EXPECT_FALSE(group.videoSource("cam b", "mc", ExactTime(5), std::nullopt));
    EXPECT_FALSE(group.videoSource("cam b", "mc", ExactTime(5), camB));          // no videoStartTC
    EXPECT_FALSE(group.videoSource("cam z", "mc", ExactTime(5), camA));
    EXPECT_FALSE(group.videoSource("cam b", "elsewhere", ExactTime(5), camA));
    // A missing multicamTCStart gives nothing even when viewing a camera clip, whose angle time
    // does not use that start.
    group.multicamTCStart.reset();
    EXPECT_FALSE(group.videoSource("cam b", "cam a", ExactTime(3605), camA));
}

// ---------------------------------------------------------------------------------------------
// Group and result records

TEST(EventClipGroupTest, ConstructorAndDerivedFlags)
{
    EventClipGroup::Init init;
    init.groupName = "29T3-1-1 24FPS";
    // When no takeName is given, it is copied from groupName.
    EXPECT_EQ(EventClipGroup(init).takeName, "29T3-1-1 24FPS");
    init.takeName = "29T3-1-1";
    EXPECT_EQ(EventClipGroup(init).takeName, "29T3-1-1");

    EventClipGroup empty(init);
    // With no cameras at all, none of the derived flags is true.
    EXPECT_FALSE(empty.hasNoAudioBySource());
    EXPECT_FALSE(empty.hasNoVideoBySource());
    EXPECT_FALSE(empty.isPictureOnlyConformVariant());

    const QUrl file = QUrl::fromLocalFile("/m/a.mov");
    EventClipInfo camera = clipNamed("cam");
    camera.videoURL = file;
    init.cameras = {camera};
    init.audioURL = file;
    EXPECT_FALSE(EventClipGroup(init).isPictureOnlyConformVariant());
    init.pairedGroupName = "29T3-1-1 48FPS";
    // The same group becomes a picture-only conform variant once it names a paired group.
    EXPECT_TRUE(EventClipGroup(init).isPictureOnlyConformVariant());

    // Wild tracks: no picture, every camera declares no video / no audio.
    EventClipInfo wild = clipNamed("wild");
    wild.sourceDeclaresNoVideo = true;
    wild.sourceDeclaresNoAudio = true;
    init.cameras = {wild};
    init.audioURL.reset();
    EXPECT_TRUE(EventClipGroup(init).hasNoVideoBySource());
    EXPECT_TRUE(EventClipGroup(init).hasNoAudioBySource());
    init.cameras.append(clipNamed("undeclared"));
    // A single camera that declares nothing clears both flags, because each flag needs every
    // camera to declare it.
    EXPECT_FALSE(EventClipGroup(init).hasNoVideoBySource());
    EXPECT_FALSE(EventClipGroup(init).hasNoAudioBySource());
}

TEST(EventImportResultTest, JsonFormRequiredKeysAndStaleRule)
{
    EventClipInfo camera = clipNamed("29T3-1-1a");
    camera.videoURL = QUrl::fromLocalFile("/m/a.mov");
    camera.audioURL = camera.videoURL;
    EventClipGroup::Init groupInit;
    groupInit.groupName = "29T3-1-1";
    groupInit.cameras = {camera};
    groupInit.duration = ExactTime(10);
    groupInit.angles = QList<EventAngleInfo>{angle("29T3-1-1a", "3600s", "0s", "3600s", "/m/a.mov")};
    groupInit.multicamTCStart = ExactTime(0);
    groupInit.mcAnchoredOnAngles = false;

    EventImportResult::Init init;
    init.eventName = "Day";
    init.clips = {camera};
    init.groups = {EventClipGroup(groupInit)};
    init.frameRate = 30000.0 / 1001.0;
    init.allMediaURLs = {QUrl::fromLocalFile("/m/a.mov")};
    init.missingMediaURLs = {QUrl::fromLocalFile("/m/a.mov")};
    init.sourceEventXML = "<fcpxml/>";
    init.schemaVersion = 4;
    const EventImportResult result(init);
    // The takes list was left unset in the Init, so the constructor builds one take per group,
    // named after the group's takeName.
    ASSERT_TRUE(result.takes.has_value());          // built from the groups when not given
    EXPECT_EQ(result.takes->size(), 1);
    EXPECT_EQ(result.takes->first().takeName, "29T3-1-1");

    // An unset libraryPath is left out of the object.
    const QJsonObject json = result.toJson();
    EXPECT_FALSE(json.contains("libraryPath"));
    EXPECT_EQ(json.value("schemaVersion").toInt(), 4);
    const EventImportResult back = EventImportResult::fromJson(json);
    EXPECT_EQ(back, result);
    EXPECT_FALSE(back.isStale());

    // A stored record without takes stays without them.
    QJsonObject noTakes = json;
    noTakes.remove("takes");
    EXPECT_FALSE(EventImportResult::fromJson(noTakes).takes.has_value());

    QJsonObject stale = json;
    stale.remove("schemaVersion");
    // A missing schemaVersion and version 3 both count as stale. Versions 4 and 5 do not.
    EXPECT_TRUE(EventImportResult::fromJson(stale).isStale());
    stale.insert("schemaVersion", 3);
    EXPECT_TRUE(EventImportResult::fromJson(stale).isStale());
    stale.insert("schemaVersion", 5);
    EXPECT_FALSE(EventImportResult::fromJson(stale).isStale());

    // Every one of these top-level keys is required.
    for (const char* key : {"eventName", "clips", "groups", "frameRate", "allMediaURLs", "missingMediaURLs",
                            "sourceEventXML"}) {
        QJsonObject missing = json;
        missing.remove(QLatin1String(key));
        EXPECT_THROW(EventImportResult::fromJson(missing), JsonDecodingError) << key;
    }
    QJsonObject groupMissing = json;
    QJsonArray groups = groupMissing.value("groups").toArray();
    QJsonObject group = groups.at(0).toObject();
    group.remove("duration");
    groups.replace(0, group);
    groupMissing.insert("groups", groups);
    // Errors inside a nested group make the whole result fail to read.
    EXPECT_THROW(EventImportResult::fromJson(groupMissing), JsonDecodingError);

    QJsonObject angleMissing = json;
    groups = angleMissing.value("groups").toArray();
    group = groups.at(0).toObject();
    QJsonArray angles = group.value("angles").toArray();
    QJsonObject firstAngle = angles.at(0).toObject();
    firstAngle.remove("clipSpaceAtAngleZero");
    angles.replace(0, firstAngle);
    group.insert("angles", angles);
    groups.replace(0, group);
    angleMissing.insert("groups", groups);
    // The same holds one level deeper, for a required key in an angle inside a group.
    EXPECT_THROW(EventImportResult::fromJson(angleMissing), JsonDecodingError);

    // Decoding through the shared document helper never throws.
    const auto decoded = JsonCoding::decodeDocument<EventImportResult>(JsonEncoding::encode(json));
    // decodeDocument reports failure through ok() and an error string instead of throwing, so the
    // test asserts on ok() before using value.
    ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
    EXPECT_EQ(*decoded.value, result);
}

// ---------------------------------------------------------------------------------------------
// Takes

TEST(EventTakeTest, JsonFormAndEquality)
{
    EventTakeAngle angleA;
    angleA.id = QUuid::createUuid();
    angleA.angleKey = "r2";
    angleA.label = "Cam A";
    angleA.clipNameByVariant = {{"24FPS", "x 24FPS"}, {"48FPS", "x 48FPS"}};
    EventTakeAngle same = angleA;
    // Copies compare equal and hash equally.
    EXPECT_EQ(angleA, same);
    EXPECT_EQ(qHash(angleA), qHash(same));
    // Each pass changes one of the four fields, and each change alone must break equality.
    for (int field = 0; field < 4; ++field) {
        EventTakeAngle other = angleA;
        switch (field) {
        case 0: other.id = QUuid::createUuid(); break;
        case 1: other.angleKey = "r3"; break;
        case 2: other.label = "Cam B"; break;
        case 3: other.clipNameByVariant.remove("48FPS"); break;
        }
        EXPECT_NE(angleA, other) << field;
    }

    EventTake take;
    take.id = QUuid::createUuid();
    take.takeName = "40.2-13-1";
    take.variants = {"24FPS", "48FPS"};
    take.donorVariant = "24FPS";
    take.angles = {angleA};
    const QJsonObject json = take.toJson();
    // An unset sceneNumber is left out of the object.
    EXPECT_FALSE(json.contains("sceneNumber"));
    // The mc clip name map is always written, as an empty object when it has no entries.
    EXPECT_TRUE(json.value("mcClipNamesByVariant").isObject());
    EXPECT_TRUE(json.value("mcClipNamesByVariant").toObject().isEmpty());
    EXPECT_EQ(EventTake::fromJson(json), take);

    QJsonObject noMap = json;
    noMap.remove("mcClipNamesByVariant");
    // On reading, that map is required even though it may be empty.
    EXPECT_THROW(EventTake::fromJson(noMap), JsonDecodingError);
    QJsonObject badAngle = json;
    QJsonArray angles = badAngle.value("angles").toArray();
    QJsonObject a = angles.at(0).toObject();
    a.remove("label");
    angles.replace(0, a);
    badAngle.insert("angles", angles);
    // A required key missing from a nested angle makes the whole take fail to read.
    EXPECT_THROW(EventTake::fromJson(badAngle), JsonDecodingError);
}
