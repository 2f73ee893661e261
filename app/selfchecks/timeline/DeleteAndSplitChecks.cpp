// Sections of the mini-timeline interaction self-check: ⌥⌫ on a title and on a keyword block
// (the block in front fills the gap), and ⌘B at the playhead.
#include "selfchecks/timeline/MiniTimelineInteractionTests.h"

#include "core/UndoManager.h"
#include "core/ValueFormatter.h"
#include "editor/EditorState.h"
#include "editor/editing/BlockEditing.h"
#include "editor/editing/DiscardEditing.h"
#include "editor/editing/EditGate.h"
#include "editor/editing/LaneLookup.h"
#include "editor/editing/TitleEditing.h"
#include "model/AppState.h"
#include "selfchecks/timeline/TimelineCheckFixtures.h"

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <optional>

namespace MiniTimelineInteractionTests {

namespace {

using namespace Fixtures;

constexpr qint64 twentySeconds = 480;

// Indents a sub-scenario under the current section heading.
void subHeading(const QString& text)
{
    heading(QStringLiteral("  · ") + text);
}

// A closeness check on a value read from a block that may be missing: a missing block is a
// check that could not run.
void closeOrNotRun(const std::optional<double>& actual, double expected, const QString& label)
{
    // A positional read past the end of a lane of the wrong size is therefore reported as not run,
    // instead of as a failed comparison or an out-of-range access.
    if (actual)
        assertClose(*actual, expected, label);
    else
        notRun(label);
}

// Works for any block type with a startSeconds field. An index outside the lane gives nullopt
// instead of an out-of-range access.
template <typename Block>
std::optional<double> startAt(const QList<Block>& lane, qsizetype index)
{
    if (index < 0 || index >= lane.size())
        return std::nullopt;
    return lane.at(index).startSeconds;
}

// Same bounds rule as startAt, reading endSeconds.
template <typename Block>
std::optional<double> endAt(const QList<Block>& lane, qsizetype index)
{
    if (index < 0 || index >= lane.size())
        return std::nullopt;
    return lane.at(index).endSeconds;
}

// Labels in lane order, so comparing against a list also checks that the survivors keep their
// order.
QStringList titleLabels(const EditorState& editor)
{
    QStringList labels;
    for (const EditorState::ZusatztitelBlock& title : editor.zusatztitel())
        labels << title.label;
    return labels;
}

// Undoes through the window's undo manager. If the editor has no AppState or no manager, nothing
// happens, and the checks that follow then fail on the unchanged state.
void undoOnAppState(EditorState& editor)
{
    if (AppState* app = editor.appState()) {
        if (UndoManager* manager = app->windowUndoManager())
            manager->undo();
    }
}

// A fresh editor from makeEditor for each call, with the given title lane and playhead. No undo
// manager is installed; a scenario that undoes calls installUndoManager itself.
EditorState& titleEditor(const QList<EditorState::ZusatztitelBlock>& titles, double playhead)
{
    EditorState& editor = makeEditor(twentySeconds);
    editor.setZusatztitel(titles);
    editor.setPlayheadSeconds(playhead);
    return editor;
}

// The dialogues of the lane's lines in the order given; a block whose line is gone reads "".
QStringList dialogues(const EditorState& editor, const QList<EditorKeyword>& lane)
{
    QStringList texts;
    for (const EditorKeyword& block : lane) {
        // Resolves the placement's line through the AppState's script.
        const std::optional<DialogueKeyword> line = block.keyword(editor.appState());
        texts << (line ? line->dialogue : QString());
    }
    return texts;
}

qsizetype scriptSize(const EditorState& editor)
{
    const AppState* app = editor.appState();
    // Gives -1 when there is no AppState, so any check that expects a real script size fails.
    return app ? app->keywords().size() : -1;
}

// Linear search of the script by line id; nullopt when the line is not there.
std::optional<DialogueKeyword> scriptLine(const EditorState& editor, const QUuid& id)
{
    for (const DialogueKeyword& line : script(editor)) {
        if (line.id == id)
            return line;
    }
    return std::nullopt;
}

} // namespace

// Titles are not script lines, so these scenarios build the title lane directly and check only
// spans, labels and undo.
void runDeleteTitleExtendingPreviousTests()
{
    using Title = EditorState::ZusatztitelBlock;
    heading(QStringLiteral("--- #537: ⌥⌫ deletes the title at the playhead and the previous one fills the gap ---"));

    {
        // First 1–4, Second 4–9, Third 12–15, playhead at 6. Only Second covers the playhead, so
        // First should end at 9 afterwards, and the 9–12 gap before Third stays.
        EditorState& editor = titleEditor({Title(QStringLiteral("First"), 1, 4), Title(QStringLiteral("Second"), 4, 9),
                                           Title(QStringLiteral("Third"), 12, 15)},
                                          6);
        // Installed before the edit, so the delete and the extension are recorded for the undo
        // checks below.
        installUndoManager(editor);
        const bool deleted = TitleEditing::deleteTitleAtPlayheadExtendingPrevious(editor);
        const QStringList labels = titleLabels(editor);
        check(deleted, QStringLiteral("a title under the playhead is reported as deleted"));
        check(labels == QStringList {QStringLiteral("First"), QStringLiteral("Third")},
              QStringLiteral("exactly the title at the playhead is gone (got %1)").arg(ValueFormatter::format(labels)));
        closeOrNotRun(endAt(editor.zusatztitel(), 0), 9,
                      QStringLiteral("the previous title now reaches the deleted one's END — the gap is filled, "
                                     "not merely closed to the old boundary"));
        closeOrNotRun(startAt(editor.zusatztitel(), 0), 1, QStringLiteral("…and its own start is untouched"));
        closeOrNotRun(startAt(editor.zusatztitel(), 1), 12,
                      QStringLiteral("the title AFTER the deleted one is not moved"));

        // One undo must reverse both the removal and First's extension, so the two changes have to
        // be recorded as one step.
        undoOnAppState(editor);
        check(titleLabels(editor)
                  == QStringList {QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")},
              QStringLiteral("a single Undo brings the deleted title back"));
        closeOrNotRun(endAt(editor.zusatztitel(), 0), 4,
                      QStringLiteral("…and the SAME single Undo also restores the previous title's end"));
    }

    subHeading(QStringLiteral("no previous title → still deletes, nothing to extend"));
    {
        // Only 2–5 is under playhead 3 and has no title before it; Later at 8–10 must keep its
        // start.
        EditorState& editor =
            titleEditor({Title(QStringLiteral("Only"), 2, 5), Title(QStringLiteral("Later"), 8, 10)}, 3);
        const bool deleted = TitleEditing::deleteTitleAtPlayheadExtendingPrevious(editor);
        check(deleted, QStringLiteral("the clip's FIRST title is still deletable"));
        check(titleLabels(editor) == QStringList {QStringLiteral("Later")}, QStringLiteral("it is gone"));
        closeOrNotRun(startAt(editor.zusatztitel(), 0), 8,
                      QStringLiteral("the following title is NOT dragged backwards to fill the gap"));
    }

    subHeading(QStringLiteral("an already-longer previous title is never SHORTENED (titles may overlap)"));
    {
        // Wide 1–14 and Inner 5–8 both cover playhead 6. Inner is expected to go, and Wide keeps
        // 14 because 14 is already past Inner's end of 8.
        EditorState& editor =
            titleEditor({Title(QStringLiteral("Wide"), 1, 14), Title(QStringLiteral("Inner"), 5, 8)}, 6);
        TitleEditing::deleteTitleAtPlayheadExtendingPrevious(editor);
        check(titleLabels(editor) == QStringList {QStringLiteral("Wide")},
              QStringLiteral("the innermost block at the playhead is the one deleted"));
        closeOrNotRun(endAt(editor.zusatztitel(), 0), 14,
                      QStringLiteral("the enclosing title keeps its own longer end — \"fill the gap\" is only ever "
                                     "an extension"));
    }

    subHeading(QStringLiteral("negative controls"));
    {
        // Empty title lane.
        EditorState& nothing = titleEditor({}, 5);
        check(!TitleEditing::deleteTitleAtPlayheadExtendingPrevious(nothing),
              QStringLiteral("no title under the playhead → reported as a no-op"));

        // One title at 10–12 with the playhead at 3, outside it.
        EditorState& elsewhere = titleEditor({Title(QStringLiteral("Elsewhere"), 10, 12)}, 3);
        check(!TitleEditing::deleteTitleAtPlayheadExtendingPrevious(elsewhere),
              QStringLiteral("a title that does not cover the playhead is not deleted"));
        check(elsewhere.zusatztitel().size() == 1, QStringLiteral("…and really is still there"));

        // A keyword block at 2–8 covers playhead 5, but the title lane is empty.
        EditorState& keywordOnly = titleEditor({}, 5);
        const DialogueKeyword line = authoredLine(1, std::nullopt, QStringLiteral("MAREN"), QStringLiteral("Erste"));
        keywordOnly.setKeywords({placed(line, 2, 8)});
        check(!TitleEditing::deleteTitleAtPlayheadExtendingPrevious(keywordOnly),
              QStringLiteral("a KEYWORD block under the playhead is not a title — no-op"));
        check(keywordOnly.keywords().size() == 1,
              QStringLiteral("…and the keyword block is emphatically still there"));
    }

    subHeading(QStringLiteral("\"C\" and ⌥⇧⌫ agree on WHICH title the playhead is on"));
    {
        // The same Outer/Inner nesting as above. "C" should select the one title that the lookup
        // at the playhead returns.
        EditorState& editor =
            titleEditor({Title(QStringLiteral("Outer"), 1, 14), Title(QStringLiteral("Inner"), 5, 8)}, 6);
        DiscardEditing::toggleTitleOrDiscardAtPlayhead(editor);
        const QSet<QUuid> selected = editor.selectedZusatztitelIds();
        check(selected.size() == 1, QStringLiteral("\"C\" selected exactly one title"));
        // An empty selection becomes nullopt; the size check above already fails in that case.
        const std::optional<QUuid> selectedId =
            selected.isEmpty() ? std::nullopt : std::optional<QUuid>(*selected.cbegin());
        const std::optional<EditorState::ZusatztitelBlock> atPlayhead = LaneLookup::zusatztitelAtPlayhead(editor);
        const std::optional<QUuid> lookedUp = atPlayhead ? std::optional<QUuid>(atPlayhead->id) : std::nullopt;
        check(selectedId == lookedUp,
              QStringLiteral("the block \"C\" selects is the block ⌥⇧⌫ would delete — one shared lookup, not two"));
    }
}

void runDeleteKeywordExtendingPreviousTests()
{
    heading(QStringLiteral(
        "--- #537 corrected: ⌥⌫ deletes the keyword at the playhead and the previous one fills the gap ---"));

    // Every line made here is in scene "1" with the same speaker; only the number and the dialogue
    // differ.
    const auto sceneOneLine = [](qint64 number, const QString& dialogue) {
        return authoredLine(number, QStringLiteral("1"), QStringLiteral("MAREN"), dialogue);
    };
    // The script lines go into the AppState before the placements go into the editor, so each
    // block can resolve its line. Like titleEditor, it installs no undo manager.
    const auto keywordEditor = [](const QList<DialogueKeyword>& lines, const QList<EditorKeyword>& blocks,
                                  double playhead) -> EditorState& {
        EditorState& editor = makeEditor(twentySeconds);
        if (AppState* app = editor.appState())
            app->setKeywords(lines);
        editor.setKeywords(blocks);
        editor.setPlayheadSeconds(playhead);
        return editor;
    };

    {
        const DialogueKeyword a = sceneOneLine(1, QStringLiteral("Alpha"));
        const DialogueKeyword b = sceneOneLine(2, QStringLiteral("Bravo"));
        const DialogueKeyword c = sceneOneLine(3, QStringLiteral("Charlie"));
        // a 1–4, b 4–9, c 12–15, playhead at 6. b is the only block under the playhead, so a
        // should reach 9 and c stay at 12.
        EditorState& editor = keywordEditor({a, b, c}, {placed(a, 1, 4), placed(b, 4, 9), placed(c, 12, 15)}, 6);
        installUndoManager(editor);
        const bool deleted = BlockEditing::deleteKeywordAtPlayheadExtendingPrevious(editor);
        // Sorted by start, so index 0 is the earliest surviving block whatever order the editor
        // keeps.
        QList<EditorKeyword> lane = byStart(editor.keywords());
        check(deleted, QStringLiteral("a keyword block under the playhead is reported as deleted"));
        check(lane.size() == 2, QStringLiteral("exactly the block at the playhead is gone (got %1)").arg(lane.size()));
        check(dialogues(editor, lane) == QStringList {a.dialogue, c.dialogue},
              QStringLiteral("the surviving blocks are the right ones"));
        closeOrNotRun(endAt(lane, 0), 9,
                      QStringLiteral("the previous block now reaches the deleted one's END — the gap is filled, "
                                     "not merely closed to the old boundary"));
        closeOrNotRun(startAt(lane, 0), 1, QStringLiteral("…and its own start is untouched"));
        closeOrNotRun(startAt(lane, 1), 12, QStringLiteral("the block AFTER the deleted one is not moved"));
        // Deleting a placement must leave all three script lines in place.
        check(scriptSize(editor) == 3,
              QStringLiteral("the SCRIPT still holds all three lines — a placement delete never touches it"));
        const std::optional<DialogueKeyword> lineB = scriptLine(editor, b.id);
        check(lineB && lineB->number == 2,
              QStringLiteral("the deleted line's own number is untouched (it may still be placed on another clip)"));
        const std::optional<DialogueKeyword> lineC = scriptLine(editor, c.id);
        check(lineC && lineC->number == 3,
              QStringLiteral("no renumbering ran — nothing in the SCRIPT moved, so there is nothing to renumber"));

        undoOnAppState(editor);
        // Re-read after undo, because the lane copy above holds the state from before the undo.
        lane = byStart(editor.keywords());
        check(lane.size() == 3, QStringLiteral("a single Undo brings the deleted block back"));
        closeOrNotRun(endAt(lane, 0), 4,
                      QStringLiteral("…and the SAME single Undo also restores the previous block's end"));
        check(scriptSize(editor) == 3,
              QStringLiteral("…the script (unchanged by the delete) is still unchanged after Undo"));
    }

    subHeading(QStringLiteral("no previous block → still deletes, nothing to extend"));
    {
        const DialogueKeyword a = sceneOneLine(1, QStringLiteral("Alpha"));
        const DialogueKeyword b = sceneOneLine(2, QStringLiteral("Bravo"));
        // a 2–5 under playhead 3 has no block before it; b at 8–10 must keep its start.
        EditorState& editor = keywordEditor({a, b}, {placed(a, 2, 5), placed(b, 8, 10)}, 3);
        const bool deleted = BlockEditing::deleteKeywordAtPlayheadExtendingPrevious(editor);
        check(deleted, QStringLiteral("the clip's FIRST keyword block is still deletable"));
        check(dialogues(editor, editor.keywords()) == QStringList {b.dialogue}, QStringLiteral("it is gone"));
        closeOrNotRun(startAt(editor.keywords(), 0), 8,
                      QStringLiteral("the following block is NOT dragged backwards to fill the gap"));
    }

    subHeading(QStringLiteral("an already-longer previous block is never SHORTENED"));
    {
        const DialogueKeyword a = sceneOneLine(1, QStringLiteral("Alpha"));
        const DialogueKeyword b = sceneOneLine(2, QStringLiteral("Bravo"));
        // a 1–14 encloses b 5–8 at playhead 6. b is deleted and a keeps 14, since extending only
        // ever lengthens.
        EditorState& editor = keywordEditor({a, b}, {placed(a, 1, 14), placed(b, 5, 8)}, 6);
        BlockEditing::deleteKeywordAtPlayheadExtendingPrevious(editor);
        check(dialogues(editor, editor.keywords()) == QStringList {a.dialogue},
              QStringLiteral("the innermost block at the playhead is the one deleted"));
        closeOrNotRun(endAt(editor.keywords(), 0), 14,
                      QStringLiteral("the enclosing block keeps its own longer end — \"fill the gap\" is only ever "
                                     "an extension"));
    }

    subHeading(QStringLiteral("negative controls"));
    {
        // No lines and no blocks.
        EditorState& nothing = keywordEditor({}, {}, 5);
        check(!BlockEditing::deleteKeywordAtPlayheadExtendingPrevious(nothing),
              QStringLiteral("no keyword block under the playhead → reported as a no-op"));

        const DialogueKeyword a = sceneOneLine(1, QStringLiteral("Alpha"));
        // One block at 10–12 with the playhead at 3.
        EditorState& elsewhere = keywordEditor({a}, {placed(a, 10, 12)}, 3);
        check(!BlockEditing::deleteKeywordAtPlayheadExtendingPrevious(elsewhere),
              QStringLiteral("a keyword block that does not cover the playhead is not deleted"));
        check(elsewhere.keywords().size() == 1, QStringLiteral("…and really is still there"));

        // Only a title covers the playhead; the keyword lane is empty.
        EditorState& titleOnly = keywordEditor({}, {}, 5);
        titleOnly.setZusatztitel({EditorState::ZusatztitelBlock(QStringLiteral("A title"), 2, 8)});
        check(!BlockEditing::deleteKeywordAtPlayheadExtendingPrevious(titleOnly),
              QStringLiteral("a ZUSATZTITEL block under the playhead is not a keyword — no-op"));
        check(titleOnly.zusatztitel().size() == 1,
              QStringLiteral("…and the Additional Title is emphatically still there"));
    }
}

void runSplitBlockAtPlayheadTests()
{
    using Title = EditorState::ZusatztitelBlock;
    heading(QStringLiteral("--- #543: ⌘B splits the block at the playhead ---"));

    // Every scenario: its own editor with an undo manager, at most one line and its block.
    const auto splitEditor = [](const std::optional<DialogueKeyword>& line, double blockStart, double blockEnd,
                                const QList<Title>& titles, double playhead) -> EditorState& {
        EditorState& editor = makeEditor(twentySeconds);
        installUndoManager(editor);
        if (line) {
            if (AppState* app = editor.appState())
                app->setKeywords({*line});
            editor.setKeywords({placed(*line, blockStart, blockEnd)});
        }
        editor.setZusatztitel(titles);
        editor.setPlayheadSeconds(playhead);
        return editor;
    };
    const DialogueKeyword first =
        authoredLine(5, std::nullopt, QStringLiteral("MAREN"), QStringLiteral("Wir sehen uns morgen."));
    const DialogueKeyword second = authoredLine(1, std::nullopt, QStringLiteral("JONTE"), QStringLiteral("Kurz."));
    const DialogueKeyword third = authoredLine(2, std::nullopt, QStringLiteral("MAREN"), QStringLiteral("Beides."));

    // A: split and Undo.
    {
        // Block 10–20, playhead 15: expected halves 10–15 and 15–20.
        EditorState& editor = splitEditor(first, 10, 20, {}, 15);
        const bool split = BlockEditing::splitBlockAtPlayhead(editor);
        const QList<EditorKeyword> lane = byStart(editor.keywords());
        check(split, QStringLiteral("a keyword block under the playhead is reported as split"));
        check(lane.size() == 2, QStringLiteral("the block became two blocks (got %1)").arg(lane.size()));
        closeOrNotRun(startAt(lane, 0), 10, QStringLiteral("block A keeps its original start"));
        closeOrNotRun(endAt(lane, 0), 15, QStringLiteral("block A ends exactly at the playhead"));
        closeOrNotRun(startAt(lane, 1), 15, QStringLiteral("block B starts exactly at the playhead"));
        closeOrNotRun(endAt(lane, 1), 20, QStringLiteral("block B keeps the original end — no gap, no overlap"));

        // Wrapped as optionals so a lane shorter than two blocks turns the checks below into
        // not-run instead of an out-of-range read.
        const std::optional<EditorKeyword> blockA = lane.size() > 0 ? std::optional(lane.at(0)) : std::nullopt;
        const std::optional<EditorKeyword> blockB = lane.size() > 1 ? std::optional(lane.at(1)) : std::nullopt;
        const std::optional<DialogueKeyword> lineA = blockA ? blockA->keyword(editor.appState()) : std::nullopt;
        const std::optional<DialogueKeyword> lineB = blockB ? blockB->keyword(editor.appState()) : std::nullopt;

        // Labels are built once, so a check and its not-run report carry the same text.
        const QString sameKeyword = QStringLiteral("block A is still the SAME keyword — not replaced");
        const QString textUntouched = QStringLiteral("block A's text is untouched");
        if (blockA) {
            check(lineA && lineA->id == first.id, sameKeyword);
            assertEqual(lineA ? lineA->dialogue : QString(), first.dialogue, textUntouched);
        } else {
            notRun(sameKeyword);
            notRun(textUntouched);
        }
        const QString sameId = QStringLiteral("both halves reference the very same keyword id");
        const QString sameLine = QStringLiteral("block B is the SAME script line, not a new one");
        const QString noSuffixPrefix = QStringLiteral("block B carries no suffix at all (got ");
        const QString sameNumber = QStringLiteral("both halves show the identical number");
        if (blockA && blockB) {
            check(blockA->keywordId == blockB->keywordId, sameId);
            // "nil" stands in for a line that did not resolve, so two unresolved halves compare
            // equal here; the id checks above and below catch that case.
            assertEqual(lineB ? lineB->displayNumber() : QStringLiteral("nil"),
                        lineA ? lineA->displayNumber() : QStringLiteral("nil"), sameNumber);
        } else {
            notRun(sameId);
            notRun(sameNumber);
        }
        if (blockB) {
            check(lineB && lineB->id == first.id, sameLine);
            check(lineB && lineB->suffix.isEmpty(),
                  noSuffixPrefix + (lineB ? lineB->suffix : QStringLiteral("nil")) + QLatin1Char(')'));
        } else {
            notRun(sameLine);
            notRun(noSuffixPrefix + QStringLiteral("nil)"));
        }
        // Checks that the AppState exists and still holds only the one line, so the split created
        // no new script line.
        check(editor.appState() && scriptSize(editor) == 1,
              QStringLiteral("the script was not written to — nothing minted"));

        // Undoes through EditGate instead of the AppState's manager that undoOnAppState uses.
        EditGate::performUndo(editor);
        check(editor.keywords().size() == 1, QStringLiteral("a single Undo collapses back to one block"));
        closeOrNotRun(endAt(editor.keywords(), 0), 20, QStringLiteral("…with its original full span restored"));
        check(scriptSize(editor) == 1, QStringLiteral("…and the script is still untouched"));
    }

    // B: commit and reload.
    {
        EditorState& editor = splitEditor(first, 10, 20, {}, 15);
        check(BlockEditing::splitBlockAtPlayhead(editor), QStringLiteral("precondition: it splits"));
        // Writes the editor's lane into the AppState's store, which is read back keyed by the
        // fixture's clip identifier.
        editor.commitCurrentClip();
        QList<EditorKeyword> stored;
        if (const AppState* app = editor.appState())
            stored = app->timelineEdits().value(QStringLiteral("A001C001_TEST")).keywords;
        check(stored.size() == 2,
              QStringLiteral("both halves reach the canonical store (got %1)").arg(stored.size()));
        // Both halves must carry one keyword id, so the set collapses to a single entry.
        QSet<QUuid> lineIds;
        for (const EditorKeyword& block : stored)
            lineIds.insert(block.keywordId);
        check(lineIds.size() == 1, QStringLiteral("…as two placements of one keyword"));

        // Reloads the clip from the store, replacing the editor's lane with what was committed.
        editor.loadClip(0);
        const QList<EditorKeyword> reloaded = byStart(editor.keywords());
        check(reloaded.size() == 2,
              QStringLiteral("…and both come back on reload (got %1)").arg(reloaded.size()));
        // -1 on an empty lane makes the comparison fail instead of reading from an empty list.
        assertClose(reloaded.isEmpty() ? -1 : reloaded.first().endSeconds, 15,
                    QStringLiteral("…the head with its own span"));
        assertClose(reloaded.isEmpty() ? -1 : reloaded.last().startSeconds, 15,
                    QStringLiteral("…the tail with its own"));
    }

    // C: merge.
    {
        EditorState& editor = splitEditor(first, 10, 20, {}, 15);
        check(BlockEditing::splitBlockAtPlayhead(editor), QStringLiteral("precondition: it splits"));
        // Indices into the editor's lane: the two halves of the split.
        BlockEditing::mergeKeywords(editor, 0, 1);
        check(editor.keywords().size() == 1,
              QStringLiteral("merge rejoins the two halves — it accepts them as the same keyword"));
        closeOrNotRun(startAt(editor.keywords(), 0), 10, QStringLiteral("…restoring the original start"));
        closeOrNotRun(endAt(editor.keywords(), 0), 20, QStringLiteral("…and the original end"));
    }

    subHeading(QStringLiteral("too close to either edge is refused, not clamped"));
    {
        // Block 10–20 with the playhead at 10.3 would leave a 0.3 s head. The check expects that
        // to be below minKeywordDuration, so the split is refused and the block is not clamped.
        EditorState& nearStart = splitEditor(second, 10, 20, {}, 10.3);
        check(!BlockEditing::splitBlockAtPlayhead(nearStart),
              QStringLiteral("less than minKeywordDuration in front of the playhead refuses"));
        check(nearStart.keywords().size() == 1, QStringLiteral("…and nothing was mutated"));
        check(scriptSize(nearStart) == 1, QStringLiteral("…the script is untouched too"));

        // Playhead at 19.8 would leave a 0.2 s tail; refused the same way.
        EditorState& nearEnd = splitEditor(second, 10, 20, {}, 19.8);
        check(!BlockEditing::splitBlockAtPlayhead(nearEnd),
              QStringLiteral("less than minKeywordDuration behind the playhead refuses"));
        check(nearEnd.keywords().size() == 1, QStringLiteral("…and nothing was mutated"));
    }

    subHeading(QStringLiteral("Zusatztitel (Additional Title) blocks are splittable too"));
    {
        // No keyword line; one title 2–8 with the playhead at 5, giving expected halves 2–5 and
        // 5–8.
        EditorState& editor = splitEditor(std::nullopt, 0, 0, {Title(QStringLiteral("Reveal shot"), 2, 8)}, 5);
        const bool split = BlockEditing::splitBlockAtPlayhead(editor);
        const QList<Title> titles = byStart(editor.zusatztitel());
        check(split, QStringLiteral("a Zusatztitel block under the playhead is split"));
        check(titles.size() == 2, QStringLiteral("two Zusatztitel blocks now exist"));
        closeOrNotRun(endAt(titles, 0), 5, QStringLiteral("first half ends at the playhead"));
        closeOrNotRun(startAt(titles, 1), 5, QStringLiteral("second half starts at the playhead"));
        // Two halves are promised: an empty lane must not pass for "every label is the same".
        const QString sameLabel = QStringLiteral("both halves keep the identical label");
        if (titles.isEmpty()) {
            notRun(sameLabel);
        } else {
            check(std::all_of(titles.cbegin(), titles.cend(),
                              [](const Title& title) { return title.label == QStringLiteral("Reveal shot"); }),
                  sameLabel);
        }
        EditGate::performUndo(editor);
        check(editor.zusatztitel().size() == 1,
              QStringLiteral("a single Undo collapses the Zusatztitel split back to one block"));
    }

    subHeading(QStringLiteral("Zusatztitel too close to an edge is refused"));
    {
        // Playhead at 2.2 on a 2–8 title would leave a 0.2 s head; refused.
        EditorState& editor = splitEditor(std::nullopt, 0, 0, {Title(QStringLiteral("Short"), 2, 8)}, 2.2);
        check(!BlockEditing::splitBlockAtPlayhead(editor),
              QStringLiteral("too close to the Zusatztitel's own start refuses"));
        check(editor.zusatztitel().size() == 1, QStringLiteral("…untouched"));
    }

    subHeading(QStringLiteral("keyword lane takes priority when both lanes overlap"));
    {
        // A keyword block and a title both span 4–12 under playhead 8. Only the keyword block is
        // expected to split.
        EditorState& editor = splitEditor(third, 4, 12, {Title(QStringLiteral("Same span"), 4, 12)}, 8);
        check(BlockEditing::splitBlockAtPlayhead(editor),
              QStringLiteral("split fires when both lanes have a block at the playhead"));
        check(editor.keywords().size() == 2,
              QStringLiteral("the KEYWORD lane was split — it is the exportable content"));
        check(editor.zusatztitel().size() == 1, QStringLiteral("…the Zusatztitel lane is untouched"));
    }

    subHeading(QStringLiteral("no block at all under the playhead is a no-op"));
    {
        // Both lanes are empty; the split must report false.
        EditorState& editor = splitEditor(std::nullopt, 0, 0, {}, 5);
        check(!BlockEditing::splitBlockAtPlayhead(editor),
              QStringLiteral("nothing under the playhead → reported as a no-op"));
    }
}

} // namespace MiniTimelineInteractionTests
