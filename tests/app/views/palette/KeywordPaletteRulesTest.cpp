// The keyword palette's rows, focus and row operations, and the popups' headless rules.
#include "../../editor/editing/EditingTestSupport.h"

#include "core/UndoManager.h"
#include "editor/editing/KeywordChange.h"
#include "model/keywords/KeywordSuffix.h"
#include "views/palette/KeywordPaletteOperations.h"
#include "views/palette/KeywordPopupRules.h"

#include <gtest/gtest.h>

namespace KPO = KeywordPaletteOperations;
namespace KPR = KeywordPopupRules;
using Kind = KPO::PaletteItem::Kind;

namespace {

// An empty scene string gives no scene number. The dialogue is "Line N", and the character is ANNA
// unless given.
DialogueKeyword line(qint64 number, const QString& scene, bool manual = false, const QString& character = "ANNA")
{
    DialogueKeyword k;
    k.number = number;
    k.character = character;
    k.dialogue = QStringLiteral("Line %1").arg(number);
    k.sceneNumber = scene.isEmpty() ? std::nullopt : std::optional<QString>(scene);
    k.isManuallyAdded = manual;
    return k;
}

// Headers by their text, lines by their number.
QStringList describe(const QList<KPO::PaletteItem>& items)
{
    QStringList out;
    for (const KPO::PaletteItem& item : items)
        out << (item.kind == Kind::line ? QString::number(item.keyword.number) : item.text);
    return out;
}

// Characters in the order the state stores its lines, used to see how moves reorder them.
QStringList characters(const AppState& state)
{
    QStringList out;
    for (const DialogueKeyword& k : state.keywords())
        out << k.character;
    return out;
}

}

TEST(KeywordPaletteRulesTest, SectionsAndSceneRunsFollowTheListOrder)
{
    // d has no scene.
    const DialogueKeyword a = line(1, "7"), b = line(2, "8"), c = line(3, "7"), d = line(4, "");
    // Scenes 7, 8, 7: three runs with their headers, rows in list order, two distinct run ids.
    EXPECT_EQ(describe(KPO::paletteItems({a, b, c}, {})),
              QStringList({"Scene 7", "1", "Scene 8", "2", "Scene 7", "3"}));
    // Runs are consecutive lines with the same scene. The two scene-7 runs get different ids, so a
    // run is not identified by its scene number.
    const auto runs = KeywordChange::sceneRuns({a, b, c});
    ASSERT_EQ(runs.size(), 3);
    EXPECT_NE(runs[0].id, runs[2].id);
    // One scene: no header at all; only script lines: no section header.
    EXPECT_EQ(describe(KPO::paletteItems({a, c}, {})), QStringList({"1", "3"}));
    // Only hand-added lines: their section header, no "SCRIPT".
    const DialogueKeyword m = line(9, "", true);
    EXPECT_EQ(describe(KPO::paletteItems({}, {m})), QStringList({"MANUALLY ADDED", "9"}));
    // Both sections; a line without a scene is "Unassigned".
    EXPECT_EQ(describe(KPO::paletteItems({a, d}, {m})),
              QStringList({"SCRIPT", "Scene 7", "1", "Unassigned", "4", "MANUALLY ADDED", "9"}));
    // No lines give no items at all, not even headers.
    EXPECT_TRUE(KPO::paletteItems({}, {}).isEmpty());
    EXPECT_EQ(KPO::sceneHeaderLabel("12A"), "Scene 12A");
}

TEST(KeywordPaletteRulesTest, UnselectedLinesAreNeitherListedNorCounted)
{
    AppState state;
    DialogueKeyword hidden = line(2, "5");
    hidden.isSelected = false;
    // Three lines: one unselected, one hand-added. scriptKeywords keeps only the selected script
    // line.
    state.setKeywords({line(1, "5"), hidden, line(3, "5", true)});
    EXPECT_EQ(KPO::selectedLines(state).size(), 2);
    EXPECT_EQ(KPO::scriptKeywords(state).size(), 1);
    EXPECT_EQ(KPO::manuallyAddedKeywords(state).size(), 1);
}

TEST(KeywordPaletteRulesTest, ArrowFocusStartsAtTheFirstRowAndStopsAtTheEnds)
{
    const QList<DialogueKeyword> rows {line(1, "5"), line(2, "5"), line(3, "5")};
    // An empty list gives no focus. Without focus, either direction starts at the first row, and
    // moves stop at both ends rather than wrapping.
    EXPECT_FALSE(KPO::movedFocus({}, std::nullopt, 1));
    EXPECT_EQ(KPO::movedFocus(rows, std::nullopt, 1), rows[0].id);
    EXPECT_EQ(KPO::movedFocus(rows, std::nullopt, -1), rows[0].id);
    EXPECT_EQ(KPO::movedFocus(rows, rows[0].id, 1), rows[1].id);
    EXPECT_EQ(KPO::movedFocus(rows, rows[0].id, -1), rows[0].id);
    EXPECT_EQ(KPO::movedFocus(rows, rows[2].id, 1), rows[2].id);
    EXPECT_EQ(KPO::movedFocus(rows, QUuid::createUuid(), 1), rows[0].id); // a deleted line
}

TEST(KeywordPaletteRulesTest, MoveStaysWithinTheCategory)
{
    EditingTestSupport::EditingFixture f(0);
    const DialogueKeyword a = line(1, "5", false, "A"), m = line(0, "", true, "M"), b = line(2, "5", false, "B"),
                          c = line(3, "5", false, "C");
    f.state.setKeywords({a, m, b, c});
    // A move needs a neighbour in the same category. A is the first script row and C the last, and
    // M is the only hand-added line.
    EXPECT_FALSE(KPO::canMove(f.state, a, -1));
    EXPECT_TRUE(KPO::canMove(f.state, a, 1));
    EXPECT_FALSE(KPO::canMove(f.state, c, 1));
    EXPECT_FALSE(KPO::canMove(f.state, m, 1)); // the only hand-added line
    EXPECT_FALSE(KPO::canMove(f.state, m, -1));
    // "Move Down" on A: A now follows B among the script rows.
    KPO::moveWithinCategory(f.state, a, 1);
    EXPECT_EQ(characters(f.state), QStringList({"M", "B", "A", "C"}));
    // The move is one undo step named "Edit Keywords".
    EXPECT_EQ(f.undo.undoActionName(), "Edit Keywords");
    // "Move Up" on the second script row puts it before the first script row; the hand-added
    // line keeps its place.
    KPO::moveWithinCategory(f.state, *f.state.keywordFor(a.id), -1);
    EXPECT_EQ(characters(f.state), QStringList({"M", "A", "B", "C"}));
}

TEST(KeywordPaletteRulesTest, AddAndInsertOpenNewLinesAsOneUndoStepEach)
{
    EditingTestSupport::EditingFixture f(2);
    const QUuid first = f.line[1];
    // addKeyword appends a placeholder hand-added line without a scene, as one undo step, and
    // undoing it leaves the two fixture lines.
    const QUuid added = KPO::addKeyword(f.state);
    DialogueKeyword k = *f.state.keywordFor(added);
    EXPECT_EQ(f.state.keywords().last().id, added);
    EXPECT_EQ(k.character, "CHARACTER");
    EXPECT_EQ(k.dialogue, "...");
    EXPECT_TRUE(k.isManuallyAdded);
    EXPECT_FALSE(k.sceneNumber);
    EXPECT_TRUE(k.isAuthored());
    EXPECT_EQ(f.undo.undoActionName(), "Edit Keywords");
    f.undo.undo();
    EXPECT_FALSE(f.state.keywordFor(added));
    EXPECT_EQ(f.state.keywords().size(), 2);

    // "Add Row Above" on a hand-added line: a script line of its scene directly before it.
    DialogueKeyword manual = line(0, "9", true);
    f.state.insertKeyword(manual);
    // The second argument names the line to insert above, the third the line to insert below.
    // Above a hand-added line, the new line is a script line with the anchor's scene, placed right
    // before it.
    const std::optional<QUuid> above = KPO::insertRow(f.state, manual.id, std::nullopt);
    ASSERT_TRUE(above);
    const QList<DialogueKeyword> lines = f.state.keywords();
    // Two fixture lines, the hand-added line and the new one.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[2].id, *above);
    EXPECT_FALSE(lines[2].isManuallyAdded);
    EXPECT_EQ(lines[2].sceneNumber, std::optional<QString>("9"));
    // "Add Row Below" on the first line, and a missing anchor.
    const std::optional<QUuid> below = KPO::insertRow(f.state, std::nullopt, first);
    EXPECT_EQ(f.state.keywords()[1].id, below);
    // An unknown anchor, or no anchor at all, inserts nothing.
    EXPECT_FALSE(KPO::insertRow(f.state, QUuid::createUuid(), std::nullopt));
    EXPECT_FALSE(KPO::insertRow(f.state, std::nullopt, std::nullopt));
}

TEST(KeywordPaletteRulesTest, DeleteAndOneUndoRestoreTheLineItsBlocksAndMatches)
{
    EditingTestSupport::EditingFixture f(3);
    const QUuid gone = f.line[2];
    // The expectations below count one of A's two blocks, and B's only block, as belonging to the
    // deleted line.
    TimelineEditsMap edits;
    edits.insert("A", ClipTimelineEdits({f.block(1, 0, 2), f.block(2, 2, 4)}));
    edits.insert("B", ClipTimelineEdits({f.block(2, 1, 3)}));
    f.state.setTimelineEdits(edits);
    f.state.setMatchResults({MatchResult(QUuid::createUuid(), gone, QList<CaptionMatch>(), MatchStatus::noMatch),
                             MatchResult(QUuid::createUuid(), f.line[1], QList<CaptionMatch>(), MatchStatus::noMatch)});
    const QList<DialogueKeyword> before = f.state.keywords();

    // Deleting removes the line, its match result and its blocks, and renumbers later lines (3
    // becomes 2). All of it is one undo step, so one undo restores everything and leaves nothing
    // more to undo.
    KPO::deleteLine(f.state, gone);
    EXPECT_FALSE(f.state.keywordFor(gone));
    EXPECT_EQ(f.state.matchResults().size(), 1);
    EXPECT_EQ(f.state.timelineEdits()["A"].keywords.size(), 1);
    EXPECT_TRUE(f.state.timelineEdits()["B"].keywords.isEmpty());
    EXPECT_EQ(f.state.keywordFor(f.line[3])->number, 2); // renumbered

    f.undo.undo();
    EXPECT_EQ(f.state.keywords(), before);
    EXPECT_EQ(f.state.matchResults().size(), 2);
    EXPECT_EQ(f.state.timelineEdits(), edits);
    EXPECT_FALSE(f.undo.canUndo());
}

TEST(KeywordPaletteRulesTest, AnAddedSuffixThatDuplicatesAnotherLineChangesNothing)
{
    EditingTestSupport::EditingFixture f(0);
    // one and variant share number 1. With variant's A suffix this gives 001A, and two is 002.
    DialogueKeyword one = line(1, "5"), variant = line(1, "5"), two = line(2, "5");
    variant.suffix = "A";
    f.state.setKeywords({one, variant, two});
    f.state.renumberAllKeywords();
    // Line 2 suffixed A would become 001A beside the existing 001A.
    const QList<DialogueKeyword> before = f.state.keywords();
    // The refused suffix leaves the lines unchanged, reports the duplicate reason in the status
    // message and records no undo step.
    EXPECT_FALSE(KPO::addSuffix(f.state, two.id, "A"));
    EXPECT_EQ(f.state.keywords(), before);
    EXPECT_EQ(f.state.statusMessage(), KeywordSuffix::duplicateReason(1, "A"));
    EXPECT_FALSE(f.undo.canUndo());
    // V is free: the line becomes 001V in one undo step.
    EXPECT_TRUE(KPO::addSuffix(f.state, two.id, "V"));
    EXPECT_EQ(f.state.keywordFor(two.id)->displayNumber(), "001V");
    // Removing the suffix returns the line to 002. The add and the remove are one undo step each,
    // so two undos restore the starting lines.
    KPO::removeSuffix(f.state, two.id);
    EXPECT_EQ(f.state.keywordFor(two.id)->displayNumber(), "002");
    f.undo.undo();
    f.undo.undo();
    EXPECT_EQ(f.state.keywords(), before);
}

TEST(KeywordPaletteRulesTest, EditRowSavesCharacterAndDialogueInOneStep)
{
    EditingTestSupport::EditingFixture f(0);
    DialogueKeyword hidden = line(3, "5", false, "ZOE");
    hidden.isSelected = false;
    const DialogueKeyword a = line(1, "5", false, "MAYA"), b = line(2, "5", false, "ANNA");
    // The unselected ZOE and the empty name both count. Duplicates collapse and the empty name
    // sorts first.
    f.state.setKeywords({a, b, hidden, line(4, "5", false, "ANNA"), line(5, "5", false, "")});
    // Each name once, sorted, unselected lines and empty names included.
    EXPECT_EQ(KPO::existingCharacters(f.state), QStringList({"", "ANNA", "MAYA", "ZOE"}));

    // With the flag true the typed text is used, upper-cased. With it false the chosen name
    // stands.
    EXPECT_EQ(KPO::editedCharacter("MAYA", "waiter", true), "WAITER");
    EXPECT_EQ(KPO::editedCharacter("MAYA", "waiter", false), "MAYA");
    EXPECT_EQ(KPO::editedCharacter(KPO::customCharacterOption, "", true), ""); // kept: an empty name

    // Saving changes the character and dialogue but not the number, as one undo step. An unknown
    // id saves nothing and returns false.
    EXPECT_TRUE(KPO::saveEdit(f.state, a.id, "WAITER", "New words"));
    EXPECT_EQ(f.state.keywordFor(a.id)->character, "WAITER");
    EXPECT_EQ(f.state.keywordFor(a.id)->dialogue, "New words");
    EXPECT_EQ(f.state.keywordFor(a.id)->number, 1);
    f.undo.undo();
    EXPECT_EQ(*f.state.keywordFor(a.id), a);
    EXPECT_FALSE(f.undo.canUndo());
    EXPECT_FALSE(KPO::saveEdit(f.state, QUuid::createUuid(), "X", "Y"));
}

TEST(KeywordPopupRulesTest, TimeTextHeaderAndAssignedMarks)
{
    // Minutes and seconds, with the seconds truncated (59.99 gives 0:59) and the minutes not
    // wrapped into hours: 3725 = 62 * 60 + 5 gives 62:05.
    const QList<std::pair<double, QString>> times {{0, "0:00"}, {75.9, "1:15"}, {3725, "62:05"}, {59.99, "0:59"}};
    for (const auto& [seconds, text] : times)
        EXPECT_EQ(KPR::formatTime(seconds), text) << seconds;

    EditorState editor;
    const QUuid captionId = QUuid::createUuid();
    editor.setCaptions({EditorCaption {captionId, QString(45, QLatin1Char('x')), 1, 2, 12}});
    // Without a caption the header shows the time. With a known caption it shows the first 40 of
    // the caption's 45 characters. An unknown caption gives an empty header.
    EXPECT_EQ(KPR::popupHeader(editor, std::nullopt, 75.9), "Keyword at 1:15");
    EXPECT_EQ(KPR::popupHeader(editor, captionId, 0), QString(40, QLatin1Char('x')));
    EXPECT_EQ(KPR::popupHeader(editor, QUuid::createUuid(), 0), "");

    DialogueKeyword n12 = line(12, "5"), n12a = line(12, "5"), n13 = line(13, "5");
    n12a.suffix = "a";
    const std::optional<qint64> assigned = KPR::assignedNumber(editor, captionId);
    // Assignment compares numbers only, so 12 and 12a both count and 13 does not.
    EXPECT_TRUE(KPR::isAssigned(assigned, n12));
    EXPECT_TRUE(KPR::isAssigned(assigned, n12a));
    EXPECT_FALSE(KPR::isAssigned(assigned, n13));
    EXPECT_FALSE(KPR::assignedNumber(editor, std::nullopt)); // time mode
    EXPECT_FALSE(KPR::assignedNumber(editor, QUuid::createUuid()));
}

TEST(KeywordPopupRulesTest, InsertFormPrefillAndOkRule)
{
    DialogueKeyword n12a = line(12, "5");
    n12a.suffix = "a";
    // The prefill keeps the line's id and proposes its number plus one, ignoring the suffix.
    // Without a line it proposes "1".
    EXPECT_EQ(KPR::insertPrefill(n12a), (KPR::InsertPrefill {n12a.id, "13"}));
    EXPECT_EQ(KPR::insertPrefill(line(4, "5")).numberInput, "5");
    EXPECT_EQ(KPR::insertPrefill(std::nullopt), (KPR::InsertPrefill {std::nullopt, "1"}));

    using C = KPR::InsertCheck;
    // Emptiness is checked before trimming: an empty field is incomplete, but a blank number is
    // unreadable. Surrounding spaces and a letter suffix are accepted, and a single space counts
    // as a character.
    const QList<std::tuple<QString, QString, C>> checks {
        {"", "5", C::incomplete},          {"guard", "", C::incomplete},      {"guard", "  ", C::unreadableNumber},
        {"guard", "x4", C::unreadableNumber}, {"guard", "5", C::ready},        {"guard", " 4a ", C::ready},
        {" ", "5", C::ready}};
    for (const auto& [character, number, expected] : checks)
        EXPECT_EQ(KPR::checkInsert(character, number), expected) << character.toStdString() << "/" << number.toStdString();
    // The character is upper-cased, and empty dialogue falls back to the character name.
    EXPECT_EQ(KPR::insertTexts("guard", ""), (KPR::InsertTexts {"GUARD", "GUARD"}));
    EXPECT_EQ(KPR::insertTexts("waiter", "Yes?"), (KPR::InsertTexts {"WAITER", "Yes?"}));
}

TEST(KeywordPopupRulesTest, TitleFilterAndDigitPick)
{
    const QStringList labels {"Flashback", "Insert", "Location"};
    // A blank filter keeps every label. Otherwise the filter is trimmed and matched regardless of
    // case.
    EXPECT_EQ(KPR::filterLabels(labels, "  \t"), labels);
    EXPECT_EQ(KPR::filterLabels(labels, " INS "), QStringList({"Insert"}));
    // A single digit picks a label by its 1-based position, and digits from other scripts count
    // too. Zero, out-of-range digits, letters, two characters and empty text pick nothing.
    EXPECT_EQ(KPR::digitPick("2", labels), std::optional<QString>("Insert"));
    EXPECT_EQ(KPR::digitPick(QString(QChar(0x0662)), labels), std::optional<QString>("Insert")); // Arabic-Indic 2
    for (const QString& text : {QString("4"), QString("0"), QString("a"), QString("12"), QString()})
        EXPECT_FALSE(KPR::digitPick(text, labels)) << text.toStdString();
    // A second digit after one that did not pick: the text is two characters long.
    EXPECT_FALSE(KPR::digitPick("41", KPR::filterLabels(labels, "4")));
}
