#pragma once
// What every transcription engine produces: timed spans of recognised text with their words
// ("transcription.json" in each session folder is an array of segments).
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

struct TranscriptionWord {
    QString text;
    double startTime = 0; // seconds
    double endTime = 0;   // seconds
    double confidence = 0;

    bool operator==(const TranscriptionWord&) const = default;

    // All four keys always written and required.
    QJsonObject toJson() const;
    static TranscriptionWord fromJson(const QJsonValue& value, const QString& path = {});
};

struct TranscriptionSegment {
    QUuid id = QUuid::createUuid();
    QString text;
    double startTime = 0; // seconds from the beginning of the transcribed audio
    double endTime = 0;
    std::optional<QString> speakerId;
    double confidence = 0;
    std::optional<QList<TranscriptionWord>> words;

    bool operator==(const TranscriptionSegment&) const = default;

    // "id", "text", "startTime", "endTime", "confidence" always (and required);
    // "speakerId" and "words" only when present (an empty word list is written as []).
    QJsonObject toJson() const;
    static TranscriptionSegment fromJson(const QJsonValue& value, const QString& path = {});
};
