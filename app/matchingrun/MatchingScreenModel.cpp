/*
 * Keeps the matching screen's selected result in step with AppState::matchResults() and applies
 * manual caption edits to one line's result. The selection is a copy found by id through
 * indexOfResult(). storeResult() writes a whole new results list back and refreshes that copy when
 * it is the edited result. After rewriting the result, each edit patches only that line's block
 * through surgicallyAddPlacement() or surgicallyRemovePlacement(); these take the clip's offset,
 * length and rate from MatchingEngine::clipFrameInfo(), store the clip entry with its edited flag
 * set, and end in syncEditToCameraAngles(), which mirrors the clip and reloads whatever the editor
 * shows.
 */
#include "MatchingScreenModel.h"

#include "matchingrun/MatchDetailValues.h"
#include "matchingrun/MatchEditTarget.h"
#include "matchingrun/MatchingEngine.h"
#include "model/AppState.h"

#include <algorithm>
#include <cmath>

MatchingScreenModel::MatchingScreenModel(AppState& appState, MatchEditTarget* editor, QObject* parent)
    : QObject(parent)
    , m_state(&appState)
    , m_editor(editor)
{
    // Only a matchRunId change re-resolves the selection; any other field change, including a
    // results change that does not bump matchRunId, leaves the held copy as it was.
    connect(&appState, &AppState::changed, this, [this](AppState::Field field) {
        if (field == AppState::Field::matchRunId)
            matchRunChanged();
    });
}

// ---- Selection -------------------------------------------------------------------------------

void MatchingScreenModel::setSelectedResult(const std::optional<MatchResult>& result)
{
    // MatchResult equality decides; selecting an equal value again emits nothing.
    if (m_selectedResult == result)
        return;
    m_selectedResult = result;
    emit selectedResultChanged();
}

std::optional<QUuid> MatchingScreenModel::selectedResultId() const
{
    if (!m_selectedResult)
        return std::nullopt;
    return m_selectedResult->id;
}

void MatchingScreenModel::selectResultId(const std::optional<QUuid>& id)
{
    // A null id, or an AppState that is already gone (the QPointer is null), clears the selection
    // instead of searching.
    if (!id || !m_state) {
        setSelectedResult(std::nullopt);
        return;
    }
    const qsizetype index = indexOfResult(*id);
    // Looks the result up by id, not by position, so a result that moved in the list after a run
    // is still found; with duplicate ids the first one wins.
    setSelectedResult(index < 0 ? std::nullopt : std::optional<MatchResult>(m_state->matchResults().at(index)));
}

void MatchingScreenModel::matchRunChanged()
{
    // With no selection nothing happens here, so a new run never picks a result on its own;
    // resultsLayoutAppeared() does that.
    if (m_selectedResult)
        selectResultId(m_selectedResult->id);
}

void MatchingScreenModel::resultsLayoutAppeared()
{
    // Only an empty selection is filled; an existing one is kept even when its result has changed
    // since.
    if (!m_selectedResult && m_state && !m_state->matchResults().isEmpty())
        setSelectedResult(m_state->matchResults().first());
}

void MatchingScreenModel::setShowStatistics(bool shown)
{
    // An unchanged value emits nothing, so a view that sets the same flag again is not notified.
    if (m_showStatistics == shown)
        return;
    m_showStatistics = shown;
    emit showStatisticsChanged();
}

qsizetype MatchingScreenModel::indexOfResult(const QUuid& resultId) const
{
    // A linear scan returning the first hit, or -1 when no result has the id; it reads m_state
    // directly, so callers check m_state first.
    const QList<MatchResult>& results = m_state->matchResults();
    for (qsizetype i = 0; i < results.size(); ++i) {
        if (results.at(i).id == resultId)
            return i;
    }
    return -1;
}

void MatchingScreenModel::storeResult(qsizetype index, const MatchResult& result)
{
    // The whole list is copied, one entry replaced and the list set back, so AppState sees a
    // single change per edit; the index must come from indexOfResult() on the current list.
    QList<MatchResult> results = m_state->matchResults();
    results[index] = result;
    m_state->setMatchResults(results);
    // The selection is refreshed from the stored list so the detail pane shows the edited result
    // and not the old copy.
    if (m_selectedResult && m_selectedResult->id == result.id)
        setSelectedResult(m_state->matchResults().at(index));
}

// ---- Result edits ----------------------------------------------------------------------------

void MatchingScreenModel::assignCaptionToResult(const QUuid& resultId, const Caption& caption)
{
    if (!m_state)
        return;
    const qsizetype index = indexOfResult(resultId);
    if (index < 0)
        return;
    const MatchResult old = m_state->matchResults().at(index);
    // The caption is placed before it is stored, so the result and the block both use the placed
    // times.
    const Caption placed = MatchDetailValues::onMatchingTimeline(caption, *m_state);

    // The added match counts as a certain exact match on segment 0, whatever the matcher scored
    // the caption before.
    CaptionMatch added;
    added.caption = placed;
    added.similarity = 1.0;
    added.matchStatus = MatchStatus::exactMatch;
    added.segment = 0;
    const QString manual = QStringLiteral("Manually assigned caption");
    // An existing note gets the text on a new line, e.g. "Checked" becomes "Checked\nManually
    // assigned caption"; without a note the text stands alone.
    const QString note = old.note ? *old.note + QLatin1Char('\n') + manual : manual;
    QList<CaptionMatch> matches = old.matches;
    matches.append(added);
    // The earlier matches stay and the result's own status becomes exact match regardless of them.
    storeResult(index, MatchResult(old.id, old.keywordId, matches, MatchStatus::exactMatch, note));

    const std::optional<DialogueKeyword> line = m_state->keywordFor(old.keywordId);
    // A line no longer in the store shows as #0.
    m_state->setStatusMessage(QStringLiteral("Caption assigned to keyword #%1").arg(line ? line->number : 0));
    // The result is stored first, so a clip without stored edits derives its blocks from results
    // that already hold this caption.
    surgicallyAddPlacement(placed, old.keywordId);
}

void MatchingScreenModel::removeIndividualMatch(const QUuid& resultId, const QUuid& matchId)
{
    if (!m_state)
        return;
    const qsizetype index = indexOfResult(resultId);
    if (index < 0)
        return;
    const MatchResult old = m_state->matchResults().at(index);
    const auto removed = std::find_if(old.matches.cbegin(), old.matches.cend(),
                                      [&](const CaptionMatch& match) { return match.id == matchId; });
    // Decided for this screen: an id the result does not hold leaves the result as it is.
    if (removed == old.matches.cend())
        return;
    // Copied before the list is rebuilt so the removed caption's times are still known for the
    // placement removal.
    const CaptionMatch removedMatch = *removed;

    QList<CaptionMatch> remaining;
    // Every match with that id is dropped, not only the first.
    for (const CaptionMatch& match : old.matches) {
        if (match.id != matchId)
            remaining.append(match);
    }
    // With nothing left, the result becomes "No Match" and the old note is replaced, not appended
    // to.
    if (remaining.isEmpty()) {
        storeResult(index, MatchResult(old.id, old.keywordId, QList<CaptionMatch>(), MatchStatus::noMatch,
                                       QStringLiteral("All matches manually removed")));
    } else {
        // The strict comparison keeps the earlier of equal similarities; e.g. similarities 0.7,
        // 0.9, 0.9 give the second entry's status.
        const CaptionMatch* best = &remaining.first();
        for (const CaptionMatch& match : std::as_const(remaining)) {
            if (match.similarity > best->similarity)
                best = &match;
        }
        const MatchStatus status = best->matchStatus;
        storeResult(index, MatchResult(old.id, old.keywordId, remaining, status, old.note));
    }
    // The placement is removed after the result is stored, matched by the removed caption's span.
    surgicallyRemovePlacement(removedMatch, old.keywordId);
}

// ---- Placement patches -----------------------------------------------------------------------

void MatchingScreenModel::surgicallyAddPlacement(const Caption& caption, const QUuid& keywordId)
{
    // A caption without a clip name has no clip to place a block on.
    if (!m_state || !caption.clipName)
        return;
    const QString clipName = *caption.clipName;
    const std::optional<TimelinePlacements::ClipFrameInfo> geometry = MatchingEngine::clipFrameInfo(clipName, *m_state);
    // A clip without a usable rate has no seconds to place the block at.
    if (!geometry || !(geometry->fps > 0) || !std::isfinite(geometry->fps))
        return;
    const double fps = geometry->fps;
    TimelineEditsMap edits = m_state->timelineEdits();
    const auto existing = edits.constFind(clipName);
    ClipTimelineEdits entry;
    // With a stored entry only one block is added. Example: offset 1000, fps 25, caption frames
    // 900 to 1300 on a 250-frame clip give start max(0, -4) = 0 and end min(12, 10) = 10 seconds.
    if (existing != edits.constEnd()) {
        const double start = std::max(0.0, static_cast<double>(caption.startTime - geometry->offset) / fps);
        const double end = std::min(static_cast<double>(caption.endTime - geometry->offset) / fps,
                                    static_cast<double>(geometry->durationFrames) / fps);
        // A caption wholly before the clip or past its end gives start >= end and adds nothing;
        // the negated comparison also stops NaN.
        if (!(start < end))
            return;
        QList<EditorKeyword> keywords = existing->keywords;
        keywords.append(EditorKeyword(keywordId, start, end, ConfidenceLevel::high, true, false));
        // The stable sort keeps the new block after older blocks that start at the same second.
        std::stable_sort(keywords.begin(), keywords.end(),
                         [](const EditorKeyword& a, const EditorKeyword& b) { return a.startSeconds < b.startSeconds; });
        // Titles, crew talk and triggers are carried over unchanged; only the block list differs.
        entry = ClipTimelineEdits(keywords, existing->zusatztitel, existing->crewTalk, existing->triggerStart,
                                  existing->triggerEnd, true);
    } else {
        // Without stored edits the clip's whole block list is derived from the results rather than
        // one block being appended.
        entry = ClipTimelineEdits(MatchingEngine::derivedClipKeywords(clipName, geometry->offset, geometry->durationFrames,
                                                                      fps, *m_state),
                                  {}, {}, std::nullopt, std::nullopt, true);
    }
    // insert replaces any stored entry for the clip.
    edits.insert(clipName, entry);
    m_state->setTimelineEdits(edits);
    syncEditToCameraAngles(clipName);
}

void MatchingScreenModel::surgicallyRemovePlacement(const CaptionMatch& match, const QUuid& keywordId)
{
    if (!m_state || !match.caption.clipName)
        return;
    const QString clipName = *match.caption.clipName;
    TimelineEditsMap edits = m_state->timelineEdits();
    const auto existing = edits.constFind(clipName);
    // A clip without stored edits has no block to remove and is left without an entry.
    if (existing == edits.constEnd())
        return;
    const std::optional<TimelinePlacements::ClipFrameInfo> geometry = MatchingEngine::clipFrameInfo(clipName, *m_state);
    if (!geometry || !(geometry->fps > 0) || !std::isfinite(geometry->fps))
        return;
    const QList<EditorKeyword>& keywords = existing->keywords;
    QList<qsizetype> candidates;
    for (qsizetype i = 0; i < keywords.size(); ++i) {
        if (keywords.at(i).keywordId == keywordId)
            candidates.append(i);
    }
    if (candidates.isEmpty())
        return;
    // The caption's span in clip seconds, unclamped, so a caption partly outside the clip still
    // overlaps the blocks inside it.
    const double capStart = static_cast<double>(match.caption.startTime - geometry->offset) / geometry->fps;
    const double capEnd = static_cast<double>(match.caption.endTime - geometry->offset) / geometry->fps;
    qsizetype chosen = -1;
    for (qsizetype i : std::as_const(candidates)) {
        // Strict comparisons: a block that only touches the caption's edge does not count as
        // overlapping.
        if (keywords.at(i).startSeconds < capEnd && keywords.at(i).endSeconds > capStart) {
            chosen = i;
            break;
        }
    }
    // Without overlap the block starting nearest the caption start is removed, the earlier
    // candidate on a tie; e.g. with capStart 5, blocks at 3 and 7 are both 2 away and the one at 3
    // is chosen.
    if (chosen < 0) {
        double nearest = 0;
        for (qsizetype i : std::as_const(candidates)) {
            const double distance = std::abs(keywords.at(i).startSeconds - capStart);
            if (chosen < 0 || distance < nearest) {
                chosen = i;
                nearest = distance;
            }
        }
    }
    QList<EditorKeyword> remaining = keywords;
    remaining.removeAt(chosen);
    // The remaining blocks are stored as they are, with no re-chaining of their ends.
    const ClipTimelineEdits entry(remaining, existing->zusatztitel, existing->crewTalk, existing->triggerStart,
                                  existing->triggerEnd, true);
    edits.insert(clipName, entry);
    m_state->setTimelineEdits(edits);
    syncEditToCameraAngles(clipName);
}

void MatchingScreenModel::syncEditToCameraAngles(const QString& clipName)
{
    if (!m_editor)
        return;
    // The editor returns the clips it wrote the mirrored edit to; each is reloaded if shown, then
    // the edited clip itself.
    const QStringList written = m_editor->syncEditToCameraAngles(clipName);
    for (const QString& name : written)
        reloadEditorIfShowing(name);
    reloadEditorIfShowing(clipName);
}

void MatchingScreenModel::reloadEditorIfShowing(const QString& clipName)
{
    if (!m_editor)
        return;
    const int index = m_editor->currentClipIndex();
    const QStringList names = m_editor->clipNames();
    // An index of -1 or past the name list reloads nothing.
    if (index >= 0 && index < names.size() && names.at(index) == clipName)
        m_editor->reloadCurrentClipFromCanonical();
}
