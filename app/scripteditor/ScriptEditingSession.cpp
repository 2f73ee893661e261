/*
 * Keeps the block editor's store and the application state in step around a remembered base copy
 * of the lines. begin copies the application's lines into both the base and the store. apply
 * compares the staged lines, the base and the application's current lines, and then writes, adopts
 * the live lines or reports a conflict. rebase and the two numbering setters move the base to new
 * lines and carry staged differences across. The base changes only through setOriginalSnapshot,
 * and apply and the numbering setters check the weakly held application state before touching it.
 */
#include "scripteditor/ScriptEditingSession.h"

#include "model/keywords/SceneMerge.h"
#include "script/ScriptParser.h"

#include <QHash>
#include <algorithm>

namespace {

// Id -> first line with that id.
QHash<QUuid, DialogueKeyword> indexById(const QList<DialogueKeyword>& lines)
{
    QHash<QUuid, DialogueKeyword> out;
    out.reserve(lines.size());
    for (const DialogueKeyword& line : lines) {
        // Skipping ids already present keeps the earliest line, because QHash::insert would
        // otherwise overwrite it with a later duplicate.
        if (!out.contains(line.id))
            out.insert(line.id, line);
    }
    return out;
}

// Duplicate ids collapse, so the set can be smaller than the list, and comparing two such sets
// ignores both order and repetition.
QSet<QUuid> idsOf(const QList<DialogueKeyword>& lines)
{
    QSet<QUuid> out;
    out.reserve(lines.size());
    for (const DialogueKeyword& line : lines)
        out.insert(line.id);
    return out;
}

}

// The store is a child of the session, so it lives exactly as long as the session and m_store is
// never null after construction.
ScriptEditingSession::ScriptEditingSession(QObject* parent)
    : QObject(parent)
    , m_store(new ScriptDocumentStore(this))
{
}

void ScriptEditingSession::setOriginalSnapshot(const QList<DialogueKeyword>& lines)
{
    // Equal lists return early, so originalSnapshotChanged fires only when the base really
    // changes.
    if (m_originalSnapshot == lines)
        return;
    m_originalSnapshot = lines;
    emit originalSnapshotChanged();
}

void ScriptEditingSession::begin(AppState& appState)
{
    m_appState = &appState;
    // The open scene is read before setKeywords replaces the store's lines, so refreshSceneTabs
    // can reopen it if that scene still exists.
    const std::optional<QString> kept = m_store->activeScene();
    const QList<DialogueKeyword> lines = appState.keywords();
    setOriginalSnapshot(lines);
    m_store->setSceneStartNumbers(appState.sceneStartNumbers());
    m_store->setOffersStartNumber(true);
    m_store->setOffersNumberOverride(true);
    m_store->setKeywords(lines);
    refreshSceneTabs(kept);
}

bool ScriptEditingSession::hasStagedEdits() const
{
    // This compares whole lists, blanks and order included, so a reorder or an added blank line
    // counts as a staged edit even though apply drops blank lines.
    return m_store->keywords() != m_originalSnapshot;
}

void ScriptEditingSession::refreshSceneTabs(const std::optional<QString>& keeping)
{
    const QStringList scenes = m_store->scenes();
    // Every scene the store knows is selected. The kept scene stays open if it survived, otherwise
    // the first scene opens, and with no scenes none is open.
    m_store->setSelectedScenes(scenes);
    if (keeping && scenes.contains(*keeping))
        m_store->setActiveScene(keeping);
    else
        m_store->setActiveScene(scenes.isEmpty() ? std::nullopt : std::optional<QString>(scenes.first()));
}

void ScriptEditingSession::adoptLiveState(const QList<DialogueKeyword>& lines)
{
    // The live lines become both the base and the working copy, so no staged edits remain.
    setOriginalSnapshot(lines);
    m_store->setKeywords(lines);
}

ScriptEditingSession::ApplyOutcome ScriptEditingSession::apply()
{
    AppState* state = m_appState.data();
    if (!state)
        return ApplyOutcome::applied({});

    QList<DialogueKeyword> kept;
    kept.reserve(m_store->keywords().size());
    for (const DialogueKeyword& line : m_store->keywords()) {
        // Blank lines are dropped before any comparison, so an edit that only added blank lines
        // compares equal to the base.
        if (!ScriptDocumentStore::isBlank(line))
            kept.append(line);
    }
    const QList<DialogueKeyword> current = state->keywords();

    // This is a three-way check on base B, live L and staged S. If L≠B and S≠B, both sides moved,
    // so apply reports a conflict with what changed in L. If L≠B and S==B, the user changed
    // nothing and L is adopted. If both equal B, only the merged scene selection is reconciled.
    if (current != m_originalSnapshot) {
        if (kept != m_originalSnapshot)
            return ApplyOutcome::conflict(externallyChangedIds(current));
        adoptLiveState(current);
        return ApplyOutcome::applied({});
    }
    if (kept == m_originalSnapshot) {
        reconcileSelectedScenes(kept, *state);
        return ApplyOutcome::applied({});
    }

    // One undo step restores the lines as they were before this apply.
    state->saveUndoState();
    // In the deletion pass, every base id missing from the staged lines is deleted from the
    // application.
    const QHash<QUuid, DialogueKeyword> base = indexById(m_originalSnapshot);
    const QSet<QUuid> keptIds = idsOf(kept);
    for (auto it = base.constBegin(); it != base.constEnd(); ++it) {
        if (!keptIds.contains(it.key()))
            state->deleteKeyword(it.key());
    }
    QList<QUuid> added;
    QList<QUuid> order;
    order.reserve(kept.size());
    // Unchanged lines are skipped, and changed or new lines are stored. Only ids absent from the
    // base count as added, in staged order, while order collects every staged id for
    // setKeywordOrder.
    for (const DialogueKeyword& line : std::as_const(kept)) {
        order.append(line.id);
        const auto b = base.constFind(line.id);
        if (b != base.constEnd() && b.value() == line)
            continue;
        if (b == base.constEnd())
            added.append(line.id);
        state->storeKeyword(line);
    }
    state->setKeywordOrder(order);
    state->renumberAllKeywords();
    reconcileSelectedScenes(kept, *state);

    // The base and store take the application's lines after renumbering rather than kept, so the
    // editor shows the numbers the application assigned and the next apply compares against them.
    const QList<DialogueKeyword> applied = state->keywords();
    setOriginalSnapshot(applied);
    m_store->setKeywords(applied);
    return ApplyOutcome::applied(added);
}

QSet<QUuid> ScriptEditingSession::externallyChangedIds(const QList<DialogueKeyword>& current) const
{
    const QHash<QUuid, DialogueKeyword> base = indexById(m_originalSnapshot);
    const QHash<QUuid, DialogueKeyword> now = indexById(current);
    QSet<QUuid> out;
    for (auto it = base.constBegin(); it != base.constEnd(); ++it) {
        const auto other = now.constFind(it.key());
        // A base line counts when it was removed or its content differs; the next loop adds ids
        // new in current.
        if (other == now.constEnd() || other.value() != it.value())
            out.insert(it.key());
    }
    for (auto it = now.constBegin(); it != now.constEnd(); ++it) {
        if (!base.contains(it.key()))
            out.insert(it.key());
    }
    // With every id matching in content, the lists can differ only in order or repetition.
    // Positions up to the shorter length are compared, and each mismatch adds both ids. For
    // example, base [a,b,c] and current [a,c,b] give {b,c}.
    if (out.isEmpty()) {
        const qsizetype n = std::min(m_originalSnapshot.size(), current.size());
        for (qsizetype i = 0; i < n; ++i) {
            if (m_originalSnapshot[i].id != current[i].id) {
                out.insert(m_originalSnapshot[i].id);
                out.insert(current[i].id);
            }
        }
    }
    return out;
}

void ScriptEditingSession::reconcileSelectedScenes(const QList<DialogueKeyword>& lines, AppState& appState)
{
    QSet<QString> mergedKeys;
    for (const DialogueKeyword& line : lines) {
        // Only scene keys with two or more components are merged keys. Without any, the selection
        // is left alone.
        if (line.sceneNumber && SceneMerge::components(*line.sceneNumber).size() >= 2)
            mergedKeys.insert(*line.sceneNumber);
    }
    if (mergedKeys.isEmpty())
        return;
    QStringList sorted(mergedKeys.cbegin(), mergedKeys.cend());
    // Sorting folds the merged keys in the same order on every run, whatever the QSet iteration
    // order is.
    std::sort(sorted.begin(), sorted.end());
    QSet<QString> selection = appState.selectedScenes();
    for (const QString& key : std::as_const(sorted)) {
        SceneMerge::Plan plan;
        plan.scenes = SceneMerge::components(key);
        plan.mergedKey = key;
        SceneMerge::foldSelection(selection, plan);
    }
    if (selection != appState.selectedScenes())
        appState.setSelectedScenes(selection);
}

bool ScriptEditingSession::isStructuralReplacement(const QList<DialogueKeyword>& lines) const
{
    // An empty side always counts as structural. Otherwise the same set of ids means not
    // structural, even when order or content differ.
    if (m_originalSnapshot.isEmpty() || lines.isEmpty())
        return true;
    return idsOf(m_originalSnapshot) != idsOf(lines);
}

DialogueKeyword ScriptEditingSession::merging(const DialogueKeyword& base, const DialogueKeyword& staged,
                                              const DialogueKeyword& incoming)
{
    // Only the five listed fields can keep a staged value, and every other field, the scene number
    // included, comes from incoming. For example, base "A", staged "B" and incoming "C" give "B";
    // had the staged value stayed "A", the result would be "C".
    DialogueKeyword out = incoming;
    if (staged.suffix != base.suffix)
        out.suffix = staged.suffix;
    if (staged.character != base.character)
        out.character = staged.character;
    if (staged.dialogue != base.dialogue)
        out.dialogue = staged.dialogue;
    if (staged.isSelected != base.isSelected)
        out.isSelected = staged.isSelected;
    if (staged.isManuallyAdded != base.isManuallyAdded)
        out.isManuallyAdded = staged.isManuallyAdded;
    return out;
}

ScriptEditingSession::RebaseOutcome ScriptEditingSession::rebase(const QList<DialogueKeyword>& lines)
{
    const QHash<QUuid, DialogueKeyword> base = indexById(m_originalSnapshot);
    const QList<DialogueKeyword>& stagedLines = m_store->keywords();
    const QHash<QUuid, DialogueKeyword> staged = indexById(stagedLines);
    RebaseOutcome outcome;

    QList<DialogueKeyword> result;
    result.reserve(lines.size() + stagedLines.size());
    for (const DialogueKeyword& incoming : lines) {
        const auto s = staged.constFind(incoming.id);
        const auto b = base.constFind(incoming.id);
        const bool inStore = s != staged.constEnd();
        const bool inBase = b != base.constEnd();
        if (inStore && inBase) {
            result.append(merging(b.value(), s.value(), incoming));
            // merging always takes the scene number from incoming, so a staged scene change is
            // lost and reported as dropped.
            if (s.value().sceneNumber != b.value().sceneNumber)
                outcome.droppedStagedEdits = true;
        } else if (inStore || !inBase) {
            result.append(incoming);
        }
        // In the base but not in the store: deleted in the editor, the deletion stands.
    }

    const QSet<QUuid> incomingIds = idsOf(lines);
    // Lines added in the editor, found in neither the base nor the incoming lines, are placed into
    // result. A non-empty returned list means some could not be placed.
    const QList<QUuid> unplaced = ScriptParser::reinsertUnanchoredLines(
        stagedLines,
        [&](const DialogueKeyword& line) { return !base.contains(line.id) && !incomingIds.contains(line.id); },
        result);
    if (!unplaced.isEmpty())
        outcome.droppedStagedEdits = true;

    const QSet<QUuid> resultIds = idsOf(result);
    // A staged line from the base that is missing from result was removed by the incoming lines.
    // This counts as dropped only when the staged copy differed from its base copy.
    for (const DialogueKeyword& line : stagedLines) {
        if (resultIds.contains(line.id))
            continue;
        const auto b = base.constFind(line.id);
        if (b != base.constEnd() && b.value() != line)
            outcome.droppedStagedEdits = true;
    }

    const std::optional<QString> kept = m_store->activeScene();
    // The base moves to the incoming lines before the store takes result, so later hasStagedEdits
    // calls measure the carried-over edits against the new base.
    setOriginalSnapshot(lines);
    syncSceneStartNumbers();
    m_store->setKeywords(result);
    refreshSceneTabs(kept);
    return outcome;
}

void ScriptEditingSession::syncSceneStartNumbers()
{
    if (AppState* state = m_appState.data())
        m_store->setSceneStartNumbers(state->sceneStartNumbers());
}

ScriptEditingSession::RebaseOutcome ScriptEditingSession::rebaseAfterNumbering(const QList<DialogueKeyword>& lines)
{
    // The order of the lines both sides keep, before the re-base takes the application's order.
    const QSet<QUuid> incoming = idsOf(lines);
    // This records the staged order of the ids that both sides keep. Ids that only the editor has
    // are left out, so they cannot trigger the order check by themselves.
    QList<QUuid> stagedOrder;
    for (const DialogueKeyword& line : m_store->keywords()) {
        if (incoming.contains(line.id))
            stagedOrder.append(line.id);
    }
    RebaseOutcome outcome = rebase(lines);
    const QSet<QUuid> staged(stagedOrder.cbegin(), stagedOrder.cend());
    QList<QUuid> resultOrder;
    for (const DialogueKeyword& line : m_store->keywords()) {
        if (staged.contains(line.id))
            resultOrder.append(line.id);
    }
    // For example, staged [b,a] and incoming [a,b] give stagedOrder [b,a] but resultOrder [a,b],
    // so the user's reorder was undone and is reported as dropped.
    if (resultOrder != stagedOrder)
        outcome.droppedStagedEdits = true;
    return outcome;
}

AppState::RenumberResult ScriptEditingSession::setSceneStartNumber(const QString& scene, qint64 start,
                                                                   RebaseOutcome* rebased)
{
    AppState* state = m_appState.data();
    if (!state)
        return AppState::RenumberResult::belowOne;
    // Only an applied renumbering re-bases onto the application's renumbered lines. On a refusal,
    // the store and base stay as they were and rebased is not written.
    const AppState::RenumberResult result = state->renumberScene(scene, start);
    if (result == AppState::RenumberResult::applied) {
        const RebaseOutcome outcome = rebaseAfterNumbering(state->keywords());
        if (rebased)
            *rebased = outcome;
    }
    return result;
}

AppState::KeywordNumberOverrideResult ScriptEditingSession::setNumberOverride(const QUuid& id,
                                                                              std::optional<qint64> value,
                                                                              RebaseOutcome* rebased)
{
    AppState* state = m_appState.data();
    if (!state)
        return AppState::KeywordNumberOverrideResult::success();
    // Only a successful override re-bases. On a refusal, the store, base and rebased are left
    // untouched.
    const AppState::KeywordNumberOverrideResult result = state->setKeywordNumberOverride(id, value);
    if (result.kind == AppState::KeywordNumberOverrideResult::Kind::success) {
        const RebaseOutcome outcome = rebaseAfterNumbering(state->keywords());
        if (rebased)
            *rebased = outcome;
    }
    return result;
}
