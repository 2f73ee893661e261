/*
 * Converts one Zusatztitel block to and from JSON, storing the id as a UUID string and the label
 * and both times unchanged. The decoded id replaces the fresh one from default construction, so
 * the block keeps its identity. Neither direction checks that the start comes before the end.
 */
#include "model/ZusatztitelBlockData.h"

#include "core/JsonEncoding.h"
#include "model/JsonCoding.h"

QJsonObject ZusatztitelBlockData::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), JsonEncoding::uuidToString(id));
    o.insert(QStringLiteral("label"), label);
    o.insert(QStringLiteral("startSeconds"), startSeconds);
    o.insert(QStringLiteral("endSeconds"), endSeconds);
    return o;
}

ZusatztitelBlockData ZusatztitelBlockData::fromJson(const QJsonValue& value, const QString& path)
{
    JsonCoding::ObjectReader r(value, path);
    ZusatztitelBlockData z;
    z.id = r.uuid(QStringLiteral("id"));
    z.label = r.string(QStringLiteral("label"));
    z.startSeconds = r.number(QStringLiteral("startSeconds"));
    z.endSeconds = r.number(QStringLiteral("endSeconds"));
    return z;
}
