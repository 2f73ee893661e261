#pragma once
// One case of the detailed title comparison: the training folder, the scenes whose script lines
// are compared, and the scenes whose lines remove a resembling editor line from the comparison.
#include <QSet>
#include <QString>

struct TestConfiguration {
    QString name;
    QString folderName;                 // relative to the training-data root
    QSet<QString> sceneNumbers;         // empty: every scene
    QSet<QString> excludedSceneNumbers;
    double exclusionThreshold = 0.5;

    // The scene-15 case of the default training folder.
    static TestConfiguration builtInCase();
};
