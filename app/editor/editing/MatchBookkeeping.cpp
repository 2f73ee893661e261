/*
 * Mirrors hand edits of the keyword lane into the application's match results and keeps the
 * editor's correction log. Both result updates copy the match-result list, change entries for the
 * current clip and write the list back only when something changed, so a call with nothing to do
 * leaves the state untouched. A block reaches its result through its keywordId, and clip-relative
 * seconds and caption frames are converted with the editor's fps and the clip offset.
 * removeMatchesForDeletedBlocks reads the lane as it is after the deletion, so callers set the new
 * keywords first.
 */
#include "editor/editing/MatchBookkeeping.h"

#include "editor/editing/EditGate.h"
#include "time/FrameMath.h"

#include <cmath>

namespace MatchBookkeeping {

namespace {

using EditGate::currentClip;

bool belongsTo(const CaptionMatch& match, const QString& clipName)
{
    // A match with no clip name belongs to no clip, so it is never treated as this clip's match.
    return match.caption.clipName && *match.caption.clipName == clipName;
}

// Returns the first result for the keyword id, or -1 when there is none; a later result with the
// same id is never touched.
qsizetype resultIndex(const QList<MatchResult>& results, const QUuid& keywordId)
{
    for (qsizetype i = 0; i < results.size(); ++i) {
        if (results[i].keywordId == keywordId)
            return i;
    }
    return -1;
}

} // namespace

void logCorrection(EditorState& editor, const QString& action, std::optional<qint64> keywordNumber,
                   std::optional<double> oldStart, std::optional<double> newStart, std::optional<QString> captionText)
{
    // Every entry is filed under a clip name, so without a current clip nothing is logged.
    const SyncClipData* clip = currentClip(editor);
    if (!clip)
        return;
    EditorState::UserCorrection entry;
    entry.clipName = clip->clipName;
    entry.action = action;
    entry.keywordNumber = keywordNumber;
    entry.oldStartSeconds = oldStart;
    entry.newStartSeconds = newStart;
    entry.captionText = std::move(captionText);
    entry.timestamp = QDateTime::currentDateTimeUtc();
    editor.appendCorrection(entry);
}

std::optional<qint64> lineNumber(const EditorState& editor, const EditorKeyword& block)
{
    if (const std::optional<DialogueKeyword> line = block.keyword(editor.appState()))
        return line->number;
    return std::nullopt;
}

void updateAppStateMatches(EditorState& editor)
{
    AppState* state = editor.appState();
    const SyncClipData* clip = currentClip(editor);
    // An empty lane returns at once, so clearing every block never rewrites results here.
    if (!state || !clip || editor.keywords().isEmpty())
        return;
    const double fps = editor.fps();
    QList<MatchResult> results = state->matchResults();
    bool changed = false;
    for (const EditorKeyword& block : editor.keywords()) {
        if (!block.isUserCorrected)
            continue;
        bool discarded = false;
        // A block is skipped only when a single Discard range holds it whole; a block straddling a
        // range edge still writes its match.
        for (const TimeRange& range : editor.crewTalkRanges())
            discarded = discarded || (range.start <= block.startSeconds && block.endSeconds <= range.end);
        if (discarded)
            continue;
        const qsizetype index = resultIndex(results, block.keywordId);
        // A line with no match result gets none created; only existing results are updated.
        if (index < 0)
            continue;
        const std::optional<DialogueKeyword> line = block.keyword(state);
        Caption caption;
        caption.id = QUuid::createUuid();
        // A line gone from the script still gets a match, with empty caption text.
        caption.text = line ? line->dialogue : QString();
        // Example: at 25 fps with clip offset 1000, a block starting at 2.0 s gives start frame
        // 1050.
        caption.startTime = FrameMath::framesRoundedOrZero(block.startSeconds, fps) + clip->clipOffset;
        caption.endTime = FrameMath::framesRoundedOrZero(block.endSeconds, fps) + clip->clipOffset;
        caption.clipName = clip->clipName;
        CaptionMatch match;
        match.caption = caption;
        match.similarity = 1.0;
        match.matchStatus = MatchStatus::exactMatch;
        match.segment = 0;
        QList<CaptionMatch> matches;
        // Matches on other clips are kept; every match on this clip gives way to the one new exact
        // match, appended last.
        for (const CaptionMatch& m : results[index].matches) {
            if (!belongsTo(m, clip->clipName))
                matches.append(m);
        }
        matches.append(match);
        results[index] = MatchResult(results[index].id, results[index].keywordId, matches, MatchStatus::exactMatch,
                                     userCorrectedNote);
        changed = true;
    }
    if (changed)
        state->setMatchResults(results);
}

void removeMatchesForDeletedBlocks(EditorState& editor, const QList<EditorKeyword>& deleted)
{
    AppState* state = editor.appState();
    const SyncClipData* clip = currentClip(editor);
    if (!state || !clip || deleted.isEmpty())
        return;
    const double fps = editor.fps();
    // The frame mapping in reverse: caption frames back to clip-relative seconds; with fps 0 every
    // frame maps to 0.
    const auto rel = [&](qint64 frame) { return fps > 0 ? static_cast<double>(frame - clip->clipOffset) / fps : 0.0; };
    QList<MatchResult> results = state->matchResults();
    bool changed = false;
    for (const EditorKeyword& block : deleted) {
        const qsizetype index = resultIndex(results, block.keywordId);
        if (index < 0)
            continue;
        const MatchResult& result = results[index];
        QList<qsizetype> candidates;
        for (qsizetype i = 0; i < result.matches.size(); ++i) {
            if (belongsTo(result.matches[i], clip->clipName))
                candidates.append(i);
        }
        if (candidates.isEmpty())
            continue;
        qsizetype chosen = -1;
        for (qsizetype i : candidates) {
            const Caption& c = result.matches[i].caption;
            // The block's own match is the first caption on this clip that overlaps the block,
            // strict at both ends, so a caption that only touches it does not count.
            if (rel(c.startTime) < block.endSeconds && block.startSeconds < rel(c.endTime)) {
                chosen = i;
                break;
            }
        }
        // With no overlapping caption, a match is removed only when no block left on the lane
        // carries the line; then the caption on this clip starting nearest the block's start goes,
        // the first on a tie. Example: block at 12 s, captions at 5 s and 15 s: the 15 s one goes.
        if (chosen < 0) {
            bool stillPlaced = false;
            for (const EditorKeyword& other : editor.keywords())
                stillPlaced = stillPlaced || other.keywordId == block.keywordId;
            if (stillPlaced)
                continue;
            double best = 0;
            for (qsizetype i : candidates) {
                const double distance = std::abs(rel(result.matches[i].caption.startTime) - block.startSeconds);
                if (chosen < 0 || distance < best) {
                    chosen = i;
                    best = distance;
                }
            }
        }
        QList<CaptionMatch> remaining = result.matches;
        remaining.removeAt(chosen);
        // The status follows the most similar remaining match, the first on a tie, and the note is
        // kept; with none left the result becomes a no-match with the all-removed note.
        if (!remaining.isEmpty()) {
            const CaptionMatch* bestMatch = &remaining.first();
            for (const CaptionMatch& m : remaining) {
                if (m.similarity > bestMatch->similarity)
                    bestMatch = &m;
            }
            results[index] = MatchResult(result.id, result.keywordId, remaining, bestMatch->matchStatus, result.note);
        } else {
            results[index] = MatchResult(result.id, result.keywordId, std::optional<Caption>(), 0.0,
                                         MatchStatus::noMatch, allRemovedNote);
        }
        changed = true;
    }
    if (changed)
        state->setMatchResults(results);
}

}
