// The Discard and palette sections of the mini-timeline interaction self-check: selecting and
// deleting Discard ranges, "Insert Discard Here" against the "C" key, where "X" puts a new range
// between keyword blocks, and the scene runs of the keyword palette.
#include "selfchecks/timeline/MiniTimelineInteractionTests.h"

#include "core/UndoManager.h"
#include "editor/EditorState.h"
#include "editor/editing/DiscardEditing.h"
#include "editor/editing/KeywordChange.h"
#include "model/AppState.h"
#include "selfchecks/timeline/InteractionFixtureLines.h"
#include "views/scripteditor/SceneTabBar.h"

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <utility>

namespace MiniTimelineInteractionTests {

namespace {

using InteractionFixtureLines::line;
using InteractionFixtureLines::placed;

void installUndo(EditorState& editor)
{
    if (AppState* app = editor.appState())
        app->setWindowUndoManager(new UndoManager(app));
}

bool canUndo(const EditorState& editor)
{
    const AppState* app = editor.appState();
    return app && app->windowUndoManager() && app->windowUndoManager()->canUndo();
}

// Two keyword blocks with the gap 3–9 s between them; the lines stay out of the script.
EditorState& gapClip()
{
    EditorState& ed = makeEditor(480);
    const DialogueKeyword first = line(1, QStringLiteral("MAREN"), QStringLiteral("Erste"));
    const DialogueKeyword second = line(2, QStringLiteral("JONTE"), QStringLiteral("Zweite"));
    ed.setKeywords({placed(first, 1, 3), placed(second, 9, 11)});
    return ed;
}

// The nth Discard range, or (-1, -1) when there is none.
std::pair<double, double> rangeAt(const EditorState& editor, qsizetype index)
{
    if (index >= editor.crewTalkRanges().size())
        return {-1, -1};
    const TimeRange& r = editor.crewTalkRanges()[index];
    return {r.start, r.end};
}

QString optionalRangeText(const EditorState& editor)
{
    if (editor.crewTalkRanges().isEmpty())
        return QStringLiteral("nil");
    const TimeRange& r = editor.crewTalkRanges().first();
    return QStringLiteral("Optional((start: %1, end: %2))").arg(number(r.start), number(r.end));
}

} // namespace

// ---- #526 and #519: selecting, deleting and inserting Discard ranges -------------------------

void runCrewTalkSelectionTests()
{
    heading(QStringLiteral("--- #526: click-to-select a Discard region, Delete removes it ---"));

    {   // A: select, deselect, reselect, clear.
        EditorState& ed = makeEditor(480);
        ed.setCrewTalkRanges({{2.0, 5.0}});
        check(ed.selectedCrewTalkRanges().isEmpty(), QStringLiteral("precondition: nothing selected"));
        check(DiscardEditing::toggleCrewTalkSelection(ed, 0), QStringLiteral("click on a Discard region selects it"));
        check(ed.selectedCrewTalkRanges() == QSet<CrewTalkRangeKey> {{2.0, 5.0}},
              QStringLiteral("selection matches the clicked range's value"));
        check(!DiscardEditing::toggleCrewTalkSelection(ed, 0),
              QStringLiteral("a second click on the SAME region deselects it"));
        check(ed.selectedCrewTalkRanges().isEmpty(), QStringLiteral("selection is empty again"));
        DiscardEditing::toggleCrewTalkSelection(ed, 0);
        check(!ed.selectedCrewTalkRanges().isEmpty(), QStringLiteral("precondition: selected again"));
        ed.setSelectedCrewTalkRanges({});
        check(ed.selectedCrewTalkRanges().isEmpty(), QStringLiteral("clicking elsewhere clears the selection"));
    }

    {   // B: an index past the list.
        EditorState& ed = makeEditor(480);
        ed.setCrewTalkRanges({{1.0, 2.0}});
        const bool selected = DiscardEditing::toggleCrewTalkSelection(ed, 5);
        check(!selected && ed.selectedCrewTalkRanges().isEmpty(), QStringLiteral("an out-of-range index selects nothing"));
    }

    {   // C: Delete removes exactly the selected range, one undo step.
        EditorState& ed = makeEditor(480);
        installUndo(ed);
        ed.setCrewTalkRanges({{1.0, 3.0}, {5.0, 7.0}});
        DiscardEditing::toggleCrewTalkSelection(ed, 1);
        check(ed.selectedCrewTalkRanges() == QSet<CrewTalkRangeKey> {{5.0, 7.0}},
              QStringLiteral("precondition: only the second region is selected"));
        DiscardEditing::removeSelectedCrewTalk(ed);
        check(ed.crewTalkRanges().size() == 1 && ed.crewTalkRanges().first().start == 1.0,
              QStringLiteral("the selected region is gone, the other survives"));
        check(ed.selectedCrewTalkRanges().isEmpty(),
              QStringLiteral("the selection is cleared after delete, not left dangling"));
        check(canUndo(ed), QStringLiteral("the delete pushed an undo step"));
        if (AppState* app = ed.appState(); app && app->windowUndoManager())
            app->windowUndoManager()->undo();
        check(ed.crewTalkRanges().size() == 2, QStringLiteral("undo restores the deleted Discard region"));
    }

    {   // D: Delete with nothing selected.
        EditorState& ed = makeEditor(480);
        installUndo(ed);
        ed.setCrewTalkRanges({{1.0, 2.0}});
        DiscardEditing::removeSelectedCrewTalk(ed);
        check(ed.crewTalkRanges().size() == 1, QStringLiteral("nothing selected → nothing removed"));
        const AppState* app = ed.appState();
        check(app && app->windowUndoManager() && !app->windowUndoManager()->canUndo(),
              QStringLiteral("no-op does not push an undo step"));
    }

    {   // E: the toggle's remove branch also drops the range from the selection.
        EditorState& ed = makeEditor(480);
        ed.setCrewTalkRanges({{2.0, 4.0}});
        DiscardEditing::toggleCrewTalkSelection(ed, 0);
        check(!ed.selectedCrewTalkRanges().isEmpty(), QStringLiteral("precondition: selected"));
        DiscardEditing::toggleCrewTalk(ed, 3.0);
        check(ed.crewTalkRanges().isEmpty(), QStringLiteral("toggleCrewTalk's remove branch removed the range"));
        check(ed.selectedCrewTalkRanges().isEmpty(),
              QStringLiteral("…and cleaned up the now-dangling selection entry"));
    }

    heading(QStringLiteral(
        "--- #519: right-click \"Insert Discard Here\" matches the \"C\"-key result at the same position ---"));
    EditorState& byKey = gapClip();
    byKey.setPlayheadSeconds(6.0);
    DiscardEditing::toggleTitleOrDiscardAtPlayhead(byKey);
    EditorState& byMenu = gapClip();
    DiscardEditing::toggleCrewTalk(byMenu, 6.0);
    check(byKey.crewTalkRanges().size() == 1 && byMenu.crewTalkRanges().size() == 1,
          QStringLiteral("both paths create exactly one Discard range"));
    const QString label = QStringLiteral("the two paths produce the SAME range at the same position [")
                          + optionalRangeText(byKey) + QStringLiteral(" vs ") + optionalRangeText(byMenu)
                          + QStringLiteral("]");
    const bool same = byKey.crewTalkRanges().isEmpty() == byMenu.crewTalkRanges().isEmpty()
                      && (byKey.crewTalkRanges().isEmpty()
                          || byKey.crewTalkRanges().first() == byMenu.crewTalkRanges().first());
    check(same, label);
}

// ---- #597: "X" in a gap fills the gap ----------------------------------------------------------

namespace {

struct CaptionSpan {
    double start;
    double end;
    std::optional<qint64> assignedNumber;
};

// A 120-second clip with one block per span (block j places script line j), the captions and the
// playhead; a fresh undo manager.
EditorState& clip(const QList<std::pair<double, double>>& spans, const QList<CaptionSpan>& captions, double playhead)
{
    EditorState& ed = makeEditor(2880);
    installUndo(ed);
    QList<DialogueKeyword> lines;
    for (qsizetype i = 1; i <= std::max<qsizetype>(spans.size(), 1); ++i) {
        DialogueKeyword k = line(i, QStringLiteral("MAREN"), QStringLiteral("Line %1").arg(i));
        k.provenance = ScriptProvenance::authored();
        lines.append(k);
    }
    if (AppState* app = ed.appState())
        app->setKeywords(lines);
    QList<EditorKeyword> blocks;
    for (qsizetype j = 0; j < spans.size(); ++j)
        blocks.append(placed(lines[std::min(j, lines.size() - 1)], spans[j].first, spans[j].second));
    ed.setKeywords(blocks);
    QList<EditorCaption> list;
    for (const CaptionSpan& c : captions)
        list.append({QUuid::createUuid(), QStringLiteral("Caption"), c.start, c.end, c.assignedNumber});
    ed.setCaptions(list);
    ed.setPlayheadSeconds(playhead);
    return ed;
}

// Whether a keyword block overlaps the range by more than a billionth of a second on both sides.
bool overlapsAKeyword(const EditorState& editor, std::pair<double, double> range)
{
    for (const EditorKeyword& block : editor.keywords()) {
        if (block.startSeconds < range.second - 1e-9 && range.first + 1e-9 < block.endSeconds)
            return true;
    }
    return false;
}

QString countLabel(const QString& text, const EditorState& editor)
{
    return text + QStringLiteral("(got %1)").arg(editor.crewTalkRanges().size());
}

} // namespace

void runDiscardGapFillTests()
{
    heading(QStringLiteral("--- #597: \"X\" in a gap fills exactly the gap, never under the neighbours ---"));
    const QString onBothSides = QStringLiteral("…on both sides");

    heading(QStringLiteral("  · a caption that overshoots both neighbouring blocks"));
    {
        EditorState& ed = clip({{10, 20}, {30, 40}}, {{18, 32, std::nullopt}}, 25);
        DiscardEditing::toggleCrewTalk(ed, 25);
        const auto r = rangeAt(ed, 0);
        check(ed.crewTalkRanges().size() == 1, countLabel(QStringLiteral("one Discard was created "), ed));
        assertClose(r.first, 20, QStringLiteral("it starts at the END of the first block, not where the caption does"));
        assertClose(r.second, 30, QStringLiteral("…and ends at the START of the second one"));
        check(!overlapsAKeyword(ed, r), QStringLiteral("it lies under NO keyword block — both ends are grabbable"));
    }

    heading(QStringLiteral("  · …and it still fills the gap when that caption is already matched"));
    {
        EditorState& ed = clip({{10, 20}, {30, 40}}, {{18, 32, 1}}, 25);
        DiscardEditing::toggleCrewTalk(ed, 25);
        const auto r = rangeAt(ed, 0);
        check(ed.crewTalkRanges().size() == 1, QStringLiteral("a matched caption over the gap does not block the Discard"));
        assertClose(r.first, 20, QStringLiteral("…still the gap's own left edge"));
        assertClose(r.second, 30, QStringLiteral("…and its own right edge"));
    }

    heading(QStringLiteral("  · no caption at all in the gap: now the whole gap is filled"));
    EditorState& noCaption = clip({{10, 20}, {30, 40}}, {}, 25);
    {
        DiscardEditing::toggleCrewTalk(noCaption, 25);
        const auto r = rangeAt(noCaption, 0);
        assertClose(r.first, 20, QStringLiteral("the ±1s window is gone — the gap is filled edge to edge"));
        assertClose(r.second, 30, onBothSides);
        check(!overlapsAKeyword(noCaption, r), QStringLiteral("…and still under no block"));
    }

    heading(QStringLiteral("  · a second press still removes it (create+toggle, not create-only)"));
    DiscardEditing::toggleCrewTalk(noCaption, 25);
    check(noCaption.crewTalkRanges().isEmpty(), QStringLiteral("pressing again on the filled gap removes it"));

    heading(QStringLiteral("  · an off-centre press fills the same gap, not a window around the playhead"));
    {
        EditorState& ed = clip({{10, 20}, {30, 40}}, {}, 20.4);
        DiscardEditing::toggleCrewTalk(ed, 20.4);
        const auto r = rangeAt(ed, 0);
        assertClose(r.first, 20, QStringLiteral("pressing right next to the left block still starts at that block's end"));
        assertClose(r.second, 30, QStringLiteral("…and still runs to the next block"));
    }

    heading(QStringLiteral("  · head of the clip (no predecessor): clamped, never swallowing the clip"));
    {
        EditorState& ed = clip({{30, 40}}, {}, 5);
        DiscardEditing::toggleCrewTalk(ed, 5);
        const auto r = rangeAt(ed, 0);
        assertClose(r.first, 4, QStringLiteral("the ±1s window is unchanged at the head"));
        assertClose(r.second, 6, onBothSides);
        check(!overlapsAKeyword(ed, r), QStringLiteral("…and it does not reach the first block"));
    }
    {
        EditorState& ed = clip({{30, 40}}, {{3, 35, std::nullopt}}, 5);
        DiscardEditing::toggleCrewTalk(ed, 5);
        const auto r = rangeAt(ed, 0);
        assertClose(r.first, 3, QStringLiteral("a head caption keeps its own start (nothing to the left of it)"));
        assertClose(r.second, 30, QStringLiteral("…but is cut at the first block instead of running under it"));
        check(!overlapsAKeyword(ed, r), QStringLiteral("…so its right end stays grabbable"));
    }

    heading(QStringLiteral("  · tail of the clip (no successor): same treatment"));
    {
        EditorState& ed = clip({{10, 20}}, {{18, 60, std::nullopt}}, 25);
        DiscardEditing::toggleCrewTalk(ed, 25);
        const auto r = rangeAt(ed, 0);
        assertClose(r.first, 20, QStringLiteral("a tail caption is cut at the last block's end"));
        assertClose(r.second, 60, QStringLiteral("…and keeps its own end (nothing to its right)"));
        check(!overlapsAKeyword(ed, r), QStringLiteral("…so its left end stays grabbable"));
    }

    heading(QStringLiteral("  · inside a block: unchanged, the capability is not removed"));
    {
        EditorState& ed = clip({{10, 20}}, {}, 15);
        DiscardEditing::toggleCrewTalk(ed, 15);
        const auto r = rangeAt(ed, 0);
        check(ed.crewTalkRanges().size() == 1, QStringLiteral("a Discard is still created inside a block"));
        assertClose(r.first, 14, QStringLiteral("…with the unchanged ±1s window"));
        assertClose(r.second, 16, onBothSides);
    }

    heading(QStringLiteral("  · two filled gaps around a SHORT block do not merge across it"));
    {
        EditorState& ed = clip({{10, 20}, {20.8, 21.4}, {22.2, 30}}, {}, 20.4);
        DiscardEditing::toggleCrewTalk(ed, 20.4);
        ed.setPlayheadSeconds(21.8);
        DiscardEditing::toggleCrewTalk(ed, 21.8);
        check(ed.crewTalkRanges().size() == 2, countLabel(QStringLiteral("the two Discards stay separate "), ed));
        bool noneUnderABlock = true;
        for (const TimeRange& r : ed.crewTalkRanges())
            noneUnderABlock = noneUnderABlock && !overlapsAKeyword(ed, {r.start, r.end});
        check(noneUnderABlock, QStringLiteral("…so the 0.6s block between them is not buried under a Discard"));
        assertClose(rangeAt(ed, 0).second, 20.8, QStringLiteral("the first stops at the short block's start"));
        assertClose(rangeAt(ed, 1).first, 21.4, QStringLiteral("the second starts at its end"));
    }

    heading(QStringLiteral("  · genuinely adjacent Discards still merge (the tolerance survives)"));
    {
        EditorState& ed = clip({{10, 20}, {40, 50}}, {}, 25);
        ed.setCrewTalkRanges({{21.0, 24.5}});
        DiscardEditing::toggleCrewTalk(ed, 25);
        check(ed.crewTalkRanges().size() == 1,
              QStringLiteral("a new fill touching an existing Discard with no block between them still merges"));
    }
}

// ---- #535: the keyword palette's scene runs ---------------------------------------------------

namespace {

DialogueKeyword kw(qint64 n, const std::optional<QString>& scene)
{
    DialogueKeyword k = line(n, QStringLiteral("MAREN"), QStringLiteral("Line %1").arg(n), scene);
    k.provenance = ScriptProvenance::authored();
    return k;
}

// A list in the default description: ["8", "9"].
QString quotedList(const QStringList& texts)
{
    QStringList quoted;
    for (const QString& t : texts)
        quoted.append(QLatin1Char('"') + t + QLatin1Char('"'));
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QStringList scenesOf(const QList<KeywordChange::SceneRun>& runs)
{
    QStringList scenes;
    for (const KeywordChange::SceneRun& run : runs)
        scenes.append(run.scene);
    return scenes;
}

QList<QUuid> idsOf(const QList<DialogueKeyword>& lines)
{
    QList<QUuid> ids;
    for (const DialogueKeyword& k : lines)
        ids.append(k.id);
    return ids;
}

QList<QUuid> flattenedIds(const QList<KeywordChange::SceneRun>& runs)
{
    QList<QUuid> ids;
    for (const KeywordChange::SceneRun& run : runs)
        ids.append(idsOf(run.keywords));
    return ids;
}

} // namespace

void runKeywordPaletteSceneGroupingTests()
{
    heading(QStringLiteral("--- #535: Keyword Palette groups by scene without reordering ---"));
    const QString s8 = QStringLiteral("8");
    const QString s9 = QStringLiteral("9");

    const QList<DialogueKeyword> twoScenes {kw(1, s8), kw(2, s8), kw(1, s9), kw(2, s9), kw(3, s9)};
    const QList<KeywordChange::SceneRun> runs1 = KeywordChange::sceneRuns(twoScenes);
    QStringList sizes;
    for (const KeywordChange::SceneRun& run : runs1)
        sizes.append(QString::number(run.keywords.size()));
    check(scenesOf(runs1) == QStringList {s8, s9},
          QStringLiteral("two scenes → two runs, in script order (got %1)").arg(quotedList(scenesOf(runs1))));
    check(sizes == QStringList {QStringLiteral("2"), QStringLiteral("3")},
          QStringLiteral("each run holds its own scene's lines (got [%1])").arg(sizes.join(QStringLiteral(", "))));
    check(flattenedIds(runs1) == idsOf(twoScenes),
          QStringLiteral("flattening the runs reproduces the input order EXACTLY — Up/Down and Move Up/Down index "
                         "against this"));

    check(KeywordChange::sceneRuns({kw(1, s8), kw(2, s8)}).size() == 1,
          QStringLiteral("an all-one-scene palette produces a single run → no header clutter"));

    const QList<DialogueKeyword> interrupted {kw(1, s8), kw(2, std::nullopt), kw(3, s8)};
    const QList<KeywordChange::SceneRun> runs3 = KeywordChange::sceneRuns(interrupted);
    check(scenesOf(runs3) == QStringList {s8, QStringLiteral("Unassigned"), s8},
          QStringLiteral("a scene-less line gets its own \"Unassigned\" run (got %1)").arg(quotedList(scenesOf(runs3))));
    check(flattenedIds(runs3) == idsOf(interrupted),
          QStringLiteral("a NON-contiguous list still round-trips in the original order — runs never bucket/reorder"));
    QSet<QUuid> runIds;
    for (const KeywordChange::SceneRun& run : runs3)
        runIds.insert(run.id);
    check(runIds.size() == runs3.size(),
          QStringLiteral("the two scene-8 runs carry distinct ids — a repeated id would confuse the list that draws "
                         "the runs by identity"));

    check(KeywordChange::sceneRuns({}).isEmpty(), QStringLiteral("an empty palette produces no runs"));

    assertEqual(SceneTabBar::label(s8), QStringLiteral("Scene 8"),
                QStringLiteral("a scene run is labelled the same way its Script Editor tab is"));
    assertEqual(SceneTabBar::label(QStringLiteral("Unassigned")), QStringLiteral("Unassigned"),
                QStringLiteral("the Unassigned pseudo-scene keeps its bare name, no \"Scene \" prefix"));
}

}
