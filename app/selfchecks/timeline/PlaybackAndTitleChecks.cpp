// The first six sections of the mini-timeline interaction check: playback held during a drag,
// a script line made into an additional title, the title picker's positional suggestion, the
// ⌘+drag into a gap between two placed neighbours, the "C" key on titles, and the controls where
// the state of those gestures could outlive them or where two of them compete.
#include "selfchecks/timeline/MiniTimelineInteractionTests.h"

#include "core/UndoManager.h"
#include "editor/EditorState.h"
#include "editor/drag/TimelineDragEngine.h"
#include "editor/editing/DiscardEditing.h"
#include "editor/editing/EditGate.h"
#include "editor/editing/KeywordChange.h"
#include "editor/editing/KeywordPlacement.h"
#include "editor/editing/ScriptOrderLookup.h"
#include "editor/editing/TitleEditing.h"
#include "selfchecks/HarnessText.h"

#include <QMap>
#include <initializer_list>
#include <optional>

namespace MiniTimelineInteractionTests {

namespace {

using Title = EditorState::ZusatztitelBlock;
using ScriptOrderLookup::GapFillPreference;

// A script line of these sections: fresh id, no scene, selected, not hand-added, no provenance
// and no number override.
DialogueKeyword scriptLine(qint64 number, const QString& character, const QString& dialogue,
                           const QString& suffix = {})
{
    // Only number, suffix, character and dialogue are set; every other field keeps the defaults
    // listed above, so two calls with equal numbers still give two distinct lines.
    DialogueKeyword line;
    line.number = number;
    line.suffix = suffix;
    line.character = character;
    line.dialogue = dialogue;
    return line;
}

// Lines 1…count with the dialogue "Line n"; the character of each from the function.
QList<DialogueKeyword> numberedLines(int count, const std::function<QString(int)>& character)
{
    // The suffix stays empty, so none of these lines is a variant. A count below 1 gives an empty
    // list.
    QList<DialogueKeyword> lines;
    for (int n = 1; n <= count; ++n)
        lines.append(scriptLine(n, character(n), QStringLiteral("Line %1").arg(n)));
    return lines;
}

// Maps each number to the id of its first line; a later line with the same number is ignored. With
// numberedLines the numbers are unique, so every line is kept.
QMap<qint64, QUuid> idsByNumber(const QList<DialogueKeyword>& lines)
{
    QMap<qint64, QUuid> ids;
    for (const DialogueKeyword& line : lines) {
        if (!ids.contains(line.number))
            ids.insert(line.number, line.id);
    }
    return ids;
}

// Every block placed here has high confidence and false as its last flag; only section 2 passes
// userCorrected as true.
EditorKeyword placed(const QUuid& lineId, double start, double end, bool userCorrected = false)
{
    return EditorKeyword(lineId, start, end, ConfidenceLevel::high, userCorrected, false);
}

// A fresh undo manager on the editor's application state; every gesture is a step of its own
// (no event loop turns during the run, so nothing would close an event group).
UndoManager* installUndoManager(EditorState& editor)
{
    // Without an application state nothing is installed and nullptr is returned. Callers ignore
    // the result and look the manager up again later through undoManagerOf.
    AppState* state = editor.appState();
    if (!state)
        return nullptr;
    auto* manager = new UndoManager(state);
    manager->setGroupsByEvent(false);
    // Registering it on the state is how undoManagerOf, and the undo checks of sections 4 and 5,
    // find it again.
    state->setWindowUndoManager(manager);
    return manager;
}

// Null when there is no application state or none was installed, so every use below tests the
// pointer before dereferencing it.
UndoManager* undoManagerOf(const EditorState& editor)
{
    return editor.appState() ? editor.appState()->windowUndoManager() : nullptr;
}

void setScript(EditorState& editor, const QList<DialogueKeyword>& lines)
{
    // Without an application state the script is silently left unset. The later scriptHolds checks
    // then fail, because they need a state too.
    if (AppState* state = editor.appState())
        state->setKeywords(lines);
}

// The script of the editor's application state; empty without one.
QList<DialogueKeyword> script(const EditorState& editor)
{
    return editor.appState() ? editor.appState()->keywords() : QList<DialogueKeyword> {};
}

// True only with an application state whose script holds that many lines.
bool scriptHolds(const EditorState& editor, qsizetype count)
{
    // Serves as the "script was not written to" test: a minted variant would raise the count, for
    // example from 8 to 9.
    return editor.appState() && editor.appState()->keywords().size() == count;
}

std::optional<DialogueKeyword> lineOfBlock(const EditorState& editor, const EditorKeyword& block)
{
    // Resolves the block's line through the application state. Callers handle an empty result,
    // which is what a block with an unknown id would produce.
    return block.keyword(editor.appState());
}

std::optional<DialogueKeyword> scriptLineWithId(const EditorState& editor, const QUuid& id)
{
    // Linear search over a copy of the script; the first line with a matching id wins.
    for (const DialogueKeyword& line : script(editor)) {
        if (line.id == id)
            return line;
    }
    return std::nullopt;
}

// The first block, by start, whose start lies strictly between a and b.
std::optional<EditorKeyword> firstBlockStartingBetween(const EditorState& editor, double a, double b)
{
    for (const EditorKeyword& block : byStart(editor.keywords())) {
        // Both bounds are strict, so neighbours that start exactly at a or b are skipped. For
        // example, with 001 at 2 s and 002 at 30 s, the range (10, 30) finds only a block dropped
        // into the gap.
        if (block.startSeconds > a && block.startSeconds < b)
            return block;
    }
    return std::nullopt;
}

// The first block in lane order whose start satisfies the test.
std::optional<EditorKeyword> firstBlockWhere(const EditorState& editor, const std::function<bool(double)>& startTest)
{
    // Unlike firstBlockStartingBetween, this keeps the lane's stored order and does not sort by
    // start.
    for (const EditorKeyword& block : editor.keywords()) {
        if (startTest(block.startSeconds))
            return block;
    }
    return std::nullopt;
}

QString displayNumberOrNil(const std::optional<DialogueKeyword>& line)
{
    // An absent line yields "nil", which never equals a display number such as "001", so a missing
    // block fails the string comparisons of the drag checks.
    return line ? line->displayNumber() : QStringLiteral("nil");
}

// A present number as "Optional(7)", an absent one as "nil".
QString optionalNumber(const std::optional<qint64>& number)
{
    return number ? QStringLiteral("Optional(%1)").arg(*number) : QStringLiteral("nil");
}

QList<qint64> numbersOf(const QList<DialogueKeyword>& lines)
{
    QList<qint64> numbers;
    for (const DialogueKeyword& line : lines)
        numbers.append(line.number);
    return numbers;
}

bool isExactly(const QSet<QUuid>& ids, std::initializer_list<QUuid> expected)
{
    // Compared as sets, so order and repeats in the expected list do not matter: {a, a} equals
    // {a}.
    return ids == QSet<QUuid>(expected);
}

QList<QUuid> titleIds(const EditorState& editor)
{
    QList<QUuid> ids;
    for (const Title& title : editor.zusatztitel())
        ids.append(title.id);
    return ids;
}

QString firstTitleLabel(const EditorState& editor)
{
    // The empty label and the -1.0 start and end below are fallbacks for a title-less editor; no
    // check in this file expects them, so any assertion against them fails.
    return editor.zusatztitel().isEmpty() ? QString() : editor.zusatztitel().first().label;
}

double firstTitleStart(const EditorState& editor)
{
    return editor.zusatztitel().isEmpty() ? -1.0 : editor.zusatztitel().first().startSeconds;
}

double firstTitleEnd(const EditorState& editor)
{
    return editor.zusatztitel().isEmpty() ? -1.0 : editor.zusatztitel().first().endSeconds;
}

// "C" at the playhead.
bool pressC(EditorState& editor)
{
    // The checks below read a true result as "the title branch was taken" and false as "the
    // Discard branch was taken".
    return DiscardEditing::toggleTitleOrDiscardAtPlayhead(editor);
}

bool pressCAt(EditorState& editor, double playhead)
{
    // The toggle acts at the playhead, so the playhead must be moved before the press.
    editor.setPlayheadSeconds(playhead);
    return pressC(editor);
}

// ---- ⌘+drag fixtures ------------------------------------------------------------------------

struct GapGeometry {
    // A reference, so copies of the struct share one editor, and the editor must outlive every
    // copy.
    EditorState& editor;
    // Script number to line id, as built by idsByNumber from the same lines.
    QMap<qint64, QUuid> ids;
    QList<DialogueKeyword> lines;
};

// A 100-second clip with its own undo manager and the eight lines 1…8 as its script; the
// character of line n from the function.
GapGeometry scriptedDragEditor(int lineCount, const std::function<QString(int)>& character)
{
    // The clip holds lineCount lines rather than a fixed eight; callers pass 1, 8 or 11.
    EditorState& editor = makeEditor(2400);
    // Each gesture then becomes a step of its own, which the single-Undo check in section 4
    // depends on.
    installUndoManager(editor);
    const QList<DialogueKeyword> lines = numberedLines(lineCount, character);
    setScript(editor, lines);
    return {editor, idsByNumber(lines), lines};
}

QString korbin(int)
{
    // Every line gets the same character, so the drag checks can tell lines apart only by id and
    // number. The int parameter is unused and exists to fit the std::function signature.
    return QStringLiteral("KORBIN");
}

void placeBlocks(GapGeometry& g, const QList<std::tuple<qint64, double, double>>& placements)
{
    // Replaces the whole lane, not just adds to it. A number missing from ids gives QMap::value's
    // default, a null QUuid, for that block.
    QList<EditorKeyword> lane;
    for (const auto& [number, start, end] : placements)
        lane.append(placed(g.ids.value(number), start, end));
    g.editor.setKeywords(lane);
}

// 001 at 2–10 s, 002…007 placed after the gap 10–30 s, 008 the only free line.
GapGeometry fullyPlacedGapGeometry()
{
    // Only 001 gets a different character, so section 4 can check that a repeat of 001 carries
    // RASMUS over.
    GapGeometry g = scriptedDragEditor(8, [](int n) { return n == 1 ? QStringLiteral("RASMUS") : QStringLiteral("KORBIN"); });
    // Seven blocks: 001, then the 10–30 s gap, then 002…007 in script order with 2-second spaces.
    // The lane therefore holds 7 blocks before any drag, which is the count the Undo check returns
    // to.
    placeBlocks(g, {{1, 2, 10}, {2, 30, 40}, {3, 42, 50}, {4, 52, 60}, {5, 62, 70}, {6, 72, 80}, {7, 82, 90}});
    return g;
}

// The line of the block a drag from 20 to 30 s creates between the placed 001 (2–10 s) and the
// placed successor s (40–50 s); prints the two checks every such drag owes.
std::optional<DialogueKeyword> dragBelow(int successor)
{
    GapGeometry g = scriptedDragEditor(8, korbin);
    placeBlocks(g, {{1, 2, 10}, {successor, 40, 50}});
    // The drag from 20 to 30 s lies wholly inside the 10–40 s gap between 001's end and the
    // successor's start.
    KeywordPlacement::addKeywordByDrag(g.editor, 20, 30);
    std::optional<DialogueKeyword> result;
    // The open interval (10, 40) excludes 001, which starts at 2 s, and the successor, which
    // starts at 40 s, so only the new block can match.
    if (const std::optional<EditorKeyword> block = firstBlockWhere(g.editor, [](double s) { return s > 10 && s < 40; }))
        result = lineOfBlock(g.editor, *block);
    const QString s = QString::number(successor);
    // These two checks run on every call, so each successor in the loop of section 4 adds its own
    // pair of results.
    check(scriptHolds(g.editor, 8), QStringLiteral("successor %1: the script was not written to").arg(s));
    check(result && result->suffix.isEmpty(),
          QStringLiteral("successor %1: no suffix (got %2)").arg(s, displayNumberOrNil(result)));
    return result;
}

} // namespace

// ---- 1: playback hold --------------------------------------------------------------------------

void runPlaybackHoldTests()
{
    heading(QStringLiteral("--- #504: playback stands still for the duration of a drag ---"));

    {
        // Case 1: normal playback. play() leaves the shuttle speed at 0, which the messages treat
        // as the 1× rate.
        EditorState& editor = makeEditor(480);
        editor.play();
        check(editor.isPlaying(), QStringLiteral("precondition: playing at 1×"));
        editor.beginPlaybackGestureHold();
        check(!editor.isPlaying(), QStringLiteral("drag freezes playback"));
        // The hold speed is optional; comparing it with 0 fails both when no hold was taken and
        // when a different rate was captured.
        check(editor.playbackGestureHoldSpeed == 0, QStringLiteral("hold captured the 1× rate"));
        editor.endPlaybackGestureHold();
        check(editor.isPlaying(), QStringLiteral("mouse-up resumes playback"));
        // After a release the optional must be empty again, not merely hold 0.
        check(!editor.playbackGestureHoldSpeed, QStringLiteral("hold released"));
        check(editor.shuttleSpeed() == 0, QStringLiteral("resumed at 1×"));
    }
    {
        // Case 2: playback with shuttle speed 2. The live speed is set after isPlaying, matching
        // what the hold must capture.
        EditorState& editor = makeEditor(480);
        editor.setIsPlaying(true);
        editor.setShuttleSpeed(2);
        editor.beginPlaybackGestureHold();
        check(!editor.isPlaying(), QStringLiteral("drag freezes a shuttling timeline too"));
        check(editor.playbackGestureHoldSpeed == 2, QStringLiteral("hold captured the 4× shuttle rate"));
        // Because pausing zeroes the live speed, resuming can only restore 2 from the captured
        // value, which is what the last check verifies.
        check(editor.shuttleSpeed() == 0, QStringLiteral("pause() zeroed the live shuttle speed, as always"));
        editor.endPlaybackGestureHold();
        check(editor.isPlaying(), QStringLiteral("mouse-up resumes"));
        check(editor.shuttleSpeed() == 2,
              QStringLiteral("resumed at the SAME 4× rate, not laddered and not downgraded to 1×"));
    }
    {
        // Case 3: a hold begun while stopped must not take a hold, so the later release has
        // nothing to resume.
        EditorState& editor = makeEditor(480);
        check(!editor.isPlaying(), QStringLiteral("precondition: stopped"));
        editor.beginPlaybackGestureHold();
        check(!editor.playbackGestureHoldSpeed, QStringLiteral("no hold taken when nothing was playing"));
        editor.endPlaybackGestureHold();
        check(!editor.isPlaying(), QStringLiteral("mouse-up on a stopped timeline does NOT start playback"));
    }
    {
        // Case 4: nested begins. Between the two begins, playback is restarted at speed 3, so a
        // second begin that overwrote the hold would capture 3 instead of 1.
        EditorState& editor = makeEditor(480);
        editor.setIsPlaying(true);
        editor.setShuttleSpeed(1);
        editor.beginPlaybackGestureHold();
        editor.setIsPlaying(true);
        editor.setShuttleSpeed(3);
        editor.beginPlaybackGestureHold();
        check(editor.playbackGestureHoldSpeed == 1, QStringLiteral("a second begin keeps the FIRST captured rate"));
        editor.endPlaybackGestureHold();
        // The state after the first release is recorded, so the second release can be shown to
        // change neither speed nor playing.
        const int speed = editor.shuttleSpeed();
        const bool playing = editor.isPlaying();
        editor.endPlaybackGestureHold();
        check(editor.shuttleSpeed() == speed && editor.isPlaying() == playing,
              QStringLiteral("a second end is a no-op (no double resume)"));
    }
    {
        // Case 5: a release with no prior begin at all.
        EditorState& editor = makeEditor(480);
        editor.endPlaybackGestureHold();
        check(!editor.isPlaying(), QStringLiteral("release without a hold leaves a stopped timeline stopped"));
    }
}

// ---- 2: a script line as additional title ----------------------------------------------------

void runKeywordAsTitleTests()
{
    heading(QStringLiteral("--- #505: an existing script keyword can become an Additional Title ---"));

    // Number 7 is shown zero-padded to three digits in the expected label, "007".
    const DialogueKeyword l1 = scriptLine(7, QStringLiteral("JONTE"), QStringLiteral("Wo warst du?"));
    // l2 and l4 share number 1 but are separate lines with separate ids; l4 is used only for the
    // overlap case below.
    const DialogueKeyword l2 = scriptLine(1, QStringLiteral("MAREN"), QStringLiteral("Hier"));
    // The suffix "V" is appended straight after the padded number, giving "009V", as checked
    // further down.
    const DialogueKeyword l3 = scriptLine(9, QStringLiteral("MAREN"), QStringLiteral("Nein"), QStringLiteral("V"));
    const DialogueKeyword l4 = scriptLine(1, QStringLiteral("MAREN"), QStringLiteral("Erste"));
    const DialogueKeyword l5 = scriptLine(2, QStringLiteral("JONTE"), QStringLiteral("Zweite"));
    const QString l1Label = QStringLiteral("007 JONTE Wo warst du?");

    assertEqual(TitleEditing::additionalTitleLabel(l1), l1Label,
                QStringLiteral("label is <number> <CHARACTER> <dialogue> — the exporter's own composition"));

    {
        EditorState& editor = makeEditor(480);
        // The in-point and out-point 4 and 6.5 stand for the drag; the checks below require the
        // title to keep both exactly.
        TitleEditing::addZusatztitel(editor, l1, 4, 6.5);
        check(editor.zusatztitel().size() == 1, QStringLiteral("one Additional Title created"));
        assertEqual(firstTitleLabel(editor), l1Label, QStringLiteral("carries the keyword's text"));
        assertClose(firstTitleStart(editor), 4, QStringLiteral("keeps the dragged in-point"));
        assertClose(firstTitleEnd(editor), 6.5, QStringLiteral("keeps the dragged out-point"));
        check(editor.keywords().isEmpty(),
              QStringLiteral("creates NO keyword block — the keyword lane is exactly what an overlapping keyword "
                             "cannot use"));
        // Added after the title at 4 s but starting at 1 s; the expected order [1, 4] shows that
        // insertion keeps the list sorted by start.
        TitleEditing::addZusatztitel(editor, l2, 1, 2);
        QList<double> starts;
        for (const Title& title : editor.zusatztitel())
            starts.append(title.startSeconds);
        check(starts == QList<double> {1, 4}, QStringLiteral("blocks stay sorted by start time"));
    }
    {
        EditorState& editor = makeEditor(480);
        // Only the start at the playhead is pinned; the check below requires just an end later
        // than 3 s, not a particular length.
        editor.setPlayheadSeconds(3);
        TitleEditing::insertZusatztitelAtPlayhead(editor, l1);
        check(editor.zusatztitel().size() == 1, QStringLiteral("quick-add places one title at the playhead"));
        assertEqual(firstTitleLabel(editor), l1Label,
                    QStringLiteral("same label as the drag path — one composition, two entry points"));
        assertClose(firstTitleStart(editor), 3, QStringLiteral("starts at the playhead"));
        check(!editor.zusatztitel().isEmpty() && editor.zusatztitel().first().endSeconds > 3,
              QStringLiteral("has a real duration"));
    }
    assertEqual(TitleEditing::additionalTitleLabel(l3), QStringLiteral("009V MAREN Nein"),
                QStringLiteral("a suffixed variant keeps its suffix"));
    {
        EditorState& editor = makeEditor(480);
        // l4 is placed at 5–8 s as a user-corrected keyword block, and l5's title at 6–9 s
        // overlaps it by 2 seconds.
        editor.setKeywords({placed(l4.id, 5, 8, true)});
        TitleEditing::addZusatztitel(editor, l5, 6, 9);
        const bool oneEach = editor.keywords().size() == 1 && editor.zusatztitel().size() == 1;
        check(oneEach, QStringLiteral("an overlapping keyword lives in the title lane next to the keyword lane"));
        // The oneEach guard keeps first() from being called on an empty lane.
        check(oneEach && editor.keywords().first().endSeconds == 8 && editor.zusatztitel().first().startSeconds == 6,
              QStringLiteral("neither block was trimmed to make room for the other"));
    }
}

// ---- 3: the positional suggestion of the title picker ------------------------------------------

void runPositionalZusatztitelSuggestionTests()
{
    heading(QStringLiteral("--- #544: the drag-to-create picker leads with the Script keyword that belongs at the drag "
                           "position ---"));

    const QList<DialogueKeyword> lines =
        numberedLines(8, [](int n) { return n % 2 ? QStringLiteral("MAREN") : QStringLiteral("OLE"); });
    const QMap<qint64, QUuid> ids = idsByNumber(lines);
    const auto setUp = [&](EditorState& editor) {
        setScript(editor, lines);
        // 005 at 10–20 s and 006 at 40–50 s; every drag in this section uses 25–30 s, between
        // them.
        editor.setKeywords({placed(ids.value(5), 10, 20), placed(ids.value(6), 40, 50)});
    };

    {
        EditorState& editor = makeEditor(480);
        setUp(editor);
        const QString before =
            QStringLiteral("BEFORE fix: unordered scoped list leads with #1, unrelated to the 25-30s drag");
        // With an empty query the scoped search returns the unordered list. If it is empty, the
        // check is reported as not run instead of failing.
        const QList<DialogueKeyword> scoped = KeywordChange::scopedKeywordSearchResults(editor, QString());
        if (scoped.isEmpty())
            notRun(before);
        else
            check(scoped.first().number == 1, before);

        const std::optional<DialogueKeyword> suggestion = TitleEditing::positionalZusatztitelSuggestion(editor, 25, 30);
        // Reduced to an optional number so that the comparison with 7 and the "Optional(n)"/"nil"
        // message both work on it.
        const std::optional<qint64> suggested = suggestion ? std::optional<qint64>(suggestion->number) : std::nullopt;
        check(suggested == 7,
              QStringLiteral("positional rule picks #7 for this geometry (got %1)").arg(optionalNumber(suggested)));

        const QList<DialogueKeyword> picker = TitleEditing::zusatztitelDragKeywordSuggestions(editor, QString(), 25, 30);
        const QString after = QStringLiteral(
            "AFTER fix: picker list leads with #7, not the unrelated #1 an unordered scene dump would offer");
        if (picker.isEmpty())
            notRun(after);
        else
            check(picker.first().number == 7, after);
        const QList<qint64> pickerNumbers = numbersOf(picker);
        // Set equality only proves that each of 1…8 appears and that nothing else does; it ignores
        // order and repeats.
        check(QSet<qint64>(pickerNumbers.begin(), pickerNumbers.end()) == QSet<qint64> {1, 2, 3, 4, 5, 6, 7, 8},
              QStringLiteral("reordering is a permutation — no candidate silently dropped"));

        const QList<qint64> maren =
            numbersOf(TitleEditing::zusatztitelDragKeywordSuggestions(editor, QStringLiteral("maren"), 25, 30));
        // The lowercase query still selects MAREN's odd lines; 7 moves to the front and the rest
        // keep the order 1, 3, 5.
        check(maren == QList<qint64> {7, 1, 3, 5},
              QStringLiteral("position-fitting #7 leads even after filtering to MAREN's lines (got %1)")
                  .arg(HarnessText::list(maren)));
        const QList<qint64> ole =
            numbersOf(TitleEditing::zusatztitelDragKeywordSuggestions(editor, QStringLiteral("ole"), 25, 30));
        // 7 is not among OLE's lines, so the filtered list keeps its plain order 2, 4, 6, 8.
        check(ole == QList<qint64> {2, 4, 6, 8},
              QStringLiteral("no promotion when the positional line isn't in the filtered set"));
    }
    {
        EditorState& editor = makeEditor(480);
        setUp(editor);
        // The drag range is stored as pending on the editor and read back from there, the same way
        // the picker commits it.
        editor.setPendingZtStart(25);
        editor.setPendingZtEnd(30);
        const QList<DialogueKeyword> picker = TitleEditing::zusatztitelDragKeywordSuggestions(
            editor, QString(), editor.pendingZtStart(), editor.pendingZtEnd());
        check(!picker.isEmpty() && picker.first().number == 7, QStringLiteral("precondition: the picker's top row is #7"));
        if (!picker.isEmpty())
            TitleEditing::addZusatztitel(editor, picker.first(), editor.pendingZtStart(), editor.pendingZtEnd());
        assertEqual(firstTitleLabel(editor), QStringLiteral("007 MAREN Line 7"),
                    QStringLiteral("committing the top suggestion yields a position-correct title"));
    }
}

// ---- 4: ⌘+drag into a gap between two placed neighbours ----------------------------------------

void runDragIntoFullyPlacedGapTests()
{
    heading(QStringLiteral("--- #544/#608: ⌘+drag into a gap between two placed neighbours repeats the line in front "
                           "of the successor ---"));

    // A: nothing free between the placed 001 and 002; only the far-away 008 is free.
    {
        GapGeometry g = fullyPlacedGapGeometry();
        EditorState& editor = g.editor;
        const std::optional<DialogueKeyword> l001 = scriptLineWithId(editor, g.ids.value(1));
        const std::optional<DialogueKeyword> l002 = scriptLineWithId(editor, g.ids.value(2));
        // With both placed neighbours as bounds, there is no candidate because every line from 002
        // to 007 is already on the lane.
        check(!ScriptOrderLookup::insertableKeyword(editor, l001, l002, GapFillPreference::continueAfterPrevious),
              QStringLiteral("precondition: nothing free lies between the placed 001 and the placed 002"));
        // Dropping the successor bound opens the search to 008, the only unplaced line; this is
        // the answer the check expects from the relaxed lookup.
        const std::optional<DialogueKeyword> relaxed =
            ScriptOrderLookup::insertableKeyword(editor, l001, std::nullopt, GapFillPreference::continueAfterPrevious);
        check(relaxed && relaxed->number == 8,
              QStringLiteral("BEFORE fix: the old relaxed fallback answered #008 — exactly the number the reporter "
                             "reported"));

        // The drag from 14 to 26 s lies inside the 10–30 s gap between 001's end and 002's start.
        KeywordPlacement::addKeywordByDrag(editor, 14, 26);
        const std::optional<EditorKeyword> dropped = firstBlockStartingBetween(editor, 10, 30);
        const std::optional<DialogueKeyword> line = dropped ? lineOfBlock(editor, *dropped) : std::nullopt;
        check(dropped.has_value(), QStringLiteral("the drag produced a block in the 10–30s gap"));
        // This passes when no block exists; the has_value check just above is the one that catches
        // a missing block.
        check(!dropped || dropped->keywordId != g.ids.value(8),
              QStringLiteral("REGRESSION GUARD (#544): the far-away #008 is NOT what lands in the gap"));
        // The new block reuses 001's own id, so no new script line backs it.
        check(dropped && dropped->keywordId == g.ids.value(1),
              QStringLiteral("#608: it is the SCRIPT'S OWN 001 placed a second time, not a newly minted line"));
        check(line && line->number == 1,
              QStringLiteral("it carries 001's number — the reporter's \"wieder die 001\" (got %1)")
                  .arg(optionalNumber(line ? std::optional<qint64>(line->number) : std::nullopt)));
        check(line && line->suffix.isEmpty(),
              QStringLiteral("#608: \"einfach ein normaler Titel\" — no suffix, no variant (got %1)")
                  .arg(line ? line->suffix : QStringLiteral("nil")));
        assertEqual(line ? line->character : QString(), QStringLiteral("RASMUS"),
                    QStringLiteral("character carries over from the line it repeats"));
        assertEqual(line ? line->displayNumber() : QString(), QStringLiteral("001"), QStringLiteral("the badge reads 001"));
        // 002 and 007 keep their numbers; a renumbering after an inserted line would have shifted
        // them.
        const std::optional<DialogueKeyword> next = scriptLineWithId(editor, g.ids.value(2));
        check(next && next->number == 2, QStringLiteral("the next title is still the 002"));
        const std::optional<DialogueKeyword> further = scriptLineWithId(editor, g.ids.value(7));
        check(further && further->number == 7, QStringLiteral("…and nothing further down shifted either"));
        check(scriptHolds(editor, 8), QStringLiteral("the script was not written to at all (#608)"));

        // Chaining runs on a copy, so the editor's lane and the Undo check below are not affected
        // by it.
        QList<EditorKeyword> chained = editor.keywords();
        TimelineDragEngine::chainBlockEnds(chained, editor.clipDuration(), 24);
        check(chained.size() == editor.keywords().size(),
              QStringLiteral("#608 × #605: chaining keeps every block — two blocks of one keyword are not "
                             "deduplicated"));
        // 001 is on the copy twice: the original at 2–10 s and the dragged block.
        const auto ofLine1 = std::count_if(chained.begin(), chained.end(),
                                           [&](const EditorKeyword& b) { return b.keywordId == g.ids.value(1); });
        check(ofLine1 == 2, QStringLiteral("…both blocks of 001 are still there"));
        check(std::all_of(chained.begin(), chained.end(),
                          [](const EditorKeyword& b) { return b.endSeconds > b.startSeconds; }),
              QStringLiteral("…and neither collapsed to zero length"));
        // Given on the live lane, which holds the two 001 blocks at 2 s and about 14 s, so their
        // starts differ.
        check(!TimelineDragEngine::repairCoLocatedBlocks(editor.keywords(), 24),
              QStringLiteral("#608 × #605: the load-time repair has nothing to heal — two blocks of one keyword never "
                             "share a start"));

        // The lane holds 7 placed blocks plus the dragged one; one Undo must bring it back to 7.
        EditGate::performUndo(editor);
        check(editor.keywords().size() == 7, QStringLiteral("a single Undo removes the dragged block"));
        check(scriptHolds(editor, 8), QStringLiteral("…and the script is where it always was"));
    }

    heading(QStringLiteral("  · a SECOND drag into the same gap repeats 001 again — still nothing minted"));
    {
        GapGeometry g = fullyPlacedGapGeometry();
        // Both drags, 12–18 s and 20–26 s, fall in the same 10–30 s gap; the second sees the first
        // one's repeat already placed.
        KeywordPlacement::addKeywordByDrag(g.editor, 12, 18);
        KeywordPlacement::addKeywordByDrag(g.editor, 20, 26);
        const auto repeats = std::count_if(g.editor.keywords().begin(), g.editor.keywords().end(),
                                           [&](const EditorKeyword& b) { return b.keywordId == g.ids.value(1); });
        check(repeats == 3,
              QStringLiteral("001 now sits on the clip three times — the original plus two repeats (got %1)")
                  .arg(repeats));
        // Covers every block on the lane, 002…007 included, not only the repeats.
        check(std::all_of(g.editor.keywords().begin(), g.editor.keywords().end(),
                          [&](const EditorKeyword& b) {
                              const std::optional<DialogueKeyword> line = lineOfBlock(g.editor, b);
                              return line && line->suffix.isEmpty();
                          }),
              QStringLiteral("…and not one of them is a suffixed variant"));
        check(scriptHolds(g.editor, 8), QStringLiteral("…with the script still untouched"));
    }

    heading(QStringLiteral("  · REGRESSION CONTROL — a genuinely free near line still wins over a variant"));
    // C and D share their lines (the same identifiers).
    const QList<DialogueKeyword> korbinLines = numberedLines(8, korbin);
    const QMap<qint64, QUuid> korbinIds = idsByNumber(korbinLines);
    // Like scriptedDragEditor, but it reuses korbinLines instead of building new lines with fresh
    // ids. It captures the lines and ids by reference, so it must not outlive them.
    const auto korbinEditor = [&](const QList<std::tuple<qint64, double, double>>& placements) -> GapGeometry {
        EditorState& editor = makeEditor(2400);
        installUndoManager(editor);
        setScript(editor, korbinLines);
        GapGeometry g {editor, korbinIds, korbinLines};
        placeBlocks(g, placements);
        return g;
    };
    {
        // 003 is placed at 30–40 s, leaving 002 free between the neighbours.
        GapGeometry g = korbinEditor({{1, 2, 10}, {3, 30, 40}});
        KeywordPlacement::addKeywordByDrag(g.editor, 14, 26);
        const std::optional<EditorKeyword> filled = firstBlockWhere(g.editor, [](double s) { return s > 10 && s < 30; });
        check(filled && filled->keywordId == g.ids.value(2),
              QStringLiteral("the free #002 between the neighbours is still what fills the gap"));
        check(scriptHolds(g.editor, 8), QStringLiteral("no variant minted — the script is untouched"));
    }

    heading(QStringLiteral("  · REGRESSION CONTROL — predecessor but no successor still counts forward (#463/#502)"));
    {
        GapGeometry g = korbinEditor({{1, 2, 10}});
        KeywordPlacement::addKeywordByDrag(g.editor, 14, 26);
        // 001 starts at 2 s, so a start after 10 s can only be the new block.
        const std::optional<EditorKeyword> added = firstBlockWhere(g.editor, [](double s) { return s > 10; });
        check(added && added->keywordId == g.ids.value(2),
              QStringLiteral("\"nach der 001 kommt die 002\" — an open right-hand side still takes the next free line"));
        check(scriptHolds(g.editor, 8), QStringLiteral("…and mints nothing"));
    }

    heading(QStringLiteral("  · SCOPE CONTROL — no successor and the script exhausted is still a refusal, not a "
                           "variant"));
    {
        // A one-line script whose only line is already placed, so a drag after it has no line to
        // take.
        GapGeometry g = scriptedDragEditor(1, korbin);
        placeBlocks(g, {{1, 10, 20}});
        KeywordPlacement::addKeywordByDrag(g.editor, 25, 35);
        // The lane still holds just 001; the drag was refused rather than filled.
        check(g.editor.keywords().size() == 1,
              QStringLiteral("a drag past the last line of an exhausted script creates nothing"));
        check(scriptHolds(g.editor, 1), QStringLiteral("…and mints nothing into the script"));
    }

    heading(QStringLiteral("  · #608 stated as ONE rule: the drag yields the line one below the SUCCESSOR"));
    // For each successor s, the expected display number is s − 1 padded to three digits: s = 2
    // gives "001", which is 001 repeated; s = 8 gives "007".
    for (int s = 2; s <= 8; ++s) {
        const std::optional<DialogueKeyword> line = dragBelow(s);
        assertEqual(displayNumberOrNil(line), QString::asprintf("%03d", s - 1),
                    QStringLiteral("successor %1 → the drag yields %2 (#608)").arg(s).arg(s - 1));
    }

    {
        GapGeometry g = scriptedDragEditor(8, korbin);
        // 004 is placed out of script order at 60–70 s, after 005. Of the lines between 001 and
        // 005, only 002 and 003 are free, and the later one, 003, is expected.
        placeBlocks(g, {{1, 2, 10}, {5, 40, 50}, {4, 60, 70}});
        KeywordPlacement::addKeywordByDrag(g.editor, 20, 30);
        const std::optional<EditorKeyword> added = firstBlockWhere(g.editor, [](double s) { return s > 10 && s < 40; });
        assertEqual(displayNumberOrNil(added ? lineOfBlock(g.editor, *added) : std::nullopt), QStringLiteral("003"),
                    QStringLiteral("successor 005 with 004 already placed elsewhere → the latest FREE line, 003, not "
                                   "a second 004"));
        check(scriptHolds(g.editor, 8), QStringLiteral("…and still nothing minted"));
    }

    heading(QStringLiteral("  · REGRESSION CONTROL — no predecessor still counts DOWN from the successor (#506)"));
    {
        // Eleven lines with only 011 placed at 30–40 s; the drag from 5 to 15 s lies before it,
        // and no predecessor is placed.
        GapGeometry g = scriptedDragEditor(11, korbin);
        placeBlocks(g, {{11, 30, 40}});
        KeywordPlacement::addKeywordByDrag(g.editor, 5, 15);
        // 011 starts at 30 s, so a start before 20 s can only be the new block.
        const std::optional<EditorKeyword> added = firstBlockWhere(g.editor, [](double s) { return s < 20; });
        check(added && added->keywordId == g.ids.value(10),
              QStringLiteral("\"nicht 001, sondern die 010\" — the line directly before the successor"));
        check(scriptHolds(g.editor, 11), QStringLiteral("…and mints nothing"));
    }
}

// ---- 5: "C" on titles -------------------------------------------------------------------------

void runTitleSelectionTests()
{
    heading(QStringLiteral("--- #507: \"C\" selects/deselects a title under the playhead ---"));

    {
        EditorState& editor = makeEditor(480);
        // The title's id is read back below to identify it in the selection set.
        const Title reaction(QStringLiteral("Reaction"), 4, 8);
        editor.setZusatztitel({reaction});
        check(pressCAt(editor, 6), QStringLiteral("playhead inside a title takes the title branch"));
        check(isExactly(editor.selectedZusatztitelIds(), {reaction.id}), QStringLiteral("the title is selected"));
        check(editor.crewTalkRanges().isEmpty(), QStringLiteral("no Discard range was created"));
        // The playhead is still at 6 s, so this is a second press on the same title and toggles it
        // off.
        check(pressC(editor), QStringLiteral("second press still takes the title branch"));
        check(editor.selectedZusatztitelIds().isEmpty(), QStringLiteral("the title is deselected again"));
        check(editor.crewTalkRanges().isEmpty(), QStringLiteral("still no Discard range"));
        // Both bounds count as inside. The selection is cleared by hand after each press, so the
        // next press selects again instead of deselecting.
        check(pressCAt(editor, 4), QStringLiteral("the title's own start counts as inside"));
        editor.setSelectedZusatztitelIds({});
        check(pressCAt(editor, 8), QStringLiteral("the title's own end counts as inside"));
        editor.setSelectedZusatztitelIds({});
        // At 12 s no title contains the playhead; the press creates one Discard range.
        check(!pressCAt(editor, 12), QStringLiteral("playhead outside every title takes the Discard branch"));
        check(editor.selectedZusatztitelIds().isEmpty(), QStringLiteral("nothing selected on the Discard branch"));
        check(editor.crewTalkRanges().size() == 1,
              QStringLiteral("a Discard range was created, exactly as before #507"));
        // A second press at the same spot toggles that Discard range off again.
        pressCAt(editor, 12);
        check(editor.crewTalkRanges().isEmpty(), QStringLiteral("the Discard toggle still removes its own range"));
    }
    {
        EditorState& editor = makeEditor(480);
        // With no titles at all, the press always goes to the Discard branch.
        check(!pressCAt(editor, 10), QStringLiteral("no titles → always the Discard branch"));
        check(editor.crewTalkRanges().size() == 1, QStringLiteral("Discard still created on a title-less clip"));
    }
    {
        EditorState& editor = makeEditor(480);
        // Both titles contain 6 s; the inner one, 5–7 s, is the narrower.
        const Title outer(QStringLiteral("Outer"), 2, 10);
        const Title inner(QStringLiteral("Inner"), 5, 7);
        editor.setZusatztitel({outer, inner});
        pressCAt(editor, 6);
        check(isExactly(editor.selectedZusatztitelIds(), {inner.id}),
              QStringLiteral("the innermost overlapping title is picked"));
        editor.setSelectedZusatztitelIds({});
        // Same titles in reverse order, so the pick cannot depend on the list's order.
        editor.setZusatztitel({inner, outer});
        pressCAt(editor, 6);
        check(isExactly(editor.selectedZusatztitelIds(), {inner.id}), QStringLiteral("…independent of array order"));
    }
    {
        EditorState& editor = makeEditor(480);
        const Title one(QStringLiteral("One"), 1, 3);
        const Title two(QStringLiteral("Two"), 5, 7);
        editor.setZusatztitel({one, two});
        // Presses on separate titles add to the selection instead of replacing it.
        pressCAt(editor, 2);
        pressCAt(editor, 6);
        check(isExactly(editor.selectedZusatztitelIds(), {one.id, two.id}),
              QStringLiteral("two titles can be selected at once"));
        pressCAt(editor, 2);
        check(isExactly(editor.selectedZusatztitelIds(), {two.id}),
              QStringLiteral("deselecting one leaves the other selected"));
        check(editor.selectedKeywordIds().isEmpty(), QStringLiteral("the keyword selection is untouched by \"C\""));
    }
    {
        EditorState& editor = makeEditor(480);
        editor.setZusatztitel({Title(QStringLiteral("X"), 1, 3)});
        pressCAt(editor, 2);
        check(!editor.selectedZusatztitelIds().isEmpty(), QStringLiteral("precondition: a title is selected"));
        // Loading a clip must reset the title selection as well as the blocks.
        editor.loadClip(0);
        check(editor.selectedZusatztitelIds().isEmpty(), QStringLiteral("loading a clip clears the title selection"));
    }
    {
        EditorState& editor = makeEditor(480);
        const Title keep(QStringLiteral("Keep"), 1, 3);
        const Title remove(QStringLiteral("Remove"), 5, 7);
        editor.setZusatztitel({keep, remove});
        // The playhead at 6 s lies only inside "Remove" (5–7 s), so "Keep" stays unselected.
        pressCAt(editor, 6);
        check(isExactly(editor.selectedZusatztitelIds(), {remove.id}),
              QStringLiteral("precondition: only the second title is selected"));
        TitleEditing::removeSelectedZusatztitel(editor);
        check(titleIds(editor) == QList<QUuid> {keep.id}, QStringLiteral("the selected title is gone, the other survives"));
        check(editor.selectedZusatztitelIds().isEmpty(),
              QStringLiteral("the selection is cleared after delete, not left dangling"));
    }
    {
        EditorState& editor = makeEditor(480);
        // An undo manager is installed so the check can confirm that a no-op records no step.
        installUndoManager(editor);
        editor.setZusatztitel({Title(QStringLiteral("Untouched"), 1, 3)});
        TitleEditing::removeSelectedZusatztitel(editor);
        check(editor.zusatztitel().size() == 1, QStringLiteral("nothing selected → nothing removed"));
        const UndoManager* undo = undoManagerOf(editor);
        check(undo && !undo->canUndo(), QStringLiteral("no-op does not push an undo step"));
    }
    {
        EditorState& editor = makeEditor(480);
        installUndoManager(editor);
        const Title undoMe(QStringLiteral("Undo me"), 1, 3);
        editor.setZusatztitel({undoMe});
        pressCAt(editor, 2);
        TitleEditing::removeSelectedZusatztitel(editor);
        check(editor.zusatztitel().isEmpty(), QStringLiteral("precondition: the title was removed"));
        UndoManager* undo = undoManagerOf(editor);
        check(undo && undo->canUndo(), QStringLiteral("the delete pushed an undo step"));
        // Undone directly on the manager rather than through EditGate.
        if (undo)
            undo->undo();
        check(undo && titleIds(editor) == QList<QUuid> {undoMe.id}, QStringLiteral("undo restores the deleted title"));
    }
}

// ---- 6: negative controls -----------------------------------------------------------------------

void runNegativeControls()
{
    heading(QStringLiteral("--- Negative controls: state that outlives the gesture ---"));
    {
        EditorState& editor = makeEditor(480);
        // Case 1: a hold that is still open when the clip changes.
        editor.play();
        editor.beginPlaybackGestureHold();
        check(editor.playbackGestureHoldSpeed.has_value(), QStringLiteral("precondition: a hold is outstanding"));
        editor.loadClip(0);
        check(!editor.playbackGestureHoldSpeed, QStringLiteral("a clip switch drops an outstanding hold"));
        editor.endPlaybackGestureHold();
        // Because the hold was dropped, a release arriving late has nothing to resume.
        check(!editor.isPlaying(), QStringLiteral("the picker's late release cannot start playback on the NEW clip"));
        editor.play();
        // A fresh play and hold after the switch must take a hold again.
        editor.beginPlaybackGestureHold();
        check(editor.playbackGestureHoldSpeed.has_value(),
              QStringLiteral("a later drag can still freeze playback (no permanently stuck guard)"));
    }
    {
        EditorState& editor = makeEditor(480);
        editor.play();
        editor.beginPlaybackGestureHold();
        // Case 2: the same as case 1, but ended by a session reset instead of a clip switch.
        editor.resetForSessionLoad();
        check(!editor.playbackGestureHoldSpeed, QStringLiteral("a session switch drops an outstanding hold"));
        editor.endPlaybackGestureHold();
        check(!editor.isPlaying(), QStringLiteral("…and cannot resume playback into the new session"));
    }
    {
        EditorState& editor = makeEditor(480);
        editor.setZusatztitel({Title(QStringLiteral("Stale"), 2, 5)});
        pressCAt(editor, 3);
        check(!editor.selectedZusatztitelIds().isEmpty(), QStringLiteral("precondition: a title is selected"));
        // Writes an edits entry with empty lists and a true last flag for that clip key. The
        // following check confirms that the reload clears the title; without an application state
        // nothing is written and that check fails.
        if (AppState* state = editor.appState()) {
            TimelineEditsMap edits = state->timelineEdits();
            edits.insert(QStringLiteral("A001C001_TEST"), ClipTimelineEdits({}, {}, {}, std::nullopt, std::nullopt, true));
            state->setTimelineEdits(edits);
        }
        editor.reloadCurrentClipFromCanonical();
        check(editor.zusatztitel().isEmpty(), QStringLiteral("precondition: the block is gone after the reload"));
        check(editor.selectedZusatztitelIds().isEmpty(),
              QStringLiteral("a selection with no live block behind it is dropped"));
    }

    heading(QStringLiteral("--- Negative controls: \"C\" priority against an existing Discard ---"));
    {
        EditorState& editor = makeEditor(480);
        // The Discard range 2–10 s fully contains the title's 4–8 s.
        editor.setCrewTalkRanges({TimeRange {2, 10}});
        editor.setZusatztitel({Title(QStringLiteral("Reaction"), 4, 8)});
        check(pressCAt(editor, 6), QStringLiteral("playhead inside both a title and a Discard takes the TITLE branch"));
        check(editor.crewTalkRanges().size() == 1,
              QStringLiteral("the existing Discard range is left untouched — not removed"));
        check(editor.selectedZusatztitelIds().size() == 1, QStringLiteral("the title was selected instead"));
        // 3 s lies inside the Discard range but before the title, so this press removes the
        // Discard range.
        check(!pressCAt(editor, 3), QStringLiteral("just outside the title it is the Discard branch again"));
        check(editor.crewTalkRanges().isEmpty(), QStringLiteral("…and there it still removes the Discard"));
    }

    heading(QStringLiteral("--- Negative control: #505 → #507 end to end ---"));
    {
        EditorState& editor = makeEditor(480);
        const DialogueKeyword a = scriptLine(12, QStringLiteral("MAREN"), QStringLiteral("Und jetzt?"));
        const DialogueKeyword b = scriptLine(11, QStringLiteral("JONTE"), QStringLiteral("Vorher"));
        // b at 1–2 s and a at 5–9 s. The playhead at 5 s is a's own start, an inclusive bound, and
        // well clear of b.
        TitleEditing::addZusatztitel(editor, b, 1, 2);
        TitleEditing::addZusatztitel(editor, a, 5, 9);
        check(pressCAt(editor, 5), QStringLiteral("a keyword-derived title is an ordinary title to \"C\""));
        check(editor.crewTalkRanges().isEmpty(), QStringLiteral("no Discard range was marked instead"));
        QList<Title> selected;
        // Collects the selected titles in lane order, so the label of the single selected one can
        // be compared.
        for (const Title& title : editor.zusatztitel()) {
            if (editor.selectedZusatztitelIds().contains(title.id))
                selected.append(title);
        }
        check(selected.size() == 1, QStringLiteral("exactly one block is selected"));
        assertEqual(selected.isEmpty() ? QString() : selected.first().label, QStringLiteral("012 MAREN Und jetzt?"),
                    QStringLiteral("the block under the playhead is the one that got selected, not its neighbour"));
        // The playhead is still at 5 s, so the press toggles the same title off.
        pressC(editor);
        check(editor.selectedZusatztitelIds().isEmpty(), QStringLiteral("a second \"C\" deselects it"));
        check(editor.crewTalkRanges().isEmpty(),
              QStringLiteral("deselecting still does not fall through to the Discard branch"));
        check(editor.zusatztitel().size() == 2, QStringLiteral("neither press changed the document"));
    }
}

}
