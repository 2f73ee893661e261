/*
 * Checks how AppState's per-clip timeline-edits store behaves under EditorState and
 * MatchingEngine: commit gating, surgical deletion, canonical-first loading, undo across all
 * arrays, drag commits, the load gate, and mirror clips with the forked-mirror re-match prompt.
 * The fixture and list helpers at the top are declared in CanonicalStoreSupport.h and used by the
 * other test files too. Most tests build a fresh AppState/EditorState pair, seed the store through
 * store(), drive the editor or engine, and record outcomes on one shared HarnessReport. runAll
 * runs tests 1 to 17 in order and waits for the global thread pool before it returns the summary.
 */
#include "selfchecks/editor/CanonicalStoreTests.h"

#include "core/UndoManager.h"
#include "editor/editing/BlockEditing.h"
#include "editor/editing/EditGate.h"
#include "import/EventImporter.h"
#include "matchingrun/MatchingEngine.h"
#include "selfchecks/HarnessReport.h"
#include "selfchecks/PrivateHome.h"
#include "selfchecks/editor/CanonicalStoreSupport.h"
#include "time/Timecode.h"

#include <QThreadPool>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <limits>

namespace CanonicalStoreTests {

// ---- Fixtures and list helpers -----------------------------------------------------------------

SyncClipData makeClip(const QString& name, qint64 durationFrames, qint64 offset)
{
    // Only the frame counts and offset are set. The ExactTime fields stay at zero, which is enough
    // for clips loaded by index.
    SyncClipData clip;
    clip.clipName = name;
    clip.clipOffset = offset;
    clip.clipDuration = durationFrames;
    clip.clipStart = 0;
    clip.clipStartTime = ExactTime::zero();
    clip.clipDurationTime = ExactTime::zero();
    clip.clipOffsetTime = ExactTime::zero();
    return clip;
}

// Two 2400-frame clips, with Clip B at offset 100000. The editor is bound to the app, so its
// commits write into the app's store. The tests rely on index 0 being Clip A and index 1 being
// Clip B.
EditorPair makeEditorPair()
{
    EditorPair pair;
    pair.app = std::make_unique<AppState>();
    pair.editor = std::make_unique<EditorState>();
    pair.editor->setAppState(pair.app.get());
    // The debounced session save never fires while the harness runs; should a run loop ever
    // turn, it still writes nothing.
    pair.editor->setSaveAction([] {});
    pair.editor->setClips({makeClip(QStringLiteral("Clip A"), 2400, 0), makeClip(QStringLiteral("Clip B"), 2400, 100000)});
    pair.editor->setClipNames({QStringLiteral("Clip A"), QStringLiteral("Clip B")});
    return pair;
}

DialogueKeyword makeKeyword(int number)
{
    // Lines are selected, authored and not manually added. Only the number and the dialogue text
    // vary with the argument.
    DialogueKeyword line;
    line.number = number;
    line.character = QStringLiteral("TESTCHAR");
    line.dialogue = QStringLiteral("Test line %1").arg(number);
    line.isSelected = true;
    line.isManuallyAdded = false;
    line.provenance = ScriptProvenance::authored();
    return line;
}

EditorKeyword block(const QUuid& lineId, double start, double end)
{
    // The two false flags are the last constructor arguments. Confidence is always high.
    return EditorKeyword(lineId, start, end, ConfidenceLevel::high, false, false);
}

// A stable sort keeps blocks with equal starts in store order, so order checks on them stay
// deterministic.
QList<EditorKeyword> spans(const EditorState& editor)
{
    QList<EditorKeyword> sorted = editor.keywords();
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const EditorKeyword& a, const EditorKeyword& b) { return a.startSeconds < b.startSeconds; });
    return sorted;
}

// An out-of-range index yields NaN times and a fresh line id. Every comparison against it then
// fails, so a check on a missing block fails instead of reading past the list.
EditorKeyword at(const QList<EditorKeyword>& list, qsizetype i)
{
    if (i >= 0 && i < list.size())
        return list[i];
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return block(QUuid::createUuid(), nan, nan);
}

QList<QUuid> lineIds(const QList<EditorKeyword>& list)
{
    QList<QUuid> ids;
    for (const EditorKeyword& b : list)
        ids.append(b.keywordId);
    return ids;
}

// The caption spans 48 frames from start and always has the text "line". The similarity is the
// only free score.
CaptionMatch match(const QString& clipName, qint64 start, double similarity)
{
    CaptionMatch m;
    m.caption.text = QStringLiteral("line");
    m.caption.startTime = start;
    m.caption.endTime = start + 48;
    m.caption.clipName = clipName;
    m.similarity = similarity;
    m.matchStatus = MatchStatus::exactMatch;
    m.segment = 0;
    return m;
}

// Returns a copy of the entry. Returning none for an absent key keeps "no entry" distinct from an
// explicit empty entry, which Test 3 and Test 12 depend on.
std::optional<ClipTimelineEdits> stored(const AppState& app, const QString& clip)
{
    const auto it = app.timelineEdits().constFind(clip);
    if (it == app.timelineEdits().cend())
        return std::nullopt;
    return *it;
}

// The result gets a fresh id, separate from the line's id. The single match has a caption built
// from the given text, frames and clip.
MatchResult resultOn(const DialogueKeyword& line, const QString& text, qint64 start, qint64 end, const QString& clip)
{
    Caption caption;
    caption.text = text;
    caption.startTime = start;
    caption.endTime = end;
    caption.clipName = clip;
    CaptionMatch m;
    m.caption = caption;
    m.similarity = 0.9;
    m.matchStatus = MatchStatus::exactMatch;
    m.segment = 0;
    return MatchResult(QUuid::createUuid(), line.id, QList<CaptionMatch> {m}, MatchStatus::exactMatch);
}

namespace {

// The pointer is handed back through the reference so the fixture can keep it next to the pair.
// The manager is constructed with the app as its argument and installed as the window undo
// manager.
EditorPair withUndo(CountingUndoManager*& undo)
{
    EditorPair pair = makeEditorPair();
    undo = new CountingUndoManager(pair.app.get());
    pair.app->setWindowUndoManager(undo);
    return pair;
}

} // namespace

// Lines follow the order of numbers, and ids maps each number to its line's id. A placement whose
// number is not in the list gets a null QUuid from value().
ScriptFixture<int> makeLines(const QList<int>& numbers, const QList<Placement>& placed, double playhead)
{
    ScriptFixture<int> f;
    f.pair = withUndo(f.undo);
    QList<DialogueKeyword> lines;
    for (int n : numbers) {
        lines.append(makeKeyword(n));
        f.ids.insert(n, lines.last().id);
    }
    f.app().setKeywords(lines);
    // Clip A is loaded before the blocks are set, so setKeywords writes to Clip A as the current
    // clip.
    f.editor().loadClip(0);
    QList<EditorKeyword> blocks;
    for (const Placement& p : placed)
        blocks.append(block(f.ids.value(p.number), p.start, p.end));
    f.editor().setKeywords(blocks);
    f.editor().setPlayheadSeconds(playhead);
    return f;
}

ScriptFixture<int> makeScript(const QList<Placement>& placed, double playhead)
{
    return makeLines({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, placed, playhead);
}

ScriptFixture<QString> makeSuffixScript(const QList<BadgePlacement>& placed, double playhead)
{
    ScriptFixture<QString> f;
    f.pair = withUndo(f.undo);
    QList<DialogueKeyword> lines;
    for (int n = 1; n <= 8; ++n)
        lines.append(makeKeyword(n));
    for (const auto& [suffix, dialogue] : {std::pair {QStringLiteral("Va"), QStringLiteral("Variant a")},
                                           std::pair {QStringLiteral("Vb"), QStringLiteral("Variant b")}}) {
        DialogueKeyword variant = makeKeyword(8);
        variant.suffix = suffix;
        variant.dialogue = dialogue;
        lines.append(variant);
    }
    for (int n = 9; n <= 11; ++n)
        lines.append(makeKeyword(n));
    f.app().setKeywords(lines);
    for (const DialogueKeyword& line : lines)
        f.ids.insert(QString::asprintf("%03d", int(line.number)) + line.suffix, line.id);
    f.editor().loadClip(0);
    QList<EditorKeyword> blocks;
    for (const BadgePlacement& p : placed)
        blocks.append(block(f.ids.value(p.badge), p.start, p.end));
    f.editor().setKeywords(blocks);
    f.editor().setPlayheadSeconds(playhead);
    return f;
}

namespace {

const QString clipA = QStringLiteral("Clip A");
const QString clipB = QStringLiteral("Clip B");

// Leaving userEdited at nullopt keeps the flag unset rather than false.
ClipTimelineEdits entry(const QList<EditorKeyword>& blocks, std::optional<bool> userEdited = std::nullopt)
{
    return ClipTimelineEdits(blocks, {}, {}, std::nullopt, std::nullopt, userEdited);
}

// The whole map is copied, changed and set back through the setter, replacing any entry already
// stored for the clip.
void store(AppState& app, const QString& clip, const ClipTimelineEdits& edits)
{
    TimelineEditsMap map = app.timelineEdits();
    map.insert(clip, edits);
    app.setTimelineEdits(map);
}

bool firstStartIs(const std::optional<ClipTimelineEdits>& edits, double seconds)
{
    // Only the first block is compared. An absent or empty entry gives false.
    return edits && !edits->keywords.isEmpty() && edits->keywords.first().startSeconds == seconds;
}

// ---- Tests 1 to 4: commit gating and surgical deletion ----------------------------------------

void commitGating(HarnessReport& r)
{
    r.section(QStringLiteral("Test 1: commit is gated on real user edits (stale-push kill)"));
    {
        EditorPair p = makeEditorPair();
        const DialogueKeyword l1 = makeKeyword(1);
        p.app->setKeywords({l1});
        const EditorKeyword original = block(l1.id, 5.0, 8.0);
        // The entry is user-edited, so it looks like real data that a stale commit could
        // overwrite.
        store(*p.app, clipA, entry({original}, true));
        p.editor->loadClip(0);
        EditorKeyword corrected = original;
        corrected.startSeconds = 6.0;
        // An external correction lands after the load, while the editor still holds the block at
        // 5.0 and has no user edit of its own.
        store(*p.app, clipA, entry({corrected}, true));
        p.editor->commitCurrentClip();
        r.check(firstStartIs(stored(*p.app, clipA), 6.0),
                QStringLiteral("commit without user edit leaves the external correction untouched"));
        p.editor->reloadCurrentClipFromCanonical();
        r.check(!p.editor->keywords().isEmpty() && p.editor->keywords().first().startSeconds == 6.0,
                QStringLiteral("reloadCurrentClipFromCanonical adopts the external correction"));
    }

    r.section(QStringLiteral("Test 2: commit touches only the current clip"));
    {
        EditorPair p = makeEditorPair();
        const DialogueKeyword l1 = makeKeyword(1);
        p.app->setKeywords({l1});
        store(*p.app, clipA, entry({block(l1.id, 1.0, 2.0)}));
        store(*p.app, clipB, entry({block(l1.id, 10.0, 12.0)}));
        const std::optional<ClipTimelineEdits> before = stored(*p.app, clipB);
        p.editor->loadClip(0);
        // If the load produced no blocks, this step is skipped and the checks below fail instead
        // of indexing an empty list.
        if (!p.editor->keywords().isEmpty()) {
            QList<EditorKeyword> edited = p.editor->keywords();
            edited.first().startSeconds = 3.0;
            p.editor->setKeywords(edited);
        }
        const std::optional<ClipTimelineEdits> a = stored(*p.app, clipA);
        r.check(firstStartIs(a, 3.0), QStringLiteral("edited clip A is committed to the canonical store"));
        r.check(a && a->userEdited == true, QStringLiteral("committed entry is marked userEdited"));
        // The whole optional entry is compared with the snapshot taken before Clip A was loaded.
        r.check(stored(*p.app, clipB) == before, QStringLiteral("clip B's canonical entry is byte-identical (no union merge)"));
    }

    r.section(QStringLiteral("Test 3: delete-last-keyword writes an explicit empty entry"));
    {
        EditorPair p = makeEditorPair();
        const DialogueKeyword l1 = makeKeyword(1);
        p.app->setKeywords({l1});
        // A match result is present so the checks can see that a delete also clears it. A reload
        // could otherwise re-derive the deleted block from that result.
        p.app->setMatchResults({resultOn(l1, QStringLiteral("Test line 1"), 24, 96, clipA)});
        store(*p.app, clipA, entry({block(l1.id, 1.0, 4.0)}));
        p.editor->loadClip(0);
        if (!p.editor->keywords().isEmpty())
            BlockEditing::removeKeyword(*p.editor, p.editor->keywords().first().id);
        const std::optional<ClipTimelineEdits> a = stored(*p.app, clipA);
        r.check(a.has_value(), QStringLiteral("canonical entry survives as explicit empty entry"));
        r.check(a && a->keywords.isEmpty(), QStringLiteral("canonical entry's keyword list is empty after delete"));
        const QList<MatchResult>& results = p.app->matchResults();
        r.check(!results.isEmpty() && results.first().matches.isEmpty()
                    && results.first().matchStatus == MatchStatus::noMatch,
                QStringLiteral("mini-timeline delete also cleans the corresponding matchResults entry"));
        p.editor->reloadCurrentClipFromCanonical();
        r.check(p.editor->keywords().isEmpty(), QStringLiteral("reload does NOT re-derive from matchResults (no resurrection)"));
        // Switching away and back runs a fresh loadClip(0), the path that would resurrect the
        // block from matchResults.
        p.editor->loadClip(1);
        p.editor->loadClip(0);
        r.check(p.editor->keywords().isEmpty(),
                QStringLiteral("clip switch away and back does NOT resurrect the deleted keyword"));
    }

    r.section(QStringLiteral("Test 4: deleteKeyword(id:) cascade is surgical"));
    {
        // No editor is attached here; deleteKeyword works on the AppState alone.
        AppState app;
        const DialogueKeyword l1 = makeKeyword(1);
        const DialogueKeyword l2 = makeKeyword(2);
        app.setKeywords({l1, l2});
        app.setMatchResults({resultOn(l1, QStringLiteral("a"), 0, 24, clipA), resultOn(l2, QStringLiteral("b"), 48, 72, clipA)});
        store(app, clipA, entry({block(l1.id, 0.0, 1.0), block(l2.id, 2.0, 3.0)}));
        app.deleteKeyword(l1.id);
        r.check(app.matchResults().size() == 1 && app.matchResults().first().keywordId == l2.id,
                QStringLiteral("only the deleted keyword's matchResult is removed (no nuclear wipe)"));
        const std::optional<ClipTimelineEdits> a = stored(app, clipA);
        r.check(a && lineIds(a->keywords) == QList<QUuid> {l2.id}, QStringLiteral("only the deleted keyword's placements are purged"));
        QList<QUuid> order;
        for (const DialogueKeyword& line : app.keywords())
            order.append(line.id);
        r.check(order == QList<QUuid> {l2.id}, QStringLiteral("keyword store/order updated"));
    }
}

// ---- Test 5: canonical-first loading ----------------------------------------------------------

void canonicalFirstLoading(HarnessReport& r)
{
    r.section(QStringLiteral("Test 5: loadClip canonical-first + fallback materialization"));
    EditorPair p = makeEditorPair();
    const DialogueKeyword l1 = makeKeyword(1);
    p.app->setKeywords({l1});
    p.app->setMatchResults({resultOn(l1, QStringLiteral("Test line 1"), 24, 96, clipA)});
    // With no store entry, the load falls back to matchResults. The match starts at frame 24,
    // which at 24 fps on Clip A (offset 0) gives 1.0 s.
    p.editor->loadClip(0);
    r.check(p.editor->keywords().size() == 1 && std::abs(p.editor->keywords().first().startSeconds - 1.0) < 1e-9,
            QStringLiteral("fallback derives clip-relative keywords from matchResults"));
    const std::optional<ClipTimelineEdits> a = stored(*p.app, clipA);
    r.check(a && a->keywords.size() == 1, QStringLiteral("fallback derivation is materialized into the canonical store"));
    r.check(!a || !a->isUserEdited(), QStringLiteral("materialized machine derivation is NOT marked userEdited"));
    // The materialized entry is edited directly in the store, so the reload must pick 7.0 over the
    // 1.0 derived from matchResults.
    if (a && !a->keywords.isEmpty()) {
        ClipTimelineEdits corrected = *a;
        corrected.keywords.first().startSeconds = 7.0;
        store(*p.app, clipA, corrected);
    }
    p.editor->loadClip(1);
    p.editor->loadClip(0);
    r.check(!p.editor->keywords().isEmpty() && p.editor->keywords().first().startSeconds == 7.0,
            QStringLiteral("existing canonical entry wins over matchResults derivation"));
}

// ---- Tests 6 to 10: undo, drag commit and load gate -------------------------------------------

UndoManager* plainUndo(AppState& app)
{
    auto* manager = new UndoManager(&app);
    // With grouping by event turned off, every test opens and closes its undo groups itself.
    manager->setGroupsByEvent(false);
    app.setWindowUndoManager(manager);
    return manager;
}

QStringList titleLabels(const EditorState& editor)
{
    QStringList labels;
    for (const EditorState::ZusatztitelBlock& t : editor.zusatztitel())
        labels.append(t.label);
    return labels;
}

bool crewTalkIs(const EditorState& editor, double start, double end)
{
    return editor.crewTalkRanges().size() == 1 && editor.crewTalkRanges().first().start == start
        && editor.crewTalkRanges().first().end == end;
}

bool triggersAre(const EditorState& editor, double start, double end)
{
    return editor.triggerStart() && *editor.triggerStart() == start && editor.triggerEnd() && *editor.triggerEnd() == end;
}

void undoAndLoadGate(HarnessReport& r)
{
    r.section(QStringLiteral("Test 6: undo includes timelineEdits (no store desync)"));
    {
        AppState app;
        UndoManager* undo = plainUndo(app);
        const DialogueKeyword l1 = makeKeyword(1);
        app.setKeywords({l1});
        app.setMatchResults({resultOn(l1, QStringLiteral("a"), 0, 24, clipA)});
        store(app, clipA, entry({block(l1.id, 0, 1)}, true));
        // The snapshot is saved in its own closed group before the delete, so a single undo
        // returns to it.
        undo->beginUndoGrouping();
        app.saveUndoState();
        undo->endUndoGrouping();
        app.deleteKeyword(l1.id);
        std::optional<ClipTimelineEdits> a = stored(app, clipA);
        r.check(a && a->keywords.isEmpty(), QStringLiteral("delete purged the placement"));
        undo->undo();
        r.check(app.keywords().size() == 1 && app.matchResults().size() == 1,
                QStringLiteral("undo restores keywords and matchResults"));
        a = stored(app, clipA);
        r.check(a && a->keywords.size() == 1, QStringLiteral("undo restores timelineEdits in the same step (export store in sync)"));
    }

    r.section(QStringLiteral("Test 7: undo atomicity across all 4 arrays"));
    {
        EditorPair p = makeEditorPair();
        UndoManager* undo = plainUndo(*p.app);
        const DialogueKeyword l1 = makeKeyword(1);
        const DialogueKeyword l2 = makeKeyword(2);
        p.app->setKeywords({l1, l2});
        p.editor->loadClip(0);
        EditorState& e = *p.editor;
        // Writes all five values relative to base: a keyword spanning base to base+1, a title
        // spanning base to base+2, crew talk from base+3 to base+4, and triggers at base+5 and
        // base+6. With base 10 this gives crew talk 13–14 and triggers 15–16.
        const auto write = [&e](const QUuid& line, double base, const QString& title) {
            e.setKeywords({block(line, base, base + 1)});
            e.setZusatztitel({EditorState::ZusatztitelBlock(title, base, base + 2)});
            e.setCrewTalkRanges({TimeRange {base + 3, base + 4}});
            e.setTriggerStart(base + 5);
            e.setTriggerEnd(base + 6);
        };
        write(l1.id, 0, QStringLiteral("Title A"));
        undo->beginUndoGrouping();
        // Registering after the first write captures the S1 state, which the undo must return to.
        EditGate::registerUndo(e);
        undo->endUndoGrouping();
        write(l2.id, 10, QStringLiteral("Title B"));
        EditGate::performUndo(e);
        r.check(lineIds(e.keywords()) == QList<QUuid> {l1.id},
                QStringLiteral("undo reverts keywords to the registerUndo() snapshot (S1)"));
        r.check(titleLabels(e) == QStringList {QStringLiteral("Title A")},
                QStringLiteral("undo reverts zusatztitel to the registerUndo() snapshot (S1)"));
        r.check(crewTalkIs(e, 3, 4), QStringLiteral("undo reverts crewTalkRanges to the registerUndo() snapshot (S1)"));
        r.check(triggersAre(e, 5, 6), QStringLiteral("undo reverts triggerStart/triggerEnd to the registerUndo() snapshot (S1)"));
        EditGate::performRedo(e);
        r.check(lineIds(e.keywords()) == QList<QUuid> {l2.id},
                QStringLiteral("redo restores keywords to the post-second-mutation state (S2)"));
        r.check(titleLabels(e) == QStringList {QStringLiteral("Title B")},
                QStringLiteral("redo restores zusatztitel to the post-second-mutation state (S2)"));
        r.check(crewTalkIs(e, 13, 14), QStringLiteral("redo restores crewTalkRanges to the post-second-mutation state (S2)"));
        r.check(triggersAre(e, 15, 16),
                QStringLiteral("redo restores triggerStart/triggerEnd to the post-second-mutation state (S2)"));
    }

    r.section(QStringLiteral("Test 8: drag-commit is a single sync transaction"));
    {
        EditorPair p = makeEditorPair();
        const DialogueKeyword l1 = makeKeyword(1);
        p.app->setKeywords({l1});
        p.editor->loadClip(0);
        // The counter is read before the commit, so the check counts only the scheduleSync calls
        // the drag commit itself causes.
        const int before = p.editor->syncScheduledCount;
        EditGate::applyDragCommit(*p.editor, QList<EditorKeyword> {block(l1.id, 0, 1)}, QList<TimeRange> {TimeRange {2, 3}},
                                  QList<EditorState::ZusatztitelBlock> {EditorState::ZusatztitelBlock(QStringLiteral("Title"), 4, 5)});
        r.check(p.editor->syncScheduledCount == before + 1,
                QStringLiteral("applyDragCommit with all 3 arrays changed at once triggers exactly one scheduleSync()"));
    }

    r.section(QStringLiteral("Test 9: load-gate suppresses edit-tracking during loadClip"));
    {
        EditorPair p = makeEditorPair();
        const DialogueKeyword l1 = makeKeyword(1);
        p.app->setKeywords({l1});
        ZusatztitelBlockData title;
        title.label = QStringLiteral("Existing Title");
        title.startSeconds = 3;
        title.endSeconds = 4;
        // The entry holds a block, a title and a crew-talk range, so all three arrays are written
        // during the load.
        store(*p.app, clipA, ClipTimelineEdits({block(l1.id, 1, 2)}, {title}, {TimeRange {5, 6}}));
        const int before = p.editor->syncScheduledCount;
        p.editor->loadClip(0);
        r.check(p.editor->keywords().size() == 1 && p.editor->zusatztitel().size() == 1 && p.editor->crewTalkRanges().size() == 1,
                QStringLiteral("precondition: loadClip actually wrote non-empty canonical data"));
        r.check(!p.editor->clipHasBeenEdited, QStringLiteral("loadClip's array writes do not mark the clip as user-edited"));
        r.check(p.editor->syncScheduledCount == before, QStringLiteral("loadClip's array writes do not trigger a sync"));
    }

    // The prefetch fast path needs a window and decoded media; there is nothing to check here.
    r.section(QStringLiteral("Test 10: prefetch fast path — SKIPPED (not headlessly testable in Stage 0, see comment above)"));
}

// ---- Tests 11 and 12: mirror clips and forked-mirror re-match ---------------------------------

ExactTime t(const char* text)
{
    // Parses an ExactTime literal and falls back to zero, so a malformed literal silently becomes
    // zero.
    return ExactTime::parse(text).value_or(ExactTime::zero());
}

// The imported event together with the names of its donor clip and its mirror clip.
struct MirrorEvent {
    EventImportResult result;
    QString donor;
    QString mirror;
};

MirrorEvent mirrorEvent()
{
    // The conform map is attached only to the donor clip.
    const ConformMap conform {t("88628250/2400s"), t("88718850/2400s"), t("177256500/2400s"), t("177437700/2400s")};
    const auto clip = [](const QString& name, const char* duration, const char* video, const char* videoStart,
                         const char* inPoint, std::optional<ConformMap> map, bool withAudio) {
        EventClipInfo::Init init;
        init.clipName = name;
        init.sourceStartTC = t("590855/8s");
        init.duration = t(duration);
        init.videoURL = QUrl::fromLocalFile(QString::fromUtf8(video));
        init.videoStartTC = t(videoStart);
        if (withAudio) {
            init.audioURL = QUrl::fromLocalFile(QStringLiteral("/tmp/r10.wav"));
            init.audioStartTC = t("54002160015/720000s");
        }
        init.audioSrcChannel = 1;
        init.clipType = EventClipInfo::ClipType::syncClip;
        init.videoAssetRef = QStringLiteral("r8");
        init.sourceInPoint = t(inPoint);
        init.conform = map;
        return EventClipInfo(init);
    };
    // The donor carries the conform map and the audio. The mirror has neither and shares the
    // donor's videoAssetRef.
    const EventClipInfo donor = clip(QStringLiteral("40.2-12-1 Cam A 24FPS"), "906/24s", "/tmp/camA24.mov", "886283/24s",
                                     "1772566/24s", conform, true);
    const EventClipInfo mirror = clip(QStringLiteral("40.2-12-1 Cam A 48FPS"), "23193600/307200s", "/tmp/camA48.mov",
                                      "907553280/12288s", "907553280/12288s", std::nullopt, false);
    // Each group holds one camera and names the other group as its pair. Both groups share the
    // take name, and the mirror relation is built from these.
    const auto group = [](const EventClipInfo& camera, const QString& name, const QString& paired) {
        EventClipGroup::Init init;
        init.groupName = name;
        init.cameras = {camera};
        init.audioURL = camera.audioURL;
        init.audioStartTC = camera.audioStartTC;
        init.duration = camera.duration;
        init.pairedGroupName = paired;
        init.takeName = QStringLiteral("40.2-12-1");
        return EventClipGroup(init);
    };
    const QList<EventClipGroup> groups {group(donor, QStringLiteral("40.2-12-1 24FPS"), QStringLiteral("40.2-12-1 48FPS")),
                                        group(mirror, QStringLiteral("40.2-12-1 48FPS"), QStringLiteral("40.2-12-1 24FPS"))};
    EventImportResult::Init init;
    init.eventName = QStringLiteral("test-event");
    init.clips = {donor, mirror};
    init.groups = groups;
    init.frameRate = 24;
    init.sourceEventXML = QStringLiteral("<fcpxml/>");
    init.schemaVersion = 4;
    init.takes = EventImporter::buildTakes(groups, 24);
    // Takes are built from the two paired groups at 24 fps.
    return {EventImportResult(init), donor.clipName, mirror.clipName};
}

void mirrorClips(HarnessReport& r)
{
    r.section(QStringLiteral("Test 11: 48fps mirror clip shows the donor's keywords, mapped — and does NOT materialize "
                             "(fork-on-view guard)"));
    const MirrorEvent event = mirrorEvent();
    AppState app;
    EditorState editor;
    editor.setSaveAction([] {});
    const DialogueKeyword l1 = makeKeyword(1);
    app.setKeywords({l1});
    // Only the donor has an entry. Anything the mirror shows has to come from the donor.
    store(app, event.donor, entry({block(l1.id, 0, 37.75)}));
    editor.loadFromEventDirect(event.result, {}, &app);
    qsizetype mirrorIndex = -1;
    // The mirror's index is looked up by name, since loadFromEventDirect is not assumed to keep
    // the import order.
    for (qsizetype i = 0; i < editor.clips().size(); ++i) {
        if (editor.clips()[i].clipName == event.mirror) {
            mirrorIndex = i;
            break;
        }
    }
    // check returns its outcome. The rest of the test needs the index, so it stops here.
    if (!r.check(mirrorIndex >= 0, QStringLiteral("mirror clip should be present in editor.clips")))
        return;
    editor.loadClip(int(mirrorIndex));
    r.check(editor.keywords().size() == 1, QStringLiteral("mirror clip shows exactly the donor's one mapped keyword"));
    if (!editor.keywords().isEmpty()) {
        const EditorKeyword& first = editor.keywords().first();
        r.check(std::abs(first.startSeconds - 1.0 / 24.0) < 0.001,
                QStringLiteral("mirror keyword starts at 1/24s (0.0417s) — matches MulticamSyncTests Test 9's already-proven "
                               "1-frame anchor offset, NOT a naive 2× of the donor's 0s"));
        r.check(std::abs(first.endSeconds - 1813.0 / 24.0) < 0.001,
                QStringLiteral("mirror keyword end matches the donor's 906/24s duration doubled through the real conform "
                               "(1812/24s), not a guessed ratio"));
    }
    r.check(!stored(app, event.mirror),
            QStringLiteral("fork-on-view guard: merely LOADING the mirror clip must NOT create a timelineEdits entry for it"));
    r.check(editor.mirrorDonorClipName(event.mirror) == event.donor,
            QStringLiteral("mirrorDonorClipName resolves the mirror back to its donor"));
    r.check(!editor.mirrorDonorClipName(event.donor),
            QStringLiteral("the donor itself is never reported as a mirror of anything"));
    r.check(!editor.isForkedMirror(event.mirror), QStringLiteral("not forked — no edit has happened yet"));
    // clipHasBeenEdited is set by hand because a commit without a user edit writes nothing, as
    // Test 1 shows.
    editor.setKeywords({block(l1.id, 2, 5)});
    editor.clipHasBeenEdited = true;
    editor.commitCurrentClip();
    const std::optional<ClipTimelineEdits> own = stored(app, event.mirror);
    r.check(own && own->userEdited == true,
            QStringLiteral("editing the mirror materializes its own entry with userEdited=true — the fork"));
    r.check(editor.isForkedMirror(event.mirror), QStringLiteral("isForkedMirror reflects the fork immediately"));
    r.check(firstStartIs(stored(app, event.donor), 0.0), QStringLiteral("the donor's own entry is untouched by the mirror's fork"));

    r.section(QStringLiteral("Test 12: Re-Match asks about a forked 48fps mirror clip instead of silently wiping it"));
    // Event-direct mode and the event result give regenerateTimelineEdits the clips and mirror
    // pairing it checks for forks.
    app.setIsEventDirectMode(true);
    app.setEventDirectResult(event.result);
    MatchingEngine engine;
    bool completed = false;
    // A nullopt scope asks for a whole-session regeneration, which includes the forked mirror.
    engine.regenerateTimelineEdits(app, std::nullopt, [&completed] { completed = true; });
    r.check(engine.showForkedMirrorChoice(),
            QStringLiteral("a forked mirror clip in scope stops regeneration and asks, rather than proceeding silently"));
    r.check(engine.forkedMirrorClipNames() == QStringList {event.mirror},
            QStringLiteral("exactly the forked mirror clip is named in the prompt"));
    r.check(!completed, QStringLiteral("onComplete has NOT fired yet — the caller's own follow-up must wait for the answer"));
    // false picks "Leave As Is". The same call must also run the pending onComplete.
    engine.resolveForkedMirrorChoice(false, app);
    r.check(completed, QStringLiteral("onComplete fires once the choice is resolved"));
    r.check(firstStartIs(stored(app, event.mirror), 2.0),
            QStringLiteral("\"Leave As Is\" keeps the mirror's own forked keywords exactly as edited"));
    r.check(!engine.showForkedMirrorChoice(), QStringLiteral("the prompt is dismissed after resolving"));
    // The flag is reset so the second onComplete is observed on its own.
    completed = false;
    engine.regenerateTimelineEdits(app, std::nullopt, [&completed] { completed = true; });
    r.check(engine.showForkedMirrorChoice(), QStringLiteral("still forked, so Re-Match asks again"));
    // true picks "Re-derive from Original", which drops the mirror's own entry.
    engine.resolveForkedMirrorChoice(true, app);
    r.check(completed, QStringLiteral("onComplete fires for the re-derive path too"));
    r.check(!stored(app, event.mirror),
            QStringLiteral("\"Re-derive from Original\" drops the entry entirely rather than wiping it to []"));
    r.check(!editor.isForkedMirror(event.mirror),
            QStringLiteral("the clip reads as un-forked again — the next loadClip re-establishes live mirroring"));
}

} // namespace

// The PrivateHome object lives until the function returns, so it spans every test. Tests 13 to 17
// come from the other files and share the same report.
bool runAll()
{
    const PrivateHome home;
    HarnessReport r(QStringLiteral("=== Canonical-store invariant tests (Unit B) ==="));
    commitGating(r);
    canonicalFirstLoading(r);
    undoAndLoadGate(r);
    mirrorClips(r);
    runInsertAtPlayheadTest(r);
    runOneAnchorNumberingTest(r);
    runDragNumberingTest(r);
    runSuffixRunTest(r);
    runClipScopedRematchTest(r);
    // Loading the event-direct clips starts waveform reads on the global pool; they end before
    // the report does, so no worker outlives the run (or the process's logging at exit).
    QThreadPool::globalInstance()->waitForDone();
    return r.finishWithTestsFailedSummary();
}

}
