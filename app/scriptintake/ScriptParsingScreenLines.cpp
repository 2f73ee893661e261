// The classic list's line operations of the script screen: grouping by scene, split, insert,
// add, merge, scene merges, drops onto a scene, activation and the scene toggle.
#include "scriptintake/ScriptParsingScreen.h"

#include "core/Log.h"
#include "scriptintake/ScriptSplitPoints.h"

#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

// The scene key a new or dropped line stores: none for the empty text and for the name of the
// group of lines without scene.
std::optional<QString> storedScene(const QString& scene)
{
    // The empty name and the "Unknown" label of the sceneless group both map to no scene. Dropping
    // a line onto that group clears its scene instead of storing the label as a key.
    if (scene.isEmpty() || scene == QStringLiteral("Unknown"))
        return std::nullopt;
    return scene;
}

// A group's sort key. A key made wholly of an optionally signed integer sorts by its value. Any
// other key, such as "5A", a comma list like "3,4" or "Unknown", gets the qint64 maximum, as does
// a number too large for qint64, and sorts after all numeric keys. So "-2" -> -2 and "12" -> 12.
qint64 groupOrderValue(const QString& key)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    if (!whole.match(key).hasMatch())
        return std::numeric_limits<qint64>::max();
    // Only all-digit keys reach the conversion, and the ok flag catches values outside the qint64
    // range.
    bool ok = false;
    const qint64 value = key.toLongLong(&ok);
    return ok ? value : std::numeric_limits<qint64>::max();
}

// A linear scan by id. The result -1 tells callers the line is no longer in the list.
qsizetype indexOfLine(const QList<DialogueKeyword>& lines, const QUuid& id)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].id == id)
            return i;
    }
    return -1;
}

}

QList<ScriptParsingScreen::SceneGroup> ScriptParsingScreen::orderedGroups(QList<SceneGroup> groups)
{
    // The sort is stable, so keys sharing the maximum keep their incoming order: first appearance
    // in the line list, then the appended selected scenes.
    std::stable_sort(groups.begin(), groups.end(), [](const SceneGroup& a, const SceneGroup& b) {
        return groupOrderValue(a.scene) < groupOrderValue(b.scene);
    });
    return groups;
}

// Groups come out in first-seen order, with the hash giving each key's group index so every line
// is filed in one lookup. A line without a scene falls into the "Unknown" group.
QList<ScriptParsingScreen::SceneGroup> ScriptParsingScreen::groupKeywordsByScene() const
{
    QList<SceneGroup> groups;
    QHash<QString, qsizetype> indexOf;
    for (const DialogueKeyword& line : m_appState->keywords()) {
        const QString key = line.sceneNumber.value_or(QStringLiteral("Unknown"));
        auto found = indexOf.constFind(key);
        if (found == indexOf.constEnd()) {
            indexOf.insert(key, groups.size());
            groups.append(SceneGroup{ key, { line } });
        } else {
            groups[*found].keywords.append(line);
        }
    }
    // Keys are split on commas, so a merged group "3,4" counts scenes 3 and 4 as present and
    // neither gets an extra empty group.
    QSet<QString> covered;
    for (const SceneGroup& group : std::as_const(groups)) {
        for (const QString& piece : group.scene.split(QLatin1Char(',')))
            covered.insert(piece);
    }
    QStringList selected(m_appState->selectedScenes().begin(), m_appState->selectedScenes().end());
    // Sorting fixes the order in which empty groups for selected scenes without lines are
    // appended, before the final numeric ordering moves them into place.
    std::sort(selected.begin(), selected.end());
    for (const QString& scene : std::as_const(selected)) {
        if (!indexOf.contains(scene) && !covered.contains(scene))
            groups.append(SceneGroup{ scene, {} });
    }
    return orderedGroups(groups);
}

void ScriptParsingScreen::splitKeyword(const DialogueKeyword& line)
{
    const QString trimmed = line.dialogue.trimmed();
    const QStringList words = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The length test runs first, so a one-character dialogue reports "empty" rather than "only
    // one word". The short-text hint in the third test does not stop the sheet from opening: "Go
    // now" (2 words, 6 characters) shows the hint and proceeds.
    if (trimmed.size() < 2) {
        m_appState->setStatusMessage(QStringLiteral("Cannot split: dialogue is empty"));
        return;
    }
    if (words.size() <= 1) {
        m_appState->setStatusMessage(QStringLiteral("Cannot split: only one word"));
        return;
    }
    if (words.size() <= 3 && trimmed.size() <= 14)
        m_appState->setStatusMessage(QStringLiteral("Text is very short - consider using character position mode"));
    setKeywordToSplit(line);
    setShowingSplitSheet(true);
}

void ScriptParsingScreen::performSplit(const DialogueKeyword& line, QList<qsizetype> positions)
{
    QList<DialogueKeyword> lines = m_appState->keywords();
    const qsizetype at = indexOfLine(lines, line.id);
    if (at < 0)
        return;
    // The positions are grapheme offsets. Sorting lets the pieces be taken left to right.
    std::sort(positions.begin(), positions.end());
    const QString& text = line.dialogue;
    // The points count user-perceived characters; one past the end counts as the end.
    const auto clampPosition = [&](qsizetype position) { return ScriptSplitPoints::utf16Position(text, position); };
    QStringList parts;
    qsizetype from = 0;
    // Each take cuts from `from` up to `to` and trims only spaces and tabs, so line breaks stay.
    // Empty pieces are dropped, and `from` never moves back, so a duplicate position yields an
    // empty, dropped piece. For "Hi. Go." and position 3, the pieces are "Hi." and "Go.".
    const auto take = [&](qsizetype to) {
        const QString piece = text.mid(from, std::max<qsizetype>(0, to - from));
        static const QRegularExpression edges(QStringLiteral("^[ \\t]+|[ \\t]+$"));
        QString trimmed = piece;
        trimmed.remove(edges);
        if (!trimmed.isEmpty())
            parts.append(trimmed);
        from = std::max(from, to);
    };
    for (qsizetype position : std::as_const(positions))
        take(clampPosition(position));
    take(text.size());
    // Fewer than two non-empty pieces leaves the list untouched and sets no message.
    if (parts.size() < 2)
        return;

    const DialogueKeyword original = lines.at(at);
    QList<DialogueKeyword> pieces;
    // Every piece copies the original's character, scene, selection and manual flag. The number is
    // provisional, because renumberKeywords runs afterwards. The id is not copied. Only the first
    // piece keeps the original provenance; later pieces are marked authored.
    for (qsizetype k = 0; k < parts.size(); ++k) {
        DialogueKeyword part;
        part.number = original.number + k;
        part.character = original.character;
        part.dialogue = parts[k];
        part.sceneNumber = original.sceneNumber;
        part.isSelected = original.isSelected;
        part.isManuallyAdded = original.isManuallyAdded;
        part.provenance = k == 0 ? original.provenance : std::optional<ScriptProvenance>(ScriptProvenance::authored());
        pieces.append(part);
    }
    // The undo state is saved before any change, so one undo brings back the unsplit line.
    m_appState->saveUndoState();
    lines.removeAt(at);
    m_appState->setKeywords(lines);
    for (qsizetype k = 0; k < pieces.size(); ++k)
        lines.insert(at + k, pieces[k]);
    m_appState->setKeywords(lines);
    renumberKeywords();
    m_appState->setStatusMessage(QStringLiteral("Split script line into %1 parts").arg(pieces.size()));
}

void ScriptParsingScreen::deleteKeyword(qsizetype index)
{
    m_appState->deleteKeywordAtIndex(index);
}

void ScriptParsingScreen::moveKeywordTo(const QUuid& keywordId, qsizetype toIndex)
{
    m_appState->moveKeyword(keywordId, toIndex);
    // Scrolls so the moved line stays in view at its new place.
    setScrollToKeywordId(keywordId);
}

void ScriptParsingScreen::insertKeywordBelow(qsizetype afterIndex, const QString& scene, const QString& character,
                                             const QString& dialogue)
{
    // The new line gets no number here; renumberKeywords assigns it.
    m_appState->saveUndoState();
    DialogueKeyword line;
    line.character = character;
    line.dialogue = dialogue;
    line.sceneNumber = storedScene(scene);
    line.provenance = ScriptProvenance::authored();
    QList<DialogueKeyword> lines = m_appState->keywords();
    // The clamp keeps the index in [0, size]: afterIndex -1 inserts at the top, and a too-large
    // index appends.
    lines.insert(std::clamp<qsizetype>(afterIndex + 1, 0, lines.size()), line);
    m_appState->setKeywords(lines);
    renumberKeywords();
    // A line created without text opens straight in edit mode so it can be filled in.
    if (dialogue.isEmpty())
        setEditingKeywordId(line.id);
    setScrollToKeywordId(line.id);
}

void ScriptParsingScreen::insertAbove(qsizetype index, const QString& scene)
{
    // The index is lowered by one and insertKeywordBelow adds one back, so the line lands at
    // `index`. For index 0 the clamp gives 0, and the new line lands at position 1, below the
    // first line.
    insertKeywordBelow(std::max<qsizetype>(index - 1, 0), scene, QString(), QString());
}

void ScriptParsingScreen::insertBelow(qsizetype index, const QString& scene)
{
    insertKeywordBelow(index, scene, QString(), QString());
}

void ScriptParsingScreen::addNewKeyword()
{
    QList<DialogueKeyword> lines = m_appState->keywords();
    // The number starts one above the highest existing one, and at 1 for an empty list, until
    // renumbering.
    qint64 highest = 0;
    for (const DialogueKeyword& line : std::as_const(lines))
        highest = std::max(highest, line.number);
    qsizetype position = lines.size();
    std::optional<QString> scene;
    // Scanning from the end finds the last selected line in list order. The new line goes right
    // after it and takes its scene. Without a selection, or with selected ids no longer in the
    // list, it is appended with no scene.
    if (!m_selectedKeywordIds.isEmpty()) {
        for (qsizetype i = lines.size() - 1; i >= 0; --i) {
            if (m_selectedKeywordIds.contains(lines[i].id)) {
                position = i + 1;
                scene = lines[i].sceneNumber;
                break;
            }
        }
    }
    DialogueKeyword line;
    line.number = highest + 1;
    line.character = QStringLiteral("CHARACTER");
    line.dialogue = QStringLiteral("Dialogue text here...");
    line.sceneNumber = scene;
    line.isManuallyAdded = true;
    line.provenance = ScriptProvenance::authored();
    m_appState->saveUndoState();
    lines.insert(position, line);
    m_appState->setKeywords(lines);
    renumberKeywords();
    setEditingKeywordId(line.id);
    // The scroll is requested 100 ms later. The timer is tied to this object, and the QPointer
    // check also skips the scroll once the screen is gone.
    QPointer<ScriptParsingScreen> self(this);
    const QUuid id = line.id;
    QTimer::singleShot(100, this, [self, id]() {
        if (self)
            self->setScrollToKeywordId(id);
    });
}

void ScriptParsingScreen::mergeSelectedKeywords()
{
    if (m_selectedKeywordIds.size() <= 1)
        return;
    // The lines are collected in list order, not selection order, and selected ids missing from
    // the list are ignored. Each later line is then combined into the first.
    QList<QUuid> chosen;
    for (const DialogueKeyword& line : m_appState->keywords()) {
        if (m_selectedKeywordIds.contains(line.id))
            chosen.append(line.id);
    }
    if (chosen.isEmpty())
        return;
    m_appState->saveUndoState();
    for (qsizetype i = 1; i < chosen.size(); ++i)
        m_appState->combineKeywords(chosen.first(), chosen[i], false);
    setSelectedKeywordIds({});
    m_appState->setStatusMessage(QStringLiteral("Merged %1 script lines into one").arg(chosen.size()));
}

void ScriptParsingScreen::mergeSceneIntoPrevious(const QString& scene)
{
    // The group order shown on screen, including empty selected scenes, decides which scene counts
    // as previous. The log is written only when the state reports a merged key.
    QStringList order;
    for (const SceneGroup& group : groupKeywordsByScene())
        order.append(group.scene);
    if (const std::optional<QString> merged = m_appState->mergeSceneIntoPrevious(scene, order))
        klog(QStringLiteral("ScriptParsing"), QStringLiteral("Merged scenes -> ") + *merged);
}

void ScriptParsingScreen::mergeScenesForSelected()
{
    m_appState->saveUndoState();
    QList<DialogueKeyword> lines = m_appState->keywords();
    QStringList keys;
    for (const DialogueKeyword& line : std::as_const(lines)) {
        if (m_selectedKeywordIds.contains(line.id) && line.sceneNumber)
            keys.append(*line.sceneNumber);
    }
    // The target is the smallest key by string comparison, so "10" wins over "9". Selected lines
    // without a scene add no key but are still moved to the target. Afterwards scene matching is
    // switched off.
    std::sort(keys.begin(), keys.end());
    if (keys.isEmpty())
        return;
    const QString target = keys.first();
    for (DialogueKeyword& line : lines) {
        if (!m_selectedKeywordIds.contains(line.id))
            continue;
        line.sceneNumber = target;
        m_appState->setKeywords(lines);
    }
    renumberKeywords();
    setSelectedKeywordIds({});
    m_appState->setEnforceSceneMatching(false);
    klog(QStringLiteral("ScriptParsing"), QStringLiteral("Merged scenes to %1 -- disabled scene matching").arg(target));
}

void ScriptParsingScreen::handleKeywordDrop(const QStringList& keywordIds, const QString& toScene)
{
    m_appState->saveUndoState();
    if (keywordIds.isEmpty())
        return;
    const std::optional<QString> target = storedScene(toScene);
    QList<DialogueKeyword> lines = m_appState->keywords();
    int moved = 0;
    // The ids arrive as text. Unparsable ids, ids not in the list and lines already in the target
    // scene are skipped and not counted.
    for (const QString& text : keywordIds) {
        const QUuid id = QUuid::fromString(text);
        if (id.isNull())
            continue;
        const qsizetype at = indexOfLine(lines, id);
        if (at < 0 || lines[at].sceneNumber == target)
            continue;
        lines[at].sceneNumber = target;
        m_appState->setKeywords(lines);
        ++moved;
    }
    if (moved == 0)
        return;
    // The message shows the scene name as dropped (e.g. "Unknown"), while the stored scene for
    // that name is none. With one line the plural "s" is left out.
    m_appState->setStatusMessage(QStringLiteral("Moved %1 line%2 to Scene %3")
                                     .arg(moved)
                                     .arg(moved == 1 ? QString() : QStringLiteral("s"))
                                     .arg(toScene));
    renumberKeywords();
}

void ScriptParsingScreen::toggleKeywordActive(const DialogueKeyword& line)
{
    // The flag is read from the stored line rather than from the passed copy. The trailing
    // argument sets the selection flag, and the nullopt arguments leave the other fields as they
    // are.
    const std::optional<DialogueKeyword> stored = m_appState->keywordFor(line.id);
    if (!stored)
        return;
    m_appState->updateKeyword(line.id, std::nullopt, std::nullopt, std::nullopt, !stored->isSelected);
    runAnalysis();
}

void ScriptParsingScreen::activateAll()
{
    QPointer<ScriptParsingScreen> self(this);
    // Runs on a later event-loop turn and sets every line in keywordOrder active. The QPointer
    // check skips the work if the screen is gone by then.
    QTimer::singleShot(0, this, [self]() {
        if (!self)
            return;
        for (const QUuid& id : self->m_appState->keywordOrder())
            self->m_appState->updateKeyword(id, std::nullopt, std::nullopt, std::nullopt, true);
    });
}

void ScriptParsingScreen::deactivateAll()
{
    QPointer<ScriptParsingScreen> self(this);
    // The same deferred pass as activateAll, clearing the flag on every line.
    QTimer::singleShot(0, this, [self]() {
        if (!self)
            return;
        for (const QUuid& id : self->m_appState->keywordOrder())
            self->m_appState->updateKeyword(id, std::nullopt, std::nullopt, std::nullopt, false);
    });
}

void ScriptParsingScreen::toggleScene(const QString& scene)
{
    // Adds or removes the scene from the selection. The loaded PDF is then parsed again with the
    // new selection; nothing is reparsed when no PDF is loaded.
    SceneKeySet selection = m_appState->selectedScenes();
    if (selection.contains(scene))
        selection.remove(scene);
    else
        selection.insert(scene);
    m_appState->setSelectedScenes(selection);
    if (const OptionalUrl url = m_appState->loadedPDFURL())
        reparseWithScenes(url->toLocalFile());
}
