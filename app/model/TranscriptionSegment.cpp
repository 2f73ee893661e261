/*
 * Reads and writes transcription words and segments as JSON objects. A segment writes its words
 * with TranscriptionWord::toJson through JsonCoding's list helper and reads them back with
 * TranscriptionWord::fromJson, so both types round-trip together. Ids are stored as UUID strings.
 */
#include "model/TranscriptionSegment.h"

#include "core/JsonEncoding.h"
#include "model/JsonCoding.h"

QJsonObject TranscriptionWord::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("text"), text);
    o.insert(QStringLiteral("startTime"), startTime);
    o.insert(QStringLiteral("endTime"), endTime);
    o.insert(QStringLiteral("confidence"), confidence);
    return o;
}

TranscriptionWord TranscriptionWord::fromJson(const QJsonValue& value, const QString& path)
{
    JsonCoding::ObjectReader r(value, path);
    TranscriptionWord w;
    w.text = r.string(QStringLiteral("text"));
    w.startTime = r.number(QStringLiteral("startTime"));
    w.endTime = r.number(QStringLiteral("endTime"));
    w.confidence = r.number(QStringLiteral("confidence"));
    return w;
}

QJsonObject TranscriptionSegment::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), JsonEncoding::uuidToString(id));
    o.insert(QStringLiteral("text"), text);
    o.insert(QStringLiteral("startTime"), startTime);
    o.insert(QStringLiteral("endTime"), endTime);
    JsonCoding::insertOptional(o, QStringLiteral("speakerId"), speakerId);
    o.insert(QStringLiteral("confidence"), confidence);
    // Only a missing list skips the key; an empty list still writes "words", so absent and empty
    // stay distinct in the file.
    if (words)
        o.insert(QStringLiteral("words"), JsonCoding::encodeList(*words));
    return o;
}

TranscriptionSegment TranscriptionSegment::fromJson(const QJsonValue& value, const QString& path)
{
    JsonCoding::ObjectReader r(value, path);
    TranscriptionSegment s;
    // The stored id replaces the fresh one from default construction, so a segment keeps its
    // identity across saves.
    s.id = r.uuid(QStringLiteral("id"));
    s.text = r.string(QStringLiteral("text"));
    s.startTime = r.number(QStringLiteral("startTime"));
    s.endTime = r.number(QStringLiteral("endTime"));
    s.speakerId = r.optionalString(QStringLiteral("speakerId"));
    s.confidence = r.number(QStringLiteral("confidence"));
    // Read as optional to match the writer, which leaves the key out when there is no word list.
    s.words = r.optionalList<TranscriptionWord>(QStringLiteral("words"));
    return s;
}
