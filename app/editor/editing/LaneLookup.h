#pragma once
// Blocks under the playhead, the one common deletion of keyword blocks, and the rules that tidy
// the keyword lane after an edit. None of these passes the edit gate: the calling operation has.
#include "editor/EditorState.h"

#include <QSet>
#include <optional>

namespace LaneLookup {

// The shortest keyword block an edit leaves (a span holds a block from 0.5 s less 1e-9).
inline constexpr double minKeywordDuration = 0.5;
// The shortest block that survives a Discard range.
inline constexpr double minBlockAfterDiscard = 0.3;
bool holdsBlock(double start, double end, double min = minKeywordDuration);

// The block with start ≤ t < end and the latest start (the first in lane order on a tie).
std::optional<EditorKeyword> keywordBlockAtPlayhead(const EditorState& editor, double t);
// The title with start ≤ playhead ≤ end (raw playhead) and the latest start.
std::optional<EditorState::ZusatztitelBlock> zusatztitelAtPlayhead(const EditorState& editor);

// Removes the blocks (logging "remove" per block), drops them from the selection and the armed
// edge, and takes their matches out of the match results.
void removeKeywordBlocks(EditorState& editor, const QSet<QUuid>& ids);
void clearEdgeSelectionIfReferencing(EditorState& editor, const QSet<QUuid>& ids);

// After a paste: the earlier block wins every overlap; then blocks under 0.5 s go. With a
// covered span (the stretch the paste filled) only the short blocks inside or across that span,
// and those an overlap cut, are swept: short blocks elsewhere on the clip are the user's.
struct Span {
    double start = 0;
    double end = 0;
};
void resolveKeywordCollisions(EditorState& editor, std::optional<Span> covered = std::nullopt);
// The keyword lane cut out of a new Discard range: blocks inside go, overlapping blocks keep the
// part outside (a range inside a block keeps the head and the tail as two blocks); only the
// blocks this cut shortened are swept when they end up under 0.3 s.
QList<EditorKeyword> keywordsTrimmedForDiscard(const QList<EditorKeyword>& lane, double crewStart, double crewEnd);
void trimKeywordsForCrewTalk(EditorState& editor, double crewStart, double crewEnd);

// Which blocks covering t are cut back to t (those at least 0.5 s in) and which are removed.
struct ClearPlan {
    QList<QUuid> trimIds;
    QSet<QUuid> removeIds;
};
ClearPlan keywordCoverageClearPlan(double t, const QList<EditorKeyword>& lane);
void applyKeywordCoverageClearPlan(EditorState& editor, const ClearPlan& plan, double t);

// Caption edges, keyword edges (without the excluded blocks), Discard edges (without the excluded
// index) and onsets, in that order, unsorted, duplicates kept.
QList<double> snapTargets(const EditorState& editor, std::optional<QUuid> excludingKeywordId = std::nullopt,
                          const QSet<QUuid>& excludingKeywordIds = {},
                          std::optional<int> excludingCrewTalkIndex = std::nullopt);

// Stable sort by start, the order every lane keeps.
template <typename Block>
QList<Block> sortedByStart(QList<Block> lane)
{
    std::stable_sort(lane.begin(), lane.end(),
                     [](const Block& a, const Block& b) { return a.startSeconds < b.startSeconds; });
    return lane;
}

}
