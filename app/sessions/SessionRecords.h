#pragma once
// The three small records of a session folder: "session.json" (SessionInfo), "settings.json"
// (SessionSettings) and "paths.json" (SessionPaths). Each converts to and from its JSON object
// (fromJson throws JsonDecodingError); decode() reads a whole file's bytes and never throws.
#include "model/keywords/KeywordNumbering.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

// The identity and list facts of one session ("session.json"). All six keys are required.
struct SessionInfo {
    QUuid id;
    QString name;
    QDateTime created;
    QDateTime modified;
    int clipCount = 0;
    int keywordCount = 0;

    // Not stored: false for a list entry whose "session.json" could not be read or decoded.
    // Such an entry carries the folder's own name and is never chosen for the start-up restore.
    bool isReadable = true;

    QJsonObject toJson() const;
    static SessionInfo fromJson(const QJsonValue& value, const QString& path = {});
    static std::optional<SessionInfo> decode(const QByteArray& bytes, QString* error = nullptr);

    bool operator==(const SessionInfo& other) const;
};

// The workflow settings of a session ("settings.json"). The required fields must be present
// with the right type; optional fields are left out of the file when they hold no value. An
// optional key that is present with the wrong type fails the whole record as well.
struct SessionSettings {
    double similarityThreshold = 0.4;
    int keywordHandleStartFrames = 0;
    int keywordHandleEndFrames = 0;
    std::optional<QString> selectedSceneNumber;
    QStringList selectedScenes;            // a set; written sorted
    bool autoSequenceGenerated = false;
    int eventClipCount = 0;
    QString transcriptionLanguage = QStringLiteral("de");
    QStringList availableScenes;           // order kept
    QStringList completedClipGroups;       // a set; written sorted, read as stored
    std::optional<int> currentPhase;
    std::optional<int> highestCompletedPhase;
    std::optional<QMap<QString, QString>> speakerRoles;
    std::optional<QString> originatingLibraryPath;
    std::optional<QString> mergedAutosequenceXML;
    std::optional<QString> captionsXMLContent;
    std::optional<bool> captionsEmbeddedInAutoSequence;
    std::optional<bool> useAlternativeCommas;
    std::optional<bool> enforceSceneMatching;
    std::optional<SceneStartNumbers> sceneStartNumbers;
    std::optional<bool> isEventDirectMode;
    std::optional<int> eventDirectCaptionGeometryVersion;

    // The caption-geometry stamp a loaded session gets: a document written before the stamp
    // existed counts as version 0 (stale), never as the current version.
    int captionGeometryVersionOnLoad() const { return eventDirectCaptionGeometryVersion.value_or(0); }

    QJsonObject toJson() const;
    static SessionSettings fromJson(const QJsonValue& value, const QString& path = {});
    static std::optional<SessionSettings> decode(const QByteArray& bytes, QString* error = nullptr);

    bool operator==(const SessionSettings& other) const = default;
};

// The file references of a session ("paths.json"). Every key is optional.
struct SessionPaths {
    std::optional<QString> videoPath;
    std::optional<QString> audioPath;
    std::optional<QString> scriptPDFPath;
    std::optional<QString> fcpxmlPath;
    std::optional<QByteArray> audioBookmarkData;   // Base64 in JSON

    QJsonObject toJson() const;
    static SessionPaths fromJson(const QJsonValue& value, const QString& path = {});
    static std::optional<SessionPaths> decode(const QByteArray& bytes, QString* error = nullptr);

    bool operator==(const SessionPaths& other) const = default;
};

// A file of a session folder that exists but could not be read or decoded when the session was
// loaded. The next save moves it aside (never deletes it) before writing the rest.
struct DamagedFile {
    QString file;    // relative to the session folder, e.g. "settings.json" or "timeline_edits/A.json"
    QString reason;  // why it could not be read
    QString keptAs;  // where a save moved it, relative to the session folder; empty until then

    bool operator==(const DamagedFile& other) const = default;
};
