#pragma once
// The record of one imported Final Cut Pro event: its browser clips, multicam angles, clip
// groups and takes, the media files they use, and the source document text.
//
// Every record is a plain value. Times are exact (ExactTime); media files are file URLs;
// identities are UUIDs. An optional field is either present or absent, and a record read from
// JSON keeps absent what was absent: the derived defaults (angleKey, takeName, isFCPXReject,
// takes) are filled in by the constructors only, never on reading.
//
// JSON form: one object per record, keys = field names, absent optionals left out (never
// null), times as FCPXML time strings ("1001/24000s", "3600s", "-1/2s"), URLs as absolute
// URL strings, UUIDs upper case. fromJson() throws JsonDecodingError (models/JsonCoding.h)
// for a missing required key or an unreadable value.
#include "time/ExactTime.h"
#include "model/event/ConformMap.h"
#include "model/event/EventTake.h"
#include "model/TimeRange.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>

// ---------------------------------------------------------------------------------------------
// EventAngleInfo: one angle of a multicam resource. Angle time is time on the multicam's angle
// timelines, 0 at the multicam's start.

struct EventAngleInfo {
    QUuid id;
    QString angleID;
    QString angleName;
    QString clipName;                       // the camera clip that feeds the angle
    std::optional<QUrl> videoURL;
    ExactTime sourceAtAngleZero;            // picture asset's source time at angle time 0
    ExactTime clipSpaceAtAngleZero;         // camera clip's own time at angle time 0
    ExactTime assetStart;                   // start of the picture asset
    std::optional<QString> assetRef;
    std::optional<ConformMap> conform;
    std::optional<ExactTime> soundAtAngleZero;
    std::optional<QString> soundAssetRef;
    std::optional<ExactTime> soundAssetStart;

    struct Init {
        QString angleID;
        QString angleName;
        QString clipName;
        std::optional<QUrl> videoURL;
        ExactTime sourceAtAngleZero;
        ExactTime clipSpaceAtAngleZero;
        ExactTime assetStart;
        std::optional<QString> assetRef;
        std::optional<ConformMap> conform;
        std::optional<ExactTime> soundAtAngleZero;
        std::optional<QString> soundAssetRef;
        std::optional<ExactTime> soundAssetStart;
    };

    // An empty record (for decoding); id is null.
    EventAngleInfo() = default;
    // A new record with a new random id and every other field from init.
    explicit EventAngleInfo(const Init& init);

    // Offset into the angle's picture file at angle time T:
    // sourceAtAngleZero + (T through conform, or T) − assetStart.
    // std::nullopt only when the arithmetic leaves the 64-bit range.
    std::optional<ExactTime> fileOffset(const ExactTime& angleTime) const;
    // soundAtAngleZero + T (sound is never conformed), or nothing without soundAtAngleZero.
    std::optional<ExactTime> soundInPoint(const ExactTime& angleTime) const;

    QJsonObject toJson() const;
    static EventAngleInfo fromJson(const QJsonValue& value, const QString& path = {});

    friend bool operator==(const EventAngleInfo&, const EventAngleInfo&) = default;
};

// ---------------------------------------------------------------------------------------------
// EventClipInfo: one browser clip of the event.

struct EventClipInfo {
    enum class ClipType { syncClip, mcClip, assetClip };
    static QString rawValue(ClipType type);          // "syncClip", "mcClip", "assetClip"
    static std::optional<ClipType> clipTypeFromRaw(const QString& raw);   // exact text only

    QUuid id;
    QString clipName;
    std::optional<QString> sceneNumber;
    ExactTime sourceStartTC;
    ExactTime duration;
    ClipType clipType = ClipType::assetClip;
    std::optional<QUrl> videoURL;
    std::optional<ExactTime> videoStartTC;
    std::optional<QUrl> audioURL;
    std::optional<ExactTime> audioStartTC;
    int audioSrcChannel = 1;
    std::optional<QString> multicamRef;
    std::optional<QString> videoAssetRef;
    std::optional<ExactTime> sourceInPoint;          // picture source time at clip time 0
    std::optional<ConformMap> conform;
    std::optional<bool> isFCPXReject;
    std::optional<QList<TimeRange>> fcpxRejectRanges;
    std::optional<QString> soundAssetRef;
    std::optional<ExactTime> soundInPoint;           // sound source time at clip time 0
    std::optional<ExactTime> soundAssetStart;
    std::optional<QString> angleKey;
    std::optional<bool> sourceDeclaresNoAudio;
    std::optional<bool> sourceDeclaresNoVideo;

    // Constructor arguments: every field except id and isFCPXReject (derived).
    struct Init {
        QString clipName;
        std::optional<QString> sceneNumber;
        ExactTime sourceStartTC;
        ExactTime duration;
        std::optional<QUrl> videoURL;
        std::optional<ExactTime> videoStartTC;
        std::optional<QUrl> audioURL;
        std::optional<ExactTime> audioStartTC;
        int audioSrcChannel = 1;
        ClipType clipType = ClipType::assetClip;
        std::optional<QString> multicamRef;
        std::optional<QString> videoAssetRef;
        std::optional<ExactTime> sourceInPoint;
        std::optional<ConformMap> conform;
        std::optional<QList<TimeRange>> fcpxRejectRanges;
        std::optional<QString> soundAssetRef;
        std::optional<ExactTime> soundInPoint;
        std::optional<ExactTime> soundAssetStart;
        std::optional<QString> angleKey;
        std::optional<bool> sourceDeclaresNoAudio;
        std::optional<bool> sourceDeclaresNoVideo;
    };

    // An empty record (for decoding); id is null.
    EventClipInfo() = default;
    // A new record: new random id; isFCPXReject absent without ranges, else (ranges non-empty);
    // angleKey = the given key, else videoAssetRef, else clipName.
    explicit EventClipInfo(const Init& init);

    // audioURL then videoURL, each when present (a file used for both is listed twice).
    QList<QUrl> mediaURLs() const;

    // Clip-relative time t of this clip to the target clip through the shared picture asset
    // (same videoAssetRef, both with sourceInPoint); nothing otherwise.
    std::optional<ExactTime> mapClipRelativeTime(const ExactTime& t, const EventClipInfo& target) const;
    // The same through the shared sound asset (same soundAssetRef, both with soundInPoint).
    std::optional<ExactTime> mapViaSound(const ExactTime& t, const EventClipInfo& target) const;
    // Picture, then sound, then through each bridge (picture→sound, sound→picture); first
    // answer wins.
    std::optional<ExactTime> map(const ExactTime& t, const EventClipInfo& target,
                                 const QList<EventClipInfo>& bridges) const;
    // (this soundInPoint − other soundInPoint) × frameRate, rounded half away from zero;
    // nothing when either lacks a soundInPoint or the rate is unusable.
    std::optional<int64_t> soundShiftFrames(const EventClipInfo& other, double frameRate) const;

    QJsonObject toJson() const;
    static EventClipInfo fromJson(const QJsonValue& value, const QString& path = {});

    friend bool operator==(const EventClipInfo&, const EventClipInfo&) = default;
};

// ---------------------------------------------------------------------------------------------
// EventClipGroup: one take (or one conform variant of a take) with its cameras.

struct EventClipGroup {
    QUuid id;
    QString groupName;
    std::optional<QString> sceneNumber;
    QList<EventClipInfo> cameras;            // the first is the primary camera
    std::optional<EventClipInfo> mcClip;
    std::optional<QUrl> audioURL;
    std::optional<ExactTime> audioStartTC;
    ExactTime duration;
    std::optional<QList<EventAngleInfo>> angles;
    std::optional<ExactTime> multicamTCStart;
    std::optional<QString> pairedGroupName;
    std::optional<QString> takeName;
    std::optional<bool> mcAnchoredOnAngles;

    struct Init {
        QString groupName;
        std::optional<QString> sceneNumber;
        QList<EventClipInfo> cameras;
        std::optional<EventClipInfo> mcClip;
        std::optional<QUrl> audioURL;
        std::optional<ExactTime> audioStartTC;
        ExactTime duration;
        std::optional<QList<EventAngleInfo>> angles;
        std::optional<ExactTime> multicamTCStart;
        std::optional<QString> pairedGroupName;
        std::optional<QString> takeName;
        std::optional<bool> mcAnchoredOnAngles;
    };

    // An empty record (for decoding); id is null.
    EventClipGroup() = default;
    // A new record: new random id; takeName = the given name, else groupName.
    explicit EventClipGroup(const Init& init);

    // A paired conform variant whose only sound is its own picture file.
    bool isPictureOnlyConformVariant() const;
    // No group sound, at least one camera, and every camera declares no audio.
    bool hasNoAudioBySource() const;
    // At least one camera, and every camera has no picture and declares no video.
    bool hasNoVideoBySource() const;

    // The first angle whose clipName equals the name; else, for a name ending in " NK", the
    // first angle named without that suffix; else nothing.
    static std::optional<EventAngleInfo> matchAngle(const QString& name, const QList<EventAngleInfo>& angles);

    struct VideoSource {
        QUrl url;
        ExactTime sourceOffset;                // offset into the picture file
        std::optional<ConformMap> conform;
        friend bool operator==(const VideoSource&, const VideoSource&) = default;
    };
    // Which picture file, and where in it, shows the camera at time clipStart of the viewed
    // clip's own timeline (anchored by anchorCamera's videoStartTC); nothing when the group has
    // no multicam geometry or a needed angle or anchor is missing.
    std::optional<VideoSource> videoSource(const QString& cameraClipName, const QString& viewedClipName,
                                           const ExactTime& clipStart,
                                           const std::optional<EventClipInfo>& anchorCamera) const;

    struct SoundSpan {
        ExactTime start;
        ExactTime end;
        friend bool operator==(const SoundSpan&, const SoundSpan&) = default;
    };
    // The take's span on its sound, measured from the first camera's start: start <= 0,
    // end >= duration. (0, duration) without a first-camera sound anchor.
    SoundSpan takeSoundSpan() const;

    QJsonObject toJson() const;
    static EventClipGroup fromJson(const QJsonValue& value, const QString& path = {});

    friend bool operator==(const EventClipGroup&, const EventClipGroup&) = default;
};

// ---------------------------------------------------------------------------------------------
// EventImportResult: one imported event.

struct EventImportResult {
    static constexpr int kCurrentSchemaVersion = 4;

    QString eventName;
    QList<EventClipInfo> clips;
    QList<EventClipGroup> groups;
    double frameRate = 24.0;
    QList<QUrl> allMediaURLs;
    QList<QUrl> missingMediaURLs;
    std::optional<QString> libraryPath;
    QString sourceEventXML;
    std::optional<int> schemaVersion;
    std::optional<QList<EventTake>> takes;

    struct Init {
        QString eventName;
        QList<EventClipInfo> clips;
        QList<EventClipGroup> groups;
        double frameRate = 24.0;
        QList<QUrl> allMediaURLs;
        QList<QUrl> missingMediaURLs;
        std::optional<QString> libraryPath;
        QString sourceEventXML;
        std::optional<int> schemaVersion;
        std::optional<QList<EventTake>> takes;   // absent: built from groups and frameRate
    };

    // An empty record (for decoding).
    EventImportResult() = default;
    // Every field from init; without takes, the takes of the groups (EventTakeBuilder::buildTakes).
    explicit EventImportResult(const Init& init);

    // A stored record whose schemaVersion is absent or at most 3 must be re-derived from its
    // source event.
    bool isStale() const { return !schemaVersion || *schemaVersion <= 3; }

    QJsonObject toJson() const;
    static EventImportResult fromJson(const QJsonValue& value, const QString& path = {});

    friend bool operator==(const EventImportResult&, const EventImportResult&) = default;
};
