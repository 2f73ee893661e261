#pragma once
// The rows of the scene check: every clip of the imported event with the scene its metadata
// names (or, without an event, every scene the clips were found to carry), whether the parsed
// screenplay has that scene, and the two warnings above the list. Pure computations over the
// application state.
#include "model/AppState.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct SceneClipChecklist {
    struct Row {
        QString id;
        QString clipName;
        std::optional<QString> normalizedScene;
        bool inScript = false;
        bool operator==(const Row&) const = default;
    };

    QList<Row> rows;
    int missingSceneCount = 0;
    QStringList scenesNotInScript;

    static SceneClipChecklist derive(const std::optional<EventImportResult>& event, const QStringList& availableScenes,
                                     const SceneKeySet& detectedScenesFromClips);
    static SceneClipChecklist derive(const AppState& state);

    // A clip's scene text in normal form: none for none or blank; a trailing take ("-3") removed,
    // then trimmed, upper-cased and leading zeros dropped ("012a" -> "12A", "12-3" -> "12").
    static std::optional<QString> normalize(const std::optional<QString>& scene);

    // The warning lines: "2 clips without scene metadata" (absent at 0), "Not in script: 3, 4"
    // (the first eight, then "…"; absent when none).
    std::optional<QString> missingSceneWarning() const;
    std::optional<QString> notInScriptWarning() const;
    // "No scene metadata", "Scene 12", "Scene 12 — not found in script".
    static QString rowDetail(const Row& row);

    // The manual field's scene id: absent when the text is blank or normalises to nothing.
    static std::optional<QString> manualScene(const QString& input);
};
