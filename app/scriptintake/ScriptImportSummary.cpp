/*
 * Builds the texts of the script import sheet from a transfer document and its import plan. It
 * produces the origin line, one description per scene outcome, notes for untouched scenes and for
 * lines without a scene, and a summary of the ticked scenes. defaultSelection gives the starting
 * ticks, and summary counts only ticked scenes that appear in the plan.
 */
#include "scriptintake/ScriptImportSummary.h"

#include <QStringList>

QString ScriptImportSummary::originLine(const ScriptTransferDocument& document, const QLocale& locale)
{
    // The export time is shown in local time: the date and the time in the locale's short formats,
    // joined by a space.
    const QString when = locale.toString(document.exportedAt.toLocalTime().date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(document.exportedAt.toLocalTime().time(), QLocale::ShortFormat);
    return QStringLiteral("From \"%1\" \u2014 %2 lines, exported %3.")
        .arg(document.sourceSessionName)
        .arg(document.lines.size())
        .arg(when);
}

QString ScriptImportSummary::describe(const ScriptTransfer::SceneOutcome& outcome)
{
    // The merged-scene case is checked first, so it wins even over an outcome that would otherwise
    // be a replacement.
    if (outcome.containingMergedScene) {
        return QStringLiteral("Add %1 lines \u2014 this session already holds scene %2 inside the merged scene %3, "
                              "so its lines would arrive twice.")
            .arg(outcome.incomingLineCount)
            .arg(outcome.scene, *outcome.containingMergedScene);
    }
    if (!outcome.isReplacement()) {
        return QStringLiteral("Add %1 lines \u2014 this session has no scene %2 yet.")
            .arg(outcome.incomingLineCount)
            .arg(outcome.scene);
    }
    // Line counts here are not pluralised ("1 lines").
    QString text = QStringLiteral("Replace this session's %1 lines with %2 imported ones.")
                       .arg(outcome.displacedLineCount)
                       .arg(outcome.incomingLineCount);
    // Only losses above zero are named. With both present the text reads "3 matches and 5 timeline
    // placements for those lines are dropped."
    QStringList losses;
    if (outcome.displacedMatchCount > 0)
        losses.append(QStringLiteral("%1 matches").arg(outcome.displacedMatchCount));
    if (outcome.displacedPlacementCount > 0)
        losses.append(QStringLiteral("%1 timeline placements").arg(outcome.displacedPlacementCount));
    if (!losses.isEmpty())
        text += QLatin1Char(' ') + losses.join(QStringLiteral(" and ")) + QStringLiteral(" for those lines are dropped.");
    return text;
}

std::optional<QString> ScriptImportSummary::untouchedNote(const ScriptTransfer::ImportPlan& plan)
{
    if (plan.untouchedScenes.isEmpty())
        return std::nullopt;
    return QStringLiteral("Untouched in this session: ") + plan.untouchedScenes.join(QStringLiteral(", "));
}

std::optional<QString> ScriptImportSummary::untransferableNote(const ScriptTransfer::ImportPlan& plan)
{
    const int count = plan.untransferableLineCount;
    // A count of zero or less gives no note.
    if (count <= 0)
        return std::nullopt;
    return QStringLiteral("%1 line%2 in the export have no scene and can't be transferred \u2014 assign them to a "
                          "scene in the other session first.")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

QString ScriptImportSummary::summary(const std::optional<ScriptTransfer::ImportPlan>& plan, const QSet<QString>& selected)
{
    int lines = 0;
    int scenes = 0;
    if (plan) {
        // Selected keys that are not among the plan's scenes are ignored, and no plan at all gives
        // "Nothing selected."
        for (const ScriptTransfer::SceneOutcome& outcome : plan->scenes) {
            if (!selected.contains(outcome.scene))
                continue;
            lines += outcome.incomingLineCount;
            ++scenes;
        }
    }
    if (scenes == 0)
        return QStringLiteral("Nothing selected.");
    return QStringLiteral("%1 lines from %2 scene%3. Undo with Ctrl+Z.")
        .arg(lines)
        .arg(scenes)
        .arg(scenes == 1 ? QString() : QStringLiteral("s"));
}

QSet<QString> ScriptImportSummary::defaultSelection(const ScriptTransfer::ImportPlan& plan)
{
    QSet<QString> selected;
    for (const ScriptTransfer::SceneOutcome& outcome : plan.scenes) {
        if (outcome.isSelectedByDefault)
            selected.insert(outcome.scene);
    }
    return selected;
}
