// Sections of the mini-timeline interaction self-check: the "Replace with Existing Keyword"
// picker (candidates, scene groups, the pick), its shortcut, search field and variants, and its
// arrow keys.
#include "selfchecks/timeline/MiniTimelineInteractionTests.h"

#include "core/ValueFormatter.h"
#include "editor/EditorState.h"
#include "editor/editing/BlockEditing.h"
#include "editor/editing/KeywordChange.h"
#include "editor/editing/ScriptOrderLookup.h"
#include "editor/editing/TitleEditing.h"
#include "model/AppState.h"
#include "selfchecks/timeline/TimelineCheckFixtures.h"
#include "shortcuts/Shortcut.h"
#include "shortcuts/ShortcutAction.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <tuple>

namespace MiniTimelineInteractionTests {

namespace {

using namespace Fixtures;
using KeywordChange::SceneRun;

// Checks the "Replace with Existing Keyword" picker by building small fixture editors and calling
// the KeywordChange picker functions on them, reporting each result through check, assertEqual,
// fail and notRun under heading-style section labels. Each section puts a script on the editor's
// AppState and one or more blocks on its timeline. It then asks for candidates, scene groups or an
// armed target for one block id and compares the answer, often as formatted text lists.
// runKeywordReplacePickerTests reuses one editor from opening through committing to a final open
// and close, so those steps must run in that order. The follow-up and arrow entry points build
// fresh editors for every section. A section that finds a fixture precondition missing calls fail
// and returns, which skips the rest of that function.
constexpr qint64 twentySeconds = 480;
// Clip length for the scene-13 fixtures, six times twentySeconds. It is passed in the same unit as
// twentySeconds.
constexpr qint64 twoMinutes = 2880;

void subHeading(const QString& text)
{
    // Two spaces and a middle dot indent these labels under the top-level heading.
    // nestedSubHeading uses four spaces for one more level.
    heading(QStringLiteral("  · ") + text);
}

void nestedSubHeading(const QString& text)
{
    heading(QStringLiteral("    · ") + text);
}

bool holdsLine(const QList<DialogueKeyword>& lines, const QUuid& id)
{
    // Matches by line id only, never by number or scene. Scene 7's 002 and scene 13's 002
    // therefore stay distinct lines here.
    return std::any_of(lines.cbegin(), lines.cend(), [&](const DialogueKeyword& line) { return line.id == id; });
}

QStringList sceneKeys(const QList<SceneRun>& runs)
{
    // Keeps run order, so comparing the result checks both which scenes contribute a run and where
    // the current scene sits.
    QStringList scenes;
    for (const SceneRun& run : runs)
        scenes << run.scene;
    return scenes;
}

QStringList displayNumbers(const QList<DialogueKeyword>& lines)
{
    QStringList numbers;
    // displayNumber carries the suffix as well as the number, as the variant checks rely on
    // ("001V"). Script order is preserved.
    for (const DialogueKeyword& line : lines)
        numbers << line.displayNumber();
    return numbers;
}

QList<QStringList> displayNumbersPerRun(const QList<SceneRun>& runs)
{
    // Keeps the run boundaries: two runs of one line each format as [[002],[002]], not as a flat
    // [002,002].
    QList<QStringList> numbers;
    for (const SceneRun& run : runs)
        numbers << displayNumbers(run.keywords);
    return numbers;
}

QString rowText(const std::optional<int>& row)
{
    // Turns the optional highlight row into text for assertEqual. An empty optional becomes "nil",
    // so "no highlight" stays distinguishable from row 0.
    return row ? QString::number(*row) : QStringLiteral("nil");
}

// An editor on a clip slated to the scene (or unslated), with the script and one block.
EditorState& pickerEditor(const std::optional<QString>& scene, const QList<DialogueKeyword>& lines,
                          const EditorKeyword& block, qint64 frames = twentySeconds)
{
    // A nullopt scene gives a clip with no scene metadata, which the unslated grouping check needs
    // so that no scene counts as current.
    EditorState& editor = scene ? makeSceneEditor(*scene, frames) : makeEditor(frames);
    // The script lives on the AppState. Without one, no script is set and every candidate query
    // sees nothing.
    if (AppState* app = editor.appState())
        app->setKeywords(lines);
    // The timeline holds exactly this one block, replacing whatever blocks the fixture started
    // with.
    editor.setKeywords({block});
    return editor;
}

std::optional<EditorKeyword> firstBlockOfLine(const EditorState& editor, const QUuid& lineId)
{
    // Compares the block's keywordId (the line it shows) with a line id. It returns the first
    // block in timeline order, or nullopt when the line is not placed.
    for (const EditorKeyword& block : editor.keywords()) {
        if (block.keywordId == lineId)
            return block;
    }
    return std::nullopt;
}

std::optional<DialogueKeyword> firstSuffixedLine(const EditorState& editor)
{
    // Walks the script in its order and returns the first line with a non-empty suffix. Variants
    // minted by other code are found this way without knowing their id.
    for (const DialogueKeyword& line : script(editor)) {
        if (!line.suffix.isEmpty())
            return line;
    }
    return std::nullopt;
}

// The scene-13 clip of the follow-up checks: lines 1…count (001 "BAKER", the others "PORTER",
// dialogue "Line n"), blocks placed as (number, start, end), an empty undo manager.
struct SceneThirteen {
    // Points at the editor makeSceneEditor handed back. The struct does not own it, and it is null
    // only until sceneThirteen fills it in.
    EditorState* editor = nullptr;
    // Keyed by line number. All fixture lines are in scene 13, so each number maps to exactly one
    // id.
    QHash<qint64, QUuid> lineIds;
};

// A number in placedBlocks outside 1…count makes lineIds.value return a null QUuid, so that block
// would show no script line.
SceneThirteen sceneThirteen(int count, const QList<std::tuple<qint64, double, double>>& placedBlocks)
{
    SceneThirteen fixture;
    EditorState& editor = makeSceneEditor(QStringLiteral("13"), twoMinutes);
    installUndoManager(editor);
    QList<DialogueKeyword> lines;
    for (qint64 number = 1; number <= count; ++number) {
        lines << authoredLine(number, QStringLiteral("13"),
                              number == 1 ? QStringLiteral("BAKER") : QStringLiteral("PORTER"),
                              QStringLiteral("Line %1").arg(number));
    }
    if (AppState* app = editor.appState())
        app->setKeywords(lines);
    // Filled from the local list rather than read back from the AppState, so the ids exist even
    // when the editor has no AppState.
    for (const DialogueKeyword& line : lines)
        fixture.lineIds.insert(line.number, line.id);
    QList<EditorKeyword> blocks;
    // Each tuple is (line number, start seconds, end seconds). Every block gets high confidence.
    for (const auto& [number, start, end] : placedBlocks)
        blocks << EditorKeyword(fixture.lineIds.value(number), start, end, ConfidenceLevel::high);
    editor.setKeywords(blocks);
    // The returned struct carries only a pointer, so callers dereference it once and work through
    // the reference.
    fixture.editor = &editor;
    return fixture;
}

// The block the picker is armed on: the first block whose id is the armed id.
std::optional<EditorKeyword> armedBlock(const EditorState& editor)
{
    // No armed id means the picker is closed. An armed id naming a block no longer on the timeline
    // also ends as nullopt below.
    const std::optional<QUuid> armed = editor.keywordReplaceTargetBlockId();
    if (!armed)
        return std::nullopt;
    for (const EditorKeyword& block : editor.keywords()) {
        if (block.id == *armed)
            return block;
    }
    return std::nullopt;
}

bool armedOnLine(const EditorState& editor, const QUuid& lineId)
{
    const std::optional<EditorKeyword> block = armedBlock(editor);
    // Compares the line the armed block shows rather than the block id, so checks can name the
    // target by line number.
    return block && block->keywordId == lineId;
}

// Part (1): the shortcut opens the picker for the block under the playhead.
void shortcutChecks()
{
    subHeading(QStringLiteral("(1) the shortcut opens the picker for the block the playhead is ON, not any other"));
    {
        const SceneThirteen f1 = sceneThirteen(4, {{1, 0.0, 10.0}, {2, 20.0, 30.0}, {3, 40.0, 50.0}});
        EditorState& editor = *f1.editor;
        // 25 s falls inside 002's 20–30 s span and inside no other block.
        editor.setPlayheadSeconds(25.0);
        check(KeywordChange::openKeywordReplacePickerAtPlayhead(editor),
              QStringLiteral("a block under the playhead opens the picker"));
        check(editor.showKeywordReplacePicker(), QStringLiteral("…the picker flag is set, same as the context-menu path"));
        check(armedOnLine(editor, f1.lineIds.value(2)),
              QStringLiteral("the ARMED block is the one at 25s (002), not the first block or the selected one"));

        subHeading(QStringLiteral("a selection elsewhere does NOT win over the playhead"));
        // Closing first clears the armed target, so the next open must arm a block on its own
        // rather than inherit 002.
        KeywordChange::closeKeywordReplacePicker(editor);
        // Selects 001's block when it exists. If it is missing, the check below still runs, only
        // without a competing selection.
        if (const std::optional<EditorKeyword> block001 = firstBlockOfLine(editor, f1.lineIds.value(1)))
            editor.setSelectedKeywordIds({block001->id});
        // 45 s is inside 003's 40–50 s span, while the selection stays on 001.
        editor.setPlayheadSeconds(45.0);
        check(KeywordChange::openKeywordReplacePickerAtPlayhead(editor), QStringLiteral("still opens"));
        check(armedOnLine(editor, f1.lineIds.value(3)),
              QStringLiteral("the playhead's block (003) is armed even though 001 is selected"));

        subHeading(QStringLiteral("empty ground under the playhead is a refusal, not a picker on some arbitrary block"));
        KeywordChange::closeKeywordReplacePicker(editor);
        // 15 s lies in the gap between 001 (ending at 10 s) and 002 (starting at 20 s).
        editor.setPlayheadSeconds(15.0);
        check(!KeywordChange::openKeywordReplacePickerAtPlayhead(editor), QStringLiteral("reported as a no-op"));
        check(!editor.showKeywordReplacePicker(), QStringLiteral("…and the picker stays closed"));
        check(!editor.keywordReplaceTargetBlockId(), QStringLiteral("…with no block armed"));
    }

    subHeading(QStringLiteral("half-open, same as the blade: a block ENDING at the playhead is the left neighbour"));
    {
        const SceneThirteen f2 = sceneThirteen(3, {{1, 0.0, 10.0}, {2, 10.0, 20.0}});
        EditorState& editor = *f2.editor;
        // With half-open spans [start, end), 10 s is outside 001 because its end is excluded, and
        // inside 002 because its start is included.
        editor.setPlayheadSeconds(10.0);
        check(KeywordChange::openKeywordReplacePickerAtPlayhead(editor), QStringLiteral("opens at the shared edge"));
        check(armedOnLine(editor, f2.lineIds.value(2)),
              QStringLiteral("the block STARTING at 10s is the target, not the one ending there"));
    }

    subHeading(QStringLiteral("the registry binds it, and nothing else claims plain R"));
    {
        const QMap<ShortcutAction, Shortcut>& defaults = ShortcutActions::defaultBindings();
        const auto picker = defaults.constFind(ShortcutAction::openKeywordReplacePicker);
        // A missing binding formats as an empty string, so the assertion reports a readable
        // mismatch instead of dereferencing the end iterator.
        assertEqual(picker == defaults.cend() ? QString() : picker->displayString(), QStringLiteral("R"),
                    QStringLiteral("default binding is plain R"));
        QList<ShortcutAction> plainR;
        for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
            // Plain R means key "r" with a raw modifier value of 0. Shift-R or any modified R is
            // not counted.
            if (it->key == QStringLiteral("r") && it->modifiers.rawValue == 0)
                plainR << it.key();
        }
        assertEqual(QString::number(plainR.size()), QStringLiteral("1"),
                    QStringLiteral("exactly one action defaults to plain R"));
    }
}

// Part (2): the search field filters the candidates.
void searchChecks()
{
    subHeading(QStringLiteral("(2) the search field filters the candidate list"));
    EditorState& editor = makeSceneEditor(QStringLiteral("13"), twoMinutes);
    // Scene 7 holds 001 NURSE and 002 PORTER. Scene 13 holds 001 BAKER, 002 PORTER and 003 BAKER.
    // The clip is slated to 13.
    const QList<DialogueKeyword> lines {
        authoredLine(1, QStringLiteral("7"), QStringLiteral("NURSE"), QStringLiteral("Good morning.")),
        authoredLine(2, QStringLiteral("7"), QStringLiteral("PORTER"), QStringLiteral("Morning.")),
        authoredLine(1, QStringLiteral("13"), QStringLiteral("BAKER"), QStringLiteral("Where were you?")),
        authoredLine(2, QStringLiteral("13"), QStringLiteral("PORTER"), QStringLiteral("Outside.")),
        authoredLine(3, QStringLiteral("13"), QStringLiteral("BAKER"), QStringLiteral("All night long?")),
    };
    if (AppState* app = editor.appState())
        app->setKeywords(lines);
    // lines.at(2) is scene 13's 001, the block's own line, which no candidate list may contain.
    const DialogueKeyword& ownLine = lines.at(2);
    const EditorKeyword block = placed(ownLine, 0.0, 2.0);
    editor.setKeywords({block});
    // Both lambdas fix the editor and the block id, so only the query changes between calls.
    const auto groups = [&](const QString& query) {
        return KeywordChange::keywordReplaceCandidateGroups(editor, block.id, query);
    };
    const auto candidates = [&](const QString& query) {
        return KeywordChange::keywordReplaceCandidates(editor, block.id, query);
    };
    // Scene 13 is expected ahead of scene 7 even though scene 7 comes first in the script, because
    // 13 is the clip's scene.
    const QString currentFirst = ValueFormatter::format(QStringList {QStringLiteral("13"), QStringLiteral("7")});

    assertEqual(ValueFormatter::format(sceneKeys(groups(QString()))), currentFirst,
                QStringLiteral("precondition: current scene first, other scene after (#581, unchanged by the new "
                               "parameter)"));

    nestedSubHeading(QStringLiteral("a character query narrows across scenes AND keeps current-scene-first"));
    const QList<SceneRun> porter = groups(QStringLiteral("porter"));
    assertEqual(ValueFormatter::format(sceneKeys(porter)), currentFirst,
                QStringLiteral("both scenes still contribute a match, current scene still first"));
    assertEqual(ValueFormatter::format(displayNumbersPerRun(porter)),
                ValueFormatter::format(QList<QStringList> {{QStringLiteral("002")}, {QStringLiteral("002")}}),
                QStringLiteral("…PORTER has one line in each scene, both numbered 002 — exactly why the grouping "
                               "matters"));

    nestedSubHeading(QStringLiteral("a query that only the OTHER scene matches leaves just that scene's run"));
    assertEqual(ValueFormatter::format(sceneKeys(groups(QStringLiteral("nurse")))),
                ValueFormatter::format(QStringList {QStringLiteral("7")}),
                QStringLiteral("scene 13 contributes no run at all rather than an empty one"));

    nestedSubHeading(QStringLiteral("dialogue and number both match, and the query is trimmed/case-folded once"));
    const QString only003 = ValueFormatter::format(QStringList {QStringLiteral("003")});
    // Among all five lines, only scene 13's 003 ("All night long?") contains "night".
    assertEqual(ValueFormatter::format(displayNumbers(candidates(QStringLiteral("NIGHT")))), only003,
                QStringLiteral("dialogue matches case-insensitively"));
    // After trimming, "003" matches by number, and only scene 13 has a 003.
    assertEqual(ValueFormatter::format(displayNumbers(candidates(QStringLiteral("  003 ")))), only003,
                QStringLiteral("surrounding whitespace is trimmed, number matches"));
    // Five script lines minus the block's own line leaves 4. That is the unfiltered count, so the
    // blank query must filter nothing.
    assertEqual(QString::number(candidates(QStringLiteral("   ")).size()), QStringLiteral("4"),
                QStringLiteral("a whitespace-only query is NO filter, not a filter matching nothing"));

    nestedSubHeading(QStringLiteral("the block's own keyword stays excluded no matter what is typed"));
    // "baker" matches scene 13's 001 and 003. 003 may come back, but 001 is the block's own line
    // and must not.
    check(!holdsLine(candidates(QStringLiteral("baker")), ownLine.id),
          QStringLiteral("searching for the current line's own character does not offer the line back"));

    nestedSubHeading(QStringLiteral("one shared matching rule with the Additional-Titles pop-out"));
    QList<DialogueKeyword> inScene;
    // Only candidates in the clip's scene are kept, because the comparison expects
    // scopedKeywordSearchResults to cover that scene alone. For "porter" both sides should then
    // read ["002"].
    for (const DialogueKeyword& line : candidates(QStringLiteral("porter"))) {
        if (ScriptOrderLookup::isInCurrentClipScene(editor, line))
            inScene << line;
    }
    assertEqual(ValueFormatter::format(displayNumbers(inScene)),
                ValueFormatter::format(
                    displayNumbers(KeywordChange::scopedKeywordSearchResults(editor, QStringLiteral("porter")))),
                QStringLiteral("scene-13 matches are identical through both pickers' filters"));
}

// Part (3): suffixed variants are candidates, shown with their suffix. A missing precondition
// ends the section.
void variantChecks()
{
    subHeading(QStringLiteral("(3) a suffixed variant IS a candidate, labelled with its suffix"));

    // Scenario 1: 001V inserted behind its base.
    const SceneThirteen f3 = sceneThirteen(
        8, {{1, 2.0, 10.0}, {2, 30.0, 40.0}, {3, 42.0, 50.0}, {4, 52.0, 60.0}, {5, 62.0, 70.0}, {6, 72.0, 80.0}, {7, 82.0, 90.0}});
    // Eight lines, with 001–007 placed back to back from 2 s to 90 s and 008 unplaced.
    EditorState& editor = *f3.editor;
    // Copies 001's number, scene, character and dialogue, so the suffix "V" is the only thing that
    // marks it as a variant.
    DialogueKeyword variant = authoredLine(1, QStringLiteral("13"), QStringLiteral("BAKER"), QStringLiteral("Line 1"));
    variant.suffix = QStringLiteral("V");
    if (AppState* app = editor.appState()) {
        QList<DialogueKeyword> lines = app->keywords();
        // Inserts directly after the base, giving the script order 001, 001V, 002 and so on. If
        // the base is not found, the script stays unchanged and the precondition below fails.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines.at(i).id == f3.lineIds.value(1)) {
                lines.insert(i + 1, variant);
                app->setKeywords(lines);
                break;
            }
        }
    }
    const std::optional<DialogueKeyword> firstVariant = firstSuffixedLine(editor);
    assertEqual(firstVariant ? firstVariant->displayNumber() : QStringLiteral("nil"), QStringLiteral("001V"),
                QStringLiteral("precondition: 001V sits behind its base in the script"));
    const std::optional<EditorKeyword> block002 = firstBlockOfLine(editor, f3.lineIds.value(2));
    // Returning here also skips scenarios 2 to 5, since they all live in this one function.
    if (!block002 || !firstVariant) {
        fail(QStringLiteral("the fixture produced its variant and its 002 block"));
        return;
    }
    // The target is 002's block, so 001V cannot be excluded as the block's own line.
    const QList<DialogueKeyword> offered = KeywordChange::keywordReplaceCandidates(editor, block002->id, QString());
    check(holdsLine(offered, firstVariant->id), QStringLiteral("the minted variant is offered when replacing another block"));
    check(std::any_of(offered.cbegin(), offered.cend(),
                      [](const DialogueKeyword& line) { return line.displayNumber() == QStringLiteral("001V"); }),
          QStringLiteral("…and it is displayed as 001V — number AND suffix, the ScopedKeywordSearchRow badge"));
    const QList<SceneRun> runs = KeywordChange::keywordReplaceCandidateGroups(editor, block002->id, QString());
    check(std::any_of(runs.cbegin(), runs.cend(),
                      [&](const SceneRun& run) {
                          return run.scene == QStringLiteral("13") && holdsLine(run.keywords, firstVariant->id);
                      }),
          QStringLiteral("…grouped into the clip's own scene, right behind its base, not into a scene of its own"));
    // The clip is slated to 13, so scene 13's run must still lead even with the inserted variant.
    check(!runs.isEmpty() && runs.first().scene == QStringLiteral("13"),
          QStringLiteral("…and that is still the FIRST group"));

    // Scenario 2: found by number, number + suffix and the suffix alone.
    subHeading(QStringLiteral("and it is findable by its number, by number+suffix, and by the suffix alone"));
    // The four queries are the full display number, lower case without leading zeros, the bare
    // number, and the bare suffix. Each must return the variant.
    for (const QString& query : {QStringLiteral("001V"), QStringLiteral("1v"), QStringLiteral("001"), QStringLiteral("v")}) {
        check(holdsLine(KeywordChange::keywordReplaceCandidates(editor, block002->id, query), firstVariant->id),
              QStringLiteral("searching \"%1\" finds the variant").arg(query));
    }

    // Scenario 3: a split mints nothing; the tail is its line.
    subHeading(QStringLiteral("⌘B (split) mints NOTHING since #596 — the tail IS its line, and the picker excludes "
                              "exactly that"));
    {
        // One block of 001 spans 0–40 s, and 002 and 003 stay unplaced. The playhead at 20 s cuts
        // it into 0–20 s and 20–40 s halves.
        const SceneThirteen f4 = sceneThirteen(3, {{1, 0.0, 40.0}});
        EditorState& split = *f4.editor;
        split.setPlayheadSeconds(20.0);
        check(BlockEditing::splitBlockAtPlayhead(split), QStringLiteral("precondition: the split fires"));
        const QList<DialogueKeyword> lines = script(split);
        // Three lines are promised: an empty script must not pass for "no line has a suffix".
        const QString noVariant = QStringLiteral("the split minted no variant into the script");
        if (lines.isEmpty()) {
            notRun(noVariant);
        } else {
            check(std::all_of(lines.cbegin(), lines.cend(),
                              [](const DialogueKeyword& line) { return line.suffix.isEmpty(); }),
                  noVariant);
        }
        // Checked separately from the suffix test, so a script that grew or shrank still fails
        // even when no line carries a suffix.
        check(split.appState() && lines.size() == 3, QStringLiteral("…and the script is still 3 lines"));
        // Sorted by start, so halves.at(1) is the half that starts at the cut.
        const QList<EditorKeyword> halves = byStart(split.keywords());
        // With any other block count the tail cannot be named, so the function ends here and skips
        // scenarios 4 and 5.
        if (halves.size() != 2) {
            fail(QStringLiteral("the split produced two blocks on the timeline"));
            return;
        }
        const EditorKeyword& tail = halves.at(1);
        check(tail.keywordId == f4.lineIds.value(1), QStringLiteral("the tail is 001 itself, not a variant of it"));
        const QList<DialogueKeyword> tailCandidates = KeywordChange::keywordReplaceCandidates(split, tail.id, QString());
        check(!holdsLine(tailCandidates, f4.lineIds.value(1)),
              QStringLiteral("replacing the tail excludes 001 — the block already IS that line"));
        // Comparing as a set ignores order but demands exactly these two ids, with nothing extra
        // and nothing missing.
        QSet<QUuid> ids;
        for (const DialogueKeyword& line : tailCandidates)
            ids.insert(line.id);
        check(ids == QSet<QUuid> {f4.lineIds.value(2), f4.lineIds.value(3)},
              QStringLiteral("…and offers exactly the other scene-13 lines (002, 003) [got %1]")
                  .arg(ValueFormatter::format(displayNumbers(tailCandidates))));
    }

    // Scenario 4: a line suffixed in place.
    subHeading(QStringLiteral("a variant made by suffixing an EXISTING line in place is a candidate too"));
    {
        // Three lines, with only 001 placed at 0–10 s. That block is the anchor whose candidates
        // are queried.
        const SceneThirteen f5 = sceneThirteen(3, {{1, 0.0, 10.0}});
        EditorState& suffixed = *f5.editor;
        const QUuid line003 = f5.lineIds.value(3);
        if (AppState* app = suffixed.appState())
            app->setKeywordSuffix(line003, QStringLiteral("V"), true);
        if (suffixed.keywords().isEmpty()) {
            fail(QStringLiteral("the suffix fixture has its anchor block"));
            return;
        }
        const QList<DialogueKeyword> offeredHere =
            KeywordChange::keywordReplaceCandidates(suffixed, suffixed.keywords().first().id, QString());
        check(holdsLine(offeredHere, line003),
              QStringLiteral("the hand-suffixed line is still offered after it becomes a variant"));
        const auto candidate003 = std::find_if(offeredHere.cbegin(), offeredHere.cend(),
                                               [&](const DialogueKeyword& line) { return line.id == line003; });
        const QString carriesSuffix = QStringLiteral("…and it carries its suffix into the picker");
        // Presence was already checked above, so a missing candidate marks this check as not run
        // instead of failing it a second time.
        if (candidate003 == offeredHere.cend())
            notRun(carriesSuffix);
        else
            check(candidate003->suffix == QStringLiteral("V"), carriesSuffix);
    }

    // Scenario 5: a converted Additional Title.
    subHeading(QStringLiteral("a variant made by converting an Additional Title is a candidate too"));
    {
        // Two lines, with 001 placed at 0–10 s.
        const SceneThirteen f6 = sceneThirteen(2, {{1, 0.0, 10.0}});
        EditorState& converted = *f6.editor;
        // The Additional Title "Again" sits at 20–26 s, clear of 001's block.
        converted.setZusatztitel({EditorState::ZusatztitelBlock(QStringLiteral("Again"), 20.0, 26.0)});
        if (converted.zusatztitel().isEmpty() || !f6.lineIds.contains(1)) {
            fail(QStringLiteral("the conversion fixture has its Additional Title"));
            return;
        }
        const QUuid line001 = f6.lineIds.value(1);
        // Converts the title into a variant of 001 with character BAKER. The return value is not
        // used, and the variant is found by its suffix below.
        TitleEditing::convertZusatztitelToKeyword(converted, converted.zusatztitel().first().id, QStringLiteral("BAKER"),
                                                  TitleEditing::ZtConversionMode::variantOf(line001));
        const std::optional<DialogueKeyword> madeVariant = firstSuffixedLine(converted);
        const std::optional<EditorKeyword> base = firstBlockOfLine(converted, line001);
        if (!madeVariant || !base) {
            fail(QStringLiteral("the conversion minted a variant"));
            return;
        }
        // The query targets 001's block. The variant is a separate line, so it is not excluded as
        // the block's own line.
        check(holdsLine(KeywordChange::keywordReplaceCandidates(converted, base->id, QString()), madeVariant->id),
              QStringLiteral("the converted variant (%1) is offered").arg(madeVariant->displayNumber()));
    }
}

} // namespace

void runKeywordReplacePickerTests()
{
    heading(QStringLiteral("--- #546/#581: \"Replace with Existing Keyword\" picker (color-coded, scene-grouped, "
                           "current scene first) ---"));

    const QString scene1 = QStringLiteral("1");
    const QString scene2 = QStringLiteral("2");
    // Scene 1 holds 001, 002 and 003. Scene 2 holds 001 and 002.
    const QList<DialogueKeyword> mainLines {
        authoredLine(1, scene1, QStringLiteral("MAREN"), QStringLiteral("Eins")),
        authoredLine(2, scene1, QStringLiteral("JONTE"), QStringLiteral("Zwei")),
        authoredLine(3, scene1, QStringLiteral("MAREN"), QStringLiteral("Drei")),
        authoredLine(1, scene2, QStringLiteral("JONTE"), QStringLiteral("Vier")),
        authoredLine(2, scene2, QStringLiteral("MAREN"), QStringLiteral("Fünf")),
    };
    // The block shows scene 1's 001, and the pick later moves it to scene 1's 003.
    const DialogueKeyword& ownLine = mainLines.at(0);
    const DialogueKeyword& picked = mainLines.at(2);
    const EditorKeyword mainBlock = placed(ownLine, 0, 2);
    // This editor is shared by every step below up to the final open and close, and the later
    // checks depend on the commit made on it.
    EditorState& editor = pickerEditor(scene1, mainLines, mainBlock);

    subHeading(QStringLiteral("opening the picker (contextOpenKeywordReplacePicker's exact call)"));
    // Arms the given block id directly, unlike openKeywordReplacePickerAtPlayhead, which picks the
    // block from the playhead.
    KeywordChange::openKeywordReplacePicker(editor, mainBlock.id);
    check(editor.showKeywordReplacePicker(), QStringLiteral("opening the picker sets showKeywordReplacePicker"));
    check(editor.keywordReplaceTargetBlockId() == mainBlock.id,
          QStringLiteral("the right-clicked block's id is recorded"));

    subHeading(QStringLiteral("candidates (#581) span EVERY scene now, minus the block's own keyword"));
    const QList<DialogueKeyword> candidates = KeywordChange::keywordReplaceCandidates(editor, mainBlock.id, QString());
    check(!holdsLine(candidates, ownLine.id),
          QStringLiteral("the block's own currently-assigned keyword is excluded, same as the old NSMenu's "
                         "otherKeywords filter"));
    // Three scene-1 lines minus the own line leaves 2, plus scene 2's 2 lines, for 4 in total.
    check(candidates.size() == 4,
          QStringLiteral("scene 1 minus the current keyword (2) plus all of scene 2 (2) = 4 (got %1)")
              .arg(candidates.size()));
    check(std::any_of(candidates.cbegin(), candidates.cend(),
                      [&](const DialogueKeyword& line) { return line.sceneNumber == scene2; }),
          QStringLiteral("unlike #546, scene 2's lines are no longer filtered out entirely"));

    subHeading(QStringLiteral("isCurrentScene(_:) answers against THIS clip's own scene"));
    check(KeywordChange::isCurrentScene(editor, scene1), QStringLiteral("the loaded clip's own scene (\"1\") is current"));
    check(!KeywordChange::isCurrentScene(editor, scene2), QStringLiteral("a different scene is not"));

    subHeading(QStringLiteral("groups (#581) put the current scene's run FIRST, other scenes after, headers only "
                              "when >1 run"));
    const QList<SceneRun> groups = KeywordChange::keywordReplaceCandidateGroups(editor, mainBlock.id, QString());
    assertEqual(QString::number(groups.size()), QStringLiteral("2"),
                QStringLiteral("two runs: scene 1's remainder, then scene 2"));
    assertEqual(groups.isEmpty() ? QString() : groups.first().scene, QStringLiteral("1"),
                QStringLiteral("the CURRENT clip's scene (\"1\") is the first group"));
    assertEqual(QString::number(groups.isEmpty() ? -1 : groups.first().keywords.size()), QStringLiteral("2"),
                QStringLiteral("scene 1's run holds its other two lines (the block's own keyword excluded)"));
    assertEqual(groups.isEmpty() ? QString() : groups.last().scene, QStringLiteral("2"),
                QStringLiteral("scene 2 — the only other scene present — follows"));
    assertEqual(QString::number(groups.isEmpty() ? -1 : groups.last().keywords.size()), QStringLiteral("2"),
                QStringLiteral("…with both of its lines"));

    // The third-scene script: runs 9, 5, 2; the clip is slated to 5 and the block shows 5/001.
    const QList<DialogueKeyword> threeSceneLines {
        authoredLine(1, QStringLiteral("9"), QStringLiteral("MAREN"), QStringLiteral("Neun")),
        authoredLine(1, QStringLiteral("5"), QStringLiteral("JONTE"), QStringLiteral("Fünf eins")),
        authoredLine(2, QStringLiteral("5"), QStringLiteral("MAREN"), QStringLiteral("Fünf zwei")),
        authoredLine(1, QStringLiteral("2"), QStringLiteral("JONTE"), QStringLiteral("Zwei eins")),
    };
    subHeading(QStringLiteral("a THIRD scene stays in its natural (script) order behind the current one, not "
                              "resorted"));
    {
        // The block shows 5/001 and the clip is slated to 5. That leaves 5/002 in scene 5's run,
        // and 9 and 2 with one line each.
        const EditorKeyword block = placed(threeSceneLines.at(1), 0, 2);
        EditorState& third = pickerEditor(QStringLiteral("5"), threeSceneLines, block);
        // The script order is 9, 5, 2. Only the current scene moves to the front, giving 5, 9, 2.
        // A numeric sort would have given 5, 2, 9.
        assertEqual(ValueFormatter::format(sceneKeys(KeywordChange::keywordReplaceCandidateGroups(third, block.id, QString()))),
                    ValueFormatter::format(QStringList {QStringLiteral("5"), QStringLiteral("9"), QStringLiteral("2")}),
                    QStringLiteral("current scene (5) first, then 9 and 2 in their original SCRIPT order — not "
                                   "renumbered/sorted"));
    }

    subHeading(QStringLiteral("a clip with NO scene metadata has no \"current\" group — groups stay in plain document "
                              "order"));
    {
        // The block shows 9/001, scene 9's only line. Its run therefore disappears, and with no
        // current scene, 5 and 2 keep their script order.
        const EditorKeyword block = placed(threeSceneLines.at(0), 0, 1);
        EditorState& unslated = pickerEditor(std::nullopt, threeSceneLines, block);
        assertEqual(
            ValueFormatter::format(sceneKeys(KeywordChange::keywordReplaceCandidateGroups(unslated, block.id, QString()))),
            ValueFormatter::format(QStringList {QStringLiteral("5"), QStringLiteral("2")}),
            QStringLiteral("no scene metadata on the clip → nothing is \"current\" → plain document order (scene 9 "
                           "held the excluded block's own keyword, so only 5 and 2 remain)"));
    }

    subHeading(QStringLiteral("picking a candidate calls the SAME changeKeyword(oldId:newKeyword:) the old menu "
                              "called"));
    // Commits on the shared editor. The last section's open and close then checks that this result
    // survives.
    KeywordChange::commitKeywordReplace(editor, mainBlock.id, picked);
    check(!editor.showKeywordReplacePicker(), QStringLiteral("picking a candidate closes the picker"));
    check(!editor.keywordReplaceTargetBlockId(), QStringLiteral("…and clears the armed target block id"));
    if (editor.keywords().isEmpty()) {
        fail(QStringLiteral("the replaced block still exists"));
        return;
    }
    // The editor holds only the one block, so first() is the block that was just replaced.
    const EditorKeyword replaced = editor.keywords().first();
    assertEqual(replaced.keywordId.toString(), picked.id.toString(),
                QStringLiteral("the block now points at the picked keyword"));
    check(replaced.isUserCorrected,
          QStringLiteral("the replace is marked user-corrected, same as changeKeyword always does"));

    subHeading(QStringLiteral("same result as the OLD NSMenu path, called directly on an identical setup"));
    {
        const EditorKeyword oldPathBlock = placed(ownLine, 0, 2);
        // A separate editor with the same script and block, so the commit above cannot affect this
        // comparison.
        EditorState& oldPath = pickerEditor(scene1, mainLines, oldPathBlock);
        KeywordChange::changeKeyword(oldPath, oldPathBlock.id, picked);
        const std::optional<EditorKeyword> first =
            oldPath.keywords().isEmpty() ? std::nullopt : std::optional(oldPath.keywords().first());
        assertEqual(first ? first->keywordId.toString() : QString(), replaced.keywordId.toString(),
                    QStringLiteral("the new picker path and the old NSMenu path leave the block pointing at the same "
                                   "keyword"));
        // -1 stands in for a missing block, so a vanished block fails the position comparison
        // instead of crashing.
        assertEqual(number(first ? first->startSeconds : -1), number(replaced.startSeconds),
                    QStringLiteral("…and the same position (changeKeyword never touches timing)"));
    }

    subHeading(QStringLiteral("a lone keyword in the whole document shows the empty-state, no crash"));
    {
        const DialogueKeyword lone = authoredLine(1, QStringLiteral("9"), QStringLiteral("MAREN"), QStringLiteral("Allein"));
        const EditorKeyword block = placed(lone, 0, 1);
        // The script holds this single line, and it is also the block's own line.
        EditorState& loneEditor = pickerEditor(QStringLiteral("9"), {lone}, block);
        check(KeywordChange::keywordReplaceCandidates(loneEditor, block.id, QString()).isEmpty(),
              QStringLiteral("the only keyword in the whole document, minus itself, is an empty candidate list"));
        check(KeywordChange::keywordReplaceCandidateGroups(loneEditor, block.id, QString()).isEmpty(),
              QStringLiteral("…and the grouped view is empty too, same as `MiniTimelineKeywordReplacePicker`'s "
                             "`groups.isEmpty` empty-state check"));
    }

    subHeading(QStringLiteral("closing without picking leaves the block untouched"));
    // Reopens on the same block, which now shows the picked line after the earlier commit.
    KeywordChange::openKeywordReplacePicker(editor, mainBlock.id);
    KeywordChange::closeKeywordReplacePicker(editor);
    check(!editor.showKeywordReplacePicker(), QStringLiteral("closeKeywordReplacePicker dismisses the picker"));
    check(!editor.keywordReplaceTargetBlockId(), QStringLiteral("…and clears the target block id"));
    // The block must still show the picked line, confirming that closing without a pick changes
    // nothing.
    assertEqual(editor.keywords().isEmpty() ? QString() : editor.keywords().first().keywordId.toString(),
                picked.id.toString(),
                QStringLiteral("the earlier replace is untouched by a later open/close with no pick"));
}

void runKeywordReplacePickerFollowUpTests()
{
    heading(QStringLiteral("--- #581 follow-ups: keyboard shortcut, search field, variants in the Replace picker ---"));
    // Each section builds its own fixtures, so a failure that returns early from one section does
    // not stop the next.
    shortcutChecks();
    searchChecks();
    variantChecks();
}

void runKeywordReplacePickerArrowTests()
{
    heading(QStringLiteral("--- #626: ↑/↓ land on the right row in the Replace picker ---"));

    // Step deltas for movedPickerHighlight: +1 moves one row down and -1 moves one row up.
    constexpr int down = 1;
    constexpr int up = -1;
    const auto moved = [](std::optional<int> row, int by, int count) {
        return KeywordChange::movedPickerHighlight(row, by, count);
    };
    // With five rows and no highlight, down enters at row 0 and up enters at row count−1, which is
    // 4.
    assertEqual(rowText(moved(std::nullopt, down, 5)), QStringLiteral("0"),
                QStringLiteral("the first ↓ enters the list at the top"));
    assertEqual(rowText(moved(std::nullopt, up, 5)), QStringLiteral("4"),
                QStringLiteral("the first ↑ enters it at the BOTTOM — one press reaches the end of a long scene"));
    assertEqual(rowText(moved(0, down, 5)), QStringLiteral("1"), QStringLiteral("↓ steps forward"));
    assertEqual(rowText(moved(3, up, 5)), QStringLiteral("2"), QStringLiteral("↑ steps back"));
    // The moves wrap around: 4 + 1 on five rows goes to 0, and 0 − 1 goes to 4 rather than −1.
    assertEqual(rowText(moved(4, down, 5)), QStringLiteral("0"), QStringLiteral("↓ off the bottom wraps to the top"));
    assertEqual(rowText(moved(0, up, 5)), QStringLiteral("4"),
                QStringLiteral("↑ off the top wraps to the bottom, and never yields a negative index"));
    // With zero rows the answer is nil whatever the start row and direction.
    check(!moved(std::nullopt, down, 0) && !moved(std::nullopt, up, 0),
          QStringLiteral("an empty list has nothing to highlight"));
    check(!moved(3, down, 0) && !moved(3, up, 0),
          QStringLiteral("…even when a stale index survives a re-filter that emptied it"));
    // With one row, 0 − 1 wraps back onto row 0.
    assertEqual(rowText(moved(0, up, 1)), QStringLiteral("0"),
                QStringLiteral("a one-row list stays on its single row instead of going out of bounds"));

    subHeading(QStringLiteral("the order ↑/↓ walk is the order the popup draws, flattened across scenes"));
    const QString scene7 = QStringLiteral("7");
    const QString scene13 = QStringLiteral("13");
    QList<DialogueKeyword> lines;
    // Six lines: 001–003 in scene 7 and then 001–003 in scene 13, all PORTER.
    for (const QString& scene : {scene7, scene13}) {
        for (qint64 number = 1; number <= 3; ++number)
            lines << authoredLine(number, scene, QStringLiteral("PORTER"), QStringLiteral("Line %1").arg(number));
    }
    // The own line is 7/001, and the clip is slated to 13, so the excluded line lies in the scene
    // that is not current.
    const DialogueKeyword& ownLine = lines.at(0);
    const EditorKeyword block = placed(ownLine, 0, 10);
    EditorState& editor = makeSceneEditor(scene13, twoMinutes);
    installUndoManager(editor);
    if (AppState* app = editor.appState())
        app->setKeywords(lines);
    editor.setKeywords({block});

    QList<DialogueKeyword> walk;
    // Concatenating the runs in order gives the flat list that up and down step through.
    for (const SceneRun& run : KeywordChange::keywordReplaceCandidateGroups(editor, block.id, QString()))
        walk << run.keywords;
    QList<std::optional<QString>> walkScenes;
    for (const DialogueKeyword& line : walk)
        walkScenes << line.sceneNumber;
    // Scene 13's three lines come first, then scene 7's 002 and 003. 7/001 is missing because it
    // is the block's own line.
    const QList<std::optional<QString>> drawn {scene13, scene13, scene13, scene7, scene7};
    assertEqual(ValueFormatter::format(walkScenes), ValueFormatter::format(drawn),
                QStringLiteral("the flat walk order is current scene first, then the rest — the drawn order"));
    check(!holdsLine(walk, ownLine.id),
          QStringLiteral("…and the block's own line is not among the rows Enter can land on"));
}

} // namespace MiniTimelineInteractionTests
