/*
 * Builds a small fixed timeline in fresh editors and checks that once its clip group is marked
 * Done, every edit that changes block geometry is refused and counted, while selecting and copying
 * still work. makeEditor creates each fixture, parks it in a process-wide list, and hands back
 * references through Env. geometry renders the lanes and the In/Out points as one string, so
 * "nothing changed" becomes a string comparison against a snapshot. markDone adds the current
 * group's label to the application's completed set, which the lock reads. runAll clears the
 * retained fixtures and then runs the five sections in order against one report.
 */
#include "selfchecks/editor/EditLockTests.h"

#include "core/UndoManager.h"
#include "selfchecks/PrivateHome.h"
#include "editor/EditorState.h"
#include "editor/editing/BlockEditing.h"
#include "editor/editing/ClipNavigation.h"
#include "editor/editing/DiscardEditing.h"
#include "editor/editing/EditGate.h"
#include "editor/editing/KeyboardTrims.h"
#include "editor/editing/KeywordChange.h"
#include "editor/editing/KeywordPlacement.h"
#include "editor/editing/LaneLookup.h"
#include "editor/editing/SelectionClipboard.h"
#include "editor/editing/TitleEditing.h"
#include "selfchecks/HarnessReport.h"
#include "selfchecks/HarnessText.h"

#include <QLocale>
#include <QMap>
#include <functional>
#include <memory>
#include <vector>

namespace EditLockTests {

namespace {

// makeEditor gives each script line one of these characters by the parity of its number;
// insertNewKeyword below reuses the first.
const QString evenCharacter = QStringLiteral("MARA");
const QString oddCharacter = QStringLiteral("TOBIAS");

// Every fixture's application state and editor stay alive until the process ends: the editor
// holds its application state weakly.
struct Fixture {
    // Both are heap objects. Moving a Fixture into the retained vector, or the vector
    // reallocating, leaves the AppState and EditorState in place, so every Env reference to them
    // stays valid.
    std::unique_ptr<AppState> app;
    std::unique_ptr<EditorState> editor;
    // Maps a script line number to the id of that DialogueKeyword, filled as makeEditor builds the
    // lines.
    QMap<int, QUuid> ids;
};
// A function-local static, so the list exists on first use. It grows by one entry per makeEditor
// call and is emptied only at the start of runAll.
std::vector<Fixture>& retained()
{
    static std::vector<Fixture> fixtures;
    return fixtures;
}

// A view onto one retained fixture: the references point at its heap objects, and ids is a copy of
// its map.
struct Env {
    EditorState& editor;
    AppState& app;
    QMap<int, QUuid> ids;
};

// Each clip is 2400 frames at 24, which is 100 seconds, long enough for every position the tests
// use (up to 99 s). Only the name and the group differ between the two fixture clips.
SyncClipData clipData(const QString& name, int groupIndex, const QString& groupLabel)
{
    SyncClipData c;
    c.clipName = name;
    c.sceneNumber = QStringLiteral("24");
    c.clipOffset = 0;
    c.clipDuration = 2400;
    c.groupIndex = groupIndex;
    c.groupLabel = groupLabel;
    c.clipStartTime = ExactTime::zero();
    c.clipDurationTime = ExactTime(2400, 24);
    c.clipOffsetTime = ExactTime::zero();
    return c;
}

Env makeEditor()
{
    Fixture f;
    f.app = std::make_unique<AppState>();
    f.editor = std::make_unique<EditorState>();
    EditorState& editor = *f.editor;
    AppState& app = *f.app;
    // Attached before anything else is set; the blocks set below refer by id to script lines
    // stored in this application state.
    editor.setAppState(&app);
    // runNoDebrisTests reads this manager back to check that refused edits push no undo step.
    app.setWindowUndoManager(new UndoManager(&app));
    // Any save the editor requests runs a no-op.
    editor.setSaveAction([] {});
    editor.setVideoFrameRate(TimecodeFrameRate::fps24());
    // A different groupIndex and groupLabel per clip puts the two clips in separate groups, which
    // the per-group lock checks rely on.
    editor.setClips({clipData(QStringLiteral("A001C001"), 0, QStringLiteral("24-19-1")),
                     clipData(QStringLiteral("A001C002"), 1, QStringLiteral("24-20-1"))});
    editor.setClipNames({QStringLiteral("A001C001"), QStringLiteral("A001C002")});
    QList<DialogueKeyword> lines;
    for (int n = 1; n <= 8; ++n) {
        DialogueKeyword line;
        line.number = n;
        line.character = n % 2 == 0 ? evenCharacter : oddCharacter;
        line.dialogue = QStringLiteral("Line %1").arg(n);
        line.isSelected = true;
        lines.append(line);
        // Records each line's id under its number, so blocks can be placed by line number below.
        f.ids.insert(n, line.id);
    }
    app.setKeywords(lines);
    // The lanes below are set while clip 0 is the current clip.
    editor.loadClip(0);
    // Builds a high-confidence block for a script line number; an unknown number yields a null id
    // through QMap::value.
    const auto block = [&](int line, double start, double end) {
        return EditorKeyword(f.ids.value(line), start, end, ConfidenceLevel::high);
    };
    editor.setKeywords({block(1, 2, 10), block(2, 12, 20), block(4, 30, 40), block(6, 50, 60), block(6, 60, 68)});
    editor.setZusatztitel({EditorState::ZusatztitelBlock(QStringLiteral("Additional Title"), 70, 80)});
    editor.setCrewTalkRanges({TimeRange {90, 95}});
    editor.setCaptions({EditorCaption {QUuid::createUuid(), QStringLiteral("Line 7"), 22, 26, std::nullopt}});
    // Env takes its references before f is moved. They stay valid because the move transfers the
    // unique_ptrs, not the objects they own.
    Env env {editor, app, f.ids};
    retained().push_back(std::move(f));
    return env;
}

QString seconds(double value) { return HarnessText::number(value); }

// An unset In/Out point prints as nil, so a missing point never compares equal to a set one.
QString point(const std::optional<double>& value) { return value ? seconds(*value) : QStringLiteral("nil"); }

// Fingerprints everything a locked edit must not touch: keyword blocks as id@start-end, titles as
// label@start-end, Discard ranges, then In/Out. Each lane is sorted by start first, so a reordered
// but otherwise identical list gives the same string. Blocks are keyed by keywordId, the script
// line, so changing which line a block refers to also changes the fingerprint. Selection and
// clipboard are not part of it.
QString geometry(const EditorState& editor)
{
    QStringList kw;
    for (const EditorKeyword& b : LaneLookup::sortedByStart(editor.keywords()))
        kw << b.keywordId.toString(QUuid::WithoutBraces) + QLatin1Char('@') + seconds(b.startSeconds) + QLatin1Char('-')
                  + seconds(b.endSeconds);
    QStringList zt;
    for (const EditorState::ZusatztitelBlock& t : LaneLookup::sortedByStart(editor.zusatztitel()))
        zt << t.label + QLatin1Char('@') + seconds(t.startSeconds) + QLatin1Char('-') + seconds(t.endSeconds);
    QList<TimeRange> ranges = editor.crewTalkRanges();
    // stable_sort keeps ranges with equal starts in list order, so the string is deterministic.
    std::stable_sort(ranges.begin(), ranges.end(), [](const TimeRange& a, const TimeRange& b) { return a.start < b.start; });
    QStringList ct;
    for (const TimeRange& r : ranges)
        ct << seconds(r.start) + QLatin1Char('-') + seconds(r.end);
    return QStringLiteral("KW[%1] ZT[%2] CT[%3] IO[%4/%5]")
        .arg(kw.join(QLatin1Char('|')), zt.join(QLatin1Char('|')), ct.join(QLatin1Char('|')),
             point(editor.triggerStart()), point(editor.triggerEnd()));
}

void markDone(EditorState& editor, AppState& app)
{
    SceneKeySet done = app.completedClipGroups();
    done.insert(EditGate::currentGroupLabel(editor).value_or(QStringLiteral("??")));
    app.setCompletedClipGroups(done);
}

// An index past the end yields a null QUuid rather than an out-of-bounds read.
QUuid blockId(const EditorState& editor, qsizetype index)
{
    return index < editor.keywords().size() ? editor.keywords()[index].id : QUuid();
}

// The check expects 0-24-19-1, which is clip 0's groupIndex followed by its groupLabel from
// clipData. After marking Done, switching to clip 1 shows the lock is tied to that group's key.
void runFixtureTests(HarnessReport& report)
{
    report.section(QStringLiteral("--- #599 fixture: the Done key the sidebar writes is the key the lock reads ---"));
    Env env = makeEditor();
    const std::optional<QString> label = EditGate::currentGroupLabel(env.editor);
    report.check(label == QStringLiteral("0-24-19-1"),
                 QStringLiteral("clip 0's group label is the sidebar's own id formula [got %1]")
                     .arg(label.value_or(QStringLiteral("nil"))));
    report.check(!EditGate::isTimelineLocked(env.editor), QStringLiteral("an unmarked group is not locked"));
    markDone(env.editor, env.app);
    report.check(EditGate::isCurrentGroupDone(env.editor), QStringLiteral("ticking the checkmark marks the group Done"));
    report.check(EditGate::isTimelineLocked(env.editor), QStringLiteral("…and a Done group is a locked timeline"));
    // Clip 1 has label 1-24-20-1, which is not in the completed set, so its timeline must be
    // unlocked.
    ClipNavigation::nextClip(env.editor);
    report.check(EditGate::currentGroupLabel(env.editor) == QStringLiteral("1-24-20-1"),
                 QStringLiteral("clip 1 belongs to the OTHER take"));
    report.check(!EditGate::isTimelineLocked(env.editor),
                 QStringLiteral("the lock is per clip group — the second take is not locked by the first"));
}

using Action = std::function<void(Env&)>;

// Runs each edit once on a single shared locked editor and once on a fresh unlocked one.
void runRefusalTests(HarnessReport& report)
{
    report.section(QStringLiteral("--- #599: every geometry-changing edit is refused on a Done group ---"));
    Env locked = makeEditor();
    markDone(locked.editor, locked.app);
    // Taken once. Every action runs against the same locked editor, so an edit leaking through
    // would also show in every later comparison.
    const QString baseline = geometry(locked.editor);

    // notice says whether the refusal must raise lockedEditRejections: true for committed edits,
    // false for the live In/Out handle drags, which must leave the counter unchanged. The control
    // run on a fresh editor proves the action changes geometry when unlocked; without it, an
    // action that does nothing would pass the locked check too.
    const auto refuses = [&](const QString& name, bool notice, const Action& action) {
        const int before = locked.editor.lockedEditRejections();
        action(locked);
        const QString now = geometry(locked.editor);
        report.check(now == baseline, name + QStringLiteral(" changes nothing on a locked timeline\n      was: ") + baseline
                                          + QStringLiteral("\n      now: ") + now);
        if (notice)
            report.check(locked.editor.lockedEditRejections() > before,
                         name + QStringLiteral(" reports the refusal, so the UI can say why"));
        else
            report.check(locked.editor.lockedEditRejections() == before,
                         name + QStringLiteral(" is refused SILENTLY by design"));
        // Each call builds and retains another fixture; these are released only by the next
        // runAll.
        Env control = makeEditor();
        const QString g0 = geometry(control.editor);
        action(control);
        report.check(geometry(control.editor) != g0,
                     name + QStringLiteral(" really does change an UNLOCKED timeline — otherwise the refusal above proves nothing"));
    };
    // Selects the block at that list index. Selection is not in the fingerprint, so doing this on
    // the locked editor does not disturb the baseline.
    const auto selectFirst = [](Env& e, qsizetype index) { e.editor.setSelectedKeywordIds({blockId(e.editor, index)}); };
    const auto playhead = [](Env& e, double t) { e.editor.setPlayheadSeconds(t); };

    refuses(QStringLiteral("drag-move a keyword"), true, [](Env& e) {
        // Moves block 0 (2–10 s) by 5 s to 7–15. The nullopt arguments leave the Discard and title
        // lanes out of the commit.
        QList<EditorKeyword> lane = e.editor.keywords();
        lane[0].startSeconds += 5.0;
        lane[0].endSeconds += 5.0;
        EditGate::applyDragCommit(e.editor, lane, std::nullopt, std::nullopt);
    });
    refuses(QStringLiteral("drag-trim a keyword's end"), true, [](Env& e) {
        QList<EditorKeyword> lane = e.editor.keywords();
        // Pulls block 0's end from 10 s back to 7 s.
        lane[0].endSeconds -= 3.0;
        EditGate::applyDragCommit(e.editor, lane, std::nullopt, std::nullopt);
    });
    refuses(QStringLiteral("drag-move an Additional Title"), true, [](Env& e) {
        QList<EditorState::ZusatztitelBlock> titles = e.editor.zusatztitel();
        titles[0].startSeconds += 2.0;
        titles[0].endSeconds += 2.0;
        EditGate::applyDragCommit(e.editor, std::nullopt, std::nullopt, titles);
    });
    refuses(QStringLiteral("drag a Discard region"), true, [](Env& e) {
        // Replaces the single 90–95 Discard range with 88–96.
        EditGate::applyDragCommit(e.editor, std::nullopt, QList<TimeRange> {TimeRange {88, 96}}, std::nullopt);
    });
    refuses(QStringLiteral("keyboard Trim Start to playhead"), true, [&](Env& e) {
        selectFirst(e, 0);
        // 5 s lies inside block 0 (2–10), so on an unlocked timeline the start moves to 5.
        playhead(e, 5.0);
        KeyboardTrims::trimStartToPlayhead(e.editor);
    });
    refuses(QStringLiteral("keyboard Trim End to playhead"), true, [&](Env& e) {
        selectFirst(e, 0);
        playhead(e, 7.0);
        KeyboardTrims::trimEndToPlayhead(e.editor);
    });
    // The end trim targets block 0 at 6 s, and the start trim below targets block 1 (12–20) at 14
    // s, each position inside its block.
    refuses(QStringLiteral("keyboard Ripple Trim End to playhead (#598)"), true, [&](Env& e) {
        selectFirst(e, 0);
        playhead(e, 6.0);
        KeyboardTrims::rippleTrimEndToPlayhead(e.editor);
    });
    refuses(QStringLiteral("keyboard Ripple Trim Start to playhead (#598)"), true, [&](Env& e) {
        selectFirst(e, 1);
        playhead(e, 14.0);
        KeyboardTrims::rippleTrimStartToPlayhead(e.editor);
    });
    refuses(QStringLiteral("split the keyword block at the playhead"), true, [&](Env& e) {
        // 6 s is inside block 0, and 75 s below is inside the title (70–80), so the split is
        // checked on both lanes.
        playhead(e, 6.0);
        BlockEditing::splitBlockAtPlayhead(e.editor);
    });
    refuses(QStringLiteral("split an Additional Title at the playhead"), true, [&](Env& e) {
        playhead(e, 75.0);
        BlockEditing::splitBlockAtPlayhead(e.editor);
    });
    refuses(QStringLiteral("quick-add the next keyword at the playhead"), true, [&](Env& e) {
        // 25 s falls in the empty stretch between the line-2 block (ending at 20) and the line-4
        // block (starting at 30).
        playhead(e, 25.0);
        KeywordPlacement::quickAddNextKeywordAtPlayhead(e.editor);
    });
    refuses(QStringLiteral("auto-insert the missing keyword in a gap"), true, [&](Env& e) {
        playhead(e, 25.0);
        KeywordPlacement::insertMissingKeywordAtPlayhead(e.editor);
    });
    refuses(QStringLiteral("⌘-drag a new keyword region"), true,
            [](Env& e) { KeywordPlacement::addKeywordByDrag(e.editor, 22.0, 28.0); });
    refuses(QStringLiteral("place a specific keyword at a position"), true,
            [](Env& e) { KeywordPlacement::addKeywordAtPosition(e.editor, e.ids.value(7), 24.0, true); });
    refuses(QStringLiteral("insert a brand new script line onto the timeline"), true, [](Env& e) {
        KeywordPlacement::insertNewKeyword(e.editor, QStringLiteral("9"), std::nullopt, evenCharacter,
                                           QStringLiteral("Neu"), 24.0);
    });
    refuses(QStringLiteral("assign a keyword to a caption"), true, [](Env& e) {
        KeywordPlacement::assignKeyword(e.editor, e.ids.value(7), e.editor.captions().value(0).id);
    });
    refuses(QStringLiteral("delete the selected keyword"), true, [&](Env& e) {
        selectFirst(e, 0);
        BlockEditing::removeSelectedKeywords(e.editor);
    });
    refuses(QStringLiteral("delete a keyword by id"), true,
            [](Env& e) { BlockEditing::removeKeyword(e.editor, blockId(e.editor, 1)); });
    // 15 s is inside block 1 (12–20); unlocked, that block goes and the preceding block, ending at
    // 10, grows.
    refuses(QStringLiteral("delete the keyword at the playhead and extend the previous one"), true, [&](Env& e) {
        playhead(e, 15.0);
        BlockEditing::deleteKeywordAtPlayheadExtendingPrevious(e.editor);
    });
    refuses(QStringLiteral("delete the Additional Title at the playhead and extend the previous one"), true,
            [&](Env& e) {
                playhead(e, 75.0);
                TitleEditing::deleteTitleAtPlayheadExtendingPrevious(e.editor);
            });
    refuses(QStringLiteral("delete the selected Additional Title"), true, [](Env& e) {
        e.editor.setSelectedZusatztitelIds({e.editor.zusatztitel().value(0).id});
        TitleEditing::removeSelectedZusatztitel(e.editor);
    });
    // 25 s is empty, so this toggle adds a range; 92 s below is inside 90–95, so that toggle
    // removes the range.
    refuses(QStringLiteral("toggle a Discard region into an empty stretch"), true,
            [](Env& e) { DiscardEditing::toggleCrewTalk(e.editor, 25.0); });
    refuses(QStringLiteral("remove an existing Discard region"), true,
            [](Env& e) { DiscardEditing::toggleCrewTalk(e.editor, 92.0); });
    // Selecting Discard range 0 is not refused; only the removal is.
    refuses(QStringLiteral("delete the selected Discard region"), true, [](Env& e) {
        DiscardEditing::toggleCrewTalkSelection(e.editor, 0);
        DiscardEditing::removeSelectedCrewTalk(e.editor);
    });
    refuses(QStringLiteral("insert an Additional Title at the playhead"), true, [&](Env& e) {
        playhead(e, 25.0);
        TitleEditing::insertZusatztitelAtPlayhead(e.editor, QStringLiteral("Nope"));
    });
    refuses(QStringLiteral("add an Additional Title built from a script keyword"), true, [](Env& e) {
        // value(6) is the seventh script line in the application state, added as a title across
        // the empty stretch.
        TitleEditing::addZusatztitel(e.editor, e.app.keywords().value(6), 22.0, 28.0);
    });
    refuses(QStringLiteral("convert an Additional Title into a keyword"), true, [](Env& e) {
        TitleEditing::convertZusatztitelToKeyword(e.editor, e.editor.zusatztitel().value(0).id, evenCharacter,
                                                  TitleEditing::ZtConversionMode::newSequential());
    });
    // In and Out are part of the fingerprint, so setting them at 1 s and 99 s counts as a geometry
    // change.
    refuses(QStringLiteral("set the In point"), true, [&](Env& e) {
        playhead(e, 1.0);
        DiscardEditing::setInPoint(e.editor);
    });
    refuses(QStringLiteral("set the Out point"), true, [&](Env& e) {
        playhead(e, 99.0);
        DiscardEditing::setOutPoint(e.editor);
    });
    // The live handle drags are refused without being counted, which the false notice argument
    // checks.
    refuses(QStringLiteral("drag the Action-Cut In handle"), false,
            [](Env& e) { DiscardEditing::setTriggerStartLive(e.editor, 3.0); });
    refuses(QStringLiteral("drag the Action-Cut Out handle"), false,
            [](Env& e) { DiscardEditing::setTriggerEndLive(e.editor, 97.0); });
    refuses(QStringLiteral("replace a block's keyword with the next script line"), true, [&](Env& e) {
        selectFirst(e, 0);
        KeywordChange::replaceSelectedKeywordWithNext(e.editor);
    });
    // Indices 3 and 4 are the two line-6 blocks that meet at 60 s.
    refuses(QStringLiteral("merge the two adjacent blocks that share a script line"), true,
            [](Env& e) { BlockEditing::mergeKeywords(e.editor, 3, 4); });
    refuses(QStringLiteral("combine two different keywords' blocks (context menu)"), true, [](Env& e) {
        BlockEditing::combineKeywordsFromBlocks(e.editor, blockId(e.editor, 1), blockId(e.editor, 2));
    });
}

// Reading operations on the locked editor must work and leave both the fingerprint and the
// rejection counter unchanged; only the final paste is expected to be refused and counted.
void runSelectionAndCopyTests(HarnessReport& report)
{
    report.section(QStringLiteral("--- #599: selecting and copying still work on a Done group (the editor's carve-out) ---"));
    Env env = makeEditor();
    EditorState& ed = env.editor;
    markDone(ed, env.app);
    const QString baseline = geometry(ed);
    const int before = ed.lockedEditRejections();
    const QUuid titleId = ed.zusatztitel().value(0).id;
    // The message ends with "[got ", so this appends the count and the closing bracket.
    const auto got = [](const QString& message, qsizetype n) { return message + QStringLiteral("%1]").arg(n); };

    ed.setSelectedKeywordIds({blockId(ed, 0)});
    report.check(ed.selectedKeywordIds().size() == 1, QStringLiteral("a locked block can still be selected"));
    // The 0–45 s marquee covers the blocks at 2–10, 12–20 and 30–40, hence three.
    SelectionClipboard::applyMarqueeSelection(ed, 0.0, 45.0, true);
    report.check(ed.selectedKeywordIds().size() == 3,
                 got(QStringLiteral("marquee-select still gathers the blocks it covers [got "), ed.selectedKeywordIds().size()));
    SelectionClipboard::selectAllKeywords(ed);
    report.check(ed.selectedKeywordIds().size() == ed.keywords().size(), QStringLiteral("Select All still selects everything"));
    SelectionClipboard::selectZusatztitel(ed, titleId, false);
    report.check(ed.selectedZusatztitelIds().size() == 1, QStringLiteral("an Additional Title can still be selected"));
    DiscardEditing::toggleCrewTalkSelection(ed, 0);
    report.check(ed.selectedCrewTalkRanges().size() == 1, QStringLiteral("a Discard region can still be selected"));
    SelectionClipboard::selectAllKeywords(ed);
    SelectionClipboard::copySelectedKeywords(ed);
    // The fixture has five blocks, all selected just above.
    report.check(ed.keywordClipboard.size() == 5,
                 got(QStringLiteral("⌘C still fills the keyword clipboard [got "), ed.keywordClipboard.size()));
    report.check(ed.lastCopyKinds.contains(EditorState::ClipboardKind::keywords),
                 QStringLiteral("…and records what was copied, for ⌘V"));
    ed.setSelectedZusatztitelIds({titleId});
    SelectionClipboard::copySelectedZusatztitel(ed);
    report.check(ed.zusatztitelClipboard.size() == 1, QStringLiteral("⌘C still copies Additional Titles too"));
    // 15 s lies inside block 1 only, so exactly its id must end up selected.
    ed.setPlayheadSeconds(15.0);
    report.check(SelectionClipboard::selectBlockAtPlayhead(ed),
                 QStringLiteral("⌥⌘A still selects the block under the playhead (#598)"));
    report.check(ed.selectedKeywordIds() == QSet<QUuid> {blockId(ed, 1)},
                 QStringLiteral("…exactly that block, replacing the previous selection"));
    // At 75 s the title is under the playhead and no block is, so the keyword selection must be
    // cleared.
    ed.setPlayheadSeconds(75.0);
    report.check(SelectionClipboard::selectBlockAtPlayhead(ed),
                 QStringLiteral("…and an Additional Title under the playhead too"));
    report.check(ed.selectedZusatztitelIds() == QSet<QUuid> {titleId} && ed.selectedKeywordIds().isEmpty(),
                 QStringLiteral("…switching the selection to the title lane"));
    report.check(geometry(ed) == baseline, QStringLiteral("none of that touched the timeline"));
    report.check(ed.lockedEditRejections() == before,
                 QStringLiteral("…and none of it was reported as a refused edit — reading is not an edit"));
    // The paste comes last because it is the only step here expected to raise the rejection
    // counter.
    SelectionClipboard::pasteFromClipboard(ed);
    report.check(geometry(ed) == baseline,
                 QStringLiteral("⌘V is still refused — the clipboard is full, the timeline is locked"));
    report.check(ed.lockedEditRejections() > before, QStringLiteral("…and says so"));
}

// The first half toggles Done off and on through EditGate on one editor. The second half shows
// that moving between clips reads the Done state of whichever group is current.
void runUnlockTests(HarnessReport& report)
{
    report.section(QStringLiteral("--- #599: unticking Done restores editing immediately ---"));
    Env env = makeEditor();
    EditorState& ed = env.editor;
    markDone(ed, env.app);
    const QString g0 = geometry(ed);
    ed.setPlayheadSeconds(6.0);
    // 6 s lies inside block 0, so once unlocked this split turns five blocks into six.
    BlockEditing::splitBlockAtPlayhead(ed);
    report.check(geometry(ed) == g0, QStringLiteral("precondition: the split was refused while locked"));
    EditGate::toggleCurrentGroupDone(ed);
    report.check(!EditGate::isTimelineLocked(ed), QStringLiteral("unticking unlocks with no reload, no clip switch"));
    ed.setPlayheadSeconds(6.0);
    report.check(BlockEditing::splitBlockAtPlayhead(ed), QStringLiteral("the very same split now goes through"));
    report.check(ed.keywords().size() == 6,
                 QStringLiteral("…and really produced one more block [got %1]").arg(ed.keywords().size()));
    // Snapshot after the successful split, so the renewed lock is judged against the edited
    // timeline, not the fixture.
    const QString g1 = geometry(ed);
    EditGate::toggleCurrentGroupDone(ed);
    report.check(EditGate::isCurrentGroupDone(ed), QStringLiteral("re-ticking locks again"));
    ed.setSelectedKeywordIds({blockId(ed, 0)});
    BlockEditing::removeSelectedKeywords(ed);
    report.check(geometry(ed) == g1, QStringLiteral("…and the lock holds on the edited geometry"));

    report.section(QStringLiteral("--- #599: the lock is per clip group, not per session ---"));
    Env second = makeEditor();
    EditorState& b = second.editor;
    markDone(b, second.app);
    report.check(EditGate::isCurrentGroupDone(b), QStringLiteral("precondition: take A is Done"));
    ClipNavigation::nextClip(b);
    report.check(EditGate::currentGroupLabel(b) == QStringLiteral("1-24-20-1"), QStringLiteral("precondition: now on take B"));
    report.check(!EditGate::isTimelineLocked(b), QStringLiteral("take B is not locked"));
    const int before = b.lockedEditRejections();
    // Replaces take B's lane with a single 5–15 s block of the first script line, so the split at
    // 10 s and the delete have a known target.
    b.setKeywords({EditorKeyword(second.app.keywords().value(0).id, 5.0, 15.0, ConfidenceLevel::high)});
    b.setPlayheadSeconds(10.0);
    report.check(BlockEditing::splitBlockAtPlayhead(b), QStringLiteral("take B splits normally"));
    report.check(b.keywords().size() == 2, QStringLiteral("…into two blocks [got %1]").arg(b.keywords().size()));
    b.setSelectedKeywordIds({blockId(b, 1)});
    BlockEditing::removeSelectedKeywords(b);
    report.check(b.keywords().size() == 1, QStringLiteral("…and deletes normally [got %1]").arg(b.keywords().size()));
    // The check of exactly one range relies on take B having no Discard range at 40 s, so this
    // toggle adds its first.
    DiscardEditing::toggleCrewTalk(b, 40.0);
    report.check(b.crewTalkRanges().size() == 1, QStringLiteral("…and takes a new Discard region"));
    report.check(b.lockedEditRejections() == before, QStringLiteral("nothing on take B was ever reported as refused"));
    // Back on clip 0, the Done state must return without marking the group again.
    ClipNavigation::prevClip(b);
    report.check(EditGate::currentGroupLabel(b) == QStringLiteral("0-24-19-1"), QStringLiteral("precondition: back on take A"));
    report.check(EditGate::isCurrentGroupDone(b), QStringLiteral("…which is locked again, read live from the current group"));
}

// Expects the rejection counter to read exactly 4 after the four refusals and 5 after the paste,
// counted from a fresh editor.
void runNoDebrisTests(HarnessReport& report)
{
    report.section(QStringLiteral("--- #599: a refused edit leaves no undo step and no dirty flag ---"));
    Env env = makeEditor();
    EditorState& ed = env.editor;
    UndoManager* undo = env.app.windowUndoManager();
    // Clears the dirty flag and the undo stack after setup, so any later change can only come from
    // the refused edits.
    ed.clipHasBeenEdited = false;
    undo->removeAllActions();
    markDone(ed, env.app);
    ed.setPlayheadSeconds(6.0);
    BlockEditing::splitBlockAtPlayhead(ed);
    // Select All is not refused and not counted; only the removal that follows is.
    SelectionClipboard::selectAllKeywords(ed);
    BlockEditing::removeSelectedKeywords(ed);
    DiscardEditing::toggleCrewTalk(ed, 25.0);
    // setInPoint uses the playhead, still at 6 s.
    DiscardEditing::setInPoint(ed);
    report.check(!undo->canUndo(),
                 QStringLiteral("four refused edits pushed no undo step — ⌘Z must not reverse an edit that never happened"));
    report.check(!ed.clipHasBeenEdited,
                 QStringLiteral("…and left the clip clean, so nothing is written back on the next clip switch"));
    report.check(ed.lockedEditRejections() == 4, QStringLiteral("all four were reported [got %1]").arg(ed.lockedEditRejections()));

    report.section(QStringLiteral("--- #600 × #599: a paste onto a Done group leaves no debris either ---"));
    const QString g = geometry(ed);
    // Copying works on the locked clip; the clipboard then holds the same five blocks.
    SelectionClipboard::selectAllKeywords(ed);
    SelectionClipboard::copySelectedKeywords(ed);
    report.check(ed.keywordClipboard.size() == 5,
                 QStringLiteral("precondition: the clipboard is full [got %1]").arg(ed.keywordClipboard.size()));
    // With the selection empty, a paste that had got through and selected its blocks would show up
    // in the last-but-one check.
    ed.setSelectedKeywordIds({});
    ed.setPlayheadSeconds(40.0);
    SelectionClipboard::pasteFromClipboard(ed);
    report.check(geometry(ed) == g, QStringLiteral("the paste changed nothing"));
    report.check(ed.keywords().size() == 5,
                 QStringLiteral("…no block was appended before the gate said no [got %1]").arg(ed.keywords().size()));
    report.check(!undo->canUndo(), QStringLiteral("…and pushed no undo step — the gate runs before the checkpoint"));
    report.check(!ed.clipHasBeenEdited, QStringLiteral("…and left the clip clean"));
    report.check(ed.selectedKeywordIds().isEmpty(), QStringLiteral("…and did not select phantom pasted blocks"));
    // The four earlier refusals plus this paste.
    report.check(ed.lockedEditRejections() == 5, QStringLiteral("…but was reported [got %1]").arg(ed.lockedEditRejections()));
}

} // namespace

bool runAll()
{
    // The application states it builds read and write settings: never the user's.
    const PrivateHome home;
    // Fixtures from an earlier call are released before new ones are made, so the list holds only
    // this run's editors.
    retained().clear();
    HarnessReport report(QStringLiteral("=== Done-lock tests (#599, Kestrune QA) ==="));
    runFixtureTests(report);
    runRefusalTests(report);
    runSelectionAndCopyTests(report);
    runUnlockTests(report);
    runNoDebrisTests(report);
    return report.finishWithTestsFailedSummary();
}

}
