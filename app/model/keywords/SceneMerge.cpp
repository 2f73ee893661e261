/*
 * Merges scene keys by treating each key as a set of comma-separated components. plan() unions the
 * components of two keys and builds the sorted merged key. folds() tests for overlap with that
 * union, and apply() and foldSelection() use it to rewrite lines and selected keys. Because the
 * test is by component, a line already under "5,6" folds when either 5 or 6 is merged again.
 */
#include "model/keywords/SceneMerge.h"
#include "core/TextTrimming.h"

#include <QStringList>
#include <algorithm>

namespace SceneMerge {

QSet<QString> components(const QString& key)
{
    QSet<QString> out;
    for (const QString& part : key.split(QLatin1Char(','), Qt::KeepEmptyParts))
        out.insert(TextTrimming::trimSpacesAndTabs(part));
    return out;
}

Plan plan(const QString& source, const QString& target)
{
    Plan p;
    p.scenes = components(source) | components(target);
    QStringList sorted(p.scenes.cbegin(), p.scenes.cend());
    // Sorting makes the key independent of merge direction: merging "6" into "5" or "5" into "6"
    // both give "5,6".
    std::sort(sorted.begin(), sorted.end());
    p.mergedKey = sorted.join(QLatin1Char(','));
    return p;
}

bool folds(const std::optional<QString>& key, const Plan& plan)
{
    if (!key)
        return false;
    return components(*key).intersects(plan.scenes);
}

void apply(const Plan& plan, QList<DialogueKeyword>& lines)
{
    QList<DialogueKeyword> output;
    QList<DialogueKeyword> folded;
    qsizetype insertionPoint = -1;
    // Folded lines are pulled out in their relative order while the rest keep theirs;
    // insertionPoint records how many unfolded lines preceded the first folded one.
    for (const DialogueKeyword& line : std::as_const(lines)) {
        if (folds(line.sceneNumber, plan)) {
            if (insertionPoint < 0)
                insertionPoint = output.size();
            DialogueKeyword moved = line;
            moved.sceneNumber = plan.mergedKey;
            folded.append(std::move(moved));
        } else {
            output.append(line);
        }
    }
    if (insertionPoint < 0)
        return;
    QList<DialogueKeyword> result;
    result.reserve(lines.size());
    // Example: merging 5 and 6 over [x(5), y(7), z(6)] gives output [y], folded [x, z] and
    // insertionPoint 0, so the result is [x, z, y] with x and z under "5,6".
    result.append(output.mid(0, insertionPoint));
    result.append(folded);
    result.append(output.mid(insertionPoint));
    lines = std::move(result);
}

void foldSelection(QSet<QString>& selection, const Plan& plan)
{
    QSet<QString> kept;
    bool anyFolded = false;
    for (const QString& key : std::as_const(selection)) {
        if (folds(key, plan))
            anyFolded = true;
        else
            kept.insert(key);
    }
    if (!anyFolded)
        return;
    kept.insert(plan.mergedKey);
    selection = std::move(kept);
}

}
