#pragma once
// KeywordExporter: writes the reviewed per-clip edits onto the browser clips of the source event
// as FCPXML keyword and reject-rating markers. A namespace of static, pure operations; the only
// outside state read is the two keyword-text settings ("characterNameCase",
// "useAlternativeCommas").
//
// Two roads lead to the document: the event-direct export (every browser clip with its media
// geometry, inheritance between take variants) and the export through the autosequence (entries
// built on the autosequence's clips and written by exact clip name). Both read the source text,
// prune it to the export scope, rename the first event, patch its top-level clips, drop its
// projects and write it back in document-type order. The same arguments always give the same
// bytes; nothing is written anywhere.
#include "export/KWEntry.h"
#include "model/ClipTimelineEdits.h"
#include "model/MatchResult.h"
#include "model/event/EventImportResult.h"
#include "model/keywords/DialogueKeyword.h"

#include "fcpxml/FCPXMLDocument.h"
#include "time/ExactTime.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>
#include <optional>
#include <functional>
#include <stdexcept>

// The failures of the keyword export: domain "KeywordExporter" with a code and a readable
// message (what()).
class KeywordExportError : public std::runtime_error {
public:
    enum class Code {
        NothingToExport = 1,     // "No keywords to export" (scoped: "... in the selected clip groups")
        NoEvent = 2,             // "No event found in source FCPXML"
        ScopeMatchedNothing = 3, // "The selected clip groups matched no clip in the source Event — ..."
        InvalidInput = 4,        // an unusable frame rate or handle, or times beyond the 64-bit range
    };
    KeywordExportError(Code code, const QString& message);
    Code code() const { return m_code; }
    QString message() const { return QString::fromUtf8(what()); }
    static QString domain() { return QStringLiteral("KeywordExporter"); }

    static KeywordExportError nothingToExport(bool scoped);
    static KeywordExportError noEvent();
    static KeywordExportError scopeMatchedNothing();

private:
    Code m_code;
};


class KeywordExporter {
public:
    KeywordExporter() = delete;

    struct ExportResult {
        QString xml;
        int keywordCount = 0;   // own keyword entries (titles and Action Cut included; no rejects)
        int clipCount = 0;      // browser clips that received at least one marker
    };

    // The switches and handles of one export.
    struct Options {
        int handleStartFrames = 0;
        int handleEndFrames = 0;
        bool includeZusatztitel = true;
        bool includeActionCut = true;
        bool includeRejectedOutsideActionCut = false;
    };

    // The exact length of one frame: 1001/(N·1000) s for the rates within 0.01 of N·1000/1001
    // (N = 24, 25, 30, 48, 50, 60, 120), else 1/round(rate) s. Nothing for a rate that is not
    // finite or rounds to zero or below.
    static std::optional<ExactTime> exactFrameDuration(double frameRate);
    // The same, throwing KeywordExportError(InvalidInput) for an unusable rate.
    static ExactTime requireFrameDuration(double frameRate);

    // The value of a dialogue keyword: "%03d"+suffix, the speaker in the configured case and the
    // dialogue, joined by blanks ("? ? " for a line missing from the store), commas swapped when
    // the setting is on.
    static QString dialogueKeywordText(const QUuid& keywordId, const KeywordStore& keywordStore);
    // The comma replacement alone (U+201A for "," when "useAlternativeCommas" is on).
    static QString applyCommaSetting(const QString& text);

    // The entries of one clip: dialogue keywords (with handles), titles, Action Cut zones, reject
    // gaps, in that order. Negative handles count as zero. Titles are clamped to the clip and,
    // like dialogue keywords, skipped when they lie wholly inside a Discard. An unusable frame
    // rate gives no entries (callers refuse it first); a time that is not finite or leaves the
    // 64-bit frame range throws ExactTimeError (the exporters report it as InvalidInput).
    static QList<KWEntry> buildEntries(const ExactTime& clipStartTime, const ExactTime& clipDuration,
                                       const ClipTimelineEdits& edits, const KeywordStore& keywordStore,
                                       const ExactTime& handleStartTime, const ExactTime& handleEndTime,
                                       double frameRate, bool includeZusatztitel, bool includeActionCut,
                                       bool includeRejectedOutsideActionCut);

    // Appends the marker of one entry to a clip element: <keyword start duration value> or
    // <rating start duration value="reject"> (no name, no note). Returns the new element.
    static FCPXMLElement appendMarkerItem(FCPXMLElement clip, const KWEntry& entry);

    // "Event" for an absent or empty name; a name already ending in " - Kestrune Pro" unchanged;
    // otherwise the name with " - Kestrune Pro".
    static QString distinctExportEventName(const std::optional<QString>& name);

    // The entries of a donor clip of the same take, re-timed onto the target through the media
    // geometry; donors and bridges in name order. Nothing when no donor maps wholly.
    static std::optional<QList<KWEntry>> inheritedEntries(const QString& targetName,
                                                          const QMap<QString, QList<KWEntry>>& keywordMap,
                                                          const QMap<QString, EventClipInfo>& clipByName,
                                                          const ExactTime& frameDuration);

    // Removes from every event each top-level browser clip whose name is not in scope.
    static void pruneToScope(FCPXMLDocument& document, const QSet<QString>& scope);
    // Throws ScopeMatchedNothing when a scope is given and no clip was patched.
    static void requireScopedClipsPatched(int patchedCount, const std::optional<QSet<QString>>& scope);

    // The event-direct export. Throws KeywordExportError, FCPXMLError or the entity refusal.
    static ExportResult exportKeywordsFromEventDirect(const QString& sourceEventXML,
                                                      const QList<EventClipInfo>& eventClips,
                                                      const TimelineEditsMap& timelineEdits,
                                                      const KeywordStore& keywordStore, const Options& options,
                                                      double frameRate,
                                                      const std::optional<QSet<QString>>& restrictToClipNames);

    // The export through the autosequence: entries per autosequence clip (and its stacked clips),
    // written onto the browser clips of the same name; no inheritance.
    static ExportResult exportKeywordsToEvent(const QString& sourceEventXML, const QString& autoSequenceXML,
                                              const TimelineEditsMap& timelineEdits,
                                              const KeywordStore& keywordStore, const Options& options,
                                              double frameRate,
                                              const std::optional<QSet<QString>>& restrictToClipNames);

    // Per-clip edits derived from match results placed on the autosequence: one block per caption
    // match on the clip, confidence from the similarity, ends chained by the drag engine.
    static TimelineEditsMap timelineEditsFromMatchResults(const QList<MatchResult>& matchResults,
                                                          const QString& autoSequenceXML, double frameRate);

    // The confidence class of a similarity: ≥ 0.8 high, ≥ 0.5 medium, else low.
    static ConfidenceLevel confidenceForSimilarity(double similarity);

    // The events of a document: those of its library when it has one, else the top-level events.
    static std::vector<FCPXMLElement> allEvents(const FCPXMLDocument& document);
    // clip, mc-clip, sync-clip, asset-clip.
    static bool isBrowserClip(const FCPXMLElement& item);

    // t snapped to the nearest multiple of step (halves away from zero); nothing on overflow.
    static std::optional<ExactTime> snapToGrid(const ExactTime& t, const ExactTime& step);

private:
    // Parses, prunes, renames, patches the first event with the entries found by name (or by
    // the fallback), drops projects and serialises. Returns the text and the patched-clip count.
    using EntryLookup = std::function<std::optional<QList<KWEntry>>(const QString& clipName)>;
    static std::pair<QString, int> writeDocument(const QString& sourceEventXML, const EntryLookup& lookup,
                                                 const std::optional<QSet<QString>>& scope);
    static std::pair<ExactTime, ExactTime> handleTimes(const Options& options, const ExactTime& frameDuration);
};
