/*
 * Exercises the block editor's line operations on ScriptDocumentStore: inserting a blank line
 * above or below, merging two lines, setting, changing and clearing a suffix letter, and the
 * duplicate-letter check. Most tests build a fresh store from the six-line, two-scene fixture
 * through ScriptFixtures::store, apply one operation and compare badges, order and fields through
 * HarnessReport::check. A failed precondition calls fail and returns early so later checks never
 * read a missing line. Two tests go through AppState and ScriptEditingSession instead. They show
 * that the store's merge and AppState::combineKeywords leave the same keywords, and that an
 * applied merge is a single undo step. runAll runs everything in four sections inside a private
 * home.
 */
#include "selfchecks/script/BlockEditorLineOpsTests.h"

#include "model/AppState.h"
#include "script/ScriptParser.h"
#include "scripteditor/ScriptEditingSession.h"
#include "selfchecks/HarnessReport.h"
#include "selfchecks/PrivateHome.h"
#include "selfchecks/HarnessText.h"
#include "selfchecks/editor/CountingUndoManager.h"
#include "selfchecks/script/ScriptFixtures.h"

namespace {

// Two speakers alternate through the fixture, so a merge of neighbouring lines always joins
// different speakers and the survivor's name shows which one was kept.
const QString speakerA = QStringLiteral("RUTH");
const QString speakerB = QStringLiteral("MALTE");

// 23/1 … 23/4, 24/1, 24/2 at indexes 0 … 5.
QList<DialogueKeyword> twoSceneScript()
{
    using ScriptFixtures::line;
    // Numbers restart at 1 in each scene. Two scenes let the tests check that an operation in one
    // leaves the other's badges alone.
    const QString s23 = QStringLiteral("23");
    const QString s24 = QStringLiteral("24");
    return {
        line(1, speakerA, s23, QStringLiteral("Wo warst du so lange?")),
        line(2, speakerB, s23, QStringLiteral("Im Stau, wie jeden Morgen.")),
        line(3, speakerA, s23, QStringLiteral("Du hättest anrufen können.")),
        line(4, speakerB, s23, QStringLiteral("Mein Akku war leer.")),
        line(1, speakerA, s24, QStringLiteral("Der Chef sucht dich schon.")),
        line(2, speakerB, s24, QStringLiteral("Das kann er gern weiter tun.")),
    };
}

// Display numbers of one scene in linesForScene order, e.g. {"001","002","003","004"} for the
// untouched scene 23. Tests compare whole lists, so both the numbering and the order show up.
QStringList badges(const ScriptDocumentStore& store, const QString& scene)
{
    QStringList out;
    for (const DialogueKeyword& k : store.linesForScene(scene))
        out.append(store.displayNumber(k.id));
    return out;
}

// Position in the store's full keyword list across both scenes, found by linear scan, or -1 when
// the id is not there.
qsizetype indexOf(const ScriptDocumentStore& store, const QUuid& id)
{
    const QList<DialogueKeyword>& lines = store.keywords();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].id == id)
            return i;
    }
    return -1;
}

// Closes a label that ends in "(got " with the actual value, e.g. "1c … (got 004)".
QString got(const QString& message, const QString& value)
{
    return message + value + QLatin1Char(')');
}

// ---- Add Line Above / Below ------------------------------------------------------------------

void testInsertAboveTakesTheTargetsNumber(HarnessReport& r)
{
    const QList<DialogueKeyword> f = twoSceneScript();
    auto s = ScriptFixtures::store(f);
    // Before f[2] (23/3 at index 2), the new line takes index 2 and "003". f[2] moves to index 3
    // with "004", and scene 23 reads 001 to 005 with no gap or duplicate.
    const QUuid added = s->insertLineBefore(f[2].id, QStringLiteral("23"));
    r.check(s->keywords().size() == 7, got(QStringLiteral("1a one line more (got "), QString::number(s->keywords().size())));
    r.check(s->keywords().value(2).id == added, QStringLiteral("1b it sits exactly where the right-clicked line was"));
    r.check(s->displayNumber(added) == QStringLiteral("003"), got(QStringLiteral("1c and takes that line's number (got "), s->displayNumber(added)));
    r.check(s->displayNumber(f[2].id) == QStringLiteral("004"), QStringLiteral("1d which the right-clicked line yields, moving to 004"));
    const QStringList scene = badges(*s, QStringLiteral("23"));
    r.check(scene == QStringList{"001", "002", "003", "004", "005"},
            got(QStringLiteral("1e the whole scene renumbers as one run (got "), HarnessText::list(scene)));
}

void testInsertBelowTakesTheNextNumber(HarnessReport& r)
{
    const QList<DialogueKeyword> f = twoSceneScript();
    auto s = ScriptFixtures::store(f);
    // After f[2], the new line takes index 3 and "004", and f[2] keeps "003".
    const QUuid added = s->insertLineAfter(f[2].id, QStringLiteral("23"));
    r.check(s->keywords().value(3).id == added, QStringLiteral("2a it sits directly behind the right-clicked line"));
    r.check(s->displayNumber(f[2].id) == QStringLiteral("003"), QStringLiteral("2b which keeps its own number"));
    r.check(s->displayNumber(added) == QStringLiteral("004"),
            got(QStringLiteral("2c and the new line takes the next one (got "), s->displayNumber(added)));
    // QList::value returns a default line for an index out of range, so a missing insert fails the
    // checks instead of reading past the list.
    const DialogueKeyword atThree = s->keywords().value(3);
    r.check(atThree.character.isEmpty() && atThree.dialogue.isEmpty(), QStringLiteral("2d the inserted line is blank"));
    r.check(atThree.sceneNumber == QStringLiteral("23"), QStringLiteral("2e in the right-clicked line's own scene"));
}

void testInsertAboveASceneBoundaryJoinsTheRightScene(HarnessReport& r)
{
    const QList<DialogueKeyword> f = twoSceneScript();
    auto s = ScriptFixtures::store(f);
    // f[4] is scene 24's first line, at index 4. The new line takes index 4 in scene 24 as its
    // 001, which pushes f[4] and f[5] to 002 and 003. Scene 23 keeps its four badges.
    const QUuid added = s->insertLineBefore(f[4].id, QStringLiteral("24"));
    r.check(s->keywords().value(4).id == added, QStringLiteral("3a the new line lands at the scene boundary"));
    r.check(s->keywords().value(4).sceneNumber == QStringLiteral("24"), QStringLiteral("3b on the later scene's side of it"));
    r.check(s->displayNumber(added) == QStringLiteral("001"),
            got(QStringLiteral("3c so it is that scene's new first line (got "), s->displayNumber(added)));
    const QStringList scene23 = badges(*s, QStringLiteral("23"));
    r.check(scene23 == QStringList{"001", "002", "003", "004"},
            got(QStringLiteral("3d and scene 23 is untouched (got "), HarnessText::list(scene23)));
    r.check(badges(*s, QStringLiteral("24")) == QStringList{"001", "002", "003"},
            QStringLiteral("3e while scene 24 counts from 1 as always"));
}

void testInsertIntoTheUnassignedTabWritesNoSceneNumber(HarnessReport& r)
{
    QList<DialogueKeyword> f = twoSceneScript();
    // Number 0 and no scene, marked manually added, the kind of line the Unassigned tab lists. It
    // is appended after the six fixture lines, at index 6.
    DialogueKeyword orphan = ScriptFixtures::line(0, speakerB, std::nullopt, QStringLiteral("Ich bin gleich wieder da."));
    orphan.isManuallyAdded = true;
    f.append(orphan);
    auto s = ScriptFixtures::store(f);
    // The tab's name is passed as the scene, yet the new line must store no scene number. The tab
    // then lists the orphan and the new line: 2.
    const QUuid added = s->insertLineBefore(orphan.id, QStringLiteral("Unassigned"));
    const std::optional<DialogueKeyword> line = s->line(added);
    // line() gives nullopt for an unknown id; the guard stops before the optional is dereferenced.
    if (!line) {
        r.fail(QStringLiteral("4a the inserted line exists"));
        return;
    }
    r.check(!line->sceneNumber.has_value(),
            got(QStringLiteral("4a a line added in the Unassigned tab carries no scene (got "), HarnessText::orNil(line->sceneNumber)));
    r.check(s->linesForScene(QStringLiteral("Unassigned")).size() == 2, QStringLiteral("4b and shows up in that tab"));
}

void testInsertingAboveAVariantRebasesIt(HarnessReport& r)
{
    const QList<DialogueKeyword> f = twoSceneScript();
    auto s = ScriptFixtures::store(f);
    s->setSuffix(f[1].id, QStringLiteral("V"));
    r.check(s->displayNumber(f[1].id) == QStringLiteral("002V"),
            got(QStringLiteral("5a precondition: the variant reads 002V (got "), s->displayNumber(f[1].id)));
    // Makes sure the suffixed line is still in the store before insertLineBefore is aimed at its
    // id; otherwise the last check would test nothing.
    if (indexOf(*s, f[1].id) < 0) {
        r.fail(QStringLiteral("5b the variant is still in the document"));
        return;
    }
    s->insertLineBefore(f[1].id, QStringLiteral("23"));
    r.check(s->displayNumber(f[1].id) == QStringLiteral("003V"),
            got(QStringLiteral("5b inserting a blank line above it re-bases it onto the new number (got "), s->displayNumber(f[1].id)));
}

// ---- Merge with… -----------------------------------------------------------------------------

void testMergeIsIndependentOfWhichLineWasRightClicked(HarnessReport& r)
{
    const QList<DialogueKeyword> f = twoSceneScript();
    // Two stores from the same fixture, so each argument order runs on an untouched document.
    // Comparing whole keyword lists afterwards covers ids, order, numbers and text at once.
    auto first = ScriptFixtures::store(f);
    auto second = ScriptFixtures::store(f);
    const std::optional<QUuid> a = first->mergeLine(f[2].id, f[1].id);
    const std::optional<QUuid> b = second->mergeLine(f[1].id, f[2].id);
    r.check(a == f[1].id, QStringLiteral("6a the earlier line survives when the later one was right-clicked"));
    r.check(b == f[1].id, QStringLiteral("6b and when the earlier one was"));
    r.check(first->keywords() == second->keywords(), QStringLiteral("6c so both directions produce the identical document"));
}

void testMergeFoldsTextAndDropsTheAbsorbedRow(HarnessReport& r)
{
    const QList<DialogueKeyword> f = twoSceneScript();
    auto s = ScriptFixtures::store(f);
    // Merging 23/2 with 23/3 leaves f[1] at index 1 with "Im Stau, wie jeden Morgen. Du hättest
    // anrufen können." and MALTE as speaker. f[2] goes, the count drops from 6 to 5, and scene 23
    // renumbers 001 to 003.
    s->mergeLine(f[1].id, f[2].id);
    const std::optional<DialogueKeyword> survivor = s->line(f[1].id);
    if (!survivor) {
        r.fail(QStringLiteral("7a the survivor is still in the document"));
        return;
    }
    r.check(s->keywords().size() == 5, got(QStringLiteral("7a one line fewer (got "), QString::number(s->keywords().size())));
    r.check(!s->line(f[2].id).has_value(), QStringLiteral("7b the absorbed line is gone"));
    r.check(survivor->dialogue == f[1].dialogue + QLatin1Char(' ') + f[2].dialogue,
            got(QStringLiteral("7c its text is appended in list order (got "), survivor->dialogue));
    r.check(survivor->character == speakerB, QStringLiteral("7d the survivor keeps its own speaker"));
    r.check(survivor->sceneNumber == QStringLiteral("23"), QStringLiteral("7e and its own scene"));
    r.check(s->keywords().value(1).id == f[1].id, QStringLiteral("7f and its own position"));
    const QStringList scene = badges(*s, QStringLiteral("23"));
    r.check(scene == QStringList{"001", "002", "003"},
            got(QStringLiteral("7g the rest of the scene closes the gap (got "), HarnessText::list(scene)));
    r.check(badges(*s, QStringLiteral("24")) == QStringList{"001", "002"}, QStringLiteral("7h while the next scene is untouched"));
}

void testMergeRefusesWhatItCannotFold(HarnessReport& r)
{
    const QList<DialogueKeyword> f = twoSceneScript();
    auto s = ScriptFixtures::store(f);
    // Both refusals return nullopt. Comparing with f afterwards shows that neither call changed a
    // line.
    r.check(!s->mergeLine(f[0].id, f[0].id).has_value(), QStringLiteral("8a a line cannot absorb itself"));
    r.check(!s->mergeLine(f[0].id, QUuid::createUuid()).has_value(), QStringLiteral("8b nor a line that isn't there"));
    r.check(s->keywords() == f, QStringLiteral("8c and nothing is touched either way"));
}

void testMergeCandidatesAreTheOtherLinesOfTheSameScene(HarnessReport& r)
{
    const QList<DialogueKeyword> f = twoSceneScript();
    auto s = ScriptFixtures::store(f);
    // For f[1] (23/2) the expected candidates are f[0], f[2] and f[3], in script order.
    const QList<DialogueKeyword> candidates = s->mergeCandidates(f[1].id);
    QList<QUuid> ids;
    for (const DialogueKeyword& k : candidates)
        ids.append(k.id);
    r.check(ids == QList<QUuid>{f[0].id, f[2].id, f[3].id},
            QStringLiteral("9a every other line of the scene, in script order — and only those"));
    r.check(std::none_of(candidates.cbegin(), candidates.cend(),
                         [](const DialogueKeyword& k) { return k.sceneNumber == QStringLiteral("24"); }),
            QStringLiteral("9b never another scene's, whose numbers restart at 1"));
    // An id that is not in the store yields an empty list rather than an error.
    r.check(s->mergeCandidates(QUuid::createUuid()).isEmpty(), QStringLiteral("9c an unknown line offers nothing"));
}

void testCategoryAndSceneFallbackFollowTheSharedRule(HarnessReport& r)
{
    // The script line carries scene 23 and number 1; the two manual lines carry number 0 and no
    // scene.
    const DialogueKeyword script = ScriptFixtures::line(1, speakerA, QStringLiteral("23"), QStringLiteral("Jetzt oder nie."));
    DialogueKeyword manual = ScriptFixtures::line(0, speakerB, std::nullopt, QStringLiteral("Noch nicht."));
    manual.isManuallyAdded = true;
    DialogueKeyword manual2 = ScriptFixtures::line(0, speakerB, std::nullopt, QStringLiteral("Vielleicht morgen."));
    manual2.isManuallyAdded = true;
    {
        auto s = ScriptFixtures::store({manual, script});
        // The manual line is first in the store, at index 0, and survives as the earlier of the
        // two. Even so, it must leave the manual category and take scene 23 from the script line
        // it absorbed.
        s->mergeLine(script.id, manual.id);
        const DialogueKeyword first = s->keywords().value(0);
        r.check(!first.isManuallyAdded, QStringLiteral("10a manual + script leaves the numbered list's category"));
        r.check(first.sceneNumber == QStringLiteral("23"),
                got(QStringLiteral("10b and adopts the script line's scene (got "), HarnessText::orNil(first.sceneNumber)));
    }
    {
        auto s = ScriptFixtures::store({manual, manual2});
        s->mergeLine(manual.id, manual2.id);
        r.check(s->keywords().value(0).isManuallyAdded, QStringLiteral("10c manual + manual stays manual"));
    }
}

void testAbsorbedAnchorSurvivesAReparse(HarnessReport& r)
{
    // One scene, 23, with four dialogue blocks separated by blank lines. The parser must find
    // exactly four lines, or the test stops before merging.
    const QString text = QStringList{
        QStringLiteral("23 23"), QStringLiteral("INNEN. WOHNUNG - NACHT"), QString(),
        speakerA, QStringLiteral("Hast du die Tür abgeschlossen?"), QString(),
        speakerB, QStringLiteral("Natürlich, zweimal sogar."), QString(),
        speakerB, QStringLiteral("Und das Fenster auch."), QString(),
        speakerA, QStringLiteral("Gut, dann schlaf jetzt."),
    }.join(QLatin1Char('\n'));
    const QList<DialogueKeyword> parsed = ScriptParser::shared().parseScreenplay(text);
    if (parsed.size() != 4) {
        r.fail(got(QStringLiteral("11a the fixture screenplay parses to four lines (got "), QString::number(parsed.size())));
        return;
    }
    auto s = ScriptFixtures::store(parsed);
    // Text of the line about to be absorbed, kept so it can be counted after the re-parse.
    const QString kept = parsed[2].dialogue;
    s->mergeLine(parsed[1].id, parsed[2].id);
    const std::optional<DialogueKeyword> survivor = s->line(parsed[1].id);
    if (!survivor || !survivor->scriptOrigin()) {
        r.fail(QStringLiteral("11a the survivor still carries a script origin"));
        return;
    }
    // Expected: one anchor, scene "23", index 2, now held by the survivor. A missing scene would
    // print as "nil" in the label.
    const QList<ScriptAnchor> absorbed = survivor->scriptOrigin()->absorbed;
    QStringList anchors;
    for (const ScriptAnchor& a : absorbed)
        anchors.append(a.scene.value_or(QStringLiteral("nil")) + QLatin1Char('/') + QString::number(a.index));
    r.check(absorbed == QList<ScriptAnchor>{ScriptAnchor{QStringLiteral("23"), 2}},
            got(QStringLiteral("11a the absorbed line's anchor is claimed by the survivor (got "), HarnessText::list(anchors)));
    // Reconciling a fresh parse of the same text with the merged lines must keep three lines, not
    // bring back the fourth, and the absorbed text must appear in only one of them.
    const QList<DialogueKeyword> reconciled = ScriptParser::reconcile(ScriptParser::shared().parseScreenplay(text), s->keywords());
    r.check(reconciled.size() == 3, QStringLiteral("11b the re-parse keeps the merge (got %1 lines)").arg(reconciled.size()));
    r.check(std::count_if(reconciled.cbegin(), reconciled.cend(), [&](const DialogueKeyword& k) { return k.dialogue.contains(kept); })
                == 1,
            QStringLiteral("11c the absorbed text appears exactly once afterwards"));
}

// ---- The two merge mechanisms must agree -----------------------------------------------------

void testBothMergePathsLeaveAppStateIdentical(HarnessReport& r)
{
    const QList<DialogueKeyword> f = twoSceneScript();
    AppState one;
    one.setKeywords(f);
    // First path: AppState::combineKeywords with f[1], f[2] and true. Second path: the same merge
    // staged in a session with the arguments reversed, then applied. Both must end with identical
    // keyword lists.
    one.combineKeywords(f[1].id, f[2].id, true);
    AppState two;
    two.setKeywords(f);
    ScriptEditingSession session;
    session.begin(two);
    session.store().mergeLine(f[2].id, f[1].id);
    session.apply();
    r.check(one.keywords() == two.keywords(),
            QStringLiteral("12a identical keyword array — ids, order, numbers, category, scene, text, provenance"));
    r.check(two.keywords().size() == 5, got(QStringLiteral("12b five lines left in both (got "), QString::number(two.keywords().size())));
    // After the merge scene 23 counts 1, 2, 3 and scene 24 counts 1, 2, so each scene is numbered
    // on its own.
    const QList<qint64> numbers = ScriptFixtures::numbers(two.keywords());
    r.check(numbers == QList<qint64>{1, 2, 3, 1, 2},
            got(QStringLiteral("12c numbering is stamped per scene (got "), HarnessText::list(numbers)));
}

void testAnAppliedMergeIsOneUndoCheckpoint(HarnessReport& r)
{
    const QList<DialogueKeyword> f = twoSceneScript();
    AppState state;
    state.setKeywords(f);
    // Event grouping is turned off, so only the explicit begin and end around apply form a group;
    // exactly one checkpoint is expected inside it.
    CountingUndoManager* undo = new CountingUndoManager(&state);
    undo->setGroupsByEvent(false);
    state.setWindowUndoManager(undo);
    ScriptEditingSession session;
    session.begin(state);
    session.store().mergeLine(f[1].id, f[2].id);
    // Until apply, the merge lives only in the session's store.
    r.check(state.keywords() == f, QStringLiteral("13a AppState is untouched while the merge is only staged"));
    undo->beginUndoGrouping();
    session.apply();
    undo->endUndoGrouping();
    r.check(undo->checkpointCount() == 1,
            got(QStringLiteral("13b applying it is ONE undo checkpoint (got "), QString::number(undo->checkpointCount())));
    // Dialogues are compared after undo, so both merged texts must be back as separate lines.
    undo->undo();
    r.check(ScriptFixtures::dialogues(state.keywords()) == ScriptFixtures::dialogues(f),
            QStringLiteral("13c and undo brings both lines back"));
}

// ---- Change Suffix ---------------------------------------------------------------------------

void testChangingTheLetterKeepsNumberAndPosition(HarnessReport& r)
{
    const QList<DialogueKeyword> f = twoSceneScript();
    auto s = ScriptFixtures::store(f);
    s->setSuffix(f[1].id, QStringLiteral("V"));
    // Index noted after the first suffix. Changing the letter from V to A must leave it there and
    // keep base 2, giving 002A.
    const qsizetype noted = indexOf(*s, f[1].id);
    s->setSuffix(f[1].id, QStringLiteral("A"));
    r.check(s->displayNumber(f[1].id) == QStringLiteral("002A"),
            got(QStringLiteral("14a the badge takes the new letter on the same number (got "), s->displayNumber(f[1].id)));
    r.check(indexOf(*s, f[1].id) == noted, QStringLiteral("14b and the line does not move a second time"));
    const QStringList scene = badges(*s, QStringLiteral("23"));
    r.check(scene == QStringList{"001", "002", "002A", "003"},
            got(QStringLiteral("14c so the scene reads unchanged around it (got "), HarnessText::list(scene)));
}

void testDuplicateCheckCoversTheChangeTransition(HarnessReport& r)
{
    const QList<DialogueKeyword> f = twoSceneScript();
    auto s = ScriptFixtures::store(f);
    // With V on f[1] and then A on f[2], scene 23 must read 001, 002, 002A, 002V before the
    // collision checks.
    s->setSuffix(f[1].id, QStringLiteral("V"));
    s->setSuffix(f[2].id, QStringLiteral("A"));
    const QStringList scene = badges(*s, QStringLiteral("23"));
    r.check(scene == QStringList{"001", "002", "002A", "002V"},
            got(QStringLiteral("15a precondition: two variants of 002 (got "), HarnessText::list(scene)));
    // collidingNumber gives the base number the letter would clash on, here 2, or nullopt when the
    // letter is free on that base.
    r.check(s->collidingNumber(f[2].id, QStringLiteral("V")) == 2, QStringLiteral("15b changing 002A to V would duplicate 002V"));
    r.check(s->collidingNumber(f[2].id, QStringLiteral("v")) == 2,
            QStringLiteral("15c case-insensitively, since both paint the same badge"));
    r.check(!s->collidingNumber(f[2].id, QStringLiteral("B")).has_value(), QStringLiteral("15d while a free letter is offered"));
    r.check(!s->collidingNumber(f[2].id, QStringLiteral("A")).has_value(),
            QStringLiteral("15e and re-picking the letter it already has is not a duplicate of itself"));
}

void testDuplicateCheckStillCoversTheAddTransition(HarnessReport& r)
{
    const QList<DialogueKeyword> f = twoSceneScript();
    auto s = ScriptFixtures::store(f);
    s->setSuffix(f[1].id, QStringLiteral("V"));
    // Suffixing 001 with V puts both variants on base 1, where V is already taken, so 1 is
    // expected.
    const std::optional<qint64> v = s->collidingNumber(f[0].id, QStringLiteral("V"));
    r.check(v == 1, got(QStringLiteral("16a suffixing 001 with V re-anchors both variants onto 1, where V is taken (got "),
                        HarnessText::orNil(v)));
    r.check(!s->collidingNumber(f[0].id, QStringLiteral("A")).has_value(), QStringLiteral("16b A is still free there"));
    // f[4] is scene 24's 001; a V there makes a different badge from scene 23's 002V, so no
    // collision.
    r.check(!s->collidingNumber(f[4].id, QStringLiteral("V")).has_value(),
            QStringLiteral("16c and the other scene's own 002V would be a different badge (#513), so it is not a collision"));
}

void testRemoveSuffixIsStillItsOwnTransition(HarnessReport& r)
{
    const QList<DialogueKeyword> f = twoSceneScript();
    auto s = ScriptFixtures::store(f);
    s->setSuffix(f[1].id, QStringLiteral("V"));
    s->setSuffix(f[1].id, QStringLiteral("A"));
    // The empty string clears the suffix after the V and A steps.
    s->setSuffix(f[1].id, QString());
    QList<QUuid> ids;
    QStringList firstFour;
    for (const DialogueKeyword& k : s->keywords()) {
        ids.append(k.id);
        if (firstFour.size() < 4)
            firstFour.append(s->displayNumber(k.id));
    }
    // Expected order f[0], f[2], f[1], f[3], f[4], f[5]: clearing leaves the line where suffixing
    // moved it, third in scene 23, so it reads 003.
    r.check(ids == QList<QUuid>{f[0].id, f[2].id, f[1].id, f[3].id, f[4].id, f[5].id},
            got(QStringLiteral("17a the cleared line stays where suffixing it put it (got "), HarnessText::list(firstFour)));
    r.check(s->displayNumber(f[1].id) == QStringLiteral("003"),
            got(QStringLiteral("17b taking the number its position gives it, not the one it had (got "), s->displayNumber(f[1].id)));
    const QStringList scene = badges(*s, QStringLiteral("23"));
    r.check(scene == QStringList{"001", "002", "003", "004"},
            got(QStringLiteral("17c so the scene numbers plainly again (got "), HarnessText::list(scene)));
}

}

bool BlockEditorLineOpsTests::runAll()
{
    // The states the checks build read and write settings: never the user's.
    const PrivateHome home;
    // The report collects every check; section prints a heading so failures can be traced to their
    // group.
    HarnessReport r(QStringLiteral("\n=== Block Editor line operations (#586) ==="));
    r.section(QStringLiteral("[Add Line Above / Below]"));
    testInsertAboveTakesTheTargetsNumber(r);
    testInsertBelowTakesTheNextNumber(r);
    testInsertAboveASceneBoundaryJoinsTheRightScene(r);
    testInsertIntoTheUnassignedTabWritesNoSceneNumber(r);
    testInsertingAboveAVariantRebasesIt(r);
    r.section(QStringLiteral("[Merge with…]"));
    testMergeIsIndependentOfWhichLineWasRightClicked(r);
    testMergeFoldsTextAndDropsTheAbsorbedRow(r);
    testMergeRefusesWhatItCannotFold(r);
    testMergeCandidatesAreTheOtherLinesOfTheSameScene(r);
    testCategoryAndSceneFallbackFollowTheSharedRule(r);
    testAbsorbedAnchorSurvivesAReparse(r);
    r.section(QStringLiteral("[The two merge mechanisms must agree]"));
    testBothMergePathsLeaveAppStateIdentical(r);
    testAnAppliedMergeIsOneUndoCheckpoint(r);
    r.section(QStringLiteral("[Change Suffix]"));
    testChangingTheLetterKeepsNumberAndPosition(r);
    testDuplicateCheckCoversTheChangeTransition(r);
    testDuplicateCheckStillCoversTheAddTransition(r);
    testRemoveSuffixIsStillItsOwnTransition(r);
    return r.finishWithJoinedFailures(QStringLiteral("✅ All Block Editor line-op tests passed"), QStringLiteral(" failed: "), false);
}
