#pragma once
// The headless half of the matching screen: the result selected for the detail pane, whether
// the statistics sheet is open, the selection rules around matching runs, and the manual edits
// of one line's captions. An edit rewrites the line's result in AppState::matchResults() and
// patches only that line's block on the caption's clip in AppState::timelineEdits() (marking the
// clip as edited by the user), mirrors the clip to its other camera angles and reloads whichever
// of those clips the editor shows. Edits register no undo step and save nothing themselves (the
// session autosave picks them up); a lookup that fails ends the edit silently at that step.
//
// Main thread only; every operation is synchronous.
#include "model/Caption.h"
#include "model/CaptionMatch.h"
#include "model/MatchResult.h"

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <optional>

class AppState;
class MatchEditTarget;

class MatchingScreenModel : public QObject {
    Q_OBJECT
public:
    // `editor` may be null (nothing is mirrored or reloaded) and must outlive the model.
    MatchingScreenModel(AppState& appState, MatchEditTarget* editor, QObject* parent = nullptr);

    // ---- Selection ----
    // A copy of the shown result; edits of that result replace it.
    const std::optional<MatchResult>& selectedResult() const { return m_selectedResult; }
    void setSelectedResult(const std::optional<MatchResult>& result);
    std::optional<QUuid> selectedResultId() const;
    // The results list's setter: the first result with that id (a copy), none when the id is
    // absent or no result carries it.
    void selectResultId(const std::optional<QUuid>& id);
    // A new run (AppState::matchRunId changed; the model listens itself): a selection becomes
    // the first result with the same id, or none.
    void matchRunChanged();
    // The results layout came into view: with no selection, the first result is selected.
    void resultsLayoutAppeared();

    bool showStatistics() const { return m_showStatistics; }
    void setShowStatistics(bool shown);

    // ---- Manual edits ----
    // Adds the caption to the line's result as an exact match (similarity 1.0, note "Manually
    // assigned caption"), sets the status text and places the line's block on the caption's
    // clip. In event-direct mode the caption is first moved onto the matching timeline.
    void assignCaptionToResult(const QUuid& resultId, const Caption& caption);
    // Removes one caption match; the best remaining match gives the status (the earlier on equal
    // similarity), none left gives "No Match" and the note "All matches manually removed". The
    // line's block under that caption leaves its clip. A match id the result does not hold
    // changes nothing.
    void removeIndividualMatch(const QUuid& resultId, const QUuid& matchId);
    // The caption's span on its clip, clamped to the clip, as a new user-corrected block of the
    // line (a clip without stored edits gets all the blocks the results imply).
    void surgicallyAddPlacement(const Caption& caption, const QUuid& keywordId);
    // The line's block that overlaps the caption (the first one), else the one starting nearest
    // the caption's start, leaves the clip.
    void surgicallyRemovePlacement(const CaptionMatch& match, const QUuid& keywordId);
    // Mirrors the clip to its angles and reloads the clips the editor shows.
    void syncEditToCameraAngles(const QString& clipName);
    void reloadEditorIfShowing(const QString& clipName);

signals:
    void selectedResultChanged();
    void showStatisticsChanged();

private:
    qsizetype indexOfResult(const QUuid& resultId) const;
    void storeResult(qsizetype index, const MatchResult& result);

    QPointer<AppState> m_state;
    MatchEditTarget* m_editor = nullptr;
    std::optional<MatchResult> m_selectedResult;
    bool m_showStatistics = false;
};
