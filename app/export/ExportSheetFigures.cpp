/*
 * Turns the stored per-clip edits and the cached source event text into the export sheet's preview
 * numbers, its rule for when an export cannot start, and its labels. computeExportStats walks the
 * edits map once and honours the optional clip-name scope. countBrowserClips parses the source
 * event and counts its browser clips in that same scope. When the text is absent, has no event or
 * fails to parse, it falls back to a count from the scope or the editor.
 */
#include "export/ExportSheetFigures.h"

#include "export/KeywordExporter.h"
#include "fcpxml/FCPXMLDocument.h"

#include <algorithm>

ExportStats ExportSheetFigures::computeExportStats(const TimelineEditsMap& timelineEdits,
                                                   const Scope& scopedClipNames, bool includeZusatztitel,
                                                   bool includeActionCut)
{
    ExportStats stats;
    QSet<QString> labels;
    // With a scope, a clip counts only when its map key is one of the scoped names. With no scope,
    // every entry counts.
    for (auto it = timelineEdits.cbegin(); it != timelineEdits.cend(); ++it) {
        if (scopedClipNames && !scopedClipNames->contains(it.key()))
            continue;
        const ClipTimelineEdits& edits = it.value();
        for (const EditorKeyword& block : edits.keywords) {
            // Both ends are inclusive. A block from 10 to 12 s inside a crew-talk range from 10 to
            // 20 s is dropped, while a block from 9 to 12 s is kept.
            const bool insideCrewTalk = std::any_of(edits.crewTalk.cbegin(), edits.crewTalk.cend(), [&](const TimeRange& range) {
                return range.start <= block.startSeconds && block.endSeconds <= range.end;
            });
            if (!insideCrewTalk)
                ++stats.keywords;
        }
        // Labels share one set across all scoped clips, so two clips with the same label add 1,
        // not 2.
        for (const ZusatztitelBlockData& title : edits.zusatztitel)
            labels.insert(title.label);
        if (edits.triggerStart && edits.triggerEnd)
            ++stats.actionCut;
    }
    stats.zusatztitel = includeZusatztitel ? int(labels.size()) : 0;
    if (!includeActionCut)
        stats.actionCut = 0;
    return stats;
}

int ExportSheetFigures::countBrowserClips(const std::optional<QString>& sourceEventXML, const Scope& scopedClipNames,
                                          int editorClipCount)
{
    // The scoped name count wins over the editor's count. A scope of 3 names gives 3 even when the
    // editor shows more clips.
    const int fallback = scopedClipNames ? int(scopedClipNames->size()) : editorClipCount;
    if (!sourceEventXML)
        return fallback;
    try {
        const FCPXMLDocument document = FCPXMLDocument::fromXmlString(*sourceEventXML);
        FCPXMLElement event;
        // The first event inside the library is used; top-level events are tried only when there
        // is none.
        if (const FCPXMLElement library = document.library()) {
            const auto events = library.events();
            if (!events.empty())
                event = events.front();
        }
        if (!event) {
            const auto events = document.topLevelEvents();
            if (events.empty())
                return fallback;
            event = events.front();
        }
        int count = 0;
        for (const FCPXMLElement& item : event.items()) {
            if (!KeywordExporter::isBrowserClip(item))
                continue;
            // An unnamed item is compared as an empty string.
            if (!scopedClipNames || scopedClipNames->contains(item.name().value_or(QString())))
                ++count;
        }
        return count;
    } catch (...) {
        // Any exception from parsing or walking the document gives the fallback, so the preview
        // never fails.
        return fallback;
    }
}

bool ExportSheetFigures::exportIsUnavailable(const Availability& state)
{
    // A running export disables the sheet whatever the mode or scope.
    if (state.isExporting)
        return true;
    if (state.isEventDirectMode && !state.hasEventDirectResult)
        return true;
    if (!state.isEventDirectMode && state.autoSequenceIsEmpty)
        return true;
    return state.selectedGroupsScope && state.noGroupSelected;
}

QString ExportSheetFigures::keywordsText(int count)
{
    return QStringLiteral("%1 Keywords").arg(count);
}

QString ExportSheetFigures::browserClipsText(int count)
{
    return QStringLiteral("%1 Browser Clips").arg(count);
}

bool ExportSheetFigures::resultIsError(const QString& text)
{
    // The match is case-sensitive, so "error" alone does not count.
    return text.contains(QStringLiteral("Error"));
}
