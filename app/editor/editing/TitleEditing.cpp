/*
 * Edits the title lane. It inserts titles at the playhead, adds one over a range, deletes with the
 * previous title taking over the span, removes the selection, splits, and turns a title into a new
 * script line with a keyword block in its place. Each edit opens an EditTransaction first and
 * returns unchanged when it fails to open. It also suggests which script line a dragged title
 * range should become, using ScriptOrderLookup's gap neighbours, and moves that suggestion to the
 * front of the search results.
 */
#include "editor/editing/TitleEditing.h"

#include "editor/editing/EditGate.h"
#include "editor/editing/EditorAlert.h"
#include "editor/editing/KeywordChange.h"
#include "editor/editing/KeywordPlacement.h"
#include "editor/editing/LaneLookup.h"
#include "editor/editing/ScriptOrderLookup.h"

#include <cmath>

using EditGate::EditTransaction;
using Title = EditorState::ZusatztitelBlock;

namespace TitleEditing {

QString additionalTitleLabel(const DialogueKeyword& line) { return line.displayText(); }

// The title starts at the frame-aligned playhead, pulled back to the previous title's end when
// within 0.2 s of it. It runs to the next title's start, or for defaultSpan when there is none,
// and never past the clip end. E.g. previous end 10.0, playhead 10.15, next start 14.0: the title
// covers 10.0–14.0. If holdsBlock refuses the span it beeps and adds nothing.
void insertZusatztitelAtPlayhead(EditorState& editor, const QString& label)
{
    EditTransaction edit(editor);
    if (!edit.open())
        return;
    double t = editor.frameAlign(editor.playheadSeconds());
    const QList<Title> sorted = LaneLookup::sortedByStart(editor.zusatztitel());
    double previousEnd = 0;
    for (qsizetype i = sorted.size() - 1; i >= 0; --i) {
        // The 0.1 s slack lets a title ending just after the playhead still count as the previous
        // one.
        if (sorted[i].endSeconds <= t + 0.1) {
            previousEnd = sorted[i].endSeconds;
            break;
        }
    }
    std::optional<double> nextStart;
    for (const Title& title : sorted) {
        if (title.startSeconds >= t - 0.1) {
            nextStart = title.startSeconds;
            break;
        }
    }
    // previousEnd stays 0 without a previous title, so a playhead within 0.2 s of zero snaps to
    // zero.
    if (std::abs(t - previousEnd) < 0.2)
        t = previousEnd;
    const double end = nextStart ? std::min(*nextStart, editor.clipDuration())
                                 : std::min(t + KeywordPlacement::defaultSpan, editor.clipDuration());
    if (!LaneLookup::holdsBlock(t, end)) {
        EditorAlert::beep();
        return;
    }
    QList<Title> lane = editor.zusatztitel();
    lane.append(Title(label, t, end));
    editor.setZusatztitel(LaneLookup::sortedByStart(lane));
}

void insertZusatztitelAtPlayhead(EditorState& editor, const DialogueKeyword& line)
{
    insertZusatztitelAtPlayhead(editor, additionalTitleLabel(line));
}

// Start and end may come in either order; no frame alignment or holdsBlock check is made here.
void addZusatztitel(EditorState& editor, const DialogueKeyword& line, double startSeconds, double endSeconds)
{
    EditTransaction edit(editor);
    if (!edit.open())
        return;
    QList<Title> lane = editor.zusatztitel();
    lane.append(Title(additionalTitleLabel(line), std::min(startSeconds, endSeconds), std::max(startSeconds, endSeconds)));
    editor.setZusatztitel(LaneLookup::sortedByStart(lane));
}

// The latest title starting before the one under the playhead is stretched to at least the deleted
// title's end, so the span stays covered. With no earlier title the span is left empty. The lane
// keeps its existing order and the deleted id leaves the selection.
bool deleteTitleAtPlayheadExtendingPrevious(EditorState& editor)
{
    const std::optional<Title> d = LaneLookup::zusatztitelAtPlayhead(editor);
    if (!d) {
        EditorAlert::beep();
        return false;
    }
    std::optional<Title> p;
    for (const Title& title : editor.zusatztitel()) {
        if (title.id != d->id && title.startSeconds < d->startSeconds && (!p || title.startSeconds > p->startSeconds))
            p = title;
    }
    EditTransaction edit(editor);
    if (!edit.open())
        return false;
    QList<Title> lane;
    for (Title title : editor.zusatztitel()) {
        if (title.id == d->id)
            continue;
        if (p && title.id == p->id)
            title.endSeconds = std::max(title.endSeconds, d->endSeconds);
        lane.append(title);
    }
    editor.setZusatztitel(lane);
    QSet<QUuid> selected = editor.selectedZusatztitelIds();
    selected.remove(d->id);
    editor.setSelectedZusatztitelIds(selected);
    return true;
}

void removeSelectedZusatztitel(EditorState& editor)
{
    const QSet<QUuid> selected = editor.selectedZusatztitelIds();
    if (selected.isEmpty())
        return;
    EditTransaction edit(editor);
    if (!edit.open())
        return;
    QList<Title> lane = editor.zusatztitel();
    lane.removeIf([&](const Title& t) { return selected.contains(t.id); });
    editor.setZusatztitel(lane);
    editor.setSelectedZusatztitelIds({});
}

// Both halves must pass holdsBlock. The original keeps its id and now ends at t, and a new title
// with the same label covers t to the old end.
bool splitZusatztitelBlock(EditorState& editor, const Title& z, double t)
{
    if (!LaneLookup::holdsBlock(z.startSeconds, t) || !LaneLookup::holdsBlock(t, z.endSeconds)) {
        EditorAlert::beep();
        return false;
    }
    EditTransaction edit(editor);
    if (!edit.open())
        return false;
    QList<Title> lane = editor.zusatztitel();
    for (Title& title : lane) {
        if (title.id == z.id) {
            title.endSeconds = t;
            break;
        }
    }
    lane.append(Title(z.label, t, z.endSeconds));
    editor.setZusatztitel(LaneLookup::sortedByStart(lane));
    return true;
}

// Builds a script line from the title's label and the given character. In newSequential mode it is
// an unsuffixed line placed after the last line of the conversion scene. Otherwise it is a
// suffixed variant of mode.baseId placed after the base and its suffixed siblings, followed by a
// renumbering. The title is then replaced by a keyword block over the same span. An unknown title
// or base id returns before the transaction opens.
void convertZusatztitelToKeyword(EditorState& editor, const QUuid& id, const QString& character,
                                 const ZtConversionMode& mode)
{
    AppState* state = editor.appState();
    if (!state)
        return;
    std::optional<Title> title;
    for (const Title& z : editor.zusatztitel()) {
        if (z.id == id) {
            title = z;
            break;
        }
    }
    if (!title)
        return;
    const std::optional<QString> scene = ScriptOrderLookup::zusatztitelConversionScene(editor);
    QList<DialogueKeyword> script = state->keywords();
    qsizetype baseIndex = -1;
    if (mode.kind == ZtConversionMode::Kind::variantOf) {
        for (qsizetype i = 0; i < script.size() && baseIndex < 0; ++i) {
            if (script[i].id == mode.baseId)
                baseIndex = i;
        }
        if (baseIndex < 0)
            return;
    }
    EditTransaction edit(editor, true);
    if (!edit.open())
        return;
    DialogueKeyword line;
    line.character = character;
    line.dialogue = title->label;
    line.isSelected = true;
    line.isManuallyAdded = false;
    line.provenance = ScriptProvenance::authored();
    if (mode.kind == ZtConversionMode::Kind::newSequential) {
        line.sceneNumber = scene;
        state->insertKeyword(line, ScriptOrderLookup::newKeywordPlacement(editor, scene).insertIndex);
    } else {
        const DialogueKeyword& base = script[baseIndex];
        line.number = base.number;
        line.sceneNumber = base.sceneNumber;
        line.suffix = ScriptOrderLookup::nextAvailableSuffix(base.number, base.sceneNumber, *state);
        // Steps past the suffixed lines of the same scene that follow the base, so the variant
        // lands after its siblings; e.g. base at index 4 with suffixed lines at 5 and 6 gives at =
        // 7.
        qsizetype at = baseIndex + 1;
        while (at < script.size() && !script[at].suffix.isEmpty() && script[at].sceneNumber == base.sceneNumber)
            ++at;
        script.insert(at, line);
        state->setKeywords(script);
        state->renumberAllKeywords();
    }
    QList<EditorKeyword> lane = editor.keywords();
    lane.append(KeywordPlacement::placedBlock(line.id, title->startSeconds, title->endSeconds));
    QList<Title> titles = editor.zusatztitel();
    titles.removeIf([&](const Title& z) { return z.id == id; });
    editor.setZusatztitel(titles);
    editor.setKeywords(LaneLookup::sortedByStart(lane));
    QSet<QUuid> selected = editor.selectedZusatztitelIds();
    selected.remove(id);
    editor.setSelectedZusatztitelIds(selected);
}

// Tries three searches in order. First an unplaced line between the gap's anchor and next block,
// nearest the next. Then one after the previous block with no upper bound, nearest the previous.
// Last, the earliest unplaced line of the clip's scene.
std::optional<DialogueKeyword> positionalZusatztitelSuggestion(const EditorState& editor, double start, double end)
{
    using ScriptOrderLookup::GapFillPreference;
    const ScriptOrderLookup::GapNeighbours g = ScriptOrderLookup::gapNeighbours(editor, start, end);
    if (auto line = ScriptOrderLookup::insertableKeyword(editor, g.anchor, g.next, GapFillPreference::leadIntoNext))
        return line;
    if (auto line = ScriptOrderLookup::insertableKeyword(editor, g.previous, std::nullopt,
                                                         GapFillPreference::continueAfterPrevious))
        return line;
    return ScriptOrderLookup::insertableKeyword(editor, std::nullopt, std::nullopt,
                                                GapFillPreference::continueAfterPrevious);
}

// The search results keep their order, except that the positional suggestion, if found among them,
// moves to the front; it is not added when the search did not return it.
QList<DialogueKeyword> zusatztitelDragKeywordSuggestions(const EditorState& editor, const QString& query,
                                                         double start, double end)
{
    QList<DialogueKeyword> results = KeywordChange::scopedKeywordSearchResults(editor, query);
    const std::optional<DialogueKeyword> suggestion = positionalZusatztitelSuggestion(editor, start, end);
    if (!suggestion)
        return results;
    for (qsizetype i = 0; i < results.size(); ++i) {
        if (results[i].id == suggestion->id) {
            results.move(i, 0);
            break;
        }
    }
    return results;
}

}
