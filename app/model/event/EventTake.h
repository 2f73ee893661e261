#pragma once
// The takes of an imported event: one performance across its conform variants ("24FPS",
// "48FPS"), with the donor variant whose sound the others mirror, its camera angles and the
// clip that shows each angle (and the take's multicam clip) in each variant.
//
// JSON: keys are the field names; "sceneNumber" is left out when absent; every other key is
// required on reading; ids are read as stored.
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

struct EventTakeAngle {
    QUuid id;
    QString angleKey;                      // the cameras' angleKey (else their clipName)
    QString label;                         // "Cam A", or the angle name the editing app gave
    QMap<QString, QString> clipNameByVariant;  // variant -> clip name; no entry where absent

    QJsonObject toJson() const;
    static EventTakeAngle fromJson(const QJsonValue& value, const QString& path = {});

    // Equal when all four fields are equal.
    friend bool operator==(const EventTakeAngle&, const EventTakeAngle&) = default;
};

size_t qHash(const EventTakeAngle& angle, size_t seed = 0) noexcept;

struct EventTake {
    QUuid id;
    QString takeName;
    std::optional<QString> sceneNumber;
    QStringList variants;                  // donor variant first, then the others ascending
    QString donorVariant;                  // "" for a take without variants
    QList<EventTakeAngle> angles;
    QMap<QString, QString> mcClipNamesByVariant;

    QJsonObject toJson() const;
    static EventTake fromJson(const QJsonValue& value, const QString& path = {});

    friend bool operator==(const EventTake&, const EventTake&) = default;
};
