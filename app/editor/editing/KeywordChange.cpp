/*
 * Gives a placed keyword block a different script line and backs the replace picker. changeKeyword
 * is the only writing path: inside one EditTransaction it swaps the block for one with the same
 * span, drops the old block's match results, carries selection and an armed keyword edge to the
 * new block's id and recomputes the application state's matches. The picker's open flag and target
 * block live on EditorState; the remaining functions only read state, building filtered
 * candidates, scene runs with the clip's scene first, and the digit shortcut.
 */
#include "core/TextTrimming.h"
#include "editor/editing/KeywordChange.h"

#include "editor/editing/EditGate.h"
#include "editor/editing/EditorAlert.h"
#include "editor/editing/LaneLookup.h"
#include "editor/editing/MatchBookkeeping.h"
#include "editor/editing/ScriptOrderLookup.h"
#include "matching/SyncClipMatcher.h"

using EditGate::EditTransaction;

namespace KeywordChange {

void changeKeyword(EditorState& editor, const QUuid& oldId, const DialogueKeyword& newKeyword)
{
    // The gate comes first; when oldId is not on the lane the step ends unchanged, so no undo step
    // is registered.
    EditTransaction edit(editor);
    if (!edit.open())
        return;
    QList<EditorKeyword> lane = editor.keywords();
    qsizetype index = -1;
    for (qsizetype i = 0; i < lane.size(); ++i) {
        if (lane[i].id == oldId) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return;
    const EditorKeyword old = lane[index];
    MatchBookkeeping::logCorrection(editor, QStringLiteral("change"), newKeyword.number, old.startSeconds,
                                    old.startSeconds);
    const EditorKeyword replacement(newKeyword.id, old.startSeconds, old.endSeconds, ConfidenceLevel::high, true, false);
    lane[index] = replacement;
    editor.setKeywords(lane);
    MatchBookkeeping::removeMatchesForDeletedBlocks(editor, {old});
    // Selection and an armed edge follow the block only when they pointed at it.
    QSet<QUuid> selected = editor.selectedKeywordIds();
    if (selected.remove(oldId)) {
        selected.insert(replacement.id);
        editor.setSelectedKeywordIds(selected);
    }
    if (const std::optional<TimelineEdgeKind> edge = editor.selectedEdge(); edge && edge->id == oldId
        && (edge->kind == TimelineEdgeKind::Kind::keywordStart || edge->kind == TimelineEdgeKind::Kind::keywordEnd))
        editor.setSelectedEdge(TimelineEdgeKind {edge->kind, replacement.id});
    MatchBookkeeping::updateAppStateMatches(editor);
}

void replaceSelectedKeyword(EditorState& editor, int offset)
{
    // Steps the selected block's line by offset through the order of allKeywords, so the line at
    // index 3 with offset −1 becomes the one at index 2. A missing selection, a line that cannot
    // be resolved, or a step past either end does nothing, with no wrap-around.
    const std::optional<QUuid> selected = editor.selectedKeywordId();
    if (!selected)
        return;
    const EditorKeyword* block = nullptr;
    for (const EditorKeyword& b : editor.keywords()) {
        if (b.id == *selected) {
            block = &b;
            break;
        }
    }
    if (!block)
        return;
    const std::optional<DialogueKeyword> line = block->keyword(editor.appState());
    if (!line)
        return;
    const QList<DialogueKeyword> lines = editor.allKeywords();
    qsizetype i = -1;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        if (lines[k].id == line->id) {
            i = k;
            break;
        }
    }
    if (i < 0)
        return;
    const qsizetype j = i + offset;
    if (j < 0 || j >= lines.size())
        return;
    changeKeyword(editor, *selected, lines[j]);
}

QList<DialogueKeyword> filterKeywords(const QList<DialogueKeyword>& lines, const QString& query)
{
    // A line is kept when any of the three fields holds the trimmed, lower-cased query.
    const QString q = TextTrimming::trimSpacesAndTabs(query).toLower();
    if (q.isEmpty())
        return lines;
    QList<DialogueKeyword> out;
    for (const DialogueKeyword& line : lines) {
        if (line.displayNumber().toLower().contains(q) || line.character.toLower().contains(q)
            || line.dialogue.toLower().contains(q))
            out.append(line);
    }
    return out;
}

std::optional<int> movedPickerHighlight(std::optional<int> row, int by, int count)
{
    // Without a row, a forward move starts at the top and any other at the bottom. The double
    // modulo keeps negative sums in range: row 0, by −1, count 5 gives (−1 % 5 + 5) % 5 = 4.
    if (count <= 0)
        return std::nullopt;
    if (!row)
        return by >= 1 ? 0 : count - 1;
    return ((*row + by) % count + count) % count;
}

bool openKeywordReplacePickerAtPlayhead(EditorState& editor)
{
    // The playhead is frame-aligned before the lookup.
    const double t = editor.frameAlign(editor.playheadSeconds());
    const std::optional<EditorKeyword> block = LaneLookup::keywordBlockAtPlayhead(editor, t);
    if (!block) {
        EditorAlert::beep();
        return false;
    }
    openKeywordReplacePicker(editor, block->id);
    return true;
}

void openKeywordReplacePicker(EditorState& editor, const QUuid& blockId)
{
    editor.setKeywordReplaceTargetBlockId(blockId);
    editor.setShowKeywordReplacePicker(true);
}

void closeKeywordReplacePicker(EditorState& editor)
{
    editor.setShowKeywordReplacePicker(false);
    editor.setKeywordReplaceTargetBlockId(std::nullopt);
}

void commitKeywordReplace(EditorState& editor, const QUuid& blockId, const DialogueKeyword& line)
{
    changeKeyword(editor, blockId, line);
    closeKeywordReplacePicker(editor);
}

QList<SceneRun> sceneRuns(const QList<DialogueKeyword>& lines)
{
    // Only consecutive lines merge: scenes 1, 1, 2, 1 give three runs.
    QList<SceneRun> runs;
    for (const DialogueKeyword& line : lines) {
        const QString scene = line.sceneNumber.value_or(QStringLiteral("Unassigned"));
        if (runs.isEmpty() || runs.last().scene != scene)
            runs.append(SceneRun {line.id, scene, {}});
        runs.last().keywords.append(line);
    }
    return runs;
}

QList<DialogueKeyword> keywordReplaceCandidates(const EditorState& editor, const QUuid& excludingBlockId,
                                                const QString& query)
{
    // The line the block shows now is left out; an unknown block id excludes nothing.
    std::optional<QUuid> own;
    for (const EditorKeyword& block : editor.keywords()) {
        if (block.id == excludingBlockId) {
            own = block.keywordId;
            break;
        }
    }
    QList<DialogueKeyword> lines;
    for (const DialogueKeyword& line : editor.allKeywords()) {
        if (!own || line.id != *own)
            lines.append(line);
    }
    return filterKeywords(lines, query);
}

QList<SceneRun> keywordReplaceCandidateGroups(const EditorState& editor, const QUuid& excludingBlockId,
                                              const QString& query)
{
    // Runs of the clip's scene move to the front, each group keeping script order.
    const QList<SceneRun> runs = sceneRuns(keywordReplaceCandidates(editor, excludingBlockId, query));
    QList<SceneRun> current;
    QList<SceneRun> others;
    for (const SceneRun& run : runs)
        (isCurrentScene(editor, run.scene) ? current : others).append(run);
    return current.isEmpty() ? runs : current + others;
}

bool isCurrentScene(const EditorState& editor, const QString& scene)
{
    // False when the clip has no scene key; otherwise the scene must overlap that key's base
    // scenes.
    const std::optional<QString> key = ScriptOrderLookup::currentClipSceneKey(editor);
    return key && SyncClipMatcher::sceneKeysOverlap(scene, SyncClipMatcher::baseScenes(*key));
}

QList<DialogueKeyword> scopedKeywordSearchResults(const EditorState& editor, const QString& query)
{
    QList<DialogueKeyword> lines;
    for (const DialogueKeyword& line : editor.allKeywords()) {
        if (ScriptOrderLookup::isInCurrentClipScene(editor, line))
            lines.append(line);
    }
    return filterKeywords(lines, query);
}

std::optional<DialogueKeyword> keywordForDigit(const EditorState& editor, qint64 digit)
{
    // The first match in script order wins; suffixed lines never match a digit.
    for (const DialogueKeyword& line : editor.allKeywords()) {
        if (line.number == digit && line.suffix.isEmpty() && ScriptOrderLookup::isInCurrentClipScene(editor, line))
            return line;
    }
    return std::nullopt;
}

}
