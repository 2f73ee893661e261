/*
 * Works on the AppState's lines for the palette, without widgets. The listing functions read only
 * lines whose isSelected is true, split into script and hand-added categories; paletteItems turns
 * these into a flat row list and movedFocus steps through it. Insert, delete and edit look the
 * line up by id and take an undo snapshot before changing anything, so a missing id changes
 * nothing. The suffix operations go through setKeywordSuffix instead, with addSuffix first
 * checking suffixCollision.
 */
#include "views/palette/KeywordPaletteOperations.h"

#include "editor/editing/KeywordChange.h"
#include "model/keywords/KeywordNumbering.h"
#include "model/keywords/KeywordSuffix.h"

#include <algorithm>

namespace KeywordPaletteOperations {

namespace {

// Linear search by id. It returns -1 when the id is absent, and every caller treats that as the
// line being gone.
qsizetype indexOf(const QList<DialogueKeyword>& lines, const QUuid& id)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].id == id)
            return i;
    }
    return -1;
}

// A new line starts as number 0 with placeholder texts and isSelected true, so selectedLines and
// the palette include it at once.
DialogueKeyword newLine(bool manuallyAdded, const std::optional<QString>& scene)
{
    DialogueKeyword line;
    line.number = 0;
    line.character = QStringLiteral("CHARACTER");
    line.dialogue = QStringLiteral("...");
    line.sceneNumber = scene;
    line.isSelected = true;
    line.isManuallyAdded = manuallyAdded;
    line.provenance = ScriptProvenance::authored();
    return line;
}

// A line's category is the list of selected lines of its own kind; canMove and moveWithinCategory
// index into this list.
QList<DialogueKeyword> categoryOf(const AppState& state, const DialogueKeyword& line)
{
    return line.isManuallyAdded ? manuallyAddedKeywords(state) : scriptKeywords(state);
}

void appendSection(QList<PaletteItem>& items, const QList<DialogueKeyword>& lines)
{
    const QList<KeywordChange::SceneRun> runs = KeywordChange::sceneRuns(lines);
    for (const KeywordChange::SceneRun& run : runs) {
        // Scene headers appear only when a section splits into two or more runs; a section forming
        // a single run lists bare lines.
        if (runs.size() >= 2)
            items.append({PaletteItem::Kind::sceneHeader, sceneHeaderLabel(run.scene), {}});
        for (const DialogueKeyword& line : run.keywords)
            items.append({PaletteItem::Kind::line, {}, line});
    }
}

}

QList<DialogueKeyword> selectedLines(const AppState& state)
{
    QList<DialogueKeyword> out;
    for (const DialogueKeyword& line : state.keywords()) {
        if (line.isSelected)
            out.append(line);
    }
    return out;
}

QList<DialogueKeyword> scriptKeywords(const AppState& state)
{
    QList<DialogueKeyword> out = selectedLines(state);
    out.removeIf([](const DialogueKeyword& k) { return k.isManuallyAdded; });
    return out;
}

QList<DialogueKeyword> manuallyAddedKeywords(const AppState& state)
{
    QList<DialogueKeyword> out = selectedLines(state);
    out.removeIf([](const DialogueKeyword& k) { return !k.isManuallyAdded; });
    return out;
}

QString sceneHeaderLabel(const QString& key)
{
    return key == QLatin1String("Unassigned") ? key : QStringLiteral("Scene ") + key;
}

QList<PaletteItem> paletteItems(const QList<DialogueKeyword>& script, const QList<DialogueKeyword>& manual)
{
    QList<PaletteItem> items;
    if (!script.isEmpty()) {
        // "SCRIPT" is written only when hand-added lines follow it. "MANUALLY ADDED" is written
        // whenever that section exists, even on its own.
        if (!manual.isEmpty())
            items.append({PaletteItem::Kind::sectionHeader, QStringLiteral("SCRIPT"), {}});
        appendSection(items, script);
    }
    if (!manual.isEmpty()) {
        items.append({PaletteItem::Kind::sectionHeader, QStringLiteral("MANUALLY ADDED"), {}});
        appendSection(items, manual);
    }
    return items;
}

std::optional<QUuid> movedFocus(const QList<DialogueKeyword>& navigation, const std::optional<QUuid>& focused,
                                int step)
{
    if (navigation.isEmpty())
        return std::nullopt;
    // A missing or unlisted focus counts as index -1, so a step of +1 lands on row 0 and a step of
    // -1 clamps to 0. Example: with three rows and the focus on index 2, a step of +1 gives 3,
    // which clamps to 2.
    const qsizetype current = focused ? indexOf(navigation, *focused) : -1;
    const qsizetype next = std::clamp<qsizetype>(current + step, 0, navigation.size() - 1);
    return navigation[next].id;
}

QUuid addKeyword(AppState& state)
{
    const DialogueKeyword line = newLine(true, std::nullopt);
    state.saveUndoState();
    state.insertKeyword(line);
    return line.id;
}

std::optional<QUuid> insertRow(AppState& state, const std::optional<QUuid>& beforeId,
                               const std::optional<QUuid>& afterId)
{
    // beforeId wins when both ids are given. The new line goes at the anchor's index (before) or
    // the next index (after). It takes the anchor's scene and is not marked as hand-added.
    const std::optional<QUuid> anchor = beforeId ? beforeId : afterId;
    if (!anchor)
        return std::nullopt;
    const QList<DialogueKeyword> lines = state.keywords();
    const qsizetype index = indexOf(lines, *anchor);
    if (index < 0)
        return std::nullopt;
    const DialogueKeyword line = newLine(false, lines[index].sceneNumber);
    // The undo snapshot is taken only after the anchor is found, so a failed insert leaves no
    // empty undo step.
    state.saveUndoState();
    state.insertKeyword(line, beforeId ? index : index + 1);
    return line.id;
}

bool canMove(const AppState& state, const DialogueKeyword& line, int offset)
{
    const QList<DialogueKeyword> category = categoryOf(state, line);
    const qsizetype index = indexOf(category, line.id);
    if (index < 0)
        return false;
    const qsizetype target = index + offset;
    // Example: in a category of three lines, the first line with offset -1 gets target -1 and
    // cannot move; the last line with +1 gets 3 and cannot move either.
    return target >= 0 && target < category.size();
}

void moveWithinCategory(AppState& state, const DialogueKeyword& line, int offset)
{
    if (!canMove(state, line, offset))
        return;
    const qsizetype target = indexOf(categoryOf(state, line), line.id) + offset;
    // The target is a position among the category's lines. categoryRelativeDestination turns it
    // into the destination that moveKeyword takes in the full list.
    state.moveKeyword(line.id, state.categoryRelativeDestination(line.id, target, line.isManuallyAdded));
}

std::optional<QString> suffixCollision(const AppState& state, const QUuid& id, const QString& suffix)
{
    const QList<QUuid>& order = state.keywordOrder();
    const qsizetype index = order.indexOf(id);
    if (index < 0)
        return std::nullopt;
    // There is one slot per entry of keywordOrder, with a placeholder slot where an id has no
    // line. Slot indexes therefore match order indexes, and index points at the edited line.
    QList<KeywordNumbering::Slot> slotList;
    slotList.reserve(order.size());
    for (const QUuid& lineId : order) {
        if (const std::optional<DialogueKeyword> line = state.keywordFor(lineId))
            slotList.append(KeywordNumbering::Slot(line->suffix, line->sceneNumber, true));
        else
            slotList.append(KeywordNumbering::Slot(QString(), std::nullopt, false));
    }
    if (const std::optional<qint64> n =
            KeywordNumbering::collidingNumberAfterSuffixing(slotList, index, suffix, state.sceneStartNumbers()))
        return KeywordSuffix::duplicateReason(*n, suffix);
    return std::nullopt;
}

bool addSuffix(AppState& state, const QUuid& id, const QString& suffix)
{
    if (!state.keywordFor(id))
        return false;
    if (const std::optional<QString> reason = suffixCollision(state, id, suffix)) {
        state.setStatusMessage(*reason);
        return false;
    }
    state.setKeywordSuffix(id, suffix, true);
    return true;
}

void removeSuffix(AppState& state, const QUuid& id)
{
    state.setKeywordSuffix(id, QString(), true);
}

void deleteLine(AppState& state, const QUuid& id)
{
    if (!state.keywordFor(id))
        return;
    state.saveUndoState();
    state.deleteKeyword(id);
    // Every remaining line is renumbered after the delete, within the same undo step.
    state.renumberAllKeywords();
}

QStringList existingCharacters(const AppState& state)
{
    QStringList names;
    for (const DialogueKeyword& line : state.keywords()) {
        // Duplicates are first dropped by exact text. After NFC normalisation, sort and unique
        // also merge names that differed only in Unicode composition.
        if (!names.contains(line.character))
            names.append(line.character);
    }
    for (QString& name : names)
        name = name.normalized(QString::NormalizationForm_C);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

QString editedCharacter(const QString& selectedCharacter, const QString& customCharacter, bool useCustomCharacter)
{
    return useCustomCharacter ? customCharacter.toUpper() : selectedCharacter;
}

bool saveEdit(AppState& state, const QUuid& id, const QString& character, const QString& dialogue)
{
    QList<DialogueKeyword> lines = state.keywords();
    const qsizetype index = indexOf(lines, id);
    if (index < 0)
        return false;
    // One snapshot covers both writes. The lines are read again after the first write, so the
    // dialogue goes onto what the state now holds, at the same index.
    state.saveUndoState();
    lines[index].character = character;
    state.setKeywords(lines);
    lines = state.keywords();
    lines[index].dialogue = dialogue;
    state.setKeywords(lines);
    return true;
}

}
