/*
 * Converts a caption match to and from JSON, nesting the caption's own object under "caption" and
 * storing the status as its raw text.
 */
#include "model/CaptionMatch.h"

#include "core/JsonEncoding.h"
#include "model/JsonCoding.h"

QJsonObject CaptionMatch::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), JsonEncoding::uuidToString(id));
    o.insert(QStringLiteral("caption"), caption.toJson());
    o.insert(QStringLiteral("similarity"), similarity);
    o.insert(QStringLiteral("matchStatus"), MatchStatusRaw::rawValue(matchStatus));
    o.insert(QStringLiteral("segment"), segment);
    return o;
}

CaptionMatch CaptionMatch::fromJson(const QJsonValue& value, const QString& path)
{
    JsonCoding::ObjectReader r(value, path);
    CaptionMatch m;
    m.id = r.uuid(QStringLiteral("id"));
    // The nested path makes caption errors read like "caption.startTime".
    m.caption = r.decode<Caption>(QStringLiteral("caption"));
    m.similarity = r.number(QStringLiteral("similarity"));
    // Unknown status text throws dataCorrupted rather than falling back to noMatch.
    m.matchStatus = r.rawEnum<MatchStatus>(QStringLiteral("matchStatus"), MatchStatusRaw::fromRawValue, "MatchStatus");
    m.segment = r.optionalInt64(QStringLiteral("segment")).value_or(0);
    return m;
}
