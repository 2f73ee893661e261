/*
 * Derives the scene selection card's three lists from the script's scenes, the scenes found on
 * clips and the current selection. Detected and manual are ordered by orderKey with text as the
 * tie-break, while addable keeps the script's own order. summary, chipLabel and afterAllChip are
 * stateless helpers for the card's texts and for the "All" chip.
 */
#include "scriptintake/SceneSelectionModel.h"

#include <QRegularExpression>

#include <algorithm>

qint64 SceneSelectionModel::orderKey(const QString& scene)
{
    // Only ASCII digits with an optional sign qualify: "+7" and "007" both give 7, and "12A" gives
    // 0. A value that overflows 64 bits also gives 0.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    if (!whole.match(scene).hasMatch())
        return 0;
    bool ok = false;
    const qint64 value = scene.toLongLong(&ok);
    return ok ? value : 0;
}

QStringList SceneSelectionModel::sortedByOrderKey(QStringList scenes)
{
    std::sort(scenes.begin(), scenes.end(), [](const QString& a, const QString& b) {
        const qint64 ka = orderKey(a);
        const qint64 kb = orderKey(b);
        // Ties compare as UTF-16 text: "A" before "B" at key 0, and "007" before "7" at key 7.
        return ka != kb ? ka < kb : a < b;
    });
    return scenes;
}

SceneSelectionModel SceneSelectionModel::derive(const QStringList& availableScenes, const SceneKeySet& detectedFromClips,
                                                const SceneKeySet& selectedScenes)
{
    SceneSelectionModel model;
    QStringList detected;
    // Clip scenes the script does not have are dropped from the detected list.
    for (const QString& scene : detectedFromClips) {
        if (availableScenes.contains(scene))
            detected.append(scene);
    }
    model.detected = sortedByOrderKey(detected);
    QStringList manual;
    // Manual holds every selected scene that is not detected, including selected scenes absent
    // from the script.
    for (const QString& scene : selectedScenes) {
        if (!model.detected.contains(scene))
            manual.append(scene);
    }
    model.manual = sortedByOrderKey(manual);
    for (const QString& scene : availableScenes) {
        // Addable skips duplicates while keeping the order of availableScenes.
        if (!model.detected.contains(scene) && !selectedScenes.contains(scene) && !model.addable.contains(scene))
            model.addable.append(scene);
    }
    return model;
}

SceneSelectionModel SceneSelectionModel::derive(const AppState& state)
{
    return derive(state.availableScenes(), state.detectedScenesFromClips(), state.selectedScenes());
}

QString SceneSelectionModel::summary(const SceneKeySet& selectedScenes, qsizetype availableCount)
{
    // An empty selection stands for every scene of the script.
    if (selectedScenes.isEmpty())
        return QStringLiteral("All %1 scenes from script").arg(availableCount);
    return QStringLiteral("%1 scene%2 selected")
        .arg(selectedScenes.size())
        .arg(selectedScenes.size() == 1 ? QString() : QStringLiteral("s"));
}

QString SceneSelectionModel::chipLabel(const QString& scene)
{
    return QStringLiteral("Sz ") + scene;
}

SceneKeySet SceneSelectionModel::afterAllChip(const SceneKeySet& selectedScenes, const QStringList& detected)
{
    // The chip toggles. Any selection is cleared back to all scenes, and an empty selection
    // becomes the detected scenes, which stays empty when none were detected.
    if (!selectedScenes.isEmpty())
        return {};
    return SceneKeySet(detected.begin(), detected.end());
}
