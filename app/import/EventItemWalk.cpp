// The walk over an event's browser items: one EventClipInfo per synchronised clip, multicam
// clip, asset clip and audio-only clip; every other item is left out.
#include "import/EventImporter.h"

#include "fcpxml/FCPXMLDocument.h"
#include "core/Log.h"

#include <QFileInfo>

namespace {

// Names a media file for the log line. It gives "none" when there is no URL; otherwise it gives
// only the last path part, taken from the local path for file URLs and from the URL path for any
// other scheme.
QString fileNameOrNone(const std::optional<QUrl>& url)
{
    if (!url)
        return QStringLiteral("none");
    return QFileInfo(url->isLocalFile() ? url->toLocalFile() : url->path()).fileName();
}

// Returns the audio element's first listed source channel, or 1 when it lists none; with srcCh 3
// and 4 the clip reads channel 3.
int firstChannel(const FCPXMLElement& audio)
{
    const QList<int> channels = audio.srcCh();
    return channels.isEmpty() ? 1 : channels.first();
}

// Takes the first list by value so that a moved-in list is extended in place; the result holds a's
// items first, then b's.
std::vector<FCPXMLElement> concat(std::vector<FCPXMLElement> a, const std::vector<FCPXMLElement>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Hash lookup that accepts an optional key: an absent key and a key missing from the table both
// give nullopt, so callers can chain value_or for a default.
template <typename T>
std::optional<T> lookup(const QHash<QString, T>& table, const std::optional<QString>& key)
{
    if (!key)
        return std::nullopt;
    const auto it = table.constFind(*key);
    if (it == table.constEnd())
        return std::nullopt;
    return *it;
}

// Holds the three fields that every record kind fills in the same way.
struct Common {
    QString clipName;
    ExactTime sourceStartTC;
    ExactTime duration;
};

// Missing attributes fall back to the name "Untitled" and, for start and duration, to a default
// ExactTime, the same value the walk uses as its zero.
Common commonFields(const FCPXMLElement& item)
{
    return Common{item.name().value_or(QStringLiteral("Untitled")), item.start().value_or(ExactTime()),
                  item.duration().value_or(ExactTime())};
}

}

// Records come out in item order, one per accepted item. Every media URL a record uses is also
// added to mediaURLs, which the caller owns and which may already hold entries; a branch that
// resolves no URL adds nothing. The asset, multicam and scene tables are only read.
QList<EventClipInfo> EventImporter::walkEventItems(const std::vector<FCPXMLElement>& items, const AssetTables& tables,
                                                   const MulticamTable& multicams,
                                                   const QHash<QString, QString>& multicamScenes,
                                                   MediaURLSet& mediaURLs)
{
    QList<EventClipInfo> records;
    // The default ExactTime serves as the fallback for any missing start, offset or asset start
    // below.
    const ExactTime zero;

    for (const FCPXMLElement& item : items) {
        switch (item.kind()) {
        case FCPXMLElementKind::Clip: {
            // A sound file wrapped in a clip (a wild track).
            const FCPXMLElement audio = item.primaryItem();
            // Only clips whose primary item is an audio element qualify; any other wrapped clip
            // gives no record.
            if (audio.isNull() || !audio.is(FCPXMLElementKind::Audio))
                break;
            const std::optional<QString> ref = audio.ref();
            // The asset must be known to carry audio and must not be known to carry video. An
            // asset absent from either table counts as false, so an unknown asset is skipped.
            if (!lookup(tables.assetHasAudio, ref).value_or(false) || lookup(tables.assetHasVideo, ref).value_or(false))
                break;
            const std::optional<QUrl> url = lookup(tables.assetLookup, ref);
            // Without a resolvable file the clip is dropped rather than recorded without sound.
            if (!url)
                break;
            mediaURLs.insert(*url);
            const Common common = commonFields(item);
            EventClipInfo::Init init;
            init.clipName = common.clipName;
            init.sceneNumber = extractScene(item.metadata());
            init.sourceStartTC = common.sourceStartTC;
            init.duration = common.duration;
            init.audioURL = url;
            // The audio timecode starts at the asset's own start, or at zero when the asset table
            // has none.
            init.audioStartTC = lookup(tables.assetStartLookup, ref).value_or(zero);
            init.audioSrcChannel = firstChannel(audio);
            init.clipType = EventClipInfo::ClipType::assetClip;
            init.fcpxRejectRanges = rejectRanges(item.children(), common.sourceStartTC, common.duration);
            init.sourceDeclaresNoAudio = false;
            init.sourceDeclaresNoVideo = true;
            records.append(EventClipInfo(init));
            break;
        }

        // Multicam clips take their timing from the first angle of their multicam. This branch
        // adds no media URL, only the asset reference.
        case FCPXMLElementKind::MCClip: {
            const Common common = commonFields(item);
            const std::optional<QString> ref = item.ref();
            EventClipInfo::Init init;
            init.clipName = common.clipName;
            init.sceneNumber = extractScene(item.metadata());
            // A scene on the clip itself wins; otherwise the scene recorded for the referenced
            // multicam is used, and both can be absent.
            if (!init.sceneNumber)
                init.sceneNumber = lookup(multicamScenes, ref);
            init.sourceStartTC = common.sourceStartTC;
            init.duration = common.duration;
            init.audioSrcChannel = 1;
            init.clipType = EventClipInfo::ClipType::mcClip;
            init.multicamRef = ref;
            // Only a multicam known to the table with at least one angle sets an in point. The
            // clip's start minus the multicam's start timecode is the offset into the multicam,
            // mapped through the first angle's conform map when it has one. Example without a
            // conform map: clip start 100 s, tcStart 90 s and sourceAtAngleZero 3600 s give an
            // offset of 10 s and an in point of 3610 s.
            if (const auto entry = lookup(multicams, ref); entry && !entry->angles.isEmpty()) {
                const EventAngleInfo& first = entry->angles.first();
                const ExactTime offset = common.sourceStartTC - entry->tcStart;
                const ExactTime sourceOffset = first.conform ? first.conform->sourceOffset(offset) : offset;
                init.sourceInPoint = first.sourceAtAngleZero + sourceOffset;
                init.videoAssetRef = first.assetRef;
                init.conform = first.conform;
            }
            init.fcpxRejectRanges = rejectRanges(item.children(), common.sourceStartTC, common.duration);
            records.append(EventClipInfo(init));
            break;
        }

        case FCPXMLElementKind::SyncClip: {
            const Common common = commonFields(item);
            const ExactTime& S = common.sourceStartTC;
            EventClipInfo::Init init;
            init.clipName = common.clipName;
            init.sceneNumber = extractScene(item.metadata());
            init.sourceStartTC = S;
            init.duration = common.duration;
            init.audioSrcChannel = 1;
            init.clipType = EventClipInfo::ClipType::syncClip;

            // Stays empty until a sound file is found. The three sound sources below are tried in
            // order, and each later one runs only while this is still empty.
            std::optional<QUrl> soundURL;
            const FCPXMLElement primary = item.primaryItem();
            // Reject markers come from the sync clip's own children, plus the primary picture
            // clip's children when there is one.
            std::vector<FCPXMLElement> markerItems = item.children();
            // The clip's sound from one audio element; soundInPoint is the sound source time
            // at clip time 0.
            const auto takeSound = [&](const FCPXMLElement& audio, const ExactTime& soundInPoint) {
                // Every call overwrites all sound fields, so the last qualifying anchored clip
                // decides. audioStartTC is the audio element's own start and stays unset when it
                // has none.
                const std::optional<QString> soundRef = audio.ref();
                init.soundAssetRef = soundRef;
                soundURL = lookup(tables.assetLookup, soundRef);
                if (soundURL)
                    mediaURLs.insert(*soundURL);
                init.audioStartTC = audio.start();
                init.audioSrcChannel = firstChannel(audio);
                init.soundInPoint = soundInPoint;
                init.soundAssetStart = lookup(tables.assetStartLookup, soundRef).value_or(zero);
            };

            // A primary asset clip supplies the picture. An asset whose URL is unknown still sets
            // the conform map and the in point.
            if (!primary.isNull() && primary.is(FCPXMLElementKind::AssetClip)) {
                const std::optional<QString> pictureRef = primary.ref();
                const std::optional<QUrl> pictureURL = lookup(tables.assetLookup, pictureRef);
                if (pictureURL) {
                    mediaURLs.insert(*pictureURL);
                    init.videoURL = pictureURL;
                    init.videoAssetRef = pictureRef;
                }
                init.conform = ConformMap::fromTimeMap(primary.timeMapElement());
                // O is the picture's source time at the sync clip's start S: the asset clip's
                // start plus how far S lies past the clip's offset. Example: start 3600 s, offset
                // 0 s and S 10 s give O 3610 s.
                const ExactTime O = primary.start().value_or(zero) + (S - primary.offset().value_or(zero));
                // Without a time map the in point is O, and the video timecode is the clip's start
                // attribute.
                if (!init.conform) {
                    init.sourceInPoint = O;
                    init.videoStartTC = primary.start();
                } else {
                    const ConformMap& C = *init.conform;
                    // With a time map, O is taken as output time and mapped from the map's output
                    // start to source time. videoStartTC is then S minus how far the in point lies
                    // past the asset's start. Example: S 10 s, in point 3605 s and asset start
                    // 3600 s give 5 s.
                    init.sourceInPoint = C.sourceStart + C.sourceOffset(O - C.outputStart);
                    init.videoStartTC = S - (*init.sourceInPoint - lookup(tables.assetStartLookup, pictureRef).value_or(zero));
                }

                // Sound from clips connected below the picture; the last one wins.
                for (const FCPXMLElement& anchored : primary.anchoredItems()) {
                    if (!anchored.is(FCPXMLElementKind::Clip))
                        continue;
                    const std::optional<int> lane = anchored.lane();
                    // Only connected clips in negative lanes, below the picture, that wrap an
                    // audio element count; a clip without a lane is skipped.
                    if (!lane || *lane >= 0)
                        continue;
                    const FCPXMLElement audio = anchored.primaryItem();
                    if (audio.isNull() || !audio.is(FCPXMLElementKind::Audio))
                        continue;
                    // The sound in point is the anchored clip's start plus how far O lies past the
                    // anchored clip's offset, the same rule that produced O itself.
                    takeSound(audio, anchored.start().value_or(zero) + (O - anchored.offset().value_or(zero)));
                }
                markerItems = concat(std::move(markerItems), primary.children());
            }

            // This is tried whenever no connected sound was found, also when the primary is a
            // picture clip. The fallback's fields are copied even when it carries no URL; in that
            // case the camera sound below can still apply.
            if (!soundURL) {
                if (const auto fallback = resolveFallbackAudio(item.anchoredItems(), tables.assetLookup, S,
                                                               tables.assetStartLookup)) {
                    soundURL = fallback->url;
                    init.audioStartTC = fallback->startTC;
                    init.audioSrcChannel = fallback->srcCh;
                    init.soundInPoint = fallback->soundInPoint;
                    init.soundAssetRef = fallback->soundAssetRef;
                    init.soundAssetStart = fallback->soundAssetStart;
                    if (soundURL)
                        mediaURLs.insert(*soundURL);
                } else if (!primary.isNull() && primary.is(FCPXMLElementKind::Audio)) {
                    // An audio primary item is used only when the fallback returned nothing. Its
                    // in point follows the same start-plus-distance-past-offset rule, measured
                    // from S.
                    takeSound(primary, primary.start().value_or(zero) + (S - primary.offset().value_or(zero)));
                }
            }

            // Last resort: when the picture file is known, its own audio is used. It starts at the
            // video timecode (zero if unset), with the picture's in point and channel 1.
            if (!soundURL && init.videoURL) {
                // The camera file carries the only sound.
                soundURL = init.videoURL;
                init.audioStartTC = init.videoStartTC.value_or(zero);
                init.soundAssetRef = init.videoAssetRef;
                init.soundInPoint = init.sourceInPoint;
                init.audioSrcChannel = 1;
                init.soundAssetStart = lookup(tables.assetStartLookup, init.videoAssetRef).value_or(zero);
            }
            init.audioURL = soundURL;

            // Written once per sync clip after all sound sources have been tried, so the line
            // shows the final choice.
            klogLine(QStringLiteral("[EventImporter] '%1': video=%2 audio=%3 srcCh=%4")
                         .arg(init.clipName, fileNameOrNone(init.videoURL), fileNameOrNone(init.audioURL))
                         .arg(init.audioSrcChannel));

            // Reject ranges are measured from S and cover the markers of both the sync clip and
            // its primary picture clip.
            init.fcpxRejectRanges = rejectRanges(markerItems, S, common.duration);
            records.append(EventClipInfo(init));
            break;
        }

        case FCPXMLElementKind::AssetClip: {
            const Common common = commonFields(item);
            const std::optional<QString> ref = item.ref();
            const std::optional<QUrl> url = lookup(tables.assetLookup, ref);
            if (url)
                mediaURLs.insert(*url);
            // assetClipMedia decides from the URL and the asset's video and audio flags; an asset
            // missing from the tables passes false for both.
            const AssetClipMedia media = assetClipMedia(url, lookup(tables.assetHasVideo, ref).value_or(false),
                                                        lookup(tables.assetHasAudio, ref).value_or(false));
            EventClipInfo::Init init;
            init.clipName = common.clipName;
            init.sceneNumber = extractScene(item.metadata());
            init.sourceStartTC = common.sourceStartTC;
            init.duration = common.duration;
            init.videoURL = media.video;
            init.audioURL = media.audio;
            // An audio timecode is set only for sound-only assets; when video is present it stays
            // unset.
            if (media.audio && !media.video)
                init.audioStartTC = lookup(tables.assetStartLookup, ref);
            init.audioSrcChannel = 1;
            init.clipType = EventClipInfo::ClipType::assetClip;
            init.fcpxRejectRanges = rejectRanges(item.children(), common.sourceStartTC, common.duration);
            // Nothing is declared missing when the asset has no URL; only a resolved file that
            // lacks a stream is marked.
            init.sourceDeclaresNoAudio = url.has_value() && !media.audio;
            init.sourceDeclaresNoVideo = url.has_value() && !media.video;
            records.append(EventClipInfo(init));
            break;
        }

        // Every other kind gives no record and adds no URL.
        default:
            break;
        }
    }
    return records;
}

// Returns the first entry under the scene key that has a string value. A matching entry without
// one is passed over and the search goes on. No match, or an empty list, gives nullopt.
std::optional<QString> EventImporter::extractScene(const std::vector<FCPXMLMetadataItem>& metadata)
{
    static const QString sceneKey = QStringLiteral("com.apple.proapps.studio.scene");
    for (const FCPXMLMetadataItem& entry : metadata) {
        if (entry.key != sceneKey)
            continue;
        if (auto value = entry.stringValue())
            return value;
    }
    return std::nullopt;
}

// Turns reject ratings into ranges in seconds from the clip start. Each range is clamped to 0
// through the clip's duration, and its end is never before its start. Example with clip start 100
// s and duration 20 s: a rating at 95 s for 10 s gives 0 to 5 s; one at 118 s for 10 s gives 18 to
// 20 s; one at 130 s gives an empty 20 to 20 range, which is still appended.
QList<TimeRange> EventImporter::rejectRanges(const std::vector<FCPXMLElement>& markerItems, const ExactTime& clipStart,
                                             const ExactTime& clipDuration)
{
    const double start = clipStart.toSeconds();
    const double duration = clipDuration.toSeconds();
    QList<TimeRange> ranges;
    for (const FCPXMLElement& item : markerItems) {
        // Only ratings whose value is exactly "reject" count; other ratings and all other elements
        // are ignored.
        if (!item.is(FCPXMLElementKind::Rating) || item.value() != QStringLiteral("reject"))
            continue;
        const auto ratingStart = item.start();
        const auto ratingDuration = item.duration();
        // A reject without timing is taken to cover the whole clip.
        if (!ratingStart || !ratingDuration) {
            klogLine(QStringLiteral("[EventImporter] ⚠️ Reject marker without start/duration — falling back to full-clip range"),
                     LogLevel::Warning);
            ranges.append(TimeRange{0.0, duration});
            continue;
        }
        const double s = ratingStart->toSeconds() - start;
        const double rangeStart = std::max(std::min(s, duration), 0.0);
        const double rangeEnd = std::max(std::min(s + ratingDuration->toSeconds(), duration), rangeStart);
        ranges.append(TimeRange{rangeStart, rangeEnd});
    }
    return ranges;
}
