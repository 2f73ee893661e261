#pragma once
// "--run-scenefilter-test": the scene gates — when two scene keys overlap, the per-clip
// matcher's gate (Event-Direct), the lexical matcher's gate, and the script-domain gate that keeps
// only the selected scenes (and the document's merges) when the screenplay is parsed again.
#include "model/keywords/DialogueKeyword.h"

#include <QList>
#include <QMap>

class SceneFilterTests {
public:
    static bool runAll();

    // Two lines of the scene: number 1 (speaker A, six words), number 2 (speaker B, seven words).
    static QList<DialogueKeyword> keywords(const std::optional<QString>& scene);
    // Clip name -> how many lines the per-clip matcher placed on it, for keywords(keywordScene) over
    // the clips, each carrying both line texts as captions.
    static QMap<QString, int> assignmentsPerClip(const std::optional<QString>& keywordScene,
                                                 const QList<std::pair<QString, std::optional<QString>>>& clips);
};
