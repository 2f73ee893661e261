/*
 * Turns an exported timeline document into a new sequence of takes. generateAutosequence reads the
 * raw bytes once, parses them and settles the frame rate. It then either hands off to the
 * event-export path when no project exists, or turns the first project's storyline items into
 * records. The records are sorted by source start, grouped by scene prefix and closeness, and laid
 * out on a fresh spine in a scratch document; the end that buildStoryline returns sets the
 * sequence duration. The scratch event then replaces the source's library or top-level items,
 * leaving resources in place, and the document is serialized.
 */
#include "export/AutoSequenceGenerator.h"

#include "core/AppPaths.h"
#include "core/JsonEncoding.h"
#include "core/Log.h"
#include "fcpxml/XMLSecurity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

namespace {

// One hour in seconds, used as tcStart when useFixedStartTC is set; every offset buildStoryline
// writes is measured from it.
const ExactTime kFixedStartTimecode(3600);   // 01:00:00:00
// Appended to the source project's name to mark the generated project.
const QString kCheckMark = QStringLiteral(" \u2705");

// Everything under the root except import options and resources counts as a top-level item, so
// resources survive both rebuilds.
bool isTopLevelItem(const FCPXMLElement& child)
{
    return !child.hasTag("import-options") && !child.hasTag("resources");
}

// Removes every top-level item of the root except `keep`.
void removeTopLevelItems(FCPXMLDocument& document, const FCPXMLElement& keep = {})
{
    for (FCPXMLElement child : document.root().children()) {
        // The element passed as keep, the library in both rebuilds, stays while its siblings are
        // removed.
        if (isTopLevelItem(child) && !(child == keep))
            child.remove();
    }
}

// Empties an element; the element itself stays where it is.
void removeAllChildren(FCPXMLElement element)
{
    for (FCPXMLElement child : element.children())
        child.remove();
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

}   // namespace

// One process-wide instance, built on first use; a function-local static is initialised once even
// with concurrent first calls.
AutoSequenceGenerator& AutoSequenceGenerator::shared()
{
    static AutoSequenceGenerator instance;
    return instance;
}

// ---------------------------------------------------------------------------------------------
// Debug log and document loading

QString AutoSequenceGenerator::debugLogPath()
{
    // Fixed file name inside the application's logs folder.
    return AppPaths::logsFolder() + QStringLiteral("/KestrunePro_debug.log");
}

void AutoSequenceGenerator::log(const QString& message)
{
    // The timestamp is the current UTC time, formatted by the app's JSON date encoding.
    const QString line = QLatin1Char('[') + JsonEncoding::dateToString(QDateTime::currentDateTimeUtc())
                         + QStringLiteral("] ") + message;
    QFile file(debugLogPath());
    // If the file cannot be opened, the line is lost from the file but still echoed on the log
    // stream below.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write((line + QLatin1Char('\n')).toUtf8());
    // Echoed on the log stream (standard error), not standard output: a document written to
    // "/dev/stdout" must not get log lines mixed into it.
    klogLine(line);
}

QByteArray AutoSequenceGenerator::loadRawXMLData(const QString& inputPath)
{
    // A plain path is read as given; a bundle path is replaced by its first entry whose suffix is
    // "fcpxml" in any case, in the order entryInfoList returns.
    QString file = inputPath;
    if (FCPXMLDocument::isBundlePath(inputPath)) {
        const QDir bundle(inputPath);
        // A bundle path that is not a readable folder is reported as a read error, not as a parse
        // error.
        if (!QFileInfo(inputPath).isDir() || !bundle.isReadable())
            throw XMLSecurity::FileReadError(inputPath, QStringLiteral("The bundle folder cannot be read."));
        file.clear();
        // Hidden files are included; subfolders are not searched.
        for (const QFileInfo& entry : bundle.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (entry.suffix().toLower() == QStringLiteral("fcpxml")) {
                file = entry.filePath();
                break;
            }
        }
        // A bundle with no matching entry is reported as a parsing failure.
        if (file.isEmpty())
            throw AutosequenceError::parsingFailed();
    }
    QFile reader(file);
    // A folder or an unopenable file is a read error; when Qt gives no error string, as for a
    // folder, "not a file" is the reason.
    if (QFileInfo(file).isDir() || !reader.open(QIODevice::ReadOnly))
        throw XMLSecurity::FileReadError(file, reader.errorString().isEmpty() ? QStringLiteral("not a file")
                                                                             : reader.errorString());
    // The whole file is read into memory.
    return reader.readAll();
}

FCPXMLDocument AutoSequenceGenerator::loadFCPXML(const QString& inputPath)
{
    // The screened bytes are the bytes that are parsed: the file is read only once.
    const QByteArray raw = loadRawXMLData(inputPath);
    return FCPXMLDocument::fromData(raw, QStringLiteral("loadFCPXML"));
}

FCPXMLElement AutoSequenceGenerator::findFirstProject(const FCPXMLDocument& document)
{
    // Search order: projects directly under the root, then the first library event holding any
    // project, then top-level events; the first hit wins.
    const std::vector<FCPXMLElement> topLevel = document.root().projects();
    if (!topLevel.empty())
        return topLevel.front();
    if (const FCPXMLElement library = document.library()) {
        for (const FCPXMLElement& event : library.events()) {
            const std::vector<FCPXMLElement> projects = event.projects();
            if (!projects.empty())
                return projects.front();
        }
    }
    for (const FCPXMLElement& event : document.topLevelEvents()) {
        const std::vector<FCPXMLElement> projects = event.projects();
        if (!projects.empty())
            return projects.front();
    }
    // A null element when no project exists anywhere; callers test it as a boolean.
    return {};
}

// ---------------------------------------------------------------------------------------------
// Frame rate, timecode format, scene prefix, grouping

int AutoSequenceGenerator::extractFrameRateFromFCPXML(const FCPXMLDocument& document)
{
    // Only the first Format resource with a positive frame duration counts; later formats are not
    // compared.
    const std::vector<FCPXMLElement> resources = document.resources();
    if (resources.empty()) {
        log(QStringLiteral("extractFrameRate: No resources found, defaulting to 24fps"));
        return 24;
    }
    for (const FCPXMLElement& resource : resources) {
        if (!resource.is(FCPXMLElementKind::Format))
            continue;
        const std::optional<ExactTime> frameDuration = resource.frameDuration();
        if (!frameDuration || !(frameDuration->toSeconds() > 0))
            continue;
        // Rounded to whole frames: a 1001/30000 s duration gives 29.97, which becomes 30; 1/25 s
        // gives 25.
        const double rate = std::round(1.0 / frameDuration->toSeconds());
        // Caps rates from tiny durations so the int conversion cannot overflow; a duration of 1e-9
        // s yields 1000000.
        const int fps = rate > 1e6 ? 1000000 : int(rate);
        log(QStringLiteral("extractFrameRate: Found frameDuration → %1fps").arg(fps));
        return fps;
    }
    log(QStringLiteral("extractFrameRate: No format with frameDuration found, defaulting to 24fps"));
    return 24;
}

FCPXMLTimecodeFormat AutoSequenceGenerator::detectTCFormat(const QByteArray& raw, int fps)
{
    // Bytes that are not valid UTF-8 give NDF without any further checks.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(raw);
    if (decoder.hasError())
        return FCPXMLTimecodeFormat::NonDropFrame;
    // A declared tcFormat wins; DF is tested first, so a document declaring both counts as DF.
    if (text.contains(QStringLiteral("tcFormat=\"DF\""))) {
        log(QStringLiteral("detectTCFormat: source declares tcFormat=DF"));
        return FCPXMLTimecodeFormat::DropFrame;
    }
    if (text.contains(QStringLiteral("tcFormat=\"NDF\"")))
        return FCPXMLTimecodeFormat::NonDropFrame;
    // Without a declaration, DF is inferred only at 30 or 60 fps, and only when an NTSC frame
    // duration string appears anywhere in the text.
    if ((fps == 30 || fps == 60)
        && (text.contains(QStringLiteral("1001/30000s")) || text.contains(QStringLiteral("1001/60000s")))) {
        log(QStringLiteral("detectTCFormat: inferred DF from NTSC frameDuration (29.97/59.94) at %1fps").arg(fps));
        return FCPXMLTimecodeFormat::DropFrame;
    }
    return FCPXMLTimecodeFormat::NonDropFrame;
}

QString AutoSequenceGenerator::scenePrefix(const QString& name)
{
    // Takes the first space-separated word, then its part before the first underscore: "12A_03 Cam
    // B" becomes "12A_03", then "12A". An empty or all-space name keeps the name itself.
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString prefix = words.isEmpty() ? name : words.front();
    const QStringList parts = prefix.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    if (!parts.isEmpty())
        prefix = parts.front();
    // Works on code points rather than UTF-16 units, so a trailing letter outside the BMP is still
    // a single character.
    const QList<uint> characters = prefix.toUcs4();
    const qsizetype n = characters.size();
    // One trailing letter after a digit or hyphen is dropped: "12A" gives "12", "7-B" gives "7-";
    // "SC4" ends in a digit and stays. A one-character prefix is returned unchanged.
    if (n > 1 && QChar::isLetter(char32_t(characters[n - 1]))
        && (QChar::isNumber(char32_t(characters[n - 2])) || characters[n - 2] == '-'))
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), n - 1);
    return prefix;
}

// Takes the records by value, so sorting never reorders the caller's list.
std::vector<std::vector<SpineClipInfo>> AutoSequenceGenerator::groupClipsByOverlappingRanges(std::vector<SpineClipInfo> records)
{
    std::vector<std::vector<SpineClipInfo>> groups;
    if (records.empty())
        return groups;
    // Stable sort by source start, so takes with equal starts keep their input order.
    std::stable_sort(records.begin(), records.end(),
                     [](const SpineClipInfo& a, const SpineClipInfo& b) { return a.startTimecode < b.startTimecode; });
    // The group is seeded with the earliest record; its prefix and end decide what may join.
    std::vector<SpineClipInfo> current{records.front()};
    QString currentPrefix = scenePrefix(SpineClipInfo::clipName(records.front().spineItem));
    ExactTime groupEnd = records.front().startTimecode + records.front().duration;
    for (size_t i = 1; i < records.size(); ++i) {
        const SpineClipInfo& record = records[i];
        const ExactTime end = record.startTimecode + record.duration;
        // A record joins when its prefix matches and it starts before the group's furthest end
        // plus 10 s. For a group ending at 100 s, a same-scene take at 109.9 s joins but one at
        // 110 s does not. A different prefix always closes the group, even when ranges overlap.
        if (scenePrefix(SpineClipInfo::clipName(record.spineItem)) == currentPrefix
            && record.startTimecode.toSeconds() < groupEnd.toSeconds() + 10.0) {
            current.push_back(record);
            // The window grows to the latest end seen, so one long take stretches it for later
            // takes.
            groupEnd = std::max(groupEnd, end);
            continue;
        }
        groups.push_back(std::move(current));
        current = {record};
        currentPrefix = scenePrefix(SpineClipInfo::clipName(record.spineItem));
        groupEnd = end;
    }
    // The open group is pushed after the loop, so non-empty input yields at least one group.
    groups.push_back(std::move(current));
    return groups;
}

// ---------------------------------------------------------------------------------------------
// Rebuilding a document

void AutoSequenceGenerator::rebuildFCPXMLWithAutosequenceEvent(FCPXMLDocument& document, const FCPXMLElement& autoSequenceEvent)
{
    // Resources are not touched; the count appears only in the log.
    log(QStringLiteral("rebuildFCPXMLWithAutosequenceEvent: Keeping all %1 resources").arg(document.resources().size()));
    // With a library, its children become the event copy and every other top-level item goes;
    // without one, the event copy sits directly under the root.
    if (FCPXMLElement library = document.library()) {
        removeAllChildren(library);
        library.appendCopy(autoSequenceEvent);
        removeTopLevelItems(document, library);
        log(QStringLiteral("rebuildFCPXMLWithAutosequenceEvent: Replaced library items with the autosequence event"));
    } else {
        removeTopLevelItems(document);
        document.root().appendCopy(autoSequenceEvent);
        log(QStringLiteral("rebuildFCPXMLWithAutosequenceEvent: Replaced top-level items with the autosequence event"));
    }
}

void AutoSequenceGenerator::rebuildFCPXMLWithProject(FCPXMLDocument& document, const FCPXMLElement& updatedProject)
{
    // The project is copied out first: it may live in the part of the document that is replaced.
    FCPXMLDocument scratch = FCPXMLDocument::create();
    FCPXMLElement event = scratch.root().appendChild("event");
    event.setAttribute("name", "Kestrune Pro");
    // Refers to the copy inside the scratch event; it is used only when the document holds just a
    // top-level project.
    const FCPXMLElement project = event.appendCopy(updatedProject);

    // Three layouts are handled: a library, top-level events, or top-level projects only. A
    // document with none of these is left unchanged.
    if (FCPXMLElement library = document.library()) {
        removeAllChildren(library);
        library.appendCopy(event);
        removeTopLevelItems(document, library);
        log(QStringLiteral("rebuildFCPXMLWithProject: Created clean library with only project (removed browser clips)"));
    } else if (!document.topLevelEvents().empty()) {
        removeTopLevelItems(document);
        document.root().appendCopy(event);
        log(QStringLiteral("rebuildFCPXMLWithProject: Replaced events with Auto Sequence only"));
    } else if (!document.root().projects().empty()) {
        removeTopLevelItems(document);
        // In this case the project is inserted bare, without the wrapping event.
        document.root().appendCopy(project);
    }
}

// ---------------------------------------------------------------------------------------------
// Building the storyline

ExactTime AutoSequenceGenerator::buildStoryline(FCPXMLElement spine, const std::vector<SpineClipInfo>& sortedRecords,
                                                const ExactTime& timelineStart, bool removeGaps, int fps)
{
    // Every time written to the spine passes through this, rounding to whole frames at fps.
    const auto cut = [fps](const ExactTime& time) { return SpineClipInfo::roundedToFrame(time, fps); };
    // Each gap gets the same value for offset and start.
    const auto appendGap = [&spine](const ExactTime& at, const ExactTime& length) {
        FCPXMLElement gap = spine.appendChild("gap");
        gap.setAttribute("name", "Gap");
        gap.setTimeAttribute("offset", at);
        gap.setTimeAttribute("start", at);
        gap.setTimeAttribute("duration", length);
    };

    // Requires a non-empty list sorted by start; generateAutosequence checks the first and sorts
    // before calling.
    const ExactTime firstStart = sortedRecords.front().startTimecode;
    ExactTime position = timelineStart;
    const std::vector<std::vector<SpineClipInfo>> groups = groupClipsByOverlappingRanges(sortedRecords);
    for (size_t g = 0; g < groups.size(); ++g) {
        const std::vector<SpineClipInfo>& group = groups[g];
        const SpineClipInfo& primary = group.front();
        // With removeGaps, groups are butted end to end; otherwise each keeps its source distance
        // from the first take. For timelineStart 3600 s, a first start of 10 s and a group at 25
        // s, the offset is 3615 s.
        const ExactTime offset = removeGaps ? position : primary.startTimecode - firstStart + timelineStart;

        // A gap fills the space from the previous group's end to this offset. The first group
        // never gets one, and overlap or a length that rounds to zero adds none.
        if (!removeGaps && g > 0 && position < offset) {
            const ExactTime gapLength = cut(offset - position);
            if (gapLength > ExactTime())
                appendGap(cut(position), gapLength);
        }

        // The group's first record becomes the spine item; the others attach to it at their own
        // rounded source starts, numbered 1, 2, … by their place in the group.
        FCPXMLElement primaryItem = primary.withOffset(spine, cut(offset), std::nullopt, fps);
        for (size_t i = 1; i < group.size(); ++i)
            group[i].asAnchorItem(primaryItem, cut(group[i].startTimecode), int(i), fps);

        // Diagnostic logging for sync clips only; it writes nothing to the spine.
        if (primary.spineItem.is(FCPXMLElementKind::SyncClip)) {
            const std::vector<FCPXMLMetadataItem> metadata = primary.spineItem.metadata();
            klogLine(QStringLiteral("[AutosequenceGenerator] Primary clip '%1': hasMetadata=%2, count=%3")
                         .arg(primary.spineItem.name().value_or(QStringLiteral("unnamed")),
                              boolText(bool(primary.spineItem.metadataElement())))
                         .arg(metadata.size()));
            for (const FCPXMLMetadataItem& item : metadata) {
                if (item.key == QStringLiteral("com.apple.proapps.studio.scene"))
                    klogLine(QStringLiteral("[AutosequenceGenerator]   → Scene metadata: ") + item.value.value_or(QString()));
            }
        }

        // extent is how far the group reaches past the primary's start: a primary of 20 s plus a
        // take starting 5 s later that lasts 30 s gives 35 s.
        ExactTime extent;
        for (const SpineClipInfo& record : group)
            extent = std::max(extent, record.startTimecode - primary.startTimecode + record.duration);
        extent = cut(extent);
        // When anchored takes outlast the primary, a gap covering the remainder follows it on the
        // spine, so the next group starts after every take; the example above gets a 15 s gap at
        // offset plus 20 s.
        if (primary.duration < extent) {
            const ExactTime tail = cut(extent - primary.duration);
            if (tail > ExactTime())
                appendGap(cut(offset + primary.duration), tail);
        }
        // The next group's gap and its offset under removeGaps are measured from this position.
        position = offset + extent;
    }
    return position;
}

QString AutoSequenceGenerator::generateAutosequence(const QString& inputPath, bool removeGaps, bool useFixedStartTC,
                                                    std::optional<int> timelineFrameRate)
{
    log(QStringLiteral("generateAutosequence: Starting for %1 (removeGaps=%2, fixedTC=%3)")
            .arg(inputPath, boolText(removeGaps), boolText(useFixedStartTC)));
    // The raw bytes are kept for timecode detection later and are parsed only once.
    const QByteArray raw = loadRawXMLData(inputPath);
    FCPXMLDocument document = FCPXMLDocument::fromData(raw, QStringLiteral("loadFCPXML"));

    // A caller-given rate overrides the document's; a zero or negative rate is rejected before any
    // layout.
    const int fps = timelineFrameRate ? *timelineFrameRate : extractFrameRateFromFCPXML(document);
    if (fps < 1)
        throw AutosequenceError::invalidFrameRate(fps);
    log(QStringLiteral("generateAutosequence: Using %1fps (user-specified: %2)").arg(fps).arg(boolText(timelineFrameRate.has_value())));

    // Only ExactTime errors raised in this block, the event-export path included, become export
    // failures; other errors pass through unchanged.
    try {
        const FCPXMLElement sourceProject = findFirstProject(document);
        // With no project anywhere, the document is treated as an event export, and its timecode
        // format is detected from the raw bytes.
        if (!sourceProject)
            return generateAutosequenceFromEventExport(document, raw, removeGaps, useFixedStartTC, fps,
                                                       detectTCFormat(raw, fps));

        const FCPXMLElement sourceSequence = sourceProject.sequence();
        std::vector<SpineClipInfo> records;
        // Only story items that SpineClipInfo::from accepts become records; with none, the call
        // fails.
        for (const FCPXMLElement& item : sourceSequence.spine().storyItems()) {
            if (std::optional<SpineClipInfo> record = SpineClipInfo::from(item))
                records.push_back(*record);
        }
        if (records.empty())
            throw AutosequenceError::noClipsFound();
        std::stable_sort(records.begin(), records.end(),
                         [](const SpineClipInfo& a, const SpineClipInfo& b) { return a.startTimecode < b.startTimecode; });
        // Without the fixed start, the timeline starts at the earliest take's source start.
        const ExactTime timelineStart = useFixedStartTC ? kFixedStartTimecode : records.front().startTimecode;

        // The new project is built in a separate document, so the source project is still intact
        // and readable while it is written.
        FCPXMLDocument scratch = FCPXMLDocument::create();
        FCPXMLElement event = scratch.root().appendChild("event");
        event.setAttribute("name", "Kestrune Pro");
        FCPXMLElement project = event.appendChild("project");
        project.setAttribute("name", sourceProject.name().value_or(QStringLiteral("Project")) + kCheckMark);
        FCPXMLElement sequence = project.appendChild("sequence");
        FCPXMLElement spine = sequence.appendChild("spine");
        const ExactTime end = buildStoryline(spine, records, timelineStart, removeGaps, fps);

        // The source sequence's tcFormat is copied when present; detection runs only when it is
        // missing or empty.
        QString tcFormat = sourceSequence.attributeOr("tcFormat");
        if (tcFormat.isEmpty())
            tcFormat = fcpxmlTcFormatString(detectTCFormat(raw, fps));
        if (const std::optional<QString> format = sourceSequence.attribute("format"))
            sequence.setAttribute("format", *format);
        // Duration is the storyline end minus its start, so it spans exactly what buildStoryline
        // laid out.
        sequence.setTimeAttribute("duration", end - timelineStart);
        sequence.setTimeAttribute("tcStart", timelineStart);
        sequence.setAttribute("tcFormat", tcFormat);
        // The audio attributes are copied only when the source sequence has them.
        for (const char* name : {"audioLayout", "audioRate"}) {
            if (const std::optional<QString> value = sourceSequence.attribute(name))
                sequence.setAttribute(name, *value);
        }

        // The scratch event replaces the container of the source project, which is discarded along
        // with it.
        rebuildFCPXMLWithAutosequenceEvent(document, event);
        const QString text = document.toXmlString();
        log(QStringLiteral("generateAutosequence: Completed, output size: %1 bytes").arg(text.size()));
        return text;
    } catch (const ExactTimeError& error) {
        throw AutosequenceError::exportFailed(QString::fromUtf8(error.what()));
    }
}
