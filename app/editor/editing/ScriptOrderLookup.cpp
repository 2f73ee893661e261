/*
 * Answers read-only questions about script order for the keyword lane. These cover the scene the
 * current clip belongs to, the script lines around a gap between blocks, the lines directly before
 * or after in script order, which unplaced line fits a gap, and the index and number a new line of
 * a scene would get. Script order is each line's index in the app state's keyword list, rebuilt by
 * positions on each call. Lines are limited to the current clip's scene unless the clip or the
 * line has no scene. Typed number text is also split into a number and a suffix here.
 */
#include "core/TextTrimming.h"
#include "editor/editing/ScriptOrderLookup.h"

#include "editor/drag/TimelineDragEngine.h"
#include "editor/editing/EditGate.h"
#include "matching/SyncClipMatcher.h"
#include "model/keywords/KeywordNumbering.h"
#include "model/keywords/KeywordSuffix.h"

#include <QHash>

namespace ScriptOrderLookup {

namespace {

// Maps each line id to its first index in the script; a later duplicate id keeps the earlier
// position.
QHash<QUuid, qsizetype> positions(const QList<DialogueKeyword>& script)
{
    QHash<QUuid, qsizetype> out;
    for (qsizetype i = 0; i < script.size(); ++i) {
        if (!out.contains(script[i].id))
            out.insert(script[i].id, i);
    }
    return out;
}

// Lines of the lane with a line in the store.
QSet<QUuid> placedLines(const EditorState& editor)
{
    QSet<QUuid> out;
    for (const EditorKeyword& block : editor.keywords()) {
        // Blocks whose line no longer resolves are left out, so their line ids count as unplaced.
        if (lineOf(editor, block))
            out.insert(block.keywordId);
    }
    return out;
}

// Among all keywords in the current clip's scene, finds the smallest script position greater than
// the line's (after) or the largest smaller one (before). E.g. line at 4, candidates at 2, 7 and
// 9: after gives 7, before gives 2. Gives none without an app state, when the line has no script
// position, or when no candidate qualifies.
std::optional<DialogueKeyword> neighbour(const EditorState& editor, const DialogueKeyword& line, bool after)
{
    AppState* state = editor.appState();
    if (!state)
        return std::nullopt;
    const QList<DialogueKeyword> script = state->keywords();
    const QHash<QUuid, qsizetype> pos = positions(script);
    const auto p = pos.constFind(line.id);
    if (p == pos.constEnd())
        return std::nullopt;
    std::optional<DialogueKeyword> best;
    qsizetype bestPos = -1;
    for (const DialogueKeyword& candidate : editor.allKeywords()) {
        if (!isInCurrentClipScene(editor, candidate))
            continue;
        // Candidates missing from the script have no order and are skipped.
        const qsizetype q = pos.value(candidate.id, -1);
        if (q < 0)
            continue;
        if (after ? (q > *p && (!best || q < bestPos)) : (q < *p && (!best || q > bestPos))) {
            best = candidate;
            bestPos = q;
        }
    }
    return best;
}

} // namespace

std::optional<DialogueKeyword> lineOf(const EditorState& editor, const EditorKeyword& block)
{
    return block.keyword(editor.appState());
}

std::optional<QString> currentClipSceneKey(const EditorState& editor)
{
    // Without a current clip there is no scene key.
    const SyncClipData* clip = EditGate::currentClip(editor);
    return clip ? clip->sceneNumber : std::nullopt;
}

// A line counts as in scene whenever the clip or the line has no scene, so the filter only narrows
// when both are known. Otherwise the line's scene must overlap the base scenes of the clip key.
bool isInCurrentClipScene(const EditorState& editor, const DialogueKeyword& line)
{
    const std::optional<QString> key = currentClipSceneKey(editor);
    if (!key || !line.sceneNumber)
        return true;
    return SyncClipMatcher::sceneKeysOverlap(*line.sceneNumber, SyncClipMatcher::baseScenes(*key));
}

// Returns the scene key of the first script line that belongs to the clip's scene, as written on
// that line rather than the clip's own key; none when no line matches.
std::optional<QString> currentClipScriptSceneKey(const EditorState& editor)
{
    AppState* state = editor.appState();
    if (!state || !currentClipSceneKey(editor))
        return std::nullopt;
    for (const DialogueKeyword& line : state->keywords()) {
        if (line.sceneNumber && isInCurrentClipScene(editor, line))
            return line.sceneNumber;
    }
    return std::nullopt;
}

GapNeighbours gapNeighbours(const EditorState& editor, double start, double end)
{
    const QList<EditorKeyword> sorted = TimelineDragEngine::stableSortedByStart(editor.keywords());
    GapNeighbours out;
    qsizetype lastBefore = -1;
    // The loop stops at the first block starting at or after start, leaving lastBefore on the last
    // block that starts before the gap.
    for (qsizetype i = 0; i < sorted.size() && sorted[i].startSeconds < start; ++i)
        lastBefore = i;
    if (lastBefore >= 0) {
        out.previous = lineOf(editor, sorted[lastBefore]);
        // The anchor is the nearest block at or before lastBefore not marked
        // filledGapFromSuccessor, so a run of such blocks is looked through to the line they
        // follow. If every one is marked, anchor stays none.
        for (qsizetype i = lastBefore; i >= 0; --i) {
            if (!sorted[i].filledGapFromSuccessor) {
                out.anchor = lineOf(editor, sorted[i]);
                break;
            }
        }
    }
    // next is the first block in start order that starts at or after the gap start and ends after
    // the gap end; a block lying wholly inside the gap is passed over.
    for (const EditorKeyword& block : sorted) {
        if (block.startSeconds >= start && block.endSeconds > end) {
            out.next = lineOf(editor, block);
            break;
        }
    }
    return out;
}

std::optional<DialogueKeyword> scriptLineDirectlyBefore(const EditorState& editor, const DialogueKeyword& line)
{
    return neighbour(editor, line, false);
}

std::optional<DialogueKeyword> scriptLineDirectlyAfter(const EditorState& editor, const DialogueKeyword& line)
{
    return neighbour(editor, line, true);
}

std::optional<DialogueKeyword> continuationLine(const EditorState& editor, const std::optional<DialogueKeyword>& after,
                                                const std::optional<DialogueKeyword>& before, double t)
{
    AppState* state = editor.appState();
    if (!state || !after)
        return std::nullopt;
    const std::optional<DialogueKeyword> c = scriptLineDirectlyAfter(editor, *after);
    if (!c)
        return std::nullopt;
    for (const EditorKeyword& block : editor.keywords()) {
        if (block.startSeconds >= t && block.keywordId == c->id)
            return std::nullopt;
    }
    if (!before)
        return c;
    const QHash<QUuid, qsizetype> pos = positions(state->keywords());
    // If either line lacks a script position the order cannot be shown, so none is returned.
    if (pos.contains(c->id) && pos.contains(before->id) && pos.value(c->id) < pos.value(before->id))
        return c;
    return std::nullopt;
}

// Mirror of continuationLine: the line directly before 'before', unless it already has a block
// starting before t.
std::optional<DialogueKeyword> precedingLine(const EditorState& editor, const std::optional<DialogueKeyword>& before,
                                             double t)
{
    if (!before)
        return std::nullopt;
    const std::optional<DialogueKeyword> c = scriptLineDirectlyBefore(editor, *before);
    if (!c)
        return std::nullopt;
    for (const EditorKeyword& block : editor.keywords()) {
        if (block.startSeconds < t && block.keywordId == c->id)
            return std::nullopt;
    }
    return c;
}

// Gives whichever line sits later in the script. When one is none the other wins, and without an
// app state or a position for both it falls back to a.
std::optional<DialogueKeyword> laterInScript(const EditorState& editor, const std::optional<DialogueKeyword>& a,
                                             const std::optional<DialogueKeyword>& b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    AppState* state = editor.appState();
    if (!state)
        return a;
    const QHash<QUuid, qsizetype> pos = positions(state->keywords());
    if (!pos.contains(a->id) || !pos.contains(b->id))
        return a;
    return pos.value(a->id) < pos.value(b->id) ? b : a;
}

// Picks an unplaced line of the clip's scene whose script position lies strictly between the
// neighbours. It takes the latest such line when 'before' has a position and either 'after' has
// none or leadIntoNext is asked, else the earliest. E.g. after at 2, before at 6, unplaced lines
// at 3 and 5: leadIntoNext gives 5, continueAfterPrevious gives 3. A neighbour without a script
// position sets no bound.
std::optional<DialogueKeyword> insertableKeyword(const EditorState& editor, const std::optional<DialogueKeyword>& after,
                                                 const std::optional<DialogueKeyword>& before,
                                                 GapFillPreference preferring)
{
    AppState* state = editor.appState();
    if (!state)
        return std::nullopt;
    const QHash<QUuid, qsizetype> pos = positions(state->keywords());
    // Script positions of the neighbours; -1 when there is none.
    const qsizetype ia = after ? pos.value(after->id, -1) : -1;
    const qsizetype ib = before ? pos.value(before->id, -1) : -1;
    const QSet<QUuid> placed = placedLines(editor);
    const bool latest = ib >= 0 && (ia < 0 || preferring == GapFillPreference::leadIntoNext);
    std::optional<DialogueKeyword> best;
    qsizetype bestPos = -1;
    for (const DialogueKeyword& line : editor.allKeywords()) {
        const qsizetype p = pos.value(line.id, -1);
        if (p < 0 || placed.contains(line.id) || !isInCurrentClipScene(editor, line))
            continue;
        if ((ia >= 0 && p <= ia) || (ib >= 0 && p >= ib))
            continue;
        if (!best || (latest ? p > bestPos : p < bestPos)) {
            best = line;
            bestPos = p;
        }
    }
    return best;
}

// Puts the insert index just past the scene's last script line. With no scene, or no line of it,
// insertIndex stays none and the number is worked out as if the line were appended at the end.
Placement newKeywordPlacement(const EditorState& editor, const std::optional<QString>& scene)
{
    AppState* state = editor.appState();
    if (!state)
        return {};
    const QList<DialogueKeyword> lines = state->keywords();
    Placement out;
    if (scene) {
        for (qsizetype i = lines.size() - 1; i >= 0; --i) {
            if (lines[i].sceneNumber == scene) {
                out.insertIndex = i + 1;
                break;
            }
        }
    }
    // Keeps q a valid insert index for the slot list; e.g. 10 lines and no scene match give q =
    // 10, the end.
    const qsizetype q = std::clamp<qsizetype>(out.insertIndex.value_or(lines.size()), 0, lines.size());
    QList<KeywordNumbering::Slot> lineSlots;
    for (const DialogueKeyword& line : lines)
        lineSlots.append(KeywordNumbering::Slot {line.suffix, line.sceneNumber, true});
    lineSlots.insert(q, KeywordNumbering::Slot {QString(), scene, true});
    // Numbers every line together with the new unsuffixed slot inserted at q, so the new number
    // follows the same rule as existing ones. The first lambda flags unsuffixed slots, the second
    // gives each slot's scene, and the app's scene start numbers are passed on.
    const QList<qint64> numbers = KeywordNumbering::numbers(
        lineSlots, [](const KeywordNumbering::Slot& s) { return s.suffix.isEmpty(); },
        [](const KeywordNumbering::Slot& s) { return s.scene; }, state->sceneStartNumbers());
    out.number = numbers[q];
    return out;
}

// Prefers the clip's scene as written in the script. Failing that, it takes the scene of the line
// of the first block in the lane's list, which is none when that line is gone or has no scene.
std::optional<QString> zusatztitelConversionScene(const EditorState& editor)
{
    if (std::optional<QString> scene = currentClipScriptSceneKey(editor))
        return scene;
    if (editor.keywords().isEmpty())
        return std::nullopt;
    const std::optional<DialogueKeyword> line = lineOf(editor, editor.keywords().first());
    return line ? line->sceneNumber : std::nullopt;
}

QString nextSequentialKeywordLabel(const EditorState& editor)
{
    return KeywordNumbering::label(newKeywordPlacement(editor, zusatztitelConversionScene(editor)).number);
}

// Collects suffixes already used by lines with the same number and scene; KeywordSuffix then picks
// one not among them.
QString nextAvailableSuffix(qint64 baseNumber, const std::optional<QString>& scene, const AppState& state)
{
    QSet<QString> taken;
    for (const DialogueKeyword& line : state.keywords()) {
        if (line.number == baseNumber && line.sceneNumber == scene)
            taken.insert(line.suffix);
    }
    return KeywordSuffix::nextAvailable(taken);
}

}

namespace KeywordOps {

// The text is lowercased, so any suffix comes back in lower case. Digits are gathered until the
// first non-digit; everything from there on, digits included, becomes the suffix. QChar::isNumber
// also accepts non-ASCII numerals, so a second pass rejects anything outside 0 to 9, and
// toLongLong fails on values beyond 64 bits.
std::optional<ParsedNumber> parseNumberInput(const QString& text)
{
    const QString trimmed = TextTrimming::trimSpacesAndTabs(text).toLower();
    if (trimmed.isEmpty())
        return std::nullopt;
    QString digits;
    QString suffix;
    for (const QChar c : trimmed) {
        if (suffix.isEmpty() && c.isNumber())
            digits.append(c);
        else
            suffix.append(c);
    }
    if (digits.isEmpty())
        return std::nullopt;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 number = digits.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return ParsedNumber {number, suffix};
}

}
