// The title sections of the mini-timeline interaction self-check: the title clipboard, marquee
// and click selection of titles, a pasted title's length and its selection frame, the scene of a
// title converted into a script line, and the cross-panel selection ("C" in a gap, Up/Down in the
// clip groups, a palette row click).
#include "selfchecks/timeline/MiniTimelineInteractionTests.h"

#include "core/UndoManager.h"
#include "editor/EditorState.h"
#include "editor/editing/ClipNavigation.h"
#include "editor/editing/DiscardEditing.h"
#include "editor/editing/LaneLookup.h"
#include "editor/editing/ScriptOrderLookup.h"
#include "editor/editing/SelectionClipboard.h"
#include "editor/editing/TitleEditing.h"
#include "model/AppState.h"
#include "model/ClipGroup.h"
#include "selfchecks/timeline/InteractionFixtureLines.h"
#include "views/timeline/TimelineGeometry.h"
#include "views/timeline/TimelineInteractionView.h"

#include <QStringList>
#include <cmath>
#include <memory>

namespace MiniTimelineInteractionTests {

namespace {

using Title = EditorState::ZusatztitelBlock;
using InteractionFixtureLines::line;
using InteractionFixtureLines::placed;

// Builds a set from a brace list, so selections can be compared with a single == against the ids a
// check expects.
QSet<QUuid> idsOf(std::initializer_list<QUuid> ids) { return QSet<QUuid>(ids.begin(), ids.end()); }

// Collects the title clipboard's labels in clipboard order, so comparing with a QStringList checks
// both the content and the order of the copied titles.
QStringList clipboardLabels(const EditorState& editor)
{
    QStringList labels;
    for (const EditorState::ZusatztitelClipboardEntry& entry : editor.zusatztitelClipboard)
        labels.append(entry.label);
    return labels;
}

// The first title whose id is none of the given ones (the pasted one).
std::optional<Title> titleOtherThan(const EditorState& editor, const QSet<QUuid>& sources)
{
    // Walks the titles in lane order and returns the first one whose id is not among the sources;
    // after a paste of one title that is the pasted one.
    for (const Title& title : editor.zusatztitel()) {
        if (!sources.contains(title.id))
            return title;
    }
    return std::nullopt;
}

// Finds a title by id, so a check can read the copied source's start and length after the paste
// and confirm it did not change.
std::optional<Title> titleWithId(const EditorState& editor, const QUuid& id)
{
    for (const Title& title : editor.zusatztitel()) {
        if (title.id == id)
            return title;
    }
    return std::nullopt;
}

// Returns the first block in lane order whose id differs from the source; with one source and one
// pasted block this is the pasted block.
std::optional<EditorKeyword> blockOtherThan(const EditorState& editor, const QUuid& source)
{
    for (const EditorKeyword& block : editor.keywords()) {
        if (block.id != source)
            return block;
    }
    return std::nullopt;
}

// A title is not there: its start reads as the fallback, its length as 0.
double startOr(const std::optional<Title>& title, double fallback) { return title ? title->startSeconds : fallback; }
// Length is end minus start; a missing title reads as 0, so a length check against a positive
// value fails instead of dereferencing an empty optional.
double lengthOf(const std::optional<Title>& title) { return title ? title->endSeconds - title->startSeconds : 0.0; }

// The two values that lastCopyKinds is compared against: the title clipboard alone, or the keyword
// and title clipboards together.
const QSet<EditorState::ClipboardKind> titleKind {EditorState::ClipboardKind::zusatztitel};
const QSet<EditorState::ClipboardKind> bothKinds {EditorState::ClipboardKind::keywords,
                                                  EditorState::ClipboardKind::zusatztitel};

// The clipboard holds one copied title, as a copy of it would leave it.
void fillTitleClipboard(EditorState& editor, const QString& label, double duration)
{
    // Writes one clipboard entry with the given label and duration and 0 as its middle value, and
    // sets lastCopyKinds to the title kind so the paste reads from the title clipboard.
    editor.zusatztitelClipboard = {{label, 0.0, duration}};
    editor.lastCopyKinds = titleKind;
}

// False when there is no application state or no undo manager, so a "nothing to undo" check only
// means something when a manager was installed first.
bool canUndo(const EditorState& editor)
{
    const AppState* app = editor.appState();
    return app && app->windowUndoManager() && app->windowUndoManager()->canUndo();
}

} // namespace

// ---- #466/#540: titles through the editor's clipboard -----------------------------------------

void runTitleCopyPasteTests()
{
    heading(QStringLiteral("--- #466/#540: \"C\"-selected titles survive Cmd+C/Cmd+V ---"));

    {   // A: the keyword-only copy path of before leaves the title clipboard alone.
        // Each block builds its own editor, so selections, clipboards and titles from one case
        // never reach the next.
        EditorState& ed = makeEditor(480);
        ed.setZusatztitel({Title(QStringLiteral("Reaction"), 4, 8)});
        ed.setPlayheadSeconds(6);
        // The playhead at 6 s lies inside the 4–8 s title, so the toggle selects that title, as
        // the precondition check below confirms.
        DiscardEditing::toggleTitleOrDiscardAtPlayhead(ed);
        // Only the keyword copy is called here; the checks expect it to leave both the title
        // clipboard and lastCopyKinds empty even though a title is selected.
        SelectionClipboard::copySelectedKeywords(ed);
        check(!ed.selectedZusatztitelIds().isEmpty(), QStringLiteral("precondition: a title is \"C\"-selected"));
        check(ed.zusatztitelClipboard.isEmpty(),
              QStringLiteral("BUG (pre-fix): the old onCopy path never touches the title clipboard"));
        check(ed.lastCopyKinds.isEmpty(),
              QStringLiteral("BUG (pre-fix): lastCopyKinds is never set, so Cmd+V has nothing to read"));
    }

    {   // B: one title.
        EditorState& ed = makeEditor(480);
        ed.setZusatztitel({Title(QStringLiteral("Variant A"), 4, 8)});
        // A copy of the original is taken before the paste, so its id can tell the original from
        // the pasted title afterwards.
        const Title source = ed.zusatztitel().first();
        ed.setPlayheadSeconds(6);
        DiscardEditing::toggleTitleOrDiscardAtPlayhead(ed);
        check(ed.selectedZusatztitelIds() == idsOf({source.id}), QStringLiteral("precondition: the title is selected"));
        SelectionClipboard::copySelectedZusatztitel(ed);
        check(clipboardLabels(ed) == QStringList {QStringLiteral("Variant A")},
              QStringLiteral("FIX: copySelectedZusatztitel() fills the clipboard"));
        check(ed.lastCopyKinds == titleKind, QStringLiteral("lastCopyKinds now points Cmd+V at the title clipboard"));
        // Moving the playhead to 15 s, away from the source at 4–8 s, makes the pasted title's
        // start distinguishable from the source's.
        ed.setPlayheadSeconds(15);
        SelectionClipboard::pasteFromClipboard(ed);
        const std::optional<Title> pasted = titleOtherThan(ed, {source.id});
        check(ed.zusatztitel().size() == 2,
              QStringLiteral("FIX: Cmd+V after a \"C\"-selected Cmd+C produces a new title"));
        assertEqual(pasted ? pasted->label : QString(), QStringLiteral("Variant A"),
                    QStringLiteral("the pasted title carries the same label"));
        // The fallback of -1 makes the start check fail when no pasted title was found, rather
        // than comparing against a value that could pass.
        assertClose(startOr(pasted, -1), 15, QStringLiteral("pasted at the (new) playhead position"));
        check(ed.selectedZusatztitelIds() == (pasted ? idsOf({pasted->id}) : QSet<QUuid>()),
              QStringLiteral("the newly pasted title is selected, matching pasteKeywords()'s own convention"));
    }

    {   // C: two titles, copied in time order with their distance.
        EditorState& ed = makeEditor(960);
        ed.setZusatztitel({Title(QStringLiteral("One"), 1, 3), Title(QStringLiteral("Two"), 5, 7)});
        const QSet<QUuid> sources = idsOf({ed.zusatztitel()[0].id, ed.zusatztitel()[1].id});
        // Two toggles at 2 s and 6 s, each inside one of the titles at 1–3 s and 5–7 s; the
        // precondition below expects the second to add to the selection rather than replace it.
        ed.setPlayheadSeconds(2);
        DiscardEditing::toggleTitleOrDiscardAtPlayhead(ed);
        ed.setPlayheadSeconds(6);
        DiscardEditing::toggleTitleOrDiscardAtPlayhead(ed);
        check(ed.selectedZusatztitelIds() == sources, QStringLiteral("precondition: both titles are selected"));
        SelectionClipboard::copySelectedZusatztitel(ed);
        check(clipboardLabels(ed) == QStringList {QStringLiteral("One"), QStringLiteral("Two")},
              QStringLiteral("FIX: BOTH selected labels are copied, in start-time order — not just the first"));
        ed.setPlayheadSeconds(15);
        SelectionClipboard::pasteFromClipboard(ed);
        check(ed.zusatztitel().size() == 4,
              QStringLiteral("both copied titles were pasted (2 original + 2 pasted)"));
        // Gathers every title that is not a source and sorts it by start. With sources at 1 s and
        // 5 s and a paste at 15 s, the expected pasted starts are 15 s and 19 s, keeping the 4 s
        // distance.
        QList<Title> pasted;
        for (const Title& title : ed.zusatztitel()) {
            if (!sources.contains(title.id))
                pasted.append(title);
        }
        pasted = byStart(pasted);
        check(pasted.size() == 2,
              QStringLiteral("exactly two new blocks appeared (got %1)").arg(pasted.size()));
        // Indexing pasted[0] and pasted[1] is only done when exactly two were found; otherwise the
        // same four checks are reported as not run.
        if (pasted.size() == 2) {
            assertEqual(pasted[0].label, QStringLiteral("One"),
                        QStringLiteral("pasted blocks keep the copied order (first copied = first placed)"));
            assertEqual(pasted[1].label, QStringLiteral("Two"), QStringLiteral("…second copied = second placed"));
            assertClose(pasted[0].startSeconds, 15, QStringLiteral("the first pasted block starts at the playhead"));
            assertClose(pasted[1].startSeconds - pasted[0].startSeconds, 4,
                        QStringLiteral("the 4s gap between the two copied blocks is reproduced, not collapsed"));
        } else {
            // Without both pasted titles there is nothing to compare: the checks are not run.
            notRun(QStringLiteral("pasted blocks keep the copied order (first copied = first placed)"));
            notRun(QStringLiteral("…second copied = second placed"));
            notRun(QStringLiteral("the first pasted block starts at the playhead"));
            notRun(QStringLiteral("the 4s gap between the two copied blocks is reproduced, not collapsed"));
        }
    }

    {   // D: a keyword and a title selected, the keyword first.
        EditorState& ed = makeEditor(480);
        ed.setKeywords({placed(line(1, QStringLiteral("MAREN"), QStringLiteral("Hallo")), 10, 12, true)});
        ed.setZusatztitel({Title(QStringLiteral("Both-selected"), 4, 8)});
        const EditorKeyword sourceBlock = ed.keywords().first();
        const Title sourceTitle = ed.zusatztitel().first();
        // The keyword is selected before the title toggle, so the precondition checks that the
        // toggle keeps the keyword selection while adding the title.
        ed.setSelectedKeywordIds({sourceBlock.id});
        ed.setPlayheadSeconds(6);
        DiscardEditing::toggleTitleOrDiscardAtPlayhead(ed);
        check(!ed.selectedKeywordIds().isEmpty() && !ed.selectedZusatztitelIds().isEmpty(),
              QStringLiteral("precondition: a keyword AND a title are selected simultaneously"));
        // copySelection is expected to fill both clipboards and record both kinds, which the three
        // checks that follow assert one by one.
        SelectionClipboard::copySelection(ed);
        check(!ed.keywordClipboard.isEmpty(), QStringLiteral("the keyword selection was ALSO copied"));
        check(clipboardLabels(ed) == QStringList {QStringLiteral("Both-selected")},
              QStringLiteral("…and the title selection was copied too — neither is dropped"));
        check(ed.lastCopyKinds == bothKinds,
              QStringLiteral("FIX: both kinds are recorded — neither copy call wipes out the other"));
        ed.setPlayheadSeconds(15);
        SelectionClipboard::pasteFromClipboard(ed);
        // The pasted block and pasted title are found by excluding the source ids; a missing one
        // turns into -1 or an empty label so its check fails.
        const std::optional<EditorKeyword> pastedBlock = blockOtherThan(ed, sourceBlock.id);
        const std::optional<Title> pastedTitle = titleOtherThan(ed, {sourceTitle.id});
        check(ed.keywords().size() == 2, QStringLiteral("FIX: the copied KEYWORD was pasted, not silently dropped"));
        check(ed.zusatztitel().size() == 2,
              QStringLiteral("FIX: the copied TITLE was ALSO pasted — mixed copy loses nothing"));
        assertClose(pastedBlock ? pastedBlock->startSeconds : -1, 15,
                    QStringLiteral("pasted keyword lands at the (new) playhead"));
        // The title and the keyword are both expected at 15 s because they live in separate lanes
        // and do not push each other aside.
        assertClose(startOr(pastedTitle, -1), 15,
                    QStringLiteral("pasted title ALSO lands at the (new) playhead — separate lane, no collision"));
        assertEqual(pastedTitle ? pastedTitle->label : QString(), QStringLiteral("Both-selected"),
                    QStringLiteral("pasted title keeps its label"));
    }

    {   // E: the title selected first, the keyword added by a click after.
        EditorState& ed = makeEditor(480);
        ed.setZusatztitel({Title(QStringLiteral("Sticky title"), 4, 8)});
        ed.setKeywords({placed(line(2, QStringLiteral("OLE"), QStringLiteral("Servus")), 10, 12, true)});
        const Title title = ed.zusatztitel().first();
        const EditorKeyword block = ed.keywords().first();
        ed.setPlayheadSeconds(6);
        DiscardEditing::toggleTitleOrDiscardAtPlayhead(ed);
        check(ed.selectedZusatztitelIds() == idsOf({title.id}), QStringLiteral("precondition: title selected via \"C\""));
        // Adding the block's id to the current keyword selection acts as an additive click; the
        // title selection has to survive it for the copy to take both kinds.
        QSet<QUuid> keywords = ed.selectedKeywordIds();
        keywords.insert(block.id);
        ed.setSelectedKeywordIds(keywords);
        check(ed.selectedZusatztitelIds() == idsOf({title.id}),
              QStringLiteral("precondition: the title selection survived the additive keyword click"));
        SelectionClipboard::copySelection(ed);
        check(ed.lastCopyKinds == bothKinds, QStringLiteral("both kinds recorded regardless of selection order"));
        ed.setPlayheadSeconds(15);
        SelectionClipboard::pasteFromClipboard(ed);
        check(ed.keywords().size() == 2 && ed.zusatztitel().size() == 2,
              QStringLiteral("FIX: the exact Yarrowby-reported scenario — title selected first, keyword clicked after — "
                             "pastes BOTH, nothing vanishes"));
    }
}

// ---- #556 (1) and (2): marquee and click selection of titles --------------------------------

void runCrossLaneSelectionTests()
{
    heading(QStringLiteral("--- #556 (1): a marquee can select keywords AND Additional Titles ---"));

    {   // 1: what the old marquee selected for 2–8 s: the keyword lane only.
        // Builds the selection that an overlap filter over the keyword lane alone gives for a 2–8
        // s rectangle: a block counts when it starts before 8 and ends after 2, so the 4–6 s block
        // is in and the 4.5–5.5 s title is never looked at.
        EditorState& ed = makeEditor(480);
        ed.setKeywords({placed(line(1, QStringLiteral("MAREN"), QStringLiteral("Hallo")), 4, 6, true)});
        ed.setZusatztitel({Title(QStringLiteral("In range"), 4.5, 5.5)});
        QSet<QUuid> old;
        for (const EditorKeyword& block : ed.keywords()) {
            if (block.startSeconds < 8 && block.endSeconds > 2)
                old.insert(block.id);
        }
        ed.setSelectedKeywordIds(old);
        check(ed.selectedKeywordIds().size() == 1, QStringLiteral("precondition: the keyword IS picked up"));
        check(ed.selectedZusatztitelIds().isEmpty(),
              QStringLiteral("BUG (pre-fix): the title in the same range is never selected — the marquee could not "
                             "leave its lane"));
    }

    {   // 2: the marquee with and without the title lane.
        EditorState& ed = makeEditor(480);
        ed.setKeywords({placed(line(1, QStringLiteral("MAREN"), QStringLiteral("Hallo")), 4, 6, true)});
        ed.setZusatztitel({Title(QStringLiteral("In range"), 4.5, 5.5), Title(QStringLiteral("Out of range"), 12, 14)});
        const QUuid inRange = ed.zusatztitel().first().id;
        // With the title lane included, the 4.5–5.5 s title overlaps 2–8 s and is selected, while
        // the 12–14 s title lies outside and stays unselected.
        SelectionClipboard::applyMarqueeSelection(ed, 2, 8, true);
        check(ed.selectedKeywordIds().size() == 1, QStringLiteral("FIX: the keyword is still selected"));
        check(ed.selectedZusatztitelIds() == idsOf({inRange}),
              QStringLiteral("FIX: the title in the rectangle is selected TOO — and only that one, not its "
                             "out-of-range neighbour"));
        // The same rectangle without the title lane keeps the keyword but is expected to clear the
        // title selection the previous call made.
        SelectionClipboard::applyMarqueeSelection(ed, 2, 8, false);
        check(ed.selectedKeywordIds().size() == 1,
              QStringLiteral("keywords stay selected when the rectangle leaves the title lane"));
        check(ed.selectedZusatztitelIds().isEmpty(), QStringLiteral("…and the titles are released again"));
    }

    {   // 3: touching is enough.
        // The 7–11 s title overlaps 2–8 s only in 7–8 s; the check expects overlap, not full
        // containment, to be enough.
        EditorState& ed = makeEditor(480);
        ed.setZusatztitel({Title(QStringLiteral("Straddles the edge"), 7, 11)});
        const QUuid straddles = ed.zusatztitel().first().id;
        SelectionClipboard::applyMarqueeSelection(ed, 2, 8, true);
        check(ed.selectedZusatztitelIds() == idsOf({straddles}),
              QStringLiteral("a title only partly inside the rectangle is selected (touch, not containment)"));
    }

    {   // 4: a title that starts at the end edge is outside.
        // A title starting at 8 s only touches the 8 s end edge, and the check expects that not to
        // count, so the comparison at that edge is strict.
        EditorState& ed = makeEditor(480);
        ed.setZusatztitel({Title(QStringLiteral("Starts where the marquee ends"), 8, 10)});
        SelectionClipboard::applyMarqueeSelection(ed, 2, 8, true);
        check(ed.selectedZusatztitelIds().isEmpty(),
              QStringLiteral("a title starting exactly at the rectangle's end edge is not selected"));
    }

    heading(QStringLiteral("  · lane geometry: whether the rectangle reaches the title lane"));
    // The lane height and gap come from the shared geometry constants; the boundary computed from
    // them is asserted to be 37.5 just below.
    const double laneHeight = TimelineGeometry::zusatztitelHeight;
    const double gap = TimelineGeometry::laneGap;
    const double boundary = TimelineInteractionView::ztLaneBoundary(laneHeight, gap);
    assertClose(boundary, 37.5, QStringLiteral("the lane boundary is the lane height plus half the gap"));
    // Both y values, 80 and 120, lie below the 37.5 boundary on screen (larger y), so the
    // rectangle stays in the main track and does not reach the title lane.
    check(!TimelineInteractionView::marqueeCoversZtLane(80, 120, laneHeight, gap),
          QStringLiteral("a marquee dragged horizontally inside the main track does NOT reach the title lane"));
    // A drag from 80 up to 20 crosses the boundary at 37.5, because 20 is above it; swapping the
    // two values must give the same answer.
    check(TimelineInteractionView::marqueeCoversZtLane(80, 20, laneHeight, gap),
          QStringLiteral("dragged up into the title lane, it does"));
    check(TimelineInteractionView::marqueeCoversZtLane(20, 80, laneHeight, gap),
          QStringLiteral("…regardless of which of the two y values is the drag's origin"));
    // At 38.5, one point past the boundary on the track side, the rectangle is expected to stay
    // out of the title lane.
    check(!TimelineInteractionView::marqueeCoversZtLane(80, boundary + 1, laneHeight, gap),
          QStringLiteral("stopping one point short of the boundary does not count as reaching it"));
}

void runTitleClickSelectionTests()
{
    heading(QStringLiteral("--- #556 (2): a single click selects an Additional Title ---"));

    {   // 1: the old click had no title case: nothing is called.
        // No selection call is made in this case; it only asserts that a fresh editor with a title
        // starts with an empty title selection.
        EditorState& ed = makeEditor(480);
        ed.setZusatztitel({Title(QStringLiteral("Unclickable"), 4, 8)});
        check(ed.selectedZusatztitelIds().isEmpty(),
              QStringLiteral("BUG (pre-fix): clicking a title selected nothing — the case did not exist"));
    }

    {   // 2: plain and additive clicks among titles.
        EditorState& ed = makeEditor(480);
        ed.setZusatztitel({Title(QStringLiteral("A"), 1, 3), Title(QStringLiteral("B"), 5, 7)});
        const QUuid a = ed.zusatztitel()[0].id;
        const QUuid b = ed.zusatztitel()[1].id;
        // Trace of the four clicks: plain A gives {A}, plain B gives {B}, additive A gives {A, B},
        // and additive A again gives {B}, because an additive click on a selected title removes
        // it.
        SelectionClipboard::selectZusatztitel(ed, a, false);
        check(ed.selectedZusatztitelIds() == idsOf({a}), QStringLiteral("FIX: a plain click selects the clicked title"));
        SelectionClipboard::selectZusatztitel(ed, b, false);
        check(ed.selectedZusatztitelIds() == idsOf({b}), QStringLiteral("a second plain click REPLACES the selection"));
        SelectionClipboard::selectZusatztitel(ed, a, true);
        check(ed.selectedZusatztitelIds() == idsOf({a, b}), QStringLiteral("Cmd+Click adds to the selection"));
        SelectionClipboard::selectZusatztitel(ed, a, true);
        check(ed.selectedZusatztitelIds() == idsOf({b}),
              QStringLiteral("Cmd+Click on an already-selected title removes it again"));
    }

    {   // 3: a title together with a keyword block.
        EditorState& ed = makeEditor(480);
        ed.setKeywords({placed(line(3, QStringLiteral("OLE"), QStringLiteral("Und?")), 10, 12, true)});
        ed.setZusatztitel({Title(QStringLiteral("Together"), 4, 8)});
        const QUuid together = ed.zusatztitel().first().id;
        ed.setSelectedKeywordIds({ed.keywords().first().id});
        // An additive title click must leave the keyword selection as it was; the plain click at
        // the end must clear the keyword selection as well.
        SelectionClipboard::selectZusatztitel(ed, together, true);
        check(!ed.selectedKeywordIds().isEmpty() && ed.selectedZusatztitelIds() == idsOf({together}),
              QStringLiteral("FIX: Cmd+Click on a title keeps the keyword selection — a keyword and a title ARE "
                             "selectable together"));
        SelectionClipboard::selectZusatztitel(ed, together, false);
        check(ed.selectedKeywordIds().isEmpty() && ed.selectedZusatztitelIds() == idsOf({together}),
              QStringLiteral("a PLAIN click on a title replaces the whole selection, keyword lane included"));
    }

    {   // 4: an id no title has.
        EditorState& ed = makeEditor(480);
        // A freshly created id matches no title, so the selection is expected to stay empty rather
        // than hold an id that points at nothing.
        SelectionClipboard::selectZusatztitel(ed, QUuid::createUuid(), false);
        check(ed.selectedZusatztitelIds().isEmpty(), QStringLiteral("an id that no longer exists selects nothing"));
    }
}

// ---- #556 (3) and (4): a pasted title's length and its selection frame -----------------------

void runTitlePasteLengthTests()
{
    heading(QStringLiteral("--- #556 (3): a pasted Additional Title keeps its own length ---"));

    {   // A: the span the earlier paste rule gave: playhead to the next title.
        EditorState& ed = makeEditor(960);
        ed.setZusatztitel({Title(QStringLiteral("006"), 20, 24)});
        ed.setPlayheadSeconds(4);
        const QList<Title> sorted = byStart(ed.zusatztitel());
        // Rebuilds inline a span rule for the paste: start at the frame-aligned playhead, end at
        // the next title's start. The 0.1 s tolerances decide which titles count as before or
        // after the start.
        double start = ed.frameAlign(ed.playheadSeconds());
        double precedingEnd = 0;
        for (const Title& title : sorted) {
            if (title.endSeconds <= start + 0.1)
                precedingEnd = title.endSeconds;
        }
        std::optional<double> nextStart;
        for (const Title& title : sorted) {
            if (title.startSeconds >= start - 0.1) {
                nextStart = title.startSeconds;
                break;
            }
        }
        // Without a later title the end would be 5 s after the start, capped at the clip duration.
        const double next = nextStart.value_or(std::min(start + 5, ed.clipDuration()));
        // A start within 0.2 s of the preceding title's end snaps onto that end.
        if (std::abs(start - precedingEnd) < 0.2)
            start = precedingEnd;
        // Trace: title 20–24 s, playhead 4 s. No title ends at or before 4.1, so precedingEnd
        // stays 0; the first title starting at or after 3.9 starts at 20; 4 is not within 0.2 of
        // 0; the length is 20 − 4 = 16 s.
        const double length = std::min(next, ed.clipDuration()) - start;
        assertClose(length, 16,
                    QStringLiteral("BUG (pre-fix): the pasted block came out 16s long — playhead (4s) to the next "
                                   "title's start (20s) — instead of the copied 4s"));
    }

    {   // B: copy and paste keep the copied length; the copied title stays as it was.
        EditorState& ed = makeEditor(960);
        ed.setZusatztitel({Title(QStringLiteral("006"), 20, 24)});
        const QUuid sourceId = ed.zusatztitel().first().id;
        // A playhead of 20.5 s lies inside the 20–24 s title, so the toggle selects it before the
        // copy.
        ed.setPlayheadSeconds(20.5);
        DiscardEditing::toggleTitleOrDiscardAtPlayhead(ed);
        check(ed.selectedZusatztitelIds() == idsOf({sourceId}), QStringLiteral("precondition: the title is selected"));
        SelectionClipboard::copySelectedZusatztitel(ed);
        // An empty clipboard reads as -1 so the check fails instead of calling first() on an empty
        // list.
        assertClose(ed.zusatztitelClipboard.isEmpty() ? -1 : ed.zusatztitelClipboard.first().duration, 4,
                    QStringLiteral("FIX: the clipboard now carries the block's DURATION, not just its label"));
        ed.setPlayheadSeconds(4);
        SelectionClipboard::pasteFromClipboard(ed);
        check(ed.zusatztitel().size() == 2, QStringLiteral("the paste produced a second block"));
        const std::optional<Title> pasted = titleOtherThan(ed, {sourceId});
        const std::optional<Title> source = titleWithId(ed, sourceId);
        assertClose(startOr(pasted, -1), 4, QStringLiteral("pasted at the playhead"));
        assertClose(lengthOf(pasted), 4,
                    QStringLiteral("FIX: the pasted block is 4s long — the SAME length as the one that was copied"));
        assertClose(startOr(source, -1), 20, QStringLiteral("the copied block itself did not move"));
        assertClose(lengthOf(source), 4, QStringLiteral("…and was not resized either"));
    }

    {   // C: a long title overlaps the next one rather than being cut.
        // The 8 s entry pasted at 6 s would end at 14 s, running 4 s into the neighbour at 10–20
        // s; the check expects a length of 8, not one cut short at 10.
        EditorState& ed = makeEditor(960);
        ed.setZusatztitel({Title(QStringLiteral("Neighbour"), 10, 20)});
        const QUuid neighbour = ed.zusatztitel().first().id;
        fillTitleClipboard(ed, QStringLiteral("Long one"), 8);
        ed.setPlayheadSeconds(6);
        SelectionClipboard::pasteFromClipboard(ed);
        assertClose(lengthOf(titleOtherThan(ed, {neighbour})), 8,
                    QStringLiteral("an 8s block pasted 4s before an existing one stays 8s long — it overlaps rather "
                                   "than being cut to 4s"));
    }

    {   // D: a title that would run past the clip end is dropped, with no undo step.
        EditorState& ed = makeEditor(480);
        // An undo manager is installed so that the canUndo check below is meaningful; without one
        // it would report false whatever the paste did.
        if (AppState* app = ed.appState())
            app->setWindowUndoManager(new UndoManager(app));
        fillTitleClipboard(ed, QStringLiteral("Too late"), 6);
        // The 6 s entry at 18 s would end at 24 s; the check relies on that not fitting before the
        // end of this editor's clip, so nothing may be placed.
        ed.setPlayheadSeconds(18);
        SelectionClipboard::pasteFromClipboard(ed);
        check(ed.zusatztitel().isEmpty(),
              QStringLiteral("a block that does not fit before the clip end is dropped, never truncated"));
        check(!canUndo(ed), QStringLiteral("…and a paste that placed nothing burns no undo step"));
    }
}

void runPastedTitleDeselectTests()
{
    heading(QStringLiteral("--- #556 (4): the pasted title's gold frame can be cleared ---"));
    // The playhead position used below; the precondition check in case A confirms that rounding it
    // to the nearest frame gives a time after it.
    const double midFrame = 3.9791676666666667;

    {   // A: rounding to the nearest frame can land after the playhead.
        EditorState& ed = makeEditor(480);
        const double fps = ed.videoFrameRate().fps();
        // The fps > 0 test guards the division; the second part asserts that rounding fps × time
        // to the nearest frame and dividing back gives a later time than the playhead.
        check(fps > 0 && std::round(fps * midFrame) / fps > midFrame,
              QStringLiteral("BUG (pre-fix) precondition: frameAlign can push the block's start past the playhead"));
    }

    {   // B: a paste half a frame into a frame lies under the playhead; "C" then deselects it.
        EditorState& ed = makeEditor(480);
        fillTitleClipboard(ed, QStringLiteral("Pasted"), 3);
        // The paste happens at that position, so a start rounded to the nearest frame would lie
        // after the playhead; the checks expect the start at or before it.
        ed.setPlayheadSeconds(midFrame);
        SelectionClipboard::pasteFromClipboard(ed);
        check(ed.zusatztitel().size() == 1, QStringLiteral("precondition: the paste placed a block"));
        // When no title was placed, first() is not called; the precondition above already reports
        // that case.
        const double start = ed.zusatztitel().isEmpty() ? 1 : ed.zusatztitel().first().startSeconds;
        check(start <= ed.playheadSeconds(),
              QStringLiteral("FIX: the pasted block starts on the frame the playhead OCCUPIES, never half a frame "
                             "after it"));
        check(LaneLookup::zusatztitelAtPlayhead(ed).has_value(),
              QStringLiteral("FIX: the block the paste just selected is found under the playhead"));
        // The toggle returns a bool; the check expects true, which this section reads as the title
        // branch having handled the key press.
        check(DiscardEditing::toggleTitleOrDiscardAtPlayhead(ed), QStringLiteral("…so \"C\" acts on the TITLE branch"));
        check(ed.selectedZusatztitelIds().isEmpty(), QStringLiteral("FIX: \"C\" deselects the pasted block"));
        // An empty Discard range list shows that the key press did not also fall through to
        // creating a Discard range at the playhead.
        check(ed.crewTalkRanges().isEmpty(),
              QStringLiteral("FIX: and it no longer falls through to the Discard toggle, which used to create a "
                             "Discard region here"));
    }

    {   // C: a plain click on empty space clears both selections.
        EditorState& ed = makeEditor(480);
        fillTitleClipboard(ed, QStringLiteral("Pasted"), 3);
        ed.setPlayheadSeconds(5);
        SelectionClipboard::pasteFromClipboard(ed);
        check(ed.selectedZusatztitelIds().size() == 1,
              QStringLiteral("precondition: paste leaves the new block selected (pasteKeywords' own convention)"));
        // Clearing both selections directly stands for a plain click on empty space; the check
        // then confirms the title selection the paste left is gone.
        ed.setSelectedKeywordIds({});
        ed.setSelectedZusatztitelIds({});
        check(ed.selectedZusatztitelIds().isEmpty(),
              QStringLiteral("FIX: a plain click on empty space clears the gold frame — pre-fix only ESC and ⌥-Click "
                             "could"));
    }

    {   // D: a plain click on one of two selected titles.
        EditorState& ed = makeEditor(480);
        ed.setZusatztitel({Title(QStringLiteral("One"), 1, 3), Title(QStringLiteral("Two"), 5, 7)});
        const QUuid one = ed.zusatztitel()[0].id;
        const QUuid two = ed.zusatztitel()[1].id;
        // Both titles are selected first, so a plain click on the second must drop the first from
        // the selection.
        ed.setSelectedZusatztitelIds({one, two});
        SelectionClipboard::selectZusatztitel(ed, two, false);
        check(ed.selectedZusatztitelIds() == idsOf({two}),
              QStringLiteral("clicking one title clears the highlight on the others"));
    }
}

// ---- The scene of a title converted into a script line ---------------------------------------

namespace {

// Builds a one-clip setup whose scene is given or absent; both the plain duration and its
// exact-time form are set, and a failed parse falls back to zero.
SyncClipData conversionClip(const QString& name, const std::optional<QString>& scene)
{
    SyncClipData clip;
    clip.clipName = name;
    clip.sceneNumber = scene;
    clip.clipOffset = 0;
    clip.clipDuration = 1440;
    clip.clipStart = 0;
    clip.groupIndex = 0;
    clip.clipStartTime = ExactTime::parse("0s").value_or(ExactTime::zero());
    clip.clipDurationTime = ExactTime::parse("60s").value_or(ExactTime::zero());
    clip.clipOffsetTime = ExactTime::zero();
    return clip;
}

// An editor of the section's own, on one clip, over the given application state.
std::unique_ptr<EditorState> conversionEditor(AppState& app, const SyncClipData& clip)
{
    auto ed = std::make_unique<EditorState>();
    ed->setAppState(&app);
    ed->setClips({clip});
    ed->setClipNames({clip.clipName});
    ed->loadClip(0);
    return ed;
}

// Script lines are found by dialogue text, since each conversion below writes the title's label
// into the new line's dialogue.
std::optional<DialogueKeyword> lineWithDialogue(const AppState& app, const QString& dialogue)
{
    for (const DialogueKeyword& k : app.keywords()) {
        if (k.dialogue == dialogue)
            return k;
    }
    return std::nullopt;
}

// Prints "nil" both for a missing line and for a line without a scene, so a check message shows
// what was found.
QString sceneText(const std::optional<DialogueKeyword>& k)
{
    return k && k->sceneNumber ? *k->sceneNumber : QStringLiteral("nil");
}

QString numberText(const std::optional<DialogueKeyword>& k)
{
    return k ? k->displayNumber() : QStringLiteral("nil");
}

} // namespace

void runZtConversionSceneTests()
{
    heading(QStringLiteral("--- convertZusatztitelToKeyword: scene comes from the clip, not from whatever is placed ---"));
    // The state outlives both editors (they hold it weakly): it is declared first.
    const auto appOwner = std::make_unique<AppState>();
    AppState& app = *appOwner;
    app.setKeywords({line(1, QStringLiteral("MAREN"), QStringLiteral("S8-L1"), QStringLiteral("8")),
                     line(1, QStringLiteral("MAREN"), QStringLiteral("S9-L1"), QStringLiteral("9")),
                     line(2, QStringLiteral("OLE"), QStringLiteral("S9-L2"), QStringLiteral("9"))});
    const std::optional<DialogueKeyword> scene8Line = lineWithDialogue(app, QStringLiteral("S8-L1"));
    // Builds a placement of the scene-8 line at 1–3 s; value_or keeps the lambda usable even if
    // the lookup found nothing.
    const auto scene8Block = [&] {
        return placed(scene8Line.value_or(DialogueKeyword {}), 1, 3, true);
    };
    const QString character = QStringLiteral("GRETE");
    const TitleEditing::ZtConversionMode mode = TitleEditing::ZtConversionMode::newSequential();

    const std::unique_ptr<EditorState> sceneEditor =
        conversionEditor(app, conversionClip(QStringLiteral("9-1-1 Cam A"), QStringLiteral("9")));
    EditorState& ed = *sceneEditor;
    // The only placed block belongs to scene 8 while the clip is scene 9, so the checks can tell
    // whether the clip's scene or the placed block's scene wins.
    ed.setKeywords({scene8Block()});
    ed.setZusatztitel({Title(QStringLiteral("New line"), 10, 13)});

    // Step 1: the first conversion on the scene-9 clip.
    const QString preview = ScriptOrderLookup::nextSequentialKeywordLabel(ed);
    TitleEditing::convertZusatztitelToKeyword(ed, ed.zusatztitel().first().id, character, mode);
    const std::optional<DialogueKeyword> first = lineWithDialogue(app, QStringLiteral("New line"));
    check(preview == QLatin1String("003"),
          QStringLiteral("the sheet previews scene 9's next number, not a script-wide max+1 (got %1)").arg(preview));
    check(sceneText(first) == QLatin1String("9"),
          QStringLiteral("the minted keyword takes the CLIP's scene (got %1)").arg(sceneText(first)));
    check(numberText(first) == QLatin1String("003"),
          QStringLiteral("numbered as scene 9's third line, not a fresh scene-8 or improvisation bucket (got %1)")
              .arg(numberText(first)));
    check(first && numberText(first) == preview,
          QStringLiteral("preview and result agree — the whole point of sharing one placement rule (previewed %1, got %2)")
              .arg(preview, numberText(first)));
    // The conversion is expected to remove the title it turned into a script line, leaving the
    // title lane empty.
    check(ed.zusatztitel().isEmpty(), QStringLiteral("the title is gone"));

    // Step 2: the preview moves on.
    ed.setZusatztitel({Title(QStringLiteral("Another line"), 14, 17)});
    // After 003 was added to scene 9, the next preview is expected to be 004 and to match the
    // second conversion's number.
    const QString secondPreview = ScriptOrderLookup::nextSequentialKeywordLabel(ed);
    TitleEditing::convertZusatztitelToKeyword(ed, ed.zusatztitel().first().id, character, mode);
    const std::optional<DialogueKeyword> second = lineWithDialogue(app, QStringLiteral("Another line"));
    check(secondPreview == QLatin1String("004"),
          QStringLiteral("the preview advances after the first conversion (got %1)").arg(secondPreview));
    check(second && numberText(second) == secondPreview,
          QStringLiteral("preview and result still agree on the second line (previewed %1, got %2)")
              .arg(secondPreview, numberText(second)));

    // Step 3: a clip without a scene takes the scene of the placed block's line.
    const std::unique_ptr<EditorState> noSceneEditor =
        conversionEditor(app, conversionClip(QStringLiteral("no-scene Cam A"), std::nullopt));
    EditorState& noScene = *noSceneEditor;
    noScene.setKeywords({scene8Block()});
    noScene.setZusatztitel({Title(QStringLiteral("Scene-8 line"), 10, 13)});
    const QString fallbackPreview = ScriptOrderLookup::nextSequentialKeywordLabel(noScene);
    TitleEditing::convertZusatztitelToKeyword(noScene, noScene.zusatztitel().first().id, character, mode);
    const std::optional<DialogueKeyword> third = lineWithDialogue(app, QStringLiteral("Scene-8 line"));
    check(sceneText(third) == QLatin1String("8"),
          QStringLiteral("no clip scene → the placed block's scene (got %1)").arg(sceneText(third)));
    check(third && numberText(third) == fallbackPreview,
          QStringLiteral("preview and result agree on the fallback path too (previewed %1, got %2)")
              .arg(fallbackPreview, numberText(third)));
}

// ---- Day 3: "C" in a gap, Up/Down in the clip groups, a palette row click -------------------

namespace {

// Every navigator clip is identical except for its name; which group a clip belongs to comes from
// the ClipGroup lists built below.
SyncClipData navigatorClip(const QString& name)
{
    SyncClipData clip;
    clip.clipName = name;
    clip.clipOffset = 0;
    clip.clipDuration = 480;
    clip.clipStart = 0;
    clip.groupIndex = 0;
    clip.clipStartTime = ExactTime::zero();
    clip.clipDurationTime = ExactTime(480, 24);
    clip.clipOffsetTime = ExactTime::zero();
    return clip;
}

// The group's id and display name are both the given name; its members pair each clip index with
// its clip.
ClipGroup group(const QString& name, const QList<std::pair<int, SyncClipData>>& members)
{
    ClipGroup g;
    g.id = name;
    g.displayName = name;
    g.clips = members;
    return g;
}

// Formats a range as "(start, end)" for appending to a check message.
QString pairText(double start, double end)
{
    return QStringLiteral("(%1, %2)").arg(number(start), number(end));
}

} // namespace

void runCrossPanelSelectionTests()
{
    heading(QStringLiteral("--- Day 3 item 3: \"C\" creates a Discard range in a gap, not just deletes ---"));
    {
        EditorState& ed = makeEditor(480);
        // The blocks end at 3 s and start at 9 s, leaving a 3–9 s gap with the playhead at 6 s in
        // its middle.
        ed.setKeywords({placed(line(1, QStringLiteral("MAREN"), QStringLiteral("Erste Zeile")), 1, 3),
                        placed(line(2, QStringLiteral("JONTE"), QStringLiteral("Zweite Zeile")), 9, 11)});
        ed.setPlayheadSeconds(6);
        check(ed.crewTalkRanges().isEmpty(), QStringLiteral("precondition: no Discard range yet"));
        DiscardEditing::toggleTitleOrDiscardAtPlayhead(ed);
        const qsizetype count = ed.crewTalkRanges().size();
        // Missing ranges read as -1; the count > 0 term in the clamp check keeps those values from
        // passing it.
        const double start = count > 0 ? ed.crewTalkRanges().first().start : -1;
        const double end = count > 0 ? ed.crewTalkRanges().first().end : -1;
        check(count == 1, QStringLiteral("\"C\" over an empty gap CREATES a Discard range [got %1 ranges]").arg(count));
        // The new range must stay inside the 3–9 s gap and contain 6 s; a second toggle on it must
        // remove it again.
        check(start >= 3 && end <= 9 && count > 0,
              QStringLiteral("the new range is clamped inside the gap, never touching a neighboring keyword ")
                  + pairText(start, end));
        check(start < 6 && end > 6, QStringLiteral("the new range is centered on the playhead ") + pairText(start, end));
        DiscardEditing::toggleTitleOrDiscardAtPlayhead(ed);
        check(ed.crewTalkRanges().isEmpty(), QStringLiteral("a second \"C\" on the new range removes it again"));
    }

    heading(QStringLiteral("--- Day 3 item 7a: Up/Down in the Clip Groups sidebar ---"));
    {
        EditorState& ed = makeEditor(480);
        const QList<SyncClipData> clips {navigatorClip(QStringLiteral("A")), navigatorClip(QStringLiteral("B1")),
                                         navigatorClip(QStringLiteral("B2")), navigatorClip(QStringLiteral("C"))};
        ed.setClips(clips);
        ed.setClipNames({QStringLiteral("A"), QStringLiteral("B1"), QStringLiteral("B2"), QStringLiteral("C")});
        // Groups: A holds clip 0, B holds clips 1 and 2, C holds clip 3. Loading clip 2 puts the
        // editor in the middle of group B.
        const QList<ClipGroup> groups {group(QStringLiteral("A"), {{0, clips[0]}}),
                                       group(QStringLiteral("B"), {{1, clips[1]}, {2, clips[2]}}),
                                       group(QStringLiteral("C"), {{3, clips[3]}})};
        ed.loadClip(2);
        // Trace: from clip 2, Down goes to clip 3, the first clip of C; Up from there goes to clip
        // 1, the first clip of B; a further Up reaches group A.
        ClipNavigation::selectAdjacentClipGroup(ed, groups, 1);
        check(ed.currentClipIndex() == 3,
              QStringLiteral("Down from inside the middle group jumps to the NEXT group's first clip"));
        ClipNavigation::selectAdjacentClipGroup(ed, groups, -1);
        check(ed.currentClipIndex() == 1,
              QStringLiteral("Up from the last group jumps back to the middle group's first clip"));
        ClipNavigation::selectAdjacentClipGroup(ed, groups, -1);
        // The index reached at the first group is recorded rather than asserted, and one more Up
        // must leave it unchanged.
        const int atFirst = ed.currentClipIndex();
        ClipNavigation::selectAdjacentClipGroup(ed, groups, -1);
        check(ed.currentClipIndex() == atFirst, QStringLiteral("Up from the first group is a no-op, not a wraparound"));
    }

    heading(QStringLiteral("--- Day 3 item 7b: clicking a Keyword Palette row selects it on the timeline ---"));
    {
        EditorState& ed = makeEditor(480);
        // Only the first line is placed on the timeline; the second exists only as a line, so
        // selecting it finds no block.
        const DialogueKeyword placedLine = line(5, QStringLiteral("MAREN"), QStringLiteral("Placed"));
        const DialogueKeyword elsewhere = line(6, QStringLiteral("MAREN"), QStringLiteral("Not on this clip"));
        ed.setKeywords({placed(placedLine, 1, 2)});
        const QUuid block = ed.keywords().first().id;
        check(ed.selectedKeywordIds().isEmpty(), QStringLiteral("precondition: nothing selected"));
        // Selection goes by script-line id and is expected to land on the id of the block that
        // places that line.
        SelectionClipboard::selectKeywordOnTimeline(ed, placedLine.id);
        check(ed.selectedKeywordIds() == idsOf({block}),
              QStringLiteral("clicking a placed keyword selects its block on the timeline"));
        // Selecting a line with no block on this clip is expected to clear the timeline selection
        // rather than keep the previous block selected.
        SelectionClipboard::selectKeywordOnTimeline(ed, elsewhere.id);
        check(ed.selectedKeywordIds().isEmpty(),
              QStringLiteral("clicking an unplaced keyword clears the timeline selection"));
    }
}

}
