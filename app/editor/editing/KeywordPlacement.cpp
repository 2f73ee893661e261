/*
 * Adds keyword blocks to the lane: the missing script line at the playhead, a span drawn with the
 * mouse, a blank authored line cut in at the playhead, a chosen line at a time, a line tied to a
 * caption, and a newly typed script line. Writes happen inside an EditTransaction, opened by the
 * function itself or, for addKeywordAtPosition without pushUndo, by its caller, so a Done group is
 * refused and one undo step covers the edit. ScriptOrderLookup picks the line for a gap from the
 * neighbouring blocks' lines, and LaneLookup checks span length and keeps the lane sorted by
 * start.
 */
#include "editor/editing/KeywordPlacement.h"

#include "editor/drag/TimelineDragEngine.h"
#include "editor/editing/EditGate.h"
#include "editor/editing/EditorAlert.h"
#include "editor/editing/LaneLookup.h"
#include "editor/editing/MatchBookkeeping.h"
#include "editor/editing/ScriptOrderLookup.h"
#include "model/keywords/KeywordNumbering.h"

#include <QHash>
#include <algorithm>
#include <cmath>

using namespace ScriptOrderLookup;
using EditGate::EditTransaction;
using LaneLookup::holdsBlock;

namespace KeywordPlacement {

namespace {

// A block starting less than 0.5 s before the playhead still counts as the next one, and quick add
// cuts a block only when the playhead is at least this far into it.
constexpr double nextBlockThreshold = 0.5;
// Ends up to 0.1 s after a time count as in front of it, and starts up to 0.1 s before it count as
// after it.
constexpr double forwardTolerance = 0.1;
constexpr double positionSnap = 0.2;
// Drawn edges snap onto block edges within one second.
constexpr double dragSnap = 1.0;

void appendSorted(EditorState& editor, const EditorKeyword& block)
{
    QList<EditorKeyword> lane = editor.keywords();
    lane.append(block);
    editor.setKeywords(LaneLookup::sortedByStart(lane));
}

std::optional<DialogueKeyword> selectedLine(const EditorState& editor, const QUuid& id)
{
    for (const DialogueKeyword& line : editor.allKeywords()) {
        if (line.id == id)
            return line;
    }
    return std::nullopt;
}

// The span a block placed at t gets: it starts on the end in front when that is within 0.2 s and
// runs to the next start (or 5 s), never past the clip.
std::pair<double, double> positionSpan(const EditorState& editor, double t)
{
    const QList<EditorKeyword> sorted = TimelineDragEngine::stableSortedByStart(editor.keywords());
    double endInFront = 0;
    // endInFront stays 0 without a block in front, so a time under 0.2 s snaps to the clip start.
    // With a block ending at 4.9 and t = 5.05, 4.9 ≤ 5.15 makes it the end in front and 0.15 < 0.2
    // moves t to 4.9; the next start is still found from the unsnapped t.
    for (qsizetype i = sorted.size() - 1; i >= 0; --i) {
        if (sorted[i].endSeconds <= t + forwardTolerance) {
            endInFront = sorted[i].endSeconds;
            break;
        }
    }
    std::optional<double> nextStart;
    for (const EditorKeyword& block : sorted) {
        if (block.startSeconds >= t - forwardTolerance) {
            nextStart = block.startSeconds;
            break;
        }
    }
    if (std::abs(t - endInFront) < positionSnap)
        t = endInFront;
    double end = nextStart ? *nextStart : std::min(t + defaultSpan, editor.clipDuration());
    end = std::min(end, editor.clipDuration());
    return {t, end};
}

} // namespace

EditorKeyword placedBlock(const QUuid& lineId, double start, double end, bool filledGap)
{
    return EditorKeyword(lineId, start, end, ConfidenceLevel::high, true, filledGap);
}

void insertMissingKeywordAtPlayhead(EditorState& editor)
{
    // next is the first block starting after t − 0.5, previous the one before it (the last block
    // when none starts that late), and anchor walks back from previous past blocks that filled a
    // gap from their successor.
    const double t = editor.frameAlign(editor.playheadSeconds());
    const QList<EditorKeyword> sorted = TimelineDragEngine::stableSortedByStart(editor.keywords());
    qsizetype next = -1;
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        if (sorted[i].startSeconds > t - nextBlockThreshold) {
            next = i;
            break;
        }
    }
    const qsizetype previous = next < 0 ? sorted.size() - 1 : next - 1;
    qsizetype anchor = -1;
    for (qsizetype i = previous; i >= 0; --i) {
        if (!sorted[i].filledGapFromSuccessor) {
            anchor = i;
            break;
        }
    }
    const std::optional<DialogueKeyword> preceding = anchor >= 0 ? lineOf(editor, sorted[anchor]) : std::nullopt;
    const std::optional<DialogueKeyword> following = next >= 0 ? lineOf(editor, sorted[next]) : std::nullopt;
    // A continuation of the anchor's line comes first, then, with no anchor, the line before next,
    // then any insertable line.
    std::optional<DialogueKeyword> line = continuationLine(editor, preceding, following, t);
    if (!line && !preceding)
        line = precedingLine(editor, following, t);
    if (!line)
        line = insertableKeyword(editor, preceding, following, GapFillPreference::continueAfterPrevious);
    if (!line) {
        EditorAlert::beep();
        return;
    }
    const LaneLookup::ClearPlan plan = LaneLookup::keywordCoverageClearPlan(t, sorted);
    // Blocks the clear plan would remove do not bound the span.
    std::optional<double> forwardEnd;
    for (const EditorKeyword& block : sorted) {
        if (!plan.removeIds.contains(block.id) && block.startSeconds >= t - forwardTolerance) {
            forwardEnd = block.startSeconds;
            break;
        }
    }
    const double end = forwardEnd.value_or(std::min(t + defaultSpan, editor.clipDuration()));
    // The transaction is opened only on the two writing branches, so an alert path counts no
    // refusal and registers nothing.
    EditTransaction edit(editor);
    // With nothing to remove and room at t, the line goes in through addKeywordAtPosition inside
    // this step, which works out its own span.
    if (plan.removeIds.isEmpty() && holdsBlock(t, std::min(end, editor.clipDuration()))) {
        if (!edit.open())
            return;
        LaneLookup::applyKeywordCoverageClearPlan(editor, plan, t);
        addKeywordAtPosition(editor, line->id, t, false);
        return;
    }
    // Otherwise the gap runs from previous's end to next's start or t, whichever is earlier:
    // previous ending at 3.0, next at 8.0 and t = 6.0 give 3.0–6.0.
    const double gapStart = previous >= 0 ? std::max(sorted[previous].endSeconds, 0.0) : 0.0;
    const double gapEnd = next >= 0 ? std::min(sorted[next].startSeconds, t) : t;
    if (!holdsBlock(gapStart, gapEnd)) {
        EditorAlert::beep();
        return;
    }
    if (!edit.open())
        return;
    appendSorted(editor, placedBlock(line->id, gapStart, gapEnd));
    MatchBookkeeping::logCorrection(editor, QStringLiteral("add_playhead"), line->number, std::nullopt, gapStart);
}

void addKeywordByDrag(EditorState& editor, double startSec, double endSec)
{
    if (!holdsBlock(startSec, endSec))
        return;
    // The raw span is checked before alignment; each edge snaps to any block edge within a second,
    // with a later block in lane order overriding an earlier snap.
    double s = editor.frameAlign(startSec);
    double e = editor.frameAlign(endSec);
    for (const EditorKeyword& block : editor.keywords()) {
        if (std::abs(s - block.endSeconds) < dragSnap)
            s = block.endSeconds;
        if (std::abs(e - block.startSeconds) < dragSnap)
            e = block.startSeconds;
    }
    // Both edges may have snapped towards each other: a span that no longer holds a block is
    // refused rather than placed short or inverted.
    if (!holdsBlock(s, e)) {
        EditorAlert::beep();
        return;
    }
    const GapNeighbours g = gapNeighbours(editor, s, e);
    // With a next block, a line leading into it makes the new block a gap filler; with no next,
    // any insertable line serves; otherwise the line before next in script, or next's own, goes
    // through laterInScript with the previous neighbour. Finding no line returns without the
    // alert.
    std::optional<DialogueKeyword> line = insertableKeyword(editor, g.anchor, g.next, GapFillPreference::leadIntoNext);
    bool filledGap = false;
    if (line) {
        filledGap = g.next.has_value();
    } else if (!g.next) {
        line = insertableKeyword(editor, std::nullopt, std::nullopt, GapFillPreference::continueAfterPrevious);
        if (!line)
            return;
    } else {
        std::optional<DialogueKeyword> candidate = scriptLineDirectlyBefore(editor, *g.next);
        if (!candidate)
            candidate = g.next;
        line = laterInScript(editor, candidate, g.previous);
    }
    if (!line)
        return;
    EditTransaction edit(editor);
    if (!edit.open())
        return;
    QList<EditorKeyword> lane;
    // Blocks wholly inside the span are dropped; an overlapping one loses its part on the span's
    // side, so 2–6 under a drag of 4–8 becomes 2–4, and one reaching past both ends keeps only its
    // part before s.
    for (EditorKeyword block : editor.keywords()) {
        if (s <= block.startSeconds && block.endSeconds <= e)
            continue;
        if (block.startSeconds < e && s < block.endSeconds) {
            if (block.startSeconds < s)
                block.endSeconds = s;
            else
                block.startSeconds = e;
            // Only a block this drag cut back is swept when it became too short.
            if (!holdsBlock(block.startSeconds, block.endSeconds))
                continue;
        }
        lane.append(block);
    }
    lane.append(placedBlock(line->id, s, e, filledGap));
    editor.setKeywords(LaneLookup::sortedByStart(lane));
    MatchBookkeeping::logCorrection(editor, QStringLiteral("add_drag"), line->number, std::nullopt, s);
}

void quickAddNextKeywordAtPlayhead(EditorState& editor)
{
    AppState* state = editor.appState();
    if (!state)
        return;
    const double t = editor.frameAlign(editor.playheadSeconds());
    const QList<EditorKeyword> sorted = TimelineDragEngine::stableSortedByStart(editor.keywords());
    // The last block starting at or before the playhead gives the new line its character and, when
    // the clip has no script scene key, its scene.
    std::optional<DialogueKeyword> inFront;
    for (const EditorKeyword& block : sorted) {
        if (block.startSeconds <= t)
            inFront = lineOf(editor, block);
    }
    const QString character = inFront ? inFront->character : QString();
    std::optional<QString> scene = currentClipScriptSceneKey(editor);
    if (!scene && inFront)
        scene = inFront->sceneNumber;
    std::optional<EditorKeyword> under;
    for (const EditorKeyword& block : sorted) {
        if (block.startSeconds <= t && t < block.endSeconds) {
            under = block;
            break;
        }
    }
    // A block 10–16 with the playhead at 12 is cut to 10–12 and the new block takes 12–16.
    const bool cut = under && t - under->startSeconds >= nextBlockThreshold;
    if (under && !cut) {
        // The new block would lie over the block that starts just before the playhead.
        EditorAlert::beep();
        return;
    }
    double end = 0;
    if (cut) {
        end = under->endSeconds;
    } else {
        // Outside any block the span runs to the next start at or after t, else the default span,
        // never past the clip.
        std::optional<double> nextStart;
        for (const EditorKeyword& block : sorted) {
            if (block.startSeconds >= t) {
                nextStart = block.startSeconds;
                break;
            }
        }
        end = std::min(nextStart.value_or(std::min(t + defaultSpan, editor.clipDuration())), editor.clipDuration());
    }
    if (!holdsBlock(t, end)) {
        EditorAlert::beep();
        return;
    }
    // The script is part of this step, since a line is inserted into it.
    EditTransaction edit(editor, true);
    if (!edit.open())
        return;
    QList<EditorKeyword> lane = editor.keywords();
    if (cut) {
        for (EditorKeyword& block : lane) {
            if (block.id == under->id)
                block.endSeconds = t;
        }
    }
    DialogueKeyword line;
    line.number = 0;
    line.character = character;
    line.sceneNumber = scene;
    line.isSelected = true;
    line.isManuallyAdded = false;
    line.provenance = ScriptProvenance::authored();
    const Placement placement = newKeywordPlacement(editor, scene);
    state->insertKeyword(line, placement.insertIndex);
    lane.append(placedBlock(line.id, t, end));
    editor.setKeywords(LaneLookup::sortedByStart(lane));
}

void addKeywordAtPosition(EditorState& editor, const QUuid& id, double atSeconds, bool pushUndo)
{
    const std::optional<DialogueKeyword> line = selectedLine(editor, id);
    if (!line)
        return;
    EditTransaction edit(editor);
    // The lock is checked directly rather than through open(), so a call with pushUndo false is
    // still refused on a Done group while its caller's step records the block.
    if (EditGate::isTimelineLocked(editor)) {
        EditGate::noteLockedEditAttempt(editor);
        return;
    }
    if (pushUndo)
        edit.open();
    const auto [t, end] = positionSpan(editor, editor.frameAlign(atSeconds));
    if (!holdsBlock(t, end))
        return;
    appendSorted(editor, placedBlock(line->id, t, end));
    MatchBookkeeping::logCorrection(editor, QStringLiteral("add_position"), line->number, std::nullopt, t);
}

void assignKeyword(EditorState& editor, const QUuid& id, const QUuid& captionId)
{
    EditTransaction edit(editor);
    if (!edit.open())
        return;
    QList<EditorCaption> captions = editor.captions();
    qsizetype captionIndex = -1;
    for (qsizetype i = 0; i < captions.size(); ++i) {
        if (captions[i].id == captionId) {
            captionIndex = i;
            break;
        }
    }
    const std::optional<DialogueKeyword> line = selectedLine(editor, id);
    if (captionIndex < 0 || !line)
        return;
    const EditorCaption caption = captions[captionIndex];
    // Blocks starting within one frame of the caption's start make way; at 25 fps that is 0.04 s,
    // and with no fps the frame is 0 so none are removed.
    const double frame = editor.fps() > 0 ? 1.0 / editor.fps() : 0.0;
    QList<EditorKeyword> lane = editor.keywords();
    lane.removeIf([&](const EditorKeyword& b) { return std::abs(b.startSeconds - caption.startSeconds) < frame; });
    std::optional<double> end;
    // The block ends at the first remaining block in lane order starting after the caption, else
    // the default span past the caption's end.
    for (const EditorKeyword& block : lane) {
        if (block.startSeconds > caption.startSeconds) {
            end = block.startSeconds;
            break;
        }
    }
    // The span is clamped to the clip before it is looked at: a caption that starts at or past
    // the clip's end leaves no room, and no block is ever written with its end before its start.
    const double clipEnd = std::max(editor.clipDuration(), 0.0);
    const double start = std::clamp(caption.startSeconds, 0.0, clipEnd);
    const double blockEnd = std::clamp(end.value_or(caption.endSeconds + defaultSpan), 0.0, clipEnd);
    if (!(blockEnd > start)) {
        EditorAlert::beep();
        return;
    }
    lane.append(placedBlock(line->id, start, blockEnd));
    editor.setKeywords(LaneLookup::sortedByStart(lane));
    captions[captionIndex].assignedKeywordNumber = line->number;
    editor.setCaptions(captions);
    MatchBookkeeping::updateAppStateMatches(editor);
}

void insertNewKeyword(EditorState& editor, const QString& numberInput, const std::optional<QUuid>& afterKeywordId,
                      const QString& character, const QString& dialogue, std::optional<double> atSeconds)
{
    AppState* state = editor.appState();
    if (!state)
        return;
    // Unparsable input returns before the gate, so it counts no refusal and leaves the script
    // alone.
    const std::optional<KeywordOps::ParsedNumber> parsed = KeywordOps::parseNumberInput(numberInput);
    if (!parsed)
        return;
    EditTransaction edit(editor, true);
    if (!edit.open())
        return;
    // The new line takes the scene of the line it follows; without a known anchor it has none.
    std::optional<QString> scene;
    if (afterKeywordId) {
        if (const std::optional<DialogueKeyword> anchor = state->keywordFor(*afterKeywordId))
            scene = anchor->sceneNumber;
    }
    const QList<DialogueKeyword> lines = state->keywords();
    const QList<qint64> numbers = KeywordNumbering::numbers(
        lines, [](const DialogueKeyword& k) { return k.suffix.isEmpty(); },
        [](const DialogueKeyword& k) { return k.sceneNumber; }, state->sceneStartNumbers());
    QHash<QUuid, qint64> position;
    for (qsizetype i = 0; i < lines.size(); ++i)
        position.insert(lines[i].id, numbers[i]);

    DialogueKeyword line;
    line.number = parsed->number;
    line.suffix = parsed->suffix;
    line.character = character;
    line.dialogue = dialogue;
    line.sceneNumber = scene;
    line.isSelected = true;
    line.isManuallyAdded = !parsed->suffix.isEmpty();
    // An unsuffixed number moves every line of the same scene at that position or later up by one,
    // so positions 3, 4, 5 with number 4 become 3, 5, 6 and the new line takes 4. A suffixed
    // number moves nothing and marks the line manually added.
    if (parsed->suffix.isEmpty()) {
        for (const DialogueKeyword& other : lines) {
            if (other.sceneNumber == scene && position.value(other.id) >= parsed->number)
                position[other.id] += 1;
        }
    }
    position.insert(line.id, parsed->number);
    QList<DialogueKeyword> script = lines;
    script.append(line);
    state->setKeywords(script);

    // An unsuffixed line is placed and logged through addKeywordAtPosition; a suffixed one gets
    // the same span with no correction logged.
    if (atSeconds) {
        if (parsed->suffix.isEmpty()) {
            addKeywordAtPosition(editor, line.id, *atSeconds, false); // inside this step
        } else {
            const auto [t, end] = positionSpan(editor, editor.frameAlign(*atSeconds));
            if (holdsBlock(t, end))
                appendSorted(editor, placedBlock(line.id, t, end));
        }
    }

    // The script is ordered by scene in order of first appearance, within a scene by position,
    // then by suffix; the stable sort keeps ties, and renumbering follows.
    QHash<QString, int> sceneOrder;
    for (const DialogueKeyword& l : script) {
        const QString key = l.sceneNumber.value_or(QString());
        if (!sceneOrder.contains(key))
            sceneOrder.insert(key, static_cast<int>(sceneOrder.size()));
    }
    std::stable_sort(script.begin(), script.end(), [&](const DialogueKeyword& a, const DialogueKeyword& b) {
        const int sa = sceneOrder.value(a.sceneNumber.value_or(QString()), 0);
        const int sb = sceneOrder.value(b.sceneNumber.value_or(QString()), 0);
        if (sa != sb)
            return sa < sb;
        const qint64 pa = position.value(a.id, a.number);
        const qint64 pb = position.value(b.id, b.number);
        if (pa != pb)
            return pa < pb;
        return a.suffix < b.suffix;
    });
    state->setKeywords(script);
    state->renumberAllKeywords();
}

}
