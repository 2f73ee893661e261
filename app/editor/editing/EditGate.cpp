#include "editor/editing/EditGate.h"

#include "core/Log.h"
#include "core/UndoManager.h"
#include "editor/editing/ClipNavigation.h"

#include <QHash>

namespace EditGate {

const SyncClipData* currentClip(const EditorState& editor)
{
    const int index = editor.currentClipIndex();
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

// Writes a step back: the inverse step first (so the same handler serves undo and redo), then
// the script, the match results and the lanes, committed with one sync.
void restore(EditorState& editor, const Snapshot& target, const std::optional<ScriptState>& script)
{
    AppState* state = editor.appState();
    if (!state)
        return;
    const SyncClipData* clip = currentClip(editor);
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
    if (script)
        currentScript = ScriptState {state->keywords(), state->sceneStartNumbers()};
    registerStep(editor, snapshot(editor), currentScript);

    if (script) {
        state->setSceneStartNumbers(script->startNumbers);
        state->setKeywords(script->lines);
    }
    state->setMatchResults(target.matchResults);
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
    if (!manager) {
        klogLine(QStringLiteral("[Editor] \u26A0\uFE0F registerUndo: no windowUndoManager available"));
        return;
    }
    manager->setLevelsOfUndo(undoLevels);
    QPointer<EditorState> target(&editor);
    manager->registerUndo(manager, [target, before, script]() {
        if (target)
            restore(*target, before, script);
    });
}

} // namespace

Snapshot snapshot(const EditorState& editor)
{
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
    if (keywords && *keywords != editor.keywords()) {
        QHash<QUuid, EditorKeyword> old;
        for (const EditorKeyword& block : editor.keywords()) {
            if (!old.contains(block.id))
                old.insert(block.id, block);
        }
        QList<EditorKeyword> lane = *keywords;
        for (EditorKeyword& block : lane) {
            const auto found = old.constFind(block.id);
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
    SceneKeySet done = state->completedClipGroups();
    if (done.contains(*label))
        done.remove(*label);
    else
        done.insert(*label);
    state->setCompletedClipGroups(done);
}

// ---- EditTransaction ------------------------------------------------------------------------------

EditTransaction::EditTransaction(EditorState& editor, bool withScript) : m_editor(editor), m_withScript(withScript) {}

EditTransaction::~EditTransaction() { finish(); }

bool EditTransaction::open()
{
    if (m_open)
        return true;
    if (isTimelineLocked(m_editor)) {
        noteLockedEditAttempt(m_editor);
        return false;
    }
    m_open = true;
    m_before = snapshot(m_editor);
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
    if (!scriptChanged && snapshot(m_editor) == before)
        return;
    registerStep(m_editor, before, script);
}

}
