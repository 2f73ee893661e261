// Fix 4 of the cross-fix review: Cmd-G (the missing line at the playhead) and Cmd-drag (a block
// over a dragged span) give one answer on the same geometry, never delete the block the user
// stands on, never write to the script, and cost one undo step at most. A real application
// state and timeline editor on a synthetic clip; nothing is rendered, the run loop never turns.
#include "selfchecks/offscreen/AdversarialReviewSections.h"

#include "core/ValueFormatter.h"
#include "editor/editing/KeywordPlacement.h"
#include "editor/editing/PlayheadNavigation.h"
#include "selfchecks/HarnessText.h"
#include "selfchecks/editor/CanonicalStoreSupport.h"

#include <QSet>
#include <algorithm>

namespace AdversarialReview {

namespace {

using CanonicalStoreTests::Placement;
using Fixture = CanonicalStoreTests::ScriptFixture<int>;

// Eleven script lines #1..#11 in script order, "Clip A" loaded with the placements, a counting
// undo manager on the application state.
Fixture editorWithScript(const QList<Placement>& placed)
{
    return CanonicalStoreTests::makeScript(placed, 0);
}

int numberOf(const Fixture& f, const EditorKeyword& block)
{
    // QMap::key scans the map for the first line number whose id equals the block's keyword id; a
    // block whose keyword is none of the fixture's lines yields -1.
    return f.ids.key(block.keywordId, -1);
}

QList<qint64> numbersOn(const Fixture& f)
{
    // Collected as a set, so two blocks of the same line count once: the result says which numbers
    // are on the timeline, not how many blocks each has.
    QSet<qint64> numbers;
    for (const EditorKeyword& block : f.editor().keywords())
        numbers.insert(numberOf(f, block));
    // Sorted so that two results compare equal regardless of hash order; unresolved blocks appear
    // as -1 at the front.
    QList<qint64> sorted(numbers.cbegin(), numbers.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

bool hasBlockOf(const Fixture& f, int number)
{
    const QList<EditorKeyword>& blocks = f.editor().keywords();
    return std::any_of(blocks.cbegin(), blocks.cend(), [&](const EditorKeyword& b) { return numberOf(f, b) == number; });
}

QString listing(const Fixture& f)
{
    // One line per fixture: the editor's blocks by start time as "#n[start-end]", for notes and
    // failure texts.
    return describe(f.editor(), f.ids);
}

}

void fix4_sameGeometryDifferentAnswer()
{
    // Each placement is line number, start, end in seconds: #5 covers 10–20, #7 covers 25–40, so
    // 25 is exactly #7's start and #6 is missing between them.
    const QList<Placement> placed = {{5, 10, 20}, {7, 25, 40}};
    Fixture cmdG = editorWithScript(placed);
    cmdG.editor().setPlayheadSeconds(25);
    KeywordPlacement::insertMissingKeywordAtPlayhead(cmdG.editor());
    note(QStringLiteral("⌘G  at 25 → ") + listing(cmdG));

    // A second, separate fixture so the drag runs on the same untouched geometry instead of on the
    // result of Cmd-G.
    Fixture drag = editorWithScript(placed);
    // The dragged span 25–30 starts where #7 starts, the same position as the playhead above.
    KeywordPlacement::addKeywordByDrag(drag.editor(), 25, 30);
    note(QStringLiteral("drag 25-30 → ") + listing(drag));

    const QList<qint64> n1 = numbersOn(cmdG);
    const QList<qint64> n2 = numbersOn(drag);
    check(n1.contains(7), QStringLiteral("4a ⌘G at the exact start of #7 keeps #7 on the timeline (got ") + listing(cmdG) + QLatin1Char(')'));
    // Compares the sorted number sets of both fixtures, for example [5, 6, 7] against [5, 7, 7]
    // collapsing to [5, 7] would differ.
    check(n1 == n2, QStringLiteral("4a EXPECTATION: ⌘G and drag at the same position agree on which numbers exist afterwards (⌘G ")
                        + HarnessText::list(n1) + QStringLiteral(" vs drag ") + HarnessText::list(n2) + QLatin1Char(')'));
}

void fix4_jumpToEdgeThenCmdGDeletesTheBlock()
{
    // A single block #3 from 10 to 30; from a playhead at 0 the next block edge is #3's start at
    // 10.
    Fixture f = editorWithScript({{3, 10, 30}});
    f.editor().setPlayheadSeconds(0);
    PlayheadNavigation::jumpToNextKeywordEdge(f.editor());
    const double playhead = f.editor().playheadSeconds();
    check(playhead == 10.0, QStringLiteral("4b jumpToNextKeywordEdge parks the playhead on #3's start (")
                                + ValueFormatter::format(playhead) + QLatin1Char(')'));

    // Checkpoints counted before the insert, so the difference counts only the steps Cmd-G adds;
    // "< 2" accepts zero or one.
    const int stepsBefore = f.undo->checkpointCount();
    KeywordPlacement::insertMissingKeywordAtPlayhead(f.editor());
    note(QStringLiteral("after ⌘G → ") + listing(f));
    check(hasBlockOf(f, 3), QStringLiteral("4b EXPECTATION: the block the user just navigated to is not deleted by ⌘G (got ")
                                + listing(f) + QLatin1Char(')'));
    check(f.undo->checkpointCount() - stepsBefore < 2, QStringLiteral("4b at most one undo step"));
}

void fix4_dragBetweenConsecutiveNumbersVsCmdG()
{
    // Consecutive numbers #5 (10–20) and #6 (40–50) with a gap 20–40: no line is missing between
    // them, so Cmd-G at 25 has nothing to insert.
    const QList<Placement> placed = {{5, 10, 20}, {6, 40, 50}};
    Fixture cmdG = editorWithScript(placed);
    cmdG.editor().setPlayheadSeconds(25);
    KeywordPlacement::insertMissingKeywordAtPlayhead(cmdG.editor());
    // Taken right after Cmd-G; 2 means the two placed blocks and nothing new.
    const qsizetype cmdGBlocks = cmdG.editor().keywords().size();

    Fixture drag = editorWithScript(placed);
    // Ids of the script lines before the drag, to show afterwards that the drag added or replaced
    // no line.
    QSet<QUuid> scriptBefore;
    for (const DialogueKeyword& line : drag.app().keywords())
        scriptBefore.insert(line.id);
    KeywordPlacement::addKeywordByDrag(drag.editor(), 25, 30);
    note(QStringLiteral("⌘G → %1 blocks, undo steps %2; drag → ").arg(cmdGBlocks).arg(cmdG.undo->checkpointCount())
         + listing(drag));

    check(cmdGBlocks == 2, QStringLiteral("4c ⌘G between #5 and #6 inserts nothing"));
    check(drag.editor().keywords().size() == 3, QStringLiteral("4c drag between #5 and #6 inserts something"));
    QList<EditorKeyword> sorted = drag.editor().keywords();
    // Stable sort by start: with starts 10, 25 and 40 the dragged block is sorted[1], the middle
    // one.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const EditorKeyword& a, const EditorKeyword& b) { return a.startSeconds < b.startSeconds; });
    // -1 when the drag left fewer than two blocks, so the index is never out of range.
    const int middle = sorted.size() >= 2 ? numberOf(drag, sorted[1]) : -1;
    check(middle != 7, QStringLiteral("4c drag no longer reaches past #6 for #7 (Velm #544)"));
    check(middle == 5, QStringLiteral("4c drag between #5 and #6 repeats #5 — the line one below the following title (Velm #608)"));

    const QList<DialogueKeyword> script = drag.app().keywords();
    QSet<QUuid> scriptAfter;
    for (const DialogueKeyword& line : script)
        scriptAfter.insert(line.id);
    check(scriptAfter == scriptBefore, QStringLiteral("4c …and the script was not written to at all (#608: no minted variant)"));
    // A suffix would mark a variant line; the check wants every script line plain.
    check(std::none_of(script.cbegin(), script.cend(), [](const DialogueKeyword& line) { return !line.suffix.isEmpty(); }),
          QStringLiteral("4c …no suffixed line anywhere — \"einfach ein normaler Titel\""));
    // Line #6 is found by its fixture id, not by its number, so a renumbered line would show up as
    // a number other than 6.
    const QUuid six = drag.ids.value(6);
    const auto line6 = std::find_if(script.cbegin(), script.cend(), [&](const DialogueKeyword& line) { return line.id == six; });
    check(line6 != script.cend() && line6->number == 6,
          QStringLiteral("4c …and #6 is still #6, exactly as Velm expects of the following title"));
}

void fix4_cmdGAtStartOfMiddleBlockWithGap()
{
    // Three blocks with gaps on both sides of #7 (20–25 and 40–50); at 25 both #6 before and #8
    // after are missing.
    Fixture f = editorWithScript({{5, 10, 20}, {7, 25, 40}, {9, 50, 60}});
    f.editor().setPlayheadSeconds(25);
    KeywordPlacement::insertMissingKeywordAtPlayhead(f.editor());
    note(QStringLiteral("⌘G at start of #7 (gap both sides) → ") + listing(f));
    // The looser check accepts either #6 inserted or #7 kept; the next one demands #7.
    check(hasBlockOf(f, 6) || hasBlockOf(f, 7), QStringLiteral("4d some sensible block exists at 25 (got ") + listing(f) + QLatin1Char(')'));
    check(hasBlockOf(f, 7), QStringLiteral("4d EXPECTATION: #7 survives ⌘G at its own start (got ") + listing(f) + QLatin1Char(')'));
}

}
