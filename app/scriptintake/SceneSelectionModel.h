#pragma once
// What the scene selection card shows and does, derived afresh from the application state: the
// scenes the clips carry that the screenplay has, the scenes added by hand, the scenes still
// addable, the summary line, and the "All" chip's change of the selection.
#include "model/AppState.h"

#include <QString>
#include <QStringList>

struct SceneSelectionModel {
    QStringList detected;   // clip scenes the screenplay has, by order key
    QStringList manual;     // selected scenes not detected, by order key
    QStringList addable;    // screenplay scenes neither detected nor selected, in stored order

    static SceneSelectionModel derive(const QStringList& availableScenes, const SceneKeySet& detectedFromClips,
                                      const SceneKeySet& selectedScenes);
    static SceneSelectionModel derive(const AppState& state);

    // A whole signed decimal number within 64 bits, else 0 ("12A", "", " 3" count as 0).
    static qint64 orderKey(const QString& scene);
    // Sorted by orderKey, equal keys as text (the sets have no order of their own).
    static QStringList sortedByOrderKey(QStringList scenes);

    // "3 scenes selected", "1 scene selected", or "All 42 scenes from script".
    static QString summary(const SceneKeySet& selectedScenes, qsizetype availableCount);
    // "Sz 12".
    static QString chipLabel(const QString& scene);
    // The selection after the "All" chip: empty when something is selected, else the detected
    // scenes.
    static SceneKeySet afterAllChip(const SceneKeySet& selectedScenes, const QStringList& detected);
};
