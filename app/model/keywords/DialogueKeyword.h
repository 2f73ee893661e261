#pragma once
// One numbered script line ("keyword"): who speaks, what is said, in which scene, under which
// number. Element of "keywords.json" in every session folder and of the command-line keyword
// files; its JSON form is a stored format.
#include "model/keywords/ScriptProvenance.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>

struct DialogueKeyword {
    QUuid id = QUuid::createUuid();
    qint64 number = 0;          // counted number within its scene (written by renumbering)
    QString suffix;             // variant suffix ("A", "V2"); empty when no variant; never absent
    QString character;          // speaker
    QString dialogue;           // spoken text
    std::optional<QString> sceneNumber; // scene key ("12", or "5,6" after a merge); absent = no scene
    bool isSelected = true;
    bool isManuallyAdded = false;
    std::optional<ScriptProvenance> provenance;
    std::optional<qint64> numberOverride; // fixed shown number of an unsuffixed line

    // Equality compares all ten fields, id, isSelected and provenance included.
    bool operator==(const DialogueKeyword&) const = default;

    // "%03d" of number followed by the suffix: 7+"A" -> "007A", -5 -> "-05", 1234 -> "1234".
    // Reads number only; an override does not enter it.
    QString displayNumber() const;
    // displayNumber + " " + character + " " + dialogue, nothing trimmed.
    QString displayText() const;
    // True exactly when provenance is present and authored.
    bool isAuthored() const;
    // The origin when provenance is script, else absent.
    std::optional<ScriptOrigin> scriptOrigin() const;

    // Keys: "id", "number", "suffix", "character", "dialogue", "isSelected", "isManuallyAdded"
    // always; "sceneNumber", "provenance", "numberOverride" only when present. Reading requires
    // id, number, suffix, character, dialogue, isSelected; isManuallyAdded missing/null -> false.
    QJsonObject toJson() const;
    static DialogueKeyword fromJson(const QJsonValue& value, const QString& path = {});
};

// The script lines of a session by id.
using KeywordStore = QHash<QUuid, DialogueKeyword>;
