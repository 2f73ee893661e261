// KeywordExporter: scope, inheritance, and writing the entries into the source document (the
// event-direct export and the export through the autosequence).
#include "export/KeywordExporter.h"

#include "editor/drag/TimelineDragEngine.h"
#include "matching/SyncClipMatcher.h"

#include "core/Log.h"
#include "fcpxml/FCPXMLDTDFixer.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------------------------
// Document helpers

std::vector<FCPXMLElement> KeywordExporter::allEvents(const FCPXMLDocument& document)
{
    // When the document has a library element, only that library's events are returned; otherwise
    // the events sitting directly under the document root are used.
    const FCPXMLElement library = document.library();
    return library ? library.events() : document.topLevelEvents();
}

// Only these four element kinds count as clips for scoping, lookup and patching, so other event
// items such as projects are never pruned by scope or given keywords here.
bool KeywordExporter::isBrowserClip(const FCPXMLElement& item)
{
    switch (item.kind()) {
    case FCPXMLElementKind::Clip:
    case FCPXMLElementKind::MCClip:
    case FCPXMLElementKind::SyncClip:
    case FCPXMLElementKind::AssetClip:
        return true;
    default:
        return false;
    }
}

// A rejectedRating entry becomes a rating child with value "reject" and ignores entry.value; every
// other kind becomes a keyword child carrying entry.value. Both take start and duration from the
// entry, and the new child is returned.
FCPXMLElement KeywordExporter::appendMarkerItem(FCPXMLElement clip, const KWEntry& entry)
{
    if (entry.kind == KWEntry::Kind::rejectedRating) {
        FCPXMLElement rating = clip.appendChild("rating");
        rating.setTimeAttribute("start", entry.start);
        rating.setTimeAttribute("duration", entry.duration);
        rating.setAttribute("value", "reject");
        return rating;
    }
    FCPXMLElement keyword = clip.appendChild("keyword");
    keyword.setTimeAttribute("start", entry.start);
    keyword.setTimeAttribute("duration", entry.duration);
    keyword.setAttribute("value", entry.value);
    return keyword;
}

// The suffix is added at most once: a name that already ends with it is kept as is, so exporting
// an exported event does not stack suffixes. A missing or empty name falls back to "Event" before
// the suffix is added.
QString KeywordExporter::distinctExportEventName(const std::optional<QString>& name)
{
    static const QString suffix = QStringLiteral(" - Kestrune Pro");
    const QString base = name && !name->isEmpty() ? *name : QStringLiteral("Event");
    return base.endsWith(suffix) ? base : base + suffix;
}

// Runs over every event, not just the one later patched, and removes each clip whose name is not
// in scope. An unnamed clip is looked up under an empty name. Non-clip items are left in place.
void KeywordExporter::pruneToScope(FCPXMLDocument& document, const QSet<QString>& scope)
{
    for (const FCPXMLElement& event : document.events()) {
        for (FCPXMLElement item : event.items()) {
            if (isBrowserClip(item) && !scope.contains(item.name().value_or(QString())))
                item.remove();
        }
    }
}

// Only a scoped export that patched no clip is an error; an unscoped export that patched nothing
// returns normally with a count of zero.
void KeywordExporter::requireScopedClipsPatched(int patchedCount, const std::optional<QSet<QString>>& scope)
{
    if (scope && patchedCount == 0)
        throw KeywordExportError::scopeMatchedNothing();
}

// ---------------------------------------------------------------------------------------------
// Inheritance between take variants

std::optional<QList<KWEntry>> KeywordExporter::inheritedEntries(const QString& targetName,
                                                                const QMap<QString, QList<KWEntry>>& keywordMap,
                                                                const QMap<QString, EventClipInfo>& clipByName,
                                                                const ExactTime& frameDuration)
{
    // A target absent from the clip table yields nullopt, so the caller leaves that clip
    // unpatched.
    const auto targetIt = clipByName.constFind(targetName);
    if (targetIt == clipByName.constEnd())
        return std::nullopt;
    const EventClipInfo& target = *targetIt;
    // Clips that share this scene prefix are treated as variants of the same take; only they can
    // act as bridges or donors.
    const QString prefix = SyncClipMatcher::scenePrefix(targetName);

    // The table is ordered by name, so siblings, donors and bridges all come in name order.
    QList<EventClipInfo> bridges;
    QStringList donors;
    // Every other clip with the same prefix becomes a bridge for the time mapping, whether or not
    // it has entries; only clips with a non-empty entry list are donors.
    for (auto it = clipByName.constBegin(); it != clipByName.constEnd(); ++it) {
        if (it.key() == targetName || SyncClipMatcher::scenePrefix(it.key()) != prefix)
            continue;
        bridges.append(it.value());
        if (!keywordMap.value(it.key()).isEmpty())
            donors.append(it.key());
    }

    // Donors are tried in name order, and the first one whose entries all map is used. A donor
    // with even one unmappable entry is dropped as a whole, so a target never receives a partial
    // set.
    for (const QString& donorName : donors) {
        const EventClipInfo& donor = clipByName[donorName];
        QList<KWEntry> mapped;
        bool complete = true;
        for (const KWEntry& entry : keywordMap[donorName]) {
            try {
                // Entries are stored in absolute source timecode, so the donor's start timecode is
                // subtracted to get a clip-relative offset before mapping onto the target.
                const ExactTime offset = entry.start - donor.sourceStartTC;
                const std::optional<ExactTime> from = donor.map(offset, target, bridges);
                // The end is only mapped when the start mapped, and both ends are then snapped to
                // the frame grid.
                const std::optional<ExactTime> to = from ? donor.map(offset + entry.duration, target, bridges)
                                                         : std::nullopt;
                const std::optional<ExactTime> snappedFrom = from ? snapToGrid(*from, frameDuration) : std::nullopt;
                const std::optional<ExactTime> snappedTo = to ? snapToGrid(*to, frameDuration) : std::nullopt;
                if (!snappedFrom || !snappedTo) {
                    complete = false;
                    break;
                }
                // The span is clamped to the target clip, and a span that collapses becomes one
                // frame long. For example, a mapped span of -2..-1 frames clamps to 0..-1 frames,
                // so end is set to start plus one frame, giving a one-frame entry at the target's
                // start.
                const ExactTime start = std::max(*snappedFrom, ExactTime());
                ExactTime end = std::min(*snappedTo, target.duration);
                if (start >= end)
                    end = start + frameDuration;
                // The clip-relative result is shifted back into the target's source timecode,
                // keeping the donor entry's value and kind.
                mapped.append({target.sourceStartTC + start, end - start, entry.value, entry.kind});
            } catch (const ExactTimeError&) {
                complete = false;
                break;
            }
        }
        if (complete)
            return mapped;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Writing the document

std::pair<QString, int> KeywordExporter::writeDocument(const QString& sourceEventXML, const EntryLookup& lookup,
                                                       const std::optional<QSet<QString>>& scope)
{
    // Pruning happens before the target event is chosen, so out-of-scope clips are gone from every
    // event in the output.
    FCPXMLDocument document = FCPXMLDocument::fromXmlString(sourceEventXML);
    if (scope)
        pruneToScope(document, *scope);

    // A library without events falls back to top-level events; with none at all, export fails with
    // noEvent.
    std::vector<FCPXMLElement> events = allEvents(document);
    if (events.empty())
        events = document.topLevelEvents();
    if (events.empty())
        throw KeywordExportError::noEvent();
    // Only the first event is patched. It gets the suffixed name, and its uid attribute is
    // removed, so the output does not carry the source event's identifier.
    FCPXMLElement target = events.front();
    target.setAttribute("name", distinctExportEventName(target.name()));
    target.removeAttribute("uid");

    int patched = 0;
    // Each clip in the target event is asked for entries by name; a clip with no entries or an
    // empty list is left untouched and is not counted.
    for (FCPXMLElement item : target.items()) {
        if (!isBrowserClip(item))
            continue;
        const std::optional<QList<KWEntry>> entries = lookup(item.name().value_or(QString()));
        if (!entries || entries->isEmpty())
            continue;
        for (const KWEntry& entry : *entries)
            appendMarkerItem(item, entry);
        ++patched;
    }
    // Checked after patching, so a scoped export whose clips all lacked entries throws here.
    requireScopedClipsPatched(patched, scope);

    // Projects are stripped from every event, leaving only event content in the written document.
    for (const FCPXMLElement& event : document.events()) {
        for (FCPXMLElement project : event.projects())
            project.remove();
    }
    // The document is passed through the DTD fixer before serialising; the number of patched clips
    // is returned alongside the XML.
    FCPXMLDTDFixer::fix(document);
    return {document.toXmlString(), patched};
}

KeywordExporter::ExportResult KeywordExporter::exportKeywordsFromEventDirect(
    const QString& sourceEventXML, const QList<EventClipInfo>& eventClips, const TimelineEditsMap& timelineEdits,
    const KeywordStore& keywordStore, const Options& options, double frameRate,
    const std::optional<QSet<QString>>& restrictToClipNames)
{
    // The frame duration is resolved outside the try block, so its own errors propagate unchanged,
    // while any ExactTimeError inside the block is turned into an InvalidInput export error.
    const ExactTime frame = requireFrameDuration(frameRate);
    try {
        const auto [handleStart, handleEnd] = handleTimes(options, frame);

        // For a clip name that appears more than once, the first occurrence is the one used for
        // inheritance.
        QMap<QString, EventClipInfo> clipByName;
        for (const EventClipInfo& clip : eventClips) {
            if (!clipByName.contains(clip.clipName))
                clipByName.insert(clip.clipName, clip);
        }

        QMap<QString, QList<KWEntry>> keywordMap;
        int keywordCount = 0;
        // Entries are built only for clips that are in scope and have timeline edits, timed from
        // each clip's source start timecode, so the entries are in source timecode.
        for (const EventClipInfo& clip : eventClips) {
            if (restrictToClipNames && !restrictToClipNames->contains(clip.clipName))
                continue;
            const auto edits = timelineEdits.constFind(clip.clipName);
            if (edits == timelineEdits.constEnd())
                continue;
            const QList<KWEntry> entries =
                buildEntries(clip.sourceStartTC, clip.duration, *edits, keywordStore, handleStart, handleEnd, frameRate,
                             options.includeZusatztitel, options.includeActionCut,
                             options.includeRejectedOutsideActionCut);
            keywordMap.insert(clip.clipName, entries);
            // keywordCount counts only keyword entries, so reject ratings do not add to it; it
            // also excludes entries later inherited by other clips.
            keywordCount += int(std::count_if(entries.begin(), entries.end(),
                                              [](const KWEntry& e) { return e.isKeyword(); }));
        }
        // all_of over an empty map is true, so having no scoped clip with edits also throws
        // nothingToExport.
        if (std::all_of(keywordMap.begin(), keywordMap.end(), [](const QList<KWEntry>& l) { return l.isEmpty(); }))
            throw KeywordExportError::nothingToExport(restrictToClipNames.has_value());

        // A clip's own non-empty entries win; otherwise its entries are inherited from a
        // same-prefix take through inheritedEntries. Donors come only from keywordMap, so they are
        // limited to clips in scope that have edits.
        const auto lookup = [&](const QString& name) -> std::optional<QList<KWEntry>> {
            const QList<KWEntry> own = keywordMap.value(name);
            if (!own.isEmpty())
                return own;
            return inheritedEntries(name, keywordMap, clipByName, frame);
        };
        const auto [xml, patched] = writeDocument(sourceEventXML, lookup, restrictToClipNames);
        return {xml, keywordCount, patched};
    } catch (const ExactTimeError& error) {
        throw KeywordExportError(KeywordExportError::Code::InvalidInput,
                                 QStringLiteral("A clip time is beyond the exact time range: %1").arg(error.what()));
    }
}

KeywordExporter::ExportResult KeywordExporter::exportKeywordsToEvent(
    const QString& sourceEventXML, const QString& autoSequenceXML, const TimelineEditsMap& timelineEdits,
    const KeywordStore& keywordStore, const Options& options, double frameRate,
    const std::optional<QSet<QString>>& restrictToClipNames)
{
    const ExactTime frame = requireFrameDuration(frameRate);
    try {
        const auto [handleStart, handleEnd] = handleTimes(options, frame);
        // The autosequence parser takes an integer frame rate, so a rate such as 29.97 is passed
        // as 30.
        const QList<SyncClipData> clips =
            SyncClipMatcher::extractSyncClips(autoSequenceXML, static_cast<int>(std::llround(frameRate)));

        QMap<QString, QList<KWEntry>> entriesByName;
        int keywordCount = 0;
        // Every entry set uses the sync clip's duration; only the start time differs between the
        // clip itself and its stacked clips.
        const auto entriesFor = [&](const ExactTime& start, const SyncClipData& clip, const ClipTimelineEdits& edits) {
            return buildEntries(start, clip.clipDurationTime, edits, keywordStore, handleStart, handleEnd, frameRate,
                                options.includeZusatztitel, options.includeActionCut,
                                options.includeRejectedOutsideActionCut);
        };
        for (const SyncClipData& clip : clips) {
            if (restrictToClipNames && !restrictToClipNames->contains(clip.clipName))
                continue;
            const auto edits = timelineEdits.constFind(clip.clipName);
            if (edits == timelineEdits.constEnd())
                continue;
            const QList<KWEntry> entries = entriesFor(clip.clipStartTime, clip, *edits);
            entriesByName.insert(clip.clipName, entries);
            keywordCount += int(std::count_if(entries.begin(), entries.end(),
                                              [](const KWEntry& e) { return e.isKeyword(); }));
            // Each stacked clip receives the same edits rebuilt at its own start time. A stacked
            // name without a recorded start is skipped. Stacked entries are not added to
            // keywordCount, and they replace any earlier entry stored under the same name.
            for (const QString& stacked : clip.stackedClipNames) {
                const auto stackedStart = clip.stackedClipStartTimes.constFind(stacked);
                if (stackedStart != clip.stackedClipStartTimes.constEnd())
                    entriesByName.insert(stacked, entriesFor(*stackedStart, clip, *edits));
            }
        }
        if (std::all_of(entriesByName.begin(), entriesByName.end(),
                        [](const QList<KWEntry>& l) { return l.isEmpty(); }))
            throw KeywordExportError::nothingToExport(restrictToClipNames.has_value());

        // Unlike the event-direct path, there is no inheritance: a clip without its own entries is
        // logged and left unpatched.
        const auto lookup = [&](const QString& name) -> std::optional<QList<KWEntry>> {
            const QList<KWEntry> own = entriesByName.value(name);
            if (!own.isEmpty())
                return own;
            klogLine(QStringLiteral("[KeywordExporter] No direct keyword match for clip '%1' — skipped (legacy "
                                    "Autosequence export has no cross-clip conform mapping)")
                         .arg(name));
            return std::nullopt;
        };
        const auto [xml, patched] = writeDocument(sourceEventXML, lookup, restrictToClipNames);
        return {xml, keywordCount, patched};
    } catch (const ExactTimeError& error) {
        throw KeywordExportError(KeywordExportError::Code::InvalidInput,
                                 QStringLiteral("A clip time is beyond the exact time range: %1").arg(error.what()));
    }
}

TimelineEditsMap KeywordExporter::timelineEditsFromMatchResults(const QList<MatchResult>& matchResults,
                                                                const QString& autoSequenceXML, double frameRate)
{
    // With a frame rate that has no exact frame duration, no edits are produced at all.
    if (!exactFrameDuration(frameRate))
        return {};
    const QList<SyncClipData> clips =
        SyncClipMatcher::extractSyncClips(autoSequenceXML, static_cast<int>(std::llround(frameRate)));
    TimelineEditsMap result;
    for (const SyncClipData& clip : clips) {
        const double clipSeconds = double(clip.clipDuration) / frameRate;
        QList<EditorKeyword> blocks;
        for (const MatchResult& matchResult : matchResults) {
            for (const CaptionMatch& match : matchResult.matches) {
                // Only captions tagged with this clip's name count; untagged captions are ignored.
                if (!match.caption.clipName || *match.caption.clipName != clip.clipName)
                    continue;
                // Caption times and the clip offset are divided by frameRate, so they are frame
                // counts. For example, startTime 350 with clipOffset 100 at 25 fps gives 10 s.
                // Start is floored at 0 and end capped at the clip's length.
                const double start = std::max(double(match.caption.startTime - clip.clipOffset) / frameRate, 0.0);
                const double end = std::min(double(match.caption.endTime - clip.clipOffset) / frameRate, clipSeconds);
                blocks.append(EditorKeyword(matchResult.keywordId, start, end,
                                            confidenceForSimilarity(match.similarity)));
            }
        }
        // Clips that no caption matched get no entry in the map, rather than an empty one.
        if (blocks.isEmpty())
            continue;
        // The blocks are passed through the drag engine's end-chaining with the clip length and
        // frame rate before being stored for this clip.
        TimelineDragEngine::chainBlockEnds(blocks, clipSeconds, frameRate);
        result.insert(clip.clipName, ClipTimelineEdits(blocks));
    }
    return result;
}
