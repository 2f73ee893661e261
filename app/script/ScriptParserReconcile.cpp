// Keeping the user's work across a re-parse: restriction to the selected scenes with the
// document's scene merges, and reconciliation of the fresh lines with the existing ones.
#include "script/ScriptParser.h"

#include "matching/TextSimilarity.h"

#include "core/Log.h"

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

// A line without provenance and a fresh line of its scene are one line when their texts score
// at least a close match.
double legacyMatchThreshold()
{
    return MatchStatusClassifier::Thresholds {}.closeMatch;
}

QString describe(const DialogueKeyword& line)
{
    return QStringLiteral("%1 (scene %2, %3: \"%4\")")
        .arg(line.id.toString(QUuid::WithoutBraces), line.sceneNumber.value_or(QStringLiteral("none")), line.character,
             line.dialogue);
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

    // Each fresh line's counterpart: an existing parsed line with its anchor (the first in fresh
    // order takes it), or none; absorbed anchors drop the fresh line.
    enum class Fate { fresh, carried, absorbed, legacy };
    QList<Fate> fates(fresh.size(), Fate::fresh);
    QList<qsizetype> counterpart(fresh.size(), -1);
    for (qsizetype f = 0; f < fresh.size(); ++f) {
        if (!isScriptLine(fresh[f]))
            continue;
        const ScriptAnchor& anchor = originOf(fresh[f]).anchor;
        const auto found = byAnchor.find(anchor);
        if (found != byAnchor.end()) {
            fates[f] = Fate::carried;
            counterpart[f] = *found;
            byAnchor.erase(found);
        } else if (absorbed.contains(anchor)) {
            fates[f] = Fate::absorbed;
        }
    }

    // Lines stored before provenance existed carry no anchor. One the fresh parse also yields (its
    // scene, a similar text) takes that line's place with the user's identity and texts: first
    // the lines with equal speaker and text, then the most similar text at or above the
    // threshold. The others are kept beside their neighbours.
    QList<qsizetype> legacy;
    for (qsizetype i = 0; i < existing.size(); ++i) {
        if (!existing[i].provenance)
            legacy.append(i);
    }
    QSet<qsizetype> legacyMatched;
    const auto open = [&](qsizetype f) { return fates[f] == Fate::fresh && isScriptLine(fresh[f]); };
    const auto assign = [&](qsizetype f, qsizetype index) {
        fates[f] = Fate::legacy;
        counterpart[f] = index;
        legacyMatched.insert(index);
    };
    for (qsizetype f = 0; f < fresh.size() && !legacy.isEmpty(); ++f) {
        if (!open(f))
            continue;
        for (const qsizetype index : std::as_const(legacy)) {
            const DialogueKeyword& old = existing[index];
            if (!legacyMatched.contains(index) && old.character == fresh[f].character && old.dialogue == fresh[f].dialogue
                && sharesScene(old.sceneNumber, fresh[f].sceneNumber)) {
                assign(f, index);
                break;
            }
        }
    }
    const TextSimilarity& similarity = TextSimilarity::shared();
    for (qsizetype f = 0; f < fresh.size() && legacyMatched.size() < legacy.size(); ++f) {
        if (!open(f))
            continue;
        qsizetype best = -1;
        double bestScore = legacyMatchThreshold();
        for (const qsizetype index : std::as_const(legacy)) {
            const DialogueKeyword& old = existing[index];
            if (legacyMatched.contains(index) || !sharesScene(old.sceneNumber, fresh[f].sceneNumber))
                continue;
            const double score = similarity.score(fresh[f].dialogue, old.dialogue);
            if (score >= bestScore && (best < 0 || score > bestScore)) {
                best = index;
                bestScore = score;
            }
        }
        if (best >= 0)
            assign(f, best);
    }

    QList<DialogueKeyword> result;
    result.reserve(fresh.size() + existing.size());
    for (qsizetype f = 0; f < fresh.size(); ++f) {
        const DialogueKeyword& line = fresh[f];
        switch (fates[f]) {
        case Fate::fresh:
            result.append(line);
            break;
        case Fate::carried:
            result.append(carryingOver(existing[counterpart[f]], line));
            break;
        case Fate::absorbed:
            break;
        case Fate::legacy: {
            const DialogueKeyword& old = existing[counterpart[f]];
            DialogueKeyword kept = line;   // the fresh number, scene and parse origin
            kept.id = old.id;
            kept.suffix = old.suffix;
            kept.character = old.character;
            kept.dialogue = old.dialogue;
            kept.isSelected = old.isSelected;
            kept.isManuallyAdded = old.isManuallyAdded;
            result.append(kept);
            r.legacyMatched.append(old.id);
            break;
        }
        }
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

    // Nothing is dropped silently: every existing line that did not reach the result is named.
    QSet<QUuid> kept;
    for (const DialogueKeyword& line : std::as_const(result))
        kept.insert(line.id);
    for (const DialogueKeyword& line : existing) {
        if (kept.contains(line.id)) {
            if (carriedLegacy.contains(line.id))
                r.legacyKept.append(line.id);
            if (duplicates.contains(line.id))
                r.duplicateAnchorsKept.append(line.id);
            continue;
        }
        r.leftOut.append(line.id);
        const QString reason = unplaced.contains(line.id)
            ? QStringLiteral("no line of its scene is left in the fresh parse")
            : QStringLiteral("the fresh parse has no line at its place");
        klog(QStringLiteral("ScriptParser"), QStringLiteral("Re-parse left out line %1: %2").arg(describe(line), reason));
    }
    if (!r.leftOut.isEmpty())
        klog(QStringLiteral("ScriptParser"),
             QStringLiteral("Re-parse left out %1 of %2 existing lines").arg(r.leftOut.size()).arg(existing.size()));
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
