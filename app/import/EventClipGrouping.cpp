// Clip grouping: browser clips folded into one group per take and conform variant, plus one
// group per stray sound-only asset clip.
#include "import/EventImporter.h"

#include "matching/SyncClipMatcher.h"

#include <QStringList>
#include <algorithm>

namespace {

// Absent and empty variants are different keys, because equality compares the optionals and the
// hash mixes in has_value.
struct GroupKey {
    QString take;
    std::optional<QString> variant;
    friend bool operator==(const GroupKey&, const GroupKey&) = default;
};

size_t qHash(const GroupKey& key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.take, key.variant.has_value(), key.variant.value_or(QString()));
}

// The stable sort keeps input order among clips with equal names.
QList<EventClipInfo> sortedByName(QList<EventClipInfo> clips)
{
    std::stable_sort(clips.begin(), clips.end(),
                     [](const EventClipInfo& a, const EventClipInfo& b) { return a.clipName < b.clipName; });
    return clips;
}

}

QList<EventClipGroup> EventImporter::groupClips(const QList<EventClipInfo>& clips, const MulticamTable& multicams)
{
    using ClipType = EventClipInfo::ClipType;

    // Gather by key, keeping the order of first appearance (and input order within a key).
    QList<GroupKey> keys;
    QHash<GroupKey, QList<const EventClipInfo*>> members;
    // Holds each take's distinct variants in first-seen order; the pairing below reads it.
    QHash<QString, QStringList> takeVariants;
    for (const EventClipInfo& clip : clips) {
        const GroupKey key{SyncClipMatcher::scenePrefix(clip.clipName), EventTakeBuilder::conformVariant(clip.clipName)};
        auto it = members.find(key);
        if (it == members.end()) {
            keys.append(key);
            it = members.insert(key, {});
            if (key.variant) {
                QStringList& variants = takeVariants[key.take];
                if (!variants.contains(*key.variant))
                    variants.append(*key.variant);
            }
        }
        // The pointers refer into the caller's clips list, which must stay unchanged until
        // grouping finishes.
        it->append(&clip);
    }

    QList<EventClipGroup> groups;
    for (const GroupKey& key : keys) {
        const QList<const EventClipInfo*>& records = members.value(key);
        const QString groupName = key.variant ? key.take + QLatin1Char(' ') + *key.variant : key.take;

        QList<EventClipInfo> syncCameras;
        QList<EventClipInfo> pictureAssets;
        QList<EventClipInfo> soundAssets;
        const EventClipInfo* mcClip = nullptr;
        // Only the first mc clip of a key is kept, and an asset clip with both video and audio
        // lands in both picture and sound lists.
        for (const EventClipInfo* record : records) {
            switch (record->clipType) {
            case ClipType::syncClip:
                syncCameras.append(*record);
                break;
            case ClipType::mcClip:
                if (!mcClip)
                    mcClip = record;
                break;
            case ClipType::assetClip:
                if (record->videoURL)
                    pictureAssets.append(*record);
                if (record->audioURL)
                    soundAssets.append(*record);
                break;
            }
        }
        syncCameras = sortedByName(syncCameras);
        pictureAssets = sortedByName(pictureAssets);
        soundAssets = sortedByName(soundAssets);

        // Sync clips come before picture assets, each group sorted by name, and the first of them
        // becomes the primary camera.
        QList<EventClipInfo> cameras = syncCameras + pictureAssets;
        const bool camerasAreSoundAssets = cameras.isEmpty();
        if (camerasAreSoundAssets) {
            if (soundAssets.isEmpty())
                continue;   // nothing to show or hear: the key (and its mc-clip) yields no group
            cameras = soundAssets;
        }
        const EventClipInfo& primary = cameras.first();

        // Stray sound-only asset clips become groups of their own.
        if (!camerasAreSoundAssets) {
            QSet<QUrl> cameraSound;
            for (const EventClipInfo& camera : cameras) {
                if (camera.audioURL)
                    cameraSound.insert(*camera.audioURL);
            }
            // soundAssets holds only clips with an audio URL, so the dereference holds; a sound
            // asset that also carries video, or whose audio a camera already uses, is left out.
            for (const EventClipInfo& sound : soundAssets) {
                if (sound.videoURL || cameraSound.contains(*sound.audioURL))
                    continue;
                EventClipGroup::Init init;
                init.groupName = sound.clipName;
                init.sceneNumber = sound.sceneNumber;
                init.cameras = {sound};
                init.audioURL = sound.audioURL;
                init.audioStartTC = sound.audioStartTC;
                init.duration = sound.duration;
                init.takeName = sound.clipName;
                groups.append(EventClipGroup(init));
            }
        }

        // Multicam entry and the sound anchor from the primary camera's angle.
        const MulticamEntry* entry = nullptr;
        // An mc clip without a multicam ref, or with a ref absent from the table, gets no entry.
        if (mcClip && mcClip->multicamRef) {
            const auto it = multicams.constFind(*mcClip->multicamRef);
            if (it != multicams.constEnd())
                entry = &*it;
        }
        std::optional<SoundTriple> anchor;
        if (mcClip && entry) {
            // The anchor is taken only when the matched angle's sound asset is the primary
            // camera's own. It is shifted by how far the mc clip starts past the multicam start:
            // angle sound 100 with a source start 10 past tcStart gives 110.
            const auto angle = EventClipGroup::matchAngle(primary.clipName, entry->angles);
            if (angle && angle->soundAssetRef && angle->soundAtAngleZero && primary.soundAssetRef
                && *primary.soundAssetRef == *angle->soundAssetRef) {
                anchor = SoundTriple{*angle->soundAtAngleZero + (mcClip->sourceStartTC - entry->tcStart),
                                     *angle->soundAssetRef, angle->soundAssetStart.value_or(ExactTime())};
            }
        }

        std::optional<EventClipInfo> rebuiltMcClip;
        if (mcClip) {
            EventClipInfo::Init init;
            init.clipName = mcClip->clipName;
            init.sceneNumber = mcClip->sceneNumber;
            init.sourceStartTC = mcClip->sourceStartTC;
            init.duration = mcClip->duration;
            init.audioSrcChannel = mcClip->audioSrcChannel;
            init.multicamRef = mcClip->multicamRef;
            init.videoAssetRef = mcClip->videoAssetRef;
            init.sourceInPoint = mcClip->sourceInPoint;
            init.conform = mcClip->conform;
            init.clipType = ClipType::mcClip;
            // Each media field missing on the mc clip is filled from the primary camera.
            init.videoURL = mcClip->videoURL ? mcClip->videoURL : primary.videoURL;
            init.videoStartTC = mcClip->videoStartTC ? mcClip->videoStartTC : primary.videoStartTC;
            init.audioURL = mcClip->audioURL ? mcClip->audioURL : primary.audioURL;
            init.audioStartTC = mcClip->audioStartTC ? mcClip->audioStartTC : primary.audioStartTC;
            // An anchor replaces all three sound fields together; without one, each field falls
            // back to the primary camera on its own.
            if (anchor) {
                init.soundAssetRef = anchor->ref;
                init.soundInPoint = anchor->inPoint;
                init.soundAssetStart = anchor->assetStart;
            } else {
                init.soundAssetRef = mcClip->soundAssetRef ? mcClip->soundAssetRef : primary.soundAssetRef;
                init.soundInPoint = mcClip->soundInPoint ? mcClip->soundInPoint : primary.soundInPoint;
                init.soundAssetStart = mcClip->soundAssetStart ? mcClip->soundAssetStart : primary.soundAssetStart;
            }
            rebuiltMcClip = EventClipInfo(init);
        }

        std::optional<QString> paired;
        if (key.variant) {
            const QStringList& variants = takeVariants.value(key.take);
            // A pair exists only when the take has exactly two variants; the group is paired with
            // the other variant's group name.
            if (variants.size() == 2) {
                const QString& other = variants.at(0) == *key.variant ? variants.at(1) : variants.at(0);
                paired = key.take + QLatin1Char(' ') + other;
            }
        }

        EventClipGroup::Init init;
        init.groupName = groupName;
        init.sceneNumber = primary.sceneNumber;
        init.cameras = cameras;
        init.mcClip = rebuiltMcClip;
        init.audioURL = primary.audioURL;
        init.audioStartTC = primary.audioStartTC;
        init.duration = primary.duration;
        // Angles and the multicam start are set only when a multicam entry was found.
        if (entry) {
            init.angles = entry->angles;
            init.multicamTCStart = entry->tcStart;
        }
        init.pairedGroupName = paired;
        init.takeName = key.take;
        init.mcAnchoredOnAngles = anchor.has_value();
        groups.append(EventClipGroup(init));
    }

    // The final stable sort by name interleaves stray sound groups with take groups.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const EventClipGroup& a, const EventClipGroup& b) { return a.groupName < b.groupName; });
    return groups;
}
