/*
 * Holds the block editor's lines, scene start numbers, scene tabs and prompt flags, and carries
 * out every edit on them. Plain setters go through assign, which signals only on a real change.
 * Line operations copy m_keywords, change the copy and commit it through writeKeywords, which
 * drops the display-number cache and signals keywords. The only exceptions are the per-keystroke
 * text updates, which edit the list in place. Display numbers are computed lazily from the lines
 * and start numbers, and scene keys convert to stored scenes through sceneNumberForKey and
 * keyForScene.
 */
#include "scripteditor/ScriptDocumentStore.h"

#include "model/keywords/KeywordCombine.h"

#include <QSet>
#include <algorithm>

namespace {

bool isBlankText(const QString& text)
{
    return text.trimmed().isEmpty();
}

}

const QString& ScriptDocumentStore::unassigned()
{
    // Built once on first call and returned by reference, so every caller compares against the
    // same text.
    static const QString key = QStringLiteral("Unassigned");
    return key;
}

std::optional<QString> ScriptDocumentStore::sceneNumberForKey(const QString& key)
{
    // The round trip is not exact for the empty key: keyForScene(sceneNumberForKey("")) gives
    // "Unassigned".
    if (key.isEmpty() || key == unassigned())
        return std::nullopt;
    return key;
}

QString ScriptDocumentStore::keyForScene(const std::optional<QString>& sceneNumber)
{
    return sceneNumber ? *sceneNumber : unassigned();
}

ScriptDocumentStore::ScriptDocumentStore(QObject* parent)
    : QObject(parent)
{
}

// ---- Stored state -------------------------------------------------------------------------------

void ScriptDocumentStore::setKeywords(const QList<DialogueKeyword>& lines)
{
    m_cachedDisplayNumbers.reset();
    if (m_keywords == lines)
        return;
    m_keywords = lines;
    emit changed(Member::keywords);
}

void ScriptDocumentStore::writeKeywords(QList<DialogueKeyword> lines, bool notify)
{
    // There is no equality check, so every commit signals when notify is true. With notify false
    // the lines change silently, and observers see them only on a later signal.
    m_keywords = std::move(lines);
    m_cachedDisplayNumbers.reset();
    if (notify)
        emit changed(Member::keywords);
}

void ScriptDocumentStore::setSceneStartNumbers(const SceneStartNumbers& starts)
{
    m_cachedDisplayNumbers.reset();
    // assign compares with ==, so SceneStartNumbers must be equality-comparable; the cache is
    // dropped even when the starts are equal.
    assign(m_sceneStartNumbers, starts, Member::sceneStartNumbers);
}

void ScriptDocumentStore::setSelectedScenes(const QStringList& scenes) { assign(m_selectedScenes, scenes, Member::selectedScenes); }
void ScriptDocumentStore::setActiveScene(const std::optional<QString>& scene) { assign(m_activeScene, scene, Member::activeScene); }
void ScriptDocumentStore::setShowCustomSuffixPrompt(bool show) { assign(m_showCustomSuffixPrompt, show, Member::showCustomSuffixPrompt); }
void ScriptDocumentStore::setCustomSuffixTargetId(const std::optional<QUuid>& id) { assign(m_customSuffixTargetId, id, Member::customSuffixTargetId); }
void ScriptDocumentStore::setShowStartNumberPrompt(bool show) { assign(m_showStartNumberPrompt, show, Member::showStartNumberPrompt); }
void ScriptDocumentStore::setStartNumberTargetScene(const std::optional<QString>& scene) { assign(m_startNumberTargetScene, scene, Member::startNumberTargetScene); }
void ScriptDocumentStore::setShowNumberOverridePrompt(bool show) { assign(m_showNumberOverridePrompt, show, Member::showNumberOverridePrompt); }
void ScriptDocumentStore::setNumberOverrideTargetId(const std::optional<QUuid>& id) { assign(m_numberOverrideTargetId, id, Member::numberOverrideTargetId); }
void ScriptDocumentStore::setOffersNumberOverride(bool offers) { assign(m_offersNumberOverride, offers, Member::offersNumberOverride); }
void ScriptDocumentStore::setOffersStartNumber(bool offers) { assign(m_offersStartNumber, offers, Member::offersStartNumber); }

// ---- Queries ------------------------------------------------------------------------------------

qsizetype ScriptDocumentStore::indexOf(const QUuid& id) const
{
    // A linear scan that returns the first match. Every id-based operation pays it once or more.
    for (qsizetype i = 0; i < m_keywords.size(); ++i) {
        if (m_keywords[i].id == id)
            return i;
    }
    return -1;
}

std::optional<DialogueKeyword> ScriptDocumentStore::line(const QUuid& id) const
{
    const qsizetype i = indexOf(id);
    if (i < 0)
        return std::nullopt;
    return m_keywords[i];
}

QStringList ScriptDocumentStore::scenes() const
{
    QStringList out;
    QSet<QString> seen;
    // The set answers membership and the list keeps first-appearance order. Scenes 2, none, 2, 5
    // give "2", "Unassigned", "5".
    for (const DialogueKeyword& line : m_keywords) {
        const QString key = keyForScene(line.sceneNumber);
        if (!seen.contains(key)) {
            seen.insert(key);
            out.append(key);
        }
    }
    return out;
}

QList<DialogueKeyword> ScriptDocumentStore::linesForScene(const QString& key) const
{
    const std::optional<QString> scene = sceneNumberForKey(key);
    QList<DialogueKeyword> out;
    for (const DialogueKeyword& line : m_keywords) {
        // "Unassigned" becomes an absent scene, which matches exactly the lines without scene.
        if (line.sceneNumber == scene)
            out.append(line);
    }
    return out;
}

QStringList ScriptDocumentStore::existingCharacters() const
{
    QStringList order;
    QHash<QString, int> counts;
    for (const DialogueKeyword& line : m_keywords) {
        if (line.character.isEmpty())
            continue;
        auto it = counts.find(line.character);
        if (it == counts.end()) {
            counts.insert(line.character, 1);
            order.append(line.character);
        } else {
            ++it.value();
        }
    }
    // Descending count, and stable, so ANNA, BEN, BEN, ANNA, CARL gives ANNA, BEN, CARL.
    std::stable_sort(order.begin(), order.end(),
                     [&](const QString& a, const QString& b) { return counts.value(a) > counts.value(b); });
    return order;
}

const QHash<QUuid, QString>& ScriptDocumentStore::keywordDisplayNumbers() const
{
    if (m_cachedDisplayNumbers)
        return *m_cachedDisplayNumbers;
    // The lines go in with accessors for an empty suffix, the scene, a filter accepting every line
    // and the number override, together with the start numbers. The result is read as one number
    // per line, indexed like m_keywords.
    const QList<qint64> numbers = KeywordNumbering::numbers(
        m_keywords, [](const DialogueKeyword& k) { return k.suffix.isEmpty(); },
        [](const DialogueKeyword& k) { return k.sceneNumber; }, [](const DialogueKeyword&) { return true; },
        m_sceneStartNumbers, [](const DialogueKeyword& k) { return k.numberOverride; });
    QHash<QUuid, QString> table;
    table.reserve(m_keywords.size());
    for (qsizetype i = 0; i < m_keywords.size(); ++i) {
        // With duplicate ids only the first line is labelled, which matches indexOf's first-match
        // rule.
        if (!table.contains(m_keywords[i].id))
            table.insert(m_keywords[i].id, KeywordNumbering::label(numbers[i], m_keywords[i].suffix));
    }
    // The returned reference lives only until the next change of lines or start numbers resets the
    // cache, so it must not be held across an edit.
    m_cachedDisplayNumbers = std::move(table);
    return *m_cachedDisplayNumbers;
}

QString ScriptDocumentStore::displayNumber(const QUuid& id) const
{
    const QHash<QUuid, QString>& table = keywordDisplayNumbers();
    const auto it = table.constFind(id);
    return it == table.constEnd() ? QStringLiteral("?") : it.value();
}

QStringList ScriptDocumentStore::mergeTargets(const QString& scene) const
{
    if (scene == unassigned())
        return {};
    const QStringList present = scenes();
    if (!present.contains(scene))
        return {};
    QStringList out;
    for (const QString& key : m_selectedScenes) {
        if (key != scene && key != unassigned() && present.contains(key))
            out.append(key);
    }
    return out;
}

QList<DialogueKeyword> ScriptDocumentStore::mergeCandidates(const QUuid& id) const
{
    const qsizetype i = indexOf(id);
    if (i < 0)
        return {};
    const std::optional<QString> scene = m_keywords[i].sceneNumber;
    QList<DialogueKeyword> out;
    for (const DialogueKeyword& line : m_keywords) {
        // An absent scene compares equal to an absent scene, so the unassigned lines are
        // candidates for one another.
        if (line.id != id && line.sceneNumber == scene)
            out.append(line);
    }
    return out;
}

std::optional<qint64> ScriptDocumentStore::collidingNumber(const QUuid& id, const QString& suffix) const
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return std::nullopt;
    QList<KeywordNumbering::Slot> slotList;
    slotList.reserve(m_keywords.size());
    // One Slot per line in document order, so index still addresses the same line inside the slot
    // list.
    for (const DialogueKeyword& line : m_keywords)
        slotList.append(KeywordNumbering::Slot(line.suffix, line.sceneNumber, true));
    return KeywordNumbering::collidingNumberAfterSuffixing(slotList, index, suffix, m_sceneStartNumbers);
}

// ---- Line operations ----------------------------------------------------------------------------

DialogueKeyword ScriptDocumentStore::blankLine(const QString& scene)
{
    DialogueKeyword line;
    line.id = QUuid::createUuid();
    // A fresh uuid every call; "Unassigned" and the empty key both leave the line without scene.
    line.number = 0;
    line.sceneNumber = sceneNumberForKey(scene);
    line.isSelected = true;
    line.isManuallyAdded = false;
    line.provenance = ScriptProvenance::authored();
    return line;
}

bool ScriptDocumentStore::isBlank(const DialogueKeyword& line)
{
    return isBlankText(line.character) && isBlankText(line.dialogue);
}

QUuid ScriptDocumentStore::insertLineBefore(const QUuid& id, const QString& scene)
{
    const qsizetype found = indexOf(id);
    // An unknown id appends at the end; the clamp keeps the insert position within 0..size.
    const qsizetype at = found < 0 ? m_keywords.size() : found;
    DialogueKeyword line = blankLine(scene);
    QList<DialogueKeyword> lines = m_keywords;
    lines.insert(std::clamp<qsizetype>(at, 0, lines.size()), line);
    writeKeywords(std::move(lines));
    return line.id;
}

QUuid ScriptDocumentStore::insertLineAfter(const std::optional<QUuid>& id, const QString& scene)
{
    const qsizetype found = id ? indexOf(*id) : -1;
    const qsizetype at = found < 0 ? m_keywords.size() : found + 1;
    DialogueKeyword line = blankLine(scene);
    QList<DialogueKeyword> lines = m_keywords;
    lines.insert(std::clamp<qsizetype>(at, 0, lines.size()), line);
    writeKeywords(std::move(lines));
    return line.id;
}

QUuid ScriptDocumentStore::splitDialogue(const QUuid& id, const QString& before, const QString& after)
{
    const qsizetype i = indexOf(id);
    if (i < 0)
        return id;
    QList<DialogueKeyword> lines = m_keywords;
    lines[i].dialogue = before;
    // The new line is created with no scene and then takes the original's scene and character.
    // Suffix and number override are not copied.
    DialogueKeyword added = blankLine(unassigned());
    added.character = lines[i].character;
    added.sceneNumber = lines[i].sceneNumber;
    added.dialogue = after;
    lines.insert(i + 1, added);
    writeKeywords(std::move(lines));
    return added.id;
}

std::optional<QUuid> ScriptDocumentStore::mergeLine(const QUuid& a, const QUuid& b)
{
    if (a == b)
        return std::nullopt;
    const qsizetype ia = indexOf(a);
    const qsizetype ib = indexOf(b);
    if (ia < 0 || ib < 0)
        return std::nullopt;
    // The earlier line in the document survives whatever the argument order. Writing at the lower
    // index before removing the higher one keeps the survivor's position valid.
    const qsizetype survivor = std::min(ia, ib);
    const qsizetype absorbed = std::max(ia, ib);
    QList<DialogueKeyword> lines = m_keywords;
    lines[survivor] = KeywordCombine::merged(lines[survivor], lines[absorbed]);
    const QUuid survivorId = lines[survivor].id;
    lines.removeAt(absorbed);
    writeKeywords(std::move(lines));
    return survivorId;
}

void ScriptDocumentStore::deleteLine(const QUuid& id)
{
    // The early return keeps an unknown id from emitting a signal. removeIf then drops every line
    // carrying the id.
    if (indexOf(id) < 0)
        return;
    QList<DialogueKeyword> lines = m_keywords;
    lines.removeIf([&](const DialogueKeyword& line) { return line.id == id; });
    writeKeywords(std::move(lines));
}

void ScriptDocumentStore::deleteLineIfEmpty(const QUuid& id)
{
    const qsizetype i = indexOf(id);
    if (i >= 0 && isBlank(m_keywords[i]))
        deleteLine(id);
}

void ScriptDocumentStore::moveLine(const QUuid& id, qsizetype toIndex, const QString& scene)
{
    const qsizetype i = indexOf(id);
    if (i < 0)
        return;
    QList<DialogueKeyword> lines = m_keywords;
    // The position is counted after the line is taken out. In A(s1) B(s1) C(s2) D(s1), moving A to
    // s1 index 1 gives scene positions [0, 2], so A lands at 2: B C A D.
    DialogueKeyword moved = lines.takeAt(i);
    moved.sceneNumber = sceneNumberForKey(scene);
    QList<qsizetype> sceneIndices;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        if (lines[k].sceneNumber == moved.sceneNumber)
            sceneIndices.append(k);
    }
    qsizetype at;
    // A scene with no other lines puts the line at the document's end, a negative index before the
    // scene's first line, and a too-large one after its last.
    if (sceneIndices.isEmpty())
        at = lines.size();
    else if (toIndex < 0)
        at = sceneIndices.first();
    else if (toIndex < sceneIndices.size())
        at = sceneIndices[toIndex];
    else
        at = sceneIndices.last() + 1;
    lines.insert(at, std::move(moved));
    writeKeywords(std::move(lines));
}

namespace {

// Moves a line one place up (-1) or down (+1) within its scene; nothing at the scene's ends.
void moveLineWithinScene(ScriptDocumentStore& store, const QUuid& id, qsizetype step)
{
    const std::optional<DialogueKeyword> found = store.line(id);
    if (!found)
        return;
    const QString key = ScriptDocumentStore::keyForScene(found->sceneNumber);
    const QList<DialogueKeyword> sceneLines = store.linesForScene(key);
    // p is the line's position within its scene. Because moveLine counts without the line, p +
    // step lands it one place further: for X Y Z, moving X down gives Y X Z.
    qsizetype p = 0;
    while (p < sceneLines.size() && sceneLines[p].id != id)
        ++p;
    const qsizetype target = p + step;
    if (p < sceneLines.size() && target >= 0 && target < sceneLines.size())
        store.moveLine(id, target, key);
}

}

void ScriptDocumentStore::moveLineUp(const QUuid& id)
{
    moveLineWithinScene(*this, id, -1);
}

void ScriptDocumentStore::moveLineDown(const QUuid& id)
{
    moveLineWithinScene(*this, id, +1);
}

void ScriptDocumentStore::setSuffix(const QUuid& id, const QString& suffix)
{
    const qsizetype i = indexOf(id);
    if (i < 0)
        return;
    QList<DialogueKeyword> lines = m_keywords;
    const QString old = lines[i].suffix;
    lines[i].suffix = suffix;
    const auto unsuffixed = [](const DialogueKeyword& k) { return k.suffix.isEmpty(); };
    const auto sceneKey = [](const DialogueKeyword& k) { return k.sceneNumber; };
    // Only the change from no suffix to a suffix, or back, re-anchors the line. One suffix
    // replaced by another is stored as is, and so is any case where the re-anchoring returns
    // nothing.
    if (old.isEmpty() && !suffix.isEmpty()) {
        if (auto moved = KeywordNumbering::reanchoredAfterSuffixing(lines, i, unsuffixed, sceneKey))
            lines = std::move(*moved);
    } else if (!old.isEmpty() && suffix.isEmpty()) {
        if (auto moved = KeywordNumbering::reanchoredAfterClearingSuffix(lines, i, unsuffixed, sceneKey))
            lines = std::move(*moved);
    }
    writeKeywords(std::move(lines));
}

// Typing reaches these two on every keystroke: the line is changed in place, so the list is
// copied only while another holder (the session's base) still shares it.
void ScriptDocumentStore::updateCharacter(const QUuid& id, const QString& text)
{
    const qsizetype i = indexOf(id);
    if (i < 0)
        return;
    // There is no equality check, so every call signals even for unchanged text; the name is
    // stored upper-cased.
    m_keywords[i].character = text.toUpper();
    m_cachedDisplayNumbers.reset();
    emit changed(Member::keywords);
}

void ScriptDocumentStore::updateDialogue(const QUuid& id, const QString& text)
{
    const qsizetype i = indexOf(id);
    if (i < 0)
        return;
    m_keywords[i].dialogue = text;
    m_cachedDisplayNumbers.reset();
    emit changed(Member::keywords);
}

std::optional<SceneMerge::Plan> ScriptDocumentStore::mergePlan(const QString& source, const QString& target) const
{
    // A merge is allowed only when target is one of source's merge targets, so both scenes have
    // lines and neither is "Unassigned".
    if (!mergeTargets(source).contains(target))
        return std::nullopt;
    return SceneMerge::plan(source, target);
}

std::optional<QString> ScriptDocumentStore::mergeScene(const QString& source, const QString& target)
{
    const std::optional<SceneMerge::Plan> plan = mergePlan(source, target);
    if (!plan)
        return std::nullopt;
    QList<DialogueKeyword> lines = m_keywords;
    SceneMerge::apply(*plan, lines);
    writeKeywords(std::move(lines));

    QStringList tabs = m_selectedScenes;
    qsizetype found = -1;
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        // The merged tab takes the place of the first tab touching any merged scene. Every such
        // tab is removed, and all of them sit at or after found, so found never exceeds the
        // shortened list.
        if (SceneMerge::components(tabs[i]).intersects(plan->scenes)) {
            found = i;
            break;
        }
    }
    tabs.removeIf([&](const QString& key) { return SceneMerge::components(key).intersects(plan->scenes); });
    if (found >= 0 && found <= tabs.size())
        tabs.insert(found, plan->mergedKey);
    else
        tabs.append(plan->mergedKey);
    // The lines signal first, then the tabs, then the active tab.
    setSelectedScenes(tabs);
    setActiveScene(plan->mergedKey);
    return plan->mergedKey;
}

void ScriptDocumentStore::removeFromSelection(const QString& scene)
{
    QStringList tabs = m_selectedScenes;
    // Every copy of the key is removed. If the closed tab was active, the first remaining tab
    // becomes active, or none when no tab is left.
    tabs.removeAll(scene);
    setSelectedScenes(tabs);
    if (m_activeScene == scene)
        setActiveScene(tabs.isEmpty() ? std::nullopt : std::optional<QString>(tabs.first()));
}
