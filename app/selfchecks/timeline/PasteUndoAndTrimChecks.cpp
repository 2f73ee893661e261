// The mini-timeline interaction sections on undo steps around the clipboard, the keyboard trims
// and select-block-at-playhead: delete → paste as two undo steps (also across clips), the four
// trims to the playhead with their ripple contract and flush-cut target, and the frame-by-frame
// sweep of the flush-cut resolver.
#include "selfchecks/timeline/MiniTimelineInteractionTests.h"
#include "selfchecks/timeline/ScriptedLaneFixture.h"

#include "editor/editing/BlockEditing.h"
#include "editor/editing/EditGate.h"
#include "editor/editing/KeyboardTrims.h"
#include "editor/editing/SelectionClipboard.h"

#include <QSet>
#include <array>
#include <cmath>
#include <functional>

namespace MiniTimelineInteractionTests {

namespace {

using namespace ScriptedLaneFixture;

// Long enough that ripple pushes up to 50 s and atClipEnd's tail at 100–120 s all stay inside the
// clip.
constexpr qint64 longClipFrames = 2880; // 120 s at 24 fps

void subHeader(const QString& text)
{
    // The "  · " prefix sets sub-headings apart under the section heading printed with heading().
    heading(QStringLiteral("  · ") + text);
}

using Lane = QList<QList<double>>;

// ---- #600 ---------------------------------------------------------------------------------

// A block of a line that is not in the script.
EditorKeyword b(double start, double end)
{
    // A new random id on each call makes every block distinct and ties it to no script line; the
    // two trailing false values mean not user-corrected and not a filled gap.
    return EditorKeyword(QUuid::createUuid(), start, end, ConfidenceLevel::high, false, false);
}

// One user gesture: an explicit undo group on the window manager; without one nothing runs.
void gesture(EditorState& editor, const std::function<void()>& action)
{
    // Without an AppState or a window undo manager the action is skipped silently, so the checks
    // that follow see the lane unchanged.
    AppState* app = editor.appState();
    UndoManager* manager = app ? app->windowUndoManager() : nullptr;
    if (!manager)
        return;
    // Everything the action records between begin and end undoes as one step; this is how
    // select-all plus Delete becomes a single undo step in the paste checks.
    manager->beginUndoGrouping();
    action();
    manager->endUndoGrouping();
}

QList<QUuid> laneIds(const EditorState& editor)
{
    // The ids come in lane order, so comparing two of these lists checks both which blocks are
    // present and in what order.
    QList<QUuid> ids;
    for (const EditorKeyword& block : editor.keywords())
        ids.append(block.id);
    return ids;
}

void setWithoutTracking(EditorState& editor, const QList<EditorKeyword>& lane)
{
    // The flag is raised for this single setKeywords call only and lowered right after, so every
    // later edit in the section runs with it off.
    editor.isLoadingClip = true;
    editor.setKeywords(lane);
    editor.isLoadingClip = false;
}

void pasteClipboard(EditorState& editor, const QList<EditorKeyword>& clipboard, double playhead)
{
    // Stages a paste without going through copy: the clipboard contents, the copy kind and the
    // playhead the paste starts from; the caller still has to call pasteFromClipboard.
    editor.keywordClipboard = clipboard;
    editor.lastCopyKinds = {EditorState::ClipboardKind::keywords};
    editor.setPlayheadSeconds(playhead);
}

SyncClipData fortySecondClip(const QString& name)
{
    SyncClipData clip;
    clip.clipName = name;
    // 960 frames at 24 fps is 40 s; the frame count and the exact time are both set so they agree.
    clip.clipDuration = 960;
    clip.clipDurationTime = ExactTime(960, 24);
    return clip;
}

QString blocksGot(const EditorState& editor)
{
    // Appended to a label so a failing check shows how many blocks the lane actually held.
    return QStringLiteral("(got %1 blocks)").arg(editor.keywords().size());
}

// ---- #598 ---------------------------------------------------------------------------------

struct TrimFixture {
    // Points at an editor kept in retained(); k1–k4 are the four keyword blocks and t1, t2 the two
    // titles loaded() creates.
    EditorState* editor = nullptr;
    QUuid k1, k2, k3, k4, t1, t2;
};

TrimFixture loaded()
{
    // Four script lines placed at 10–15, 18–20, 25–40 and 44–46 s on a 120 s clip, with gaps of 3,
    // 5 and 4 s between them.
    EditorState& editor = makeEditor(longClipFrames);
    installUndoManager(editor);
    const QHash<qint64, QUuid> ids = numberedScript(editor, 4, QStringLiteral("TAMSIN"));
    place(editor, ids, {{1, 10, 15}, {2, 18, 20}, {3, 25, 40}, {4, 44, 46}});
    const QList<EditorKeyword> lane = editor.keywords();
    // T1 at 5–8 s lies before every keyword, while T2 at 30–33 s overlaps k3, so at a 30 s
    // playhead both lanes have a block under it.
    const EditorState::ZusatztitelBlock t1(QStringLiteral("T1"), 5, 8);
    const EditorState::ZusatztitelBlock t2(QStringLiteral("T2"), 30, 33);
    editor.setZusatztitel({t1, t2});
    // k1–k4 are taken by lane position, which the later checks treat as the blocks at 10, 18, 25
    // and 44 s; the title ids come from the local blocks the title lane was built from.
    return {&editor, lane[0].id, lane[1].id, lane[2].id, lane[3].id, t1.id, t2.id};
}

// [[10, 15], [100, 120]]: the tail sits on the clip end.
TrimFixture atClipEnd()
{
    // Keeps only k1 (10–15) and k4, then moves k4 to 100 s through the clip end (120 s for 2880
    // frames), so k4 has no room to move right.
    TrimFixture f = loaded();
    EditorState& e = *f.editor;
    QList<EditorKeyword> kept;
    for (const EditorKeyword& block : e.keywords()) {
        if (block.id == f.k1 || block.id == f.k4)
            kept.append(block);
    }
    e.setKeywords(kept);
    // The move is a separate in-place mutation made after the pruned lane has been set.
    e.mutateKeywords([&](QList<EditorKeyword>& lane) {
        for (EditorKeyword& block : lane) {
            if (block.id == f.k4) {
                block.startSeconds = 100;
                block.endSeconds = e.clipDuration();
            }
        }
    });
    return f;
}

// 10–20, 20–30 (a flush cut at 20 s), 35–40; no selection, playhead 20.
TrimFixture packed()
{
    TrimFixture f = loaded();
    EditorState& e = *f.editor;
    // Uses the first three blocks of loaded() and drops k4; the spans are applied by index, so k1
    // becomes 10–20, k2 20–30 and k3 35–40.
    QList<EditorKeyword> lane = e.keywords().mid(0, 3);
    const std::array<std::pair<double, double>, 3> spansOf{{{10, 20}, {20, 30}, {35, 40}}};
    for (qsizetype i = 0; i < lane.size(); ++i) {
        lane[i].startSeconds = spansOf[i].first;
        lane[i].endSeconds = spansOf[i].second;
    }
    e.setKeywords(lane);
    // With nothing selected, the trims and the probe have to pick their block from the playhead
    // alone.
    e.setSelectedKeywordIds({});
    // The playhead sits exactly on the flush cut between the first two blocks.
    e.setPlayheadSeconds(20.0);
    return f;
}

void selectAt(EditorState& editor, const QUuid& id, double playhead)
{
    // Replaces the selection with just this block before moving the playhead, so the trim acts on
    // a known selected block.
    editor.setSelectedKeywordIds({id});
    editor.setPlayheadSeconds(playhead);
}

void checkLane(const EditorState& editor, const Lane& expected, const QString& labelWithGot)
{
    const Lane got = spans(editor);
    // Each label passed in ends with "(got ", so the actual spans and a closing parenthesis
    // complete it.
    check(got == expected, labelWithGot + spanText(got) + QLatin1Char(')'));
}

// The lane exactly as loaded() leaves it; an undo check compares against this to prove everything
// went back.
const Lane untouchedFour{{10, 15}, {18, 20}, {25, 40}, {44, 46}};

bool press(EditorState& editor)
{
    // Returns whether the playhead hit a block; a second press that deselects still counts as a
    // hit.
    return SelectionClipboard::selectBlockAtPlayhead(editor);
}

// ---- #598 follow-up -------------------------------------------------------------------------

struct Variant {
    // isStart tells whether the variant moves a block's head or its tail, and isRipple whether
    // later blocks follow; actedOn uses both to decide what counts as acting on a block.
    QString text;
    void (*run)(EditorState&);
    bool isStart;
    bool isRipple;
};

// Order matters: the frame sweep picks variants[2] and variants[3] as the two ripple trims.
const std::array<Variant, 4> variants{{
    {QStringLiteral("⌥["), &KeyboardTrims::trimStartToPlayhead, true, false},
    {QStringLiteral("⌥]"), &KeyboardTrims::trimEndToPlayhead, false, false},
    {QStringLiteral("⌥⇧I"), &KeyboardTrims::rippleTrimStartToPlayhead, true, true},
    {QStringLiteral("⌥⇧O"), &KeyboardTrims::rippleTrimEndToPlayhead, false, true},
}};

// One editor serves every probe, because lane() rebuilds the same three flush blocks before each
// measurement.
struct FlushCutProbe {
    EditorState* editor = nullptr;
    QList<QUuid> lineIds;

    // Three flush blocks of the first three lines, nothing selected; the playhead stays.
    EditorState& lane()
    {
        // Three flush blocks at 10–20, 20–30 and 30–40 s; value() yields an empty id when fewer
        // than three line ids were given.
        editor->setKeywords(blocks({{lineIds.value(0), 10, 20}, {lineIds.value(1), 20, 30}, {lineIds.value(2), 30, 40}}));
        editor->setSelectedKeywordIds({});
        return *editor;
    }

    struct Outcome {
        QList<int> indices;
        Lane after;
    };
    // Snapshots the lane in start order, applies the variant at t, then lists every block the
    // variant acted on, by its index in that snapshot.
    Outcome actedOn(const Variant& v, double t)
    {
        EditorState& e = lane();
        // Indices refer to this sorted snapshot, so index 0 is always the block starting at 10 s.
        const QList<EditorKeyword> before = byStart(e.keywords());
        e.setPlayheadSeconds(t);
        v.run(e);
        Outcome out;
        for (qsizetype i = 0; i < before.size(); ++i) {
            const EditorKeyword* now = nullptr;
            for (const EditorKeyword& block : e.keywords()) {
                if (block.id == before[i].id) {
                    now = &block;
                    break;
                }
            }
            // A block that is missing after the trim counts as acted on.
            bool acted = now == nullptr;
            if (now && v.isRipple) {
                // For a ripple, only a change in length counts, since followers shift without
                // changing length. At 25 s, ⌥⇧O turns 20–30 into 20–25 and shifts 30–40 to 25–35,
                // so only index 1 is reported.
                acted = std::abs((now->endSeconds - now->startSeconds) - (before[i].endSeconds - before[i].startSeconds))
                    > 1e-9;
            } else if (now && v.isStart) {
                // A plain start trim acts exactly where the block's head moved.
                acted = now->startSeconds != before[i].startSeconds;
            } else if (now) {
                // A plain end trim counts only when the tail moved and the head stayed, so a block
                // that was merely shifted is not reported.
                acted = now->endSeconds != before[i].endSeconds && now->startSeconds == before[i].startSeconds;
            }
            if (acted)
                out.indices.append(int(i));
        }
        // The lane after the trim is returned as well, so the no-op checks on a cut can compare it
        // with the untouched lane.
        out.after = spans(e);
        return out;
    }
};

QString firstOrMinusOne(const QList<double>& list)
{
    // -1 marks an empty list in a label, because a real time in these sweeps is never negative.
    return number(list.isEmpty() ? -1.0 : list.first());
}

} // namespace

void runPasteUndoCheckpointTests()
{
    heading(QStringLiteral("--- #600: delete → paste is TWO undo steps, and the empty timeline is one of them ---"));

    // A: select-all, Delete, paste on one clip.
    {
        // 960 frames make a 40 s clip, which leaves room for the pasted blocks behind a 20 s
        // playhead.
        EditorState& e = makeEditor(960);
        installUndoManager(e, false);
        // The starting lane goes in through setWithoutTracking, so the only undo steps are the two
        // gestures that follow.
        setWithoutTracking(e, {b(1, 3), b(5, 7), b(9, 11)});
        const QList<QUuid> original = laneIds(e);
        // Select-all and Delete share one gesture, so together they make one undo step; the paste
        // below is a second.
        gesture(e, [&] {
            SelectionClipboard::selectAllKeywords(e);
            BlockEditing::removeSelectedKeywords(e);
        });
        check(e.selectedKeywordIds().isEmpty() && e.keywords().isEmpty(),
              QStringLiteral("precondition: select-all + Delete empties the timeline"));
        // Relative to a 20 s playhead, the clipboard spans 0–2 and 4–6 land well inside the 40 s
        // clip, so both should be placed.
        pasteClipboard(e, {b(0, 2), b(4, 6)}, 20.0);
        gesture(e, [&] { SelectionClipboard::pasteFromClipboard(e); });
        check(e.keywords().size() == 2, QStringLiteral("precondition: the paste placed both copied blocks"));
        // Undo order: the first undo removes the paste, the second brings back the deleted blocks;
        // the redos then replay the same two steps forward.
        EditGate::performUndo(e);
        check(e.keywords().isEmpty(),
              QStringLiteral("FIX: one Undo takes back the PASTE and lands on the empty timeline the reporter deleted to ")
                  + blocksGot(e));
        EditGate::performUndo(e);
        // Comparing ids in order shows the second undo restored the original blocks themselves,
        // not copies.
        check(laneIds(e) == original, QStringLiteral("…and the SECOND Undo is what brings the original titles back"));
        EditGate::performRedo(e);
        check(e.keywords().isEmpty(), QStringLiteral("Redo #1 returns to the empty timeline"));
        EditGate::performRedo(e);
        check(e.keywords().size() == 2, QStringLiteral("Redo #2 puts the pasted blocks back"));
    }

    // B: the same route across two clips of one editor.
    {
        // Two 40 s clips on one editor; clip 0 is the target emptied by Delete, clip 1 the source
        // the titles are copied from.
        EditorState& e = makeEditor(960);
        installUndoManager(e, false);
        const SyncClipData target = fortySecondClip(QStringLiteral("TARGET_CLIP"));
        const SyncClipData source = fortySecondClip(QStringLiteral("SOURCE_CLIP"));
        // The clip list set here replaces the single test clip makeEditor loaded.
        e.setClips({target, source});
        e.setClipNames({target.clipName, source.clipName});
        e.loadClip(0);
        e.setKeywords({b(1, 3), b(5, 7), b(9, 11)});
        const QList<QUuid> original = laneIds(e);
        gesture(e, [&] {
            SelectionClipboard::selectAllKeywords(e);
            BlockEditing::removeSelectedKeywords(e);
        });
        check(e.keywords().isEmpty(), QStringLiteral("precondition: the target clip is empty"));
        // Loading the source clip between the delete and the paste means the undo steps must
        // survive two clip switches.
        e.loadClip(1);
        e.setKeywords({b(2, 4), b(8, 10)});
        SelectionClipboard::selectAllKeywords(e);
        e.lastCopyKinds.clear();
        SelectionClipboard::copySelectedKeywords(e);
        check(e.keywordClipboard.size() == 2, QStringLiteral("precondition: both titles are on the clipboard"));
        // Back on the target, the lane has to be the emptied one, and the clipboard has to keep
        // what was copied on the other clip.
        e.loadClip(0);
        check(e.keywords().isEmpty(), QStringLiteral("precondition: the emptied clip came back empty"));
        check(e.keywordClipboard.size() == 2, QStringLiteral("the clipboard survives a clip switch"));
        e.setPlayheadSeconds(20.0);
        // Only the paste is wrapped in a gesture here, so the copy and the clip switches add no
        // undo step between the delete and the paste.
        gesture(e, [&] { SelectionClipboard::pasteFromClipboard(e); });
        check(e.keywords().size() == 2, QStringLiteral("precondition: the copied titles pasted onto the target clip"));
        // One undo after the paste must leave the target clip empty; only the second may bring
        // back its original blocks.
        EditGate::performUndo(e);
        check(e.keywords().isEmpty(),
              QStringLiteral("FIX (the reporter's literal route): one ⌘Z after the paste leaves the timeline EMPTY ")
                  + blocksGot(e));
        EditGate::performUndo(e);
        check(laneIds(e) == original,
              QStringLiteral("…the original titles need a second ⌘Z, and the undo stack survived both clip switches"));
    }

    // C: a paste that places nothing.
    {
        // 480 frames make a 20 s clip, so a 6 s block pasted from an 18 s playhead would end at 24
        // s, past the clip end.
        EditorState& e = makeEditor(480);
        installUndoManager(e);
        pasteClipboard(e, {b(0, 6)}, 18.0);
        // No gesture wraps this paste, so canUndo staying false shows the paste itself recorded no
        // step.
        SelectionClipboard::pasteFromClipboard(e);
        check(e.keywords().isEmpty(), QStringLiteral("a block that runs past the clip end is dropped, not truncated"));
        const QString noStep = QStringLiteral("…and a paste that placed nothing still burns no undo step");
        const AppState* app = e.appState();
        // Without an undo manager there is nothing to ask, so the check is reported as not run
        // instead of passing.
        if (!app || !app->windowUndoManager())
            notRun(noStep + QStringLiteral(" (no application state or undo manager to ask)"));
        else
            check(!app->windowUndoManager()->canUndo(), noStep);
    }

    // D: a paste that collides with a block already on the clip.
    {
        EditorState& e = makeEditor(960);
        installUndoManager(e, false);
        // The existing block sits at 20–24 s, so a 6 s block pasted from a 22 s playhead would
        // overlap it.
        const EditorKeyword existing = b(20, 24);
        setWithoutTracking(e, {existing});
        pasteClipboard(e, {b(0, 6)}, 22.0);
        gesture(e, [&] { SelectionClipboard::pasteFromClipboard(e); });
        // Each ordered pair of distinct blocks is tested for a half-open overlap; blocks that only
        // touch end to start do not count.
        bool overlapFree = true;
        for (const EditorKeyword& x : e.keywords()) {
            for (const EditorKeyword& y : e.keywords()) {
                if (x.id != y.id && x.startSeconds < y.endSeconds && x.endSeconds > y.startSeconds)
                    overlapFree = false;
            }
        }
        check(overlapFree, QStringLiteral("the paste still resolves collisions with what was already on the clip"));
        // A single undo must bring back only the pre-existing block, with no leftover from the
        // collision handling.
        EditGate::performUndo(e);
        check(laneIds(e) == QList<QUuid>{existing.id},
              QStringLiteral("one Undo restores exactly the pre-paste clip — not the unresolved mid-paste state"));
    }
}

void runTrimShortcutAndSelectionTests()
{
    heading(QStringLiteral("--- #598: ripple trim shortcuts + select-block-at-playhead ---"));

    subHeader(QStringLiteral("Ripple Trim End (⌥⇧O) carries everything behind the edge"));
    {
        // k1 (10–15) is selected with the playhead at 17, so its end grows by 2 s and k2, k3 and
        // k4 each shift 2 s right: 20–22, 27–42, 46–48.
        TrimFixture f = loaded();
        selectAt(*f.editor, f.k1, 17.0);
        KeyboardTrims::rippleTrimEndToPlayhead(*f.editor);
        checkLane(*f.editor, {{10, 17}, {20, 22}, {27, 42}, {46, 48}},
                  QStringLiteral("identical to ⇧+Drag of the same edge by +2 s — all three blocks behind it moved, none "
                                 "changed length (got "));
        // No gesture wraps the trim, so one undo restoring all four spans shows the ripple records
        // itself as a single step.
        EditGate::performUndo(*f.editor);
        check(spans(*f.editor) == untouchedFour, QStringLiteral("ONE ⌘Z takes the whole ripple back, not one block at a time"));
    }

    subHeader(QStringLiteral("Ripple Trim Start (⌥⇧I) cuts the head and pulls everything AFTER it forward"));
    {
        // Cutting k3 (25–40) at 30 keeps its start at 25 and shortens it to 25–35; the block after
        // it shifts 5 s left, from 44–46 to 39–41.
        TrimFixture f = loaded();
        selectAt(*f.editor, f.k3, 30.0);
        KeyboardTrims::rippleTrimStartToPlayhead(*f.editor);
        checkLane(*f.editor, {{10, 15}, {18, 20}, {25, 35}, {39, 41}},
                  QStringLiteral("5 s off the head shortened [25, 40] by 5 s and moved the tail 5 s forward (got "));
        const Lane lane = spans(*f.editor);
        check(lane.size() >= 2 && lane[0] == QList<double>{10, 15} && lane[1] == QList<double>{18, 20},
              QStringLiteral("…and both blocks left of the playhead stayed exactly where they were"));
        EditGate::performUndo(*f.editor);
        check(spans(*f.editor) == untouchedFour, QStringLiteral("one Undo restores everything"));
    }

    subHeader(QStringLiteral("…and ⌥⇧I is ⌥⇧O's mirror: the same lane, reached from the other edge"));
    {
        // Trimming k3's tail to 35 shortens it by the same 5 s, so it must give exactly the lane
        // the head cut at 30 gave.
        TrimFixture f = loaded();
        selectAt(*f.editor, f.k3, 35.0);
        KeyboardTrims::rippleTrimEndToPlayhead(*f.editor);
        checkLane(*f.editor, {{10, 15}, {18, 20}, {25, 35}, {39, 41}},
                  QStringLiteral("⌥⇧O trimming the same 5 s off the tail produces the very lane ⌥⇧I produced (got "));
    }

    subHeader(QStringLiteral("clip-boundary edge case: a tail already on the clip end is a wall"));
    {
        // A ripple head trim from 5 s would lengthen k1 by 5 s and push the tail from 100–120 to
        // 105–125, past the 120 s clip end, so the lane must stay as it was.
        TrimFixture f = atClipEnd();
        selectAt(*f.editor, f.k1, 5.0);
        KeyboardTrims::rippleTrimStartToPlayhead(*f.editor);
        checkLane(*f.editor, {{10, 15}, {100, 120}},
                  QStringLiteral("lengthening is refused outright — the tail has nowhere left to go (got "));
        // From 13 s the cut is 3 s: k1 becomes 10–12 and the tail shifts to 97–117, moving away
        // from the clip end.
        TrimFixture g = atClipEnd();
        selectAt(*g.editor, g.k1, 13.0);
        KeyboardTrims::rippleTrimStartToPlayhead(*g.editor);
        checkLane(*g.editor, {{10, 12}, {97, 117}},
                  QStringLiteral("cutting 3 s off the head still shortens the block and pulls the tail off the wall (got "));
    }

    subHeader(QStringLiteral("the PLAIN trims are unchanged — one edge moves, the lane does not"));
    {
        // k1's end moves to 17 and the 1 s gap before k2 at 18 stays; no other block moves.
        TrimFixture f = loaded();
        selectAt(*f.editor, f.k1, 17.0);
        KeyboardTrims::trimEndToPlayhead(*f.editor);
        checkLane(*f.editor, {{10, 17}, {18, 20}, {25, 40}, {44, 46}}, QStringLiteral("⌥] still moves ONLY the grabbed edge (got "));
        // k4's start moves from 44 to 42 into the gap after k3's end at 40; every other span
        // stays.
        TrimFixture g = loaded();
        selectAt(*g.editor, g.k4, 42.0);
        KeyboardTrims::trimStartToPlayhead(*g.editor);
        checkLane(*g.editor, {{10, 15}, {18, 20}, {25, 40}, {42, 46}}, QStringLiteral("⌥[ still moves ONLY the grabbed edge (got "));
    }

    subHeader(QStringLiteral("…and both families trim the SAME block at the same playhead"));
    {
        // Two separate editors with nothing selected and the playhead at 30, inside k3 (25–40); T2
        // (30–33) is also under it but the keyword lane is the one trimmed.
        TrimFixture p = loaded();
        TrimFixture q = loaded();
        for (EditorState* e : {p.editor, q.editor}) {
            e->setSelectedKeywordIds({});
            e->setPlayheadSeconds(30.0);
        }
        // The plain head trim gives 30–40; the ripple head trim gives 25–35 and shifts k4 to
        // 39–41.
        KeyboardTrims::trimStartToPlayhead(*p.editor);
        KeyboardTrims::rippleTrimStartToPlayhead(*q.editor);
        checkLane(*p.editor, {{10, 15}, {18, 20}, {30, 40}, {44, 46}},
                  QStringLiteral("⌥[ moves the head of the block the playhead is inside, and nothing else (got "));
        checkLane(*q.editor, {{10, 15}, {18, 20}, {25, 35}, {39, 41}},
                  QStringLiteral("⌥⇧I cuts the head off THAT SAME block and ripples — same target, different contract (got "));
        check(spans(*p.editor).mid(0, 2) == spans(*q.editor).mid(0, 2),
              QStringLiteral("…and neither of them touched a block in front of the playhead"));
    }

    subHeader(QStringLiteral("a flush cut belongs to the block whose edge is being trimmed"));
    {
        // packed() puts the playhead on the 20 s flush cut; an end trim resolves to the block
        // ending there and a start trim to the block starting there, so all three leave the lane
        // as it is.
        const Lane packedLane{{10, 20}, {20, 30}, {35, 40}};
        TrimFixture f = packed();
        // The block ending at 20 is already trimmed to 20, so the ripple end trim changes nothing.
        KeyboardTrims::rippleTrimEndToPlayhead(*f.editor);
        checkLane(*f.editor, packedLane,
                  QStringLiteral("⌥⇧O at the cut trims the OUTGOING block's end to where it already is — a no-op, not a "
                                 "collapse of its neighbour (got "));
        TrimFixture g = packed();
        KeyboardTrims::trimEndToPlayhead(*g.editor);
        checkLane(*g.editor, packedLane, QStringLiteral("…and ⌥] answers the same way (got "));
        TrimFixture h = packed();
        // The block starting at 20 already starts there, so the ripple head trim changes nothing.
        KeyboardTrims::rippleTrimStartToPlayhead(*h.editor);
        checkLane(*h.editor, packedLane,
                  QStringLiteral("⌥⇧I at the cut still takes the INCOMING block, whose head is already there (got "));
        // At 25 s the playhead is inside the second block only: it becomes 20–25 and the third
        // shifts 5 s left, from 35–40 to 30–35.
        TrimFixture i = packed();
        i.editor->setPlayheadSeconds(25.0);
        KeyboardTrims::rippleTrimEndToPlayhead(*i.editor);
        checkLane(*i.editor, {{10, 20}, {20, 25}, {30, 35}},
                  QStringLiteral("5 s inside the second block, ⌥⇧O trims THAT block and pulls the third forward (got "));
    }

    subHeader(QStringLiteral("edge case: a ripple trim with NOTHING behind it is just a trim"));
    {
        // k4 (44–46) is the last block, so the ripple end trim at 50 grows it to 44–50 and shifts
        // nothing.
        TrimFixture f = loaded();
        selectAt(*f.editor, f.k4, 50.0);
        KeyboardTrims::rippleTrimEndToPlayhead(*f.editor);
        checkLane(*f.editor, {{10, 15}, {18, 20}, {25, 40}, {44, 50}},
                  QStringLiteral("the edge grows and nothing else moves, because nothing follows it (got "));
    }

    subHeader(QStringLiteral("edge case: the FIRST block's head cut carries the entire rest of the lane"));
    {
        // The playhead at 6 s lies before k1's start, so the ripple head trim lengthens k1 by 4 s
        // from its tail side, 10–15 to 10–19, and shifts every later block 4 s right.
        TrimFixture f = loaded();
        selectAt(*f.editor, f.k1, 6.0);
        KeyboardTrims::rippleTrimStartToPlayhead(*f.editor);
        checkLane(*f.editor, {{10, 19}, {22, 24}, {29, 44}, {48, 50}},
                  QStringLiteral("the block grows by 4 s at the tail end and all three behind it are pushed out by 4 s (got "));
        const Lane lane = spans(*f.editor);
        check(!lane.isEmpty() && lane[0][0] == 10,
              QStringLiteral("…and its own head never moved, even though there is nothing in front of it to protect"));
    }

    subHeader(QStringLiteral("edge case: an empty lane swallows all four shortcuts silently"));
    {
        // An empty lane with the playhead at 12 s; each of the four trims has to find no target.
        EditorState& e = makeEditor(longClipFrames);
        installUndoManager(e);
        e.setKeywords({});
        e.setPlayheadSeconds(12.0);
        KeyboardTrims::rippleTrimStartToPlayhead(e);
        KeyboardTrims::rippleTrimEndToPlayhead(e);
        KeyboardTrims::trimStartToPlayhead(e);
        KeyboardTrims::trimEndToPlayhead(e);
        check(e.keywords().isEmpty(), QStringLiteral("no block, no crash, no phantom block"));
        const AppState* app = e.appState();
        // canUndo staying false shows none of the four trims recorded an undo step for nothing.
        check(app && app->windowUndoManager() && !app->windowUndoManager()->canUndo(),
              QStringLiteral("…and no empty undo step was pushed either"));
    }

    subHeader(QStringLiteral("select the block under the playhead (⌥⌘A): keyword lane"));
    // The next three sub-sections share this fixture, so they must run in this order: select,
    // deselect, select again.
    TrimFixture sel = loaded();
    {
        EditorState& e = *sel.editor;
        // At 30 s both k3 (25–40) and T2 (30–33) lie under the playhead, and the keyword lane
        // takes precedence.
        e.setPlayheadSeconds(30.0);
        check(press(e), QStringLiteral("reports a hit"));
        check(e.selectedKeywordIds() == QSet<QUuid>{sel.k3},
              QStringLiteral("the keyword under the playhead is selected — the exportable lane wins over the title lane there"));
        check(e.selectedZusatztitelIds().isEmpty(), QStringLiteral("…and the title lane's selection is replaced, not added to"));
    }

    subHeader(QStringLiteral("#606: pressing it again on the SAME block deselects it"));
    {
        EditorState& e = *sel.editor;
        // The second press on the block it selected deselects it yet still returns true.
        check(press(e), QStringLiteral("still a hit — a deselect found a block too"));
        check(e.selectedKeywordIds().isEmpty(),
              QStringLiteral("the reporter's #606: \"wenn ich es nochmal drücke, wird der Clip wieder deselektiert\""));
        check(e.selectedZusatztitelIds().isEmpty(),
              QStringLiteral("…and the title lane stays empty, so ⌫ has no hidden target"));
    }

    subHeader(QStringLiteral("…and a third press selects it again — a real toggle, not a one-way street"));
    {
        EditorState& e = *sel.editor;
        check(press(e), QStringLiteral("third press: a hit"));
        check(e.selectedKeywordIds() == QSet<QUuid>{sel.k3}, QStringLiteral("…selected once more"));
    }

    subHeader(QStringLiteral("#606 guard: it only ever toggles the block it selected ITSELF"));
    {
        // With k1 selected and the playhead inside k3, the press selects k3 instead of
        // deselecting.
        TrimFixture f = loaded();
        selectAt(*f.editor, f.k1, 30.0);
        check(press(*f.editor), QStringLiteral("a hit"));
        check(f.editor->selectedKeywordIds() == QSet<QUuid>{f.k3},
              QStringLiteral("with another block selected it SELECTS, it does not deselect"));

        // A selection of k3 and k4 narrows to k3, the block under the playhead.
        TrimFixture g = loaded();
        g.editor->setPlayheadSeconds(30.0);
        g.editor->setSelectedKeywordIds({g.k3, g.k4});
        check(press(*g.editor), QStringLiteral("a hit"));
        check(g.editor->selectedKeywordIds() == QSet<QUuid>{g.k3},
              QStringLiteral("a marquee/⌘A selection collapses to the block under the playhead, it is not thrown away"));

        // A mixed selection of k3 and T2 first narrows to k3 alone; only the next press deselects
        // it.
        TrimFixture h = loaded();
        h.editor->setPlayheadSeconds(30.0);
        h.editor->setSelectedKeywordIds({h.k3});
        h.editor->setSelectedZusatztitelIds({h.t2});
        check(press(*h.editor), QStringLiteral("a hit"));
        check(h.editor->selectedKeywordIds() == QSet<QUuid>{h.k3} && h.editor->selectedZusatztitelIds().isEmpty(),
              QStringLiteral("the mixed selection narrows to the keyword block; only the NEXT press deselects it"));
        // This second press finds k3 as the sole selection, so it deselects.
        const bool again = press(*h.editor);
        check(again && h.editor->selectedKeywordIds().isEmpty(), QStringLiteral("…and that next press does"));
    }

    subHeader(QStringLiteral("#606 on the title lane: the same toggle"));
    {
        TrimFixture f = loaded();
        // 6 s lies inside T1 (5–8) and before the first keyword at 10, so only the title lane has
        // a block there.
        f.editor->setPlayheadSeconds(6.0);
        const bool first = press(*f.editor);
        check(first && f.editor->selectedZusatztitelIds() == QSet<QUuid>{f.t1},
              QStringLiteral("first press selects the Additional Title"));
        const bool second = press(*f.editor);
        check(second && f.editor->selectedZusatztitelIds().isEmpty(), QStringLiteral("second press deselects it"));
    }

    subHeader(QStringLiteral("…the title lane when only a title is there"));
    {
        TrimFixture f = loaded();
        f.editor->setPlayheadSeconds(6.0);
        check(press(*f.editor), QStringLiteral("reports a hit"));
        check(f.editor->selectedZusatztitelIds() == QSet<QUuid>{f.t1}, QStringLiteral("the Additional Title is selected"));
        check(f.editor->selectedKeywordIds().isEmpty(), QStringLiteral("and no keyword is"));
    }

    subHeader(QStringLiteral("…and the half-open rule at the two boundaries"));
    {
        TrimFixture f = loaded();
        // Blocks are half-open: at 10 s the playhead is inside k1 (10–15).
        f.editor->setPlayheadSeconds(10.0);
        const bool atStart = press(*f.editor);
        check(atStart && f.editor->selectedKeywordIds() == QSet<QUuid>{f.k1},
              QStringLiteral("a block STARTING at the playhead is under it"));
        f.editor->setPlayheadSeconds(15.0);
        // At 15 s k1 has already ended and k2 only starts at 18, so the press misses; k1 stays
        // selected from the first press.
        check(!press(*f.editor),
              QStringLiteral("a block ENDING at the playhead is the left neighbour, not the block under it (half-open, "
                             "same rule as the blade)"));
        check(f.editor->selectedKeywordIds() == QSet<QUuid>{f.k1},
              QStringLiteral("…and a miss leaves the selection the user already had completely alone"));
    }

    subHeader(QStringLiteral("a miss in open space changes nothing"));
    {
        TrimFixture f = loaded();
        // 22 s falls in the gap between k2's end at 20 and k3's start at 25, so the press misses
        // and k2 stays selected.
        selectAt(*f.editor, f.k2, 22.0);
        check(!press(*f.editor), QStringLiteral("reports a miss"));
        check(f.editor->selectedKeywordIds() == QSet<QUuid>{f.k2} && f.editor->selectedZusatztitelIds().isEmpty(),
              QStringLiteral("the previous selection survives a miss"));
    }
}

void runFlushCutCounterCheckTests()
{
    heading(QStringLiteral("--- #598 follow-up: the flush-cut resolver at the boundary ± 1 frame ---"));

    // One editor for the whole section; each probe rebuilds the three flush blocks, so the
    // measurements do not affect each other.
    EditorState& editor = makeEditor(longClipFrames);
    installUndoManager(editor);
    const QHash<qint64, QUuid> ids = numberedScript(editor, 3, QStringLiteral("TAMSIN"));
    // The script lines are numbered 1–3, while the probe's line ids are indexed 0–2.
    FlushCutProbe probe{&editor, {ids.value(1), ids.value(2), ids.value(3)}};
    const Lane untouched{{10, 20}, {20, 30}, {30, 40}};

    // startBlock is the index a head trim is expected to take at t, and endBlock the index a tail
    // trim is expected to take.
    struct Row {
        double t;
        int startBlock;
        int endBlock;
        QString place;
    };
    // One frame at 24 fps is 1/24 s, about 0.0417 s.
    const double frame = 1.0 / 24.0;
    // On a cut, head trims resolve to the incoming block and tail trims to the outgoing one: at
    // exactly 20 s, startBlock is 1 and endBlock is 0.
    const QList<Row> rows{
        {20 - frame, 0, 0, QStringLiteral("one frame BEFORE the first cut")},
        {20, 1, 0, QStringLiteral("ON the first cut")},
        {20 + frame, 1, 1, QStringLiteral("one frame AFTER the first cut")},
        {30 - frame, 1, 1, QStringLiteral("one frame BEFORE the second cut")},
        {30, 2, 1, QStringLiteral("ON the second cut")},
        {30 + frame, 2, 2, QStringLiteral("one frame AFTER the second cut")},
    };
    for (const Row& row : rows) {
        subHeader(QStringLiteral("playhead ") + row.place + QStringLiteral(" (t = ") + number(row.t) + QLatin1Char(')'));
        for (const Variant& v : variants) {
            // The expected block depends on which edge the variant moves.
            const int f = v.isStart ? row.startBlock : row.endBlock;
            const FlushCutProbe::Outcome outcome = probe.actedOn(v, row.t);
            // The exact comparison is reliable because the on-cut rows hold the literals 20 and
            // 30. Off a cut, exactly one block must be acted on; on a cut, the lane must come back
            // unchanged.
            if (row.t != 20.0 && row.t != 30.0) {
                check(outcome.indices == QList<int>{f},
                      v.text + QStringLiteral(" acts on block %1 and on nothing else (acted on ").arg(f)
                          + ValueFormatter::format(outcome.indices) + QStringLiteral(", lane now ")
                          + spanText(outcome.after) + QLatin1Char(')'));
            } else {
                check(outcome.after == untouched,
                      v.text + QStringLiteral(" on the cut is a no-op on block %1 — lane untouched (got ").arg(f)
                          + spanText(outcome.after) + QLatin1Char(')'));
            }
        }
    }

    subHeader(QStringLiteral("sweeping every frame from 10 s to 40 s: each variant resolves exactly one block per frame"));
    QList<double> twoBlocks;
    QList<double> noBlock;
    QList<double> dirty;
    // n from 0 to 720 steps through every frame from 10 s to 40 s inclusive, 721 playhead
    // positions.
    for (int n = 0; n <= 720; ++n) {
        const double t = double(n) / 24 + 10;
        // Rounding t × 24 recovers the frame number without floating-point drift, so the edge test
        // below compares whole frames.
        const long frameNumber = std::lround(t * 24);
        // Only the two ripple trims are swept.
        for (const Variant& v : {variants[2], variants[3]}) {
            const FlushCutProbe::Outcome outcome = probe.actedOn(v, t);
            if (outcome.indices.size() > 1)
                twoBlocks.append(t);
            // Frames 240, 480, 720 and 960 are the block edges at 10, 20, 30 and 40 s.
            const bool onEdge = frameNumber == 240 || frameNumber == 480 || frameNumber == 720 || frameNumber == 960;
            if (onEdge) {
                // On an edge, an empty result is recorded only when the lane nevertheless changed;
                // a result that names one block on an edge is not flagged here.
                if (outcome.indices.isEmpty() && outcome.after != untouched)
                    dirty.append(t);
            } else if (outcome.indices.isEmpty()) {
                noBlock.append(t);
            }
        }
    }
    check(twoBlocks.isEmpty(),
          QStringLiteral("no frame makes a ripple trim resize two blocks (first: ") + firstOrMinusOne(twoBlocks) + QLatin1Char(')'));
    check(noBlock.isEmpty(), QStringLiteral("no frame off a block edge is left with no block to trim (first: ")
                                 + firstOrMinusOne(noBlock) + QLatin1Char(')'));
    check(dirty.isEmpty(), QStringLiteral("every no-op on an edge really left the lane untouched (first: ")
                               + firstOrMinusOne(dirty) + QLatin1Char(')'));
}

} // namespace MiniTimelineInteractionTests
