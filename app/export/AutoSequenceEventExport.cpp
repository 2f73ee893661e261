// The autosequence of an event export: the browser clips of the first event that has any
// become the takes, the event's multicam clips are connected to the take they belong to, and
// the project is written into the source document in an event of its own.
#include "export/AutoSequenceGenerator.h"

#include "fcpxml/XMLSecurity.h"

#include <QHash>

#include <algorithm>

namespace {

// The text up to the first occurrence of separator (the whole text when splitting leaves nothing).
QString firstPiece(const QString& text, QChar separator)
{
    const QStringList pieces = text.split(separator, Qt::SkipEmptyParts);
    return pieces.isEmpty() ? text : pieces.front();
}

bool canTakeMulticam(const FCPXMLElement& item)
{
    return (item.is(FCPXMLElementKind::AssetClip) || item.is(FCPXMLElementKind::Clip)
            || item.is(FCPXMLElementKind::SyncClip))
        && item.hasAttribute("name");
}

bool matchesMulticamKey(const FCPXMLElement& item, const QString& key)
{
    if (!canTakeMulticam(item))
        return false;
    const QString name = item.name().value_or(QString());
    // The key is the name cut at the first space and then at the first underscore, e.g. "A012_C003
    // x" gives "A012". The name-prefix tests also accept a name that begins with key plus a space
    // or underscore.
    const QString itemKey = firstPiece(firstPiece(name, QLatin1Char(' ')), QLatin1Char('_'));
    return itemKey == key || name.startsWith(key + QLatin1Char(' ')) || name.startsWith(key + QLatin1Char('_'));
}

// Media id → the start of the first sync-clip with a start in the media's first angle.
QHash<QString, ExactTime> multicamStartTable(const FCPXMLDocument& document)
{
    QHash<QString, ExactTime> table;
    for (const FCPXMLElement& resource : document.resources()) {
        // Only media with an id and a multicam are entered.
        if (!resource.is(FCPXMLElementKind::Media) || !resource.multicam() || !resource.id())
            continue;
        const std::vector<FCPXMLElement> angles = resource.multicam().angles();
        if (angles.empty())
            continue;
        // Only the first angle is searched. Media whose first angle has no sync-clip with a start
        // gets no entry, and its multicam clips are not connected.
        for (const FCPXMLElement& item : angles.front().children(FCPXMLElementKind::SyncClip)) {
            if (const std::optional<ExactTime> start = item.start()) {
                table.insert(*resource.id(), *start);
                break;
            }
        }
    }
    return table;
}

void connectMulticamClips(FCPXMLElement spine, const std::vector<SpineClipInfo>& multicams,
                          const QHash<QString, ExactTime>& table, int fps)
{
    for (const SpineClipInfo& multicam : multicams) {
        // The key is the multicam name up to the first space; its ref looks up the start.
        const QString key = firstPiece(multicam.spineItem.name().value_or(QString()), QLatin1Char(' '));
        const auto start = table.find(multicam.spineItem.ref().value_or(QString()));
        if (start == table.end())
            continue;
        FCPXMLElement taker;
        // The first storyline item in spine order wins. A sync clip also matches through any of
        // its connected clips.
        for (const FCPXMLElement& item : spine.storyItems()) {
            if (!canTakeMulticam(item))
                continue;
            bool matches = matchesMulticamKey(item, key);
            if (!matches && item.is(FCPXMLElementKind::SyncClip)) {
                const std::vector<FCPXMLElement> anchored = item.anchoredItems();
                matches = std::any_of(anchored.begin(), anchored.end(),
                                      [&key](const FCPXMLElement& a) { return matchesMulticamKey(a, key); });
            }
            if (matches) {
                taker = item;
                break;
            }
        }
        if (!taker)
            continue;
        // A taker that is not a sync clip always gets lane 1.
        int lane = 1;
        if (taker.is(FCPXMLElementKind::SyncClip)) {
            // One above the highest connected clip; lanes below the storyline (audio on -1)
            // never push the multicam clip onto the storyline itself.
            int highest = 0;
            for (const FCPXMLElement& anchored : taker.anchoredItems()) {
                const bool counts = anchored.is(FCPXMLElementKind::AssetClip) || anchored.is(FCPXMLElementKind::Clip)
                                    || anchored.is(FCPXMLElementKind::SyncClip);
                if (counts && anchored.lane())
                    highest = std::max(highest, *anchored.lane());
            }
            // Example: connected lanes 1, 2 and -1 give lane 3; no connected clips with a lane
            // give lane 1.
            lane = highest + 1;
        }
        multicam.asAnchorItem(taker, *start, lane, fps);
    }
}

}   // namespace

std::vector<SpineClipInfo> AutoSequenceGenerator::extractClipsFromEvent(const FCPXMLElement& event)
{
    std::vector<SpineClipInfo> records;
    // Only take kinds are kept, and asset clips without a duration are skipped.
    for (const FCPXMLElement& item : event.items()) {
        if (!SpineClipInfo::isTakeKind(item))
            continue;
        if (item.is(FCPXMLElementKind::AssetClip) && !item.duration())
            continue;
        records.push_back(*SpineClipInfo::from(item));
    }
    return records;
}

QString AutoSequenceGenerator::generateAutosequenceFromEventExport(const FCPXMLDocument& fcpxml, const QByteArray& originalXMLData,
                                                                   bool removeGaps, bool useFixedStartTC, int fps,
                                                                   FCPXMLTimecodeFormat tcFormat)
{
    log(QStringLiteral("generateAutosequenceFromEventExport: Using %1fps").arg(fps));
    // The first format resource's id, or "r1" when there is none or it has no id.
    QString formatRef = QStringLiteral("r1");
    for (const FCPXMLElement& resource : fcpxml.resources()) {
        if (resource.is(FCPXMLElementKind::Format)) {
            formatRef = resource.id().value_or(formatRef);
            break;
        }
    }

    QString eventName = QStringLiteral("Auto Sequence");
    std::vector<SpineClipInfo> records;
    const auto collect = [&](const std::vector<FCPXMLElement>& events) {
        for (const FCPXMLElement& event : events) {
            // Stops at the first event that yields clips. eventName is then that event's name, or
            // the last examined event's name when none yields any.
            if (!records.empty())
                return;
            eventName = event.name().value_or(QStringLiteral("Auto Sequence"));
            const std::vector<SpineClipInfo> clips = extractClipsFromEvent(event);
            records.insert(records.end(), clips.begin(), clips.end());
        }
    };
    if (fcpxml.library())
        collect(fcpxml.library().events());
    // Top-level events are searched only when the library's events gave no clips.
    if (records.empty())
        collect(fcpxml.topLevelEvents());
    if (records.empty())
        throw AutosequenceError::noClipsFound();

    std::vector<SpineClipInfo> multicams;
    std::vector<SpineClipInfo> takes;
    for (const SpineClipInfo& record : records)
        (record.spineItem.is(FCPXMLElementKind::MCClip) ? multicams : takes).push_back(record);
    if (takes.empty())
        throw AutosequenceError::noClipsFound();
    std::stable_sort(takes.begin(), takes.end(),
                     [](const SpineClipInfo& a, const SpineClipInfo& b) { return a.startTimecode < b.startTimecode; });
    // Either the fixed start or the earliest take's start timecode.
    const ExactTime timelineStart = useFixedStartTC ? ExactTime(3600) : takes.front().startTimecode;

    FCPXMLDocument scratch = FCPXMLDocument::create();
    FCPXMLElement project = scratch.root().appendChild("project");
    project.setAttribute("name", eventName + QStringLiteral(" - Kestrune Pro \u2705"));
    FCPXMLElement sequence = project.appendChild("sequence");
    FCPXMLElement spine = sequence.appendChild("spine");
    // buildStoryline returns the timeline end, which gives the sequence duration below.
    const ExactTime end = buildStoryline(spine, takes, timelineStart, removeGaps, fps);
    // Runs after the storyline is built, because the matching searches the spine's story items.
    connectMulticamClips(spine, multicams, multicamStartTable(fcpxml), fps);

    sequence.setAttribute("format", formatRef);
    sequence.setTimeAttribute("duration", end - timelineStart);
    sequence.setTimeAttribute("tcStart", timelineStart);
    sequence.setAttribute("tcFormat", fcpxmlTcFormatString(tcFormat));
    sequence.setAttribute("audioRate", "48k");

    log(QStringLiteral("generateAutosequenceFromEventExport: Extracted <project> fragment (%1 clips on the storyline)")
            .arg(spine.childCount()));
    // The event receiving the project gets this fixed name, separate from the project name above.
    const QString result = injectProjectIntoOriginalFCPXML(originalXMLData, project, QStringLiteral("Kestrune Pro"));
    log(QStringLiteral("generateAutosequenceFromEventExport: DOM injection completed, output size: %1 bytes").arg(result.size()));
    return result;
}

QString AutoSequenceGenerator::injectProjectIntoOriginalFCPXML(const QByteArray& originalXMLData, const FCPXMLElement& project,
                                                               const QString& eventName)
{
    const QString context = QStringLiteral("injectProjectIntoOriginalFCPXML");
    // Entity declarations are rejected before anything is parsed.
    XMLSecurity::rejectXMLEntityDeclarations(originalXMLData, context);
    // Whitespace-only data counts as having no root.
    if (originalXMLData.trimmed().isEmpty())
        throw AutosequenceError::exportFailed(QStringLiteral("No root element in original FCPXML"));
    FCPXMLDocument document = FCPXMLDocument::fromData(originalXMLData, context);

    // Events are taken from the library when there is one, otherwise from the root.
    FCPXMLElement container = document.library() ? document.library() : document.root();
    const std::vector<FCPXMLElement> events = container.events();
    for (auto it = events.rbegin(); it != events.rend(); ++it)
        FCPXMLElement(*it).remove();
    // The writer escapes the name ("&" → "&amp;", '"' → "&quot;", "<" and ">").
    // Events come before a library's smart collections.
    const FCPXMLElement smartCollection = container.firstChild("smart-collection");
    // When there is no smart collection, the event is appended at the end of the container.
    FCPXMLElement event = smartCollection ? container.insertChildBefore("event", smartCollection)
                                          : container.appendChild("event");
    event.setAttribute("name", eventName);
    event.appendCopy(project);
    // The document is written without a document type declaration.
    return document.toXmlString(QString(), FCPXMLDocument::DocumentType::Omit);
}
