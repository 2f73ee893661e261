/*
 * Turns match results into keyword blocks on the clips of the timeline. clipRegenInfos() lists
 * each clip's name, start frame on the sequence, length in frames, rate and reject ranges, taken
 * from the imported event or from the assembled sequence XML. matchesByClip() groups the caption
 * matches per clip in one pass over the results. applyTo() then rewrites AppState::timelineEdits()
 * for the clips in scope: forked mirror clips are removed or left, a single-line run on a clip
 * with hand-corrected blocks swaps only that line's blocks, and every other clip is rebuilt by
 * chainedBlocks() and regeneratedEntry(). Frames become seconds as (frame - offset) / fps.
 */
#include "matchingrun/TimelinePlacements.h"

#include "core/UserDefaults.h"
#include "editor/drag/TimelineDragEngine.h"
#include "export/CaptionGenerator.h"
#include "matching/SyncClipMatcher.h"
#include "matchingrun/EventDirectSyncClips.h"
#include "matchingrun/ForkedMirrors.h"
#include "model/AppState.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {
// A caption match that lies on a clip, in the order the results list it.
struct PlacedMatch {
    QUuid keywordId;
    // Caption frames on the sequence, before the clip's offset is taken off.
    qint64 start = 0;
    qint64 end = 0;
    double similarity = 0;
};
using MatchesByClip = QHash<QString, QList<PlacedMatch>>;

// One walk over the results: the matches of every clip (of `only` when given) whose line is
// still in the store.
MatchesByClip matchesByClip(const AppState& appState, const QSet<QString>* only)
{
    MatchesByClip byClip;
    const KeywordStore& store = appState.keywordStore();
    for (const MatchResult& result : appState.matchResults()) {
        // A result whose line left the store is skipped, so no block is made for a deleted line.
        if (!store.contains(result.keywordId))
            continue;
        for (const CaptionMatch& match : result.matches) {
            const auto& name = match.caption.clipName;
            // Matches without a clip name are skipped; a null `only` keeps every clip.
            if (!name || (only && !only->contains(*name)))
                continue;
            // Blocks of a clip follow the results' order, then each result's match order.
            byClip[*name].append({ result.keywordId, match.caption.startTime, match.caption.endTime, match.similarity });
        }
    }
    return byClip;
}

double blockStart(qint64 frame, qint64 offset, double fps)
{
    // Clamped at 0, so a caption starting before the clip begins at the clip's start; e.g. frame
    // 90, offset 100, fps 25 gives max(0, -0.4) = 0.
    return std::max(0.0, static_cast<double>(frame - offset) / fps);
}

QList<EditorKeyword> chainedBlocks(const QList<PlacedMatch>& matches, const ClipRegenInfo& info)
{
    // A rate that is zero, negative, NaN or infinite yields no blocks; the negated comparison also
    // catches NaN.
    if (matches.isEmpty() || !(info.fps > 0) || !std::isfinite(info.fps))
        return {};
    const double length = info.lengthSeconds();
    QList<EditorKeyword> blocks;
    blocks.reserve(matches.size());
    for (const PlacedMatch& match : matches) {
        const double start = blockStart(match.start, info.offset, info.fps);
        // The end is capped at the clip length, but a caption starting past the clip's end is not
        // dropped here.
        const double end = std::min(static_cast<double>(match.end - info.offset) / info.fps, length);
        blocks.append(EditorKeyword(match.keywordId, start, end, TimelinePlacements::confidence(match.similarity)));
    }
    TimelineDragEngine::chainBlockEnds(blocks, length, info.fps);
    return blocks;
}

QSet<QString> namesOf(const QList<ClipRegenInfo>& infos)
{
    QSet<QString> names;
    for (const ClipRegenInfo& info : infos)
        names.insert(info.name);
    return names;
}

bool nearly(double a, double b)
{
    // Two seconds values within a thousandth of a second count as equal.
    return std::fabs(a - b) < 0.001;
}

// The regenerated entry of one clip, or nothing when the clip stays without an entry.
std::optional<ClipTimelineEdits> regeneratedEntry(const ClipRegenInfo& info, const ClipTimelineEdits* stored,
                                                  QList<EditorKeyword> blocks, bool rejectsAsCrew)
{
    // Reject ranges become crew talk only when the setting is on and the clip has any.
    const bool labelling = rejectsAsCrew && !info.fcpxRejectRanges.isEmpty();
    // With no stored entry, no blocks and nothing to label, the clip keeps no entry rather than
    // getting an empty one.
    if (!stored && blocks.isEmpty() && !labelling)
        return std::nullopt;
    ClipTimelineEdits entry;
    // Only these four manual fields survive from the stored entry; its block list is replaced
    // wholesale below.
    if (stored) {
        entry.zusatztitel = stored->zusatztitel;
        entry.crewTalk = stored->crewTalk;
        entry.triggerStart = stored->triggerStart;
        entry.triggerEnd = stored->triggerEnd;
    }
    if (labelling) {
        const double length = info.lengthSeconds();
        // A single crew range covering the whole clip is treated like none and replaced; other
        // stored crew ranges are kept. Example: a 12 s clip holding one range 0 to 12 gets the
        // reject ranges instead.
        const bool wholeClip = entry.crewTalk.size() == 1 && nearly(entry.crewTalk.first().start, 0.0)
            && nearly(entry.crewTalk.first().end, length);
        if (entry.crewTalk.isEmpty() || wholeClip) {
            entry.crewTalk.clear();
            for (const TimeRange& range : info.fcpxRejectRanges) {
                // Empty or reversed reject ranges are dropped.
                if (range.start < range.end)
                    entry.crewTalk.append(range);
            }
        }
    }
    entry.keywords = std::move(blocks);
    const bool manualWork = !entry.zusatztitel.isEmpty() || !entry.crewTalk.isEmpty() || entry.triggerStart
        || entry.triggerEnd;
    // Blocks alone never mark the clip as edited; without manual fields the flag is unset rather
    // than false.
    entry.userEdited = manualWork ? std::optional<bool>(true) : std::nullopt;
    return entry;
}

// The stored blocks of a clip with the line's machine-made blocks replaced by blocks at the
// line's new matches; everything else stays as it is.
QList<EditorKeyword> withLineReplaced(const QList<EditorKeyword>& stored, const QList<PlacedMatch>& matches,
                                      const QUuid& keywordId, const ClipRegenInfo& info)
{
    QList<EditorKeyword> kept;
    bool placedByHand = false;
    for (const EditorKeyword& block : stored) {
        // Blocks of other lines and hand-corrected blocks of this line are kept; this line's
        // machine-made blocks are dropped.
        if (block.keywordId != keywordId || block.isUserCorrected)
            kept.append(block);
        placedByHand = placedByHand || (block.keywordId == keywordId && block.isUserCorrected);
    }
    // A hand-placed block of the line, or an unusable rate, means no new blocks: the line's
    // machine-made blocks are simply gone.
    if (placedByHand || !(info.fps > 0) || !std::isfinite(info.fps))
        return TimelineDragEngine::stableSortedByStart(kept);

    // All kept starts plus the new ones, sorted, give each new block the next start to end at.
    QList<double> starts;
    for (const EditorKeyword& block : kept)
        starts.append(block.startSeconds);
    QList<EditorKeyword> added;
    for (const PlacedMatch& match : matches) {
        if (match.keywordId == keywordId) {
            const double start = blockStart(match.start, info.offset, info.fps);
            // Each new block starts zero-length; its end is set in the loop below.
            added.append(EditorKeyword(keywordId, start, start, TimelinePlacements::confidence(match.similarity)));
            starts.append(start);
        }
    }
    std::sort(starts.begin(), starts.end());
    const double length = info.lengthSeconds();
    const double frame = TimelineDragEngine::minSliceSeconds(info.fps);
    for (EditorKeyword& block : added) {
        // The next start must lie beyond this start plus coLocationTolerance, so blocks at nearly
        // the same start do not cut each other to nothing; with none after, the block runs
        // trailingBlockLimit seconds capped at the clip length, but at least minSliceSeconds.
        const auto next = std::upper_bound(starts.begin(), starts.end(),
                                           block.startSeconds + TimelineDragEngine::coLocationTolerance);
        block.endSeconds = next != starts.end()
            ? *next
            : std::max(block.startSeconds + frame,
                       std::min(block.startSeconds + TimelineDragEngine::trailingBlockLimit, length));
        // A machine-made block running over the new start now ends there.
        for (EditorKeyword& other : kept) {
            // Hand-corrected blocks keep their ends, and blocks starting within the tolerance of
            // the new start are not cut.
            if (!other.isUserCorrected && other.startSeconds < block.startSeconds - TimelineDragEngine::coLocationTolerance
                && other.endSeconds > block.startSeconds)
                other.endSeconds = block.startSeconds;
        }
    }
    // The stable sort keeps kept blocks before added ones that share a start.
    return TimelineDragEngine::stableSortedByStart(kept + added);
}

void applyTo(const QList<ClipRegenInfo>& infos, AppState& appState, bool reDeriveForkedMirrors,
             const std::optional<QUuid>& lineId)
{
    // The setting is read once per application, for every clip in scope.
    const bool rejectsAsCrew = UserDefaults::shared().boolValue(TimelinePlacements::rejectsAsCrewKey());
    QStringList names;
    for (const ClipRegenInfo& info : infos)
        names.append(info.name);
    const QStringList forkedList = ForkedMirrors::forkedMirrorClipNames(names, appState);
    const QSet<QString> forked(forkedList.begin(), forkedList.end());
    const QSet<QString> inScope = namesOf(infos);
    // Matches are gathered only for the clips in scope.
    const MatchesByClip byClip = matchesByClip(appState, &inScope);

    TimelineEditsMap edits = appState.timelineEdits();
    for (const ClipRegenInfo& info : infos) {
        // Forked mirror clips are never rebuilt here: either their entry is removed or it stays as
        // stored.
        if (forked.contains(info.name)) {
            if (reDeriveForkedMirrors)
                edits.remove(info.name);
            continue;
        }
        const auto stored = edits.constFind(info.name);
        const ClipTimelineEdits* storedEntry = stored != edits.constEnd() ? &*stored : nullptr;
        const QList<PlacedMatch> matches = byClip.value(info.name);
        const bool handWork = storedEntry
            && std::any_of(storedEntry->keywords.begin(), storedEntry->keywords.end(),
                           [](const EditorKeyword& block) { return block.isUserCorrected; });
        // Only a single-line run on a clip with hand-corrected blocks swaps that line's blocks in
        // place; otherwise the clip is rebuilt from all its matches, even in a single-line run.
        if (lineId && handWork) {
            ClipTimelineEdits entry = *storedEntry;
            entry.keywords = withLineReplaced(storedEntry->keywords, matches, *lineId, info);
            edits.insert(info.name, entry);
            continue;
        }
        const auto entry = regeneratedEntry(info, storedEntry, chainedBlocks(matches, info), rejectsAsCrew);
        // No entry here means none was stored either, so nothing needs removing.
        if (entry)
            edits.insert(info.name, *entry);
    }
    // One write for all clips, so AppState sees a single change.
    appState.setTimelineEdits(edits);
}
}

ConfidenceLevel TimelinePlacements::confidence(double similarity)
{
    // Example: 0.8 gives high, 0.65 medium, 0.49 low; NaN fails both tests and gives low.
    if (similarity >= 0.8)
        return ConfidenceLevel::high;
    if (similarity >= 0.5)
        return ConfidenceLevel::medium;
    return ConfidenceLevel::low;
}

QList<ClipRegenInfo> TimelinePlacements::clipRegenInfos(const AppState& appState)
{
    QList<ClipRegenInfo> infos;
    // In event-direct mode each clip's offset is its slot start by index; a duration that does not
    // convert to frames gives 0, and only this path carries reject ranges.
    if (appState.isEventDirectMode() && appState.eventDirectResult()) {
        const EventImportResult& event = *appState.eventDirectResult();
        const int rate = EventDirectSyncClips::integerRate(event.frameRate);
        infos.reserve(event.clips.size());
        for (qsizetype i = 0; i < event.clips.size(); ++i) {
            const EventClipInfo& clip = event.clips.at(i);
            infos.append({ clip.clipName, EventDirectSyncClips::slotStart(i), clip.duration.toFrames(rate).value_or(0),
                           event.frameRate, clip.fcpxRejectRanges.value_or(QList<TimeRange>()) });
        }
        return infos;
    }
    // Without an event result or sequence XML there are no clips, so clipFrameInfo() finds nothing
    // and the placement patches stop.
    if (appState.autoSequenceXML().isEmpty())
        return infos;
    // The integer rate is used for extracting clips, the detected rate for converting frames to
    // seconds.
    const double rate = CaptionGenerator::detectFrameRate(appState.autoSequenceXML());
    for (const SyncClipData& clip :
         SyncClipMatcher::extractSyncClips(appState.autoSequenceXML(), EventDirectSyncClips::integerRate(rate)))
        infos.append({ clip.clipName, clip.clipOffset, clip.clipDuration, rate, {} });
    return infos;
}

std::optional<TimelinePlacements::ClipFrameInfo> TimelinePlacements::clipFrameInfo(const QString& clipName,
                                                                                   const AppState& appState)
{
    // The whole clip list is rebuilt on every call; the first clip with the name wins.
    for (const ClipRegenInfo& info : clipRegenInfos(appState)) {
        if (info.name == clipName)
            return ClipFrameInfo { info.offset, info.durationFrames, info.fps };
    }
    return std::nullopt;
}

QList<EditorKeyword> TimelinePlacements::derivedClipKeywords(const QString& clipName, qint64 offset,
                                                             qint64 durationFrames, double fps,
                                                             const AppState& appState)
{
    const QSet<QString> only { clipName };
    // The same chaining as a full regeneration, with no reject ranges.
    return chainedBlocks(matchesByClip(appState, &only).value(clipName), { clipName, offset, durationFrames, fps, {} });
}

void TimelinePlacements::applyRegenerated(const QList<ClipRegenInfo>& infos, AppState& appState,
                                          bool reDeriveForkedMirrors)
{
    applyTo(infos, appState, reDeriveForkedMirrors, std::nullopt);
}

void TimelinePlacements::applyLineRegeneration(const QList<ClipRegenInfo>& infos, AppState& appState,
                                               const QUuid& keywordId, bool reDeriveForkedMirrors)
{
    applyTo(infos, appState, reDeriveForkedMirrors, keywordId);
}

QStringList TimelinePlacements::clipsCarryingLine(const QUuid& keywordId, const QList<MatchResult>& previousResults,
                                                  const AppState& appState)
{
    QSet<QString> names;
    // Both the results before a re-match and the current ones are searched, so a clip the line
    // left and one it newly reached are both regenerated.
    for (const QList<MatchResult>* results : { &previousResults, &appState.matchResults() }) {
        for (const MatchResult& result : *results) {
            if (result.keywordId != keywordId)
                continue;
            for (const CaptionMatch& match : result.matches) {
                if (match.caption.clipName)
                    names.insert(*match.caption.clipName);
            }
        }
    }
    const TimelineEditsMap& edits = appState.timelineEdits();
    for (auto it = edits.cbegin(); it != edits.cend(); ++it) {
        // A clip whose stored blocks carry the line counts too, even with no match there.
        if (std::any_of(it->keywords.begin(), it->keywords.end(),
                        [&keywordId](const EditorKeyword& block) { return block.keywordId == keywordId; }))
            names.insert(it.key());
    }
    QStringList sorted(names.begin(), names.end());
    // Sorted so the clip order does not depend on the set's iteration order.
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}
