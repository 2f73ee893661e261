/*
 * Implements the event records' behaviour: their JSON encoding and decoding, and the exact-time
 * arithmetic that relates clip, angle and file times. Each toJson writes required fields
 * unconditionally and optionals only when present. Each fromJson reads the same keys through an
 * ObjectReader rooted at the given path, so a decoding error names the key's full path. Time
 * arithmetic runs inside exactly(), which turns an ExactTimeError into an empty result, so callers
 * see overflow as no answer rather than an exception. EventClipGroup::videoSource combines
 * matchAngle with EventAngleInfo::fileOffset, and EventClipInfo::map chains the picture and sound
 * mappings through bridge clips.
 */
#include "model/event/EventImportResult.h"

#include "time/FrameMath.h"
#include "core/JsonEncoding.h"
#include "model/event/EventJson.h"
#include "model/JsonCoding.h"
#include "model/event/EventTakeBuilder.h"

#include <QJsonArray>

using JsonCoding::ObjectReader;

namespace {

// Runs an exact computation; a result outside the 64-bit range gives no answer.
template <typename F>
auto exactly(F&& compute) -> decltype(compute())
{
    // The return type is the lambda's own std::optional, so std::nullopt converts to it; only
    // ExactTimeError is caught, and any other exception passes through.
    try {
        return compute();
    } catch (const ExactTimeError&) {
        return std::nullopt;
    }
}

// An absent time leaves the key out entirely, so absent optionals are never written as JSON null.
void insertOptionalTime(QJsonObject& object, const char* key, const std::optional<ExactTime>& time)
{
    if (time)
        object.insert(QLatin1String(key), EventJson::timeValue(*time));
}

void insertOptionalUrl(QJsonObject& object, const char* key, const std::optional<QUrl>& url)
{
    if (url)
        object.insert(QLatin1String(key), EventJson::urlValue(*url));
}

// Keeps list order, so decoding the array with readUrlList gives back an equal list.
QJsonArray urlArray(const QList<QUrl>& urls)
{
    QJsonArray array;
    for (const QUrl& url : urls)
        array.append(EventJson::urlValue(url));
    return array;
}

// The key must be present and hold an array. Each element is decoded with an indexed path, so a
// bad third URL is reported at the array path with index 2, and the first bad element throws and
// abandons the whole list.
QList<QUrl> readUrlList(const ObjectReader& reader, const QString& key)
{
    const QString path = reader.pathOf(key);
    const QJsonArray array = JsonCoding::readArray(reader.require(key, "an array"), path);
    QList<QUrl> urls;
    urls.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i)
        urls.append(EventJson::readUrl(array.at(i), JsonCoding::indexPath(path, i)));
    return urls;
}

// Reads 64 bits and narrows only after a range check. A stored 4 gives 4, while 3000000000 exceeds
// int's maximum of 2147483647 and throws dataCorrupted at the key's path instead of wrapping. An
// absent key gives nullopt.
std::optional<int> optionalInt(const ObjectReader& reader, const QString& key)
{
    const auto value = reader.optionalInt64(key);
    if (!value)
        return std::nullopt;
    if (*value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        throw JsonDecodingError(JsonDecodingError::Kind::dataCorrupted, reader.pathOf(key),
                                QStringLiteral("Parsed JSON number <%1> does not fit in Int.").arg(*value));
    return static_cast<int>(*value);
}

}

// ---------------------------------------------------------------------------------------------
// EventAngleInfo

EventAngleInfo::EventAngleInfo(const Init& init)
    : id(QUuid::createUuid())
    , angleID(init.angleID)
    , angleName(init.angleName)
    , clipName(init.clipName)
    , videoURL(init.videoURL)
    , sourceAtAngleZero(init.sourceAtAngleZero)
    , clipSpaceAtAngleZero(init.clipSpaceAtAngleZero)
    , assetStart(init.assetStart)
    , assetRef(init.assetRef)
    , conform(init.conform)
    , soundAtAngleZero(init.soundAtAngleZero)
    , soundAssetRef(init.soundAssetRef)
    , soundAssetStart(init.soundAssetStart)
{
}

// The conform maps angle time into source timing before the zero point and asset start are
// applied. Without a conform: sourceAtAngleZero 3600s, assetStart 3590s and angle time 5s give
// 3600 + 5 − 3590 = 15s into the file.
std::optional<ExactTime> EventAngleInfo::fileOffset(const ExactTime& angleTime) const
{
    return exactly([&]() -> std::optional<ExactTime> {
        const ExactTime mapped = conform ? conform->sourceOffset(angleTime) : angleTime;
        return sourceAtAngleZero + mapped - assetStart;
    });
}

// Overflow comes back empty from checkedAdd itself, so this path needs no exactly() wrapper.
std::optional<ExactTime> EventAngleInfo::soundInPoint(const ExactTime& angleTime) const
{
    if (!soundAtAngleZero)
        return std::nullopt;
    return soundAtAngleZero->checkedAdd(angleTime);
}

// The stored id is written, and fromJson reads it back, so a record keeps its identity across a
// round trip instead of getting a new random one.
QJsonObject EventAngleInfo::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), JsonEncoding::uuidToString(id));
    object.insert(QStringLiteral("angleID"), angleID);
    object.insert(QStringLiteral("angleName"), angleName);
    object.insert(QStringLiteral("clipName"), clipName);
    insertOptionalUrl(object, "videoURL", videoURL);
    object.insert(QStringLiteral("sourceAtAngleZero"), EventJson::timeValue(sourceAtAngleZero));
    object.insert(QStringLiteral("clipSpaceAtAngleZero"), EventJson::timeValue(clipSpaceAtAngleZero));
    object.insert(QStringLiteral("assetStart"), EventJson::timeValue(assetStart));
    JsonCoding::insertOptional(object, QStringLiteral("assetRef"), assetRef);
    if (conform)
        object.insert(QStringLiteral("conform"), conform->toJson());
    insertOptionalTime(object, "soundAtAngleZero", soundAtAngleZero);
    JsonCoding::insertOptional(object, QStringLiteral("soundAssetRef"), soundAssetRef);
    insertOptionalTime(object, "soundAssetStart", soundAssetStart);
    return object;
}

// Starts from the default record and assigns every field, so no random id is made and no derived
// field is recomputed. A missing required key throws JsonDecodingError.
EventAngleInfo EventAngleInfo::fromJson(const QJsonValue& value, const QString& path)
{
    const ObjectReader r(value, path);
    EventAngleInfo angle;
    angle.id = r.uuid(QStringLiteral("id"));
    angle.angleID = r.string(QStringLiteral("angleID"));
    angle.angleName = r.string(QStringLiteral("angleName"));
    angle.clipName = r.string(QStringLiteral("clipName"));
    angle.videoURL = EventJson::optionalUrl(r, QStringLiteral("videoURL"));
    angle.sourceAtAngleZero = EventJson::time(r, QStringLiteral("sourceAtAngleZero"));
    angle.clipSpaceAtAngleZero = EventJson::time(r, QStringLiteral("clipSpaceAtAngleZero"));
    angle.assetStart = EventJson::time(r, QStringLiteral("assetStart"));
    angle.assetRef = r.optionalString(QStringLiteral("assetRef"));
    angle.conform = r.optionalDecode<ConformMap>(QStringLiteral("conform"));
    angle.soundAtAngleZero = EventJson::optionalTime(r, QStringLiteral("soundAtAngleZero"));
    angle.soundAssetRef = r.optionalString(QStringLiteral("soundAssetRef"));
    angle.soundAssetStart = EventJson::optionalTime(r, QStringLiteral("soundAssetStart"));
    return angle;
}

// ---------------------------------------------------------------------------------------------
// EventClipInfo

QString EventClipInfo::rawValue(ClipType type)
{
    // The switch covers every enumerator; the trailing return is reached only for a value outside
    // the enum and maps it to assetClip.
    switch (type) {
    case ClipType::syncClip: return QStringLiteral("syncClip");
    case ClipType::mcClip: return QStringLiteral("mcClip");
    case ClipType::assetClip: return QStringLiteral("assetClip");
    }
    return QStringLiteral("assetClip");
}

// The comparison is case-sensitive and exact: "SyncClip" or " syncClip" gives nullopt.
std::optional<EventClipInfo::ClipType> EventClipInfo::clipTypeFromRaw(const QString& raw)
{
    if (raw == QLatin1String("syncClip"))
        return ClipType::syncClip;
    if (raw == QLatin1String("mcClip"))
        return ClipType::mcClip;
    if (raw == QLatin1String("assetClip"))
        return ClipType::assetClip;
    return std::nullopt;
}

// Every construction draws a fresh id, so two records built from the same Init differ under
// operator==.
EventClipInfo::EventClipInfo(const Init& init)
    : id(QUuid::createUuid())
    , clipName(init.clipName)
    , sceneNumber(init.sceneNumber)
    , sourceStartTC(init.sourceStartTC)
    , duration(init.duration)
    , clipType(init.clipType)
    , videoURL(init.videoURL)
    , videoStartTC(init.videoStartTC)
    , audioURL(init.audioURL)
    , audioStartTC(init.audioStartTC)
    , audioSrcChannel(init.audioSrcChannel)
    , multicamRef(init.multicamRef)
    , videoAssetRef(init.videoAssetRef)
    , sourceInPoint(init.sourceInPoint)
    , conform(init.conform)
    , fcpxRejectRanges(init.fcpxRejectRanges)
    , soundAssetRef(init.soundAssetRef)
    , soundInPoint(init.soundInPoint)
    , soundAssetStart(init.soundAssetStart)
    , sourceDeclaresNoAudio(init.sourceDeclaresNoAudio)
    , sourceDeclaresNoVideo(init.sourceDeclaresNoVideo)
{
    // Without ranges, isFCPXReject stays absent; an empty list gives false, and one or more ranges
    // give true.
    if (fcpxRejectRanges)
        isFCPXReject = !fcpxRejectRanges->isEmpty();
    // A supplied key wins even when videoAssetRef is set. clipName is the last fallback, so
    // angleKey is always present after this constructor.
    if (init.angleKey)
        angleKey = init.angleKey;
    else if (videoAssetRef)
        angleKey = videoAssetRef;
    else
        angleKey = clipName;
}

QList<QUrl> EventClipInfo::mediaURLs() const
{
    QList<QUrl> urls;
    if (audioURL)
        urls.append(*audioURL);
    if (videoURL)
        urls.append(*videoURL);
    return urls;
}

// Steps: t goes through this clip's conform into source offset, this clip's in-point is added and
// the target's in-point subtracted, then the result goes through the target's outputOffset.
// Without conforms, this sourceInPoint 100s, the target's 90s and t 5s give 100 + 5 − 90 = 15s on
// the target.
std::optional<ExactTime> EventClipInfo::mapClipRelativeTime(const ExactTime& t, const EventClipInfo& target) const
{
    // Any missing piece returns nullopt, which lets map() try its next route.
    if (!videoAssetRef || !target.videoAssetRef || *videoAssetRef != *target.videoAssetRef
        || !sourceInPoint || !target.sourceInPoint)
        return std::nullopt;
    return exactly([&]() -> std::optional<ExactTime> {
        const ExactTime s = conform ? conform->sourceOffset(t) : t;
        const ExactTime x = *sourceInPoint + s - *target.sourceInPoint;
        return target.conform ? target.conform->outputOffset(x) : x;
    });
}

// Like the picture mapping but with no conform on either side: soundInPoint 20s here, 18s on the
// target and t 3s give 5s.
std::optional<ExactTime> EventClipInfo::mapViaSound(const ExactTime& t, const EventClipInfo& target) const
{
    if (!soundAssetRef || !target.soundAssetRef || *soundAssetRef != *target.soundAssetRef
        || !soundInPoint || !target.soundInPoint)
        return std::nullopt;
    return exactly([&]() -> std::optional<ExactTime> { return *soundInPoint + t - *target.soundInPoint; });
}

// Routes are tried in a fixed order: direct picture, then direct sound, then each bridge in list
// order. At most two hops are used, and an empty bridge list leaves only the direct routes.
std::optional<ExactTime> EventClipInfo::map(const ExactTime& t, const EventClipInfo& target,
                                            const QList<EventClipInfo>& bridges) const
{
    if (auto direct = mapClipRelativeTime(t, target))
        return direct;
    if (auto sound = mapViaSound(t, target))
        return sound;
    for (const EventClipInfo& bridge : bridges) {
        // Example route: this clip and the bridge share a picture asset, while the bridge and the
        // target share a sound recording. t is carried onto the bridge's timeline first, then onto
        // the target's.
        if (auto x = mapClipRelativeTime(t, bridge)) {
            // If the second leg fails, the opposite order is still tried for this bridge before
            // moving on to the next one.
            if (auto result = bridge.mapViaSound(*x, target))
                return result;
        }
        if (auto y = mapViaSound(t, bridge)) {
            if (auto result = bridge.mapClipRelativeTime(*y, target))
                return result;
        }
    }
    return std::nullopt;
}

// The result is positive when this clip's sound in-point is later than the other's. For example,
// 10s against 9.5s at 24 fps gives 0.5 × 24 = 12 frames. A subtraction outside the exact range
// gives nullopt.
std::optional<int64_t> EventClipInfo::soundShiftFrames(const EventClipInfo& other, double frameRate) const
{
    if (!soundInPoint || !other.soundInPoint)
        return std::nullopt;
    const auto difference = soundInPoint->checkedSubtract(*other.soundInPoint);
    if (!difference)
        return std::nullopt;
    return FrameMath::framesRounded(difference->toSeconds(), frameRate);
}

// isFCPXReject is written as stored, not recomputed from fcpxRejectRanges, so a decoded record
// round-trips unchanged.
QJsonObject EventClipInfo::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), JsonEncoding::uuidToString(id));
    o.insert(QStringLiteral("clipName"), clipName);
    JsonCoding::insertOptional(o, QStringLiteral("sceneNumber"), sceneNumber);
    o.insert(QStringLiteral("sourceStartTC"), EventJson::timeValue(sourceStartTC));
    o.insert(QStringLiteral("duration"), EventJson::timeValue(duration));
    o.insert(QStringLiteral("clipType"), rawValue(clipType));
    insertOptionalUrl(o, "videoURL", videoURL);
    insertOptionalTime(o, "videoStartTC", videoStartTC);
    insertOptionalUrl(o, "audioURL", audioURL);
    insertOptionalTime(o, "audioStartTC", audioStartTC);
    o.insert(QStringLiteral("audioSrcChannel"), audioSrcChannel);
    JsonCoding::insertOptional(o, QStringLiteral("multicamRef"), multicamRef);
    JsonCoding::insertOptional(o, QStringLiteral("videoAssetRef"), videoAssetRef);
    insertOptionalTime(o, "sourceInPoint", sourceInPoint);
    if (conform)
        o.insert(QStringLiteral("conform"), conform->toJson());
    JsonCoding::insertOptional(o, QStringLiteral("isFCPXReject"), isFCPXReject);
    if (fcpxRejectRanges)
        o.insert(QStringLiteral("fcpxRejectRanges"), JsonCoding::encodeList(*fcpxRejectRanges));
    JsonCoding::insertOptional(o, QStringLiteral("soundAssetRef"), soundAssetRef);
    insertOptionalTime(o, "soundInPoint", soundInPoint);
    insertOptionalTime(o, "soundAssetStart", soundAssetStart);
    JsonCoding::insertOptional(o, QStringLiteral("angleKey"), angleKey);
    JsonCoding::insertOptional(o, QStringLiteral("sourceDeclaresNoAudio"), sourceDeclaresNoAudio);
    JsonCoding::insertOptional(o, QStringLiteral("sourceDeclaresNoVideo"), sourceDeclaresNoVideo);
    return o;
}

EventClipInfo EventClipInfo::fromJson(const QJsonValue& value, const QString& path)
{
    const ObjectReader r(value, path);
    EventClipInfo clip;
    clip.id = r.uuid(QStringLiteral("id"));
    clip.clipName = r.string(QStringLiteral("clipName"));
    clip.sceneNumber = r.optionalString(QStringLiteral("sceneNumber"));
    clip.sourceStartTC = EventJson::time(r, QStringLiteral("sourceStartTC"));
    clip.duration = EventJson::time(r, QStringLiteral("duration"));
    clip.clipType = r.rawEnum<ClipType>(QStringLiteral("clipType"), &EventClipInfo::clipTypeFromRaw, "ClipType");
    clip.videoURL = EventJson::optionalUrl(r, QStringLiteral("videoURL"));
    clip.videoStartTC = EventJson::optionalTime(r, QStringLiteral("videoStartTC"));
    clip.audioURL = EventJson::optionalUrl(r, QStringLiteral("audioURL"));
    clip.audioStartTC = EventJson::optionalTime(r, QStringLiteral("audioStartTC"));
    // audioSrcChannel is required on decode despite its default of 1. It is range-checked like
    // optionalInt, so an oversized channel throws rather than wrapping.
    const qint64 channel = r.int64(QStringLiteral("audioSrcChannel"));
    if (channel < std::numeric_limits<int>::min() || channel > std::numeric_limits<int>::max())
        throw JsonDecodingError(JsonDecodingError::Kind::dataCorrupted, r.pathOf(QStringLiteral("audioSrcChannel")),
                                QStringLiteral("Parsed JSON number <%1> does not fit in Int.").arg(channel));
    clip.audioSrcChannel = static_cast<int>(channel);
    clip.multicamRef = r.optionalString(QStringLiteral("multicamRef"));
    clip.videoAssetRef = r.optionalString(QStringLiteral("videoAssetRef"));
    clip.sourceInPoint = EventJson::optionalTime(r, QStringLiteral("sourceInPoint"));
    clip.conform = r.optionalDecode<ConformMap>(QStringLiteral("conform"));
    clip.isFCPXReject = r.optionalBoolean(QStringLiteral("isFCPXReject"));
    clip.fcpxRejectRanges = r.optionalList<TimeRange>(QStringLiteral("fcpxRejectRanges"));
    clip.soundAssetRef = r.optionalString(QStringLiteral("soundAssetRef"));
    clip.soundInPoint = EventJson::optionalTime(r, QStringLiteral("soundInPoint"));
    clip.soundAssetStart = EventJson::optionalTime(r, QStringLiteral("soundAssetStart"));
    clip.angleKey = r.optionalString(QStringLiteral("angleKey"));
    clip.sourceDeclaresNoAudio = r.optionalBoolean(QStringLiteral("sourceDeclaresNoAudio"));
    clip.sourceDeclaresNoVideo = r.optionalBoolean(QStringLiteral("sourceDeclaresNoVideo"));
    return clip;
}

// ---------------------------------------------------------------------------------------------
// EventClipGroup

EventClipGroup::EventClipGroup(const Init& init)
    : id(QUuid::createUuid())
    , groupName(init.groupName)
    , sceneNumber(init.sceneNumber)
    , cameras(init.cameras)
    , mcClip(init.mcClip)
    , audioURL(init.audioURL)
    , audioStartTC(init.audioStartTC)
    , duration(init.duration)
    , angles(init.angles)
    , multicamTCStart(init.multicamTCStart)
    , pairedGroupName(init.pairedGroupName)
    , takeName(init.takeName ? init.takeName : std::optional<QString>(init.groupName))
    , mcAnchoredOnAngles(init.mcAnchoredOnAngles)
{
}

// All four pieces must be present; if any is missing, the group is not treated as a picture-only
// variant. Only the first camera's picture is compared.
bool EventClipGroup::isPictureOnlyConformVariant() const
{
    if (!pairedGroupName || !audioURL || cameras.isEmpty() || !cameras.first().videoURL)
        return false;
    return *audioURL == *cameras.first().videoURL;
}

// An absent flag counts as not declaring: one camera with sourceDeclaresNoAudio absent or false
// makes the result false. An empty camera list returns false, not a vacuous true.
bool EventClipGroup::hasNoAudioBySource() const
{
    if (audioURL || cameras.isEmpty())
        return false;
    for (const EventClipInfo& camera : cameras) {
        if (!camera.sourceDeclaresNoAudio.value_or(false))
            return false;
    }
    return true;
}

bool EventClipGroup::hasNoVideoBySource() const
{
    if (cameras.isEmpty())
        return false;
    for (const EventClipInfo& camera : cameras) {
        // A camera with a picture file makes the result false even when it declares no video.
        if (camera.videoURL || !camera.sourceDeclaresNoVideo.value_or(false))
            return false;
    }
    return true;
}

// Exact matches across all angles are tried before any suffix match, so an angle named "A NK"
// beats one named "A" for the name "A NK". The suffix test is case-sensitive and includes the
// leading space.
std::optional<EventAngleInfo> EventClipGroup::matchAngle(const QString& name, const QList<EventAngleInfo>& angles)
{
    for (const EventAngleInfo& angle : angles) {
        if (angle.clipName == name)
            return angle;
    }
    static const QString suffix = QStringLiteral(" NK");
    if (name.endsWith(suffix)) {
        // Example: "Cam B NK" loses its last three characters and becomes "Cam B".
        const QString base = name.left(name.size() - suffix.size());
        for (const EventAngleInfo& angle : angles) {
            if (angle.clipName == base)
                return angle;
        }
    }
    return std::nullopt;
}

// First finds the camera's angle, which must have a picture, and the anchor camera's angle. It
// then turns clipStart on the viewed clip into angle time, returns the camera's file offset at
// that time, and shifts it by the anchor correction unless the multicam is anchored on its angles.
std::optional<EventClipGroup::VideoSource> EventClipGroup::videoSource(
    const QString& cameraClipName, const QString& viewedClipName, const ExactTime& clipStart,
    const std::optional<EventClipInfo>& anchorCamera) const
{
    // Both are required up front, even when the viewed clip turns out to be an angle's camera clip
    // and multicamTCStart goes unused.
    if (!angles || !multicamTCStart)
        return std::nullopt;
    const auto cameraAngle = matchAngle(cameraClipName, *angles);
    if (!cameraAngle || !cameraAngle->videoURL)
        return std::nullopt;
    // The anchor's videoStartTC is required even on the anchored-on-angles path, which does not
    // read it.
    if (!anchorCamera || !anchorCamera->videoStartTC)
        return std::nullopt;
    const auto anchorAngle = matchAngle(anchorCamera->clipName, *angles);
    if (!anchorAngle)
        return std::nullopt;

    return exactly([&]() -> std::optional<VideoSource> {
        ExactTime angleTime;
        // A viewed clip that is itself an angle's camera clip is matched before the multicam clip
        // is considered.
        if (const auto viewedAngle = matchAngle(viewedClipName, *angles)) {
            // Example: clipSpaceAtAngleZero 100s and clipStart 110s give angle time 10s.
            angleTime = clipStart - viewedAngle->clipSpaceAtAngleZero;
        } else if (mcClip && mcClip->clipName == viewedClipName) {
            angleTime = clipStart - *multicamTCStart;
            // When anchored on angles, the camera's file offset is returned without the anchor
            // correction.
            if (mcAnchoredOnAngles.value_or(false)) {
                const auto offset = cameraAngle->fileOffset(angleTime);
                if (!offset)
                    return std::nullopt;
                return VideoSource{*cameraAngle->videoURL, *offset, cameraAngle->conform};
            }
        } else {
            return std::nullopt;
        }
        const auto anchorOffset = anchorAngle->fileOffset(angleTime);
        const auto cameraOffset = cameraAngle->fileOffset(angleTime);
        if (!anchorOffset || !cameraOffset)
            return std::nullopt;
        // The correction is the gap between where the anchor camera really is in its file
        // (clipStart − its videoStartTC) and where the angle geometry puts it, and the same gap is
        // applied to the camera. Example: clipStart 110s, anchor videoStartTC 100s and anchor
        // offset 8s give 10 − 8 = 2s, so a camera offset of 30s becomes 32s.
        const ExactTime correction = (clipStart - *anchorCamera->videoStartTC) - *anchorOffset;
        return VideoSource{*cameraAngle->videoURL, *cameraOffset + correction, cameraAngle->conform};
    });
}

// Offsets are taken from the first camera's sound in-point. A member that starts earlier lowers
// start below 0, and one that ends later raises end. Example: first camera in-point 50s and group
// duration 20s; an mcClip with in-point 48s and duration 25s gives offset −2s and end 23s, so the
// span is (−2s, 23s).
EventClipGroup::SoundSpan EventClipGroup::takeSoundSpan() const
{
    SoundSpan span{ExactTime(), duration};
    if (cameras.isEmpty() || !cameras.first().soundInPoint)
        return span;
    const ExactTime anchor = *cameras.first().soundInPoint;
    const auto widen = [&](const EventClipInfo& member) {
        if (!member.soundInPoint)
            return;
        const auto off = member.soundInPoint->checkedSubtract(anchor);
        // Members without a sound in-point, or whose offset or end falls outside the exact range,
        // leave that bound unchanged.
        if (!off)
            return;
        if (*off < span.start)
            span.start = *off;
        const auto memberEnd = off->checkedAdd(member.duration);
        if (memberEnd && span.end < *memberEnd)
            span.end = *memberEnd;
    };
    // Only minimum and maximum are kept, so the widening order does not change the result. The
    // first camera itself gives offset 0 and can push end past the group duration.
    if (mcClip)
        widen(*mcClip);
    for (const EventClipInfo& camera : cameras)
        widen(camera);
    return span;
}

// takeName is written as stored, so a decoded group keeps it absent when it was absent.
QJsonObject EventClipGroup::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), JsonEncoding::uuidToString(id));
    o.insert(QStringLiteral("groupName"), groupName);
    JsonCoding::insertOptional(o, QStringLiteral("sceneNumber"), sceneNumber);
    o.insert(QStringLiteral("cameras"), JsonCoding::encodeList(cameras));
    if (mcClip)
        o.insert(QStringLiteral("mcClip"), mcClip->toJson());
    insertOptionalUrl(o, "audioURL", audioURL);
    insertOptionalTime(o, "audioStartTC", audioStartTC);
    o.insert(QStringLiteral("duration"), EventJson::timeValue(duration));
    if (angles)
        o.insert(QStringLiteral("angles"), JsonCoding::encodeList(*angles));
    insertOptionalTime(o, "multicamTCStart", multicamTCStart);
    JsonCoding::insertOptional(o, QStringLiteral("pairedGroupName"), pairedGroupName);
    JsonCoding::insertOptional(o, QStringLiteral("takeName"), takeName);
    JsonCoding::insertOptional(o, QStringLiteral("mcAnchoredOnAngles"), mcAnchoredOnAngles);
    return o;
}

EventClipGroup EventClipGroup::fromJson(const QJsonValue& value, const QString& path)
{
    const ObjectReader r(value, path);
    EventClipGroup group;
    group.id = r.uuid(QStringLiteral("id"));
    group.groupName = r.string(QStringLiteral("groupName"));
    group.sceneNumber = r.optionalString(QStringLiteral("sceneNumber"));
    group.cameras = r.list<EventClipInfo>(QStringLiteral("cameras"));
    group.mcClip = r.optionalDecode<EventClipInfo>(QStringLiteral("mcClip"));
    group.audioURL = EventJson::optionalUrl(r, QStringLiteral("audioURL"));
    group.audioStartTC = EventJson::optionalTime(r, QStringLiteral("audioStartTC"));
    group.duration = EventJson::time(r, QStringLiteral("duration"));
    group.angles = r.optionalList<EventAngleInfo>(QStringLiteral("angles"));
    group.multicamTCStart = EventJson::optionalTime(r, QStringLiteral("multicamTCStart"));
    group.pairedGroupName = r.optionalString(QStringLiteral("pairedGroupName"));
    group.takeName = r.optionalString(QStringLiteral("takeName"));
    group.mcAnchoredOnAngles = r.optionalBoolean(QStringLiteral("mcAnchoredOnAngles"));
    return group;
}

// ---------------------------------------------------------------------------------------------
// EventImportResult

EventImportResult::EventImportResult(const Init& init)
    : eventName(init.eventName)
    , clips(init.clips)
    , groups(init.groups)
    , frameRate(init.frameRate)
    , allMediaURLs(init.allMediaURLs)
    , missingMediaURLs(init.missingMediaURLs)
    , libraryPath(init.libraryPath)
    , sourceEventXML(init.sourceEventXML)
    , schemaVersion(init.schemaVersion)
    , takes(init.takes ? init.takes : std::optional<QList<EventTake>>(EventTakeBuilder::buildTakes(init.groups, init.frameRate)))
{
}

// takes are written only when present. A record built from Init always has them, because the
// constructor fills them in.
QJsonObject EventImportResult::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("eventName"), eventName);
    o.insert(QStringLiteral("clips"), JsonCoding::encodeList(clips));
    o.insert(QStringLiteral("groups"), JsonCoding::encodeList(groups));
    o.insert(QStringLiteral("frameRate"), frameRate);
    o.insert(QStringLiteral("allMediaURLs"), urlArray(allMediaURLs));
    o.insert(QStringLiteral("missingMediaURLs"), urlArray(missingMediaURLs));
    JsonCoding::insertOptional(o, QStringLiteral("libraryPath"), libraryPath);
    o.insert(QStringLiteral("sourceEventXML"), sourceEventXML);
    JsonCoding::insertOptional(o, QStringLiteral("schemaVersion"), schemaVersion);
    if (takes)
        o.insert(QStringLiteral("takes"), JsonCoding::encodeList(*takes));
    return o;
}

// Decoding never calls EventTakeBuilder, so takes missing from the JSON stay absent.
EventImportResult EventImportResult::fromJson(const QJsonValue& value, const QString& path)
{
    const ObjectReader r(value, path);
    EventImportResult result;
    result.eventName = r.string(QStringLiteral("eventName"));
    result.clips = r.list<EventClipInfo>(QStringLiteral("clips"));
    result.groups = r.list<EventClipGroup>(QStringLiteral("groups"));
    // frameRate is required on decode despite its 24.0 default.
    result.frameRate = r.number(QStringLiteral("frameRate"));
    result.allMediaURLs = readUrlList(r, QStringLiteral("allMediaURLs"));
    result.missingMediaURLs = readUrlList(r, QStringLiteral("missingMediaURLs"));
    result.libraryPath = r.optionalString(QStringLiteral("libraryPath"));
    result.sourceEventXML = r.string(QStringLiteral("sourceEventXML"));
    // A missing schemaVersion stays absent, which isStale() counts as stale.
    result.schemaVersion = optionalInt(r, QStringLiteral("schemaVersion"));
    result.takes = r.optionalList<EventTake>(QStringLiteral("takes"));
    return result;
}
