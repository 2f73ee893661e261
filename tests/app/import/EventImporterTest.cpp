/*
 * Tests the event importer on XML event exports from an editing application. Name rules cover the
 * scene prefix, the conform-variant suffix and the angle label. Per-clip timing and sound are
 * checked for sync, multicam and asset clips. Clips are grouped by name key, conform variants are
 * paired, and the donor variant of each take is chosen. Other tests cover reject ranges, event
 * selection, bundle folders, fallbacks and damaged input. EventFixture copies a fixture into a
 * temporary folder and points its media URLs there, so the media files each test creates decide
 * what counts as missing. groupClips and buildTakes are also driven directly from hand-built Init
 * records.
 */
#include "import/EventImporter.h"

#include "fcpxml/FCPXMLDocument.h"
#include "fcpxml/XMLSecurity.h"
#include "matching/SyncClipMatcher.h"

#include "LogCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <mutex>

namespace {

// Parses a time text such as 3610s or 43325/12s. On failure it records a non-fatal failure naming
// the text and returns a default ExactTime, so the test goes on.
ExactTime t(const char* text)
{
    auto parsed = ExactTime::parse(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed.value_or(ExactTime());
}

// A fixture event copied into a temporary folder, its media URLs pointing into that folder.
class EventFixture {
public:
    // Replaces every occurrence of the fixture's placeholder media prefix with this folder's URL.
    // It then writes the document under the fixture name, or under fileName when one is given. A
    // one-byte file is created for each listed media name, so only those count as existing.
    explicit EventFixture(const QString& name, const QStringList& existingMedia = {},
                          const QString& fileName = QString())
    {
        QFile source(QStringLiteral(KESTRUNE_FIXTURES_DIR "/events/") + name);
        EXPECT_TRUE(source.open(QIODevice::ReadOnly)) << name.toStdString();
        QByteArray text = source.readAll();
        text.replace("file:///kestrune-media/", mediaFolderUrl().toUtf8());
        m_path = m_dir.filePath(fileName.isEmpty() ? name : fileName);
        QFile out(m_path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
        for (const QString& media : existingMedia) {
            QFile file(m_dir.filePath(media));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
    }
    // The trailing slash matters because the replaced prefix ends in one. Without it, a media name
    // would be glued onto the folder name instead of landing inside the folder.
    QString mediaFolderUrl() const { return QUrl::fromLocalFile(m_dir.path()).toString() + QLatin1Char('/'); }
    QUrl media(const QString& name) const { return QUrl::fromLocalFile(m_dir.filePath(name)); }
    QString path() const { return m_path; }
    QUrl url() const { return QUrl::fromLocalFile(m_path); }
    // Goes through the shared importer. A filter names the event to pick, and nullopt means none.
    EventImportResult import(const std::optional<QString>& filter = std::nullopt) const
    {
        return EventImporter::shared().importEvent(url(), filter);
    }

private:
    // The folder is removed when the fixture is destroyed, so media URLs in a result point at
    // deleted files after that.
    QTemporaryDir m_dir;
    QString m_path;
};

QUrl writeTemp(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return QUrl::fromLocalFile(dir.filePath(name));
}

// Wraps an event body in a document whose resources hold asset a1, pointing at a media path that
// does not exist. Extra resources go before a1, and an empty body gives a document without any
// event.
QByteArray minimalEvent(const QByteArray& eventBody, const QByteArray& resources = QByteArray())
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE fcpxml>\n<fcpxml version=\"1.11\"><resources>"
        + resources
        + "<asset id=\"a1\" name=\"A\" start=\"0s\" duration=\"10s\" hasVideo=\"1\" hasAudio=\"1\">"
          "<media-rep kind=\"original-media\" src=\"file:///nowhere/A.mov\"/></asset></resources>"
        + eventBody + "</fcpxml>";
}

// Returns the first clip with that name. When none matches, it records a failure and returns a
// static empty record, so callers can keep reading fields without a crash.
const EventClipInfo& clipByName(const EventImportResult& result, const QString& name)
{
    for (const EventClipInfo& clip : result.clips) {
        if (clip.clipName == name)
            return clip;
    }
    ADD_FAILURE() << "no clip " << name.toStdString();
    static const EventClipInfo none;
    return none;
}

const EventClipGroup& groupByName(const EventImportResult& result, const QString& name)
{
    for (const EventClipGroup& group : result.groups) {
        if (group.groupName == name)
            return group;
    }
    ADD_FAILURE() << "no group " << name.toStdString();
    static const EventClipGroup none;
    return none;
}

QStringList groupNames(const QList<EventClipGroup>& groups)
{
    QStringList names;
    for (const EventClipGroup& group : groups)
        names << group.groupName;
    return names;
}

}

// ---------------------------------------------------------------------------------------------
// Name rules

TEST(EventNameRulesTest, ScenePrefix)
{
    // Leading spaces go, and anything from the first space or underscore is cut. Trailing letters
    // after the last digit are cut (29T3-1-1a gives 29T3-1-1, 5-a gives 5-). A name of letters
    // only, such as a or AUDIO, stays whole, and a blank name comes back unchanged.
    const struct {
        const char* name;
        const char* prefix;
    } rows[] = {
        {"29T3-1-1a", "29T3-1-1"},
        {"40.2-12-1 Cam A 24FPS", "40.2-12-1"},
        {"AUDIO", "AUDIO"},
        {"12-3_take2 A", "12-3"},
        {"  19-2-1   A", "19-2-1"},
        {"40.3-7-PLATE-1 MOS", "40.3-7-PLATE-1"},
        {"5-a", "5-"},
        {"a", "a"},
        {"", ""},
        {"   ", "   "},
    };
    for (const auto& row : rows)
        EXPECT_EQ(SyncClipMatcher::scenePrefix(QString::fromUtf8(row.name)), QString::fromUtf8(row.prefix)) << row.name;
}

TEST(EventNameRulesTest, ConformVariant)
{
    // The variant is a word of digits, with at most one inner decimal point that has digits on
    // both sides, followed by FPS in any case. It is never the first word. After it only a plain
    // number may follow, so 48FPS 1 qualifies while 24FPS x does not. A gap between the number and
    // FPS rejects it.
    const struct {
        const char* name;
        std::optional<const char*> variant;
    } rows[] = {
        {"40.2-12-1 Cam A 24FPS", "24FPS"},
        {"40.3-7-PLATE-1 MOS 24FPS", "24FPS"},
        {"40.2-12-Plate-4 MOS Cam A 24FPS", "24FPS"},
        {"40.2-13-1 NK 48FPS 1", "48FPS"},
        {"40.2-13-1 NK 48FPS", "48FPS"},
        {"40.2-13-1  NK   23.976fps", "23.976fps"},
        {"40.2-12-Plate-3 MOS", std::nullopt},
        {"19-2-1 A", std::nullopt},
        {"40.2-12-1", std::nullopt},
        {"40.2-13-1 NK", std::nullopt},
        {"40.2-13-1 NK 3", std::nullopt},
        {"take FPS", std::nullopt},
        {"48FPS 1", std::nullopt},
        {"take 2.3.4FPS", std::nullopt},
        {"take .5FPS", std::nullopt},
        {"take 5.FPS", std::nullopt},
        {"take 24 FPS", std::nullopt},
        {"take 24FPS x", std::nullopt},
    };
    for (const auto& row : rows) {
        const auto variant = EventImporter::conformVariant(QString::fromUtf8(row.name));
        if (row.variant)
            EXPECT_EQ(variant, QString::fromUtf8(*row.variant)) << row.name;
        else
            EXPECT_FALSE(variant.has_value()) << row.name;
    }
}

TEST(EventNameRulesTest, AngleLabel)
{
    EventClipGroup group;
    EventClipInfo camera;
    // A Cam word followed by spaces and a letter gives Cam plus that letter in upper case, in any
    // case and with extra spaces allowed. Otherwise the index picks the letter: 25 gives Z, 26
    // wraps to A, and a negative index gives A. CamC without a space falls back to the index
    // label.
    const struct {
        const char* name;
        int index;
        const char* label;
    } rows[] = {
        {"40.2-12-1 Cam A 24FPS", 5, "Cam A"},
        {"x cam   b", 0, "Cam B"},
        {"x CamC", 1, "Cam B"},
        {"x Cam Ab", 0, "Cam A"},
        {"x", 25, "Cam Z"},
        {"x", 26, "Cam A"},
        {"x", -3, "Cam A"},
    };
    for (const auto& row : rows) {
        camera.clipName = QString::fromUtf8(row.name);
        EXPECT_EQ(EventImporter::angleLabel(camera, group, row.index), QString::fromUtf8(row.label)) << row.name;
    }
    // The name the editing application gave the angle wins; an empty one does not.
    EventAngleInfo::Init init;
    init.clipName = "x Cam D";
    init.angleName = "Wide";
    group.angles = QList<EventAngleInfo>{EventAngleInfo(init)};
    camera.clipName = "x Cam D";
    EXPECT_EQ(EventImporter::angleLabel(camera, group, 0), "Wide");
    (*group.angles)[0].angleName.clear();
    EXPECT_EQ(EventImporter::angleLabel(camera, group, 0), "Cam D");
}

// ---------------------------------------------------------------------------------------------
// Synchronised clips

TEST(EventImporterTest, SynchronisedClipsGeometryAndSound)
{
    const EventFixture fixture("synced-clips.fcpxml", {"A001.mov"});
    LogCapture log;
    const EventImportResult result = fixture.import();

    EXPECT_EQ(result.eventName, "Sync Day");
    EXPECT_EQ(result.schemaVersion, 4);
    EXPECT_DOUBLE_EQ(result.frameRate, 24.0);
    ASSERT_TRUE(result.libraryPath);
    EXPECT_TRUE(result.libraryPath->endsWith("Shoot.fcpbundle/"));
    // Of the event's items, only five clips count.
    ASSERT_EQ(result.clips.size(), 5);      // the keyword collection and the project give none

    const EventClipInfo& a = result.clips.at(0);
    EXPECT_EQ(a.clipName, "40.2-12-1 Cam A 24FPS");
    EXPECT_EQ(a.clipType, EventClipInfo::ClipType::syncClip);
    EXPECT_EQ(a.sceneNumber, "40.2");       // the integer-typed scene item is passed over
    // For this clip the in-point and the start timecode agree at 3610s.
    EXPECT_EQ(a.sourceInPoint, t("3610s"));
    EXPECT_EQ(a.videoStartTC, t("3610s"));
    EXPECT_EQ(a.videoURL, fixture.media("A001.mov"));
    EXPECT_EQ(a.videoAssetRef, "r2");
    // The angle key is the video asset reference, which is what later joins the same camera across
    // groups and variants.
    EXPECT_EQ(a.angleKey, "r2");
    EXPECT_FALSE(a.conform);
    // Two sound clips below the picture: the later (lane -2) wins; lane 1 never counts.
    EXPECT_EQ(a.soundAssetRef, "r4");
    EXPECT_EQ(a.audioURL, fixture.media("SOUND2.wav"));
    EXPECT_EQ(a.audioStartTC, t("3800s"));
    EXPECT_EQ(a.audioSrcChannel, 3);
    EXPECT_EQ(a.soundInPoint, t("3800s"));
    EXPECT_EQ(a.soundAssetStart, t("0s"));
    // The picture's reject rating counts after the sync-clip's own (favourite) rating.
    EXPECT_EQ(a.fcpxRejectRanges, (QList<TimeRange>{{12.0, 15.0}}));
    EXPECT_EQ(a.isFCPXReject, true);

    const EventClipInfo& b = result.clips.at(1);
    ASSERT_TRUE(b.conform);
    // The map sends clip span 3600–3624 onto source span 3600–3625, so every 24 s of clip time
    // covers 25 s of source.
    EXPECT_EQ(*b.conform, (ConformMap{t("3600s"), t("3624s"), t("3600s"), t("3625s")}));
    EXPECT_EQ(b.sourceInPoint, t("43325/12s"));                 // 3600 + 10 × 25/24
    // The start timecode is mirrored around 3600: 3600 − (43325/12 − 3600) = 3600 − 125/12 =
    // 43075/12, about 3589.58 s.
    EXPECT_EQ(b.videoStartTC, t("3600s") - (t("43325/12s") - t("3600s")));
    // No sound below the picture: the sound connected to the sync-clip itself.
    EXPECT_EQ(b.audioURL, fixture.media("SOUND1.wav"));
    EXPECT_EQ(b.audioStartTC, t("3550s"));
    EXPECT_EQ(b.audioSrcChannel, 1);
    EXPECT_EQ(b.soundInPoint, t("3550s"));
    EXPECT_EQ(b.soundAssetRef, "r3");
    EXPECT_EQ(b.soundAssetStart, t("3500s"));
    EXPECT_EQ(b.isFCPXReject, false);

    // No sound anywhere: the camera file is the sound.
    const EventClipInfo& own = result.clips.at(2);
    // With no sound at all, the camera clip is its own sound. Channel 1 and the in-point are
    // copied, the sound asset reference is the video asset r5, and the sound asset start is 3600s,
    // while audioStartTC stays at 0s.
    EXPECT_EQ(own.audioURL, own.videoURL);
    EXPECT_EQ(own.audioSrcChannel, 1);
    EXPECT_EQ(own.soundInPoint, own.sourceInPoint);
    EXPECT_EQ(own.audioStartTC, t("0s"));
    EXPECT_EQ(own.soundAssetRef, "r5");
    EXPECT_EQ(own.soundAssetStart, t("3600s"));

    const EventClipInfo& nothing = result.clips.at(3);
    EXPECT_FALSE(nothing.videoURL);
    EXPECT_FALSE(nothing.audioURL);
    EXPECT_FALSE(nothing.sourceInPoint);
    EXPECT_FALSE(nothing.soundAssetRef);
    // The per-clip log line names media by file name, writes none when absent, and appears exactly
    // once per clip.
    EXPECT_EQ(log.count("[EventImporter] '40.2-15-1': video=none audio=none srcCh=1"), 1);
    EXPECT_EQ(log.count("[EventImporter] '40.2-12-1 Cam A 24FPS': video=A001.mov audio=SOUND2.wav srcCh=3"), 1);

    // A sync-clip whose primary item is a sound element.
    const EventClipInfo& sound = result.clips.at(4);
    EXPECT_EQ(sound.soundAssetRef, "r4");
    EXPECT_EQ(sound.soundInPoint, t("13s"));
    EXPECT_EQ(sound.audioSrcChannel, 2);
    EXPECT_EQ(sound.audioStartTC, t("10s"));
    EXPECT_FALSE(sound.videoURL);

    // Every sound met, also the one that lost, is a media file; only A001.mov exists.
    EXPECT_EQ(QSet<QUrl>(result.allMediaURLs.begin(), result.allMediaURLs.end()),
              (QSet<QUrl>{fixture.media("A001.mov"), fixture.media("SOUND1.wav"), fixture.media("SOUND2.wav"),
                          fixture.media("A002.mov")}));
    EXPECT_EQ(QSet<QUrl>(result.missingMediaURLs.begin(), result.missingMediaURLs.end()),
              (QSet<QUrl>{fixture.media("SOUND1.wav"), fixture.media("SOUND2.wav"), fixture.media("A002.mov")}));
    // These summary figures match the sets above: five clips, four distinct media URLs, three of
    // which have no file.
    EXPECT_EQ(log.count("[EventImporter] Found 5 clips, 4 media URLs (3 missing)"), 1);
    EXPECT_EQ(log.count("[EventImporter] Asset lookup: 4 entries"), 1);
    // The log names only the file, and it writes first in place of a filter when none was given.
    EXPECT_EQ(log.count("[EventImporter] Importing event from: synced-clips.fcpxml (filter: first)"), 1);

    // A conform variant stays in the group name (40.2-12-1 24FPS), while the take name drops it.
    EXPECT_EQ(groupNames(result.groups), (QStringList{"40.2-12-1 24FPS", "40.2-14-1", "40.2-15-1", "40.2-16-1"}));
    const EventClipGroup& take = result.groups.first();
    EXPECT_EQ(take.takeName, "40.2-12-1");
    EXPECT_FALSE(take.pairedGroupName);     // only one variant
    EXPECT_EQ(take.cameras.size(), 2);
    EXPECT_EQ(take.audioURL, a.audioURL);
    EXPECT_EQ(take.sceneNumber, "40.2");

    // The stored source text is the document as read.
    QFile file(fixture.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The stored text equals the file as written by the fixture, so it holds the rewritten media
    // URLs.
    EXPECT_EQ(result.sourceEventXML, QString::fromUtf8(file.readAll()));
}

// ---------------------------------------------------------------------------------------------
// Multicam clips

TEST(EventImporterTest, MulticamAnglesAndAnchors)
{
    const EventFixture fixture("multicam.fcpxml");
    LogCapture log;
    const EventImportResult result = fixture.import();
    // One multicam resource with two resolvable angles, out of the angles it declares.
    EXPECT_EQ(log.count("[EventImporter] Multicam resources: 1 (angles: 2)"), 1);

    const EventClipInfo& mc = clipByName(result, "29T3-1-1");
    EXPECT_EQ(mc.clipType, EventClipInfo::ClipType::mcClip);
    EXPECT_EQ(mc.multicamRef, "r10");
    EXPECT_EQ(mc.sourceInPoint, t("3610s"));    // first angle at 3600s + (10s − tcStart 0s)
    EXPECT_EQ(mc.videoAssetRef, "r2");
    EXPECT_EQ(mc.sceneNumber, "29");            // from the multicam's angle clips
    EXPECT_EQ(mc.audioSrcChannel, 1);
    // A multicam clip carries no media URLs of its own. Its files come through the group's cameras
    // and angles.
    EXPECT_FALSE(mc.videoURL);
    EXPECT_FALSE(mc.audioURL);
    EXPECT_FALSE(mc.sourceDeclaresNoAudio);

    // Unresolvable angles: no geometry, but the scene is still known.
    const EventClipInfo& sceneOnly = clipByName(result, "77-1-1");
    EXPECT_EQ(sceneOnly.sceneNumber, "77");
    EXPECT_FALSE(sceneOnly.sourceInPoint);
    EXPECT_FALSE(sceneOnly.videoAssetRef);

    EXPECT_EQ(groupNames(result.groups), (QStringList{"29T3-1-1", "55-1-1"}));   // "77-1-1" has no camera
    const EventClipGroup& group = result.groups.at(0);
    ASSERT_EQ(group.cameras.size(), 2);
    EXPECT_EQ(group.cameras.at(0).clipName, "29T3-1-1a");
    EXPECT_EQ(group.cameras.at(1).clipName, "29T3-1-1b");
    // multicamTCStart is the multicam resource's timecode start. It is subtracted from the clip's
    // start when locating the first angle, which gives 3610s here.
    EXPECT_EQ(group.multicamTCStart, t("0s"));
    ASSERT_TRUE(group.angles);
    ASSERT_EQ(group.angles->size(), 2);         // the sound-only angle does not resolve

    const EventAngleInfo& angleA = group.angles->at(0);
    EXPECT_EQ(angleA.angleID, "angle-A");
    EXPECT_EQ(angleA.angleName, "A");
    EXPECT_EQ(angleA.clipName, "29T3-1-1a");
    // Angle A begins at the start of its asset: source, clip space and asset start are all 3600s.
    // Its sound sits 10 s earlier, at 3590s.
    EXPECT_EQ(angleA.sourceAtAngleZero, t("3600s"));
    EXPECT_EQ(angleA.clipSpaceAtAngleZero, t("3600s"));
    EXPECT_EQ(angleA.assetStart, t("3600s"));
    EXPECT_EQ(angleA.assetRef, "r2");
    EXPECT_EQ(angleA.soundAtAngleZero, t("3590s"));
    EXPECT_EQ(angleA.soundAssetRef, "r4");
    EXPECT_EQ(angleA.soundAssetStart, t("3500s"));
    EXPECT_EQ(angleA.videoURL, fixture.media("CAM-A.mov"));

    // A sync-clip after a gap, its sound connected to the sync-clip itself.
    const EventAngleInfo& angleB = group.angles->at(1);
    EXPECT_EQ(angleB.clipName, "29T3-1-1b");
    EXPECT_EQ(angleB.clipSpaceAtAngleZero, t("98s"));
    EXPECT_EQ(angleB.sourceAtAngleZero, t("3698s"));
    EXPECT_EQ(angleB.soundAtAngleZero, t("3590s"));
    // fileOffset adds the angle's clip-space start to the given time, so 98s + 2s = 100s.
    EXPECT_EQ(angleB.fileOffset(t("2s")), t("100s"));

    // The multicam clip's sound anchor comes from the primary camera's angle.
    ASSERT_TRUE(group.mcClip);
    EXPECT_EQ(group.mcAnchoredOnAngles, true);
    EXPECT_EQ(group.mcClip->soundAssetRef, "r4");
    // Anchoring on the angles shifts the angle's sound-at-zero by the clip's start: 3590s + (3610s
    // − 3600s) = 3600s. The asset start is taken from the angle.
    EXPECT_EQ(group.mcClip->soundInPoint, t("3600s"));
    EXPECT_EQ(group.mcClip->soundAssetStart, t("3500s"));
    EXPECT_EQ(group.mcClip->videoURL, group.cameras.first().videoURL);
    EXPECT_EQ(group.mcClip->audioURL, fixture.media("SOUND.wav"));
    EXPECT_EQ(group.mcClip->angleKey, "r2");
    EXPECT_FALSE(group.mcClip->fcpxRejectRanges);
    // The group holds its own record of the multicam clip, with a new id, distinct from the one in
    // result.clips.
    EXPECT_NE(group.mcClip->id, mc.id);

    // The camera and the multicam clip agree on the sound: 10 s into the take.
    EXPECT_EQ(group.mcClip->soundShiftFrames(group.cameras.first(), result.frameRate), 240);

    // A multicam clip whose resource is missing: no geometry; sound inherited from the camera.
    const EventClipGroup& missing = result.groups.at(1);
    EXPECT_FALSE(missing.angles);
    EXPECT_FALSE(missing.multicamTCStart);
    EXPECT_EQ(missing.mcAnchoredOnAngles, false);
    ASSERT_TRUE(missing.mcClip);
    // Without resolvable angles, the multicam clip copies its sound in-point from the first
    // camera.
    EXPECT_EQ(missing.mcClip->soundInPoint, missing.cameras.first().soundInPoint);

    // Take labels use the angle names the editing application gave.
    ASSERT_TRUE(result.takes);
    ASSERT_EQ(result.takes->size(), 2);
    const EventTake& take = result.takes->at(0);
    EXPECT_EQ(take.takeName, "29T3-1-1");
    ASSERT_EQ(take.angles.size(), 2);
    EXPECT_EQ(take.angles.at(0).label, "A");
    EXPECT_EQ(take.angles.at(1).label, "B");
    // With no conform suffix, the variant key is the empty string, which is also the take's only
    // variant and its donor.
    EXPECT_EQ(take.mcClipNamesByVariant, (QMap<QString, QString>{{"", "29T3-1-1"}}));
    EXPECT_EQ(take.variants, QStringList{""});
    EXPECT_EQ(take.donorVariant, "");
}

// ---------------------------------------------------------------------------------------------
// Asset clips and wild tracks

TEST(EventImporterTest, AssetClipsAndWildTracks)
{
    const EventFixture fixture("wild-tracks.fcpxml");
    const EventImportResult result = fixture.import();
    EXPECT_DOUBLE_EQ(result.frameRate, 25.0);
    EXPECT_FALSE(result.libraryPath);
    ASSERT_EQ(result.clips.size(), 8);      // camera sound and plain picture wrappers give none

    const EventClipInfo& wild = result.clips.at(0);
    EXPECT_EQ(wild.clipName, "WT-1 room tone");
    EXPECT_EQ(wild.clipType, EventClipInfo::ClipType::assetClip);
    EXPECT_EQ(wild.audioURL, fixture.media("WT1.wav"));
    // The wild track is sound only: it starts at 100s on channel 2, and the source declares no
    // video.
    EXPECT_EQ(wild.audioStartTC, t("100s"));
    EXPECT_EQ(wild.audioSrcChannel, 2);
    EXPECT_EQ(wild.sourceDeclaresNoAudio, false);
    EXPECT_EQ(wild.sourceDeclaresNoVideo, true);
    EXPECT_FALSE(wild.videoURL);
    // Without a channel given, the second clip falls back to channel 1.
    EXPECT_EQ(result.clips.at(1).audioSrcChannel, 1);

    // Each row gives whether the clip has picture and sound URLs, its sound start, and the two
    // declared-absence flags. No asset clip gets a source in-point or a conform map.
    const struct {
        const char* name;
        bool video;
        bool audio;
        std::optional<ExactTime> audioStart;
        bool noAudio;
        bool noVideo;
    } rows[] = {
        {"12-1-1 A", true, true, std::nullopt, false, false},
        {"12-1-1 sound", false, true, ExactTime(50), false, true},
        {"13-1-1 V", true, false, std::nullopt, true, false},
        {"14-1-1", false, true, ExactTime(0), false, true},      // no track flags: serves as sound
        {"15-1-1", false, false, std::nullopt, false, false},    // no media: nothing declared
    };
    for (const auto& row : rows) {
        const EventClipInfo& clip = clipByName(result, QString::fromUtf8(row.name));
        EXPECT_EQ(clip.videoURL.has_value(), row.video) << row.name;
        EXPECT_EQ(clip.audioURL.has_value(), row.audio) << row.name;
        EXPECT_EQ(clip.audioStartTC, row.audioStart) << row.name;
        EXPECT_EQ(clip.sourceDeclaresNoAudio, row.noAudio) << row.name;
        EXPECT_EQ(clip.sourceDeclaresNoVideo, row.noVideo) << row.name;
        EXPECT_FALSE(clip.sourceInPoint) << row.name;
        EXPECT_FALSE(clip.conform) << row.name;
    }
    // A clip without media keeps the default, zero duration.
    EXPECT_EQ(clipByName(result, "15-1-1").duration, ExactTime());

    // The stray sound file becomes a group of its own; the one sharing the camera's file joins
    // none; a key of sound files only is a wild-track group.
    EXPECT_EQ(groupNames(result.groups), (QStringList{"12-1-1", "12-1-1 sound", "13-1-1", "14-1-1", "WT-1", "WT-2"}));
    const EventClipGroup& stray = groupByName(result, "12-1-1 sound");
    EXPECT_EQ(stray.takeName, "12-1-1 sound");
    EXPECT_FALSE(stray.mcAnchoredOnAngles);
    EXPECT_EQ(stray.cameras.size(), 1);
    // The stray sound group counts as picture-free by its source. The camera group does not, and
    // neither does 13-1-1, which has picture but no sound URL.
    EXPECT_TRUE(stray.hasNoVideoBySource());
    const EventClipGroup& camera = groupByName(result, "12-1-1");
    ASSERT_EQ(camera.cameras.size(), 1);
    EXPECT_EQ(camera.cameras.first().clipName, "12-1-1 A");
    EXPECT_EQ(camera.mcAnchoredOnAngles, false);
    EXPECT_FALSE(camera.hasNoVideoBySource());
    EXPECT_TRUE(groupByName(result, "WT-1").hasNoVideoBySource());
    EXPECT_FALSE(groupByName(result, "13-1-1").audioURL);
}

// ---------------------------------------------------------------------------------------------
// Conform variants and takes

TEST(EventImporterTest, ConformVariantsPairAndBuildOneTake)
{
    const EventFixture fixture("conform-variants.fcpxml");
    const EventImportResult result = fixture.import();
    EXPECT_DOUBLE_EQ(result.frameRate, 24.0);
    // The two 40.2-13-1 variants become separate groups, ordered by name.
    EXPECT_EQ(groupNames(result.groups), (QStringList{"40.2-13-1 24FPS", "40.2-13-1 48FPS", "40.2-14-1 48FPS"}));

    const EventClipInfo& slow = clipByName(result, "40.2-13-1 Cam A 48FPS");
    ASSERT_TRUE(slow.conform);
    EXPECT_EQ(slow.sourceInPoint, t("0s"));
    // With no separate sound, the 48FPS camera uses its own file for sound and starts at 0s.
    EXPECT_EQ(slow.audioURL, slow.videoURL);

    const EventClipGroup& g24 = result.groups.at(0);
    const EventClipGroup& g48 = result.groups.at(1);
    // Each group of a pair names the other, and both share the take name without the suffix.
    EXPECT_EQ(g24.pairedGroupName, "40.2-13-1 48FPS");
    EXPECT_EQ(g48.pairedGroupName, "40.2-13-1 24FPS");
    EXPECT_EQ(g24.takeName, "40.2-13-1");
    EXPECT_EQ(g48.takeName, "40.2-13-1");
    EXPECT_FALSE(g24.isPictureOnlyConformVariant());
    // Only the 48FPS group is marked picture-only; the 24FPS one is not.
    EXPECT_TRUE(g48.isPictureOnlyConformVariant());

    // Both "NK 48FPS" and "NK 48FPS 1" fall under one key; a single variant pairs nothing.
    const EventClipGroup& nk = result.groups.at(2);
    EXPECT_EQ(nk.cameras.size(), 2);
    EXPECT_FALSE(nk.pairedGroupName);

    // The same camera through the conform: time 4s of the 24FPS clip is 8s of the 48FPS one.
    EXPECT_EQ(clipByName(result, "40.2-13-1 Cam A 24FPS").mapClipRelativeTime(ExactTime(4), slow), ExactTime(8));

    ASSERT_TRUE(result.takes);
    ASSERT_EQ(result.takes->size(), 2);
    const EventTake& take = result.takes->at(0);
    EXPECT_EQ(take.takeName, "40.2-13-1");
    EXPECT_EQ(take.sceneNumber, "40.2");
    EXPECT_EQ(take.variants, (QStringList{"24FPS", "48FPS"}));
    // Variants list the donor first. 24FPS is the donor here, at a project rate of 24.
    EXPECT_EQ(take.donorVariant, "24FPS");
    ASSERT_EQ(take.angles.size(), 2);
    // Both variants of Cam A share the asset reference r2, which merges them into one angle with a
    // clip name per variant.
    EXPECT_EQ(take.angles.at(0).angleKey, "r2");
    EXPECT_EQ(take.angles.at(0).label, "Cam A");
    EXPECT_EQ(take.angles.at(0).clipNameByVariant,
              (QMap<QString, QString>{{"24FPS", "40.2-13-1 Cam A 24FPS"}, {"48FPS", "40.2-13-1 Cam A 48FPS"}}));
    EXPECT_EQ(take.angles.at(1).label, "Cam B");
    // No variant has a multicam clip, so the map is empty.
    EXPECT_TRUE(take.mcClipNamesByVariant.isEmpty());

    const EventTake& nkTake = result.takes->at(1);
    EXPECT_EQ(nkTake.variants, QStringList{"48FPS"});
    ASSERT_EQ(nkTake.angles.size(), 1);   // both clips show the same camera file
    EXPECT_EQ(nkTake.angles.first().label, "Cam A");
    // Two clips of the same camera in one variant leave a single clip name for it.
    EXPECT_EQ(nkTake.angles.first().clipNameByVariant, (QMap<QString, QString>{{"48FPS", "40.2-14-1 NK 48FPS 1"}}));
}

TEST(EventTakesTest, DonorRanking)
{
    // Only the group name, the take name and optionally a sound URL are set, so the rows rank on
    // sound and rate alone.
    const auto group = [](const QString& name, bool sound) {
        EventClipGroup::Init init;
        init.groupName = name;
        init.takeName = "T";
        if (sound)
            init.audioURL = QUrl::fromLocalFile("/m/" + name + ".wav");
        return EventClipGroup(init);
    };
    // Each row gives the groups, the project frame rate, the expected donor and the expected
    // variant order. A variant with sound beats one without, whatever its rate. Otherwise the rate
    // nearest the project rate wins: 24 beats 48 at 25. The tie between 24 and 25 at 24.5 goes to
    // 24 in either input order. An unsuffixed group has variant "", which ranks after 100FPS. Two
    // unsuffixed groups give one variant.
    const struct {
        QList<EventClipGroup> groups;
        double frameRate;
        const char* donor;
        QStringList variants;
    } rows[] = {
        {{group("T 24FPS", true), group("T 25FPS", true)}, 24.5, "24FPS", {"24FPS", "25FPS"}},
        {{group("T 25FPS", true), group("T 24FPS", true)}, 24.5, "24FPS", {"24FPS", "25FPS"}},
        {{group("T 48FPS", true), group("T 24FPS", true)}, 25.0, "24FPS", {"24FPS", "48FPS"}},
        {{group("T 48FPS", true), group("T 24FPS", false)}, 24.0, "48FPS", {"48FPS", "24FPS"}},
        {{group("T 48FPS", false), group("T 24FPS", false)}, 24.0, "24FPS", {"24FPS", "48FPS"}},
        {{group("T", true), group("T 100FPS", true)}, 24.0, "100FPS", {"100FPS", ""}},
        {{group("T A", true), group("T B", true)}, 24.0, "", {""}},
    };
    for (const auto& row : rows) {
        const QList<EventTake> takes = EventImporter::buildTakes(row.groups, row.frameRate);
        ASSERT_EQ(takes.size(), 1);
        EXPECT_EQ(takes.first().donorVariant, QString::fromUtf8(row.donor)) << row.donor;
        EXPECT_EQ(takes.first().variants, row.variants) << row.donor;
    }
}

TEST(EventTakesTest, TakesSortByNameAndAnglesSpanVariants)
{
    const auto camera = [](const QString& name, const QString& key) {
        EventClipInfo::Init init;
        init.clipName = name;
        init.angleKey = key;
        return EventClipInfo(init);
    };
    // B-1 sets no take name, yet its take is named B-1, after the group.
    EventClipGroup::Init b;
    b.groupName = "B-1";
    b.cameras = {camera("B-1 x", "k1")};
    EventClipGroup::Init a24;
    a24.groupName = "A-1 24FPS";
    a24.takeName = "A-1";
    a24.cameras = {camera("A-1 one 24FPS", "k1"), camera("A-1 two 24FPS", "k2")};
    EventClipGroup::Init a48;
    a48.groupName = "A-1 48FPS";
    a48.takeName = "A-1";
    a48.cameras = {camera("A-1 two 48FPS", "k2")};
    a48.mcClip = camera("A-1 mc 48FPS", "mc");

    // B-1 is passed first but sorts second.
    const QList<EventTake> takes =
        EventImporter::buildTakes({EventClipGroup(b), EventClipGroup(a24), EventClipGroup(a48)}, 24.0);
    ASSERT_EQ(takes.size(), 2);
    EXPECT_EQ(takes.at(0).takeName, "A-1");
    EXPECT_EQ(takes.at(1).takeName, "B-1");
    const EventTake& take = takes.at(0);
    ASSERT_EQ(take.angles.size(), 2);
    // Key k1 appears only in the 24FPS group, while k2 appears in both, so its angle names one
    // clip per variant.
    EXPECT_EQ(take.angles.at(0).clipNameByVariant, (QMap<QString, QString>{{"24FPS", "A-1 one 24FPS"}}));
    EXPECT_EQ(take.angles.at(1).clipNameByVariant,
              (QMap<QString, QString>{{"24FPS", "A-1 two 24FPS"}, {"48FPS", "A-1 two 48FPS"}}));
    // Positions count within the group where an angle is first met.
    EXPECT_EQ(take.angles.at(0).label, "Cam A");
    EXPECT_EQ(take.angles.at(1).label, "Cam B");
    // The 48FPS group's multicam clip is listed under its variant.
    EXPECT_EQ(take.mcClipNamesByVariant, (QMap<QString, QString>{{"48FPS", "A-1 mc 48FPS"}}));
}

TEST(EventGroupingTest, KeysWithoutCamerasAndMulticamBesideWildTracks)
{
    const auto record = [](const QString& name, EventClipInfo::ClipType type, const char* audio) {
        EventClipInfo::Init init;
        init.clipName = name;
        init.clipType = type;
        if (audio)
            init.audioURL = QUrl::fromLocalFile(QString::fromUtf8(audio));
        return EventClipInfo(init);
    };
    using Type = EventClipInfo::ClipType;
    // Groups form only where there is a camera. 9-1-1 has only a multicam clip, and 7-1-1 24FPS
    // has neither picture nor sound, so neither makes a group. The sync clip without media still
    // does.
    const QList<EventClipInfo> clips = {
        record("9-1-1", Type::mcClip, nullptr),                   // only an mc-clip: no group
        record("8-1-1 b", Type::assetClip, "/m/b.wav"),
        record("8-1-1 a", Type::assetClip, "/m/a.wav"),
        record("8-1-1", Type::mcClip, nullptr),
        record("7-1-1 24FPS", Type::assetClip, nullptr),          // nothing to show or hear
        record("7-1-1 48FPS", Type::syncClip, nullptr),
    };
    const QList<EventClipGroup> groups = EventImporter::groupClips(clips, {});
    // Groups sort by name, and within 8-1-1 the cameras sort too: a comes before b.
    EXPECT_EQ(groupNames(groups), (QStringList{"7-1-1 48FPS", "8-1-1"}));
    // The partner's key made no group, yet it is still named.
    EXPECT_EQ(groups.at(0).pairedGroupName, "7-1-1 24FPS");
    const EventClipGroup& wild = groups.at(1);
    ASSERT_EQ(wild.cameras.size(), 2);
    EXPECT_EQ(wild.cameras.at(0).clipName, "8-1-1 a");
    EXPECT_EQ(wild.audioURL, QUrl::fromLocalFile("/m/a.wav"));
    ASSERT_TRUE(wild.mcClip);
    EXPECT_EQ(wild.mcClip->clipName, "8-1-1");
    // The group's sound is its first camera's, a.wav, and the multicam clip without sound inherits
    // it.
    EXPECT_EQ(wild.mcClip->audioURL, QUrl::fromLocalFile("/m/a.wav"));
}

// The table entry has timecode start 0 and one angle named like the camera, with its sound on
// asset s1 at 100.
TEST(EventGroupingTest, NoAngleAnchorWhenSoundAssetsDiffer)
{
    EventAngleInfo::Init angleInit;
    angleInit.clipName = "5-1-1 A";
    angleInit.soundAtAngleZero = ExactTime(100);
    angleInit.soundAssetRef = "s1";
    EventImporter::MulticamTable table;
    table.insert("m1", EventImporter::MulticamEntry{ExactTime(0), {EventAngleInfo(angleInit)}});

    EventClipInfo::Init camera;
    camera.clipName = "5-1-1 A";
    camera.clipType = EventClipInfo::ClipType::syncClip;
    camera.soundAssetRef = "s2";
    camera.soundInPoint = ExactTime(40);
    camera.audioURL = QUrl::fromLocalFile("/m/s2.wav");
    EventClipInfo::Init mc;
    mc.clipName = "5-1-1";
    mc.clipType = EventClipInfo::ClipType::mcClip;
    mc.multicamRef = "m1";
    mc.sourceStartTC = ExactTime(10);

    // The camera's sound is on s2, which differs from the angle's s1, so the multicam clip takes
    // the camera's sound, s2 at 40, and is not anchored. The angles are still attached.
    QList<EventClipGroup> groups = EventImporter::groupClips({EventClipInfo(camera), EventClipInfo(mc)}, table);
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups.first().mcAnchoredOnAngles, false);
    EXPECT_EQ(groups.first().mcClip->soundAssetRef, "s2");
    EXPECT_EQ(groups.first().mcClip->soundInPoint, ExactTime(40));
    EXPECT_TRUE(groups.first().angles);

    camera.soundAssetRef = "s1";
    groups = EventImporter::groupClips({EventClipInfo(camera), EventClipInfo(mc)}, table);
    EXPECT_EQ(groups.first().mcAnchoredOnAngles, true);
    // With matching assets the sound anchors on the angle: 100 + (10 − 0) = 110. The asset start
    // is the angle's, left at its default of 0.
    EXPECT_EQ(groups.first().mcClip->soundInPoint, ExactTime(110));
    EXPECT_EQ(groups.first().mcClip->soundAssetStart, ExactTime(0));
}

// ---------------------------------------------------------------------------------------------
// Reject ranges

TEST(EventImporterTest, RejectRatingsClampIntoTheClip)
{
    const EventFixture fixture("reject-ratings.fcpxml");
    LogCapture log;
    const EventImportResult result = fixture.import();
    const struct {
        const char* clip;
        QList<TimeRange> ranges;
    } rows[] = {
        {"R-1", {{2, 5}, {0, 2}, {8, 10}, {10, 10}, {0, 0}, {0, 10}}},
        {"R-2", {}},
        {"R-3", {}},
        {"R-4", {{1, 5}, {2, 6}}},
    };
    for (const auto& row : rows) {
        const EventClipInfo& clip = clipByName(result, QString::fromUtf8(row.clip));
        EXPECT_EQ(clip.fcpxRejectRanges, row.ranges) << row.clip;
        EXPECT_EQ(clip.isFCPXReject, !row.ranges.isEmpty()) << row.clip;
    }
    EXPECT_EQ(log.count("[EventImporter] ⚠️ Reject marker without start/duration — falling back to full-clip range"), 1);
}

// ---------------------------------------------------------------------------------------------
// Choosing the event, frame rate, document forms

TEST(EventImporterTest, EventChoiceAndFrameRate)
{
    const EventFixture fixture("library-events.fcpxml");
    // A filter selects the event with exactly that name, matching case. A filter matching no
    // event, or no filter at all, gives Day 1. Every event has one clip and a rate of 30000/1001.
    const struct {
        std::optional<QString> filter;
        const char* event;
    } rows[] = {
        {std::nullopt, "Day 1"},
        {QString("Day 2"), "Day 2"},
        {QString("day 2"), "Day 1"},
        {QString("Loose"), "Loose"},
        {QString("nothing"), "Day 1"},
    };
    for (const auto& row : rows) {
        const EventImportResult result = fixture.import(row.filter);
        EXPECT_EQ(result.eventName, QString::fromUtf8(row.event)) << row.event;
        EXPECT_DOUBLE_EQ(result.frameRate, 30000.0 / 1001.0);
        EXPECT_EQ(result.clips.size(), 1);
    }
}

TEST(EventImporterTest, BundleWithCapitalExtension)
{
    QTemporaryDir dir;
    QFile source(QStringLiteral(KESTRUNE_FIXTURES_DIR "/events/library-events.fcpxml"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray text = source.readAll();
    // A folder whose extension matches in upper case is read as a bundle, through its Info.fcpxml.
    // The stored source is that inner file's text.
    ASSERT_TRUE(QDir(dir.path()).mkpath("Shoot.FCPXMLD"));
    writeTemp(dir, "Shoot.FCPXMLD/Info.fcpxml", text);

    const EventImportResult result =
        EventImporter::shared().importEvent(QUrl::fromLocalFile(dir.filePath("Shoot.FCPXMLD")), QString("Day 2"));
    EXPECT_EQ(result.eventName, "Day 2");
    EXPECT_EQ(result.sourceEventXML.toUtf8(), text);

    // Any other extension is a single file.
    const QUrl plain = writeTemp(dir, "event", text);
    EXPECT_EQ(EventImporter::shared().importEvent(plain).eventName, "Day 1");
}

TEST(EventImporterTest, SmallDocumentsAndFallbacks)
{
    QTemporaryDir dir;
    {
        LogCapture log;
        // Without an event name, a format or a clip start, the import falls back to Untitled
        // Event, 24 fps with a log line, and a default start. The asset's nonexistent source is
        // reported missing.
        const QUrl url = writeTemp(dir, "unnamed.fcpxml",
                                   minimalEvent("<event><asset-clip name=\"x\" ref=\"a1\" duration=\"5s\"/></event>"));
        const EventImportResult result = EventImporter::shared().importEvent(url);
        EXPECT_EQ(result.eventName, "Untitled Event");
        EXPECT_DOUBLE_EQ(result.frameRate, 24.0);
        EXPECT_EQ(result.clips.first().sourceStartTC, ExactTime());
        EXPECT_EQ(log.count("[EventImporter] ⚠️ No frame rate detected in FCPXML resources — falling back to 24 fps."), 1);
        EXPECT_EQ(result.missingMediaURLs, QList<QUrl>{QUrl("file:///nowhere/A.mov")});
    }
    {
        // A format without a positive frame duration does not count; the next one does.
        const QUrl url = writeTemp(dir, "formats.fcpxml",
                                   minimalEvent("<event name=\"E\"><asset-clip ref=\"a1\" duration=\"5s\"/></event>",
                                                "<format id=\"f0\" frameDuration=\"0/24s\"/><format id=\"f1\"/>"
                                                "<format id=\"f2\" frameDuration=\"1/0s\"/>"
                                                "<format id=\"f3\" frameDuration=\"1001/24000s\"/>"));
        const EventImportResult result = EventImporter::shared().importEvent(url);
        // f0 has a zero numerator, f1 has no duration, and f2 divides by zero, so f3 sets the
        // rate: 24000/1001, about 23.976. The nameless asset clip is called Untitled.
        EXPECT_DOUBLE_EQ(result.frameRate, 24000.0 / 1001.0);
        EXPECT_EQ(result.clips.first().clipName, "Untitled");
    }
    // Keyword collections, folders and projects yield no clips, which gives the noClipsFound error
    // and its two texts.
    const QUrl keywordsOnly = writeTemp(
        dir, "keywords.fcpxml",
        minimalEvent("<event name=\"K\"><keyword-collection name=\"k\"/><collection-folder name=\"f\"/>"
                     "<project name=\"p\"><sequence duration=\"0s\"><spine/></sequence></project></event>"));
    try {
        EventImporter::shared().importEvent(keywordsOnly);
        ADD_FAILURE() << "imported an event without clips";
    } catch (const EventImporter::ImportError& error) {
        EXPECT_EQ(error.kind(), EventImporter::ImportError::Kind::noClipsFound);
        EXPECT_EQ(error.errorDescription(), "No clips found in event");
        EXPECT_EQ(error.debugDescription(), "noClipsFound");
    }
    const QUrl noEvent = writeTemp(dir, "noevent.fcpxml", minimalEvent(""));
    try {
        EventImporter::shared().importEvent(noEvent);
        ADD_FAILURE() << "imported a document without events";
    } catch (const EventImporter::ImportError& error) {
        EXPECT_EQ(error.errorDescription(), "No event found in FCPXML");
    }
    // The description embeds the message as given. The debug form quotes it and escapes its inner
    // quotes.
    EXPECT_EQ(EventImporter::ImportError::fcpxmlParseError("bad \"x\"").errorDescription(),
              "FCPXML parse error: bad \"x\"");
    EXPECT_EQ(EventImporter::ImportError::fcpxmlParseError("bad \"x\"").debugDescription(),
              "fcpxmlParseError(\"bad \\\"x\\\"\")");
}

TEST(EventImporterTest, DamagedAndHostileDocumentsFailCleanly)
{
    QTemporaryDir dir;
    // Any exception that escapes the import passes if its message contains the expected text.
    const auto expectFailure = [](const QUrl& url, const char* contains) {
        try {
            EventImporter::shared().importEvent(url);
            ADD_FAILURE() << "imported " << url.toString().toStdString();
        } catch (const std::exception& error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QString::fromUtf8(contains)))
                << error.what() << " / expected " << contains;
        }
    };

    // An entity declaration is refused before any parsing, with the import's context.
    const EventFixture hostile("entity.fcpxml");
    try {
        hostile.import();
        ADD_FAILURE() << "imported a document declaring an entity";
    } catch (const XMLSecurity::EntityDeclarationRejected& error) {
        // The rejection carries the import's context, and debugDescription shows it in quotes.
        EXPECT_EQ(error.context(), "importEvent");
        EXPECT_EQ(EventImporter::debugDescription(error), "EntityDeclarationRejected(context: \"importEvent\")");
    }

    // A local file that does not exist must fail with its name in the message.
    expectFailure(QUrl::fromLocalFile(dir.filePath("absent.fcpxml")), "absent.fcpxml");
    expectFailure(QUrl("https://example.invalid/event.fcpxml"), "");
    expectFailure(writeTemp(dir, "broken.fcpxml", "<fcpxml><event>"), "");
    // The event name holds a byte that is not valid UTF-8, and the message must say UTF-8.
    expectFailure(writeTemp(dir, "latin1.fcpxml",
                            minimalEvent("<event name=\"Caf\xe9\"><asset-clip ref=\"a1\" duration=\"5s\"/></event>")),
                  "UTF-8");
    // Times whose sums leave the 64-bit range are reported, never wrapped.
    expectFailure(writeTemp(dir, "huge.fcpxml",
                            minimalEvent("<event name=\"E\"><sync-clip name=\"s\" start=\"9223372036854775807s\" "
                                         "duration=\"5s\"><asset-clip ref=\"a1\" offset=\"-9223372036854775807s\" "
                                         "start=\"9223372036854775807s\" duration=\"5s\"/></sync-clip></event>")),
                  "FCPXML parse error");

    // Unreadable time values and dangling references fall back to absent values.
    const QUrl odd = writeTemp(dir, "odd.fcpxml",
                               minimalEvent("<event name=\"E\"><asset-clip name=\"x\" ref=\"missing\" start=\"abc\" "
                                            "duration=\"1/0s\"/><mc-clip name=\"m\" ref=\"nothing\" duration=\"5s\"/>"
                                            "<sync-clip name=\"s\" duration=\"5s\"><asset-clip ref=\"a1\">"
                                            "<timeMap><timept time=\"0s\" value=\"0s\"/><timept time=\"0s\" value=\"1s\"/>"
                                            "</timeMap></asset-clip></sync-clip></event>"));
    // The dangling asset reference leaves no sound, the unreadable start leaves a default start
    // timecode, and the dangling multicam reference leaves no in-point.
    const EventImportResult result = EventImporter::shared().importEvent(odd);
    ASSERT_EQ(result.clips.size(), 3);
    EXPECT_EQ(result.clips.at(0).sourceStartTC, ExactTime());
    EXPECT_FALSE(result.clips.at(0).audioURL);
    EXPECT_FALSE(result.clips.at(1).sourceInPoint);
    EXPECT_FALSE(result.clips.at(2).conform);     // a zero-length map is no conform map
}

TEST(EventImporterTest, RealExportsImportWithoutError)
{
    // Each exported file must either import or fail with noClipsFound; any other exception is a
    // failure.
    const QDir folder(QStringLiteral(KESTRUNE_FIXTURES_DIR "/fcpxml/real-exports"));
    const QStringList files = folder.entryList({"*.fcpxml"}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    QTemporaryDir dir;
    int imported = 0;
    for (const QString& file : files) {
        // As exported: their events hold projects (and compound clips) but no browser clip of
        // an imported kind, which is the importer's own clean error.
        try {
            EventImporter::shared().importEvent(QUrl::fromLocalFile(folder.filePath(file)));
        } catch (const EventImporter::ImportError& error) {
            EXPECT_EQ(error.kind(), EventImporter::ImportError::Kind::noClipsFound) << file.toStdString();
        } catch (const std::exception& error) {
            ADD_FAILURE() << file.toStdString() << ": " << error.what();
        }

        // The same documents with their timeline clips placed in the event as browser clips.
        FCPXMLDocument document = FCPXMLDocument::load(folder.filePath(file));
        // Every project's spine items are copied into its event as browser clips, then saved to a
        // temporary path.
        for (FCPXMLElement event : document.events()) {
            for (const FCPXMLElement& project : event.projects()) {
                for (const FCPXMLElement& item : project.sequence().spine().children())
                    event.appendCopy(item);
            }
        }
        const QString browserPath = dir.filePath(file);
        document.save(browserPath);
        try {
            const EventImportResult result = EventImporter::shared().importEvent(QUrl::fromLocalFile(browserPath));
            EXPECT_FALSE(result.clips.isEmpty()) << file.toStdString();
            EXPECT_EQ(result.schemaVersion, 4);
            EXPECT_TRUE(result.takes.has_value());
            // The record survives its own JSON form.
            EXPECT_EQ(EventImportResult::fromJson(result.toJson()), result) << file.toStdString();
            ++imported;
        } catch (const EventImporter::ImportError& error) {
            EXPECT_EQ(error.kind(), EventImporter::ImportError::Kind::noClipsFound) << file.toStdString();
        } catch (const std::exception& error) {
            ADD_FAILURE() << file.toStdString() << ": " << error.what();
        }
    }
    // At least ten files must import clips after the copy.
    EXPECT_GE(imported, 10);
}
