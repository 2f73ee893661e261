/*
 * Imports an FCPXML event and looks at its audio-only clips and wild-track groups, either as a
 * printed dump of a real export or as a self-check against a small fixture. The self-check writes
 * the fixture into a private temporary folder, with every %DIR% replaced by that folder's file
 * URL. It imports the fixture once through the shared EventImporter and hands that same result to
 * two sections. Section A checks which clips and groups the import produced. Section B exports
 * keywords onto two wild tracks from result.sourceEventXML and result.clips, then parses the
 * exported XML back, and both sections report through one HarnessReport.
 */
#include "selfchecks/import/WildTrackTests.h"

#include "core/AppPaths.h"
#include "core/JsonEncoding.h"
#include "core/Log.h"
#include "export/KeywordExporter.h"
#include "fcpxml/FCPXMLDocument.h"
#include "import/EventImporter.h"
#include "selfchecks/HarnessReport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>

// Returns false only when importEvent throws a std::exception; an event with no wild tracks still
// prints its counts and returns true.
bool WildTrackTests::dump(const QString& eventPath, const std::optional<QString>& eventFilter)
{
    // A path whose suffix is exactly "fcpxmld" (the comparison is case-sensitive) is treated as a
    // bundle and read through its Info.fcpxml; any other path is imported as given.
    QUrl url = QUrl::fromLocalFile(eventPath);
    if (QFileInfo(eventPath).suffix() == QLatin1String("fcpxmld"))
        url = QUrl::fromLocalFile(QDir(eventPath).filePath(QStringLiteral("Info.fcpxml")));

    // Taken from the resolved URL, so a bundle's heading names Info.fcpxml rather than the bundle
    // folder.
    const QString fileName = QFileInfo(url.toLocalFile()).fileName();
    printStdout(QStringLiteral("=== Wild tracks in ") + fileName
                + (eventFilter ? QStringLiteral(" [") + *eventFilter + QLatin1Char(']') : QString())
                + QStringLiteral(" ==="));

    EventImportResult result;
    try {
        result = EventImporter::shared().importEvent(url, eventFilter);
    } catch (const std::exception& error) {
        printStdout(QStringLiteral("  ❌ import failed: ") + QString::fromUtf8(error.what()));
        return false;
    }

    // Counts by the source flag, not by resolved URLs: a clip whose flag is unset is not counted
    // even if it has no video file.
    qsizetype audioOnly = 0;
    for (const EventClipInfo& clip : result.clips) {
        if (clip.sourceDeclaresNoVideo.value_or(false))
            ++audioOnly;
    }
    // Pointers into result.groups, which stays alive until the function returns; a group counts as
    // a wild track when hasNoVideoBySource() holds, and withAudio counts only those groups that
    // also resolved an audio URL.
    QList<const EventClipGroup*> wildGroups;
    qsizetype withAudio = 0;
    for (const EventClipGroup& group : result.groups) {
        if (!group.hasNoVideoBySource())
            continue;
        wildGroups.append(&group);
        if (group.audioURL)
            ++withAudio;
    }

    printStdout(QStringLiteral("event:          ") + result.eventName);
    printStdout(QStringLiteral("clips:          %1").arg(result.clips.size()));
    printStdout(QStringLiteral("audio-only:     %1").arg(audioOnly));
    printStdout(QStringLiteral("groups:         %1").arg(result.groups.size()));
    printStdout(QStringLiteral("wild-track grp: %1").arg(wildGroups.size()));
    printStdout(QStringLiteral("with audio URL: %1").arg(withAudio));

    // Lists at most the first twelve wild-track groups, in the importer's order.
    for (const EventClipGroup* group : wildGroups.mid(0, 12)) {
        // The offset is the first camera's source start minus the audio start; a group without
        // cameras or without an audio start uses a default ExactTime for that side, and an empty
        // checkedSubtract result prints "nil".
        const ExactTime start = group->cameras.isEmpty() ? ExactTime() : group->cameras.first().sourceStartTC;
        const auto offset = start.checkedSubtract(group->audioStartTC.value_or(ExactTime()));
        const QString audio = group->audioURL ? group->audioURL->fileName() : QStringLiteral("nil");
        printStdout(QStringLiteral("  • ") + group->groupName + QStringLiteral("  offset=")
                    + (offset ? offset->toString() : QStringLiteral("nil")) + QStringLiteral("  audio=") + audio);
    }
    return true;
}

// ---- the wild-track self-check ----

namespace {

// Five assets and one event: a sync-clip pairing camera A001C001 with its set recording on lane
// -1, that set recording again as a browser asset-clip, a standalone wild track, a wild track
// whose name starts with the take's "20-1-1", and a <clip> wrapping an audio reference that starts
// at 3605s inside an asset starting at 3600s, with a second channel nested on lane -1.
const char* kFixture = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE fcpxml>
<fcpxml version="1.11">
  <resources>
    <format id="r1" name="FFVideoFormat1080p24" frameDuration="1/24s" width="1920" height="1080"/>
    <asset id="cam" name="A001C001" start="0s" duration="10s" format="r1" hasVideo="1" videoSources="1">
      <media-rep kind="original-media" src="%DIR%/A001C001.mov"/>
    </asset>
    <asset id="setwav" name="DG01A024" start="0s" duration="10s" hasAudio="1" audioSources="1" audioChannels="2" audioRate="48000">
      <media-rep kind="original-media" src="%DIR%/DG01A024.wav"/>
    </asset>
    <asset id="wtsolo" name="NT_ROOMTONE" start="0s" duration="10s" hasAudio="1" audioSources="1" audioChannels="2" audioRate="48000">
      <media-rep kind="original-media" src="%DIR%/NT_ROOMTONE.wav"/>
    </asset>
    <asset id="wttake" name="ADR_20_1_1" start="0s" duration="10s" hasAudio="1" audioSources="1" audioChannels="2" audioRate="48000">
      <media-rep kind="original-media" src="%DIR%/ADR_20_1_1.wav"/>
    </asset>
    <asset id="wtclip" name="DG01A035" start="3600s" duration="60s" hasAudio="1" audioSources="1" audioChannels="2" audioRate="48000">
      <media-rep kind="original-media" src="%DIR%/DG01A035.wav"/>
    </asset>
  </resources>
  <library>
    <event name="WildTracks">
      <!-- a synced picture take: camera plus set recording -->
      <sync-clip name="20-1-1 Cam A" format="r1" start="3600s" duration="10s">
        <asset-clip ref="cam" offset="3600s" name="A001C001" start="0s" duration="10s">
          <clip lane="-1" offset="3600s" name="DG01A024" start="0s" duration="10s">
            <audio ref="setwav" role="dialogue" offset="0s" srcCh="1, 2" start="0s" duration="10s"/>
          </clip>
        </asset-clip>
      </sync-clip>
      <!-- the take's own set recording as a browser clip -->
      <asset-clip ref="setwav" name="20-1-1 DG01A024" start="0s" duration="10s"/>
      <!-- a standalone wild track -->
      <asset-clip ref="wtsolo" name="20=NT/1" start="0s" duration="10s"/>
      <!-- a wild track named after its picture take -->
      <asset-clip ref="wttake" name="20-1-1 WT" start="0s" duration="10s"/>
      <!-- a browser clip around a bare audio reference -->
      <clip name="20=NT/Singen" start="3605s" duration="10s" format="r1" tcFormat="NDF">
        <note>Singen</note>
        <audio ref="wtclip" offset="3605s" name="DG01A035 - a1-1" start="3605s" duration="10s" role="dialogue.dialogue-1" srcCh="1">
          <audio ref="wtclip" lane="-1" offset="3605s" name="DG01A035 - a1-2" start="3605s" duration="10s" role="dialogue.dialogue-2" srcCh="2"/>
        </audio>
      </clip>
    </event>
  </library>
</fcpxml>
)";

// Replaces every %DIR% with the folder written as a file URL, so each media-rep src points inside
// the temporary folder.
QString fixtureXML(const QString& dir)
{
    return QString::fromUtf8(kFixture).replace(QStringLiteral("%DIR%"), QUrl::fromLocalFile(dir).toString());
}

// Takes the list by value and sorts it, so the printed text does not depend on import order; names
// b and a print as ["a", "b"], and an empty list prints as [].
QString arrayNotation(QStringList names)
{
    names.sort();
    for (QString& name : names)
        name = QLatin1Char('"') + name + QLatin1Char('"');
    return QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Returns the first clip whose name matches exactly, or nullptr; the pointer stays valid only
// while result lives.
const EventClipInfo* findClip(const EventImportResult& result, const QString& name)
{
    for (const EventClipInfo& clip : result.clips) {
        if (clip.clipName == name)
            return &clip;
    }
    return nullptr;
}

// Same lookup over groups by exact group name, returning nullptr when none matches.
const EventClipGroup* findGroup(const EventImportResult& result, const QString& name)
{
    for (const EventClipGroup& group : result.groups) {
        if (group.groupName == name)
            return &group;
    }
    return nullptr;
}

// Judged by resolved URLs: a null clip, one without audio, or one with any video URL is not
// audio-only.
bool audioOnly(const EventClipInfo* clip)
{
    return clip && clip->audioURL && !clip->videoURL;
}

// Reads the source's own flag; a null clip or an unset flag counts as false, so A2 and A7 pass
// only when the import set the flag explicitly.
bool declaresNoVideo(const EventClipInfo* clip)
{
    return clip && clip->sourceDeclaresNoVideo.value_or(false);
}

// Section A. The sorted group and clip names are printed before any check, so a failed check can
// be read against what the import produced. Every lookup may be null, and each check that
// dereferences one tests it first, so a missing clip or group fails its check instead of crashing
// the run.
void importAndGrouping(HarnessReport& r, const EventImportResult& result)
{
    r.section(QStringLiteral("[A] Import: every browser clip survives, wild tracks keep their own identity"));
    QStringList groupNames;
    for (const EventClipGroup& group : result.groups)
        groupNames.append(group.groupName);
    QStringList clipNames;
    for (const EventClipInfo& clip : result.clips)
        clipNames.append(clip.clipName);
    r.line(QStringLiteral("  groups: ") + arrayNotation(groupNames));
    r.line(QStringLiteral("  clips:  ") + arrayNotation(clipNames));

    const EventClipInfo* solo = findClip(result, QStringLiteral("20=NT/1"));
    const EventClipInfo* takeNamed = findClip(result, QStringLiteral("20-1-1 WT"));
    const EventClipInfo* picture = findClip(result, QStringLiteral("A001C001"));
    const EventClipInfo* browserClip = findClip(result, QStringLiteral("20=NT/Singen"));
    // The picture take's group is expected under "20-1-1", the sync-clip name "20-1-1 Cam A"
    // without its camera part; the take-named wild track must not join it despite sharing that
    // prefix.
    const EventClipGroup* take = findGroup(result, QStringLiteral("20-1-1"));
    const EventClipGroup* soloGroup = findGroup(result, QStringLiteral("20=NT/1"));
    const EventClipGroup* takeNamedGroup = findGroup(result, QStringLiteral("20-1-1 WT"));
    const EventClipGroup* browserClipGroup = findGroup(result, QStringLiteral("20=NT/Singen"));

    // Five matches the fixture event's five top-level items: the sync-clip, the set recording's
    // browser clip and the three wild tracks.
    r.check(result.clips.size() == 5, QStringLiteral("A1: all five browser clips parsed (got %1)").arg(result.clips.size()));
    r.check(takeNamed != nullptr, QStringLiteral("A1: the take-named wild track reaches eventResult.clips"));
    r.check(audioOnly(solo), QStringLiteral("A2: standalone wild track is audio-only"));
    r.check(audioOnly(takeNamed), QStringLiteral("A2: take-named wild track is audio-only"));
    r.check(declaresNoVideo(takeNamed), QStringLiteral("A2: …and says so explicitly (sourceDeclaresNoVideo)"));
    r.check(!declaresNoVideo(picture), QStringLiteral("A2: a picture clip is NOT flagged as videoless"));
    r.check(take != nullptr, QStringLiteral("A3: the picture take still forms its group"));
    // Prints -1 when the group is missing, so an absent group reads differently from one with zero
    // cameras.
    r.check(take && take->cameras.size() == 1,
            QStringLiteral("A3: …with exactly its one camera, not the WAVs (got %1)").arg(take ? take->cameras.size() : -1));
    r.check(take && !take->cameras.isEmpty() && take->cameras.first().videoURL,
            QStringLiteral("A3: …and that camera has picture"));
    r.check(take && take->audioURL, QStringLiteral("A3: …and still resolves its set recording"));
    r.check(soloGroup != nullptr, QStringLiteral("A4: the standalone wild track forms a group"));
    r.check(soloGroup && soloGroup->audioURL, QStringLiteral("A4: …with an audio source to transcribe"));
    r.check(takeNamedGroup != nullptr, QStringLiteral("A5: the take-named wild track forms a group of its OWN"));
    r.check(takeNamedGroup && takeNamedGroup->audioURL,
            QStringLiteral("A5: …with an audio source, so it can be transcribed and matched"));
    r.check(takeNamedGroup && takeNamedGroup->cameras.size() == 1, QStringLiteral("A5: …holding exactly the wild track clip"));
    // A wild track has audio but no picture, so it must report audio by source here and, at the
    // next check, no video by source.
    r.check(takeNamedGroup && !takeNamedGroup->hasNoAudioBySource(),
            QStringLiteral("A5: …and is NOT mistaken for a silent MOS clip (#516 must not swallow it)"));
    r.check(takeNamedGroup && takeNamedGroup->hasNoVideoBySource(),
            QStringLiteral("A5: …but IS recognised as having no picture, for the preview placeholder"));
    // "20-1-1 DG01A024" is the browser clip of the recording already inside the sync-clip, so no
    // group of that name may appear.
    r.check(!findGroup(result, QStringLiteral("20-1-1 DG01A024")),
            QStringLiteral("A6: the take's own set recording does NOT become a second group"));
    // Passes when the take is missing, which A3 already reports, and holds for an empty camera
    // list; otherwise every camera must have a video URL.
    r.check(!take || std::all_of(take->cameras.cbegin(), take->cameras.cend(),
                                 [](const EventClipInfo& camera) { return camera.videoURL.has_value(); }),
            QStringLiteral("A6: …nor a videoless 'camera' of the picture take"));
    r.check(browserClip != nullptr, QStringLiteral("A7: a wild track written as a browser <clip> reaches eventResult.clips"));
    r.check(audioOnly(browserClip), QStringLiteral("A7: …resolved to its WAV, with no picture"));
    r.check(declaresNoVideo(browserClip), QStringLiteral("A7: …and is flagged as declaring no video"));
    r.check(browserClipGroup && browserClipGroup->audioURL, QStringLiteral("A7: …and forms a transcribable group"));
    // A missing clip or unset audio start falls back to default ExactTime values, so the
    // subtraction always runs. In the fixture the clip starts at 3605s and its audio asset at
    // 3600s, so the expected file offset is 3605 − 3600 = 5 seconds.
    const ExactTime source = browserClip ? browserClip->sourceStartTC : ExactTime();
    const ExactTime audio = browserClip ? browserClip->audioStartTC.value_or(ExactTime()) : ExactTime();
    const ExactTime offset = source - audio;
    r.check(offset == ExactTime(5, 1),
            QStringLiteral("A8: audio anchor makes the file offset 5s, not an absolute TC (got %1)").arg(offset.toString()));
}

// The keyword values of the first top-level clip of that name.
QStringList keywordValues(const FCPXMLElement& event, const QString& name)
{
    QStringList values;
    // Only top-level clip, sync-clip and asset-clip items are searched; the break stops at the
    // first item of that name, so later duplicates are ignored, and a keyword without a value
    // still counts as an empty string. No match yields an empty list.
    for (const FCPXMLElement& item : event.items()) {
        if (!(item.is(FCPXMLElementKind::Clip) || item.is(FCPXMLElementKind::SyncClip)
              || item.is(FCPXMLElementKind::AssetClip))
            || item.name() != name)
            continue;
        for (const FCPXMLElement& keyword : item.keywords())
            values.append(keyword.value().value_or(QString()));
        break;
    }
    return values;
}

// Section B. Each of the two wild tracks, one an <asset-clip> and one a <clip>, gets one stored
// dialogue line (numbered 1 and 2) and one user-corrected keyword block from 1 to 2 seconds, keyed
// in edits by clip name and linked to its line through the line's id.
void exportOntoWildTracks(HarnessReport& r, const EventImportResult& result)
{
    r.section(QStringLiteral("[B] Export: keywords land on wild tracks of both shapes"));
    KeywordStore store;
    TimelineEditsMap edits;
    int number = 0;
    for (const QString& clip : { QStringLiteral("20-1-1 WT"), QStringLiteral("20=NT/Singen") }) {
        DialogueKeyword line;
        line.number = ++number;
        line.character = QStringLiteral("MAREN");
        line.dialogue = QStringLiteral("Line for ") + clip;
        store.insert(line.id, line);
        ClipTimelineEdits entry;
        EditorKeyword block;
        block.keywordId = line.id;
        block.startSeconds = 1.0;
        block.endSeconds = 2.0;
        block.confidence = ConfidenceLevel::high;
        block.isUserCorrected = true;
        entry.keywords.append(block);
        entry.userEdited = true;
        edits.insert(clip, entry);
    }
    // The three include options are turned off, and the checks below expect exactly one keyword on
    // each patched clip.
    KeywordExporter::Options options;
    options.includeZusatztitel = false;
    options.includeActionCut = false;
    options.includeRejectedOutsideActionCut = false;
    KeywordExporter::ExportResult exported;
    try {
        exported = KeywordExporter::exportKeywordsFromEventDirect(result.sourceEventXML, result.clips, edits, store,
                                                                  options, 24.0, std::nullopt);
    } catch (const std::exception& error) {
        // A throwing export fails section B once and skips the read-back, since there is no XML to
        // parse.
        r.check(false, QStringLiteral("B: export threw: ") + QString::fromUtf8(error.what()));
        return;
    }
    // Only the two clips with edits should be patched; the picture take has none.
    r.check(exported.clipCount == 2, QStringLiteral("B1: both wild tracks were patched (got %1)").arg(exported.clipCount));
    // Declared outside the try so the parsed document stays alive alongside event after the block
    // ends.
    std::optional<FCPXMLDocument> document;
    FCPXMLElement event;
    try {
        document.emplace(FCPXMLDocument::fromXmlString(exported.xml));
        const FCPXMLElement library = document->library();
        // Events come from the library when it exists and holds any, otherwise from the document's
        // top-level events; the first one is used.
        const std::vector<FCPXMLElement> events = library.isNull() || library.events().empty()
            ? document->events() : library.events();
        if (!events.empty())
            event = events.front();
    } catch (const std::exception&) {
        // A parse error leaves event null, which the next check reports as a B2 failure.
        event = FCPXMLElement();
    }
    if (event.isNull()) {
        r.check(false, QStringLiteral("B2: exported XML did not parse back"));
        return;
    }
    r.check(keywordValues(event, QStringLiteral("20-1-1 WT")).size() == 1,
            QStringLiteral("B2: the <asset-clip> wild track carries its keyword marker"));
    r.check(keywordValues(event, QStringLiteral("20=NT/Singen")).size() == 1,
            QStringLiteral("B3: the <clip> wild track carries its keyword marker too"));
    // The sync-clip is looked up by its own name; no edits were keyed to it, so it must carry no
    // keyword.
    r.check(keywordValues(event, QStringLiteral("20-1-1 Cam A")).isEmpty(),
            QStringLiteral("B4: the picture take, which had no edits, stays untouched"));
}

}

// Folder, write and import failures are thrown or caught inside the try and reported as one failed
// check, in which case neither section runs; the return value comes from finishWithCheckCount over
// all recorded checks.
bool WildTrackTests::runAll()
{
    HarnessReport r(QStringLiteral("=== Wild tracks — audio-only browser clips (#584) ==="), HarnessReport::Marks::emoji);
    // QTemporaryDir replaces the XXXXXX with a unique part and removes the folder when it goes out
    // of scope at the end of runAll.
    QTemporaryDir folder(AppPaths::privateTempPath(QStringLiteral("QXR_WildTrackTests_XXXXXX")));
    const QString fixture = QDir(folder.path()).filePath(QStringLiteral("wildtracks.fcpxml"));
    try {
        QString error;
        if (!folder.isValid())
            throw std::runtime_error("could not create the temporary folder");
        // The fixture is written atomically with its %DIR% placeholders resolved; a failed write
        // turns its error text into the thrown message.
        if (!JsonEncoding::writeFileAtomically(fixture, fixtureXML(folder.path()).toUtf8(), &error))
            throw std::runtime_error(error.toStdString());
        const EventImportResult result = EventImporter::shared().importEvent(QUrl::fromLocalFile(fixture));
        importAndGrouping(r, result);
        exportOntoWildTracks(r, result);
    } catch (const std::exception& error) {
        r.check(false, QStringLiteral("importing the fixture event failed: ") + QString::fromUtf8(error.what()));
    }
    return r.finishWithCheckCount(QStringLiteral("---"));
}
