#pragma once
// The export sheet's preview figures and its rule for when an export cannot start: how many
// keywords the export will write and how many browser clips of the source event it touches,
// computed from the stored per-clip edits and the source event. Pure functions; nothing fails
// (every problem with the source event falls back to a count from the scope or the editor).
#include "model/ClipTimelineEdits.h"

#include <QSet>
#include <QString>
#include <optional>

struct ExportStats {
    int keywords = 0;      // keyword blocks not wholly inside a crew-talk range of their clip
    int zusatztitel = 0;   // distinct additional-title labels (0 when titles are off)
    int actionCut = 0;     // clips with both triggers (0 when Action Cut is off)
    int total() const { return keywords + zusatztitel + actionCut; }
    bool operator==(const ExportStats&) const = default;
};

class ExportSheetFigures {
public:
    ExportSheetFigures() = delete;

    using Scope = std::optional<QSet<QString>>;   // clip names; none = every clip

    static ExportStats computeExportStats(const TimelineEditsMap& timelineEdits, const Scope& scopedClipNames,
                                          bool includeZusatztitel, bool includeActionCut);
    // Browser clips (clip, mc-clip, sync-clip, asset-clip) of the source event's first event,
    // in scope; else the number of scoped names, else the editor's clip count.
    static int countBrowserClips(const std::optional<QString>& sourceEventXML, const Scope& scopedClipNames,
                                 int editorClipCount);
    struct Availability {
        bool isExporting = false;
        bool isEventDirectMode = false;
        bool hasEventDirectResult = false;
        bool autoSequenceIsEmpty = true;
        bool selectedGroupsScope = false;
        bool noGroupSelected = true;
    };
    static bool exportIsUnavailable(const Availability& state);

    // "12 Keywords", "4 Browser Clips" (always plural).
    static QString keywordsText(int count);
    static QString browserClipsText(int count);
    // A result text is shown in red when it contains "Error" anywhere.
    static bool resultIsError(const QString& text);
};
