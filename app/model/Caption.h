#pragma once
// One timed caption: a short text with start and end frames (element of "captions.json", the
// per-clip caption files and the transcript cache).
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>

struct Caption {
    QUuid id = QUuid::createUuid();
    QString text;
    qint64 startTime = 0; // first frame
    qint64 endTime = 0;   // frame where the caption ends
    std::optional<QString> clipName;

    // All five fields, id included.
    bool operator==(const Caption&) const = default;

    // endTime - startTime, in frames.
    qint64 duration() const { return endTime - startTime; }

    // formatTimecode(startTime, 24): always at 24 frames per second.
    QString timecodeString() const;

    // "%02d:%02d:%02d:%02d": seconds = trunc(frames / fps), frames part = trunc(fmod(frames, fps));
    // hours not wrapped; negative counts give negative fields (-1 at 24 -> "00:00:00:-1").
    // A frame rate that is zero, negative or not finite, or a quotient outside the 64-bit range,
    // gives "00:00:00:00".
    static QString formatTimecode(qint64 frames, double fps);

    // Keys "id", "text", "startTime", "endTime" always; "clipName" only when present.
    QJsonObject toJson() const;
    static Caption fromJson(const QJsonValue& value, const QString& path = {});
};
