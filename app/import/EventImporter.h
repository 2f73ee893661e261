#pragma once
// EventImporter: reads one event of a Final Cut Pro export (a .fcpxml file or a .fcpxmld
// bundle) into an EventImportResult: clip records, multicam angles, clip groups per take and
// conform variant, takes with their donor variant, and the media files the clips use.
//
// The importer holds no state; every call reads the document afresh. Work runs on the calling
// (main) thread. Failures are thrown as exceptions derived from std::runtime_error whose what()
// is the readable English message: EventImporter::ImportError for the importer's own cases,
// XMLSecurity::FileReadError when the document cannot be read,
// XMLSecurity::EntityDeclarationRejected ("importEvent") when it declares an entity, and
// FCPXMLError when the document model cannot load it.
#include "model/event/EventImportResult.h"
#include "model/event/EventTakeBuilder.h"

#include "time/ExactTime.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <optional>
#include <stdexcept>
#include <vector>

class FCPXMLDocument;
class FCPXMLElement;
struct FCPXMLMetadataItem;

class EventImporter {
public:
    // The importer's own errors.
    class ImportError : public std::runtime_error {
    public:
        enum class Kind { fcpxmlParseError, noEventFound, noClipsFound };

        static ImportError fcpxmlParseError(const QString& text);
        static ImportError noEventFound();
        static ImportError noClipsFound();

        Kind kind() const { return m_kind; }
        const QString& detail() const { return m_detail; }
        // "FCPXML parse error: <text>", "No event found in FCPXML", "No clips found in event".
        QString errorDescription() const { return QString::fromUtf8(what()); }
        // The case name with its payload: "noClipsFound", "fcpxmlParseError(\"text\")".
        QString debugDescription() const;

    private:
        ImportError(Kind kind, const QString& detail, const QString& description);
        Kind m_kind;
        QString m_detail;
    };

    // One multicam resource: its timecode origin and its resolved angles (mc-angle order).
    struct MulticamEntry {
        ExactTime tcStart;
        QList<EventAngleInfo> angles;
    };
    using MulticamTable = QHash<QString, MulticamEntry>;

    // The per-document lookup tables; every key is the id of a resource.
    struct AssetTables {
        QHash<QString, QUrl> assetLookup;              // asset id -> media URL
        QHash<QString, ExactTime> assetStartLookup;    // asset id -> start (zero when none)
        QHash<QString, bool> assetHasVideo;
        QHash<QString, bool> assetHasAudio;
    };

    // The media files met during the walk, each once, in the order first met.
    struct MediaURLSet {
        QList<QUrl> urls;
        QSet<QUrl> seen;
        void insert(const QUrl& url);
    };

    // Sound found connected below a clip (angle resolution and grouping).
    struct SoundTriple {
        ExactTime inPoint;
        QString ref;
        ExactTime assetStart;
    };

    // The sound that a clip without a resolved sound file takes from a clip connected below it.
    struct FallbackAudio {
        std::optional<QUrl> url;
        std::optional<ExactTime> startTC;
        int srcCh = 1;
        ExactTime soundInPoint;
        QString soundAssetRef;
        ExactTime soundAssetStart;
    };

    struct AssetClipMedia {
        std::optional<QUrl> video;
        std::optional<QUrl> audio;
    };

    static EventImporter& shared();

    // Imports one event of the document at `from` (a file URL of a .fcpxml file or .fcpxmld
    // bundle). With a filter, the first event whose name contains it (case-sensitive) is
    // chosen, else the first event. Throws as described above.
    EventImportResult importEvent(const QUrl& from, const std::optional<QString>& eventNameContains = std::nullopt) const;

    // The default textual form of an import failure, as diagnostic dumps print it: the
    // importer's cases as "noClipsFound" / "fcpxmlParseError(\"…\")", an entity refusal as
    // "EntityDeclarationRejected(context: \"importEvent\")", anything else as its message.
    static QString debugDescription(const std::exception& error);

    // ---- reading the document ----
    // Frame rate of the first format with a positive frameDuration; 24 (and a warning) when none.
    static double detectFrameRate(const FCPXMLDocument& document);
    // The first "com.apple.proapps.studio.scene" item with a string value.
    static std::optional<QString> extractScene(const std::vector<FCPXMLMetadataItem>& metadata);
    // The scene number on the angle clips of a multicam element.
    static std::optional<QString> multicamScene(const FCPXMLElement& multicam);
    // One record per imported item of the event, in item order; extends mediaURLs.
    static QList<EventClipInfo> walkEventItems(const std::vector<FCPXMLElement>& items, const AssetTables& tables,
                                               const MulticamTable& multicams,
                                               const QHash<QString, QString>& multicamScenes,
                                               MediaURLSet& mediaURLs);

    // ---- angles and connected sound ----
    static std::optional<EventAngleInfo> resolveAngle(const FCPXMLElement& angle,
                                                      const QHash<QString, QUrl>& assetLookup,
                                                      const QHash<QString, ExactTime>& assetStartLookup,
                                                      const QHash<QString, bool>& assetHasVideo);
    static std::optional<SoundTriple> angleSound(const std::vector<FCPXMLElement>& anchored,
                                                 const ExactTime& outAtAngleZero,
                                                 const QHash<QString, ExactTime>& assetStartLookup);
    static std::optional<FallbackAudio> resolveFallbackAudio(const std::vector<FCPXMLElement>& anchored,
                                                             const QHash<QString, QUrl>& assetLookup,
                                                             const ExactTime& startTC,
                                                             const QHash<QString, ExactTime>& assetStartLookup);
    static AssetClipMedia assetClipMedia(const std::optional<QUrl>& url, bool hasVideo, bool hasAudio);

    // ---- reject ranges ----
    // One range per "reject" rating among the items, in seconds from the clip's first frame,
    // clamped into the clip.
    static QList<TimeRange> rejectRanges(const std::vector<FCPXMLElement>& markerItems, const ExactTime& clipStart,
                                         const ExactTime& clipDuration);

    // ---- grouping ----
    // Conform variants and rate tokens (EventTakeBuilder).
    static std::optional<QString> rateToken(const QString& token) { return EventTakeBuilder::rateToken(token); }
    static std::optional<QString> conformVariant(const QString& name)
    {
        return EventTakeBuilder::conformVariant(name);
    }
    // Groups in ascending groupName order.
    static QList<EventClipGroup> groupClips(const QList<EventClipInfo>& clips, const MulticamTable& multicams);

    // ---- takes (EventTakeBuilder) ----
    static QList<EventTake> buildTakes(const QList<EventClipGroup>& groups, double frameRate)
    {
        return EventTakeBuilder::buildTakes(groups, frameRate);
    }
    static QString angleLabel(const EventClipInfo& camera, const EventClipGroup& group, int index)
    {
        return EventTakeBuilder::angleLabel(camera, group, index);
    }

private:
    EventImporter() = default;
};
