#pragma once
// The carrier that moves script lines from one session to another: on the clipboard (under
// its own type) or in a ".kestrunelines" file. Lines only: no match results, no placements.
#include "model/keywords/DialogueKeyword.h"
#include "model/keywords/KeywordNumbering.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

struct ScriptTransferDocument {
    // The format this release writes; a document of a later format is refused on reading.
    static constexpr int currentFormatVersion = 1;

    int formatVersion = currentFormatVersion;
    QDateTime exportedAt;                 // whole seconds survive the JSON form
    QString sourceSessionName;
    QString appVersion;                   // informational, never read back
    QList<DialogueKeyword> lines;         // the source session's lines in script order
    SceneStartNumbers sceneStartNumbers;  // resolved first number of every scene a line carries

    bool operator==(const ScriptTransferDocument& other) const;

    // Keys "formatVersion", "exportedAt", "sourceSessionName", "appVersion", "lines" and
    // "sceneStartNumbers": all written, all required when read (fromJson throws JsonDecodingError).
    QJsonObject toJson() const;
    static ScriptTransferDocument fromJson(const QJsonValue& value, const QString& path = {});
};
