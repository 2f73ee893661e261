#pragma once
// Legacy record of an assembled sequence: its name, clips with keywords and markers, captions,
// frame rate and start timecode. Every key is always written and required on reading.
#include "model/Caption.h"

#include <QList>
#include <QStringList>

enum class MarkerType { standard, todo, chapter };

namespace MarkerTypeRaw {
// "Standard", "To Do", "Chapter".
QString rawValue(MarkerType type);
std::optional<MarkerType> fromRawValue(const QString& text);
const QList<MarkerType>& allCases();
}

struct FCPMarker {
    QUuid id = QUuid::createUuid();
    QString name;
    QString note; // empty when there is no note
    qint64 time = 0; // frames
    MarkerType markerType = MarkerType::standard;

    bool operator==(const FCPMarker&) const = default;

    QJsonObject toJson() const;
    static FCPMarker fromJson(const QJsonValue& value, const QString& path = {});
};

struct FCPClip {
    QUuid id = QUuid::createUuid();
    QString name;
    qint64 startTime = 0; // frames
    qint64 duration = 0;  // frames
    QStringList keywords;
    QList<FCPMarker> markers;

    bool operator==(const FCPClip&) const = default;

    QJsonObject toJson() const;
    static FCPClip fromJson(const QJsonValue& value, const QString& path = {});
};

struct FCPXMLData {
    QString projectName;
    QList<FCPClip> clips;
    QList<Caption> captions;
    double frameRate = 0;
    QString startTimecode; // "hh:mm:ss:ff"

    bool operator==(const FCPXMLData&) const = default;

    QJsonObject toJson() const;
    static FCPXMLData fromJson(const QJsonValue& value, const QString& path = {});
};
