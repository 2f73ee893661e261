// What the event intake reads of a dropped export before any import: how many clips it holds
// and which scene numbers its clips and audio-only media carry.
#include "export/AutoSequenceGenerator.h"

#include "core/Log.h"
#include "export/KeywordExporter.h"
#include "matching/TextSimilarity.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

// A take is whatever SpineClipInfo's kind test accepts; counting and scene reading share this
// test.
bool isClipElement(const FCPXMLElement& item)
{
    return SpineClipInfo::isTakeKind(item);
}

// Counts only the spine's direct children, so items anchored to them are not counted.
qint64 countClipsInSpine(const FCPXMLElement& spine)
{
    const std::vector<FCPXMLElement> children = spine.children();
    return std::count_if(children.begin(), children.end(), isClipElement);
}

// Sums take items across all events; projects inside events add nothing.
qint64 countClipsInEvents(const FCPXMLDocument& document)
{
    qint64 count = 0;
    for (const FCPXMLElement& event : document.events()) {
        const std::vector<FCPXMLElement> items = event.items();
        count += std::count_if(items.begin(), items.end(), isClipElement);
    }
    return count;
}

void extractScenesFromMetadata(const FCPXMLElement& clip, QSet<QString>& scenes)
{
    // A trailing hyphen plus digits is stripped before normalising, so "12A-3" becomes "12A".
    static const QRegularExpression takeSuffix(QStringLiteral("-\\d+$"));
    const FCPXMLElement metadata = clip.metadataElement();
    if (!metadata)
        return;
    for (const FCPXMLElement& md : metadata.children("md")) {
        // Only an explicit text value counts: type="string" with a value attribute.
        const std::optional<QString> value = md.value();
        if (md.attributeOr("key") != QStringLiteral("com.apple.proapps.studio.scene")
            || md.attributeOr("type") != QStringLiteral("string") || !value)
            continue;
        QString text = *value;
        text.remove(takeSuffix);
        const QString scene = TextSimilarity::normalizeSceneId(text);
        // Duplicates collapse in the set; unlike the asset-name path, an empty normalised scene is
        // still inserted.
        scenes.insert(scene);
        klogLine(QStringLiteral("[AutosequenceGenerator] Found scene '%1' from metadata (was '%2')").arg(scene, *value));
        AutoSequenceGenerator::log(QStringLiteral("extractSceneMetadata: Found scene '%1' (from metadata '%2')").arg(scene, *value));
    }
}

void extractSceneFromAssetName(const QString& name, QSet<QString>& scenes)
{
    // Needs a name starting with digits, an optional capital letter, then two hyphen-number parts:
    // "12A-3-1" captures "12A"; a lowercase letter or a missing part means no match.
    static const QRegularExpression pattern(QStringLiteral("^(\\d+[A-Z]?)-\\d+-\\d+"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return;
    const QString scene = TextSimilarity::normalizeSceneId(match.captured(1));
    // A scene that normalises to empty is skipped.
    if (scene.isEmpty())
        return;
    scenes.insert(scene);
    klogLine(QStringLiteral("[AutosequenceGenerator] Found scene '%1' from asset name '%2'").arg(scene, name));
    AutoSequenceGenerator::log(QStringLiteral("extractSceneMetadata: Found scene '%1' (from asset name '%2')").arg(scene, name));
}

}   // namespace

qint64 AutoSequenceGenerator::countClips(const QString& inputPath)
{
    log(QStringLiteral("countClips: Starting for URL: ") + inputPath);
    const FCPXMLDocument document = loadFCPXML(inputPath);
    // The first project's spine is preferred; with no project or zero takes in its spine, the
    // count comes from the events.
    if (const FCPXMLElement project = findFirstProject(document)) {
        const qint64 inSpine = countClipsInSpine(project.sequence().spine());
        if (inSpine > 0) {
            log(QStringLiteral("countClips: Found %1 clips in spine").arg(inSpine));
            return inSpine;
        }
    }
    const qint64 inEvents = countClipsInEvents(document);
    log(QStringLiteral("countClips: Found %1 clips in events").arg(inEvents));
    return inEvents;
}

QSet<QString> AutoSequenceGenerator::extractSceneMetadata(const QString& inputPath)
{
    log(QStringLiteral("extractSceneMetadata: Starting for URL: ") + inputPath);
    klogLine(QStringLiteral("[AutosequenceGenerator] extractSceneMetadata: Starting for %1").arg(QFileInfo(inputPath).fileName()));
    const FCPXMLDocument document = loadFCPXML(inputPath);
    QSet<QString> scenes;
    // Within events, takes are read directly, and projects only through their spine's direct sync,
    // plain and asset clips.
    for (const FCPXMLElement& event : KeywordExporter::allEvents(document)) {
        for (const FCPXMLElement& item : event.items()) {
            if (isClipElement(item)) {
                extractScenesFromMetadata(item, scenes);
            } else if (item.is(FCPXMLElementKind::Project)) {
                for (const FCPXMLElement& child : item.sequence().spine().children()) {
                    if (child.is(FCPXMLElementKind::SyncClip) || child.is(FCPXMLElementKind::Clip)
                        || child.is(FCPXMLElementKind::AssetClip))
                        extractScenesFromMetadata(child, scenes);
                }
            }
        }
    }
    for (const FCPXMLElement& resource : document.resources()) {
        // Only named assets with audio and no video add scenes, taken from their names.
        if (resource.is(FCPXMLElementKind::Asset) && resource.hasAudio() && !resource.hasVideo() && resource.name())
            extractSceneFromAssetName(*resource.name(), scenes);
    }

    QStringList sorted(scenes.begin(), scenes.end());
    sorted.sort();
    // The log-stream line shows at most the first ten sorted scenes with "..." when there are
    // more; the debug file gets the full list.
    QString shown = sorted.mid(0, 10).join(QStringLiteral(", "));
    if (sorted.size() > 10)
        shown += QStringLiteral("...");
    klogLine(QStringLiteral("[AutosequenceGenerator] extractSceneMetadata: Found %1 unique scenes: %2").arg(sorted.size()).arg(shown));
    log(QStringLiteral("extractSceneMetadata: Found %1 unique scenes: %2").arg(sorted.size()).arg(sorted.join(QStringLiteral(", "))));
    return scenes;
}
