// Keeping the user's work across a re-parse: restriction to the selected scenes with the
// document's scene merges, and reconciliation of the fresh lines with the existing ones.
#include "script/ScriptParser.h"

#include <QHash>

#include <algorithm>

namespace {

bool isScriptLine(const DialogueKeyword& line)
{
    return line.provenance && line.provenance->isScript();
}

const ScriptOrigin& originOf(const DialogueKeyword& line)
{
    return *line.provenance->scriptOrigin();
}

bool intersects(const QSet<QString>& a, const QSet<QString>& b)
{
    return a.intersects(b);
}

qsizetype indexOfId(const QList<DialogueKeyword>& lines, const QUuid& id)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].id == id)
            return i;
    }
    return -1;
}

}   // namespace

bool ScriptParser::sharesScene(const std::optional<QString>& a, const std::optional<QString>& b)
{
    if (!a && !b)
        return true;
    if (!a || !b)
        return false;
    return intersects(SceneMerge::components(*a), SceneMerge::components(*b));
}

DialogueKeyword ScriptParser::carryingOver(const DialogueKeyword& existing, const DialogueKeyword& fresh)
{
    if (!isScriptLine(existing) || !isScriptLine(fresh))
        return fresh;
    const ScriptOrigin& oldOrigin = originOf(existing);
    const ScriptOrigin& newOrigin = originOf(fresh);
    DialogueKeyword line;
    line.id = existing.id;
    line.number = fresh.number;
    line.suffix = existing.suffix;
    // Text equality is canonical: compare the NFC forms.
    const auto same = [](const QString& a, const QString& b) {
        return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
    };
    line.character = same(existing.character, oldOrigin.character) ? newOrigin.character : existing.character;
    line.dialogue = same(existing.dialogue, oldOrigin.dialogue) ? newOrigin.dialogue : existing.dialogue;
    line.sceneNumber = fresh.sceneNumber;
    line.isSelected = existing.isSelected;
    line.isManuallyAdded = existing.isManuallyAdded;
    line.numberOverride.reset();
    line.provenance = ScriptProvenance::script(
        ScriptOrigin { newOrigin.anchor, newOrigin.character, newOrigin.dialogue, oldOrigin.absorbed });
    return line;
}

QList<DialogueKeyword> ScriptParser::reconcile(const QList<DialogueKeyword>& fresh, const QList<DialogueKeyword>& existing,
                                               ReconcileReport* report)
{
    ReconcileReport localReport;
    ReconcileReport& r = report ? *report : localReport;
    r = ReconcileReport {};
    if (existing.isEmpty())
        return fresh;

    // Index the existing parsed lines by anchor; the first line with an anchor wins. A later line
    // with the same anchor is kept beside its neighbours instead of being lost.
    QHash<ScriptAnchor, qsizetype> byAnchor;
    QSet<ScriptAnchor> absorbed;
    QSet<QUuid> duplicates;
    for (qsizetype i = 0; i < existing.size(); ++i) {
        const DialogueKeyword& line = existing[i];
        if (!isScriptLine(line))
            continue;
        const ScriptOrigin& origin = originOf(line);
        if (byAnchor.contains(origin.anchor))
            duplicates.insert(line.id);
        else
            byAnchor.insert(origin.anchor, i);
        for (const ScriptAnchor& anchor : origin.absorbed)
            absorbed.insert(anchor);
    }

    // Lines stored before provenance existed carry no anchor. One that equals a fresh line of
    // the same scene (speaker and text) takes that line's place and keeps its identity; the
    // others are kept beside their neighbours.
    QList<qsizetype> legacy;
    for (qsizetype i = 0; i < existing.size(); ++i) {
        if (!existing[i].provenance)
            legacy.append(i);
    }
    QSet<qsizetype> legacyMatched;

    QList<DialogueKeyword> result;
    result.reserve(fresh.size() + existing.size());
    for (const DialogueKeyword& line : fresh) {
        if (!isScriptLine(line)) {
            result.append(line);
            continue;
        }
        const ScriptAnchor& anchor = originOf(line).anchor;
        const auto found = byAnchor.find(anchor);
        if (found != byAnchor.end()) {
            result.append(carryingOver(existing[*found], line));
            byAnchor.erase(found);
            continue;
        }
        if (absorbed.contains(anchor))
            continue;
        bool matchedLegacy = false;
        for (const qsizetype index : legacy) {
            if (legacyMatched.contains(index))
                continue;
            const DialogueKeyword& old = existing[index];
            if (old.character == line.character && old.dialogue == line.dialogue
                && sharesScene(old.sceneNumber, line.sceneNumber)) {
                DialogueKeyword kept = line;
                kept.id = old.id;
                kept.suffix = old.suffix;
                kept.isSelected = old.isSelected;
                kept.isManuallyAdded = old.isManuallyAdded;
                result.append(kept);
                legacyMatched.insert(index);
                r.legacyMatched.append(old.id);
                matchedLegacy = true;
                break;
            }
        }
        if (!matchedLegacy)
            result.append(line);
    }

    // Put back what the user wrote, the unmatched lines without provenance and the later lines
    // of a shared anchor, each beside its old neighbours.
    QSet<QUuid> carriedLegacy;
    for (const qsizetype index : legacy) {
        if (!legacyMatched.contains(index))
            carriedLegacy.insert(existing[index].id);
    }
    const auto carried = [&](const DialogueKeyword& line) {
        return line.isAuthored() || carriedLegacy.contains(line.id) || duplicates.contains(line.id);
    };
    const QList<QUuid> unplaced = reinsertUnanchoredLines(existing, carried, result);
    // A carried line whose scene has no line left still belongs to the user: it goes to the end.
    for (const DialogueKeyword& line : existing) {
        if (unplaced.contains(line.id)) {
            result.append(line);
            r.unplacedKept.append(line.id);
        }
    }
    for (const DialogueKeyword& line : existing) {
        if (carriedLegacy.contains(line.id))
            r.legacyKept.append(line.id);
        if (duplicates.contains(line.id))
            r.duplicateAnchorsKept.append(line.id);
    }
    return result;
}

QList<QUuid> ScriptParser::reinsertUnanchoredLines(const QList<DialogueKeyword>& oldLines,
                                                   const std::function<bool(const DialogueKeyword&)>& carrying,
                                                   QList<DialogueKeyword>& newLines)
{
    QList<QUuid> unplaced;
    for (qsizetype i = 0; i < oldLines.size(); ++i) {
        if (!carrying(oldLines[i]))
            continue;
        DialogueKeyword line = oldLines[i];
        bool placed = false;
        // Backward: right after the nearest earlier old neighbour of the same scene still present.
        for (qsizetype j = i - 1; j >= 0 && !placed; --j) {
            const DialogueKeyword& neighbour = oldLines[j];
            if (!sharesScene(neighbour.sceneNumber, oldLines[i].sceneNumber))
                continue;
            const qsizetype k = indexOfId(newLines, neighbour.id);
            if (k < 0)
                continue;
            line.sceneNumber = newLines[k].sceneNumber;
            newLines.insert(k + 1, line);
            placed = true;
        }
        // Forward: right before the nearest later one.
        for (qsizetype j = i + 1; j < oldLines.size() && !placed; ++j) {
            const DialogueKeyword& neighbour = oldLines[j];
            if (!sharesScene(neighbour.sceneNumber, oldLines[i].sceneNumber))
                continue;
            const qsizetype k = indexOfId(newLines, neighbour.id);
            if (k < 0)
                continue;
            line.sceneNumber = newLines[k].sceneNumber;
            newLines.insert(k, line);
            placed = true;
        }
        if (placed)
            continue;
        // Fallback: after the last line of the same scene.
        for (qsizetype k = newLines.size() - 1; k >= 0; --k) {
            if (sharesScene(newLines[k].sceneNumber, oldLines[i].sceneNumber)) {
                line.sceneNumber = newLines[k].sceneNumber;
                newLines.insert(k + 1, line);
                placed = true;
                break;
            }
        }
        if (placed)
            continue;
        if (oldLines[i].sceneNumber)
            unplaced.append(oldLines[i].id);
        else
            newLines.append(line);
    }
    return unplaced;
}

QList<SceneMerge::Plan> ScriptParser::mergePlans(const QSet<QString>& keys)
{
    QStringList sortedKeys(keys.cbegin(), keys.cend());
    std::sort(sortedKeys.begin(), sortedKeys.end());
    QList<QSet<QString>> groups;
    for (const QString& key : sortedKeys) {
        QSet<QString> merged = SceneMerge::components(key);
        for (qsizetype g = 0; g < groups.size();) {
            if (groups[g].intersects(merged)) {
                merged.unite(groups[g]);
                groups.removeAt(g);
                g = 0;   // the grown set may now meet a group passed over before
            } else {
                ++g;
            }
        }
        groups.append(merged);
    }
    QList<SceneMerge::Plan> plans;
    for (const QSet<QString>& group : groups) {
        if (group.size() < 2)
            continue;
        QStringList scenes(group.cbegin(), group.cend());
        std::sort(scenes.begin(), scenes.end());
        plans.append(SceneMerge::Plan { group, scenes.join(QLatin1Char(',')) });
    }
    std::sort(plans.begin(), plans.end(),
              [](const SceneMerge::Plan& a, const SceneMerge::Plan& b) { return a.mergedKey < b.mergedKey; });
    return plans;
}

QList<DialogueKeyword> ScriptParser::restrict(const QList<DialogueKeyword>& fresh, const QSet<QString>& selectedScenes,
                                              const QList<DialogueKeyword>& existing)
{
    QSet<QString> documentMerges;
    for (const DialogueKeyword& line : existing) {
        if (line.sceneNumber && SceneMerge::components(*line.sceneNumber).size() >= 2)
            documentMerges.insert(*line.sceneNumber);
    }
    const QList<SceneMerge::Plan> plans = mergePlans(selectedScenes + documentMerges);

    QList<DialogueKeyword> lines;
    if (!selectedScenes.isEmpty()) {
        QSet<QString> allowed;
        for (const QString& key : selectedScenes)
            allowed.unite(SceneMerge::components(key));
        for (const SceneMerge::Plan& plan : plans) {
            if (allowed.intersects(plan.scenes))
                allowed.unite(plan.scenes);
        }
        for (const DialogueKeyword& line : fresh) {
            if (line.sceneNumber && SceneMerge::components(*line.sceneNumber).intersects(allowed))
                lines.append(line);
        }
    } else {
        lines = fresh;
    }
    for (const SceneMerge::Plan& plan : plans)
        SceneMerge::apply(plan, lines);
    return lines;
}
