#pragma once
// A stretch of a clip in seconds from the clip's first frame (start not after end).
// JSON: {"start": <double>, "end": <double>}, both keys always written and required on reading.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

struct TimeRange {
    double start = 0.0;
    double end = 0.0;

    QJsonObject toJson() const;
    // Throws JsonDecodingError when a key is missing or not a number.
    static TimeRange fromJson(const QJsonValue& value, const QString& path = {});

    friend bool operator==(const TimeRange&, const TimeRange&) = default;
};
