// Sections 9 to 11 of the re-parse harness: the block editor holds unapplied edits while the
// screenplay is parsed again — landed first by the script page, or carried over by a rebase.
#include "model/AppState.h"
#include "script/ScriptParser.h"
#include "scripteditor/ScriptEditingSession.h"
#include "selfchecks/script/ScriptFixtures.h"
#include "selfchecks/script/ScriptReparseSections.h"
#include "selfchecks/script/ScriptReparseTests.h"

#include <memory>

namespace ScriptReparseSections {

namespace {

// The replacement wording that gets staged on the first line. It appears nowhere in the
// screenplay, so finding it in AppState or in the editor store shows the staged edit reached that
// place.
const QString stagedText = QStringLiteral("Ich habe das im Block-Editor umgeschrieben.");

// Owns a document state and an editing session that begins on it. Both are held through
// unique_ptr, so the helpers below can return the pair by value. state is declared first, so it is
// destroyed after the session that began on it.
struct OpenEditor {
    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    std::unique_ptr<ScriptEditingSession> session = std::make_unique<ScriptEditingSession>();
};

// Loads the tester's merged and corrected document into a fresh AppState and then begins the
// session. setKeywords must come before begin so the session starts from that document and not
// from an empty state.
OpenEditor openEditor()
{
    OpenEditor e;
    e.state->setKeywords(ScriptReparseTests::testersDocument());
    e.session->begin(*e.state);
    return e;
}

// Selects scenes 20 and 22 with an empty prior document and skips the merge and the correction, so
// the lines keep the separate keys "20" and "22". The loss-reporting checks need this: re-parsing
// with only "20" selected can then remove scene 22's lines.
OpenEditor openEditorOnUnmergedScenes()
{
    OpenEditor e;
    e.state->setKeywords(
        ScriptParser::restrict(ScriptReparseTests::parse(), {QStringLiteral("20"), QStringLiteral("22")}, {}));
    e.session->begin(*e.state);
    return e;
}

// Stages a dialogue change on the first line in the session's store only; AppState keeps the old
// text until apply. The isEmpty guard avoids first() on an empty list, and in that case nothing is
// staged, so the later text checks fail.
void stageAnEdit(OpenEditor& e)
{
    if (!e.session->store().keywords().isEmpty())
        e.session->store().updateDialogue(e.session->store().keywords().first().id, stagedText);
}

// Same pipeline as ScriptReparseTests::reparse. It restricts the fresh parse to the selected scene
// keys with current passed along, so the merged key "20,22" can be selected. It then reconciles
// against current so ids and user edits carry over.
QList<DialogueKeyword> reparsedLines(const QList<DialogueKeyword>& current, const QSet<QString>& selecting)
{
    return ScriptParser::reconcile(ScriptParser::restrict(ScriptReparseTests::parse(), selecting, current), current);
}

// Follows the script page's order: land any staged edits in AppState, then replace the keywords
// with the re-parse and renumber. Without the apply step, the staged text would never reach the
// keywords that the re-parse reconciles against.
void reparseThroughThePage(OpenEditor& e, const QSet<QString>& selecting)
{
    if (e.session->hasStagedEdits())
        e.session->apply();
    e.state->setKeywords(reparsedLines(e.state->keywords(), selecting));
    e.state->renumberAllKeywords();
}

// Re-parses AppState directly and leaves the session alone, so the session's base is now out of
// date; it returns the new keywords for rebase. Unlike reparseThroughThePage, it applies nothing
// and does not renumber.
QList<DialogueKeyword> reparseUnderneath(AppState& state, const QSet<QString>& selecting)
{
    state.setKeywords(reparsedLines(state.keywords(), selecting));
    return state.keywords();
}

// sceneTexts gives one entry per line, so a merged scene only matches the key "20,22", never "20"
// or "22" alone.
bool sceneKeysInclude(const QList<DialogueKeyword>& lines, const QString& key)
{
    return ScriptFixtures::sceneTexts(lines).contains(key);
}

// ---- Section 9 -------------------------------------------------------------------------------

void testStagedEditSurvivesAddingAScene(HarnessReport& r)
{
    OpenEditor e = openEditor();
    stageAnEdit(e);
    // Staging alone must leave AppState untouched, so stagedText appearing later can only come
    // from the apply inside reparseThroughThePage.
    r.check(!hasDialogue(e.state->keywords(), stagedText), QStringLiteral("a staged edit is NOT in AppState before the re-parse"));
    reparseThroughThePage(e, afterAddingScene25());
    r.check(hasDialogue(e.state->keywords(), stagedText),
            QStringLiteral("the staged edit survives adding a scene (") + reporter + QStringLiteral(", #533)"));
    r.check(sceneKeysInclude(e.state->keywords(), QStringLiteral("25")), QStringLiteral("…and scene 25 actually arrives"));
    r.check(sceneKeysInclude(e.state->keywords(), QStringLiteral("20,22")), QStringLiteral("…with the 20+22 merge still in force"));
}

void testTheEditorHasNothingLeftStagedAfterTheReparse(HarnessReport& r)
{
    OpenEditor e = openEditor();
    stageAnEdit(e);
    reparseThroughThePage(e, afterAddingScene25());
    // The apply inside reparseThroughThePage must clear the session's staged state, otherwise a
    // re-sync of the panel would have pending work to ask about.
    r.check(!e.session->hasStagedEdits(),
            QStringLiteral("landing the edits first leaves the session clean, so the panel re-syncs silently"));
    // Begins again on the re-parsed AppState, as a re-sync would. The new scene tab and the landed
    // edit both have to come from the document itself now.
    e.session->begin(*e.state);
    r.check(e.session->store().scenes().contains(QStringLiteral("25")), QStringLiteral("the new scene gets a tab in the Block Editor"));
    r.check(hasDialogue(e.session->store().keywords(), stagedText),
            QStringLiteral("…and the editor still shows the edit that was staged a moment ago"));
}

void testAppliedEditStillSurvivesTheOldWay(HarnessReport& r)
{
    OpenEditor e = openEditor();
    stageAnEdit(e);
    // Applying before the re-parse lands the text in AppState, so reparseThroughThePage finds
    // nothing staged and only re-parses.
    e.session->apply();
    reparseThroughThePage(e, afterAddingScene25());
    r.check(hasDialogue(e.state->keywords(), stagedText), QStringLiteral("an already-applied edit is unaffected by the staging fix"));
}

// ---- Section 10 ------------------------------------------------------------------------------

void testAddingASceneReadsAsAStructuralReplacement(HarnessReport& r)
{
    OpenEditor e = openEditor();
    const QList<DialogueKeyword> current = e.state->keywords();
    // Built the way the page builds it but not written to AppState, so isStructuralReplacement
    // compares it with the document the session began on.
    const QList<DialogueKeyword> incoming = reparsedLines(current, afterAddingScene25());
    r.check(e.session->isStructuralReplacement(incoming),
            QStringLiteral("adding a scene is detected even though reconcile keeps every id"));
    // Collects the old ids and checks whether any incoming line reuses one. A true result shows
    // the detection above cannot depend on every id changing.
    QSet<QUuid> before;
    for (const DialogueKeyword& k : current)
        before.insert(k.id);
    bool shared = false;
    for (const DialogueKeyword& k : incoming)
        shared = shared || before.contains(k.id);
    r.check(shared, QStringLiteral("…ids genuinely survived, so the OLD wholesale test would have said no"));
}

void testAnInPlaceChangeIsNotAStructuralReplacement(HarnessReport& r)
{
    OpenEditor e = openEditor();
    // Changes only the second line's selection flag and keeps count, order, ids and scenes. The
    // size guard skips the change on a one-line document, where the copy then equals the original.
    QList<DialogueKeyword> copy = e.state->keywords();
    if (copy.size() > 1)
        copy[1].isSelected = false;
    r.check(!e.session->isStructuralReplacement(copy),
            QStringLiteral("deactivating a keyword next door leaves staged edits alone, as before"));
}

// ---- Section 11 ------------------------------------------------------------------------------

void testRebaseCarriesTheStagedEditOntoTheNewDocument(HarnessReport& r)
{
    OpenEditor e = openEditor();
    stageAnEdit(e);
    // AppState already holds the re-parse when rebase runs. The session has to move its base onto
    // those lines while keeping the staged dialogue and adding a tab for scene 25.
    const auto outcome = e.session->rebase(reparseUnderneath(*e.state, afterAddingScene25()));
    r.check(!outcome.droppedStagedEdits, QStringLiteral("nothing had to be dropped"));
    r.check(hasDialogue(e.session->store().keywords(), stagedText),
            QStringLiteral("the staged edit is still in the editor after the rebase"));
    r.check(e.session->store().scenes().contains(QStringLiteral("25")), QStringLiteral("…and the new scene has a tab"));
}

void testRebasedSessionCanApplyWithoutAConflict(HarnessReport& r)
{
    OpenEditor e = openEditor();
    stageAnEdit(e);
    e.session->rebase(reparseUnderneath(*e.state, afterAddingScene25()));
    // A conflict here is reported, and the early return skips the content check, which would only
    // repeat the failure.
    if (e.session->apply().isConflict()) {
        r.fail(QStringLiteral("Apply after a rebase must not be a dead end"));
        return;
    }
    r.check(hasDialogue(e.state->keywords(), stagedText), QStringLiteral("…and it writes the staged edit into the document"));
}

void testRebaseTakesTheIncomingValueWhereNothingWasStaged(HarnessReport& r)
{
    OpenEditor e = openEditor();
    stageAnEdit(e);
    // The second incoming line was never staged in the session. It is deactivated, and AppState is
    // given this changed list, so the rebase must take the incoming flag for it.
    QList<DialogueKeyword> incoming = reparseUnderneath(*e.state, afterAddingScene25());
    QUuid second;
    if (incoming.size() > 1) {
        incoming[1].isSelected = false;
        second = incoming[1].id;
    }
    e.state->setKeywords(incoming);
    e.session->rebase(incoming);
    const std::optional<DialogueKeyword> line = e.session->store().line(second);
    r.check(line && !line->isSelected, QStringLiteral("a field the user never staged takes the incoming value"));
}

void testRebaseKeepsAStagedDeletion(HarnessReport& r)
{
    OpenEditor e = openEditor();
    // value(1) yields a default-constructed keyword instead of failing when fewer than two lines
    // exist. The staged deletion must not be undone by the incoming document, which still has that
    // line.
    const QUuid deleted = e.session->store().keywords().value(1).id;
    e.session->store().deleteLine(deleted);
    e.session->rebase(reparseUnderneath(*e.state, afterAddingScene25()));
    r.check(indexOfId(e.session->store().keywords(), deleted) < 0,
            QStringLiteral("a line deleted in the editor does not come back through the rebase"));
}

// Inserts a line after the first one in the first line's scene; "20,22" is used when that line has
// no scene. It returns the new line's id, and the line exists only in the session's store.
QUuid insertBelowFirst(OpenEditor& e)
{
    const DialogueKeyword first = e.session->store().keywords().value(0);
    return e.session->store().insertLineAfter(first.id, first.sceneNumber.value_or(QStringLiteral("20,22")));
}

void testRebaseCarriesALineAddedInTheEditor(HarnessReport& r)
{
    OpenEditor e = openEditor();
    const QUuid firstId = e.session->store().keywords().value(0).id;
    const QUuid added = insertBelowFirst(e);
    // Gives the inserted line a speaker and text so it is real staged content the rebase has to
    // carry.
    e.session->store().updateCharacter(added, QStringLiteral("NACHBAR"));
    e.session->store().updateDialogue(added, QStringLiteral("Ist hier jemand zu Hause?"));
    // The added line's neighbour is still in the incoming document, so the rebase has a place for
    // it and must drop nothing.
    const auto outcome = e.session->rebase(reparseUnderneath(*e.state, afterAddingScene25()));
    r.check(!outcome.droppedStagedEdits, QStringLiteral("an added line has a neighbour to sit next to"));
    const QList<DialogueKeyword> lines = e.session->store().keywords();
    const qsizetype at = indexOfId(lines, added);
    if (at < 0) {
        r.fail(QStringLiteral("a line added in the editor survives the rebase"));
        return;
    }
    // at > 0 guards the lines[at - 1] index.
    r.check(at > 0 && lines[at - 1].id == firstId, QStringLiteral("…right after the line it was added below"));
    r.check(at > 0 && lines[at].sceneNumber == lines[at - 1].sceneNumber,
            QStringLiteral("…in its neighbour's scene, so the array stays scene-contiguous"));
}

void testRebaseReportsStagedWorkItCannotCarry(HarnessReport& r)
{
    OpenEditor e = openEditorOnUnmergedScenes();
    std::optional<QUuid> target;
    // Keeps the last line whose key is still the separate "22"; this is only possible because
    // openEditorOnUnmergedScenes skipped the merge.
    for (const DialogueKeyword& k : e.session->store().keywords()) {
        if (k.sceneNumber == QStringLiteral("22"))
            target = k.id;
    }
    if (!target) {
        r.fail(QStringLiteral("fixture holds a scene-22 line"));
        return;
    }
    e.session->store().updateDialogue(*target, QStringLiteral("Das hier wird gleich verschwinden."));
    // Selecting only "20" removes scene 22, and the edited line with it. The staged dialogue then
    // has nowhere to go, and the outcome must say so.
    const auto outcome = e.session->rebase(reparseUnderneath(*e.state, {QStringLiteral("20")}));
    r.check(outcome.droppedStagedEdits, QStringLiteral("a staged edit whose line the re-parse removed is reported, not swallowed"));
    r.check(indexOfId(e.session->store().keywords(), *target) < 0, QStringLiteral("…and the line really is gone"));
}

void testRebaseOfAnUntouchedLineIsNotReportedAsLoss(HarnessReport& r)
{
    OpenEditor e = openEditorOnUnmergedScenes();
    // The staged edit sits on the first line, which is in scene 20 and survives. Only untouched
    // scene-22 lines vanish, so nothing counts as dropped.
    stageAnEdit(e);
    const auto outcome = e.session->rebase(reparseUnderneath(*e.state, {QStringLiteral("20")}));
    r.check(!outcome.droppedStagedEdits,
            QStringLiteral("scene 22 disappearing untouched is the re-parse doing its job, not a loss"));
    r.check(hasDialogue(e.session->store().keywords(), stagedText),
            QStringLiteral("…and the staged edit in the surviving scene is still there"));
}

void testRebaseKeepsTheResultSceneContiguous(HarnessReport& r)
{
    OpenEditor e = openEditor();
    // An inserted line and a staged edit are both pending, so the rebase must place a line the
    // incoming document lacks while keeping each scene in one block.
    insertBelowFirst(e);
    stageAnEdit(e);
    e.session->rebase(reparseUnderneath(*e.state, afterAddingScene25()));
    QStringList runs;
    // Collapses consecutive equal keys into runs. For example, "20,22","20,22","25" gives runs
    // ["20,22","25"]. A scene split in two would repeat in runs, making the set smaller than the
    // list.
    for (const QString& key : ScriptFixtures::sceneTexts(e.session->store().keywords())) {
        if (runs.isEmpty() || runs.last() != key)
            runs.append(key);
    }
    r.check(QSet<QString>(runs.cbegin(), runs.cend()).size() == runs.size(),
            QStringLiteral("every scene still occupies exactly one contiguous run after a rebase"));
}

}

// Each test opens its own editor on fresh state, so no test sees another's session or keywords.
void stagedSection(HarnessReport& r)
{
    testStagedEditSurvivesAddingAScene(r);
    testTheEditorHasNothingLeftStagedAfterTheReparse(r);
    testAppliedEditStillSurvivesTheOldWay(r);
}

// The first test needs a replacement that keeps ids to count as structural; the second needs an
// in-place flag change not to.
void structuralSection(HarnessReport& r)
{
    testAddingASceneReadsAsAStructuralReplacement(r);
    testAnInPlaceChangeIsNotAStructuralReplacement(r);
}

// These tests cover the case where the session is rebased onto a document that changed underneath
// it, instead of applying first.
void rebaseSection(HarnessReport& r)
{
    testRebaseCarriesTheStagedEditOntoTheNewDocument(r);
    testRebasedSessionCanApplyWithoutAConflict(r);
    testRebaseTakesTheIncomingValueWhereNothingWasStaged(r);
    testRebaseKeepsAStagedDeletion(r);
    testRebaseCarriesALineAddedInTheEditor(r);
    testRebaseReportsStagedWorkItCannotCarry(r);
    testRebaseOfAnUntouchedLineIsNotReportedAsLoss(r);
    testRebaseKeepsTheResultSceneContiguous(r);
}

}
