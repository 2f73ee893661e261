/*
 * Turns scene groups and the full line list into plain section descriptors for the classic list.
 * Each group's rows and count skip hand-added lines, which are instead collected from the whole
 * list in list order. The remaining helpers give the merge buttons' visibility, scene count and
 * labels, and a line's position in its category.
 */
#include "scriptintake/KeywordListSections.h"

namespace KeywordListSections {

Sections build(const QList<ScriptParsingScreen::SceneGroup>& groups, const QList<DialogueKeyword>& lines)
{
    Sections sections;
    const QString firstKey = groups.isEmpty() ? QString() : groups.first().scene;
    for (const ScriptParsingScreen::SceneGroup& group : groups) {
        SceneSection section;
        section.scene = group.scene;
        // Keys are compared, so a later group that shares the first group's key is also marked
        // first.
        section.isFirstScene = group.scene == firstKey;
        // The placeholder depends on all of the group's lines, so a group holding only hand-added
        // lines shows no placeholder but has count 0.
        section.showsPlaceholder = group.keywords.isEmpty();
        for (const DialogueKeyword& line : group.keywords) {
            if (!line.isManuallyAdded)
                section.rowIds.append(line.id);
        }
        section.count = section.rowIds.size();
        sections.scenes.append(section);
    }
    for (const DialogueKeyword& line : lines) {
        if (line.isManuallyAdded)
            sections.manualIds.append(line.id);
    }
    return sections;
}

QString manualCountText(qsizetype count)
{
    return count == 1 ? QStringLiteral("(1 line)") : QStringLiteral("(%1 lines)").arg(count);
}

bool showsFloatingMergeButtons(const QSet<QUuid>& selection)
{
    return selection.size() > 1;
}

qsizetype selectedSceneCount(const QList<DialogueKeyword>& lines, const QSet<QUuid>& selection)
{
    QSet<QString> scenes;
    for (const DialogueKeyword& line : lines) {
        // Selected ids that match no line add nothing, and lines sharing a scene count once.
        if (line.sceneNumber && selection.contains(line.id))
            scenes.insert(*line.sceneNumber);
    }
    return scenes.size();
}

QString mergeLinesText(qsizetype count)
{
    return QStringLiteral("Merge %1 lines").arg(count);
}

QString mergeScenesText(qsizetype count)
{
    return QStringLiteral("Merge %1 Scenes").arg(count);
}

qsizetype categoryIndex(const QList<DialogueKeyword>& category, const QUuid& id)
{
    for (qsizetype i = 0; i < category.size(); ++i) {
        if (category.at(i).id == id)
            return i;
    }
    // An absent id gives 0, the same as the first position.
    return 0;
}

}
