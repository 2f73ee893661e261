/*
 * Rules of a scene header over the flat list of lines. It finds the speakers of one scene and
 * formats the number and count texts. It applies a typed starting number through
 * AppState::renumberScene and maps each refusal to a message. It also adds a line to a scene:
 * planAddLine picks the position and builds the line without changing anything, and addLine
 * applies the plan with one undo step and a full renumber.
 */
#include "scriptintake/SceneHeaderModel.h"

#include "model/AppState.h"
#include "scriptintake/KeywordRowModel.h"
#include "scriptintake/WholeNumber.h"

#include <algorithm>
#include <limits>

namespace SceneHeaderModel {

QStringList existingCharacters(const QList<DialogueKeyword>& lines, const QString& scene)
{
    QStringList names;
    for (const DialogueKeyword& line : lines) {
        // Lines without a scene never match, even when the key is empty.
        if (line.sceneNumber && *line.sceneNumber == scene)
            names.append(line.character);
    }
    return KeywordRowModel::sortedDistinct(names);
}

QString startText(qint64 start)
{
    // The number is zero-padded to at least three characters: 7 gives "007" and 1000 gives "1000".
    return QString::asprintf("%03lld", static_cast<long long>(start));
}

QString countText(qsizetype count)
{
    return QStringLiteral("(%1 lines)").arg(count);
}

std::optional<QString> applyRenumber(AppState& appState, const QString& scene, const QString& text)
{
    // Text that is not a whole number is refused before AppState is touched.
    const std::optional<qint64> value = WholeNumber::parse(text);
    if (!value)
        return notWholeNumberMessage;
    switch (appState.renumberScene(scene, *value)) {
    case AppState::RenumberResult::belowOne:
        return belowOneMessage;
    case AppState::RenumberResult::tooLarge:
        return tooLargeMessage;
    // Only the applied result falls through to the absent return, meaning no message.
    case AppState::RenumberResult::applied:
        break;
    }
    return std::nullopt;
}

AddLinePlan planAddLine(const QList<DialogueKeyword>& lines, const QString& scene, const QString& character,
                        const QString& dialogue)
{
    AddLinePlan plan;
    plan.index = lines.size();
    // highest is seeded from the first matching line rather than kept at 0. Example: lines of the
    // scene at indices 2, 3 and 7 with numbers 4, 5 and 9 give index 8 and number 10.
    qint64 highest = 0;
    bool any = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const DialogueKeyword& line = lines.at(i);
        if (!line.sceneNumber || *line.sceneNumber != scene)
            continue;
        // The position tracks the last matching line in list order, not the line with the highest
        // number.
        highest = any ? std::max(highest, line.number) : line.number;
        any = true;
        plan.index = i + 1;
    }
    DialogueKeyword& line = plan.line;
    // The provisional number stays in range; renumbering gives the line its place anyway.
    line.number = !any ? 1 : (highest == std::numeric_limits<qint64>::max() ? highest : highest + 1);
    line.character = character;
    line.dialogue = dialogue;
    line.sceneNumber = scene;
    line.isSelected = true;
    line.isManuallyAdded = true;
    line.provenance = ScriptProvenance::authored();
    return plan;
}

QUuid addLine(AppState& appState, const QString& scene, const QString& character, const QString& dialogue)
{
    const AddLinePlan plan = planAddLine(appState.keywords(), scene, character, dialogue);
    // The undo state is saved before the list changes, so undoing returns to the list without the
    // new line.
    appState.saveUndoState();
    QList<DialogueKeyword> lines = appState.keywords();
    // The index is limited to the list size before inserting.
    lines.insert(std::min(plan.index, lines.size()), plan.line);
    appState.setKeywords(lines);
    // Renumbering replaces the provisional number with one that fits the line's position.
    appState.renumberAllKeywords();
    return plan.line.id;
}

}
