/*
 * Converts a clip's stored edits to and from JSON. Each of the three lists is encoded and decoded
 * element by element through that element type's own toJson and fromJson. The triggers and the
 * edited flag are written only when set.
 */
#include "model/ClipTimelineEdits.h"

#include "model/JsonCoding.h"

QJsonObject ClipTimelineEdits::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("keywords"), JsonCoding::encodeList(keywords));
    o.insert(QStringLiteral("zusatztitel"), JsonCoding::encodeList(zusatztitel));
    o.insert(QStringLiteral("crewTalk"), JsonCoding::encodeList(crewTalk));
    JsonCoding::insertOptional(o, QStringLiteral("triggerStart"), triggerStart);
    JsonCoding::insertOptional(o, QStringLiteral("triggerEnd"), triggerEnd);
    JsonCoding::insertOptional(o, QStringLiteral("userEdited"), userEdited);
    return o;
}

ClipTimelineEdits ClipTimelineEdits::fromJson(const QJsonValue& value, const QString& path)
{
    JsonCoding::ObjectReader r(value, path);
    ClipTimelineEdits e;
    // A missing or null list throws; an element error reports its index, e.g.
    // "keywords[2].startSeconds".
    e.keywords = r.list<EditorKeyword>(QStringLiteral("keywords"));
    e.zusatztitel = r.list<ZusatztitelBlockData>(QStringLiteral("zusatztitel"));
    e.crewTalk = r.list<TimeRange>(QStringLiteral("crewTalk"));
    // A missing or null key gives no trigger, but a non-number value still throws.
    e.triggerStart = r.optionalNumber(QStringLiteral("triggerStart"));
    e.triggerEnd = r.optionalNumber(QStringLiteral("triggerEnd"));
    e.userEdited = r.optionalBoolean(QStringLiteral("userEdited"));
    return e;
}
