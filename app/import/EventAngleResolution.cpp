// Multicam angles, sound connected below a clip, and the media slots of an asset clip.
// Absent start and offset attributes count as zero; all arithmetic is exact.
#include "import/EventImporter.h"

#include "fcpxml/FCPXMLDocument.h"

namespace {

// True only when the clip has a ref and that ref is marked true; a missing or unknown ref counts
// as no video.
bool isMarkedVideo(const QHash<QString, bool>& assetHasVideo, const FCPXMLElement& assetClip)
{
    const std::optional<QString> ref = assetClip.ref();
    return ref && assetHasVideo.value(*ref, false);
}

// A connected item below the clip (negative lane) that is a sound clip, or a clip wrapping one.
// Gives the sound element and the element whose start/offset place it.
struct ConnectedSound {
    FCPXMLElement audio;
    FCPXMLElement placement;
};

// Lane absent or not negative (the item is not below its parent) gives nothing. A sound item is
// its own placement, whereas a clip whose primary item is sound places that sound through the
// clip's own start and offset.
std::optional<ConnectedSound> connectedSound(const FCPXMLElement& item)
{
    const std::optional<int> lane = item.lane();
    if (!lane || *lane >= 0)
        return std::nullopt;
    if (item.is(FCPXMLElementKind::Audio))
        return ConnectedSound{item, item};
    if (item.is(FCPXMLElementKind::Clip)) {
        const FCPXMLElement inner = item.primaryItem();
        if (!inner.isNull() && inner.is(FCPXMLElementKind::Audio))
            return ConnectedSound{inner, item};
    }
    return std::nullopt;
}

}

// Walks the angle's children in order and returns the first asset clip, or sync clip wrapping an
// asset clip, whose asset is marked as video; other items are skipped, and an angle without one
// gives nothing.
std::optional<EventAngleInfo> EventImporter::resolveAngle(const FCPXMLElement& angle,
                                                          const QHash<QString, QUrl>& assetLookup,
                                                          const QHash<QString, ExactTime>& assetStartLookup,
                                                          const QHash<QString, bool>& assetHasVideo)
{
    const ExactTime zero;
    for (const FCPXMLElement& item : angle.children()) {
        FCPXMLElement camera;       // the asset clip of the camera file
        ExactTime local;            // L: the camera asset clip's local time at angle zero
        ExactTime clipSpace;        // the chosen item's own time at angle zero
        std::optional<SoundTriple> sound;

        if (item.is(FCPXMLElementKind::AssetClip)) {
            if (!isMarkedVideo(assetHasVideo, item))
                continue;
            camera = item;
            // At angle time zero the clip reads start minus offset; for example, start 100 s at
            // offset 10 s gives local 90 s.
            local = item.start().value_or(zero) - item.offset().value_or(zero);
            clipSpace = local;
            sound = angleSound(item.anchoredItems(), local, assetStartLookup);
        } else if (item.is(FCPXMLElementKind::SyncClip)) {
            const FCPXMLElement wrapped = item.primaryItem();
            if (wrapped.isNull() || !wrapped.is(FCPXMLElementKind::AssetClip) || !isMarkedVideo(assetHasVideo, wrapped))
                continue;
            camera = wrapped;
            // W is the sync clip's own time at angle zero, and the wrapped clip adds its own start
            // minus offset; for example, sync start 50 and offset 20 give W 30, and wrapped start
            // 5 at offset 0 gives local 35.
            const ExactTime W = item.start().value_or(zero) - item.offset().value_or(zero);
            local = (wrapped.start().value_or(zero) - wrapped.offset().value_or(zero)) + W;
            clipSpace = W;
            sound = angleSound(wrapped.anchoredItems(), local, assetStartLookup);
            // The wrapped asset clip's connected sound is tried first, measured in local; failing
            // that, the sync clip's connected sound is measured in W.
            if (!sound)
                sound = angleSound(item.anchoredItems(), W, assetStartLookup);
        } else {
            continue;
        }

        const QString assetRef = camera.ref().value_or(QString());
        const std::optional<ConformMap> conform = ConformMap::fromTimeMap(camera.timeMapElement());

        EventAngleInfo::Init init;
        init.angleID = angle.attribute("angleID").value_or(QString());
        init.angleName = angle.name().value_or(QString());
        // The item's own name wins, then the angle's name, then an empty string.
        init.clipName = item.name().value_or(angle.name().value_or(QString()));
        if (const auto it = assetLookup.constFind(assetRef); it != assetLookup.constEnd())
            init.videoURL = *it;
        // With a time map, local time is taken relative to its output start and mapped into source
        // time; without one, source time equals local.
        init.sourceAtAngleZero = conform ? conform->sourceStart + conform->sourceOffset(local - conform->outputStart) : local;
        init.clipSpaceAtAngleZero = clipSpace;
        init.assetStart = assetStartLookup.value(assetRef, zero);
        init.assetRef = assetRef;
        init.conform = conform;
        if (sound) {
            init.soundAtAngleZero = sound->inPoint;
            init.soundAssetRef = sound->ref;
            init.soundAssetStart = sound->assetStart;
        }
        return EventAngleInfo(init);
    }
    return std::nullopt;
}

// Uses only the first connected sound: its in-point is the placement's start plus the distance
// from placement offset to angle zero. For example, start 200, offset 10 and outAtAngleZero 35
// give 225.
std::optional<EventImporter::SoundTriple> EventImporter::angleSound(const std::vector<FCPXMLElement>& anchored,
                                                                    const ExactTime& outAtAngleZero,
                                                                    const QHash<QString, ExactTime>& assetStartLookup)
{
    const ExactTime zero;
    for (const FCPXMLElement& item : anchored) {
        const auto sound = connectedSound(item);
        if (!sound)
            continue;
        const QString ref = sound->audio.ref().value_or(QString());
        const ExactTime inPoint = sound->placement.start().value_or(zero)
            + (outAtAngleZero - sound->placement.offset().value_or(zero));
        return SoundTriple{inPoint, ref, assetStartLookup.value(ref, zero)};
    }
    return std::nullopt;
}

// Like angleSound, but measured from the given start timecode; startTC stays absent when the sound
// has no start, and srcCh takes the first listed channel, or 1 when none is listed.
std::optional<EventImporter::FallbackAudio> EventImporter::resolveFallbackAudio(
    const std::vector<FCPXMLElement>& anchored, const QHash<QString, QUrl>& assetLookup, const ExactTime& startTC,
    const QHash<QString, ExactTime>& assetStartLookup)
{
    const ExactTime zero;
    for (const FCPXMLElement& item : anchored) {
        const auto sound = connectedSound(item);
        if (!sound)
            continue;
        const FCPXMLElement& audio = sound->audio;
        const QString ref = audio.ref().value_or(QString());
        FallbackAudio result;
        if (const auto it = assetLookup.constFind(ref); it != assetLookup.constEnd())
            result.url = *it;
        result.startTC = audio.start();
        const QList<int> channels = audio.srcCh();
        result.srcCh = channels.isEmpty() ? 1 : channels.first();
        result.soundInPoint = audio.start().value_or(zero) + (startTC - sound->placement.offset().value_or(zero));
        result.soundAssetRef = ref;
        result.soundAssetStart = assetStartLookup.value(ref, zero);
        return result;
    }
    return std::nullopt;
}

// Without a URL both slots stay empty; a clip flagged with neither video nor audio still gets the
// URL as audio.
EventImporter::AssetClipMedia EventImporter::assetClipMedia(const std::optional<QUrl>& url, bool hasVideo, bool hasAudio)
{
    AssetClipMedia media;
    if (!url)
        return media;
    if (hasVideo)
        media.video = url;
    if (hasAudio || !hasVideo)
        media.audio = url;
    return media;
}

// Returns the first scene found, checking angles in order and then items within each angle, among
// asset clips, plain clips and sync clips.
std::optional<QString> EventImporter::multicamScene(const FCPXMLElement& multicam)
{
    for (const FCPXMLElement& angle : multicam.angles()) {
        for (const FCPXMLElement& item : angle.children()) {
            if (!item.is(FCPXMLElementKind::AssetClip) && !item.is(FCPXMLElementKind::Clip)
                && !item.is(FCPXMLElementKind::SyncClip))
                continue;
            if (auto scene = extractScene(item.metadata()))
                return scene;
        }
    }
    return std::nullopt;
}
