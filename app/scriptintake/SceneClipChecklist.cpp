/*
 * Builds the rows of the scene check, plus a count of clips without a scene and the clip scenes
 * the script lacks. When the imported event has clips, each clip becomes a row: its scene text is
 * normalised, and the rows are ordered by scene digits and then by clip name. Otherwise each scene
 * in the detected-from-clips set becomes a row in order-key order. The warning and detail methods
 * only format these derived fields.
 */
#include "scriptintake/SceneClipChecklist.h"

#include "core/NaturalOrder.h"
#include "matching/TextSimilarity.h"
#include "scriptintake/SceneSelectionModel.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace {

// The sort key is the decimal digits of the scene run together: "12A" gives 12 and "1B2" gives 12.
// The maximum is returned for no scene, for no digits, for a numeric character that is not a
// decimal digit, and for a value beyond 64 bits, so those rows sort last.
qint64 digitKey(const std::optional<QString>& scene)
{
    constexpr qint64 last = std::numeric_limits<qint64>::max();
    if (!scene)
        return last;
    QString digits;
    for (const QChar c : *scene) {
        if (c.isDigit())
            digits.append(QString::number(c.digitValue()));
        else if (c.isNumber())
            return last; // a numeric character that is no decimal digit
    }
    if (digits.isEmpty())
        return last;
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    return ok ? value : last;
}

// The file browser's order: letters without regard to case, runs of digits by their value.
int naturalCompare(const QString& a, const QString& b)
{
    // The two indices move separately, because compareDigitRuns steps over digit runs that may
    // differ in length ("a007" against "a7").
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            // Equal runs let the loop continue from the indices the call left in i and j.
            if (const int order = NaturalOrder::compareDigitRuns(a, i, b, j); order != 0)
                return order;
            continue;
        }
        // Case folding makes "clip" and "Clip" equal at this position; different letters then
        // compare by their folded UTF-16 code units.
        const QChar ca = a[i].toCaseFolded();
        const QChar cb = b[j].toCaseFolded();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // When one name is a prefix of the other, the shorter sorts first: "Clip" before "Clip2".
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

}

std::optional<QString> SceneClipChecklist::normalize(const std::optional<QString>& scene)
{
    // A blank or whitespace-only scene counts as no scene before any pattern work.
    if (!scene || scene->trimmed().isEmpty())
        return std::nullopt;
    // Only a hyphen plus digits at the very end is removed: "12-3" becomes "12", while "12-3A" and
    // "12-" stay as they are.
    static const QRegularExpression take(QStringLiteral("-\\d+$"));
    QString text = *scene;
    text.remove(take);
    const QString normalized = TextSimilarity::normalizeSceneId(text);
    // Text that normalises to nothing counts as no scene, so its row is added to
    // missingSceneCount.
    if (normalized.isEmpty())
        return std::nullopt;
    return normalized;
}

SceneClipChecklist SceneClipChecklist::derive(const std::optional<EventImportResult>& event,
                                              const QStringList& availableScenes,
                                              const SceneKeySet& detectedScenesFromClips)
{
    SceneClipChecklist list;
    if (event && !event->clips.empty()) {
        for (const EventClipInfo& clip : event->clips) {
            Row row;
            // Event rows use the clip UUID, upper-cased and without braces, as their id. Fallback
            // rows use the scene key itself.
            row.id = clip.id.toString(QUuid::WithoutBraces).toUpper();
            row.clipName = clip.clipName;
            row.normalizedScene = normalize(clip.sceneNumber);
            // inScript needs the normalised scene to match an entry of availableScenes exactly.
            row.inScript = row.normalizedScene && availableScenes.contains(*row.normalizedScene);
            list.rows.append(row);
        }
        // Example: scenes "10A", "2" and none sort as 2, 10A, then the rows without a scene, which
        // are ordered by clip name. Rows equal on both keys keep their event order because the
        // sort is stable.
        std::stable_sort(list.rows.begin(), list.rows.end(), [](const Row& a, const Row& b) {
            const qint64 ka = digitKey(a.normalizedScene);
            const qint64 kb = digitKey(b.normalizedScene);
            if (ka != kb)
                return ka < kb;
            return naturalCompare(a.clipName, b.clipName) < 0;
        });
    } else {
        // The set has no order of its own, so it is sorted by order key. These keys become the row
        // scene unchanged, without passing through normalize.
        QStringList scenes(detectedScenesFromClips.begin(), detectedScenesFromClips.end());
        for (const QString& scene : SceneSelectionModel::sortedByOrderKey(scenes)) {
            Row row;
            row.id = scene;
            row.clipName = QStringLiteral("Scene ") + scene;
            row.normalizedScene = scene;
            row.inScript = availableScenes.contains(scene);
            list.rows.append(row);
        }
    }
    // Each scene the script lacks is collected once, however many clips carry it. Rows without a
    // scene are only counted and never listed.
    QStringList missing;
    for (const Row& row : std::as_const(list.rows)) {
        if (!row.normalizedScene)
            ++list.missingSceneCount;
        else if (!availableScenes.contains(*row.normalizedScene) && !missing.contains(*row.normalizedScene))
            missing.append(*row.normalizedScene);
    }
    // Numeric keys sort by value; non-numeric keys share order key 0 and sort by text.
    list.scenesNotInScript = SceneSelectionModel::sortedByOrderKey(missing);
    return list;
}

SceneClipChecklist SceneClipChecklist::derive(const AppState& state)
{
    return derive(state.eventDirectResult(), state.availableScenes(), state.detectedScenesFromClips());
}

std::optional<QString> SceneClipChecklist::missingSceneWarning() const
{
    // There is no warning at zero. At one the text reads "1 clip"; at any higher count it reads "2
    // clips".
    if (missingSceneCount < 1)
        return std::nullopt;
    return QStringLiteral("%1 clip%2 without scene metadata")
        .arg(missingSceneCount)
        .arg(missingSceneCount == 1 ? QString() : QStringLiteral("s"));
}

std::optional<QString> SceneClipChecklist::notInScriptWarning() const
{
    if (scenesNotInScript.isEmpty())
        return std::nullopt;
    // At most eight scenes are joined. Example: with ten missing, the first eight are listed and a
    // single ellipsis character is appended.
    QString text = QStringLiteral("Not in script: ") + scenesNotInScript.mid(0, 8).join(QStringLiteral(", "));
    if (scenesNotInScript.size() > 8)
        text += QChar(0x2026);
    return text;
}

QString SceneClipChecklist::rowDetail(const Row& row)
{
    if (!row.normalizedScene)
        return QStringLiteral("No scene metadata");
    if (row.inScript)
        return QStringLiteral("Scene ") + *row.normalizedScene;
    return QStringLiteral("Scene ") + *row.normalizedScene + QStringLiteral(" \u2014 not found in script");
}

std::optional<QString> SceneClipChecklist::manualScene(const QString& input)
{
    // Unlike normalize, a trailing take such as "-3" is not removed here before normalisation.
    const QString trimmed = input.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QString id = TextSimilarity::normalizeSceneId(trimmed);
    if (id.isEmpty())
        return std::nullopt;
    return id;
}
