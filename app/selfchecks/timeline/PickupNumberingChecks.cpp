// The mini-timeline interaction sections on where ⌘G and ⌘+drag take their line from the blocks
// next to them: the run after a repeated line (a pickup) continues, a selected pair moves as one
// undo step, and a ⌘+drag never hands out a line in front of its own left neighbour.
#include "selfchecks/timeline/MiniTimelineInteractionTests.h"
#include "selfchecks/timeline/ScriptedLaneFixture.h"

#include "editor/drag/DragCommit.h"
#include "editor/editing/EditGate.h"
#include "editor/editing/KeywordPlacement.h"
#include "selfchecks/HarnessText.h"
#include "views/timeline/TimelineInteractionView.h"

#include <functional>

namespace MiniTimelineInteractionTests {

namespace {

using namespace ScriptedLaneFixture;

// Bundles the editor a scenario works on with a map from script line number to that line's id, so
// checks can ask whether a block carries a given numbered line; the editor pointer does not own
// the editor.
struct Scene {
    EditorState* editor = nullptr;
    QHash<qint64, QUuid> ids;
};

// A 120 s clip, a plain undo manager, lines 1…n ("Line i", no provenance), the blocks as placed.
Scene scriptedScene(qint64 n, const QList<NumberedPlacement>& placed, const QString& speaker)
{
    EditorState& editor = makeEditor(2880);
    installUndoManager(editor);
    QList<DialogueKeyword> lines;
    // The ids map is filled inside the loop so that entry i is the id of exactly the line appended
    // as "Line i".
    Scene s{&editor, {}};
    for (qint64 i = 1; i <= n; ++i) {
        DialogueKeyword l = line(i, speaker);
        l.provenance.reset();
        lines.append(l);
        s.ids.insert(i, l.id);
    }
    setScript(editor, lines);
    // The script is set first and the same number-to-id map is handed to place, so each
    // NumberedPlacement's number resolves to a line that is already in the script.
    place(editor, s.ids, placed);
    return s;
}

// Builds the same scene as adjacentScene; the two differ only in the speaker string given to every
// line.
Scene pickupScene(qint64 n, const QList<NumberedPlacement>& placed)
{
    return scriptedScene(n, placed, QStringLiteral("ZELLIN"));
}

Scene adjacentScene(qint64 n, const QList<NumberedPlacement>& placed)
{
    return scriptedScene(n, placed, QStringLiteral("BRUNKA"));
}

// Reads back the display text of the line whose block covers time t, or the nil text when no block
// is there; the scenarios compare this against strings such as "005".
QString at(const EditorState& editor, double t)
{
    return displayOrNil(lineAt(editor, t));
}

// Presses ⌘G at time t by moving the playhead first, because the insert works from the current
// playhead position.
void commandG(EditorState& editor, double t)
{
    editor.setPlayheadSeconds(t);
    KeywordPlacement::insertMissingKeywordAtPlayhead(editor);
}

void scenarioTitle(const QString& text)
{
    heading(QStringLiteral("  · ") + text);
}

// False for a missing block; otherwise true only when the block's line id is the id recorded for
// that script number, so a block showing the right number on a different line fails.
bool carriesLine(const std::optional<EditorKeyword>& block, const Scene& s, qint64 number)
{
    return block && block->keywordId == s.ids.value(number);
}

// A plain move drag committed as the view commits it, without snapping.
void performMove(EditorState& editor, const QUuid& grab, double deltaSec)
{
    // The snapshot is taken from the lane as it stands, and the selection group is asked from the
    // view, so every selected block travels with the grabbed one.
    DragSession session;
    session.kind = DragEngineKind::moveKeyword(grab);
    session.snapshot.keywords = editor.keywords();
    session.snapshot.clipDuration = editor.clipDuration();
    session.snapshot.fps = 24;
    session.snapRadiusSec = 0.25;
    session.selectionGroupIds = TimelineInteractionView::selectionGroup(session.kind, editor.selectedKeywordIds(),
                                                                        editor.selectedZusatztitelIds());
    // Undo is registered before the committed keywords are applied; inside a gesture this makes
    // the whole drag a single undo step.
    EditGate::registerUndo(editor);
    const DragCommitResult result = TimelineDragEngine::commit(session, deltaSec, false);
    EditGate::applyDragCommit(editor, result.keywords, std::nullopt, std::nullopt);
}

// Wraps the action in one undo group, so everything it changes comes back with a single undo.
void gesture(UndoManager* manager, const std::function<void()>& action)
{
    manager->beginUndoGrouping();
    action();
    manager->endUndoGrouping();
}

// Finds a block by its own block id rather than by time, because after a move the blocks are no
// longer where blockAt would look; returns nullopt when no block has that id.
std::optional<EditorKeyword> withId(const EditorState& editor, const QUuid& id)
{
    for (const EditorKeyword& block : editor.keywords()) {
        if (block.id == id)
            return block;
    }
    return std::nullopt;
}

// Formats a block's start and end for failure messages, or "nil" when the block was not found.
QString pairText(const std::optional<EditorKeyword>& block)
{
    return block ? ValueFormatter::format(QList<double>{block->startSeconds, block->endSeconds}) : QStringLiteral("nil");
}

// Each entry is number, start, end: 004–007 lie back to back from 2 s to 18 s, then 004 repeats at
// 24–28, leaving 18–24 and everything after 28 free.
const QList<NumberedPlacement> pickupTake{{4, 2, 6}, {5, 6, 10}, {6, 10, 14}, {7, 14, 18}, {4, 24, 28}};
// 005 at 10–20, 007 at 40–50 and 006 at 60–70, so 006 sits to the right of 007.
const QList<NumberedPlacement> outOfOrderAhead{{5, 10, 20}, {7, 40, 50}, {6, 60, 70}};

// The pickup take plus an 008 at 40–44, which becomes the right-hand neighbour of a block placed
// at 32 s.
QList<NumberedPlacement> pickupTakeWith008()
{
    return pickupTake + QList<NumberedPlacement>{{8, 40, 44}};
}

// Scenario 5 of the pickup section: the repeated 004 and its ⌘G continuation as one pair.
void pairMoveScenario()
{
    scenarioTitle(QStringLiteral("#611 × #612: the repeated 004 and its ⌘G continuation move as ONE pair"));
    const Scene s = pickupScene(10, pickupTake);
    EditorState& e = *s.editor;
    // When no undo manager can be installed, every label below is reported as not run, so the
    // outcome list keeps the same entries either way.
    UndoManager* manager = installUndoManager(e, false);
    const QStringList labels{
        QStringLiteral("two blocks of the SAME script line are two different blocks"),
        QStringLiteral("the grabbed repeat moved −2 s and kept 4 s"),
        QStringLiteral("the selected 005 travelled with it and kept its length"),
        QStringLiteral("the FIRST 004 — same script line, not selected — did not move"),
        QStringLiteral("the first attempt's 005 did not move either"),
        QStringLiteral("both moved blocks still carry their own script lines"),
        QStringLiteral("no block was lost or duplicated by the move"),
        QStringLiteral("the selection survives the commit"),
        QStringLiteral("⌘G after the move continues from the moved 005"),
        QStringLiteral("one ⌘Z takes the whole pair move back"),
    };
    if (!manager) {
        for (const QString& label : labels)
            notRun(label + QStringLiteral(" (no application state for the undo manager)"));
        return;
    }
    // ⌘G at 32 s, behind the repeat that ends at 28; the block it adds is the continuation moved
    // below.
    e.setPlayheadSeconds(32);
    gesture(manager, [&] { KeywordPlacement::insertMissingKeywordAtPlayhead(e); });
    const std::optional<EditorKeyword> repeat = blockAt(e, 24);
    const std::optional<EditorKeyword> continuation = blockAt(e, 32);
    const std::optional<EditorKeyword> first = blockAt(e, 2);
    if (!repeat || !continuation || !first) {
        for (const QString& label : labels)
            notRun(label + QStringLiteral(" (the repeat at 24 s, the ⌘G block at 32 s or the first 004 at 2 s is missing)"));
        return;
    }
    check(repeat->keywordId == first->keywordId && repeat->id != first->id, labels[0]);
    // The continuation's length is saved before the move so the check after it can compare against
    // it.
    const double length = continuation->endSeconds - continuation->startSeconds;
    e.setSelectedKeywordIds({repeat->id, continuation->id});
    // A −2 s move turns the repeat's 24–28 into 22–26 and moves the continuation's start from 32
    // to 30.
    gesture(manager, [&] { performMove(e, repeat->id, -2); });
    const std::optional<EditorKeyword> movedRepeat = withId(e, repeat->id);
    const std::optional<EditorKeyword> movedContinuation = withId(e, continuation->id);
    check(movedRepeat && std::abs(movedRepeat->startSeconds - 22) < 1e-9 && std::abs(movedRepeat->endSeconds - 26) < 1e-9,
          labels[1] + QStringLiteral(" (got ") + pairText(movedRepeat) + QLatin1Char(')'));
    check(movedContinuation && std::abs(movedContinuation->startSeconds - 30) < 1e-9
              && std::abs((movedContinuation->endSeconds - movedContinuation->startSeconds) - length) < 1e-9,
          labels[2] + QStringLiteral(" (got ") + pairText(movedContinuation) + QLatin1Char(')'));
    // The unselected blocks at 2 s and 6 s must still end at 6 and 10, showing the group did not
    // reach the other copy of 004.
    const std::optional<EditorKeyword> at2 = blockAt(e, 2);
    check(at2 && at2->id == first->id && at2->endSeconds == 6, labels[3]);
    const std::optional<EditorKeyword> at6 = blockAt(e, 6);
    check(carriesLine(at6, s, 5) && at6->endSeconds == 10, labels[4]);
    check(carriesLine(movedRepeat, s, 4) && carriesLine(movedContinuation, s, 5), labels[5]);
    // Five placed blocks plus the one ⌘G added make six; any other count means the move dropped or
    // copied a block.
    check(e.keywords().size() == 6, labels[6]);
    check(e.selectedKeywordIds() == QSet<QUuid>{repeat->id, continuation->id}, labels[7]);
    // The moved continuation ends at 30 + length, so this puts the playhead one second behind it;
    // with a 4 s block it would be 35 s against a block at 30–34.
    const double behind = length + 30 + 1;
    e.setPlayheadSeconds(behind);
    gesture(manager, [&] { KeywordPlacement::insertMissingKeywordAtPlayhead(e); });
    assertEqual(at(e, behind), QStringLiteral("006"), labels[8]);
    // The first undo removes the later ⌘G block and the second takes back the pair move, after
    // which both blocks must be found at their original 24 s and 32 s.
    EditGate::performUndo(e);
    EditGate::performUndo(e);
    const std::optional<EditorKeyword> back24 = blockAt(e, 24);
    const std::optional<EditorKeyword> back32 = blockAt(e, 32);
    check(back24 && back24->id == repeat->id && back32 && back32->id == continuation->id, labels[9]);
}

} // namespace

void runPickupRepeatTests()
{
    heading(QStringLiteral("--- #611: ⌘G continues the run after a repeated line (pickup) ---"));

    scenarioTitle(QStringLiteral("the reporter's clip: 004-007 labelled, the take restarts on 004, playhead behind it"));
    {
        const Scene s = pickupScene(10, pickupTake);
        // The playhead at 32 s is behind the repeated 004 (24–28) and in front of nothing, so the
        // answer comes from the repeat rather than from the free lines.
        commandG(*s.editor, 32);
        assertEqual(at(*s.editor, 32), QStringLiteral("005"),
                    QStringLiteral("⌘G behind the repeated 004 inserts 005 — the line that follows it in the script, not "
                                   "the highest still-free one"));
        QStringList walk{at(*s.editor, 32)};
        // Each press lands right after the block the previous press laid down, so the run is
        // expected to continue one line per press.
        for (const double t : {36.0, 40.0}) {
            commandG(*s.editor, t);
            walk << at(*s.editor, t);
        }
        assertEqual(walk.join(QLatin1Char(',')), QStringLiteral("005,006,007"),
                    QStringLiteral("…and keeps walking the repeated run in order"));
        // The script held 10 lines when the scene was built, so any other count means a line was
        // added.
        check(lineCount(*s.editor) == 10, QStringLiteral("…without minting a single line into the script"));
    }

    scenarioTitle(QStringLiteral("the same take with the next title already sitting behind the playhead"));
    {
        const Scene s = pickupScene(10, pickupTakeWith008());
        commandG(*s.editor, 32);
        assertEqual(at(*s.editor, 32), QStringLiteral("005"),
                    QStringLiteral("⌘G still answers 005, with 008 already placed behind it"));
    }

    scenarioTitle(QStringLiteral("the #336/#338/#339 guard the free-line search used to carry"));
    {
        const Scene s = pickupScene(10, outOfOrderAhead);
        // The press at 25 s lies between 005 (ends at 20) and 007 (starts at 40); the lane must
        // still hold its three blocks afterwards.
        commandG(*s.editor, 25);
        check(s.editor->keywords().size() == 3,
              QStringLiteral("an out-of-order 006 AHEAD of the playhead is still not duplicated (#336/#338/#339)"));
        // With 005 and 006 as the neighbours no script line fits between them, so the lane must
        // keep its two blocks.
        const Scene s2 = pickupScene(10, {{5, 10, 20}, {6, 40, 50}});
        commandG(*s2.editor, 25);
        check(s2.editor->keywords().size() == 2, QStringLiteral("nothing fits between a placed 005 and a placed 006 — still a no-op"));
        // With 001 at 10–12 and 005 at 30–32, presses at 14, 20 and 25 each take the next line
        // after the block to their left, filling 002, 003, 004.
        const Scene s3 = pickupScene(10, {{1, 10, 12}, {5, 30, 32}});
        QStringList walk;
        for (const double t : {14.0, 20.0, 25.0}) {
            commandG(*s3.editor, t);
            walk << at(*s3.editor, t);
        }
        assertEqual(walk.join(QLatin1Char(',')), QStringLiteral("002,003,004"),
                    QStringLiteral("the no-repeat walk is untouched (#463/#502)"));
    }

    scenarioTitle(QStringLiteral("a repeat behind the anchor does not reach the ⌘+drag either"));
    {
        const Scene s = pickupScene(10, pickupTakeWith008());
        // The drag 32–36 sits between the repeat at 24–28 and the 008 at 40–44; the expected 007
        // is the line directly before 008.
        KeywordPlacement::addKeywordByDrag(*s.editor, 32, 36);
        assertEqual(at(*s.editor, 32), QStringLiteral("007"),
                    QStringLiteral("⌘+drag still takes the line in front of the successor (#552), repeat or no repeat"));
    }

    pairMoveScenario();

    scenarioTitle(QStringLiteral("#611, the deliberately unchanged geometry: every block in front is a gap fill"));
    {
        const QList<NumberedPlacement> repeatAnd008{{4, 24, 28}, {8, 40, 44}};
        const Scene s = pickupScene(10, repeatAnd008);
        // Marks the first lane entry as having filled a gap from its successor; the second scene
        // below is built identically without this flag, so the two answers differ only by it.
        s.editor->mutateKeywords([](QList<EditorKeyword>& lane) {
            if (!lane.isEmpty())
                lane.first().filledGapFromSuccessor = true;
        });
        commandG(*s.editor, 32);
        assertEqual(at(*s.editor, 32), QStringLiteral("007"),
                    QStringLiteral("no anchor → the highest free line in front of the successor (#506/#552), not the "
                                   "repeat's continuation"));
        const Scene s2 = pickupScene(10, repeatAnd008);
        commandG(*s2.editor, 32);
        assertEqual(at(*s2.editor, 32), QStringLiteral("005"),
                    QStringLiteral("…and with the 004 as an anchor, ⌘G continues the run (#611)"));
    }
}

void runAdjacentBlockNumberingTests()
{
    heading(QStringLiteral("--- #623 / #625: the number comes from the adjacent block, not from a global used-set ---"));

    // Three lanes share 002–004 at 2–14 and differ only in the block at 40–44 (a repeated 004, a
    // 003 or a 002); twoLines places 001 and 002 at 10 s and 40 s.
    const QList<NumberedPlacement> restartOn004{{2, 2, 6}, {3, 6, 10}, {4, 10, 14}, {4, 40, 44}};
    const QList<NumberedPlacement> successor003{{2, 2, 6}, {3, 6, 10}, {4, 10, 14}, {3, 40, 44}};
    const QList<NumberedPlacement> successor002{{2, 2, 6}, {3, 6, 10}, {4, 10, 14}, {2, 40, 44}};
    const QList<NumberedPlacement> twoLines{{1, 10, 12}, {2, 40, 42}};

    scenarioTitle(QStringLiteral("#623: ⌘G in front of 002, with 001 parked at the far end"));
    {
        // 002 sits at 10–14 and 001 already sits far to the right at 60–64; the press at 6 s is in
        // front of 002.
        const Scene s = adjacentScene(10, {{2, 10, 14}, {1, 60, 64}});
        commandG(*s.editor, 6);
        assertEqual(at(*s.editor, 6), QStringLiteral("001"),
                    QStringLiteral("⌘G in front of 002 inserts 001 — the line directly in front of the successor, placed "
                                   "elsewhere or not"));
        check(carriesLine(blockAt(*s.editor, 6), s, 1), QStringLiteral("…the script's own 001, not a new line wearing that number"));
        check(lineCount(*s.editor) == 10, QStringLiteral("…and mints nothing into the script"));
        check(carriesLine(blockAt(*s.editor, 60), s, 1), QStringLiteral("…and the stray 001 at the far end is left exactly where it was"));
    }

    scenarioTitle(QStringLiteral("…and the same press with 001 genuinely free is unchanged (#506)"));
    {
        const Scene s = adjacentScene(10, {{2, 10, 14}});
        commandG(*s.editor, 6);
        assertEqual(at(*s.editor, 6), QStringLiteral("001"), QStringLiteral("a free 001 is still the answer — the two rules agree here"));
    }

    scenarioTitle(QStringLiteral("…and the #336/#338/#339 guard still governs a press WITH an anchor"));
    {
        const Scene s = adjacentScene(10, outOfOrderAhead);
        commandG(*s.editor, 25);
        check(s.editor->keywords().size() == 3,
              QStringLiteral("an out-of-order 006 ahead of the playhead is still not duplicated when an anchor exists"));
    }

    scenarioTitle(QStringLiteral("…and a successor that is the script's own first line still beeps"));
    {
        // The only neighbour is 001 and nothing precedes it in the script, so the press must leave
        // the single block alone.
        const Scene s = adjacentScene(10, {{1, 10, 14}});
        commandG(*s.editor, 6);
        check(s.editor->keywords().size() == 1, QStringLiteral("nothing comes before 001, so ⌘G in front of it is still a no-op"));
    }

    scenarioTitle(QStringLiteral("#625: ⌘+drag behind 004, with the take restarting on 004 further right"));
    {
        const Scene s = adjacentScene(10, restartOn004);
        // The drag 20–30 lies between the 004 at 10–14 and the repeated 004 at 40–44.
        KeywordPlacement::addKeywordByDrag(*s.editor, 20, 30);
        const QString got = at(*s.editor, 20);
        check(got != QStringLiteral("003"),
              QStringLiteral("a ⌘+drag behind 004 does not lay 003 down to its right (#625) [got ") + got + QLatin1Char(']'));
        assertEqual(got, QStringLiteral("004"),
                    QStringLiteral("…it repeats the line in front of the drag, which is what #608's 'wieder die 001' asks for"));
        check(lineCount(*s.editor) == 10, QStringLiteral("…and mints nothing into the script"));
        check(carriesLine(blockAt(*s.editor, 20), s, 4), QStringLiteral("…the script's own 004"));
    }

    scenarioTitle(QStringLiteral("…the same shape where the successor repeats a LOWER line"));
    {
        const Scene s = adjacentScene(10, successor003);
        KeywordPlacement::addKeywordByDrag(*s.editor, 20, 30);
        assertEqual(at(*s.editor, 20), QStringLiteral("004"), QStringLiteral("a drag behind 004 never reaches back to 002 either"));
    }

    scenarioTitle(QStringLiteral("…and the repeat branch is otherwise untouched (#552 / #608)"));
    {
        // A two-line script with 001 at 10–12 and 002 at 40–42; a drag at 20–30 is expected to
        // repeat 001.
        const Scene s = adjacentScene(2, twoLines);
        KeywordPlacement::addKeywordByDrag(*s.editor, 20, 30);
        assertEqual(at(*s.editor, 20), QStringLiteral("001"), QStringLiteral("#608's repeat of 001 is unchanged"));
        const Scene s2 = adjacentScene(10, pickupTakeWith008());
        KeywordPlacement::addKeywordByDrag(*s2.editor, 32, 36);
        assertEqual(at(*s2.editor, 32), QStringLiteral("007"),
                    QStringLiteral("⌘+drag still takes the line in front of the successor when it is ahead of the left neighbour"));
        // Only 001 is placed, to the right at 40–44, so the drag at 20–30 has no left neighbour.
        const Scene s3 = adjacentScene(10, {{1, 40, 44}});
        KeywordPlacement::addKeywordByDrag(*s3.editor, 20, 30);
        assertEqual(at(*s3.editor, 20), QStringLiteral("001"), QStringLiteral("the #552 Sonderfall is unchanged"));
    }

    scenarioTitle(QStringLiteral("the invariant behind #625, swept over the drag geometries above"));
    {
        const QList<QList<NumberedPlacement>> geometries{
            restartOn004, successor003, successor002, twoLines, pickupTakeWith008(), {{1, 10, 12}, {5, 40, 42}}, outOfOrderAhead};
        QStringList violations;
        int judged = 0;
        // Every geometry gets the same 20–30 drag on a fresh scene built from it.
        for (qsizetype i = 0; i < geometries.size(); ++i) {
            const Scene s = adjacentScene(10, geometries[i]);
            EditorState& e = *s.editor;
            const qsizetype before = e.keywords().size();
            KeywordPlacement::addKeywordByDrag(e, 20, 30);
            // A drag that adds no block is skipped and does not count towards judged.
            if (e.keywords().size() <= before)
                continue;
            const std::optional<EditorKeyword> added = blockAt(e, 20);
            const AppState* app = e.appState();
            if (!added || !app)
                continue;
            // Script order is read from the application's line list, so positions compare lines by
            // where they stand in the script, not by their display numbers.
            QList<QUuid> order;
            for (const DialogueKeyword& l : app->keywords())
                order.append(l.id);
            const auto addedLine = added->keyword(app);
            const qsizetype addedPos = order.indexOf(added->keywordId);
            if (!addedLine || addedPos < 0)
                continue;
            std::optional<EditorKeyword> left;
            // The left neighbour is the block with the latest start strictly before the new
            // block's start; a block starting at the same time is not counted.
            for (const EditorKeyword& block : e.keywords()) {
                if (block.startSeconds < added->startSeconds && (!left || block.startSeconds > left->startSeconds))
                    left = block;
            }
            if (!left)
                continue;
            const auto leftLine = left->keyword(app);
            const qsizetype leftPos = order.indexOf(left->keywordId);
            if (!leftLine || leftPos < 0)
                continue;
            ++judged;
            // A violation is a new line that stands earlier in the script than its left
            // neighbour's line, reported by geometry index and both display numbers.
            if (addedPos < leftPos) {
                violations << QStringLiteral("#%1: %2 → %3").arg(i).arg(leftLine->displayNumber(), addedLine->displayNumber());
            }
        }
        const QString label = QStringLiteral("no ⌘+drag hands out a line preceding its own left neighbour (violations: ")
            + HarnessText::list(violations) + QLatin1Char(')');
        // Seven geometries are swept, so this threshold lets at most one of them go unjudged
        // before the check is reported as not run.
        if (judged < 6)
            notRun(label + QStringLiteral(" — only %1 of the 6 judged geometries could be judged").arg(judged));
        else
            check(violations.isEmpty(), label);
    }
}

} // namespace MiniTimelineInteractionTests
