/*
 * Guards editor edits with the timeline lock and records them as undo steps on the window's
 * UndoManager. A Snapshot copies the current clip's lanes, in and out points and all match
 * results. EditTransaction takes a snapshot at open() and, on finish or destruction, registers a
 * step if those or (optionally) the script changed. A step's handler, restore, first registers the
 * inverse from the state at that moment, then writes its target back. Match results are restored
 * only for the snapshot's clip; other clips' matches stay as they are now.
 */
#include "editor/editing/EditGate.h"

#include "core/Log.h"
#include "core/UndoManager.h"
#include "editor/editing/ClipNavigation.h"
#include "matchingrun/MatchResultMerge.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace EditGate {

const SyncClipData* currentClip(const EditorState& editor)
{
    const int index = editor.currentClipIndex();
    // Returns null when the current index lies outside the clip list.
    if (index < 0 || index >= editor.clips().size())
        return nullptr;
    return &editor.clips()[index];
}

namespace {

UndoManager* undoManager(const EditorState& editor)
{
    AppState* state = editor.appState();
    return state ? state->windowUndoManager() : nullptr;
}

struct ScriptState {
    QList<DialogueKeyword> lines;
    SceneStartNumbers startNumbers;
};

void registerStep(EditorState& editor, const Snapshot& before, const std::optional<ScriptState>& script);

bool onClip(const CaptionMatch& match, const QString& clipName)
{
    // A caption with no clip name never counts as being on a clip.
    return match.caption.clipName && *match.caption.clipName == clipName;
}

bool holdsMatchOn(const MatchResult& result, const QString& clipName)
{
    return std::any_of(result.matches.begin(), result.matches.end(),
                       [&](const CaptionMatch& m) { return onClip(m, clipName); });
}

QList<CaptionMatch> matchesElsewhere(const MatchResult& result, const QString& clipName)
{
    QList<CaptionMatch> out;
    for (const CaptionMatch& m : result.matches) {
        if (!onClip(m, clipName))
            out.append(m);
    }
    return out;
}

// The match results as they are now, with the clip's own matches put back as they were in
// `before`. Matches on every other clip stay as they are now (a matching run of another clip
// since the step was registered keeps its results). A line that nothing but this clip changed
// gets its old record back whole; otherwise its status and note are recomputed as a clip-scoped
// merge does.
QList<MatchResult> clipMatchesRestored(const QList<MatchResult>& now, const QList<MatchResult>& before,
                                       const QString& clipName)
{
    // When ids repeat, QHash::insert keeps the last record per line.
    QHash<QUuid, MatchResult> beforeByLine;
    for (const MatchResult& r : before)
        beforeByLine.insert(r.keywordId, r);
    QList<MatchResult> out;
    QSet<QUuid> met;
    for (const MatchResult& current : now) {
        met.insert(current.keywordId);
        const auto old = beforeByLine.constFind(current.keywordId);
        const bool oldOnClip = old != beforeByLine.constEnd() && holdsMatchOn(*old, clipName);
        // Lines with no match on the clip, either now or then, pass through unchanged.
        if (!holdsMatchOn(current, clipName) && !oldOnClip) {
            out.append(current);
            continue;
        }
        // When the line's matches on other clips are unchanged, only this clip changed the line,
        // so its old status and note come back as well.
        if (old != beforeByLine.constEnd() && matchesElsewhere(*old, clipName) == matchesElsewhere(current, clipName)) {
            out.append(*old);
            continue;
        }
        // The clip's matches then, as a one-clip run would deliver them (none: the line loses
        // its matches on the clip).
        MatchResult clipThen(current.id, current.keywordId, QList<CaptionMatch>(), MatchStatus::noMatch);
        if (oldOnClip)
            clipThen = *old;
        out.append(MatchResultMerge::merged({current}, {clipThen}, clipName));
    }
    // Lines whose record has gone since (a later whole run) come back only with the clip's part.
    for (const MatchResult& old : before) {
        if (met.contains(old.keywordId) || !holdsMatchOn(old, clipName))
            continue;
        met.insert(old.keywordId);
        // Only the clip's own matches are kept; they are merged onto an empty record of the line.
        QList<CaptionMatch> own;
        for (const CaptionMatch& m : old.matches) {
            if (onClip(m, clipName))
                own.append(m);
        }
        out.append(MatchResultMerge::merged({MatchResult(old.id, old.keywordId, QList<CaptionMatch>(), MatchStatus::noMatch)},
                                            {MatchResult(old.id, old.keywordId, own, old.matchStatus, old.note)}, clipName));
    }
    return out;
}

// Writes a step back: the inverse step first (so the same handler serves undo and redo), then
// the script, the match results and the lanes, committed with one sync.
void restore(EditorState& editor, const Snapshot& target, const std::optional<ScriptState>& script)
{
    AppState* state = editor.appState();
    if (!state)
        return;
    const SyncClipData* clip = currentClip(editor);
    // If another clip is showing, the snapshot's clip is loaded first. A clip gone from the list
    // skips the step without registering an inverse.
    if (!clip || clip->clipName != target.clipName) {
        int index = -1;
        for (qsizetype i = 0; i < editor.clips().size(); ++i) {
            if (editor.clips()[i].clipName == target.clipName) {
                index = static_cast<int>(i);
                break;
            }
        }
        if (index < 0) {
            klogLine(QStringLiteral("[Editor] Undo step skipped: clip %1 is no longer in the list").arg(target.clipName));
            return;
        }
        editor.loadClip(index);
    }
    std::optional<ScriptState> currentScript;
    // The script is captured only when the step carries one, so its inverse restores the script
    // too.
    if (script)
        currentScript = ScriptState {state->keywords(), state->sceneStartNumbers()};
    // The inverse is taken from the current state, before anything is written back.
    registerStep(editor, snapshot(editor), currentScript);

    if (script) {
        state->setSceneStartNumbers(script->startNumbers);
        state->setKeywords(script->lines);
    }
    state->setMatchResults(clipMatchesRestored(state->matchResults(), target.matchResults, target.clipName));
    // The lanes are written with isLoadingClip raised, as applyDragCommit does, then cleared; one
    // sync follows.
    editor.isLoadingClip = true;
    editor.setKeywords(target.keywords);
    editor.setZusatztitel(target.zusatztitel);
    editor.setCrewTalkRanges(target.crewTalk);
    editor.setTriggerStart(target.triggerStart);
    editor.setTriggerEnd(target.triggerEnd);
    editor.clipHasBeenEdited = true;
    editor.isLoadingClip = false;
    editor.scheduleSync();
}

void registerStep(EditorState& editor, const Snapshot& before, const std::optional<ScriptState>& script)
{
    UndoManager* manager = undoManager(editor);
    // Without an undo manager the step is logged and dropped.
    if (!manager) {
        klogLine(QStringLiteral("[Editor] \u26A0\uFE0F registerUndo: no windowUndoManager available"));
        return;
    }
    // The undo limit is set again on every registration.
    manager->setLevelsOfUndo(undoLevels);
    // The QPointer makes a step that outlives the editor do nothing.
    QPointer<EditorState> target(&editor);
    manager->registerUndo(manager, [target, before, script]() {
        if (target)
            restore(*target, before, script);
    });
}

} // namespace

Snapshot snapshot(const EditorState& editor)
{
    // clipName stays empty without a current clip, and matchResults stays empty without an
    // AppState.
    Snapshot s;
    if (const SyncClipData* clip = currentClip(editor))
        s.clipName = clip->clipName;
    s.keywords = editor.keywords();
    s.zusatztitel = editor.zusatztitel();
    s.crewTalk = editor.crewTalkRanges();
    s.triggerStart = editor.triggerStart();
    s.triggerEnd = editor.triggerEnd();
    if (AppState* state = editor.appState())
        s.matchResults = state->matchResults();
    return s;
}

std::optional<QString> currentGroupLabel(const EditorState& editor)
{
    const SyncClipData* clip = currentClip(editor);
    if (!clip)
        return std::nullopt;
    // The same id as the navigator's rows, so Done marks the same take.
    return ClipNavigation::groupId(clip->groupIndex, clip->groupLabel, editor.eventGroups);
}

bool isCurrentGroupDone(const EditorState& editor)
{
    const std::optional<QString> label = currentGroupLabel(editor);
    AppState* state = editor.appState();
    return label && state && state->completedClipGroups().contains(*label);
}

void noteLockedEditAttempt(EditorState& editor)
{
    editor.setLockedEditRejections(editor.lockedEditRejections() + 1);
}

// Unlike EditTransaction, this registers the step at once, before the change, whether or not
// anything changes afterwards.
bool beginEdit(EditorState& editor)
{
    if (isTimelineLocked(editor)) {
        noteLockedEditAttempt(editor);
        return false;
    }
    registerUndo(editor);
    return true;
}

void registerUndo(EditorState& editor)
{
    registerStep(editor, snapshot(editor), std::nullopt);
}

void performUndo(EditorState& editor)
{
    if (UndoManager* manager = undoManager(editor))
        manager->undo();
}

void performRedo(EditorState& editor)
{
    if (UndoManager* manager = undoManager(editor))
        manager->redo();
}

void applyDragCommit(EditorState& editor, const std::optional<QList<EditorKeyword>>& keywords,
                     const std::optional<QList<TimeRange>>& crewTalk,
                     const std::optional<QList<EditorState::ZusatztitelBlock>>& zusatztitel)
{
    if (isTimelineLocked(editor)) {
        noteLockedEditAttempt(editor);
        return;
    }
    editor.isLoadingClip = true;
    bool changed = false;
    // Each lane is written only when the drag result differs from it.
    if (keywords && *keywords != editor.keywords()) {
        // The first block per id stands for the block before the drag.
        QHash<QUuid, EditorKeyword> old;
        for (const EditorKeyword& block : editor.keywords()) {
            if (!old.contains(block.id))
                old.insert(block.id, block);
        }
        QList<EditorKeyword> lane = *keywords;
        for (EditorKeyword& block : lane) {
            const auto found = old.constFind(block.id);
            // A block whose start or end moved becomes user-corrected. Blocks with ids not seen
            // before keep their flag.
            if (!block.isUserCorrected && found != old.constEnd()
                && (found->startSeconds != block.startSeconds || found->endSeconds != block.endSeconds))
                block.isUserCorrected = true;
        }
        editor.setKeywords(lane);
        changed = true;
    }
    if (crewTalk && *crewTalk != editor.crewTalkRanges()) {
        editor.setCrewTalkRanges(*crewTalk);
        changed = true;
    }
    if (zusatztitel && *zusatztitel != editor.zusatztitel()) {
        editor.setZusatztitel(*zusatztitel);
        changed = true;
    }
    editor.isLoadingClip = false;
    // With no change there is no edited flag and no sync. No undo step is registered here.
    if (changed) {
        editor.clipHasBeenEdited = true;
        editor.scheduleSync();
    }
}

void toggleCurrentGroupDone(EditorState& editor)
{
    const std::optional<QString> label = currentGroupLabel(editor);
    AppState* state = editor.appState();
    if (!label || !state)
        return;
    // The take's label is added to or removed from the completed set.
    SceneKeySet done = state->completedClipGroups();
    if (done.contains(*label))
        done.remove(*label);
    else
        done.insert(*label);
    state->setCompletedClipGroups(done);
}

// ---- EditTransaction ------------------------------------------------------------------------------

EditTransaction::EditTransaction(EditorState& editor, bool withScript) : m_editor(editor), m_withScript(withScript) {}

// Because the destructor finishes the transaction, one that goes out of scope still registers its
// step.
EditTransaction::~EditTransaction() { finish(); }

bool EditTransaction::open()
{
    // A second open() keeps the first snapshot.
    if (m_open)
        return true;
    if (isTimelineLocked(m_editor)) {
        noteLockedEditAttempt(m_editor);
        return false;
    }
    m_open = true;
    m_before = snapshot(m_editor);
    // The script is captured only for a transaction made with the script and while an AppState
    // exists.
    if (m_withScript) {
        if (AppState* state = m_editor.appState()) {
            m_scriptBefore = state->keywords();
            m_startNumbersBefore = state->sceneStartNumbers();
        }
    }
    return true;
}

void EditTransaction::finish()
{
    if (!m_open || !m_before)
        return;
    m_open = false;
    // std::exchange clears m_before, so a later finish() does nothing.
    const Snapshot before = *std::exchange(m_before, std::nullopt);
    std::optional<ScriptState> script;
    bool scriptChanged = false;
    if (m_withScript) {
        if (AppState* state = m_editor.appState()) {
            scriptChanged = state->keywords() != m_scriptBefore || state->sceneStartNumbers() != m_startNumbersBefore;
            if (scriptChanged)
                script = ScriptState {m_scriptBefore, m_startNumbersBefore};
        }
    }
    // Snapshot equality covers the lanes, points, clip name and match results. No difference and
    // no script change means no step.
    if (!scriptChanged && snapshot(m_editor) == before)
        return;
    registerStep(m_editor, before, script);
}

}
