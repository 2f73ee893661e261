#pragma once
// The edit gate of the timeline editor and its undo protocol.
//
// A clip group marked Done is locked: every edit of the working copy asks the gate first, which
// refuses (and counts the refusal in EditorState::lockedEditRejections) or lets it through. An
// accepted gesture is one undo step on the window's undo manager. A step carries the clip it was
// made on, the five lanes (keywords, titles, Discard ranges, in and out point) and the match
// results of the application state; undoing it on another clip switches back to that clip first
// (or skips the step when the clip is gone), so one clip's lanes never land in another.
//
// Operations of this folder use EditTransaction, which registers its step only when the edit
// changed something; gestures of the views (drags, ruler handles) call beginEdit() at their
// start and take their result through applyDragCommit().
#include "editor/EditorState.h"

#include <QString>
#include <optional>

namespace EditGate {

inline constexpr int undoLevels = 50;

// The Done label of the current clip's group: the group label when an imported event group has
// that name, else "<groupIndex>-<groupLabel>"; none without a current clip.
// The clip shown, none when the index lies outside the clip list.
const SyncClipData* currentClip(const EditorState& editor);

std::optional<QString> currentGroupLabel(const EditorState& editor);
bool isCurrentGroupDone(const EditorState& editor);
inline bool isTimelineLocked(const EditorState& editor) { return isCurrentGroupDone(editor); }
void noteLockedEditAttempt(EditorState& editor);

// The gate of a gesture: false (and one counted refusal) on a Done group; otherwise registers one
// undo snapshot and returns true (also when no undo manager is there).
bool beginEdit(EditorState& editor);
// Registers one undo snapshot of the current working copy, unconditionally.
void registerUndo(EditorState& editor);
void performUndo(EditorState& editor);
void performRedo(EditorState& editor);

// Takes the committed lanes of a drag; an absent lane stays. Blocks that kept their id but moved
// become user-corrected; one sync for all changed lanes, none when nothing changed. Refused (and
// counted) on a Done group.
void applyDragCommit(EditorState& editor, const std::optional<QList<EditorKeyword>>& keywords,
                     const std::optional<QList<TimeRange>>& crewTalk,
                     const std::optional<QList<EditorState::ZusatztitelBlock>>& zusatztitel);

// Marks the current clip group Done or removes the mark.
void toggleCurrentGroupDone(EditorState& editor);

// Everything an undo step restores.
struct Snapshot {
    QString clipName;
    QList<EditorKeyword> keywords;
    QList<EditorState::ZusatztitelBlock> zusatztitel;
    QList<TimeRange> crewTalk;
    std::optional<double> triggerStart;
    std::optional<double> triggerEnd;
    QList<MatchResult> matchResults;
    bool operator==(const Snapshot&) const = default;
};
Snapshot snapshot(const EditorState& editor);

// One edit of an operation: open() is the gate (counts a refusal on a Done group); the step is
// registered when the transaction ends and the working copy, the match results or (with
// withScript) the script differ from the state at open().
class EditTransaction {
public:
    explicit EditTransaction(EditorState& editor, bool withScript = false);
    ~EditTransaction();
    EditTransaction(const EditTransaction&) = delete;
    EditTransaction& operator=(const EditTransaction&) = delete;

    // The gate; false on a Done group (one refusal counted). Idempotent.
    bool open();
    // Registers the step now when something changed.
    void finish();

private:
    EditorState& m_editor;
    bool m_withScript;
    bool m_open = false;
    std::optional<Snapshot> m_before;
    QList<DialogueKeyword> m_scriptBefore;
    SceneStartNumbers m_startNumbersBefore;
};

}
